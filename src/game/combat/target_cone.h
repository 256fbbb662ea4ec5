// The nearest enemy car inside a cone in front of or behind a firing car.
#pragma once
#include "game/combat/round.h"

#include <cstdint>

namespace cbt {
constexpr uint32_t F_IS_SINGLEPLAYER = 0x45c348, F_HUMAN_OBJECT = 0x45ae24, F_AI_OBJECT = 0x45ae2c;
constexpr uint32_t F_AI_COUNT = 0x45b078, F_AI_GET = 0x45b080, F_HUMAN_COUNT = 0x45afb4, F_HUMAN_GET = 0x45afbc;
constexpr uint32_t OBJ_MATRIX = 176, OBJ_POSITION = 232, AI_HEALTH = 1420, HUMAN_HEALTH = 472;
constexpr int32_t NEAR = 12, FAR = 8000, AI_HEIGHT = 400;
} // namespace cbt

// The guest address of the chosen car's position vector, or 0.
uint32_t cb_target_pick(const cb_env* e, int32_t id, bool human, bool rear);
