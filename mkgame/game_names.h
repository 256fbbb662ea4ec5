// The synthetic game's names and small tables: its registry key, the files
// and folders it opens, the texts it shows, its default keys.
#pragma once
#include "mkgame/pe_builder.h"

#include <cstdint>
#include <vector>

namespace mkgame {

constexpr const char* GAME_KEY = "Software\\Quistmoor\\Vorrhal 2\\1.0.1";

// The front end's folder and the files it reads, as the game names them
// (backslashes) and as they lie in the folder.
constexpr const char* SHELL_FOLDER = "SHELLDB1";
constexpr const char* SOUND_BANK = "SHELL.BNK";
constexpr const char* INTRO_PICTURES[3] = {"SHELLDB1\\LOGO1.TIM", "SHELLDB1\\LOGO2.TIM", "SHELLDB1\\LOGO3.TIM"};
constexpr const char* INTRO_MOVIE = "MOVIES\\INTRO.AVI";

// One front-end screen's files: its background picture and its scene
// files' name (the model and texture-page containers take endings).
struct screen_files {
    uint32_t picture_at, scene_at;
    const char* picture;
    const char* scene;
};
extern const screen_files SCREENS[];
extern const int SCREEN_COUNT;

// The texts of the shell, file names among them, into the image.
void shell_names(pe_builder& pe);

// The virtual-key table: 256 16-bit DirectInput key codes by virtual key.
std::vector<uint8_t> virtual_key_table();
// The default bindings (34 records) and the default key table (51 entries).
std::vector<uint8_t> default_bindings();
std::vector<uint8_t> default_keys();
// Entry k of the pitch table as the bits of a float.
uint32_t pitch_word(int k);

} // namespace mkgame
