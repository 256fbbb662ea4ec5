// The homing leap: a car's body flies at a target car, turning toward it, and
// explodes on contact.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The one leap in flight.
struct leap_record : guest::record<leap_record, 56> {
    using record::record;
    auto active() const { return field<uint8_t, 0>(); }
    auto human() const { return field<uint8_t, 1>(); }
    // Guest address of a guard word (int16): the leap ends when it is 1 or less.
    auto guard() const { return field<uint32_t, 4>(); }
    // Handed to the car damage.
    auto attacker() const { return field<int16_t, 12>(); }
    // Ticks in flight.
    auto flight() const { return field<int16_t, 14>(); }
    auto victim() const { return field<int16_t, 16>(); }
    auto cruise() const { return field<int32_t, 20>(); }
    // Guest address of a watched int32, and its value at the start.
    auto watched() const { return field<uint32_t, 24>(); }
    auto watched_start() const { return field<int32_t, 28>(); }
    // In the leap's own frame (side, forward, up); forward is driven toward the cruise speed.
    auto velocity() const { return fields<int32_t, 32, 3>(); }
    auto forward() const { return field<int32_t, 36>(); }
    // Guest addresses of the body's position, its angles and the target's position (three int32 each).
    auto body_position() const { return field<uint32_t, 44>(); }
    auto body_angles() const { return field<uint32_t, 48>(); }
    auto target_position() const { return field<uint32_t, 52>(); }
};

namespace cbl {
constexpr uint32_t RECORD = 0x4ffe34;
constexpr int32_t MAX_FLIGHT = 300, STILL_UNTIL = 6, REACH = 119, DAMAGE = 20, REGISTRY_ROW = 102;
} // namespace cbl

// Once a frame: the leaping body ends, steers, moves and hits.
void cb_homing_leap_update(const cb_env* e);
