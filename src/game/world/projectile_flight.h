// Projectiles in flight, once per frame: turning, steering, the move along
// their own axis, the swept hit tests, impact effects, the hand-over to the
// hit dispatch, running out, and the trail while it fades.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace proj_fn {
constexpr auto LOCATE = gf::pf4_sound_listener_locate;
constexpr auto PLAY = gf::sound_play;
constexpr auto END = gf::sound_stop_instance;
constexpr auto JITTER = gf::math_jitter_pos;
constexpr auto EVENT_TYPE = gf::game_get_event_type;
constexpr auto ENTITY = gf::carsys_object_from_owner;
constexpr auto STEER = gf::proj_steer;
constexpr auto HIT_TEST = gf::projectileHitTest;
constexpr auto WORLD_HIT = gf::en3_dpc_collide_entry;
constexpr auto GROUND = gf::grp_ground_height;
constexpr auto APPLY_HIT = gf::weapon_apply_hit;
constexpr uint32_t HUMAN_COUNT = 0x45afb4;
constexpr auto HUMAN_OBJECT = gf::carsys_human_object;
constexpr auto HUMAN_CAR = gf::carsys_human_get;
constexpr uint32_t EXPLOSION12 = 0x4508f4;
constexpr uint32_t EXPLOSION24 = 0x450a10;
constexpr uint32_t SMOKE_SMALL = 0x451058;
constexpr uint32_t SMOKE = 0x45109c;
constexpr uint32_t FREEZE_BURST = 0x450c08;
constexpr uint32_t FREEZE_GLOW = 0x4512f8;
constexpr uint32_t SMOKE_BURST = 0x450c50;
constexpr auto PUFF = gf::fx_puff;
constexpr uint32_t GROUND_FIRE = 0x44a4cc;
constexpr uint32_t CAMERA_VARIANT = 0x520e90, LISTENER_VOLUME = 0xc8500c, LISTENER_PAN = 0xc85058;
// How far a returning projectile flies out before it turns back.
constexpr int32_t RETURN_RANGE = 2407;
} // namespace proj_fn

void proj_tick(const cb_env* e, uint32_t record);
void proj_update_all(const cb_env* e);
