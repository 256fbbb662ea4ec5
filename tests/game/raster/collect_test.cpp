// The flat collection writes the pixels of each row as it takes its tiles
// when it safely can; the same frames through the collection followed by the
// fill over the whole list must leave the same target, masks and registers.
#include "game/raster/context.h"
#include "kit/raster.h"

#include <algorithm>
#include <cstring>

namespace raster_test {
namespace collect_test {
namespace {

using RasterCollect = Raster;

struct frame_result {
    std::vector<uint8_t> target;
    std::vector<uint64_t> open;
    gpu_regs regs;
};

TEST_F(RasterCollect, RowByRowFillMatchesTheFillAfterTheCollection)
{
    struct collect_case {
        const char* what;
        uint32_t seed;
        int viewport;
        uint32_t target; // the surface's address; the last one runs past the end of guest memory
    };
    const collect_case cases[] = {
        {"whole surface", 21, 2, SURFACE},
        {"smaller viewport, unaligned", 22, 0, SURFACE + 6},
        {"cut at the end of guest memory", 23, 2, GUEST_SIZE - 300 * PITCH - 2},
    };
    constexpr uint32_t margin = 32 * PITCH;
    for (const collect_case& k : cases) {
        auto run = [&](bool row_by_row) {
            const uint32_t from = k.target - margin;
            const uint32_t to = uint32_t(std::min<uint64_t>(GUEST_SIZE, k.target + uint64_t(PITCH) * SH + margin));
            g_fill(from, 0, to - from);
            g_wr32(DISPLAY_TARGET, k.target);
            call(GPU_VP_SETUP_AT, {0, SW, SH, 37, 601, 23, 451});
            if (!row_by_row)
                memset(G.vp_rows_own, 0, sizeof G.vp_rows_own);
            call(GPU_VP_SELECT_AT, {uint32_t(k.viewport)});
            call(GPU_FRAME_BEGIN_AT);
            next_packet = PACKETS;
            for (const bytes& b : mixed_frame(1500, k.seed))
                draw(b);
            frame_result f{std::vector<uint8_t>(to - from), {}, G.regs};
            g_read(from, f.target.data(), f.target.size());
            for (const gpu_tile& t : G.tiles)
                f.open.push_back(t.open);
            return f;
        };
        const frame_result a = run(true), b = run(false);
        EXPECT_TRUE(a.target == b.target) << k.what;
        EXPECT_TRUE(a.open == b.open) << k.what;
        EXPECT_EQ(a.regs.fill_count, b.regs.fill_count) << k.what;
        EXPECT_EQ(a.regs.row_min, b.regs.row_min) << k.what;
        EXPECT_EQ(a.regs.row_max, b.regs.row_max) << k.what;
        EXPECT_EQ(a.regs.touched, b.regs.touched) << k.what;
    }
}

// In a viewport wider than the grid a row's span, cut only at the viewport,
// runs on into the next row's first tiles: the collection takes them there
// first and again in their own row, and the fill draws what the second take
// leaves open. The rectangle's rows in those tiles are taken away; the rows
// below its bottom edge, which the first take left open, are drawn.
TEST_F(RasterCollect, TilesTakenTwiceAreDrawnAsTheSecondTakeLeavesThem)
{
    call(GPU_VP_SETUP_AT, {0, 1000, SH, 0, 999, 0, 479});
    call(GPU_VP_SELECT_AT, {0});
    call(GPU_FRAME_BEGIN_AT);
    draw(rect(RED24, 3, 101, 900, 110));
    const struct {
        int x, y;
        uint16_t want;
    } pixels[] = {
        {10, 102, RED}, {300, 103, RED}, // the rectangle's rows in its first tile row
        {10, 104, 0},   {40, 109, 0},    // its rows in the tiles taken twice
        {1, 105, RED},                   // left of its edge in the first of those tiles
        {10, 110, RED}, {40, 111, RED},  // below its bottom edge in those tiles
        {10, 100, 0},                    // above it
    };
    for (const auto& p : pixels)
        EXPECT_EQ(px(p.x, p.y), p.want) << p.x << ", " << p.y;
}

} // namespace
} // namespace collect_test
} // namespace raster_test
