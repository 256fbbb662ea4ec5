// The bitmap resources of the synthetic game's executable: the button
// pictures of the network, save and load screens and the audio dialog's
// picture labels, each a face with its word in the game's lettering.
#pragma once
#include "mkgame/pe_builder.h"

namespace mkgame {

// Adds the resource section with every bitmap the screens load by id.
void bitmap_resources(pe_builder& pe);

} // namespace mkgame
