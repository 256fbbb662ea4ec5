// Every car type's special weapon at the moment it fires: the launch point and
// direction, the type's own shots or effect, its launch sound and the shot's
// mark in the car's control bytes.
#pragma once
#include "game/ai/weapon_context.h"

namespace special_data {
// Records of the game's data handed on with the colour shots.
constexpr uint32_t COLOUR_A = 0x4e69dc, COLOUR_B = 0x4e69e4, COLOUR_C = 0x4e69ec, COLOUR_D = 0x4e69f4,
                   COLOUR_E = 0x4e69fc;
} // namespace special_data

void special(const weapon_context* ctx, special_launch* launch);
