// Invisibility: a human car's body and scene object are hidden for 360 ticks,
// with sparkles while it fades out and in.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cbi {
constexpr int16_t START = 360, HIDDEN_FROM = 26, HIDDEN_UNTIL = 335, SHOW_AT = 25;
constexpr int32_t JITTER = 819, SPARKLE_SOUND = 22, PRIORITY = 99;
} // namespace cbi

// Once a frame: every invisible human car counts down its invisibility.
void cb_invisibility_update(const cb_env* e);
