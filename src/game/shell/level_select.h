// The level select: a carousel of arenas turned left and right; the chosen
// level goes into the game set-up, with the opponents it calls for in a
// single-arena game.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

constexpr uint32_t SH_LEVEL_SELECT_FRAME = 1864;
// Frame records the screen's own work reads: the level name label, the level
// button, the carousel and the button-events command.
constexpr uint32_t LS_LABEL = 608, LS_BUTTON = 704, LS_CAROUSEL = 948, LS_BUTTON_EVENTS = 1268,
                   LS_COUNTERS_A = 1856, LS_COUNTERS_B = 1860;
// The counter numbers of network games and of every other game.
constexpr uint32_t SH_NET_LEVEL_COUNTERS = 0x4e805c, SH_LEVEL_COUNTERS = 0x4e8060;
// The extra levels the counters choose begin here.
constexpr uint8_t SH_EXTRA_LEVELS = 10;

// Runs the level select; the next screen. previous: the screen before it.
uint32_t level_select(const ShellContext* c, uint32_t frame, uint32_t previous);
