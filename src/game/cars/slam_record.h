// The slam special's record, which the car's weapon block points to: the
// arm's phases, its target and its hold. The slam arm runs it; the car hits,
// the computer drivers and the car's destruction read and reset it.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The state of a car's slam move; the swing and the grab read some bytes each their own way.
struct slam_record : guest::record<slam_record, 18> {
    using record::record;
    // Set while a slam runs.
    auto active() const { return field<uint8_t, 0>(); }
    auto swing() const { return field<uint8_t, 1>(); }
    auto grab() const { return field<uint8_t, 2>(); }
    // Cocking in the swing, squeezing in the grab.
    auto retract() const { return field<uint8_t, 3>(); }
    auto squeeze() const { return field<uint8_t, 3>(); }
    auto swinging() const { return field<uint8_t, 4>(); }
    auto cocked() const { return field<uint8_t, 5>(); }
    auto closing() const { return field<uint8_t, 6>(); }
    auto held() const { return field<uint8_t, 7>(); }
    auto lifted() const { return field<uint8_t, 8>(); }
    auto released() const { return field<uint8_t, 9>(); }
    auto tossing() const { return field<uint8_t, 10>(); }
    auto halved() const { return field<uint8_t, 11>(); }
    auto squeezes() const { return field<int16_t, 12>(); }
    // The target's car type, -1 for none.
    auto target() const { return field<int16_t, 14>(); }
    auto hold_ticks() const { return field<int16_t, 16>(); }
};
