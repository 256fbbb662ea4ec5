// What the synthetic game holds for its movies beyond the opening one: the
// history movie, the credits' pictures, each car's ending movie and the
// common one, and the pictures of a tournament's early ends; and the level of
// the attract demo, the title's film of its own.
#pragma once
#include "mkgame/game.h"
#include "mkgame/pe_builder.h"

#include <vector>

namespace mkgame {

// The movies' and pictures' names and the ending movies' records, into the image.
void movie_data(pe_builder& pe);
// Their files.
std::vector<game_file> movie_files();
// The level the first attract demo plays.
void attract_demo_data(pe_builder& pe);

} // namespace mkgame
