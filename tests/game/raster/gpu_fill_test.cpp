#include "game/raster/gpu_fill.h"

#include "game/raster/gpu_grid.h"
#include "raster_fixture.h"

namespace raster_test {
namespace {

using RasterFill = Raster;

// With four different colour lanes the fill shows how it stores: whole rows
// as the lanes in order, pixel pairs as the first lane word, single pixels
// as its low half.
TEST_F(RasterFill, PatternLanesOfTheFlatFill)
{
    G.regs.prim_seq++;
    G.regs.touched = 0;
    G.regs.fill_count = 0;
    G.regs.row_min = 1000;
    G.regs.row_max = 0;
    const gpu_point outline[4] = {gpu_subpixel(3, 0), gpu_subpixel(21, 0), gpu_subpixel(21, 8), gpu_subpixel(3, 8)};
    gpu_walk_outline(G, outline, 4);
    G.regs.fill_word = 0xDDDDCCCCBBBBAAAAull;
    gpu_flat_collect(G);
    const uint16_t row[24] = {0,      0,      0,      0xAAAA, 0xAAAA, 0xBBBB, 0xAAAA, 0xBBBB,
                              0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD,
                              0xAAAA, 0xBBBB, 0xAAAA, 0xBBBB, 0xAAAA, 0,      0,      0};
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 24; x++)
            ASSERT_EQ(px(x, y), y < 8 ? row[x] : 0) << x << ", " << y;
}

} // namespace
} // namespace raster_test
