// The binding table of game/render/quads.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/quads.h"
#include "game/render/poly_state.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cmath>

namespace {


// The state block's quad record; false when list A names a vertex outside guest memory.
bool quad_in(quad_ctx* q, int needed)
{
    q->pool = pl_guest_vertex(PC_POOL);
    // The count is read as signed and clamped to 0..PL_LIST_MAX, so a stored 0xffffffff is -1 and
    // becomes 0.
    const int32_t n = int32_t(poly_state::list_a[0].get());
    q->count = n < 0 ? 0 : n > PL_LIST_MAX ? PL_LIST_MAX : n;
    // The loop covers all PL_LIST_MAX slots whatever the count, because quad_out writes every slot
    // back. Word 0 holds the count, so vertex i is at word 1 + i.
    for (int i = 0; i < PL_LIST_MAX; i++) {
        const uint32_t a = poly_state::list_a[1 + uint32_t(i)];
        q->v[i] = a ? pl_guest_vertex(a) : nullptr;
        // Only the first needed slots must resolve, and a zero there fails as well. With needed at
        // 4, slots 0 to 3 are required and slot 4 may be null. With 0 this test cannot fail.
        if (i < needed && !q->v[i])
            return false;
    }
    q->shift_scale = poly_state::shift_scale;
    q->scale_x = poly_state::scale_x;
    q->width = poly_state::quad_w;
    q->height = poly_state::quad_h;
    q->z_max = poly_state::zmax;
    q->z_min = poly_state::zmin;
    q->flags = poly_state::flags_low8;
    q->record = poly_state::record;
    q->vertices = poly_state::vertices;
    q->phase1 = poly_state::phase1;
    q->phase2 = poly_state::phase2;
    return true;
}

// Writes back the list, size, depth range and flags. The scales, record, vertices and phases are
// inputs only, so a change F makes to those fields is dropped.
void quad_out(const quad_ctx* q)
{
    poly_state::list_a[0] = uint32_t(q->count);
    for (int i = 0; i < PL_LIST_MAX; i++)
        poly_state::list_a[1 + uint32_t(i)] = pl_vertex_guest(q->v[i]);
    poly_state::quad_w = q->width;
    poly_state::quad_h = q->height;
    poly_state::zmax = q->z_max;
    poly_state::zmin = q->z_min;
    poly_state::flags_low8 = q->flags;
}

// When quad_in fails, F does not run and the guest state stays untouched.
template <int (*F)(quad_ctx*), int NEEDED>
uint64_t b_quad(const uint32_t*, int)
{
    quad_ctx q{};
    if (!quad_in(&q, NEEDED))
        return 0;
    const int r = F(&q);
    quad_out(&q);
    // The cast to 32 bits keeps a negative result from filling the upper half: -1 returns
    // 0xffffffff.
    return uint32_t(r);
}

// Gives the water function the int result that b_quad's template parameter requires.
int water(quad_ctx* q)
{
    en_water_uv_animate(q);
    return 0;
}

uint64_t b_color_interpolate(const uint32_t* w, int n)
{
    return en_color_interpolate(pl_bits_float(rt_arg(w, n, 0)), pl_bits_float(rt_arg(w, n, 1)),
                                pl_bits_float(rt_arg(w, n, 2)), rt_arg(w, n, 3), rt_arg(w, n, 4));
}

} // namespace

RT_BIND_TABLE(engine_quads)
{
    rt_bind(0x490780, b_quad<en_billboard_quad, 4>, "billboard_quad");
    rt_bind(0x4908b0, b_quad<en_line_segment_quad, 0>, "line_segment_quad");
    rt_bind(0x490e74, b_quad<water, 0>, "water_uv_animate");
    rt_bind(0x492914, b_color_interpolate, "color_interpolate");
}
