// What the synthetic game holds for the option screens that are widget
// screens: the input configuration screen with its key dialog, and the
// audio settings dialog: their pictures, texts, the names of keys and
// inputs, the control actions the screen binds and the widget slots they call.
#pragma once
#include "mkgame/game.h"
#include "mkgame/pe_builder.h"

#include <vector>

namespace mkgame {

// The option screens' data words, tables and texts, into the image.
void options_data(pe_builder& pe);
// The option screens' picture files.
std::vector<game_file> options_files();

} // namespace mkgame
