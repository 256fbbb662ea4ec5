// The synthetic game: a complete small game folder in the game's own formats,
// written from nothing, so that the program can be run from process start as
// a player runs it. KX5.EXE holds the imports at the slots the game's code
// calls through and every data word, text and class table the game reads; the
// data files hold real content (pictures, models, sounds, music, a movie).
// The same bytes come out on every run.
#pragma once
#include "mkgame/pe_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkgame {

// The game executable, as a builder that unit fixtures may add to.
pe_builder game_exe();

// One file of the folder: its path below the folder ('/' between folders)
// and its bytes.
struct game_file {
    std::string path;
    std::vector<uint8_t> bytes;
};
// The folder's variants: the one every case plays, and the duel, whose
// arena's start points lie on one line facing its middle, so that two cars
// of a network round start in each other's line of fire.
enum class game_variant { standard, duel };

// Every file of the folder, KX5.EXE first.
std::vector<game_file> game_files(game_variant variant = game_variant::standard);

// Writes the folder (made when missing); false when a file could not be written.
bool write_game(const std::string& folder, game_variant variant = game_variant::standard);

// Where the game's data leaves a choice open, the choice the synthetic game
// makes and why: the one list of them.
struct game_choice {
    const char* what;
    const char* why;
};
extern const game_choice GAME_CHOICES[];
extern const int GAME_CHOICE_COUNT;

} // namespace mkgame
