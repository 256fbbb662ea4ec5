// The display object's operations: each works on a host snapshot of the
// record in word 0, and the operations that draw write their changes back.
#include "bind/platform/library.h"
#include "game/platform/display.h"
#include "host/runtime/guest_record.h"

namespace {

// The back end's context points at the snapshot for the operation's length
// (nested operations save and restore it).
template <typename Op>
uint32_t with_snapshot(const uint32_t* w, int n, bool with_modes, bool writes, Op op)
{
    // The previous context is kept because an operation can start while another is running; the
    // outer one then continues with its own snapshot.
    disp_ctx* const saved = s_disp_be.ctx;
    display_snapshot s;
    const uint32_t d = rt_arg(w, n, 0);
    // The mode list is included only on request; in this file only b_display_set_mode asks for it.
    pf_display_snapshot(&s, d, with_modes);
    disp_ctx ctx{&s, d};
    // The context lives on this stack frame, so the global must be put back before the function
    // returns.
    s_disp_be.ctx = &ctx;
    const uint32_t r = op(&s);
    // Without this step any change to the snapshot is lost with it, so an operation that alters
    // the record must pass writes as true.
    if (writes)
        pf_display_write_back(&ctx);
    s_disp_be.ctx = saved;
    return r;
}

} // namespace

uint64_t b_display_lock(const uint32_t* w, int n)
{
    // Words 2 and 3 are guest addresses for the results. A zero means the caller does not want
    // that value, and the lock then gets a null pointer for it.
    const uint32_t pointer_word = rt_arg(w, n, 2), pitch_word = rt_arg(w, n, 3);
    uint32_t pointer = 0, pitch = 0;
    const uint32_t r = with_snapshot(w, n, false, true, [&](display_snapshot* s) {
        return pf_display_lock(s, rt_arg(w, n, 1), pointer_word ? &pointer : nullptr,
                               pitch_word ? &pitch : nullptr, rt_arg(w, n, 4));
    });
    // Results are copied out only when the lock answers 0; on any other answer the caller's words
    // keep their old contents.
    if (r == 0 && pointer_word)
        guest::ref<uint32_t>{pointer_word} = pointer;
    if (r == 0 && pitch_word)
        guest::ref<uint32_t>{pitch_word} = pitch;
    return r;
}

uint64_t b_display_unlock(const uint32_t* w, int n)
{
    return with_snapshot(w, n, false, true,
                         [&](display_snapshot* s) { return pf_display_unlock(s, rt_arg(w, n, 1), rt_arg(w, n, 2)); });
}

uint64_t b_display_restore(const uint32_t* w, int n)
{
    return with_snapshot(w, n, false, true, pf_display_restore);
}

uint64_t b_display_mode_count(const uint32_t* w, int n)
{
    // A pure query, so the snapshot is dropped without a write back.
    return with_snapshot(w, n, false, false, pf_display_mode_count);
}

uint64_t b_display_field0(const uint32_t* w, int n)
{
    return with_snapshot(w, n, false, false, pf_display_field0);
}

uint64_t b_display_set_mode(const uint32_t* w, int n)
{
    return with_snapshot(w, n, true, false, [&](display_snapshot* s) {
        // The index is passed as signed, so 0xffffffff arrives as -1.
        return pf_display_set_listed_mode(s, int32_t(rt_arg(w, n, 1)));
    });
}

uint64_t b_display_fill(const uint32_t* w, int n)
{
    return with_snapshot(w, n, false, true, [&](display_snapshot* s) {
        // Only the low 16 bits of word 1 are used: 0x12345 fills with 0x2345.
        return pf_display_fill(s, rt_arg(w, n, 1) & 0xffff, rt_arg(w, n, 2));
    });
}

uint64_t b_display_present(const uint32_t* w, int n)
{
    return with_snapshot(w, n, false, true, pf_display_present);
}

uint64_t b_display_height(const uint32_t* w, int n)
{
    return with_snapshot(w, n, false, false, pf_display_height);
}

uint64_t b_display_width(const uint32_t* w, int n)
{
    return with_snapshot(w, n, false, false, pf_display_width);
}
