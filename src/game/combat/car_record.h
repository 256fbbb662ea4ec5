// The fields of the human and the computer car records that the combat
// modules touch, each at the human or the AI offset by the record's kind.
#pragma once
#include "game/cars/car.h"

#include <cstdint>

struct combat_car_layout {
    uint32_t type;    // 16-bit car-type id
    uint32_t control; // control bytes
    uint32_t link;    // 32-bit guest address of the attached record
    uint32_t stats;   // car stats block
    uint32_t motion;  // motion block
    uint32_t weapon;  // weapon block
};

constexpr combat_car_layout COMBAT_HUMAN{144, 154, 200, 312, 1732, 2120};
constexpr combat_car_layout COMBAT_AI{48, 104, 148, 1260, 1800, 2100};

inline const combat_car_layout& combat_layout(bool human) { return human ? COMBAT_HUMAN : COMBAT_AI; }

constexpr uint32_t HUMAN_CAR_SIZE = 2200;
constexpr uint32_t AI_CAR_SIZE = 2176;
// AI record byte: the car's target is within 12320 (the driver frame sets it
// every frame). A car out of range takes no damage and is not heard; the
// wreck sequence sets it so that its own blow-apart damage lands.
constexpr uint32_t AI_IN_RANGE = 50;
constexpr uint16_t BOSS_CAR_TYPE = 240;

// Control bytes.
constexpr uint32_t CTL_DOWN = 0, CTL_FROZEN = 13, CTL_SHIELD = 14, CTL_NO_SPIN = 21, CTL_BURNING = 26,
                   CTL_EVENT6_EXEMPT = 31;

// Car stats block.
constexpr uint32_t ST_CHOICE = 4, ST_STATE = 5, ST_KILLER = 7, ST_LAST_ATTACKER = 8, ST_FREEZE = 26, ST_HALVES = 60,
                   ST_WEIGHT = 122, ST_MOOD = 140, ST_HEALTH = 160, ST_MORTAL = 164;
constexpr uint8_t STATE_BURNING = 3, STATE_BLOWN = 4;

constexpr uint32_t MOTION_POSITION = 32;
constexpr uint32_t FLAME_LIFE = 12;   // 16-bit word of the flame sprite

// Scene object.
constexpr uint32_t OBJ_VISIBLE = 8, OBJ_POSITION = 232, OBJ_MODEL = 348;
