// A car's weapon block set up for a new car, and the turbo switched on or off.
#pragma once
#include "game/combat/round.h"

#include <cstdint>

// Fills the block at guest address block of the car at car; the car type, or
// for type 192 what the slam record's set-up gives.
uint32_t cb_weapon_block_init(const cb_env* e, uint32_t car, uint32_t block, bool human);
// Turns the human car's turbo on (adding to its speed each time) or back to
// its type's values, then derives the car's statistics again.
void cb_car_turbo_set(const cb_env* e, uint32_t car, bool on);
