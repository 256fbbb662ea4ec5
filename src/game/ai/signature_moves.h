// The specials of the car types whose weapon is the car itself or an effect
// that lasts: the weapon arc (48), the homing leap (96), flame (112), tornado (160), freeze blast
// (176), slam (192) and strike (208). Each runs once, at the moment of firing.
#pragma once
#include "game/combat/shadow_strike.h"
#include "game/ai/weapon_context.h"
#include "game/combat/flame.h"
#include "game/combat/homing_leap.h"
#include "game/combat/tornado.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t LEAP_STATE = 0x4ffe34, STRIKE_STATE = 0x4ffe70, TORNADO_STATE_AT = 0x4ffe1c,
                   FLAME_SLOTS = 0x4ff7b8, WEAPON_ARCS = weapon_arc::TABLE, ARC_TARGET_CAR = 0x4fef54;

void special_arc(const weapon_context* e, const special_launch* c);
void type60(const weapon_context* e, const special_launch* c);
void type60_pick(const weapon_context* e, uint32_t motion, uint32_t candidate, int32_t* best, int32_t own);
void special_flame(const weapon_context* e, const special_launch* c);
void special_tornado(const weapon_context* e, const special_launch* c);
void special_freeze_blast(const weapon_context* e, const special_launch* c);
void special_slam(const weapon_context* e, const special_launch* c);
void special_strike(const weapon_context* e, const special_launch* c);
