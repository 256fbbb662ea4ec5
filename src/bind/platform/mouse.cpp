// The mouse operations: each takes the game's mouse state from the record in
// word 0 into a host copy; init and poll write it back, and the cursor
// readers write the point to the guest words named.
#include "bind/platform/library.h"
#include "host/runtime/guest_mem.h"

namespace {

// An operation on the record: the mouse scope and the record's host copy.
struct run : mouse_scope {
    const uint32_t record;
    mouse_state r{};
    explicit run(uint32_t at) : record(at) { g_get(record, r); }
};

uint32_t word_at(const uint32_t* w, int n, uint32_t offset) { return g_rd32(rt_arg(w, n, 0) + offset); }

template <int32_t (*AXIS)(const mouse_state*)>
uint64_t axis(const uint32_t* w, int n)
{
    mouse_state r{};
    g_get(rt_arg(w, n, 0), r);
    return uint32_t(AXIS(&r));
}

} // namespace

uint64_t b_mouse_init(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    pf_mouse_init(&a.c, &a.r);
    g_put(a.record, a.r);
    pf_mouse_ctx_store(&a.c);
    return a.record;
}

uint64_t b_mouse_reread(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    pf_mouse_reread_swap(&a.c);
    pf_mouse_ctx_store(&a.c);
    return 0;
}

uint64_t b_mouse_poll(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    pf_mouse_poll(&a.c, &a.r);
    g_put(a.record, a.r);
    return 0;
}

uint64_t b_mouse_cclient(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    const uint32_t at = rt_arg(w, n, 1);
    int32_t p[2] = {int32_t(g_rd32(at)), int32_t(g_rd32(at + 4))};
    const uint32_t r = pf_mouse_cursor_client(&a.c, &a.r, p);
    if (a.r.present) {
        g_wr32(at, uint32_t(p[0]));
        g_wr32(at + 4, uint32_t(p[1]));
    }
    return r;
}

uint64_t b_mouse_centered(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    const uint32_t xa = rt_arg(w, n, 1), ya = rt_arg(w, n, 2);
    int32_t x = int32_t(g_rd32(xa)), y = int32_t(g_rd32(ya));
    const uint32_t r = pf_mouse_centered_pos(&a.c, &a.r, &x, &y);
    if (r) {
        g_wr32(xa, uint32_t(x));
        g_wr32(ya, uint32_t(y));
    }
    return r;
}

uint64_t b_mouse_ref_w(const uint32_t* w, int n) { return word_at(w, n, 32); }
uint64_t b_mouse_ref_h(const uint32_t* w, int n) { return word_at(w, n, 36); }
uint64_t b_mouse_x(const uint32_t* w, int n) { return word_at(w, n, 8); }
uint64_t b_mouse_y(const uint32_t* w, int n) { return word_at(w, n, 12); }
uint64_t b_mouse_buttons(const uint32_t* w, int n) { return word_at(w, n, 4); }
uint64_t b_mouse_bits(const uint32_t* w, int n) { return word_at(w, n, 16); }

uint64_t b_mouse_right(const uint32_t* w, int n) { return axis<pf_mouse_axis_right>(w, n); }
uint64_t b_mouse_left(const uint32_t* w, int n) { return axis<pf_mouse_axis_left>(w, n); }
uint64_t b_mouse_down(const uint32_t* w, int n) { return axis<pf_mouse_axis_down>(w, n); }
uint64_t b_mouse_up(const uint32_t* w, int n) { return axis<pf_mouse_axis_up>(w, n); }

uint64_t b_mouse_setpt(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    const uint32_t at = rt_arg(w, n, 1);
    const int32_t p[2] = {int32_t(g_rd32(at)), int32_t(g_rd32(at + 4))};
    return pf_mouse_set_cursor_pt(&a.c, p);
}

uint64_t b_mouse_set(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    return pf_mouse_set_cursor(&a.c, int32_t(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)));
}

uint64_t b_mouse_setx(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    return pf_mouse_set_cursor_x(&a.c, &a.r, int32_t(rt_arg(w, n, 1)));
}

uint64_t b_mouse_sety(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    return pf_mouse_set_cursor_y(&a.c, &a.r, int32_t(rt_arg(w, n, 1)));
}
