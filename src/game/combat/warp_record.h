// A warp's record: the combat code arms a warp, the world runs it.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

struct warp_record : guest::record<warp_record, 40> {
    using record::record;
    static constexpr uint32_t table = 0x502ea0;
    static constexpr int count = 3;
    static constexpr warp_record at(int k) { return guest::element<warp_record>(table, k); }
    auto active() const { return field<uint8_t, 0>(); }
    // 1 a human car, 0 a computer car.
    auto human() const { return field<uint8_t, 1>(); }
    // The paired warp's index.
    auto paired() const { return field<uint8_t, 2>(); }
    // Counted once a frame whatever the ticks.
    auto frames() const { return field<int16_t, 4>(); }
    // The warp's own position and its target: x, y, height.
    auto own_position() const { return fields<int32_t, 8, 3>(); }
    auto target() const { return fields<int32_t, 20, 3>(); }
    // Guest addresses of the car record and of the warp's effect object.
    auto car() const { return field<uint32_t, 32>(); }
    auto effect() const { return field<uint32_t, 36>(); }
};
