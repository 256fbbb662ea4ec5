// The 3D polygon packet (0xA0, 0xA2): its set-up into the 3D state, the
// plain, fog and lit collections with perspective-correct values at tile
// corners, and the fog, overlay and low-detail fills.
#pragma once
#include "game/raster/context.h"

#include <cstdint>

// Fields of the packet.
constexpr int P3_FLAGS = 4;    // 16-bit polygon flags
constexpr int P3_TEXTURE = 12; // 16-bit texture index
constexpr int P3_LIGHT = 14;   // 16-bit light record index
constexpr int P3_FOG = 16;     // float fog distance
constexpr int P3_GX = 20;      // seven floats per row, in attribute order:
constexpr int P3_GY = 48;      // change per sub-pixel unit in x and in y,
constexpr int P3_BASE = 76;    // and the value at the reference point
constexpr int P3_Z_MIN = 104;
constexpr int P3_Z_MAX = 108;
constexpr int P3_REF_X = 112;
constexpr int P3_REF_Y = 116;
constexpr int P3_POINTS = 120; // up to 8 s-points
enum p3_attribute : int { P3_U, P3_V, P3_LIGHT_X, P3_LIGHT_Y, P3_LIGHT_Z, P3_TERM, P3_W };

// Polygon flags.
constexpr uint32_t P3F_TEXTURED = 0x1;
constexpr uint32_t P3F_OVERLAY = 0x2; // not drawn: marks the overlay masks
constexpr uint32_t P3F_KEY = 0x8;     // texel 255 open in the standard and low-detail fills
constexpr uint32_t P3F_NO_CUE = 0x40;
constexpr uint32_t P3F_TERM = 0x80;
constexpr uint32_t P3F_POINT_LIGHT = 0x4000;

// A light record as the light view reads it, records 120 bytes apart.
constexpr int LIGHT_STRIDE = 120, LIGHT_RADIUS = 0, LIGHT_INTENSITY = 4, LIGHT_ATTENUATION = 12;

// Draws one 3D polygon packet (a view of GPU_PACKET_BYTES).
template <class Grid>
void gpu3d_prim(gpu_context<Grid>& c, gpu3d_state<Grid>* s3, gpu_lights* lights, const uint8_t* packet);

// The collections of the walked polygon, each followed by its fills.
template <class Grid>
void gpu3d_collect_plain(gpu_context<Grid>& c, gpu3d_state<Grid>& s3);
template <class Grid>
void gpu3d_collect_fog(gpu_context<Grid>& c, gpu3d_state<Grid>& s3);
template <class Grid>
void gpu3d_collect_light(gpu_context<Grid>& c, gpu3d_state<Grid>& s3);

// The fill list with a shade per pixel, dithered by the noise table.
template <class Grid>
void gpu3d_fog_fill(gpu_context<Grid>& c, gpu3d_state<Grid>& s3);
// The pixels of the overlay list under overlay marks, at half intensity.
template <class Grid>
void gpu3d_overlay_fill(gpu_context<Grid>& c, gpu3d_state<Grid>& s3);
// Records the opaque texels of the fill list's tiles in their overlay masks.
template <class Grid>
void gpu3d_overlay_mark(gpu_context<Grid>& c);
// The fill list with one colour row per tile, full even rows doubled.
template <class Grid>
void gpu3d_lowdetail_fill(gpu_context<Grid>& c);
