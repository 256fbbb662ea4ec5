/*
 * Turns model points into view-space vertices, projects them to sub-pixel screen positions, cuts
 * polygons at the frustum planes and tests their winding and size on the screen. A clip run passes
 * a list of vertex pointers from plane to plane; vertices made at a cut come from the pool in
 * clip_ctx, whose next pointer moves on through all the passes. Lists share vertices instead of
 * copying them, so a change to one shows in each list that holds it. The last functions translate
 * between guest addresses and host pointers.
 */
#include "game/render/clip.h"

#include "game/render/poly_state.h"
#include "host/runtime/guest_mem.h"

#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int32_t pl_round_i32(double x)
{
    // The test is negated so that a NaN, which fails both comparisons, also takes this exit.
    if (!(x > -2147483648.5 && x < 2147483647.5))
        return int32_t(0x80000000u);
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(x)); // the processor's own rounding: to nearest, ties to even
#else
    return int32_t(std::nearbyint(x));
#endif
}

uint32_t pl_float_bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

float pl_bits_float(uint32_t b)
{
    return std::bit_cast<float>(b);
}

namespace {

void xform(const poly_xform* t, double x, double y, double z, poly_vertex* out)
{
    // The sums are held in double and narrowed to float once per component.
    const double a = x + t->t[0], b = y + t->t[1], c = z + t->t[2];
    const float* m = t->m;
    out->f[PV_X] = float(m[0] * a + m[1] * b + m[2] * c);
    out->f[PV_Y] = float(m[3] * a + m[4] * b + m[5] * c);
    out->f[PV_Z] = float(m[6] * a + m[7] * b + m[8] * c);
}

} // namespace

void en_xform_short(const poly_xform* t, int16_t x, int16_t y, int16_t z, poly_vertex* out)
{
    xform(t, x, y, z, out);
}

void en_xform_int(const poly_xform* t, int32_t x, int32_t y, int32_t z, poly_vertex* out)
{
    // The coordinates pass through float first, so beyond 2^24 low bits are lost: 16777217 becomes
    // 16777216.
    xform(t, float(x), float(y), float(z), out);
}

void en_project(const proj_params* p, poly_vertex* v)
{
    // A depth of exactly 0 is replaced in the vertex itself, which keeps the reciprocal finite.
    if (v->f[PV_Z] == 0.0f)
        v->f[PV_Z] = 1.0f;
    const double w = 1.0 / double(v->f[PV_Z]);
    v->f[PV_W] = float(w);
    v->f[PV_SX] = float(p->cx + v->f[PV_X] * double(p->sx) * w);
    v->f[PV_SY] = float(p->cy + v->f[PV_Y] * double(p->sy) * w);
}

// Walks the outline edge by edge, keeping vertices at distance 0 or more and adding one where an
// edge changes sides. The lists in and out must be different; after a failure out has a count of
// 0.
int en_clip_plane(clip_ctx* c, const poly_list* in, poly_list* out, int a, int b, int sign)
{
    auto dist = [&](const poly_vertex* v) { return sign == 1 ? v->f[a] - v->f[b] : v->f[a] + v->f[b]; };
    int n = 0;
    auto append = [&](poly_vertex* v) {
        if (n == PL_LIST_MAX)
            return false;
        out->v[n++] = v;
        return true;
    };
    auto cross = [&](const poly_vertex* p, float dp, const poly_vertex* q, float dq) {
        // p is the vertex inside the plane.
        if (c->next >= c->end)
            return false;
        poly_vertex* nv = c->next;
        // With distances 3 inside and -1 outside, t is 3 / 4, so the cut lies three quarters of
        // the way to q. Floats whose mask bit is clear keep what the pool vertex held.
        const float t = float(double(dp) / (double(dp) - double(dq)));
        for (int k = 0; k < 13; k++)
            if (c->mask >> k & 1)
                nv->f[k] = p->f[k] + (q->f[k] - p->f[k]) * t;
        nv->f[PV_NEAR] = PL_NEAR;
        nv->f[PV_FAR] = c->far_value;
        c->new_vertex = 1;
        if (!append(nv))
            return false;
        // The pool vertex is taken only once the list has accepted it.
        c->next++;
        return true;
    };
    const int count = in->count;
    out->count = 0;
    if (count <= 0)
        return 0;
    if (count > PL_LIST_MAX)
        return -1;
    for (int i = 0; i < count; i++)
        if (!in->v[i])
            return -1;
    poly_vertex* prev = in->v[count - 1];
    float d0 = dist(prev);
    // A segment is the one edge from its last vertex to its first.
    const int edges = count == 2 ? 1 : count;
    for (int i = 0; i < edges; i++) {
        poly_vertex* cur = in->v[i];
        const float d1 = dist(cur);
        // Both signs must be strict: a vertex exactly on the plane is kept as it is and needs no
        // cut beside it.
        if ((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0)) {
            // The inside vertex always comes first, so an edge gives the same cut whichever way it
            // is walked.
            const bool ok = d0 > 0 ? cross(prev, d0, cur, d1) : cross(cur, d1, prev, d0);
            if (!ok)
                return -1;
        }
        if (d1 >= 0 && !append(cur))
            return -1;
        prev = cur;
        d0 = d1;
    }
    // The single pass of a segment appended only its first vertex, so the last one is added here.
    if (count == 2 && !(dist(in->v[1]) < 0) && !append(in->v[1]))
        return -1;
    out->count = n;
    return n;
}

int en_winding_check(const poly_list* l, uint32_t d3d)
{
    const int n = l->count;
    if (n <= 0)
        return d3d ? 0 : 1;
    int counted = 0;
    for (int i = 0; i < n; i++) {
        const poly_vertex* p0 = l->v[i];
        const poly_vertex* p1 = l->v[(i + 1) % n];
        const poly_vertex* p2 = l->v[(i + 2) % n];
        const double x0 = p0->f[PV_SX], y0 = p0->f[PV_SY];
        const float c = float((p1->f[PV_SX] - x0) * (p2->f[PV_SY] - y0) - (p1->f[PV_SY] - y0) * (p2->f[PV_SX] - x0));
        // As a signed integer, a negative float is negative and positive floats keep their order,
        // so this counts corners whose product is at most 500.0f. The other branch counts those
        // not above 0.
        if (d3d ? !(c > 0) : int32_t(pl_float_bits(c)) <= 0x43fa0000)
            counted++;
    }
    // With d3d at least two corners must turn the positive way; without it a single counted corner
    // rejects the polygon.
    return d3d ? counted < n - 1 : counted == 0;
}

// Both lists are overwritten as they swap roles. Five passes leave the result in b, six leave it
// in a.
poly_list* pl_clip_polygon(clip_ctx* c, poly_list* a, poly_list* b, bool far_clip)
{
    struct pass {
        int a, b, sign;
    };
    static constexpr pass passes[6] = {
        {PV_Z, PV_NEAR, 1}, {PV_Z, PV_X, 1}, {PV_Z, PV_X, -1}, {PV_Z, PV_Y, 1}, {PV_Z, PV_Y, -1}, {PV_FAR, PV_Z, 1},
    };
    poly_list* from = a;
    poly_list* to = b;
    for (int i = 0; i < (far_clip ? 6 : 5); i++) {
        const pass& p = passes[i];
        // A polygon wholly inside the plane passes it unchanged.
        bool inside = from->count > 2 && from->count <= PL_LIST_MAX;
        for (int k = 0; inside && k < from->count; k++) {
            const float* v = from->v[k] ? from->v[k]->f : nullptr;
            inside = v && (p.sign == 1 ? v[p.a] - v[p.b] : v[p.a] + v[p.b]) >= 0;
        }
        if (inside) {
            to->count = from->count;
            memcpy(to->v, from->v, sizeof(poly_vertex*) * size_t(from->count));
        } else if (en_clip_plane(c, from, to, p.a, p.b, p.sign) <= 2) {
            // The failure value -1 falls under this test too.
            return nullptr;
        }
        poly_list* t = from;
        from = to;
        to = t;
    }
    return from;
}

// The pointer aliases guest memory, so writes through it change the guest's vertex.
poly_vertex* pl_guest_vertex(uint32_t address)
{
    if (address & 3)
        return nullptr;
    const std::span<uint8_t> s = g_span(address, sizeof(poly_vertex));
    return s.empty() ? nullptr : reinterpret_cast<poly_vertex*>(s.data());
}

// The pointer must lie inside guest memory, since the address is its distance from the start of
// that block.
uint32_t pl_vertex_guest(const poly_vertex* v)
{
    if (!v)
        return 0;
    const uint8_t* base = g_span(0, GUEST_SIZE).data();
    return uint32_t(reinterpret_cast<const uint8_t*>(v) - base);
}

bool pl_current_list(poly_list* out)
{
    // A count, then the vertex addresses.
    const guest::array<uint32_t, 1 + PL_LIST_MAX> list{poly_state::current_list};
    const int32_t n = int32_t(list[0].get());
    out->count = n < 0 ? 0 : n > PL_LIST_MAX ? PL_LIST_MAX : n;
    // On a bad address the count is already set but later entries are not filled, so the list must
    // not be used after false.
    for (int i = 0; i < out->count; i++)
        if (!(out->v[i] = pl_guest_vertex(list[1 + uint32_t(i)])))
            return false;
    return true;
}
