// Invisibility: a human car's body and scene object are hidden for 360 ticks,
// with sparkles while it fades out and in.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

namespace cbi {
constexpr int16_t START = 360, HIDDEN_FROM = 26, HIDDEN_UNTIL = 335, SHOW_AT = 25;
constexpr int32_t JITTER = 819, SPARKLE_SOUND = 22, PRIORITY = 99;
constexpr uint32_t OBJ_SHOWN = 8, OBJ_POS = 232;
constexpr game_fn<0x45afb4, 0> F_HUMAN_COUNT{};
constexpr game_fn<0x45ae24, 1> F_HUMAN_OBJECT{};
constexpr game_fn<0x45afbc, 1> F_HUMAN_GET{};
constexpr game_fn<0x453c38, 1> F_BODY_HIDE{};
constexpr game_fn<0x453c00, 1> F_BODY_SHOW{};
constexpr game_fn<0x4931d4, 0> F_TICKS{};
constexpr game_fn<0x44a40c, 4> F_JITTER{};
constexpr game_fn<0x46cc54, 0> F_CAMERA_VARIANT{};
constexpr game_fn<0x46f980, 2> F_MUSIC_CALL{};
constexpr game_fn<0x46f974, 1> F_MUSIC_CALL0{};
constexpr game_fn<0x46f990, 0> F_PAN{};
constexpr game_fn<0x46f988, 0> F_VOLUME{};
constexpr game_fn<0x46f8b0, 4> F_SOUND_PLAY{};
constexpr game_fn<0x45075c, 2> F_SPARK_BLUE{};
} // namespace cbi

// Once a frame: every invisible human car counts down its invisibility.
void cb_invisibility_update(const cb_env* e);
