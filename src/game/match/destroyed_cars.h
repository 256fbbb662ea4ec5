// A car whose health ran out: the network report, the release of a held car,
// the explosion sound, and either a quiet fall out of play or the explosion
// with the wreck countdown.
#pragma once
#include "host/runtime/game_functions.h"
#include <cstdint>

namespace mtd {
constexpr uint32_t NO_AI_LEFT = 0x502f94, GAME_MODE = 0x502fa4, DEATHS = 0x50e0d4;
constexpr uint32_t HUMAN_SLOTS = 0x507570, AI_SLOTS = 0x50c28c, MODELS = 0x503048;
constexpr int32_t WATER_HEIGHT = 239, FALL_HEIGHT = -40, WRECK_TICKS = 120, BOSS_WRECK_TICKS = 360;
constexpr int32_t SPLASH = 2000, BOSS_TYPE = 240, SLAM_TYPE = 192;
} // namespace mtd

struct destroyed_env {
    // Calls a guest function with its words.
    uint32_t (*call)(void* user, uint32_t address, const uint32_t* words, int count);
    // Calls a guest function with the guest address of a copy of the vector.
    uint32_t (*call_vec)(void* user, uint32_t address, const int32_t vec[3]);
    void* user;
};

void mt_car_destroyed(const destroyed_env* e, uint32_t car, bool human);
