// A model on a turntable: once a frame the engine's scene object is brought up
// to date from a record in guest memory that its screen owns, and drawn.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The turntable record's part slots.
constexpr uint32_t TT_PARTS = 16;

// A part slot of the turntable record: visible or not, and its value.
struct turntable_part : guest::record<turntable_part, 24> {
    using record::record;
    auto shown() const { return field<uint8_t, 0>(); }
    auto value() const { return field<uint32_t, 2>(); }
};

struct turntable_record : guest::record<turntable_record, 557> {
    using record::record;
    // Given to every visible part slot.
    auto part_value() const { return field<uint32_t, 4>(); }
    // 0: nothing is done.
    auto enable() const { return field<uint16_t, 12>(); }
    // Non-zero: the view's own camera procedure; 0 a fixed camera.
    auto camera_mode() const { return field<uint16_t, 14>(); }
    // For the scene object's first word; -1 leaves it alone.
    auto first_word() const { return field<int16_t, 16>(); }
    auto camera_distance() const { return field<int32_t, 20>(); }
    // Guest address of the scene object; 0 until the first call makes one.
    auto object() const { return field<uint32_t, 24>(); }
    auto position() const { return fields<int32_t, 28, 3>(); }
    // About z, x and y, each in a 4-byte step.
    auto angle_z() const { return field<int16_t, 40>(); }
    auto angle_x() const { return field<int16_t, 44>(); }
    auto angle_y() const { return field<int16_t, 48>(); }
    static constexpr uint32_t model_offset = 80;
    auto part(uint32_t n) const { return guest::element<turntable_part>(address() + 190, int32_t(n)); }
    auto part_count() const { return field<uint8_t, 556>(); }
};

void sh_model_display_update(const ShellContext* c, uint32_t record, uint32_t view);
