// Game functions and guest data that the shell's round services (targets,
// target actors, level events, the car-state packet) share.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

constexpr uint32_t F_REG_SET_STEP = 0x470320, F_TARGET_LEVEL_OBJECT = 0x470b14, F_GAME_EVENT_TYPE = 0x474508,
                   F_CAMERA_VARIANT = 0x46cc54, F_MUSIC_CALL = 0x46f980, F_MUSIC_CALL0 = 0x46f974,
                   F_LOCATED_PAN = 0x46f990, F_LOCATED_VOLUME = 0x46f988, F_SOUND_PLAY = 0x46f8b0,
                   F_PICKUP_SET_VISIBLE = 0x4707b0, F_SECTION_DISABLE = 0x42f2dc, F_FX_EXPLOSION8 = 0x450864,
                   F_FX_EXPLOSION12 = 0x4508f4, F_FX_EXPLOSION16 = 0x450984, F_FX_EXPLOSION24 = 0x450a10,
                   F_FX_EXPLOSION48 = 0x450aa0, F_FX_SMOKE = 0x45109c, F_FX_SMOKE_A8 = 0x4510e0,
                   F_FX_SMOKE_SMALL = 0x451058, F_FX_SMOKE_A2 = 0x451014, F_FX_SMOKE_B5 = 0x4511ec,
                   F_FX_IMPACT_DEBRIS = 0x4516bc, F_TRACK_VEHICLE_DESTROY = 0x456fb0, F_JITTER_POS = 0x44a40c,
                   F_CRT_RAND = 0x4899c2, F_DEBRIS_BURST = 0x48a738, F_SCREEN_FLASH = 0x415bc4,
                   F_GAME_MODE = 0x45c338, F_GROUND_HEIGHT = 0x42c2d4, F_MAT_VEC_MUL_ROW = 0x48cc14,
                   F_MATH_ATAN2 = 0x48b71c, F_BUILD_MATRIX = 0x48c360, F_HUMAN_COUNT = 0x45afb4,
                   F_HUMAN_POS = 0x45adac, F_HUMAN_GET = 0x45afbc, F_HUMAN_OBJECT = 0x45ae24,
                   F_AI_COUNT = 0x45b078, F_AI_POS = 0x45add0, F_AI_GET = 0x45b080, F_AI_OBJECT = 0x45ae2c,
                   F_TARGET_HIT_AT = 0x457398, F_SPLASH_AT = 0x457138, F_HUD_MSG_POST = 0x436040;

// Places the following sounds at a position against the listener.
inline void sh_sound_place(const ShellContext* c, uint32_t position)
{
    if (sh_call(c, F_CAMERA_VARIANT))
        sh_call(c, F_MUSIC_CALL, {position, ~0u});
    else
        sh_call(c, F_MUSIC_CALL0, {position});
}
