// The record every shell module receives: its view of guest memory (a table of
// regions), fixed callbacks of game functions and the generic guest call.
#pragma once
#include "host/runtime/game_functions.h"
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

struct sh_region {
    uint32_t start;
    uint32_t size;
    uint8_t* host; // host address of guest address `start`
};

constexpr int SH_REGIONS = 16;

// 48 slots of 8 bytes; the callbacks take the user data first.
struct ShellContext {
    int32_t region_count;
    uint32_t region_count_high; // always 0
    sh_region regions[SH_REGIONS];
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
static_assert(sizeof(ShellContext) == 48 * 8);
static_assert(offsetof(ShellContext, cb_anim_step) == 33 * 8);
static_assert(offsetof(ShellContext, call) == 45 * 8);

// The longer form: four zeroed scratch slots after the 48, for the call's length.
struct ShellContext52 {
    ShellContext base;
    uint64_t scratch[4];
};
static_assert(sizeof(ShellContext52) == 52 * 8);

// Guest functions the fixed callbacks call.
// The game's format text of a target registration error.
constexpr uint32_t SH_TARGET_ERROR_TEXT = 0x4e21c8;

// The context as every adapter copies it, built on first use.
const ShellContext* sh_context();
// Forgets the built context, so that the next use builds it again over the
// guest block as it is then.
void sh_context_reset();

// Loads the math tables unless they are loaded already: from the image the
// runtime read, else from KX5_DATA (or "disc/files"); stops the program when
// they cannot be had.
void sh_math_tables_first();

// The regions after the first, for an access the first does not serve.
uint8_t* sh_host_rest(const ShellContext* c, uint32_t a, uint32_t width);

// Host memory of a W-byte access at guest address a, or null when no region of
// the context serves all of it (or the first region that does has no host
// memory). Computed in 64 bits: an address near 2^32 plus a width never wraps
// into a region.
inline uint8_t* sh_host(const ShellContext* c, uint32_t a, uint32_t width)
{
    const sh_region& r = c->regions[0];
    if (c->region_count >= 1 && a >= r.start && uint64_t(a) + width <= uint64_t(r.start) + r.size)
        return r.host ? r.host + (a - r.start) : nullptr;
    return sh_host_rest(c, a, width);
}

// Guest memory as a module sees it: a read that no region serves gives 0,
// a write there is dropped.
template <class T> T sh_rd(const ShellContext* c, uint32_t a)
{
    T v = 0;
    if (const uint8_t* p = sh_host(c, a, sizeof(T)))
        memcpy(&v, p, sizeof(T));
    return v;
}
template <class T> void sh_wr(const ShellContext* c, uint32_t a, T v)
{
    if (uint8_t* p = sh_host(c, a, sizeof(T)))
        memcpy(p, &v, sizeof(T));
}
inline uint8_t sh_rd8(const ShellContext* c, uint32_t a) { return sh_rd<uint8_t>(c, a); }
inline uint16_t sh_rd16(const ShellContext* c, uint32_t a) { return sh_rd<uint16_t>(c, a); }
inline uint32_t sh_rd32(const ShellContext* c, uint32_t a) { return sh_rd<uint32_t>(c, a); }
inline void sh_wr8(const ShellContext* c, uint32_t a, uint8_t v) { sh_wr(c, a, v); }
inline void sh_wr16(const ShellContext* c, uint32_t a, uint16_t v) { sh_wr(c, a, v); }
inline void sh_wr32(const ShellContext* c, uint32_t a, uint32_t v) { sh_wr(c, a, v); }
// n bytes of value at a, byte by byte under the same rule.
void sh_fill(const ShellContext* c, uint32_t a, uint8_t value, uint32_t n);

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
