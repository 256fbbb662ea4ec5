// What a round needs besides the front end: the level's and the cars' file
// names and the set-up code that the program reads as data (car statistics,
// world tables, computer-car start sets), and the arena's and the cars'
// files.
#pragma once
#include "mkgame/game.h"
#include "mkgame/pe_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkgame {

// The arena every earlier run played: level 1, whose terrain files are FWY's.
constexpr int ARENA_LEVEL = 1;
constexpr int ARENA_NODES = 79;  // the node count of its terrain preset
constexpr int ARENA_TILES = 128; // the tile count of its terrain preset
// The levels with files: 1 .. 12, each loading one of the eleven arenas
// (game_arenas.h).
constexpr int LEVEL_COUNT = 12;
// The cars with files of their own: all fifteen, the hidden two and the boss
// among them (a tournament may draw a hidden car as an opponent); the first
// three have statistics of their own.
constexpr int ROUND_CAR_COUNT = 15;

// The round's texts and set-up code into the image.
void round_data(pe_builder& pe);

// The typed codes of the game's key-sequence list, in its order: the word
// (capital letters) and the number the handler is called with.
struct typed_code {
    const char* word;
    uint8_t number;
};
const std::vector<typed_code>& typed_code_words();
// The codes, their flag numbers and the screens' flag bytes into the image.
void typed_codes(pe_builder& pe);
// A word's keys as the keyboard reports them.
std::vector<uint8_t> typed_code_keys(const std::string& word);

// Car number c's model container (0 .. 14, the car select's numbers).
std::vector<uint8_t> car_model(int car);

// The arena's and the cars' files.
void round_files(std::vector<game_file>& files, game_variant variant);

// An arena's terrain files (arena index 0 .. 10, in the presets' order) on
// their own, for the tests; the duel changes FWY's route only.
std::vector<uint8_t> arena_rmp(int arena = 0);
std::vector<uint8_t> arena_grp(int arena = 0);
std::vector<uint8_t> arena_pts(int arena = 0, game_variant variant = game_variant::standard);
// The model container of a level of the arena: the world root and the
// level's objects (level 0: the arena's first level).
std::vector<uint8_t> arena_model(int arena = 0, int level = 0);

} // namespace mkgame
