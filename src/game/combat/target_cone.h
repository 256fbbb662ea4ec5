// The nearest enemy car inside a cone in front of or behind a firing car.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cbt {
constexpr int32_t NEAR = 12, FAR = 8000, AI_HEIGHT = 400;
} // namespace cbt

// The guest address of the chosen car's position vector, or 0.
uint32_t cb_target_pick(const cb_env* e, int32_t id, bool human, bool rear);
