// What the synthetic game holds for the network screens: the picture class
// they load their backgrounds with, the PCX pictures, and their texts.
#pragma once
#include "mkgame/game.h"
#include "mkgame/game_art.h"
#include "mkgame/pe_builder.h"

#include <vector>

namespace mkgame {

// The network screens' data words, tables and texts, into the image.
void net_data(pe_builder& pe);
// The network screens' picture files.
std::vector<game_file> net_files();
// A picture as a PCX file of three 8-bit planes, run-length encoded.
std::vector<uint8_t> pcx_image(const picture& p);

} // namespace mkgame
