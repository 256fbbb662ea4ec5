// A car's statistics block set up from fixed defaults, then the car type's
// entry of the table read out of the game executable, or the generic values.
#pragma once
#include <cstdint>

typedef void (*car_rotate_fn)(void* user, int which, int32_t value);

void car_stats_init(uint32_t stats, int32_t slot, int32_t type, bool network, car_rotate_fn rotate, void* user);
void car_stats_generic(uint32_t stats);
