// The track vehicle's record lives with the car code, the lowest that reads it.
#pragma once
#include "game/cars/track_vehicle_record.h"
