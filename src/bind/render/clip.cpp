// The binding table of game/render/clip.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/clip.h"
#include "game/render/poly_state.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace {

// Serves the game's vertex transforms, projection, plane clipping and winding check from native
// code. Vertices are passed as pointers into guest memory, so transforms and projection write
// their results in place, while polygon lists are rebuilt as host lists of such pointers. Clipping
// also shares the vertex pool state in poly_state: it is read before the clip and stored after it,
// so that the next clip carries on from there.
poly_xform guest_xform()
{
    return poly_xform_read();
}

uint64_t b_xform_short(const uint32_t* w, int n)
{
    const uint32_t v = rt_arg(w, n, 0);
    poly_vertex* out = pl_guest_vertex(rt_arg(w, n, 1));
    // An output address that names no vertex ends the call before the transform state or the input
    // is read.
    if (!out)
        return 0;
    const poly_xform t = guest_xform();
    // A view of three packed 16-bit coordinates at v, v + 2 and v + 4; b_xform_int reads 32-bit
    // ones at v, v + 4 and v + 8.
    const guest::array<int16_t, 3> c{v};
    en_xform_short(&t, c[0], c[1], c[2], out);
    return 0;
}

uint64_t b_xform_int(const uint32_t* w, int n)
{
    const uint32_t v = rt_arg(w, n, 0);
    poly_vertex* out = pl_guest_vertex(rt_arg(w, n, 1));
    if (!out)
        return 0;
    const poly_xform t = guest_xform();
    const guest::array<int32_t, 3> c{v};
    en_xform_int(&t, c[0], c[1], c[2], out);
    return 0;
}

uint64_t b_project(const uint32_t* w, int n)
{
    poly_vertex* v = pl_guest_vertex(rt_arg(w, n, 0));
    if (!v)
        return 0;
    proj_params p;
    g_get(PC_PROJ, p);
    en_project(&p, v);
    return 0;
}

// The count is kept as read, so it may be negative or above PL_LIST_MAX, while at most PL_LIST_MAX
// pointers are filled and the rest stay null. Code that loops by the count has to bound it itself.
poly_list guest_list(uint32_t at)
{
    const vertex_list list{at};
    poly_list l{};
    l.count = list.count();
    const int n = l.count < 0 ? 0 : l.count > PL_LIST_MAX ? PL_LIST_MAX : l.count;
    for (int i = 0; i < n; i++)
        l.v[i] = pl_guest_vertex(list.vertices()[size_t(i)]);
    return l;
}

// New vertices only go into the pool; a next-free word outside it lets none be made.
uint64_t b_clip_plane(const uint32_t* w, int n)
{
    const poly_list in = guest_list(rt_arg(w, n, 0));
    const vertex_list out_list{rt_arg(w, n, 1)};
    const uint32_t next = poly_state::next_free;
    const uint32_t pool_end = PC_POOL + PC_POOL_SIZE * sizeof(poly_vertex);
    clip_ctx c{};
    c.next = pl_guest_vertex(next);
    // The end is one past the last pool vertex. For a next-free word outside the pool it equals
    // next, which leaves a room of zero vertices.
    c.end = next >= PC_POOL && next < pool_end ? pl_guest_vertex(PC_POOL) + PC_POOL_SIZE : c.next;
    c.mask = poly_state::mask;
    c.new_vertex = poly_state::new_vertex;
    c.far_value = poly_state::far_depth;
    if (!c.next)
        c.end = nullptr;
    poly_list out{};
    // The unsigned remainder keeps both indices within 0 to 12: 14 becomes 1, and a word of -1,
    // read as 4294967295, becomes 8.
    const int r = en_clip_plane(&c, &in, &out, int(rt_arg(w, n, 2) % 13), int(rt_arg(w, n, 3) % 13),
                                int32_t(rt_arg(w, n, 4)));
    // A negative result is stored as an empty list.
    out_list.count() = r < 0 ? 0 : r;
    for (int i = 0; i < out.count; i++)
        out_list.vertices()[size_t(i)] = pl_vertex_guest(out.v[i]);
    // Moves the game's next-free word past the vertices just made, so that a later clip does not
    // hand them out again. A null pointer leaves the word alone.
    if (c.next)
        poly_state::next_free = pl_vertex_guest(c.next);
    poly_state::new_vertex = c.new_vertex;
    return 0;
}

uint64_t b_winding(const uint32_t*, int)
{
    const poly_list l = guest_list(poly_state::current_list);
    // One unresolved vertex within the bounded count answers 0 without running the check.
    for (int i = 0; i < (l.count > PL_LIST_MAX ? PL_LIST_MAX : l.count); i++)
        if (!l.v[i])
            return 0;
    poly_list bounded = l;
    if (bounded.count > PL_LIST_MAX)
        bounded.count = PL_LIST_MAX;
    const uint32_t d3d = game_call(gf::hw3d_flag);
    return uint32_t(en_winding_check(&bounded, d3d));
}

} // namespace

RT_BIND_TABLE(engine_clip)
{
    rt_bind(0x48c62c, b_xform_short, "math_short_to_float_vec");
    rt_bind(0x48c6b8, b_xform_int, "math_int_to_float_vec");
    rt_bind(0x48c890, b_project, "vertex_project");
    rt_bind(0x48f59c, b_clip_plane, "frustum_clip_plane");
    rt_bind(0x491ee4, b_winding, "winding_check");
}
