// Game functions and guest data that the shell's round services (targets,
// target actors, level events, the car-state packet) share.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

constexpr game_fn<0x470320, 3> F_REG_SET_STEP{};
constexpr game_fn<0x470b14, 1> F_TARGET_LEVEL_OBJECT{};
constexpr game_fn<0x474508, 0> F_GAME_EVENT_TYPE{};
constexpr game_fn<0x46cc54, 0> F_CAMERA_VARIANT{};
constexpr game_fn<0x46f980, 2> F_MUSIC_CALL{};
constexpr game_fn<0x46f974, 1> F_MUSIC_CALL0{};
constexpr game_fn<0x46f990, 0> F_LOCATED_PAN{};
constexpr game_fn<0x46f988, 0> F_LOCATED_VOLUME{};
constexpr game_fn<0x46f8b0, 4> F_SOUND_PLAY{};
constexpr game_fn<0x4707b0, 3> F_PICKUP_SET_VISIBLE{};
constexpr game_fn<0x42f2dc, 1> F_SECTION_DISABLE{};
constexpr uint32_t F_FX_EXPLOSION8 = 0x450864;
constexpr uint32_t F_FX_EXPLOSION12 = 0x4508f4;
constexpr uint32_t F_FX_EXPLOSION16 = 0x450984;
constexpr uint32_t F_FX_EXPLOSION24 = 0x450a10;
constexpr game_fn<0x450aa0, 2> F_FX_EXPLOSION48{};
constexpr uint32_t F_FX_SMOKE = 0x45109c;
constexpr game_fn<0x4510e0, 2> F_FX_SMOKE_A8{};
constexpr uint32_t F_FX_SMOKE_SMALL = 0x451058;
constexpr uint32_t F_FX_SMOKE_A2 = 0x451014;
constexpr game_fn<0x4511ec, 2> F_FX_SMOKE_B5{};
constexpr game_fn<0x4516bc, 2> F_FX_IMPACT_DEBRIS{};
constexpr game_fn<0x456fb0, 1> F_TRACK_VEHICLE_DESTROY{};
constexpr game_fn<0x44a40c, 4> F_JITTER_POS{};
constexpr game_fn<0x4899c2, 0> F_CRT_RAND{};
constexpr game_fn<0x48a738, 9> F_DEBRIS_BURST{};
constexpr game_fn<0x415bc4, 4> F_SCREEN_FLASH{};
constexpr game_fn<0x45c338, 0> F_GAME_MODE{};
constexpr game_fn<0x42c2d4, 1> F_GROUND_HEIGHT{};
constexpr game_fn<0x48cc14, 3> F_MAT_VEC_MUL_ROW{};
constexpr game_fn<0x48b71c, 2> F_MATH_ATAN2{};
constexpr game_fn<0x48c360, 2> F_BUILD_MATRIX{};
constexpr game_fn<0x45afb4, 0> F_HUMAN_COUNT{};
constexpr game_fn<0x45adac, 2> F_HUMAN_POS{};
constexpr game_fn<0x45afbc, 1> F_HUMAN_GET{};
constexpr game_fn<0x45ae24, 1> F_HUMAN_OBJECT{};
constexpr game_fn<0x45b078, 0> F_AI_COUNT{};
constexpr game_fn<0x45add0, 2> F_AI_POS{};
constexpr game_fn<0x45b080, 1> F_AI_GET{};
constexpr game_fn<0x45ae2c, 1> F_AI_OBJECT{};
constexpr game_fn<0x457398, 1> F_TARGET_HIT_AT{};
constexpr game_fn<0x457138, 2> F_SPLASH_AT{};
constexpr game_fn<0x436040, 2> F_HUD_MSG_POST{};

// Places the following sounds at a position against the listener.
inline void sh_sound_place(const ShellContext* c, uint32_t position)
{
    if (sh_call(c, F_CAMERA_VARIANT))
        sh_call(c, F_MUSIC_CALL, position, ~0u);
    else
        sh_call(c, F_MUSIC_CALL0, position);
}
