// Arena route data in guest memory, as an arena's files leave it: route nodes
// with their links and zones, and the zone block's boxes and zone-to-zone
// tables that the computer drivers read.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace kit {

struct route_point {
    int32_t x, z;
    int16_t y;
    int8_t zone;
    std::vector<std::pair<int16_t, int8_t>> links; // node, speed class
    int8_t link_count = -1;                        // -1: the number of links
};

constexpr uint32_t ROUTE_NODES = 0x4fe1e4, ROUTE_NODE_COUNT = 0x4fe1b0, ROUTE_ZONES = 0x4fca18;
constexpr uint32_t ZONE_GATEWAY = 852, ZONE_NEXT = 2077, ZONE_FORCED = 3302, ZONE_AMBUSH = 4527, ZONE_ROTATED = 4562,
                   ZONE_KEEP_IN = 4632, ZONE_EDGE_CLASS = 4667;

// Writes the nodes and their count.
void write_route(const std::vector<route_point>& nodes);
// One entry of a zone-to-zone table (ZONE_GATEWAY, ZONE_NEXT or ZONE_FORCED).
void write_zone_pair(uint32_t table, int from, int to, int8_t value);
// Every entry of a zone-to-zone table.
void fill_zone_pairs(uint32_t table, int8_t value);
// A zone's box: low corner, floor height, width along x and depth along z.
void write_zone_box(int zone, int32_t x, int32_t z, int32_t floor, int32_t width, int32_t depth);

} // namespace kit
