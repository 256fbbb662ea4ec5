// Entering a level's arena: the radar, the car models, the main view and,
// when the arena is another than the one loaded, its lights, fog and files.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

struct arena_row {
    uint8_t red, green, blue;
    int8_t arena_byte; // -1 keeps the byte of the arena before
    uint32_t calls[4];
};
// Rows for arena ids 1..12; a row whose first call is 0 is missing.
extern const arena_row ARENA_ROWS[12];
extern const arena_row ARENA_ROW_DEFAULT;
// The row an arena id takes: its own, or the default one.
const arena_row& arena_row_of(int32_t arena);

void arena_setup(int32_t arena, const cb_env* e);
