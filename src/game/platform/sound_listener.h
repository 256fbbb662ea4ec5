// The sound listener: a world position brought into a view's camera frame,
// halved and clamped, leaving its distance and lateral offset for the 3D
// play; and the defaults of the listener and sound-settings blocks.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The listener block: the results of the last positioning, its working
// vectors, and the divisor, clamps and range it works with.
struct listener_block : guest::record<listener_block, 84> {
    using record::record;
    auto distance() const { return field<int32_t, 0>(); }
    // Two-view form only.
    auto distance1() const { return field<int32_t, 4>(); }
    // Guest addresses of the last view's camera matrix and render translation.
    auto matrix() const { return field<uint32_t, 8>(); }
    auto translation() const { return field<uint32_t, 12>(); }
    // The sound's position plus the render translation, and that in camera space.
    auto offset() const { return fields<int32_t, 16, 3>(); }
    auto camera() const { return fields<int32_t, 28, 3>(); }
    auto divisor() const { return field<int32_t, 40>(); }
    // The distance at which a 3D sound falls silent.
    auto audible_range() const { return field<int32_t, 52>(); }
    auto upper() const { return field<int32_t, 60>(); }
    auto lower() const { return field<int32_t, 64>(); }
    // Camera-space x after the division, before the clamp; view 1's.
    auto lateral() const { return field<int32_t, 76>(); }
    auto lateral1() const { return field<int32_t, 80>(); }
};
constexpr listener_block THE_LISTENER{0xc8500c};

uint32_t sound_listener_defaults(const rt_callbacks* cb);
uint32_t sound_listener_locate(const rt_callbacks* cb, uint32_t position, uint32_t view);
uint32_t sound_settings_defaults(const rt_callbacks* cb);
// The floor of the square root of v, exactly.
uint32_t pf_isqrt(uint32_t v);
