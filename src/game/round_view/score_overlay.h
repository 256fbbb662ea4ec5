// The score overlay: a text table at the top right of the screen. A
// single-machine game lists the computer cars still running; a network game
// shows each player's two scores and name (mode 1) or name and car (mode 2).
#pragma once
#include <cstdint>

// The car-type names are read through mem by their index, which the game gives.
struct score_env {
    uint8_t* mode;
    const uint32_t* player_list; // guest address of the player list
    const uint8_t* layout;       // three floats, unaligned
    uint32_t (*call)(void* user, uint32_t function, uint32_t a, uint32_t b);
    void (*draw)(void* user, int32_t font, int32_t x, int32_t y, const char* text);
    int32_t (*width)(void* user, int32_t font, const char* text);
    int32_t (*char_width)(void* user, int32_t font, uint8_t c);
    void* user;
};

void score_draw(const score_env* env);
// A two-digit value in font 7, right-aligned at x.
void score_number(const score_env* env, char tens, char units, int32_t x, int32_t y);
// Shortens text in place so that it fits in max with an ellipsis e wide; it
// never cuts before the text's start. text has room for three more characters.
void score_cut(const score_env* env, char* text, int32_t max, int32_t e);

constexpr uint32_t SCORE_NAME_MAX = 255; // characters of a name kept for the overlay
