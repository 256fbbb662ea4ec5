// The car effects with the record fields' signed reads and truncating writes,
// for the code that still reaches both through this one header.
#pragma once
#include "game/cars/car.h"
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
