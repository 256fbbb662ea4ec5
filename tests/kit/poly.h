// The polygon path's host records as tests build them: vertex pools and
// polygon lists over them.
#pragma once
#include "game/render/clip.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kit {

struct vpos {
    float x, y, z;
};

// A pool of 20 vertices, the first ones placed in view space (near 0.1, far
// as given), and list A over them.
struct poly_pool {
    poly_vertex v[PC_POOL_SIZE] = {};
    poly_list a = {}, b = {};
    float far_value = 1000.0f;

    explicit poly_pool(std::initializer_list<vpos> corners, float far = 1000.0f);
    poly_pool(const poly_pool&) = delete; // the lists point into it
    // A clip context whose next free vertex follows the loaded corners.
    clip_ctx clip(uint32_t mask = 7);
    // Screen positions set directly, in sub-pixel units.
    void screen(std::initializer_list<std::pair<float, float>> points);
};

// The software road's per-frame clear of the ordering table at R (entries
// from R + 4, forward links), storing R where the inserts look for it.
void ot_clear_forward(uint32_t R);

// The guest state a frame leaves for the polygon path: view 0 with a pixel
// scale of `scale` on the 640 x 480 screen and its projection, the render
// configuration (far depth, no fog, no texture limit), a cleared ordering
// table at POLY_R and the packet pointer at the start of the first packet
// buffer; without the engine's clock bound, one that reads 0. Call after binding.
constexpr uint32_t POLY_R = 0x510e70, POLY_ENTRIES = POLY_R + 4, POLY_PACKETS = 0x520e9c;
void poly_frame(float scale = 320, float far = 20000);

// A camera scene object as render entity: at the origin looking down +z,
// with the planes of a 90-degree view (left, right, near; top, bottom), the
// scene-object list empty and the walk's state cleared.
constexpr uint32_t SCENE_CAMERA = 0x1180000;
void scene_camera();
// A scene object at `at` seen from the camera, turned by yaw and pitch
// (4096 a turn) and placed at (x, y, z), put at the head of the list.
void scene_object(uint32_t at, uint32_t root, int32_t x, int32_t y, int32_t z, int yaw = 0, int pitch = 0);

float f32(uint32_t bits);
uint32_t bits32(float f);

} // namespace kit
