// The mouse operations: each takes the game's mouse state from the record in
// word 0 into a host copy; init and poll write it back, and the cursor
// readers write the point to the guest words named.
#include "bind/platform/library.h"
#include "game/engine/win32_records.h"
#include "host/runtime/guest_record.h"

namespace {

// An operation on the record: the mouse scope and the record's host copy.
struct run : mouse_scope {
    // Declared before r because members are initialised in declaration order and r is loaded
    // through this handle. It keeps the guest address for a later store.
    const mouse_record record;
    // A change to this copy reaches the guest only when the adapter calls record.store.
    mouse_state r;
    // The mouse_scope base is built before the record is loaded and destroyed after it, so the
    // frame and context outlast every use of the copy.
    explicit run(uint32_t at) : record(at), r(record.load()) {}
};

// Makes the handle without loading the whole record, so the single-field readers below touch just
// the field they want.
mouse_record record_of(const uint32_t* w, int n) { return mouse_record{rt_arg(w, n, 0)}; }

// The axis functions need the state alone, so no frame is pushed. The cast through uint32_t keeps
// a negative result to 32 bits: -1 returns as 0xFFFFFFFF, not as 64 set bits.
template <int32_t (*AXIS)(const mouse_state*)>
uint64_t axis(const uint32_t* w, int n)
{
    const mouse_state r = record_of(w, n).load();
    return uint32_t(AXIS(&r));
}

} // namespace

uint64_t b_mouse_init(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    pf_mouse_init(&a.c, &a.r);
    a.record.store(a.r);
    // The context is held apart from the record, so storing the record does not cover it; init
    // needs both stores.
    pf_mouse_ctx_store(&a.c);
    // Hands back the object's own address, as a constructor does.
    return a.record.address();
}

uint64_t b_mouse_reread(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    // Only the context is passed, so the record stays as it was and just the context is stored.
    pf_mouse_reread_swap(&a.c);
    pf_mouse_ctx_store(&a.c);
    return 0;
}

uint64_t b_mouse_poll(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    pf_mouse_poll(&a.c, &a.r);
    // Poll stores the record but, unlike init and reread, not the context.
    a.record.store(a.r);
    return 0;
}

uint64_t b_mouse_cclient(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    const win32::point at{rt_arg(w, n, 1)};
    int32_t p[2] = {at.x(), at.y()};
    const uint32_t r = pf_mouse_cursor_client(&a.c, &a.r, p);
    // With no mouse present the guest's point is left untouched, while the call's result is still
    // returned.
    if (a.r.present) {
        at.x() = p[0];
        at.y() = p[1];
    }
    return r;
}

uint64_t b_mouse_centered(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    const guest::ref<int32_t> xa{rt_arg(w, n, 1)}, ya{rt_arg(w, n, 2)};
    // The guest's current values are loaded first, so the call starts from what the caller had
    // there; they are replaced only on a nonzero result.
    int32_t x = xa, y = ya;
    const uint32_t r = pf_mouse_centered_pos(&a.c, &a.r, &x, &y);
    if (r) {
        xa = x;
        ya = y;
    }
    return r;
}

uint64_t b_mouse_ref_w(const uint32_t* w, int n) { return uint32_t(record_of(w, n).width().get()); }
uint64_t b_mouse_ref_h(const uint32_t* w, int n) { return uint32_t(record_of(w, n).height().get()); }
uint64_t b_mouse_x(const uint32_t* w, int n) { return uint32_t(record_of(w, n).x().get()); }
uint64_t b_mouse_y(const uint32_t* w, int n) { return uint32_t(record_of(w, n).y().get()); }
uint64_t b_mouse_buttons(const uint32_t* w, int n) { return uint32_t(record_of(w, n).buttons().get()); }
uint64_t b_mouse_bits(const uint32_t* w, int n) { return record_of(w, n).bits(); }

uint64_t b_mouse_right(const uint32_t* w, int n) { return axis<pf_mouse_axis_right>(w, n); }
uint64_t b_mouse_left(const uint32_t* w, int n) { return axis<pf_mouse_axis_left>(w, n); }
uint64_t b_mouse_down(const uint32_t* w, int n) { return axis<pf_mouse_axis_down>(w, n); }
uint64_t b_mouse_up(const uint32_t* w, int n) { return axis<pf_mouse_axis_up>(w, n); }

uint64_t b_mouse_setpt(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    const win32::point at{rt_arg(w, n, 1)};
    // The point is input only, so it is copied to a const pair and nothing is written back to the
    // guest.
    const int32_t p[2] = {at.x(), at.y()};
    return pf_mouse_set_cursor_pt(&a.c, p);
}

uint64_t b_mouse_set(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    // The words arrive unsigned and are turned back to signed, so a coordinate of 0xFFFFFFFB is
    // passed as -5.
    return pf_mouse_set_cursor(&a.c, int32_t(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)));
}

uint64_t b_mouse_setx(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    // Moving one axis takes the mouse state as well as the context, unlike b_mouse_set. The record
    // is not stored afterwards, so the copy serves this call alone.
    return pf_mouse_set_cursor_x(&a.c, &a.r, int32_t(rt_arg(w, n, 1)));
}

uint64_t b_mouse_sety(const uint32_t* w, int n)
{
    run a(rt_arg(w, n, 0));
    return pf_mouse_set_cursor_y(&a.c, &a.r, int32_t(rt_arg(w, n, 1)));
}
