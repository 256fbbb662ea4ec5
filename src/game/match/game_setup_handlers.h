// The game set-up's small handlers: arena stepping over the arenas that may be
// played, the game-type buttons, and the input screen's key and joystick tables.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace mts_shell {

constexpr uint32_t CURRENT_ARENA = 0x50fa70, EVENT_TYPE = 0x624ec7, GAME_TYPE = 0x624ea8;
constexpr uint32_t TYPE_BUTTONS = 0x50fa7c; // types 5, 6 and 7
constexpr uint32_t KEY_TABLE = 0x50e5cc, KEY_TABLE_SIZE = 256;
constexpr uint32_t JOY_TABLE = 0x50e6d4, JOY_TABLE_SIZE = 49, JOY_OBJECT = 0xa82560;
// The widget method that sets a button's check state, by its slot in the
// method table.
constexpr uint32_t SET_CHECK = 208;

// The arena the set-up screen shows.
constexpr guest::ref<int32_t> current_arena{CURRENT_ARENA};
// The buttons of game types 5, 6 and 7.
constexpr guest::array<uint32_t, 3> type_buttons{TYPE_BUTTONS};

} // namespace mts_shell

uint32_t mt_arena_next(const rt_callbacks* cb);
uint32_t mt_arena_prev(const rt_callbacks* cb);
uint32_t mt_game_type_5(const rt_callbacks* cb, uint32_t button);
uint32_t mt_game_type_6(const rt_callbacks* cb, uint32_t button);
uint32_t mt_game_type_7(const rt_callbacks* cb, uint32_t button);
uint32_t mt_inputcfg_init_state_table(const rt_callbacks* cb);
uint32_t mt_inputcfg_load_data(const rt_callbacks* cb);
