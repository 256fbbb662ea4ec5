// The game's data in KX5.EXE: what game_exe() puts into the image besides the
// imports, and the helpers that write it.
#pragma once
#include "mkgame/pe_builder.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace mkgame {

// Every data word, text and table of the game, into the image.
void game_data(pe_builder& pe);
// The front-end Scene's classes alone: word +0 of each the entry's run
// function, word +4 its draw function.
void scene_classes(pe_builder& pe);

// A NUL-terminated text at a guest address.
void put_text(pe_builder& pe, uint32_t at, const std::string& s);
// A text of the game's and where it lies; a table of them fills each text's
// room up to the next text's address.
struct text_at {
    uint32_t at;
    const char* text;
};
// Little-endian 32-bit words at a guest address.
void put_words(pe_builder& pe, uint32_t at, std::initializer_list<uint32_t> words);
std::vector<uint8_t> le_words(const std::vector<uint32_t>& words);
// A GUID from its printed form's fields.
std::vector<uint8_t> guid(uint32_t d1, uint16_t d2, uint16_t d3, std::initializer_list<uint8_t> d4);

} // namespace mkgame
