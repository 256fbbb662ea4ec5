// The guest-call callback of the modules' environment records: a call of a
// game function by its guest address with the words given.
#pragma once
#include "game/guest/calls.h"
#include "host/runtime/bind.h"

inline uint32_t bind_guest_call(void*, uint32_t address, const uint32_t* words, int count)
{
    return uint32_t(rt_call(address, words, count));
}

namespace bind {

// The environment record of the modules that call into the game with nothing
// of their own to hand over.
inline constexpr cb_env GUEST_CALLS = {bind_guest_call, nullptr};

// The scope of a row whose module takes that record first.
struct guest_calls {
    const cb_env* context() const { return &GUEST_CALLS; }
};

} // namespace bind
