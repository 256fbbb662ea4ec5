// Invisibility: a human car's body and scene object are hidden for 360 ticks,
// with sparkles while it fades out and in.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cbi {
constexpr int16_t START = 360, HIDDEN_FROM = 26, HIDDEN_UNTIL = 335, SHOW_AT = 25;
constexpr int32_t JITTER = 819, SPARKLE_SOUND = 22, PRIORITY = 99;
constexpr uint32_t OBJ_SHOWN = 8, OBJ_POS = 232;
constexpr auto F_HUMAN_COUNT = gf::carsys_human_count;
constexpr auto F_HUMAN_OBJECT = gf::carsys_human_object;
constexpr auto F_HUMAN_GET = gf::carsys_human_get;
constexpr auto F_BODY_HIDE = gf::carBodyObjectHide;
constexpr auto F_BODY_SHOW = gf::carBodyObjectShow;
constexpr auto F_TICKS = gf::en2_frame_get_ticks60;
constexpr auto F_JITTER = gf::math_jitter_pos;
constexpr auto F_CAMERA_VARIANT = gf::get_flag_520e90;
constexpr auto F_MUSIC_CALL = gf::music_call;
constexpr auto F_MUSIC_CALL0 = gf::music_call0;
constexpr auto F_PAN = gf::get_c85058;
constexpr auto F_VOLUME = gf::get_c8500c;
constexpr auto F_SOUND_PLAY = gf::sound_play;
constexpr auto F_SPARK_BLUE = gf::fx_spark_blue;
} // namespace cbi

// Once a frame: every invisible human car counts down its invisibility.
void cb_invisibility_update(const cb_env* e);
