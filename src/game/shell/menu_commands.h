// Run functions of four command classes of the front-end Scenes: set the
// selection, step it back, turn the end of a network wait into an event,
// and turn three button counters into events.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// The set-selection command: its Scene and the selection to set.
struct set_selection_command : guest::record<set_selection_command, 20> {
    using record::record;
    auto scene_at() const { return field<uint32_t, 12>(); }
    auto value() const { return field<uint32_t, 16>(); }
};
// The button-events command: a wait-input command, then three counter numbers
// and the number of the one that fired last.
struct button_events : guest::record<button_events, 40> {
    using record::record;
    auto scene_at() const { return field<uint32_t, 12>(); }
    auto counters() const { return fields<int8_t, 36, 3>(); }
    auto fired() const { return field<uint8_t, 39>(); }
};
// Game functions the commands call.
constexpr uint32_t MENU_WAIT_POINT = 16;

void sh_cmd_set_value(const ShellContext* c, uint32_t command);
// Selects the previous item, from the first to the last; 0 when it wrapped
// or there are no items, else 1.
uint32_t sh_cmd_step_back(const ShellContext* c, uint32_t command);
void sh_cmd_post_when_ready(const ShellContext* c, uint32_t command);
void sh_cmd_button_events(const ShellContext* c, uint32_t command);
