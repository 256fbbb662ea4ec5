// A point {x, y, height} handed to a game function: one in guest memory goes
// by its address, one in host memory through a 16-byte guest frame that is
// copied back after the call.
#pragma once
#include "host/runtime/guest_mem.h"

#include <cstdint>

namespace bind::world {

template <class F> uint32_t with_point(int32_t* p, F&& call)
{
    const auto base = reinterpret_cast<uintptr_t>(g_span(0, GUEST_SIZE).data());
    const auto at = reinterpret_cast<uintptr_t>(p);
    if (at >= base && at - base <= GUEST_SIZE - 12)
        return call(uint32_t(at - base));
    const uint32_t frame = rt_frame_push(16);
    g_write(frame, p, 12);
    const uint32_t r = call(frame);
    g_read(frame, p, 12);
    rt_frame_pop(16);
    return r;
}

} // namespace bind::world
