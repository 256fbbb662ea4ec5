// The guest-call callback of the modules' environment records: a call of a
// game function by its guest address with the words given.
#pragma once
#include "host/runtime/bind.h"

inline uint32_t bind_guest_call(void*, uint32_t address, const uint32_t* words, int count)
{
    return uint32_t(rt_call(address, words, count));
}
