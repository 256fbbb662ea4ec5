// What the synthetic game holds for the save and load screens: their texts,
// the value names of the six slots, and the screens' pictures.
#pragma once
#include "mkgame/game.h"
#include "mkgame/pe_builder.h"

#include <vector>

namespace mkgame {

// The save and load screens' texts and picture names, into the image.
void save_data(pe_builder& pe);
// The save and load screens' picture files.
std::vector<game_file> save_files();

} // namespace mkgame
