// Weapons left on the track: timed mines that arm themselves and remote drops
// that lie until their owner sets them off or a car runs into them.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// One weapon left on the track.
struct drop_slot : guest::record<drop_slot, 28> {
    using record::record;
    auto kind() const { return field<uint8_t, 0>(); }
    // A remote drop lies placed.
    auto armed() const { return field<uint8_t, 1>(); }
    // 15 for a mine, 25 for a remote drop.
    auto mark() const { return field<uint8_t, 2>(); }
    // The placing car's id + 1 (human) or + 50 (computer).
    auto owner() const { return field<int16_t, 4>(); }
    // The placing car's object slot, handed to the area damage.
    auto attacker() const { return field<int16_t, 6>(); }
    // Ticks; the slot is free below 1.
    auto life() const { return field<int16_t, 8>(); }
    auto ground() const { return field<int16_t, 10>(); }
    auto position() const { return fields<int32_t, 12, 3>(); }
    auto z() const { return field<int32_t, 20>(); }
    // Guest address of the drop's scene object, or 0.
    auto object() const { return field<uint32_t, 24>(); }
};

namespace cbd {
constexpr uint32_t SLOTS = 0x4ffb5c, OBJECTS = 0x4ffaf8;
constexpr int COUNT = 25, MINE_OBJECTS = 23, REMOTE_A = 23, REMOTE_B = 24;
// The drops' scene objects: mines take 0..22, remote drops 23 and 24.
constexpr guest::array<uint32_t, 25> drop_objects{OBJECTS};
constexpr uint8_t KIND_MINE = 20, KIND_REMOTE = 19;
constexpr int32_t PLACE_MINE = 101, PLACE_REMOTE = 3;
constexpr int16_t MINE_LIFE = 900, REMOTE_LIFE = 32767;
// Below these lives the owner may set its own drop off.
constexpr int16_t MINE_SAFE_UNTIL = 780, REMOTE_SAFE_UNTIL = 32647;
// The game's fixed three-word direction of a mine's hit.
constexpr uint32_t MINE_DIRECTION = 0x4e6a38;
} // namespace cbd

// kind 101 lays a timed mine, kind 3 lays a remote drop or sets off the car's oldest one.
void cb_drop_place(const cb_env* e, uint32_t car, int32_t kind, bool human);
// Once a frame: drops fall to the ground, age and go off when a car runs into them.
void cb_weapon_drops_update(const cb_env* e);
// The arena's landmark answers a blast at a point by its event type.
void cb_landmark_blast(const cb_env* e, uint32_t point);
