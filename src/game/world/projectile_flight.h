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
constexpr auto HUMAN_COUNT = gf::carsys_human_count;
constexpr auto HUMAN_OBJECT = gf::carsys_human_object;
constexpr auto HUMAN_CAR = gf::carsys_human_get;
constexpr auto EXPLOSION12 = gf::fx_explosion12;
constexpr auto EXPLOSION24 = gf::fx_explosion24;
constexpr auto SMOKE_SMALL = gf::fx_smoke_small;
constexpr auto SMOKE = gf::fx_smoke;
constexpr auto FREEZE_BURST = gf::fx_freeze_burst;
constexpr auto FREEZE_GLOW = gf::fx_freeze_glow;
constexpr auto SMOKE_BURST = gf::fx_smoke_burst;
constexpr auto PUFF = gf::fx_puff;
constexpr auto GROUND_FIRE = gf::ground_fire_spawn;
constexpr uint32_t CAMERA_VARIANT = 0x520e90, LISTENER_VOLUME = 0xc8500c, LISTENER_PAN = 0xc85058;
// How far a returning projectile flies out before it turns back.
constexpr int32_t RETURN_RANGE = 2407;
} // namespace proj_fn

void proj_tick(const cb_env* e, uint32_t record);
void proj_update_all(const cb_env* e);
