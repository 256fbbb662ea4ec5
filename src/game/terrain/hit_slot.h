// The hit slot: what the car collision leaves for one contact point of a car,
// and what the car's hit code reads and clears.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// A hit slot the collision test fills. Slots lie 32 bytes apart, so a slot's
// last two words share bytes with the next slot's first.
struct hit_slot : guest::record<hit_slot, 36> {
    using record::record;
    static constexpr uint32_t stride = 32;
    // Cleared in the first slot at the start of a test; in a later slot it is
    // the slot before's parameter and code.
    auto lead_word() const { return field<int32_t, 0>(); }
    // 0 free, 1 contact, 2 rejected or inside an exclusion volume.
    auto state() const { return field<int32_t, 4>(); }
    // x, y (horizontal) and z, 4096 = 1.0.
    auto normal() const { return fields<int32_t, 8, 3>(); }
    auto depth() const { return field<int32_t, 20>(); }
    // Guest address of the object hit, 0 for world geometry.
    auto object() const { return field<uint32_t, 24>(); }
    // The volume's surface byte, or the boundary's; the byte after it is cleared.
    auto surface() const { return field<uint8_t, 28>(); }
    auto surface_spare() const { return field<uint8_t, 29>(); }
    // The collision's attribute B.
    auto parameter() const { return field<int16_t, 32>(); }
    // The collision's attribute A.
    auto code() const { return field<int16_t, 34>(); }
};
