// The shadow strike: a shadow object races over the ground, tilting with the
// terrain, until it runs into something or its time runs out, then blows up.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace cbs {
constexpr uint32_t RECORD = 0x4ffe70;
constexpr int32_t REGISTRY_ROW = 2325, HIT_RADIUS = 20, DAMAGE = 25, CORNER_SPAN = 80, END_RAISE = 80;
constexpr int32_t LAST_CAR_CODE = 500;
} // namespace cbs

// Once a frame: the shadow moves, tilts, hits and ends.
void cb_strike_update(const cb_env* e);

// The strike special's record, at STRIKE_STATE.
struct strike_state : guest::record<strike_state, 100> {
    using record::record;
    // The car that last fired the strike is a human car.
    auto human() const { return field<uint8_t, 0>(); }
    auto owner() const { return field<int16_t, 2>(); }
    // 1 while a strike is armed.
    auto armed() const { return field<int16_t, 4>(); }
    // In 60 Hz ticks.
    auto countdown() const { return field<int16_t, 6>(); }
    // Speeds in the object's frame: sideways, forward (the step per tick) and vertical.
    auto sideways_speed() const { return field<int32_t, 8>(); }
    auto step() const { return field<int32_t, 12>(); }
    auto vertical_speed() const { return field<int32_t, 16>(); }
    // This frame's velocity in world axes, and the object's position before the move.
    auto velocity() const { return fields<int32_t, 20, 3>(); }
    auto position_before() const { return fields<int32_t, 32, 3>(); }
    // Four corner offsets (x, y, height each) in the object's frame, the ground probes.
    auto corners() const { return fields<int32_t, 44, 12>(); }
    // Guest address of the owner's weapon block.
    auto owner_weapons() const { return field<uint32_t, 92>(); }
    // Guest address of the strike object, 0 when none is bound.
    auto object() const { return field<uint32_t, 96>(); }
};
