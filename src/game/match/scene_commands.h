// The scene script commands: placing, turning and moving items, stepping
// through choices, and the two waits that turn input into Scene events.
#pragma once
#include <cstdint>

// A call of a guest address with up to three words.
typedef uint32_t (*scmd_call_fn)(void* user, uint32_t address, uint32_t a1, uint32_t a2, uint32_t a3);
struct scmd_env {
    scmd_call_fn call;
    void* user;
};

namespace scmd {
constexpr uint32_t CRT_RAND = 0x4899c2, CLOCK_US = 0x493038, INPUT_POLL = 0x493748, INPUT_CHECK = 0x4936ac,
                   KEY_FROM_PAIR = 0x493728, TIMER_CHECK_TIMEOUT = 0x493694, MOUSE_INIT = 0x4b2820,
                   MOUSE_CENTERED_POS = 0x4b2b00, MOUSE_PRIMARY_DOWN = 0x4b2ee0;
constexpr uint32_t LAST_MOUSE = 0x4e7b98, BUTTON_LATCH = 0x50fad4;
constexpr uint32_t MOUSE_FRAME = 72, MOUSE_X = 60, MOUSE_Y = 64;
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
void mt_scmd_choice(uint32_t command, const scmd_env* e);

// mouse is a 72-byte guest frame the mouse object's reads fill.
void mt2_ui_wait_input(uint32_t command, uint32_t mouse, const scmd_env* e);
void mt2_ui_wait_timeout(uint32_t command, const scmd_env* e);
