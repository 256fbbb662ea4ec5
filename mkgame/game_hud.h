// The HUD's pictures of the synthetic arena: weapon icons, the special
// weapon's icon and the count digits, cut from a page of the level's
// texture container by the sprite meshes of the HUD's image object.
#pragma once
#include "mkgame/model.h"
#include "mkgame/pe_builder.h"
#include "mkgame/textures.h"

#include <cstdint>

namespace mkgame {

// The level container's page that holds the HUD's pictures (0 is the
// checker of the arena's own textures).
constexpr uint16_t HUD_PAGE = 1;

// The HUD's image object (id 1260): a group of the weapon-row icons, the
// special weapon's icon, the digits, the large weapon icons and a spare.
uint32_t hud_images(dpc_builder& m);
// The radar's four edge arrows (objects 1290 .. 1293), each a root of the
// level's model with one rectangle.
void radar_arrows(dpc_builder& m);
// The page the images' rectangles lie on: 256 x 128 texels of its own
// colour table, texel 255 the colour key around every picture.
tpc_page hud_page();
// The HUD's texts in the image: the message line's texts, the cars' names
// over the target's bar, the mode text and the speed's template.
void hud_texts(pe_builder& pe);

} // namespace mkgame
