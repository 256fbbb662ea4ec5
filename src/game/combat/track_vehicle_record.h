// A track vehicle's record and the word that holds where the two lie: the
// world runs them; the arena's entry and level entities set them up.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t TRACK_RECORDS_WORD = 0x502f18, TRACK_RECORDS_HOME = 0x502988;

// A track vehicle's record where it lies in guest memory.
struct track_vehicle_record : guest::record<track_vehicle_record, 56> {
    using record::record;
    auto segment() const { return field<int32_t, 0>(); }
    // Moved this frame.
    auto distance() const { return field<int32_t, 4>(); }
    // Heading change of this frame.
    auto turn() const { return field<int32_t, 8>(); }
    // Nonzero: to be put back at the start.
    auto request() const { return field<int32_t, 12>(); }
    // Ground points {x, y, height} ahead of and behind the middle.
    auto front() const { return fields<int32_t, 16, 3>(); }
    auto rear() const { return fields<int32_t, 28, 3>(); }
    // Movement of this frame {x, y, height}.
    auto moved() const { return fields<int32_t, 40, 3>(); }
    // Guest address of the scene object.
    auto object() const { return field<uint32_t, 52>(); }
};

// The guest address of the two records, or 0.
constexpr guest::ref<uint32_t> track_records{TRACK_RECORDS_WORD};
