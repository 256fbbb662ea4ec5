// The homing leap: a car's body flies at a target car, turning toward it, and
// explodes on contact.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cbl {
constexpr uint32_t RECORD = 0x4ffe34;
constexpr uint32_t ACTIVE = 0, GUARD = 4, ATTACKER = 12, FLIGHT = 14, VICTIM = 16, CRUISE = 20, WATCHED = 24,
                   WATCHED_START = 28, VELOCITY = 32, FORWARD = 36, BODY_POS = 44, BODY_ANGLES = 48, TARGET_POS = 52;
constexpr int32_t MAX_FLIGHT = 300, STILL_UNTIL = 6, REACH = 119, DAMAGE = 20, REGISTRY_ROW = 102;
} // namespace cbl

// Once a frame: the leaping body ends, steers, moves and hits.
void cb_homing_leap_update(const cb_env* e);
