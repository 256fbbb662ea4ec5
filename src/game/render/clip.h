// The polygon path's vertex work: model vectors into view space, view space
// to sub-pixel screen coordinates, clipping against one frustum plane at a
// time, and the screen winding and size test.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"
#include <cstdint>

// Guest copies of the polygon path's records.
constexpr uint32_t PC_XFORM = 0x9f77d0;
constexpr uint32_t PC_PROJ = 0x9f7810;
constexpr uint32_t PC_POOL = 0x9f78b0;
constexpr uint32_t PC_POOL_SIZE = 20;
constexpr uint32_t PC_LIST_B = 0x9f7d84;
constexpr uint32_t PC_LIST_A = 0x9f7ddc;
constexpr uint32_t PC_LIST_SIZE = 68;
constexpr uint32_t PC_CURRENT_LIST = 0x4e8290;
constexpr uint32_t PC_NEXT_FREE = 0x9f7dd8;
constexpr uint32_t PC_MASK = 0x9f7d44;
constexpr uint32_t PC_NEW_VERTEX = 0x9f7d80;
constexpr uint32_t PC_FAR = 0x4e82b4;

constexpr int PL_LIST_MAX = 16;
constexpr float PL_NEAR = 0.1f;

struct poly_xform {
    float m[9]; // row-major
    float t[3]; // added before the rotation
};
static_assert(sizeof(poly_xform) == 48);

// The transform where the game keeps it, and its host copy in and out.
struct poly_xform_record : guest::record<poly_xform_record, 48> {
    using record::record;
    auto matrix() const { return fields<float, 0, 9>(); }
    auto translation() const { return fields<float, 36, 3>(); }
};
constexpr poly_xform_record poly_transform{PC_XFORM};
inline poly_xform poly_xform_read()
{
    poly_xform x;
    for (uint32_t i = 0; i < 9; i++)
        x.m[i] = poly_transform.matrix()[i];
    for (uint32_t i = 0; i < 3; i++)
        x.t[i] = poly_transform.translation()[i];
    return x;
}
inline void poly_xform_write(const poly_xform& x)
{
    for (uint32_t i = 0; i < 9; i++)
        poly_transform.matrix()[i] = x.m[i];
    for (uint32_t i = 0; i < 3; i++)
        poly_transform.translation()[i] = x.t[i];
}

struct proj_params {
    float cx, cy, sx, sy;
};

// Floats 0..12: view x, y, z; u, v (texel x 4096 + 2048); screen x, y
// (1/32 pixel, offset 512); red, green, blue; near; far; 1/z.
struct poly_vertex {
    float f[13];
};
static_assert(sizeof(poly_vertex) == 52);
enum : int { PV_X = 0, PV_Y, PV_Z, PV_U, PV_V, PV_SX, PV_SY, PV_R, PV_G, PV_B, PV_NEAR, PV_FAR, PV_W };

struct poly_list {
    int32_t count;
    poly_vertex* v[PL_LIST_MAX];
};

// A vertex of the guest pool, laid out as poly_vertex.
struct pool_vertex : guest::record<pool_vertex, 52> {
    using record::record;
    // Float k, PV_X .. PV_W.
    auto f() const { return fields<float, 0, 13>(); }
};

// A guest vertex list, laid out as poly_list: a count and the vertices' guest addresses.
struct vertex_list : guest::record<vertex_list, 68> {
    using record::record;
    auto count() const { return field<int32_t, 0>(); }
    auto vertices() const { return fields<uint32_t, 4, PL_LIST_MAX>(); }
};

inline pool_vertex pool_vertex_at(uint32_t k)
{
    return guest::element<pool_vertex>(PC_POOL, int32_t(k));
}

struct clip_ctx {
    poly_vertex* next;   // next free vertex of the pool
    uint32_t mask;       // bit k: float k is interpolated
    uint32_t new_vertex; // 1 once a pass made a vertex
    float far_value;
    poly_vertex* end; // the pool ends here: a pass needing a vertex past it fails
};

// round to nearest, ties to even; 0x80000000 outside the 32-bit range.
int32_t pl_round_i32(double x);
uint32_t pl_float_bits(float f);
float pl_bits_float(uint32_t b);

void en_xform_short(const poly_xform* t, int16_t x, int16_t y, int16_t z, poly_vertex* out);
void en_xform_int(const poly_xform* t, int32_t x, int32_t y, int32_t z, poly_vertex* out);
void en_project(const proj_params* p, poly_vertex* v);
// The output count, or -1 when the output would pass 16 vertices or the pool
// would run out: the polygon is then dropped.
int en_clip_plane(clip_ctx* c, const poly_list* in, poly_list* out, int a, int b, int sign);
int en_winding_check(const poly_list* l, uint32_t d3d);

// The renderer's six passes, alternating between a and b: the list that holds
// the result, or null when a pass leaves 2 or fewer vertices or fails.
poly_list* pl_clip_polygon(clip_ctx* c, poly_list* a, poly_list* b, bool far_clip);

// A guest vertex address as a pointer into guest memory (null when it is not
// a whole, aligned vertex inside the block), and back.
poly_vertex* pl_guest_vertex(uint32_t address);
uint32_t pl_vertex_guest(const poly_vertex* v);
// The polygon in the state block's current list: its count held to 0..16,
// then its vertices; false when one lies outside guest memory.
bool pl_current_list(poly_list* out);
