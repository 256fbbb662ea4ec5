/*
 * Turns a centre point or a two-point segment into a four-corner quad, ripples texture coordinates
 * and blends packed colours. The two quad builders read their input from the context, scale it by
 * shift_scale and write the corners, count and depth range back. A result of 0 means there is
 * nothing to draw. Both overwrite their own input, so it has to be filled in again before the next
 * call.
 */
#include "game/render/quads.h"

#include "game/render/models.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <cmath>

namespace {

// Depths are compared as the integers of their float bits, as the game does.
bool beyond_one(float z)
{
    // Positive floats sort like their bits, and negative ones have the sign bit set and so compare
    // as below 1. 2.0 passes; 1.0 and -5.0 do not.
    return int32_t(pl_float_bits(z)) > int32_t(pl_float_bits(1.0f));
}

void set_xyz(poly_vertex* v, float x, float y, float z)
{
    v->f[PV_X] = x;
    v->f[PV_Y] = y;
    v->f[PV_Z] = z;
}

} // namespace

int en_billboard_quad(quad_ctx* q)
{
    const float s = q->shift_scale, w = q->width, h = q->height;
    poly_vertex* c = q->v[0];
    const float z = c->f[PV_Z] * s;
    c->f[PV_Z] = z;
    q->z_max = z;
    if (!beyond_one(z))
        return 0;
    // The centre is vertex v[0] itself, so the first corner is worked out before that vertex is
    // overwritten. With s = 1, centre x = 10 and width 3, x runs from 7 to 13 and the width
    // becomes 6.
    const float x0 = s * c->f[PV_X] - w, y0 = s * c->f[PV_Y] - h;
    q->width = 2 * w;
    q->height = 2 * h;
    set_xyz(q->v[0], x0, y0, z);
    set_xyz(q->v[1], x0 + 2 * w, y0, z);
    set_xyz(q->v[2], x0 + 2 * w, y0 + 2 * h, z);
    set_xyz(q->v[3], x0, y0 + 2 * h, z);
    q->count = 4;
    q->z_min = z;
    q->flags = uint8_t((q->flags & ~0x10) | 0x20);
    return 1;
}

int en_line_segment_quad(quad_ctx* q)
{
    const float s = q->shift_scale;
    // Pool entries 4 and 5 hold the segment's ends, 6 and 7 are scratch, and 0 to 3 receive the
    // corners.
    float* A = q->pool[4].f;
    float* B = q->pool[5].f;
    float* D = q->pool[6].f;
    float* N = q->pool[7].f;
    const float zmax = A[PV_Z] > B[PV_Z] ? A[PV_Z] : B[PV_Z];
    const float zmin = A[PV_Z] < B[PV_Z] ? A[PV_Z] : B[PV_Z];
    q->z_max = zmax * s;
    if (!beyond_one(zmax * s))
        return 0;
    for (int k = 0; k < 3; k++)
        D[k] = B[k] - A[k];
    // The cross product of A and the segment is at right angles to both, so moving the ends along
    // it widens the line across the view from the origin.
    N[0] = A[1] * D[2] - A[2] * D[1];
    N[1] = A[2] * D[0] - A[0] * D[2];
    N[2] = A[0] * D[1] - A[1] * D[0];
    const float L = float(std::sqrt(double(N[0]) * N[0] + double(N[1]) * N[1] + double(N[2]) * N[2]));
    q->z_min = zmin * s;
    // The length is 0 when the ends coincide or the line runs through the origin; there is then no
    // direction to widen in.
    if (L == 0)
        return 0;
    const float k = q->width * q->scale_x / L;
    for (int i = 0; i < 3; i++) {
        A[i] *= s;
        B[i] *= s;
        N[i] = N[i] * s * k;
    }
    set_xyz(&q->pool[0], A[0] + N[0], A[1] + N[1], A[2] + N[2]);
    set_xyz(&q->pool[1], A[0] - N[0], A[1] - N[1], A[2] - N[2]);
    set_xyz(&q->pool[2], B[0] - N[0], B[1] - N[1], B[2] - N[2]);
    set_xyz(&q->pool[3], B[0] + N[0], B[1] + N[1], B[2] + N[2]);
    for (int i = 0; i < 4; i++)
        q->v[i] = &q->pool[i];
    q->count = 4;
    q->flags |= 0x20;
    return 1;
}

void en_water_uv_animate(quad_ctx* q)
{
    const int32_t p1 = int32_t(q->phase1), p2 = int32_t(q->phase2);
    for (int k = 0; k < q->count && k < PL_LIST_MAX; k++) {
        const dpc_vertex m = guest::element<dpc_vertex>(q->vertices, dpc_poly{q->record}.corners()[uint32_t(k)]);
        const int32_t x = m.x(), y = m.y();
        // The offsets depend only on the vertex's model coordinates and the phases, so polygons
        // sharing a vertex shift it alike. The mask wraps the angle at 4096 steps.
        const double a = kx5_sin((17 * x + p1) & 0xfff), b = kx5_sin((9 * y + p2) & 0xfff);
        const double c = kx5_sin((7 * x + p2) & 0xfff), d = kx5_sin((23 * y + p1) & 0xfff);
        if (!q->v[k])
            continue;
        float* v = q->v[k]->f;
        // The inner cast rounds to float between the two additions; dropping it can change the
        // last bits.
        v[PV_U] = float(double(float(v[PV_U] + 2.6 * 0.5 * a)) + 4.3 * 0.5 * b);
        v[PV_V] = float(double(float(v[PV_V] + 3.0 * 0.5 * c)) + 3.8 * 0.5 * d);
    }
}

uint32_t en_color_interpolate(float t, float t0, float t1, uint32_t c0, uint32_t c1)
{
    const float f = float((double(t) - t0) / (double(t1) - t0));
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int32_t a = int32_t(c0 >> shift & 0xff), b = int32_t(c1 >> shift & 0xff);
        const int32_t v = pl_round_i32(a + (b - a) * double(f));
        // Only the low byte is kept, so t must lie between t0 and t1: channels 200 and 250 at f =
        // 2 would give 300, stored as 44.
        out |= (v == int32_t(0x80000000u) ? 0u : uint32_t(v) & 0xff) << shift;
    }
    return out;
}
