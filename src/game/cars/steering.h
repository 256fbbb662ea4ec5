// The input bytes turned into steering, heading rate and speed, from the
// car's statistics; and the statistics' derived values.
#pragma once
#include "game/cars/car.h"
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"

#include <cstdint>

void car_drive_input(uint32_t car, bool human, const car_drive_env* env);
void car_stats_derive(uint32_t stats);
