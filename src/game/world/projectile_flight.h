// Projectiles in flight, once per frame: turning, steering, the move along
// their own axis, the swept hit tests, impact effects, the hand-over to the
// hit dispatch, running out, and the trail while it fades.
#pragma once
#include "game/combat/round.h"

#include <cstdint>

namespace proj_fn {
constexpr uint32_t LOCATE = 0x4b8010, PLAY = 0x46f8b0, END = 0x46f934, JITTER = 0x44a40c, EVENT_TYPE = 0x474508,
                   ENTITY = 0x45b0b8, STEER = 0x4147c8, HIT_TEST = 0x4126b4, WORLD_HIT = 0x48df8c,
                   GROUND = 0x42c2d4, APPLY_HIT = 0x415d1c, HUMAN_COUNT = 0x45afb4, HUMAN_OBJECT = 0x45ae24,
                   HUMAN_CAR = 0x45afbc;
constexpr uint32_t EXPLOSION12 = 0x4508f4, EXPLOSION24 = 0x450a10, SMOKE_SMALL = 0x451058, SMOKE = 0x45109c,
                   FREEZE_BURST = 0x450c08, FREEZE_GLOW = 0x4512f8, SMOKE_BURST = 0x450c50, PUFF = 0x4507a0,
                   GROUND_FIRE = 0x44a4cc;
constexpr uint32_t CAMERA_VARIANT = 0x520e90, LISTENER_VOLUME = 0xc8500c, LISTENER_PAN = 0xc85058;
// How far a returning projectile flies out before it turns back.
constexpr int32_t RETURN_RANGE = 2407;
} // namespace proj_fn

void proj_tick(const cb_env* e, uint32_t record);
void proj_update_all(const cb_env* e);
