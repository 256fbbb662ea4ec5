// The nearest enemy car inside a cone in front of or behind a firing car.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

namespace cbt {
constexpr game_fn<0x45c348, 0> F_IS_SINGLEPLAYER{};
constexpr game_fn<0x45ae24, 1> F_HUMAN_OBJECT{};
constexpr game_fn<0x45ae2c, 1> F_AI_OBJECT{};
constexpr game_fn<0x45b078, 0> F_AI_COUNT{};
constexpr game_fn<0x45b080, 1> F_AI_GET{};
constexpr game_fn<0x45afb4, 0> F_HUMAN_COUNT{};
constexpr game_fn<0x45afbc, 1> F_HUMAN_GET{};
constexpr uint32_t OBJ_MATRIX = 176, OBJ_POSITION = 232, AI_HEALTH = 1420, HUMAN_HEALTH = 472;
constexpr int32_t NEAR = 12, FAR = 8000, AI_HEIGHT = 400;
} // namespace cbt

// The guest address of the chosen car's position vector, or 0.
uint32_t cb_target_pick(const cb_env* e, int32_t id, bool human, bool rear);
