// A human car set up for a round, its input bytes cleared, and what the
// ground under a car does to it: burning ground, water and sinking.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

void clear_controls(const rt_callbacks* cb, uint32_t inputs);
uint32_t player_car_setup(const rt_callbacks* cb, uint32_t car, int32_t type, uint32_t flags);
void car_terrain_surface(const rt_callbacks* cb, uint32_t car, bool human);

// Latched while a run of human set-ups in mode 7 has reset the round once.
constexpr guest::ref<uint32_t> round_reset_latch{0x4fb170};
