// The shapes of the engine's adapters: each pushes the 2048-byte guest frame,
// fills the record, hands argument word i to argument i of the engine
// function (a missing word reads as 0) and pops the frame.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace bind {

constexpr uint32_t FRAME = 2048;

template <typename R, typename... A>
constexpr size_t engine_arity(R (*)(const rt_callbacks*, A...))
{
    return sizeof...(A);
}

template <auto F, uint32_t SIZE, size_t... I>
uint32_t engine_call([[maybe_unused]] const uint32_t* w, [[maybe_unused]] int n, std::index_sequence<I...>)
{
    const uint32_t frame = rt_frame_push(SIZE);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = F(&cb, rt_arg(w, n, int(I))...);
    rt_frame_pop(SIZE);
    return r;
}

// The engine function's result; SIZE is the frame's, for a function whose
// records reach past the usual 2048 bytes.
template <auto F, uint32_t SIZE = FRAME>
uint64_t gen(const uint32_t* w, int n)
{
    return engine_call<F, SIZE>(w, n, std::make_index_sequence<engine_arity(F)>{});
}

// Setters and no-ops: the result is the first argument word (0 without one).
template <auto F>
uint64_t gen_first(const uint32_t* w, int n)
{
    engine_call<F, FRAME>(w, n, std::make_index_sequence<engine_arity(F)>{});
    return rt_arg(w, n, 0);
}

// One row of an engine table: address, adapter, the game function's name, its
// arity (the words the game passes) and the words the adapter hands on (-1: by hand).
struct row {
    uint32_t address;
    rt_host_fn fn;
    const char* name;
    int arity;
    int words;
};

// A generated row: its arity is the engine function's argument count unless
// the row gives the game's own count.
template <auto F, uint32_t SIZE = FRAME>
constexpr row gen_row(uint32_t address, const char* name, int arity = int(engine_arity(F)))
{
    return {address, gen<F, SIZE>, name, arity, int(engine_arity(F))};
}

template <auto F>
constexpr row first_row(uint32_t address, const char* name, int arity = int(engine_arity(F)))
{
    return {address, gen_first<F>, name, arity, int(engine_arity(F))};
}

constexpr row own_row(uint32_t address, rt_host_fn fn, const char* name, int arity)
{
    return {address, fn, name, arity, -1};
}

inline void bind_rows(std::span<const row> rows)
{
    for (const row& r : rows)
        rt_bind(r.address, r.fn, r.name, r.arity);
}

// The rows of the generated table gen_t.
extern const std::span<const row> gen_t_rows;

} // namespace bind
