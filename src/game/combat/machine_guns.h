// A car's pair of machine guns while its trigger is held: the looping gun
// sound, the cooldown and one bullet from alternating sides with a flash.
#pragma once
#include "game/cars/car_record.h"
#include "game/combat/round.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cb_guns {
constexpr int32_t GUN_SOUND = 9, PRIORITY = 99, NET_GUN_SHOT = 7;
constexpr int16_t COOLDOWN_HUMAN = 2, COOLDOWN_AI = 5;
// The car type whose guns also fire backwards on every second shot.
constexpr int16_t REAR_GUN_TYPE = 224;
} // namespace cb_guns

// A point on the car: its position plus the offset turned by its body.
kx5_vector cb_car_point(const car_record& car, const kx5_vector& offset);

// One call with the trigger held; the new gun cooldown.
int32_t cb_update_guns(const cb_env* e, uint32_t car, bool human);
