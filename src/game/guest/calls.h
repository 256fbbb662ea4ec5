// A game function called through a module's environment with its argument words.
#pragma once
#include "host/runtime/game_fn.h"

#include <cstdint>
#include <initializer_list>

// A call of a guest function with its argument words; the low 32 bits of its result.
struct cb_env {
    uint32_t (*call)(void* user, uint32_t address, const uint32_t* words, int count);
    void* user;
};

// A declared game function with its words.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
inline uint32_t cb_call(const cb_env* e, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return e->call(e->user, A, w.data(), w.count);
}

// A game function at an address known only at run time.
inline uint32_t cb_call_at(const cb_env* e, uint32_t address, std::initializer_list<uint32_t> words = {})
{
    return e->call(e->user, address, words.begin(), int(words.size()));
}

// A signed word as the game passes it.
inline uint32_t cb_word(int32_t v) { return uint32_t(v); }
