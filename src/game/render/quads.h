// Polygons that are not drawn from their vertices: camera-facing billboards
// and line quads; the texture ripple of water meshes and the colour
// interpolation of the fog.
#pragma once
#include "game/render/clip.h"

#include <cstdint>

constexpr uint32_t PL_WATER_ID = 699;

struct quad_ctx {
    poly_vertex* pool; // 20 vertices
    int32_t count;     // list A
    poly_vertex* v[PL_LIST_MAX];
    float shift_scale;
    float scale_x;
    float width, height;
    float z_max, z_min;
    uint8_t flags;
    uint32_t record;   // guest address of the polygon record
    uint32_t vertices; // guest address of the mesh's vertex array
    uint32_t phase1, phase2;
};

int en_billboard_quad(quad_ctx* q);
int en_line_segment_quad(quad_ctx* q);
void en_water_uv_animate(quad_ctx* q);
uint32_t en_color_interpolate(float t, float t0, float t1, uint32_t c0, uint32_t c1);
