// The level select: a carousel of arenas turned left and right; the chosen
// level goes into the game set-up, with the opponents it calls for in a
// single-arena game.
#pragma once
#include "game/shell/context.h"
#include "game/shell/menu_commands.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

constexpr uint32_t SH_LEVEL_SELECT_FRAME = 1864;
// The screen's frame: the level name label, the level button, the carousel,
// the button-events command and the counter numbers of every other game and
// of network games.
struct level_select_frame : guest::record<level_select_frame, SH_LEVEL_SELECT_FRAME> {
    using record::record;
    auto label() const { return block<label_item, 608>(); }
    auto button() const { return block<scene_item, 704>(); }
    auto carousel() const { return block<choice_object, 948>(); }
    auto events() const { return block<button_events, 1268>(); }
    auto counters() const { return fields<int8_t, 1856, 3>(); }
    auto net_counters() const { return fields<int8_t, 1860, 3>(); }
};
// The counter numbers of network games and of every other game.
constexpr uint32_t SH_NET_LEVEL_COUNTERS = 0x4e805c, SH_LEVEL_COUNTERS = 0x4e8060;
// The extra levels the counters choose begin here.
constexpr uint8_t SH_EXTRA_LEVELS = 10;

// Runs the level select; the next screen. previous: the screen before it.
uint32_t level_select(const ShellContext* c, uint32_t frame, uint32_t previous);
