// One projectile launched from a car by its kind: a target in front of the car
// (or behind it), the kind's launcher, the launch sound and the projectile's reach.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cb_launch {
constexpr int32_t PRIORITY = 99, KIND_FREEZE = 100, KIND_SPECIAL_F = 102, MSG_SPECIAL_F = 53;
// A missile's reach is the car's ride height less this.
constexpr int32_t REACH_CUT = 24;
} // namespace cb_launch

void cb_weapon_launch(const cb_env* e, uint32_t car, uint8_t kind, bool human);
