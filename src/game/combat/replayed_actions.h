// Another player's weapon actions replayed on that player's human car: each
// readies the car's bytes so the action goes off at once, even while the car's
// weapons are locked, and runs it.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cb_actions {
constexpr int32_t GUN_SOUND = 9;
} // namespace cb_actions

// Each takes the player's human car slot; the slot from a packet outside 0..7 fires nothing.
void cb_car_fire_special_slot(const cb_env* e, int32_t slot, uint32_t weapon_slot);
void cb_car_fire_guns(const cb_env* e, int32_t slot, uint32_t side);
void cb_car_flag_84d(const cb_env* e, int32_t slot);
void car_fire_third(const cb_env* e, int32_t slot, uint32_t kind);
