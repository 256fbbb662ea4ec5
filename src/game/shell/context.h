// The record every shell module receives: fixed callbacks of game functions
// and the generic guest call. The modules reach guest memory through the
// records' views.
#pragma once
#include "host/runtime/game_functions.h"
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

// The callbacks take the user data first.
struct ShellContext {
    uint64_t (*cb_anim_step)(void* user, uint32_t a, uint32_t b);
    uint64_t (*cb_target_error)(void* user, uint32_t a, uint32_t b);
    uint64_t (*cb_car_taken)(void* user, uint32_t a);
    uint64_t (*cb_frame_parity)(void* user);
    uint64_t (*cb_net_send)(void* user, uint32_t a, uint32_t b, uint32_t c);
    uint64_t (*cb_net_overflow)(void* user);
    uint64_t (*cb_entity_alloc)(void* user, uint32_t a);
    uint64_t (*cb_entity_init)(void* user, uint32_t a, uint32_t b);
    uint64_t (*cb_entity_insert)(void* user, uint32_t a);
    uint64_t (*cb_actor_place)(void* user, uint32_t a);
    uint64_t (*cb_snd_play)(void* user, const uint32_t* words8);
    uint64_t (*cb_snd_stop)(void* user, uint32_t a, uint32_t b, uint32_t c);
    uint64_t (*call)(void* user, uint32_t function, int count, const uint32_t* words);
    void* user;
    uint64_t frame; // guest address of the call's frame in the low half, for modules given it here
};

// The longer form: four zeroed scratch slots after the context, for the call's length.
struct ShellContext52 {
    ShellContext base;
    uint64_t scratch[4];
};

// Guest functions the fixed callbacks call.
// The game's format text of a target registration error.
constexpr uint32_t SH_TARGET_ERROR_TEXT = 0x4e21c8;

// The context as every adapter copies it, built on first use.
const ShellContext* sh_context();
// Forgets the built context, so that the next use builds it afresh.
void sh_context_reset();

// Loads the math tables unless they are loaded already: from the image the
// runtime read, else from KX5_DATA (or "disc/files"); stops the program when
// they cannot be had.
void sh_math_tables_first();

// Calls a declared game function through the generic call; the low 32 bits of
// its result.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
inline uint32_t sh_call(const ShellContext* c, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return uint32_t(c->call(c->user, A, w.count, w.data()));
}

// Calls each function of a list (a game_fn_table) in its order, each without words.
template <class Table> void sh_call_each(const ShellContext* c)
{
    [c]<int... K>(std::integer_sequence<int, K...>) {
        (sh_call(c, typename Table::template type<K>{}), ...);
    }(std::make_integer_sequence<int, Table::size>{});
}

// The same for an address known only at run time (a handler, a table of
// alternatives).
inline uint32_t sh_call_at(const ShellContext* c, uint32_t function, std::initializer_list<uint32_t> words = {})
{
    return uint32_t(c->call(c->user, function, int(words.size()), words.size() ? words.begin() : nullptr));
}
