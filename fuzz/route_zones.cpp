// Arena data as the level files give it (ground-zone tile ranges, ramp tiles,
// route nodes with their links and the spawn list, any bytes) through the zone
// edits and the removal of an area's nodes: nothing is touched outside the
// fields they edit.
#include "game/combat/world_objects.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The ramp tiles (225 of 28 bytes), the ground block, the route-node count,
// the spawn table and the route nodes lie one after another; the route nodes
// reach as far as 16-bit links can name.
constexpr uint32_t FROM = 0x4fb17c, GROUND = 0x4fca18, NODE_COUNT = 0x4fe1b0, SPAWNS = 0x4fe1b4, NODES = 0x4fe1e4;
constexpr uint32_t TO = NODES + 24 * 0x8000;

// The bytes an edit may change: the tiles' corner heights, the spawn list and
// its count, each node's links and link count.
bool editable(uint32_t a)
{
    if (a >= FROM && a < GROUND)
        return (a - FROM) % 28 >= 12 && (a - FROM) % 28 < 20;
    if (a >= SPAWNS && a < SPAWNS + 46)
        return a < SPAWNS + 30 || a == SPAWNS + 45;
    if (a >= NODES)
        return ((a - NODES) % 24 >= 10 && (a - NODES) % 24 < 22) || (a - NODES) % 24 == 22;
    return false;
}

} // namespace

// Input: a zone byte, an edit byte, then the bytes spread over the ground
// block, the tiles and the node block in turn.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = rt_mem_reserve() == 0;
    if (!ready || size < 2)
        return 0;
    g_fill(FROM, 0, TO - FROM);
    size_t at = 2;
    for (const auto& [from, bytes] : {std::pair<uint32_t, uint32_t>{GROUND, 6032},
                                      std::pair<uint32_t, uint32_t>{FROM, GROUND - FROM},
                                      std::pair<uint32_t, uint32_t>{NODE_COUNT, TO - NODE_COUNT}}) {
        const size_t n = std::min<size_t>(bytes, size - at);
        g_write(from, data + at, n);
        at += n;
    }
    // Route graphs of a level's size keep each run short.
    g_wr32(NODE_COUNT, g_rd32(NODE_COUNT) % 65);
    const std::vector<uint8_t> before(g_span(FROM, TO - FROM).begin(), g_span(FROM, TO - FROM).end());
    const int32_t zone = int8_t(data[0]);
    if (data[1] & 1)
        gp_zone_tiles_raise(zone, int16_t(data[1] << 4));
    else
        gp_zone_tiles_set(zone, int16_t(data[1]));
    gp_area_nodes_remove(zone);
    const auto after = g_span(FROM, TO - FROM);
    for (uint32_t i = 0; i < TO - FROM; i++)
        if (after[i] != before[i] && !editable(FROM + i))
            abort();
    return 0;
}
