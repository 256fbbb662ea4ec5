// The computer car record's own fields: those outside the blocks both
// layouts share (those are the car record's), the driver's among them.
#pragma once
#include "game/cars/car_record.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

struct ai_car : guest::record<ai_car, 2176> {
    using record::record;
    auto state() const { return field<uint8_t, 1>(); }
    auto index() const { return field<int16_t, 4>(); }
    auto object_slot() const { return field<int16_t, 6>(); }
    // The driver's distance to its target.
    auto target_distance() const { return field<int32_t, 40>(); }
    auto type() const { return field<uint16_t, 48>(); }
    // The car's target is within 12320 (the driver frame sets it every
    // frame): a car out of range takes no damage and is not heard.
    auto in_range() const { return field<uint8_t, 50>(); }
    auto bright() const { return field<uint8_t, 56>(); }
    auto many_bounces() const { return field<uint8_t, 59>(); }
    auto turned_away() const { return field<uint8_t, 61>(); }
    auto bounce_pause_on() const { return field<uint8_t, 63>(); }
    // The zone of the wheels, written at every placement.
    auto hit_turned() const { return field<uint8_t, 1095>(); }
    auto wheel_zone() const { return field<int16_t, 1118>(); }
    auto bounce_count() const { return field<int16_t, 1128>(); }
    auto bounce_pause() const { return field<int16_t, 1130>(); }
    auto freeze_cleared() const { return field<int16_t, 1290>(); }
    constexpr operator car_record() const { return {address(), false}; }
};

constexpr ai_car ai_car_at(int index) { return guest::element<ai_car>(CAR_AIS, index); }
