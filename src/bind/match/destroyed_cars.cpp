// The end of a car whose health ran out.
#include "bind/guest_call.h"
#include "game/match/destroyed_cars.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/guest_record.h"

namespace {

// The game function takes its vector by guest address, so the host's three words are copied to the
// guest frame and that address is passed as the only argument.
uint32_t guest_call_vec(void*, uint32_t address, const int32_t vec[3])
{
    const uint32_t v = rt_frame_push(16);
    // Three words are copied but four are reserved, so this leaves the last one 0.
    g_fill(v, 0, 16);
    const guest::array<int32_t, 4> frame{v};
    for (uint32_t k = 0; k < 3; k++)
        frame[k] = vec[k];
    const uint32_t r = uint32_t(rt_call(address, &v, 1));
    // Must come after the call, which reads the vector from the frame, and must release the same
    // 16 bytes that were pushed.
    rt_frame_pop(16);
    return r;
}

const destroyed_env env = {bind_guest_call, guest_call_vec, nullptr};

uint64_t b_car_destroyed(const uint32_t* w, int n)
{
    // Only the low byte of the second word is the flag: 0x100 counts as false, 0x101 as true.
    mt_car_destroyed(&env, rt_arg(w, n, 0), (rt_arg(w, n, 1) & 0xff) != 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(match_destroyed)
{
    rt_bind(0x45a39c, b_car_destroyed, "carDestroyed", 2);
}
