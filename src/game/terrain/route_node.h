// The arena's route nodes and start points where the game keeps them: the
// graph the computer drivers steer on, loaded from the arena's PTS file.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// One node of the route graph (the game's route_node). Links are packed: the
// first link count are valid.
struct route_node_record : guest::record<route_node_record, 24> {
    using record::record;
    static constexpr uint32_t array = 0x4fe1e4;
    static constexpr int count = 140;
    static constexpr route_node_record at(int32_t i) { return guest::element<route_node_record>(array, i); }

    auto x() const { return field<int32_t, 0>(); }
    // The second horizontal coordinate.
    auto y() const { return field<int32_t, 4>(); }
    auto floor_height() const { return field<int16_t, 8>(); }
    // Indexes of neighbouring nodes.
    auto links() const { return fields<int16_t, 10, 4>(); }
    // Speed class of each link.
    auto link_speeds() const { return fields<int8_t, 18, 4>(); }
    auto link_count() const { return field<int8_t, 22>(); }
    auto zone() const { return field<uint8_t, 23>(); }
};

// The start points: route-node indexes, their taken flags and their count
// (read signed where a spawn list is walked).
struct spawn_table_record : guest::record<spawn_table_record, 46> {
    using record::record;
    auto nodes() const { return fields<int16_t, 0, 15>(); }
    auto taken() const { return fields<uint8_t, 30, 15>(); }
    auto count() const { return field<int8_t, 45>(); }
};

// fixed globals read elsewhere
constexpr guest::ref<uint32_t> route_node_count{0x4fe1b0};
