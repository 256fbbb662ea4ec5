// The route-node loader over a PTS file of any length and content: the first
// byte picks the arena, the rest is the file. Whatever it holds, every node
// then has at most four links, each to a node of the arena, so a reader that
// walks the links stays inside the node array.
#include "game/cars/spawn.h"
#include "game/combat/route_nodes.h"
#include "host/runtime/guest_mem.h"
#include "no_settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint32_t SCRATCH = 0x1000000;
const uint8_t* file_data;
size_t file_size;

uint32_t load(void*, uint32_t dest, const char*)
{
    return uint32_t(g_write(dest, file_data, file_size));
}

} // namespace

// A file cut short is told of under its name, which takes the data folder:
// the settings stay off, as in every target.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!rt_mem_reserved() && rt_mem_reserve() != 0)
        abort();
    if (size < 1)
        return 0;
    file_data = data + 1;
    file_size = size - 1;
    g_fill(ROUTE_NODES, 0xa5, PTS_NODES_BYTES); // an earlier arena's nodes
    const pts_load_ctx ctx = {ROUTE_NODE_COUNT, SPAWN_TABLE, ROUTE_NODES, SCRATCH, nullptr, load, nullptr};
    const int32_t index = data[0] % (PTS_PRESETS + 1);
    if (cb_pts_load(index, &ctx) != 0)
        return 0;
    const int32_t count = int32_t(g_rd32(ROUTE_NODE_COUNT));
    for (int32_t n = 0; n < ROUTE_NODES_MAX; n++) {
        const uint32_t node = ROUTE_NODES + ROUTE_NODE_SIZE * uint32_t(n);
        const int links = int8_t(g_rd8(node + 22));
        if (links < 0 || links > 4)
            abort();
        for (int k = 0; k < links; k++) {
            const int16_t link = int16_t(g_rd16(node + 10 + 2 * uint32_t(k)));
            if (link < 0 || link >= count)
                abort();
        }
    }
    return 0;
}
