#include "game/guest/regions.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace guest_regions_test {
namespace {

// A gameplay module's view of guest memory, which the spawn points read through:
// an access is served only where the table's one region holds all of it, and
// anything else stops the program.
TEST(GuestRegions, AnAccessIsServedOnlyWhollyInsideTheRegion)
{
    uint8_t memory[64] = {};
    const guest_region_table t{1, {{0x1000, 64, memory}}};
    const struct {
        uint32_t address, width;
        bool served;
    } cases[] = {
        {0x1000, 4, true},  {0x103c, 4, true},  {0x103f, 1, true},      {0x103d, 4, false},
        {0x0ffc, 4, false}, {0x0fff, 2, false}, {0x1040, 1, false},     {0xfffffffe, 4, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.address << " width " << k.width);
        if (k.served)
            EXPECT_EQ(gp_host(&t, k.address, k.width), memory + (k.address - 0x1000));
        else
            EXPECT_EXIT(gp_host(&t, k.address, k.width), testing::ExitedWithCode(4),
                        "outside the module's regions");
    }
}

// A table of no regions, a region without host memory, or a count past the
// one region the table holds: nothing more is served.
TEST(GuestRegions, OnlyTheOneCountedRegionWithHostMemoryServes)
{
    uint8_t memory[64] = {};
    const guest_region_table none{0, {{0x1000, 64, memory}}};
    EXPECT_EXIT(gp_host(&none, 0x1000, 4), testing::ExitedWithCode(4), "outside the module's regions");
    const guest_region_table no_host{1, {{0x1000, 64, nullptr}}};
    EXPECT_EXIT(gp_host(&no_host, 0x1000, 4), testing::ExitedWithCode(4), "outside the module's regions");
    const guest_region_table more{2, {{0x1000, 64, memory}}};
    EXPECT_EQ(gp_host(&more, 0x1010, 4), memory + 0x10);
    EXPECT_EXIT(gp_host(&more, 0x2000, 4), testing::ExitedWithCode(4), "outside the module's regions");
}

} // namespace
} // namespace guest_regions_test
