// Game functions and guest data that the shell's round services (targets,
// target actors, level events, the car-state packet) share.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

constexpr auto F_REG_SET_STEP = gf::objRegistrySetStep;
constexpr auto F_TARGET_LEVEL_OBJECT = gf::targetGetLevelObject;
constexpr auto F_GAME_EVENT_TYPE = gf::game_get_event_type;
constexpr auto F_CAMERA_VARIANT = gf::get_flag_520e90;
constexpr auto F_MUSIC_CALL = gf::music_call;
constexpr auto F_MUSIC_CALL0 = gf::music_call0;
constexpr auto F_LOCATED_PAN = gf::get_c85058;
constexpr auto F_LOCATED_VOLUME = gf::get_c8500c;
constexpr auto F_SOUND_PLAY = gf::sound_play;
constexpr auto F_PICKUP_SET_VISIBLE = gf::carsys_pickup_set_visible;
constexpr auto F_SECTION_DISABLE = gf::carsys_world_section_disable;
constexpr auto F_FX_EXPLOSION8 = gf::fx_explosion8;
constexpr auto F_FX_EXPLOSION12 = gf::fx_explosion12;
constexpr auto F_FX_EXPLOSION16 = gf::fx_explosion16;
constexpr auto F_FX_EXPLOSION24 = gf::fx_explosion24;
constexpr auto F_FX_EXPLOSION48 = gf::fx_explosion48;
constexpr auto F_FX_SMOKE = gf::fx_smoke;
constexpr auto F_FX_SMOKE_A8 = gf::fx_smoke_a8;
constexpr auto F_FX_SMOKE_SMALL = gf::fx_smoke_small;
constexpr auto F_FX_SMOKE_A2 = gf::fx_smoke_a2;
constexpr auto F_FX_SMOKE_B5 = gf::fx_smoke_b5;
constexpr auto F_FX_IMPACT_DEBRIS = gf::fx_impact_debris;
constexpr auto F_TRACK_VEHICLE_DESTROY = gf::trackVehicleDestroy;
constexpr auto F_JITTER_POS = gf::math_jitter_pos;
constexpr auto F_CRT_RAND = gf::crt_rand;
constexpr auto F_DEBRIS_BURST = gf::debrisBurstAt;
constexpr auto F_SCREEN_FLASH = gf::screen_flash_start;
constexpr auto F_GAME_MODE = gf::carsys_game_mode;
constexpr auto F_GROUND_HEIGHT = gf::grp_ground_height;
constexpr auto F_MAT_VEC_MUL_ROW = gf::math_mat_vec_mul_row;
constexpr auto F_MATH_ATAN2 = gf::math_atan2;
constexpr auto F_BUILD_MATRIX = gf::math_build_matrix;
constexpr auto F_HUMAN_COUNT = gf::carsys_human_count;
constexpr auto F_HUMAN_POS = gf::carsys_human_pos;
constexpr auto F_HUMAN_GET = gf::carsys_human_get;
constexpr auto F_HUMAN_OBJECT = gf::carsys_human_object;
constexpr auto F_AI_COUNT = gf::carsys_ai_count;
constexpr auto F_AI_POS = gf::carsys_ai_pos;
constexpr auto F_AI_GET = gf::carsys_ai_get;
constexpr auto F_AI_OBJECT = gf::ai_car_object;
constexpr auto F_TARGET_HIT_AT = gf::fxTargetHitAt;
constexpr auto F_SPLASH_AT = gf::fx_splash_at;
constexpr auto F_HUD_MSG_POST = gf::hud_msg_post;

// The explosions and smokes that bursts pick among.
enum class sh_fx {
    explosion8, explosion12, explosion16, explosion24, explosion48, smoke, smoke_small, smoke_a2, smoke_a8
};

// One of them at a position, with (position, 0).
inline void sh_fx_at(const ShellContext* c, sh_fx f, uint32_t p)
{
    switch (f) {
    case sh_fx::explosion8:
        sh_call(c, F_FX_EXPLOSION8, p, 0);
        break;
    case sh_fx::explosion12:
        sh_call(c, F_FX_EXPLOSION12, p, 0);
        break;
    case sh_fx::explosion16:
        sh_call(c, F_FX_EXPLOSION16, p, 0);
        break;
    case sh_fx::explosion24:
        sh_call(c, F_FX_EXPLOSION24, p, 0);
        break;
    case sh_fx::explosion48:
        sh_call(c, F_FX_EXPLOSION48, p, 0);
        break;
    case sh_fx::smoke:
        sh_call(c, F_FX_SMOKE, p, 0);
        break;
    case sh_fx::smoke_small:
        sh_call(c, F_FX_SMOKE_SMALL, p, 0);
        break;
    case sh_fx::smoke_a2:
        sh_call(c, F_FX_SMOKE_A2, p, 0);
        break;
    case sh_fx::smoke_a8:
        sh_call(c, F_FX_SMOKE_A8, p, 0);
        break;
    }
}

// Places the following sounds at a position against the listener.
inline void sh_sound_place(const ShellContext* c, uint32_t position)
{
    if (sh_call(c, F_CAMERA_VARIANT))
        sh_call(c, F_MUSIC_CALL, position, ~0u);
    else
        sh_call(c, F_MUSIC_CALL0, position);
}
