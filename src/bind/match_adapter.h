// What the adapters of the match's small shell-side functions share: guest
// memory by address and guest calls with their words.
#pragma once
#include "bind/car_adapter.h"

namespace bind::match {

inline void* resolve(void*, uint32_t address, uint32_t size) { return g_span(address, size).data(); }

inline uint64_t call(void*, uint32_t address, const uint32_t* words, int count)
{
    return rt_call(address, words, count);
}

template <class T> T* at(uint32_t a) { return bind::car::view<T>(a); }
// n values of T from a guest address.
template <class T> T* array(uint32_t a, uint32_t n)
{
    return reinterpret_cast<T*>(bind::car::record(a, n * uint32_t(sizeof(T))));
}

// The scope of a row whose module takes the record its file fills first: Fill
// gives it, brought up to date, at the call.
template <auto Fill> struct filled {
    auto context() const { return Fill(); }
};

} // namespace bind::match
