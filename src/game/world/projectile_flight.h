// Projectiles in flight, once per frame: turning, steering, the move along
// their own axis, the swept hit tests, impact effects, the hand-over to the
// hit dispatch, running out, and the trail while it fades.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace proj_fn {
// How far a returning projectile flies out before it turns back.
constexpr int32_t RETURN_RANGE = 2407;
} // namespace proj_fn

void proj_tick(const cb_env* e, uint32_t record);
void proj_update_all(const cb_env* e);
