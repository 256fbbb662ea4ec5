// One projectile launched from a car by its kind: a target in front of the car
// (or behind it), the kind's launcher, the launch sound and the projectile's reach.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cb_launch {
constexpr auto HUMAN_OBJECT = gf::carsys_human_object;
constexpr auto AI_OBJECT = gf::ai_car_object;
constexpr auto TARGET_REAR = gf::weaponTargetRear;
constexpr auto TARGET_FRONT = gf::weaponTargetFront;
constexpr auto SOUND_PLAY_VARIANT = gf::sound_play_variant;
constexpr auto SOUND_PLAY = gf::sound_play;
constexpr auto HUD_MSG = gf::hud_msg_post;
constexpr auto FX_RECORD_GET = gf::fxRecordGet;
constexpr auto VOLUME = gf::get_c8500c;
constexpr auto PAN = gf::get_c85058;
constexpr auto FIRE_TYPE0A = gf::proj_fire_type0a;
constexpr auto FIRE_HOMING = gf::proj_fire_homing;
constexpr auto SPAWN_TYPE0C = gf::proj_spawn_type0c;
constexpr auto FIRE_TYPE0F = gf::proj_fire_type0f;
constexpr auto FIRE_TYPE0F_B = gf::proj_fire_type0f_b;
constexpr auto FIRE_FREEZE = gf::proj_fire_freeze;
constexpr int32_t PRIORITY = 99, KIND_FREEZE = 100, KIND_SPECIAL_F = 102, MSG_SPECIAL_F = 53;
// Control byte 9 marks a launch; missile record +70 gets the car's stats +66 less this.
constexpr uint32_t CTL_LAUNCHED = 9, MISSILE_REACH = 70;
constexpr int32_t REACH_CUT = 24;
} // namespace cb_launch

void cb_weapon_launch(const cb_env* e, uint32_t car, uint8_t kind, bool human);
