// The rolling weapon: up to ten live ones roll along the ground, bounce off what
// they touch, grow more harmful with age and burst on the first car they reach.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// Refilled by the adapter before every call. Records are guest addresses; call
// runs a game function with count words, the host buffer (when not null) of
// size bytes standing in for word index through a guest frame.
struct roller_context {
    uint32_t records; // the ten roller records
    uint32_t push;    // the 12-byte vector handed to actor hits
    uint32_t colour;  // the colour record of the light flicker
    uint32_t (*call)(void* user, uint32_t function, int count, const uint32_t* words, void* buffer, uint32_t size,
                     int index);
    void* user;
};

// One live rolling weapon.
struct roller_record : guest::record<roller_record, 48> {
    using record::record;
    // Grows with the age; doubled on the frame of the first bounce.
    auto damage() const { return field<int8_t, 0>(); }
    // The firing car's owner code, below 50 for a human car.
    auto owner() const { return field<int16_t, 2>(); }
    // 60 Hz ticks; live while above 0.
    auto life() const { return field<int16_t, 4>(); }
    auto bounces() const { return field<int16_t, 6>(); }
    // In the object's own frame, and in the world.
    auto local_velocity() const { return fields<int32_t, 8, 3>(); }
    auto velocity() const { return fields<int32_t, 20, 3>(); }
    // The object's position before this frame's move.
    auto before() const { return fields<int32_t, 32, 3>(); }
    // Guest address of its scene object.
    auto object() const { return field<uint32_t, 44>(); }
};

namespace roller {
// The ten records.
constexpr uint32_t RECORDS = 0x4ff8d0;
constexpr uint32_t COUNT = 10;
constexpr int16_t LIFE_AT_LAUNCH = 1200;
} // namespace roller

// The damage of a rolling weapon of this life: 15 up to 30 at its end.
int8_t gp_roller_damage(int16_t life);
void roller_update(const roller_context* c);
void hit_car(const roller_context* c, uint32_t record, uint32_t car, uint32_t object, bool human);
void kill(const roller_context* c, uint32_t record);
