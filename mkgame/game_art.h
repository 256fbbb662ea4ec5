// The synthetic game's pictures, sounds, music and movie, drawn and
// synthesised here: the same bytes on every run, no outside tool.
#pragma once
#include "mkgame/game.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkgame {

// A picture of 15-bit pixels as the game's TIM files hold them: red in bits
// 0-4, green in 5-9, blue in 10-14; rows top-down.
struct picture {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
};
std::vector<uint8_t> picture_tim(const picture& p);

// The seven rows of five pixels (leftmost in bit 4) of a character of the
// synthetic game's lettering; false for a character it has no shape for.
bool letter_rows(char c, uint8_t rows[7]);

// The three intro pictures (0..2) and each front-end screen's background.
picture intro_picture(int i);
picture screen_picture(int screen);

// Sound number s of the shell's bank: 8-bit unsigned PCM at the rate.
std::vector<uint8_t> sound_effect(int s, uint32_t rate);

// The opening movie: Indeo 3 pictures and PCM sound in an AVI file.
std::vector<uint8_t> intro_movie();

// The music disc: a cue sheet and one file of raw audio sectors, each track
// a tune of its own.
std::vector<game_file> disc_image();

} // namespace mkgame
