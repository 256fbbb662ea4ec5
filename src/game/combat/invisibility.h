// Invisibility: a human car's body and scene object are hidden for 360 ticks,
// with sparkles while it fades out and in.
#pragma once
#include "game/combat/round.h"

#include <cstdint>

namespace cbi {
constexpr int16_t START = 360, HIDDEN_FROM = 26, HIDDEN_UNTIL = 335, SHOW_AT = 25;
constexpr int32_t JITTER = 819, SPARKLE_SOUND = 22, PRIORITY = 99;
constexpr uint32_t OBJ_SHOWN = 8, OBJ_POS = 232;
constexpr uint32_t F_HUMAN_COUNT = 0x45afb4, F_HUMAN_OBJECT = 0x45ae24, F_HUMAN_GET = 0x45afbc,
                   F_BODY_HIDE = 0x453c38, F_BODY_SHOW = 0x453c00, F_TICKS = 0x4931d4, F_JITTER = 0x44a40c,
                   F_CAMERA_VARIANT = 0x46cc54, F_MUSIC_CALL = 0x46f980, F_MUSIC_CALL0 = 0x46f974, F_PAN = 0x46f990,
                   F_VOLUME = 0x46f988, F_SOUND_PLAY = 0x46f8b0, F_SPARK_BLUE = 0x45075c;
} // namespace cbi

// Once a frame: every invisible human car counts down its invisibility.
void cb_invisibility_update(const cb_env* e);
