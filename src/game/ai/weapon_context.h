// What the weapon fire and the car types' specials see of the game: guest
// memory through a short table of regions, a guest scratch frame and one call
// of any game function with six words; and the small routines they share.
#pragma once
#include "game/guest/regions.h"
#include "host/runtime/game_functions.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

struct weapon_context {
    guest_region regions[8];
    int32_t region_count;
    uint32_t scratch;   // 64 bytes of zeroed guest memory for out-values
    uint16_t angle_pad; // copied into a new rolling weapon's angles
    uint64_t (*call)(void* user, uint32_t function, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                     uint32_t a6);
    void* user;
};

// The firing car as the weapon fire hands it to `special`; blocks are guest addresses.
struct special_launch {
    uint32_t car, stats, motion, weapons, controls, body;
    uint8_t is_human;
    int32_t index; // human slot (0: the local player's car) or AI index
    int32_t body_slot;
    int16_t owner; // the shots' owner code, the car's hit code
    int16_t car_type;
    int32_t work[3]; // the launch direction, -64..64
};

// Game functions that the weapon fire and the specials both call.
namespace fn {
} // namespace fn

// Scratch-frame cells.
namespace weapon_scratch {
constexpr uint32_t ANGLES = 0, POINT = 12, TARGET = 24, FLAG = 28, HIT = 32, SIZE = 64;
}

// Weapon arcs: five 20-byte records drawn and aged by the combat rules.
namespace weapon_arc {
constexpr uint32_t TABLE = 0x4ff7f8, SIZE = 20, COUNT = 5;
constexpr uint32_t KEY = 0, SHOOTER_SLOT = 2, TIMER = 4, COLOUR = 6, TARGET_CODE = 8, SOURCE = 12, TARGET = 16;
} // namespace weapon_arc

// The widest single access through one look-up (mtv's matrix is 36 bytes).
constexpr uint32_t WEAPON_SINK_SIZE = 64;
uint8_t* sink();

// Host memory of the width bytes at guest address a: the first region that
// holds all of them, else the sink, so no access runs past a region's end.
inline uint8_t* weapon_host_bytes(const weapon_context* c, uint32_t a, uint32_t width)
{
    const int32_t n = c->region_count < 8 ? c->region_count : 8;
    for (int32_t i = 0; i < n; i++) {
        const guest_region& r = c->regions[i];
        const uint32_t off = a - r.base;
        if (off < r.size && uint64_t(off) + width <= r.size && r.host)
            return r.host + off;
    }
    return sink();
}

inline uint8_t weapon_rd8(const weapon_context* c, uint32_t a) { return *weapon_host_bytes(c, a, 1); }
inline int16_t weapon_rd16(const weapon_context* c, uint32_t a)
{
    int16_t v;
    memcpy(&v, weapon_host_bytes(c, a, 2), 2);
    return v;
}
inline int32_t weapon_rd32(const weapon_context* c, uint32_t a)
{
    int32_t v;
    memcpy(&v, weapon_host_bytes(c, a, 4), 4);
    return v;
}
inline void weapon_wr8(const weapon_context* c, uint32_t a, uint8_t v) { *weapon_host_bytes(c, a, 1) = v; }
inline void weapon_wr16(const weapon_context* c, uint32_t a, int16_t v) { memcpy(weapon_host_bytes(c, a, 2), &v, 2); }
inline void weapon_wr32(const weapon_context* c, uint32_t a, int32_t v) { memcpy(weapon_host_bytes(c, a, 4), &v, 4); }

// A game function at an address known only at run time, with up to six words,
// the rest 0; the low 32 bits of its result.
uint32_t call_at(const weapon_context* c, uint32_t function, std::initializer_list<uint32_t> words = {});

// A declared game function with its words (at most six).
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))> && (sizeof...(W) <= 6)
inline uint32_t weapon_call(const weapon_context* c, game_fn<A, C...> f, W... words)
{
    (void)game_args(f, words...);
    return call_at(c, A, {uint32_t(words)...});
}

// The largest of the three axis differences of two positions, taken in 64 bits.
int32_t dist_to(const weapon_context* c, uint32_t a, uint32_t b);
// The weapon arc to use for key: the first free one, unless a live arc with the
// key comes first; -1 then, or when all five are live.
int32_t link_find(const weapon_context* c, int32_t key);
void link_set(const weapon_context* c, int32_t index, int32_t target_code, uint32_t target, uint32_t source);
// The launch target (scratch +24) and launch angles (scratch +0), ahead or, with
// the rear flag, behind.
void pick(const weapon_context* c, const special_launch* l);
// The point at offset in the car's own frame, in the world, into out.
void mtv(const weapon_context* c, const special_launch* l, const int32_t* offset, uint32_t out);
void snd_pos(const weapon_context* c, uint32_t position);
void snd_play(const weapon_context* c, uint32_t position, int32_t id);
// The local player's own launch sounds plain; every other car's at the position.
void launch_sound(const weapon_context* c, const special_launch* l, int32_t id, uint32_t position);
// Weapon slot 7's lightning about the event's centre; always 1.
int32_t slot7_radius(const weapon_context* c, int32_t humans, int32_t ais);
