// The tornado of car type 160: a spinning funnel follows its owner, catches,
// damages and whirls the cars in reach, and ends with its timer or its owner.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// Refilled by the adapter before every call. Records are guest addresses; call
// runs a game function with count words, the host buffer (when not null) of
// size bytes standing in for word index through a guest frame.
struct tornado_context {
    uint32_t state;  // tornado_state
    uint32_t caught; // catch_record
    uint32_t orbit;  // the orbit step's angle record
    uint32_t push;   // the 12-byte vector handed to actor hits
    uint32_t (*call)(void* user, uint32_t function, int count, const uint32_t* words, void* buffer, uint32_t size,
                     int index);
    void* user;
};

// The one tornado of the game.
struct tornado_state : guest::record<tornado_state, 24> {
    using record::record;
    // Guest address of the funnel's scene object, 0 in a level without one.
    auto funnel() const { return field<uint32_t, 0>(); }
    // 60 Hz ticks; it runs while above 0.
    auto timer() const { return field<int16_t, 4>(); }
    // The funnel's heading step per frame.
    auto spin() const { return field<int16_t, 8>(); }
    // Guest addresses of the owner's health word, control bytes and body object.
    auto owner_health() const { return field<uint32_t, 12>(); }
    auto owner_controls() const { return field<uint32_t, 16>(); }
    auto owner_object() const { return field<uint32_t, 20>(); }
};

// The last car caught, rewritten by every catch.
struct catch_record : guest::record<catch_record, 52> {
    using record::record;
    // Guest address of the last jittered effect point.
    auto point() const { return field<uint32_t, 0>(); }
    // The caught car from the owner's object (x, y, height).
    auto offset() const { return fields<int32_t, 4, 3>(); }
    auto orbit_matrix() const { return fields<int32_t, 16, 9>(); }
};

namespace tornado {
constexpr int32_t REACH = 279, DAMAGE = 4, CAR_TYPE = 160;
} // namespace tornado

void tornado_update(const tornado_context* t);
void catch_car(const tornado_context* t, uint32_t car, uint32_t object, bool human);
