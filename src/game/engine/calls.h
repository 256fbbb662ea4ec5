// What every engine function shares: calls of game functions and of the
// game's imports by guest address, through the record its adapter filled.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/guest_record.h"

#include <cstdint>
#include <initializer_list>

// Calls a declared game function with its words; the low 32 bits of its result.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
inline uint32_t en_call(const rt_callbacks* cb, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return uint32_t(cb->call(cb->user, A, w.data(), w.count));
}

// Calls the game function at an address known only at run time (a handler or
// a class-table entry read from guest memory, a table of alternatives).
inline uint32_t en_call_at(const rt_callbacks* cb, uint32_t address, std::initializer_list<uint32_t> words = {})
{
    return uint32_t(cb->call(cb->user, address, words.size() ? words.begin() : nullptr, int(words.size())));
}

// Calls one of the game's imports through its slot, found by the import's
// name; a function the game does not import yields 0 and a complaint (once).
uint32_t en_win(const rt_callbacks* cb, const char* name, std::initializer_list<uint32_t> words = {});

// The function at a byte offset of a guest COM object's method table.
inline uint32_t com_method(uint32_t object, uint32_t offset)
{
    return guest::array<uint32_t, 64>{guest::ref<uint32_t>{object}}[offset / 4];
}

// Calls the method at a byte offset of a guest COM object's method table,
// the object's address first, as the game's compiled calls do.
inline uint32_t en_method(const rt_callbacks* cb, uint32_t object, uint32_t offset,
                          std::initializer_list<uint32_t> words = {})
{
    uint32_t w[8] = {object};
    int n = 1;
    for (uint32_t x : words)
        if (n < 8)
            w[n++] = x;
    const uint32_t method = com_method(object, offset);
    rt_check_words(method, n);
    return uint32_t(cb->call(cb->user, method, w, n));
}
