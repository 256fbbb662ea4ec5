// What the synthetic game holds for the network screens: the picture class
// they load their backgrounds with, the PCX pictures, and their texts.
#pragma once
#include "mkgame/game.h"
#include "mkgame/game_art.h"
#include "mkgame/pe_builder.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mkgame {

// A slot of a widget class table, by byte offset.
struct widget_slot {
    uint32_t offset, fn;
};
// A widget class table: every window message the class does not handle
// answers 2 (passed on to the control); destroy, dispatch, navigation and
// colours by the engine's common functions; then the class's own slots.
void widget_class(pe_builder& pe, uint32_t table, std::initializer_list<widget_slot> own);

// The network screens' data words, tables and texts, into the image.
void net_data(pe_builder& pe);
// The network screens' picture files.
std::vector<game_file> net_files();
// A picture of the given size: a gradient of one hue, a frame, a caption in
// the game's lettering, each dot scale pixels square, its top y0 rows down.
picture titled(int width, int height, int hue, const std::string& caption, int scale = 3, int y0 = 16);
// A picture as a PCX file of three 8-bit planes, run-length encoded.
std::vector<uint8_t> pcx_image(const picture& p);

} // namespace mkgame
