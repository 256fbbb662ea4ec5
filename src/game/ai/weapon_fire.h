// One car's weapon fire for a frame: the cooldown, whether it fires, and the
// shot of its selected slot (its special, projectiles, drops, a rolling weapon
// or lightning), with the ammunition it takes and the message to the peers.
#pragma once
#include "game/ai/weapon_context.h"

#include <cstdint>

namespace weapon_fire {
constexpr uint32_t ROLLERS = 0x4ff8d0, LANDMARK_SOURCE = 0x4e6a04;
constexpr int16_t HUMAN_RELOAD = 60;
} // namespace weapon_fire

void fire_special_weapon(const weapon_context* ctx, uint32_t car, uint8_t human);
