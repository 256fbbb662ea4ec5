// Arena data as the level files give it (ground-zone tile ranges, ramp tiles,
// route nodes with their links and the spawn list, any bytes) through the zone
// edits and the removal of an area's nodes: nothing is touched outside the
// tables they were handed.
#include "game/combat/world_objects.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Input: a zone byte, an edit byte, then the bytes spread over the ground
// block, the tiles and the node block in turn.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<uint8_t> ground(GRP_LAST_TILE + GRP_ZONES), tiles(RAMP_TILE_SIZE * RAMP_TILE_COUNT),
        nodes(ROUTE_NODES - ROUTE_COUNT + ROUTE_NODE_SIZE * 0x8000);
    size_t at = 2;
    for (std::vector<uint8_t>* v : {&ground, &tiles, &nodes}) {
        const size_t n = std::min(v->size(), size - at);
        memcpy(v->data(), data + at, n);
        at += n;
    }
    // Route graphs of a level's size keep each run short.
    int32_t count;
    memcpy(&count, nodes.data(), 4);
    count = int32_t(uint32_t(count) % 65);
    memcpy(nodes.data(), &count, 4);
    const zone_env env{tiles.data(), ground.data(), nodes.data()};
    const int32_t zone = int8_t(data[0]);
    if (data[1] & 1)
        gp_zone_tiles_raise(&env, zone, int16_t(data[1] << 4));
    else
        gp_zone_tiles_set(&env, zone, int16_t(data[1]));
    gp_area_nodes_remove(&env, zone);
    return 0;
}
