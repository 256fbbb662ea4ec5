/*
 * Writes route nodes and zone data into guest memory at fixed addresses, with each field at the
 * offset its record layout gives it.
 */
#include "kit/route.h"

#include "host/runtime/guest_mem.h"

namespace kit {

void write_route(const std::vector<route_point>& nodes)
{
    for (size_t i = 0; i < nodes.size(); i++) {
        const route_point& p = nodes[i];
        const uint32_t a = ROUTE_NODES + 24 * uint32_t(i);
        // Clearing the 24 bytes first leaves unused link slots at 0.
        g_fill(a, 0, 24);
        g_wr32(a, uint32_t(p.x));
        g_wr32(a + 4, uint32_t(p.z));
        g_wr16(a + 8, uint16_t(p.y));
        // A record has room for four links; further ones are not written, though the default count
        // below still includes them.
        for (size_t k = 0; k < p.links.size() && k < 4; k++) {
            g_wr16(a + 10 + 2 * uint32_t(k), uint16_t(p.links[k].first));
            g_wr8(a + 18 + uint32_t(k), uint8_t(p.links[k].second));
        }
        g_wr8(a + 22, uint8_t(p.link_count >= 0 ? p.link_count : int8_t(p.links.size())));
        g_wr8(a + 23, uint8_t(p.zone));
    }
    g_wr32(ROUTE_NODE_COUNT, uint32_t(nodes.size()));
}

void write_zone_pair(uint32_t table, int from, int to, int8_t value)
{
    // Rows of 35 zones, one byte each: from 2 to 3 is entry 73.
    g_wr8(ROUTE_ZONES + table + uint32_t(from * 35 + to), uint8_t(value));
}

void fill_zone_pairs(uint32_t table, int8_t value) { g_fill(ROUTE_ZONES + table, uint8_t(value), 35 * 35); }

void write_zone_box(int zone, int32_t x, int32_t z, int32_t floor, int32_t width, int32_t depth)
{
    const uint32_t r = ROUTE_ZONES + 12 + 12 * uint32_t(zone);
    g_wr32(r, uint32_t(x));
    g_wr32(r + 4, uint32_t(z));
    g_wr32(r + 8, uint32_t(floor));
    // Widths and depths are arrays of their own after the 35 corner records: 12 + 12 * 35 = 432,
    // and 432 + 4 * 35 = 572.
    g_wr32(ROUTE_ZONES + 432 + 4 * uint32_t(zone), uint32_t(width));
    g_wr32(ROUTE_ZONES + 572 + 4 * uint32_t(zone), uint32_t(depth));
}

} // namespace kit
