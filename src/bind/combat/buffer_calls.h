// A declared game function called from a callback with exactly its words,
// where a host buffer may stand for a word: gp_call carries it through a guest
// frame (and back, for an out-buffer) unless it lies in guest memory already.
#pragma once
#include "bind/gameplay_bridge.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

// A host buffer of size bytes that the callee reads.
struct in_buffer {
    const void* p;
    uint32_t size;
};
// A host buffer of size bytes that the callee fills.
struct out_buffer {
    void* p;
    uint32_t size;
};

inline void put_word(gp_call& c, uint32_t w) { c.word(w); }
inline void put_word(gp_call& c, in_buffer b) { c.in(b.p, b.size); }
inline void put_word(gp_call& c, out_buffer b) { c.out(b.p, b.size); }

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint64_t buffer_call(game_fn<A, C...>, W... words)
{
    (void)game_fn<A, C...>::noted;
    gp_call c(A);
    (put_word(c, words), ...);
    return c.run();
}
