// A car whose health ran out: the network report, the release of a held car,
// the explosion sound, and either a quiet fall out of play or the explosion
// with the wreck countdown.
#pragma once
#include "host/runtime/game_fn.h"
#include <cstdint>

namespace mtd {
constexpr uint32_t NO_AI_LEFT = 0x502f94, GAME_MODE = 0x502fa4, DEATHS = 0x50e0d4;
constexpr uint32_t HUMAN_SLOTS = 0x507570, AI_SLOTS = 0x50c28c, MODELS = 0x503048;
constexpr game_fn<0x464e84, 1> F_PLAYER_ID{};
constexpr game_fn<0x473650, 3> F_NET_SEND3{};
constexpr game_fn<0x4735b4, 2> F_NET_SEND2{};
constexpr game_fn<0x432340, 2> F_SPIN_OUT{};
constexpr game_fn<0x46cc54, 0> F_SOUND_MODE{};
constexpr game_fn<0x46f974, 1> F_LOCATE{};
constexpr game_fn<0x46f980, 2> F_LOCATE2{};
constexpr game_fn<0x46f990, 0> F_PAN{};
constexpr game_fn<0x46f988, 0> F_VOLUME{};
constexpr game_fn<0x46f8b0, 4> F_SOUND_PLAY{};
constexpr game_fn<0x46f898, 2> F_LOOP_STOP{};
constexpr game_fn<0x46f918, 1> F_SOUND_STOP{};
constexpr game_fn<0x474508, 0> F_EVENT_TYPE{};
constexpr game_fn<0x492e50, 2> F_DRAW_ENABLE{};
constexpr game_fn<0x457138, 2> F_SPLASH{};
constexpr uint32_t F_SMOKE = 0x451058;
constexpr game_fn<0x421920, 3> F_SPIN_HIT{};
constexpr game_fn<0x450984, 1> F_EXPLOSION{};
constexpr game_fn<0x4210e4, 5> F_DAMAGE{};
constexpr game_fn<0x420be8, 5> F_SHAKE{};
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
