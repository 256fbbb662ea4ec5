// The scene script commands: placing, turning and moving items, stepping
// through choices, and the two waits that turn input into Scene events.
#pragma once
#include "game/guest/scene_command.h"
#include "game/guest/calls.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace scmd {
constexpr uint32_t LAST_MOUSE = 0x4e7b98, BUTTON_LATCH = 0x50fad4;
constexpr uint32_t MOUSE_FRAME = 72, MOUSE_X = 60, MOUSE_Y = 64;
// The waits' last mouse position {x, y} and the mouse-button latch.
constexpr guest::array<int32_t, 2> last_mouse{LAST_MOUSE};
constexpr guest::ref<uint32_t> button_latch{BUTTON_LATCH};
} // namespace scmd

// Posts {2, command} to the Scene, takes the command off its active list and
// re-arms its count.
void mt_scmd_finish(uint32_t scene, uint32_t command);
// Takes the first occurrence of the command off the Scene's active list.
void mt_scmd_remove(uint32_t scene, uint32_t command);

void mt_scmd_place(uint32_t command);
void mt_scmd_orient(uint32_t command);
void mt_scmd_move(uint32_t command);
void mt_scmd_turn(uint32_t command);
void mt_scmd_move_turn(uint32_t command);
void mt_scmd_choice(uint32_t command, const cb_env* e);

// mouse is a 72-byte guest frame the mouse object's reads fill.
void ui_wait_input(uint32_t command, uint32_t mouse, const cb_env* e);
void ui_wait_timeout(uint32_t command, const cb_env* e);
