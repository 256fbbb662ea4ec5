// A game function called through a module's environment with its argument words.
#pragma once
#include <cstdint>
#include <initializer_list>

// A call of a guest function with its argument words; the low 32 bits of its result.
struct cb_env {
    uint32_t (*call)(void* user, uint32_t address, const uint32_t* words, int count);
    void* user;
};

inline uint32_t cb_call(const cb_env* e, uint32_t address, std::initializer_list<uint32_t> words = {})
{
    return e->call(e->user, address, words.begin(), int(words.size()));
}

// A signed word as the game passes it.
inline uint32_t cb_word(int32_t v) { return uint32_t(v); }
