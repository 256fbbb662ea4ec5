// Projectiles in flight, once per frame: turning, steering, the move along
// their own axis, the swept hit tests, impact effects, the hand-over to the
// hit dispatch, running out, and the trail while it fades.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

namespace proj_fn {
constexpr game_fn<0x4b8010, 2> LOCATE{};
constexpr game_fn<0x46f8b0, 4> PLAY{};
constexpr game_fn<0x46f934, 2> END{};
constexpr game_fn<0x44a40c, 4> JITTER{};
constexpr game_fn<0x474508, 0> EVENT_TYPE{};
constexpr game_fn<0x45b0b8, 1> ENTITY{};
constexpr game_fn<0x4147c8, 1> STEER{};
constexpr game_fn<0x4126b4, 4> HIT_TEST{};
constexpr game_fn<0x48df8c, 4> WORLD_HIT{};
constexpr game_fn<0x42c2d4, 1> GROUND{};
constexpr game_fn<0x415d1c, 6> APPLY_HIT{};
constexpr uint32_t HUMAN_COUNT = 0x45afb4;
constexpr game_fn<0x45ae24, 1> HUMAN_OBJECT{};
constexpr game_fn<0x45afbc, 1> HUMAN_CAR{};
constexpr uint32_t EXPLOSION12 = 0x4508f4;
constexpr uint32_t EXPLOSION24 = 0x450a10;
constexpr uint32_t SMOKE_SMALL = 0x451058;
constexpr uint32_t SMOKE = 0x45109c;
constexpr uint32_t FREEZE_BURST = 0x450c08;
constexpr uint32_t FREEZE_GLOW = 0x4512f8;
constexpr uint32_t SMOKE_BURST = 0x450c50;
constexpr game_fn<0x4507a0, 2> PUFF{};
constexpr uint32_t GROUND_FIRE = 0x44a4cc;
constexpr uint32_t CAMERA_VARIANT = 0x520e90, LISTENER_VOLUME = 0xc8500c, LISTENER_PAN = 0xc85058;
// How far a returning projectile flies out before it turns back.
constexpr int32_t RETURN_RANGE = 2407;
} // namespace proj_fn

void proj_tick(const cb_env* e, uint32_t record);
void proj_update_all(const cb_env* e);
