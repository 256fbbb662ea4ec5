// The Scene's commands as they lie in guest memory: the head every command
// starts with and the kinds the screens, the sound and the waits build.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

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

// A command with four operand words after its head (the sound command, the
// moves and the steps the screens set up).
struct scene_command : guest::record<scene_command, 32> {
    using record::record;
    auto head() const { return block<command_head, 0>(); }
    auto operands() const { return fields<uint32_t, 16, 4>(); }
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

namespace scene_ops {
// The select command: the exit mode it leaves its Scene with.
struct select_command : guest::record<select_command, 17> {
    using record::record;
    auto head() const { return block<command_head, 0>(); }
    auto mode() const { return field<uint8_t, 16>(); }
};
} // namespace scene_ops
