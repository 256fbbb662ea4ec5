// A game function run through a call bridge: the bridge's row of the function
// places its words in the guest's registers and passes host buffers through
// guest memory.
#pragma once
#include "host/runtime/game_fn.h"

#include <cstdint>

// Runs function with count words; in and out are the host buffers its row passes.
using bridge_fn = uint64_t (*)(void* user, uint32_t function, int count, const uint32_t* words, void* in, void* out);

// The host buffers of one bridged call; null where the call has none.
struct bridge_buffers {
    void* in = nullptr;
    void* out = nullptr;
};

// A declared game function with exactly its words, through a bridge.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint64_t bridge_run(bridge_fn bridge, void* user, game_fn<A, C...> f, bridge_buffers buffers, W... words)
{
    const auto w = game_args(f, words...);
    return bridge(user, A, w.count, w.data(), buffers.in, buffers.out);
}
