// What the weapon fire and the car types' specials see of the game: a guest
// scratch frame and one call of any game function with six words; and the
// small routines they share.
#pragma once
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>
#include <initializer_list>

struct weapon_context {
    uint32_t scratch;   // a weapon_scratch_frame of zeroed guest memory for out-values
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

// The scratch frame the adapter takes from the guest frame stack for one
// weapon fire: the out-values of the game functions the fire calls.
struct weapon_scratch_frame : guest::record<weapon_scratch_frame, 64> {
    using record::record;
    // Launch angles written by pick: pitch, roll, heading.
    auto angles() const { return fields<int32_t, 0, 3>(); }
    // Launch point of a car type's shot.
    auto point() const { return fields<int32_t, 12, 3>(); }
    // Guest address of the target position the target search wrote (0: none).
    auto target() const { return field<uint32_t, 24>(); }
    // ai_target_car's out-flag: 1 when the target is a human car.
    auto target_human() const { return field<uint8_t, 28>(); }
    // The actor hit vector handed to target_actor_hit.
    auto hit() const { return fields<int32_t, 32, 3>(); }
};
inline weapon_scratch_frame scratch_of(const weapon_context* c) { return weapon_scratch_frame(c->scratch); }

// The radius effect's cell: the position of the car being tested.
constexpr guest::ref<uint32_t> radius_car{0x4fef58};

// Weapon arcs: five records drawn and aged by the combat rules.
namespace weapon_arc {
constexpr uint32_t TABLE = 0x4ff7f8, COUNT = 5;
} // namespace weapon_arc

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
