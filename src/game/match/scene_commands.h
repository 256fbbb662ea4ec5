// The scene script commands: placing, turning and moving items, stepping
// through choices, and the two waits that turn input into Scene events.
#pragma once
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

// The head every command starts with: its start and remaining counts (the
// waits keep their time-out in seconds in the first), its class and target.
struct command_head : guest::record<command_head, 16> {
    using record::record;
    auto frames() const { return field<int32_t, 0>(); }
    auto left() const { return field<int32_t, 4>(); }
    auto scene_class() const { return field<uint32_t, 8>(); }
    // A SceneItem for the animation and choice commands, the Scene for the waits.
    auto target() const { return field<uint32_t, 12>(); }
};

// The animation commands: a position or angles, or a step of them a frame;
// the move-and-turn command's angle step follows its position step.
struct motion_command : guest::record<motion_command, 40> {
    using record::record;
    auto head() const { return block<command_head, 0>(); }
    auto operands() const { return fields<int32_t, 16, 3>(); }
    auto angle_step() const { return fields<int32_t, 28, 3>(); }
};

// The choice command: 0 steps, 1 sets, 2 draws at random.
struct choice_command : guest::record<choice_command, 28> {
    using record::record;
    auto head() const { return block<command_head, 0>(); }
    auto mode() const { return field<uint8_t, 16>(); }
    // The step, or the value that mode 1 sets.
    auto step() const { return field<int32_t, 20>(); }
    // 0 for none.
    auto validator() const { return field<uint32_t, 24>(); }
};

// The input wait: its time-out in seconds is the head's first word
// (negative: none); the argument of the input checks, the event found this
// frame (255: none), and its start (0: not started) and last times in
// microseconds.
struct wait_input_command : guest::record<wait_input_command, 32> {
    using record::record;
    auto head() const { return block<command_head, 0>(); }
    auto argument() const { return field<uint32_t, 16>(); }
    auto event() const { return field<uint8_t, 20>(); }
    auto start() const { return field<uint32_t, 24>(); }
    auto last() const { return field<uint32_t, 28>(); }
};

// The time-out wait: as the input wait, without the event.
struct wait_timeout_command : guest::record<wait_timeout_command, 28> {
    using record::record;
    auto head() const { return block<command_head, 0>(); }
    auto argument() const { return field<uint32_t, 16>(); }
    auto start() const { return field<uint32_t, 20>(); }
    auto last() const { return field<uint32_t, 24>(); }
};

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
