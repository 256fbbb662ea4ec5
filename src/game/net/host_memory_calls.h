// Calls of game functions from host code whose arguments may be the caller's
// own host memory: such memory is copied into a guest frame for the call, the
// callee gets guest addresses inside it, and only the bytes the callee changed
// are copied back.
#pragma once
#include "host/runtime/game_fn.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct xarg {
    uint32_t word;
    void* host;  // host memory of the caller's, or null for a plain word
    size_t size; // its bytes
};

inline xarg xw(uint32_t word) { return {word, nullptr, 0}; }
inline xarg xp(void* host, size_t size) { return {0, host, size}; }

// Host memory that lies in the guest block is passed as its guest address.
// The caller's buffers of host memory must lie within 64 KB of each other.
uint32_t xcall(uint32_t function, std::initializer_list<xarg> args);
// A declared game function, one argument a word.
template <uint32_t A, int... C, class... X>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(X))> && (std::same_as<X, xarg> && ...)
uint32_t xcall(game_fn<A, C...>, X... args)
{
    return xcall(A, {args...});
}

// The network screens' bridge: at most 16 words (more stops the program). A
// Win32 import is called as the screens' adapters shape such calls, with the
// first four words the adapter's own and the function's after them.
constexpr int U_CALL_MAX_ARGS = 16;
uint32_t u_call(uint32_t function, std::initializer_list<xarg> args);
uint32_t u_call_n(uint32_t function, const xarg* args, size_t count);
