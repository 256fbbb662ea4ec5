#include "game/raster/fill.h"

#include "game/raster/tile_grid.h"
#include "kit/raster.h"

#include <cstring>
#include <vector>

namespace raster_test {
namespace fill_test {
namespace {

using RasterFill = Raster;

// A new primitive whose outline is the rectangle from (x0, y0) to (x1, y1),
// its tiles marked and waiting for a fill.
void outline_rectangle(int x0, int y0, int x1, int y1)
{
    G.regs.prim_seq++;
    G.regs.touched = 0;
    G.regs.fill_count = 0;
    G.regs.row_min = 1000;
    G.regs.row_max = 0;
    const gpu_point outline[4] = {gpu_subpixel(x0, y0), gpu_subpixel(x1, y0), gpu_subpixel(x1, y1),
                                  gpu_subpixel(x0, y1)};
    gpu_walk_outline(G, outline, 4);
}

// With four different colour lanes the fill shows how it stores: whole rows
// as the lanes in order, pixel pairs as the first lane word, single pixels
// as its low half.
TEST_F(RasterFill, PatternLanesOfTheFlatFill)
{
    outline_rectangle(3, 0, 21, 8);
    G.regs.fill_word = 0xDDDDCCCCBBBBAAAAull;
    gpu_flat_collect(G);
    const uint16_t row[24] = {0,      0,      0,      0xAAAA, 0xAAAA, 0xBBBB, 0xAAAA, 0xBBBB,
                              0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD,
                              0xAAAA, 0xBBBB, 0xAAAA, 0xBBBB, 0xAAAA, 0,      0,      0};
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 24; x++)
            ASSERT_EQ(px(x, y), y < 8 ? row[x] : 0) << x << ", " << y;
}

// A target whose room ends inside a tile's last row: the rows before it are
// written whole, the last one up to the room's end and not a byte past it.
TEST_F(RasterFill, ATileRunningPastTheTargetsRoomStopsAtItsEnd)
{
    std::vector<uint8_t> target(8 * PITCH, 0xAB);
    uint8_t* const saved = G.target;
    const uint64_t saved_room = G.target_room;
    G.target = target.data();
    G.target_room = 7 * PITCH + 8; // row 7: pixels 0..3 inside, 4..7 past the end
    outline_rectangle(0, 0, 8, 8);
    G.regs.fill_word = 0x1234123412341234ull;
    gpu_flat_collect(G);
    G.target = saved;
    G.target_room = saved_room;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint16_t v;
            memcpy(&v, &target[size_t(y) * PITCH + 2 * size_t(x)], 2);
            EXPECT_EQ(v, y < 7 || x < 4 ? 0x1234 : 0xABAB) << x << ", " << y;
        }
}

// The game's own call of the collection, through its entry, works on the
// native context itself: the tiles it takes stay counted in the guest's
// registers for the fill, and the walk's marks are cleared.
TEST_F(RasterFill, TheBoundCollectionCountsItsTilesInTheGuestsRegisters)
{
    outline_rectangle(3, 0, 21, 8);
    G.regs.fill_word = 0xDDDDCCCCBBBBAAAAull;
    sync_out();
    call(0x4af694);
    EXPECT_EQ(g_rd32(0xc847cc), 3u);
    EXPECT_EQ(G.marked_count, 0);
    EXPECT_EQ(px(3, 0), 0xAAAA);
    EXPECT_EQ(px(20, 7), 0xAAAA);
}

// The tile store writes exactly the pixels whose bits are set, with either
// form of it, whatever the masks (runs, gaps, whole and empty rows).
TEST(RasterTileStore, WritesExactlyTheDrawnPixels)
{
    constexpr int64_t rb = 40;
    uint32_t s = 99;
    for (int i = 0; i < 3000; i++) {
        s = s * 1664525u + 1013904223u;
        uint64_t draw = uint64_t(s) << 32;
        s = s * 1664525u + 1013904223u;
        draw |= s;
        if (i % 3 == 1)
            draw &= draw >> (i % 7); // fewer bits and longer gaps
        if (i < 2)
            draw = i ? ~uint64_t(0) : 0;
        uint8_t expect[8 * rb], fast[8 * rb], portable[8 * rb];
        memset(expect, 0xAB, sizeof expect);
        for (int b = 0; b < 64; b++)
            if (draw >> b & 1) {
                expect[(b / 8) * rb + 2 * (b % 8)] = 0x34;
                expect[(b / 8) * rb + 2 * (b % 8) + 1] = 0x12;
            }
        memset(fast, 0xAB, sizeof fast);
        memset(portable, 0xAB, sizeof portable);
        gpu_put_tile(fast, rb, draw, 0x1234123412341234ull);
        gpu_put_tile_portable(portable, rb, draw, 0x1234123412341234ull);
        ASSERT_EQ(memcmp(fast, expect, sizeof expect), 0) << std::hex << draw;
        ASSERT_EQ(memcmp(portable, expect, sizeof expect), 0) << std::hex << draw;
    }
}

} // namespace
} // namespace fill_test
} // namespace raster_test
