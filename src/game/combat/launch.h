// One projectile launched from a car by its kind: a target in front of the car
// (or behind it), the kind's launcher, the launch sound and the projectile's reach.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

namespace cb_launch {
constexpr game_fn<0x45ae24, 1> HUMAN_OBJECT{};
constexpr game_fn<0x45ae2c, 1> AI_OBJECT{};
constexpr game_fn<0x449048, 3> TARGET_REAR{};
constexpr game_fn<0x448de4, 3> TARGET_FRONT{};
constexpr game_fn<0x46f8cc, 5> SOUND_PLAY_VARIANT{};
constexpr game_fn<0x46f8b0, 4> SOUND_PLAY{};
constexpr game_fn<0x436040, 2> HUD_MSG{};
constexpr game_fn<0x415b3c, 1> FX_RECORD_GET{};
constexpr game_fn<0x46f988, 0> VOLUME{};
constexpr game_fn<0x46f990, 0> PAN{};
constexpr uint32_t FIRE_TYPE0A = 0x413f4c, FIRE_HOMING = 0x414458, SPAWN_TYPE0C = 0x414178, FIRE_TYPE0F = 0x414530,
                   FIRE_TYPE0F_B = 0x414618, FIRE_FREEZE = 0x414114;
constexpr int32_t PRIORITY = 99, KIND_FREEZE = 100, KIND_SPECIAL_F = 102, MSG_SPECIAL_F = 53;
// Control byte 9 marks a launch; missile record +70 gets the car's stats +66 less this.
constexpr uint32_t CTL_LAUNCHED = 9, MISSILE_REACH = 70;
constexpr int32_t REACH_CUT = 24;
} // namespace cb_launch

void cb_weapon_launch(const cb_env* e, uint32_t car, uint8_t kind, bool human);
