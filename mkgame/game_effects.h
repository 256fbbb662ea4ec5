// The sprite effects' pictures of the synthetic arena: the animation objects
// whose frames the level's loading stores in the effects' animation store,
// and the two pages of the level's texture container they are cut from.
#pragma once
#include "mkgame/model.h"
#include "mkgame/textures.h"

#include <cstdint>

namespace mkgame {

// The level container's pages of the frames: explosions, blasts, smoke and
// frost in 32 x 32 cells; sparks, puffs, ricochets, debris, contrails,
// flames and lightning in 16 x 16 cells.
constexpr uint16_t LARGE_EFFECTS_PAGE = 2, SMALL_EFFECTS_PAGE = 3;
tpc_page large_effects_page();
tpc_page small_effects_page();

// The animation objects (650 .. 665, 670 .. 673, 687), each a root of the
// level's model: a sprite mesh with one rectangle per frame.
void effect_animations(dpc_builder& m);

} // namespace mkgame
