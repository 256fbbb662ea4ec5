// The polygon path's host records as tests build them: vertex pools and
// polygon lists over them.
#pragma once
#include "game/engine/pl_clip.h"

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

float f32(uint32_t bits);
uint32_t bits32(float f);

} // namespace kit
