#include "game/raster/context.h"

#include "kit/raster.h"

#include <cstring>
#include <random>

namespace raster_test {
namespace context_test {
namespace {

using RasterContext = Raster;

TEST_F(RasterContext, SyncInThenOutLeavesTheGuestRegistersAsTheyWere)
{
    std::mt19937 rng(7);
    for (const gpu_reg_row& row : REGS)
        for (int i = 0; i < row.size; i++)
            g_wr8(row.guest + i, uint8_t(rng()));
    g_wr32(0xc847e8, 0x00000010); // a pointer register below the tables
    g_wr32(0xc846e4, 0xfffffff0); // and one far above them
    std::vector<uint8_t> before;
    for (const gpu_reg_row& row : REGS)
        for (int i = 0; i < row.size; i++)
            before.push_back(g_rd8(row.guest + i));

    sync_in();
    EXPECT_EQ(G.regs.vp_off, int32_t(0x10 - GPU_VIEWPORTS));
    EXPECT_EQ(G.regs.prim_seq, g_rd32(0x4e85d4));
    EXPECT_EQ(memcmp(G.guest_regs_copy(), g_span(GPU_REGS_COPY, 256).data(), 256), 0);
    sync_out();

    std::vector<uint8_t> after;
    for (const gpu_reg_row& row : REGS)
        for (int i = 0; i < row.size; i++)
            after.push_back(g_rd8(row.guest + i));
    EXPECT_EQ(before, after);
}

TEST_F(RasterContext, TargetOutsideGuestMemoryLeavesNoRoom)
{
    for (uint32_t target : {0u, GUEST_SIZE, 0xffffffffu}) {
        g_wr32(DISPLAY_TARGET, target);
        sync_in();
        EXPECT_EQ(G.target_room, 0u) << target;
    }
    g_wr32(DISPLAY_TARGET, GUEST_SIZE - 2);
    sync_in();
    EXPECT_EQ(G.target_room, 2u);
}

TEST_F(RasterContext, EdgeSetupWorksOnTheContextsRecordsAtTheirGuestAddresses)
{
    const uint32_t points = 0x2000000;
    g_wr32(points, 512), g_wr32(points + 4, 512), g_wr32(points + 8, 3712), g_wr32(points + 12, 3712);
    call(A_EDGE_SETUP, {GPU_EDGES + 64 * 3, points, points + 8});
    EXPECT_EQ(G.edges[3].slope, 0xFFFF);
    EXPECT_EQ(G.edges[3].end_tile, 14 * 84 + 14);
    EXPECT_EQ(g_rd32(GPU_EDGES + 64 * 3 + 4), 0u); // not copied to the guest

    gpu_edge edges[9];
    memcpy(edges, G.edges, sizeof edges);
    call(A_EDGE_SETUP, {GPU_EDGES + 65, points, points + 8});
    EXPECT_EQ(memcmp(edges, G.edges, sizeof edges), 0);
    EXPECT_EQ(g_rd32(GPU_EDGES + 65 + 4), 0xFFFFu); // slope, in the guest's own record
    EXPECT_EQ(g_rd32(GPU_EDGES + 65 + 48), 14u * 84 + 14);
}

TEST_F(RasterContext, ColourAdaptersReadThePixelMode)
{
    EXPECT_EQ(call(A_RGB, {0xFF}), 0xF800u); // (r, 0, 0)
    EXPECT_EQ(call(A_RGB24, {0x00FF00}), 0x07E0u);
    g_wr8(GPU_PIXEL_MODE, 0);
    EXPECT_EQ(call(A_RGB24, {0xFFFFFF}), 0x7FFFu);
}

TEST_F(RasterContext, DispatchWithoutAnArgumentDrawsThePacketAtGuestZero)
{
    const bytes line = flat(0x40, RED24, {{7, 9}, {7, 9}});
    g_write(0, line.data(), line.size());
    EXPECT_EQ(call(GPU_DISPATCH_AT), 0u);
    EXPECT_EQ(px(7, 9), RED);
}

} // namespace
} // namespace context_test
} // namespace raster_test
