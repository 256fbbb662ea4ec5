// Entering a level's arena: the radar, the car models, the main view and,
// when the arena is another than the one loaded, its lights, fog and files.
#pragma once
#include "game/combat/round.h"

#include <cstdint>

struct cb2_arena_row {
    uint8_t red, green, blue;
    int8_t arena_byte; // -1 keeps the byte of the arena before
    uint32_t calls[4];
};
// Rows for arena ids 1..12; a row whose first call is 0 is missing.
extern const cb2_arena_row CB2_ARENAS[12];
extern const cb2_arena_row CB2_ARENA_DEFAULT;
// The row an arena id takes: its own, or the default one.
const cb2_arena_row& cb2_arena_row_of(int32_t arena);

namespace cb2 {
constexpr uint32_t RADAR_INIT = 0x4367f4, CHOICE_REGISTER = 0x470650, SCREEN_BUFFER = 0x46cb9c,
                   VIEW_CREATE = 0x494610, VIEW_SELECT = 0x49456c, CS_ALLOC = 0x492d90, VIEW_SET_TARGET = 0x494bfc,
                   START_NODES_CLEAR = 0x43bd60, SOUND_ARENA_SET = 0x46fc90, MODEL_SET_POSITION = 0x4952f4,
                   LIGHT_DIRECTION = 0x49517c, LIGHT_POS = 0x49527c, FOG_SET_COLOR = 0x494d80,
                   FIND_ZONES = 0x4107c0, LANDMARK_MARK = 0x411270, WARPS_SETUP = 0x453fac;
} // namespace cb2

void cb2_arena_setup(int32_t arena, const cb_env* e);
