// The store replay over the game's code as data: the first two bytes give the
// length of the warps set-up's code, which follows them; the rest is the
// collapse reset's. Neither the replay nor the tables it yields reach outside
// those bytes.
#include "game/combat/world_tables.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
volatile uint32_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0x10000)
        return 0;
    const size_t warps = data[0] | size_t(data[1]) << 8;
    const size_t rest = size - 2;
    const uint32_t first = uint32_t(warps < rest ? warps : rest);
    pe_image pe{data, size, 0x400000, 2, {}};
    pe.sections[0] = {WT_WARPS_SETUP, first, 2};
    pe.sections[1] = {WT_COLLAPSE_RESET, uint32_t(rest - first), uint32_t(2 + first)};
    auto w = std::make_unique<wt_warps>();
    auto c = std::make_unique<wt_collapse>();
    char msg[WT_MESSAGE];
    uint32_t probe = 0;
    if (warps_table_extract(&pe, w.get(), msg, sizeof msg) == 0) {
        uint8_t records[WT_WARPS_BYTES] = {};
        for (int e = -1; e <= 10; e++)
            probe += uint32_t(world_warps_setup(records, e, w.get())) + records[uint32_t(e + 1) * 9 % WT_WARPS_BYTES];
    } else {
        probe += uint8_t(msg[0]);
    }
    if (collapse_table_extract(&pe, c.get(), msg, sizeof msg) == 0) {
        uint8_t block[WT_SECTIONS_BYTES] = {};
        world_collapse_reset(block, c.get());
        probe += block[c->first_count] + block[c->second_count];
    } else {
        probe += uint8_t(msg[0]);
    }
    sink = probe;
    return 0;
}
