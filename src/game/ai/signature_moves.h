// The specials of the car types whose weapon is the car itself or an effect
// that lasts: the weapon arc (48), the homing leap (96), flame (112), tornado (160), freeze blast
// (176), slam (192) and strike (208). Each runs once, at the moment of firing.
#pragma once
#include "game/ai/weapon_context.h"
#include "game/combat/flame.h"
#include "game/combat/homing_leap.h"
#include "game/combat/tornado.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t LEAP_STATE = 0x4ffe34, STRIKE_STATE = 0x4ffe70, TORNADO_STATE_AT = 0x4ffe1c,
                   FLAME_SLOTS = 0x4ff7b8, WEAPON_ARCS = weapon_arc::TABLE, ARC_TARGET_CAR = 0x4fef54;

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

void special_arc(const weapon_context* e, const special_launch* c);
void type60(const weapon_context* e, const special_launch* c);
void type60_pick(const weapon_context* e, uint32_t motion, uint32_t candidate, int32_t* best, int32_t own);
void special_flame(const weapon_context* e, const special_launch* c);
void special_tornado(const weapon_context* e, const special_launch* c);
void special_freeze_blast(const weapon_context* e, const special_launch* c);
void special_slam(const weapon_context* e, const special_launch* c);
void special_strike(const weapon_context* e, const special_launch* c);
