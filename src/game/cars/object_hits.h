// A car's physical hit on an object: another car (fire ram, grab, slam start
// or the exchange of momentum by weight) or one of the two platforms.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The guest working record the hit runs on.
struct object_hit_frame : guest::record<object_hit_frame, 448> {
    using record::record;
    auto slot() const { return field<int32_t, 108>(); }
    // The car record.
    auto car() const { return field<uint32_t, 112>(); }
    // 0 for a human car.
    auto ai_distance() const { return field<int32_t, 120>(); }
    // The hit record's contact direction and turn delta.
    auto direction() const { return field<int32_t, 124>(); }
    auto turn() const { return field<int32_t, 132>(); }
    auto number() const { return field<int32_t, 136>(); }
    // Guest addresses of the car's blocks, of the hit slot's state word and
    // of the hit record.
    auto controls() const { return field<uint32_t, 140>(); }
    auto stats() const { return field<uint32_t, 144>(); }
    auto special() const { return field<uint32_t, 148>(); }
    auto slot_state() const { return field<uint32_t, 152>(); }
    auto record_at() const { return field<uint32_t, 156>(); }
    auto type() const { return field<uint16_t, 368>(); }
    auto human() const { return field<uint8_t, 436>(); }
    // 1 when the hit slot is consumed.
    auto result() const { return field<uint8_t, 440>(); }
};

void car_object_hit(const rt_callbacks* cb, uint32_t frame, uint32_t motion);
// Places the crash sound at a guest position, as the game positions its sounds.
void rumble_at(const rt_callbacks* cb, uint32_t position);
