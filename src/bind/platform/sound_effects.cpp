// The sound-effect requests: each marks the slot record in word 0 and writes
// its request fields back.
#include "bind/platform/library.h"
#include "game/platform/sound_effects.h"

namespace {

// Runs op on a host copy of the slot and then stores the requests. The slot's address is kept
// apart because the copy is written back to it.
template <typename Op> uint64_t request(const uint32_t* w, int n, Op op)
{
    const uint32_t slot = rt_arg(w, n, 0);
    sfx_slot_snapshot s = pf_sfx_slot_snapshot(slot);
    const uint32_t r = op(&s);
    // Done whatever op returned, and for the request fields alone: a change op made to another
    // field of the copy would not reach the guest.
    pf_sfx_write_requests(slot, s);
    return r;
}

} // namespace

uint64_t b_sfx_req_play(const uint32_t* w, int n) { return request(w, n, pf_sfx_request_play); }
uint64_t b_sfx_req_2(const uint32_t* w, int n) { return request(w, n, pf_sfx_request_2); }

uint64_t b_sfx_req_volume(const uint32_t* w, int n)
{
    // The value is word 1, after the slot, and is made signed as in the pan and pitch requests
    // below.
    return request(w, n, [&](sfx_slot_snapshot* s) { return pf_sfx_request_volume(s, int32_t(rt_arg(w, n, 1))); });
}

uint64_t b_sfx_req_pan(const uint32_t* w, int n)
{
    return request(w, n, [&](sfx_slot_snapshot* s) { return pf_sfx_request_pan(s, int32_t(rt_arg(w, n, 1))); });
}

uint64_t b_sfx_req_pitch(const uint32_t* w, int n)
{
    return request(w, n, [&](sfx_slot_snapshot* s) { return pf_sfx_request_pitch(s, int32_t(rt_arg(w, n, 1))); });
}
