// Run functions of four command classes of the front-end Scenes: set the
// selection, step it back, turn the end of a network wait into an event,
// and turn three button counters into events.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// Command fields: the selection to set; the button events' counter numbers
// and the number of the one that fired last.
constexpr uint32_t CMD_VALUE = 16, CMD_COUNTERS = 36, CMD_FIRED = 39;
// Game functions the commands call.
constexpr uint32_t MENU_WAIT_POINT = 16;

void sh_cmd_set_value(const ShellContext* c, uint32_t command);
// Selects the previous item, from the first to the last; 0 when it wrapped
// or there are no items, else 1.
uint32_t sh_cmd_step_back(const ShellContext* c, uint32_t command);
void sh_cmd_post_when_ready(const ShellContext* c, uint32_t command);
void sh_cmd_button_events(const ShellContext* c, uint32_t command);
