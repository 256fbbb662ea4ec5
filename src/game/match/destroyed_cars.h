// A car whose health ran out: the network report, the release of a held car,
// the explosion sound, and either a quiet fall out of play or the explosion
// with the wreck countdown.
#pragma once
#include <cstdint>

namespace mtd {
constexpr uint32_t NO_AI_LEFT = 0x502f94, GAME_MODE = 0x502fa4, DEATHS = 0x50e0d4;
constexpr uint32_t HUMAN_SLOTS = 0x507570, AI_SLOTS = 0x50c28c, MODELS = 0x503048;
constexpr uint32_t F_PLAYER_ID = 0x464e84, F_NET_SEND3 = 0x473650, F_NET_SEND2 = 0x4735b4, F_SPIN_OUT = 0x432340;
constexpr uint32_t F_SOUND_MODE = 0x46cc54, F_LOCATE = 0x46f974, F_LOCATE2 = 0x46f980, F_PAN = 0x46f990;
constexpr uint32_t F_VOLUME = 0x46f988, F_SOUND_PLAY = 0x46f8b0, F_LOOP_STOP = 0x46f898, F_SOUND_STOP = 0x46f918;
constexpr uint32_t F_EVENT_TYPE = 0x474508, F_DRAW_ENABLE = 0x492e50, F_SPLASH = 0x457138, F_SMOKE = 0x451058;
constexpr uint32_t F_SPIN_HIT = 0x421920, F_EXPLOSION = 0x450984, F_DAMAGE = 0x4210e4, F_SHAKE = 0x420be8;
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
