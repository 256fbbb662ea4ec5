/*
 * Checks the border between the rasterizer's native context G and the guest's memory. Two tests
 * pin the addresses, widths and order of the register table to literal values. The others start
 * from guest words, run sync_in or a bound entry point, and look at G, at guest memory or at the
 * drawn pixel. Registers travel from the guest to G in sync_in and back in sync_out, while edge
 * records are worked on in G directly.
 */
#include "game/raster/context.h"

#include "kit/raster.h"

#include <cstring>
#include <random>

namespace raster_test {
namespace context_test {
namespace {

using RasterContext = Raster;

// The rasterizer's guest words and entry points, pinned whole.
TEST(RasterRegisters, TheGuestWordsWhole)
{
    // The first of each pair is the constant in use and the second its literal value, so a changed
    // constant fails here. A failure prints the pair's index.
    const std::pair<uint32_t, uint32_t> words[] = {
        {GPU_VIEWPORTS, 0xc7fa60}, {GPU_REGS_COPY, 0xc84668}, {GPU_REGS_COPY_BYTES, 256}, {GPU_EDGES, 0xbe5f10},
        {DISPLAY_TARGET, 0xa04674}, {DISPLAY_PITCH, 0xa04670}, {GPU_PIXEL_MODE, 0xa2dba5},
        {TEXTURE_PAGE_TABLE, 0xa30c48}, {TEXTURE_PAGE_TABLE_BYTES, 0x6000}, {GPU_LIGHTS, 0xc85c68},
        {GPU_LIGHTS_COUNT, 0x10000}, {GPU_FOG_FILL_FLAG, 0x4e85f4}, {GPU_LIT_FLAG, 0x4e82cc},
        {GPU_REG_ROWS, 53}, {GPU_NOISE_BYTES, 1024}, {GPU_INIT_AT, 0x4ad360}, {GPU_VP_SETUP_AT, 0x4ad3d4},
        {GPU_VP_SELECT_AT, 0x4ad5e0}, {GPU_SET_PITCH_AT, 0x4ad760}, {GPU_FRAME_BEGIN_AT, 0x4ad848},
        {GPU_DISPATCH_AT, 0x4ad874},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// The register rows in the game's order: each register's guest address, its
// width, whether it holds a pointer into the tables, and the field it fills.
TEST(RasterRegisters, TheRowsWhole)
{
    struct row {
        uint32_t guest;
        int size, pointer;
        size_t field;
    };
    const row rows[] = {
        {0xc84668, 8, 0, offsetof(gpu_regs, fill_word)}, {0xc846f0, 4, 0, offsetof(gpu_regs, row_pixels)},
        {0xc846a0, 4, 0, offsetof(gpu_regs, row_bytes)}, {0xc84694, 4, 0, offsetof(gpu_regs, row_bytes_m16)},
        {0xc84688, 4, 0, offsetof(gpu_regs, pitch_div4)}, {0xc84690, 4, 0, offsetof(gpu_regs, pitch_div8)},
        {0xc846b4, 4, 0, offsetof(gpu_regs, row_pixels_m8)}, {0xc8469c, 4, 0, offsetof(gpu_regs, row_pixels_x4)},
        {0xc84698, 4, 0, offsetof(gpu_regs, row_pixels_x8)}, {0xc846c8, 4, 0, offsetof(gpu_regs, fill_pair)},
        {0xc847c8, 4, 0, offsetof(gpu_regs, colour_rgb)}, {0xc8480e, 2, 0, offsetof(gpu_regs, colour16)},
        {0xc8480c, 2, 0, offsetof(gpu_regs, halve_mask)}, {0xc847c4, 4, 0, offsetof(gpu_regs, row_min)},
        {0xc847f8, 4, 0, offsetof(gpu_regs, row_max)}, {0xc84704, 4, 0, offsetof(gpu_regs, touched)},
        {0xc847cc, 4, 0, offsetof(gpu_regs, fill_count)}, {0xc847fc, 4, 0, offsetof(gpu_regs, overlay_count)},
        {0x4e85d4, 4, 0, offsetof(gpu_regs, prim_seq)}, {0x4e85ec, 4, 0, offsetof(gpu_regs, frame_parity)},
        {0xc847d0, 4, 0, offsetof(gpu_regs, vp_index)}, {0xc847e8, 4, 1, offsetof(gpu_regs, vp_off)},
        {0xc846e4, 4, 1, offsetof(gpu_regs, vp_flags_off)}, {0xc846e0, 4, 1, offsetof(gpu_regs, vp_rows_off)},
        {0x4e85c4, 4, 0, offsetof(gpu_regs, pattern_mode)}, {0x4e85c0, 4, 0, offsetof(gpu_regs, pattern_mode_b)},
        {0xc846d8, 4, 0, offsetof(gpu_regs, tex_flags)}, {0xc846f8, 4, 0, offsetof(gpu_regs, tex_base)},
        {0xc846bc, 4, 0, offsetof(gpu_regs, tex_clut)}, {0xc8474c, 4, 0, offsetof(gpu_regs, tex_width)},
        {0xc84748, 4, 0, offsetof(gpu_regs, tex_height)}, {0xc84724, 4, 0, offsetof(gpu_regs, tex_shift_u)},
        {0xc846c4, 4, 0, offsetof(gpu_regs, tex_log2w)}, {0xc846dc, 4, 0, offsetof(gpu_regs, tex_log2w_b)},
        {0xc846ec, 4, 0, offsetof(gpu_regs, tex_wmax)}, {0xc846e8, 4, 0, offsetof(gpu_regs, tex_vmax)},
        {0xc846c0, 4, 0, offsetof(gpu_regs, tex_umask)}, {0xc846b0, 4, 0, offsetof(gpu_regs, tex_vmask)},
        {0xc84684, 4, 0, offsetof(gpu_regs, du_dx)}, {0xc84680, 4, 0, offsetof(gpu_regs, du_dy)},
        {0xc84678, 4, 0, offsetof(gpu_regs, dv_dx)}, {0xc8467c, 4, 0, offsetof(gpu_regs, dv_dy)},
        {0xc847f0, 4, 0, offsetof(gpu_regs, du_dx8)}, {0xc847ec, 4, 0, offsetof(gpu_regs, du_dy8)},
        {0xc847d4, 4, 0, offsetof(gpu_regs, dv_dx8)}, {0xc847d8, 4, 0, offsetof(gpu_regs, dv_dy8)},
        {0xc8471c, 4, 0, offsetof(gpu_regs, ref_x)}, {0xc84728, 4, 0, offsetof(gpu_regs, ref_y)},
        {0xc8473c, 4, 0, offsetof(gpu_regs, ref_u)}, {0xc8472c, 4, 0, offsetof(gpu_regs, ref_v)},
        {0x4e85f8, 4, 0, offsetof(gpu_regs, depth_cue)}, {0x4e861c, 4, 0, offsetof(gpu_regs, low_detail)},
        {0xa2dba5, 1, 0, offsetof(gpu_regs, pixel_mode)},
    };
    // The counts must agree before the loop, which indexes REGS by this table's length and would
    // otherwise run past its end or leave rows unchecked.
    ASSERT_EQ(std::size(rows), size_t(GPU_REG_ROWS));
    for (size_t i = 0; i < std::size(rows); i++) {
        EXPECT_EQ(REGS[i].guest, rows[i].guest) << i;
        EXPECT_EQ(REGS[i].size, rows[i].size) << i;
        // Pointer is 1 for just the three viewport registers, vp_off, vp_flags_off and
        // vp_rows_off, which G keeps as offsets instead of guest addresses.
        EXPECT_EQ(REGS[i].pointer, rows[i].pointer) << i;
        EXPECT_EQ(REGS[i].offset, rows[i].field) << i;
    }
}

TEST_F(RasterContext, SyncInThenOutLeavesTheGuestRegistersAsTheyWere)
{
    // The fixed seed gives the same register bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (const gpu_reg_row& row : REGS)
        for (int i = 0; i < row.size; i++)
            g_wr8(row.guest + i, uint8_t(rng()));
    // These two overwrite random bytes and must come before the snapshot below, which has to hold
    // what sync_in will read. Neither points into the tables, so they show that a wild pointer
    // also survives the round trip.
    g_wr32(0xc847e8, 0x00000010); // a pointer register below the tables
    g_wr32(0xc846e4, 0xfffffff0); // and one far above them
    std::vector<uint8_t> before;
    for (const gpu_reg_row& row : REGS)
        for (int i = 0; i < row.size; i++)
            before.push_back(g_rd8(row.guest + i));

    sync_in();
    // The offset is taken from GPU_VIEWPORTS and wraps: 0x10 - 0xc7fa60 is -0xc7fa50 as a signed
    // number. Adding the base again in 32 bits gives back 0x10, which is why no range check is
    // needed for the way out.
    EXPECT_EQ(G.regs.vp_off, int32_t(0x10 - GPU_VIEWPORTS));
    EXPECT_EQ(G.regs.prim_seq, g_rd32(0x4e85d4));
    // Besides the single registers, sync_in takes the 256-byte register block whole.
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
    // Zero counts as no target, GUEST_SIZE is the first address past the end, and 0xffffffff would
    // wrap if a length were added to it in 32 bits.
    for (uint32_t target : {0u, GUEST_SIZE, 0xffffffffu}) {
        g_wr32(DISPLAY_TARGET, target);
        // The room is worked out in sync_in, so a new target has no effect on G until it runs.
        sync_in();
        EXPECT_EQ(G.target_room, 0u) << target;
    }
    g_wr32(DISPLAY_TARGET, GUEST_SIZE - 2);
    sync_in();
    // Room is counted in bytes from the target to the end of guest memory, so two are left here.
    EXPECT_EQ(G.target_room, 2u);
}

TEST_F(RasterContext, EdgeSetupWorksOnTheContextsRecordsAtTheirGuestAddresses)
{
    const uint32_t points = 0x2000000;
    // Two points of two words each, x then y. The edge runs 3200 units both across and down, an
    // exact diagonal.
    g_wr32(points, 512), g_wr32(points + 4, 512), g_wr32(points + 8, 3712), g_wr32(points + 12, 3712);
    for (uint32_t k : {0u, 3u, 8u}) { // the first, a middle and the last of the nine
        call(A_EDGE_SETUP, {GPU_EDGES + 64 * k, points, points + 8});
        // Equal runs give a slope of 0xFFFF, one less than 0x10000.
        EXPECT_EQ(G.edges[k].slope, 0xFFFF) << k;
        // A tile's number is its row times 84 plus its column. The end, 3712 / 256 = 14.5, lies in
        // tile 14 on both axes, giving 1190.
        EXPECT_EQ(G.edges[k].end_tile, 14 * 84 + 14) << k;
        EXPECT_EQ(g_rd32(GPU_EDGES + 64 * k + 4), 0u) << k; // not copied to the guest
    }
    // Past the ninth, a record of the guest's own.
    call(A_EDGE_SETUP, {GPU_EDGES + 64 * 9, points, points + 8});
    // Records are 64 bytes apart and the context holds nine, 0 to 8. Index 9 falls outside them,
    // so the result goes to guest memory, with the slope at byte 4.
    EXPECT_EQ(g_rd32(GPU_EDGES + 64 * 9 + 4), 0xFFFFu);

    gpu_edge edges[9];
    memcpy(edges, G.edges, sizeof edges);
    // One byte into record 1, this address lies within the nine records' range but starts none of
    // them. It must be treated as plain guest memory and leave all of G.edges as it was.
    call(A_EDGE_SETUP, {GPU_EDGES + 65, points, points + 8});
    EXPECT_EQ(memcmp(edges, G.edges, sizeof edges), 0);
    EXPECT_EQ(g_rd32(GPU_EDGES + 65 + 4), 0xFFFFu); // slope, in the guest's own record
    EXPECT_EQ(g_rd32(GPU_EDGES + 65 + 48), 14u * 84 + 14);
}

TEST_F(RasterContext, ColourAdaptersReadThePixelMode)
{
    // In the mode the fixture leaves set, red fills the top five bits and green the middle six.
    EXPECT_EQ(call(A_RGB, {0xFF}), 0xF800u); // (r, 0, 0)
    EXPECT_EQ(call(A_RGB24, {0x00FF00}), 0x07E0u);
    // Mode 0 packs five bits for each colour, so white becomes 0x7FFF with the top bit clear. The
    // mode is written to guest memory without a sync_in, so the adapter has to read it there.
    g_wr8(GPU_PIXEL_MODE, 0);
    EXPECT_EQ(call(A_RGB24, {0xFFFFFF}), 0x7FFFu);
}

TEST_F(RasterContext, DispatchWithoutAnArgumentDrawsThePacketAtGuestZero)
{
    // Both ends are the same point, so the line covers the one pixel checked below.
    const bytes line = flat(0x40, RED24, {{7, 9}, {7, 9}});
    g_write(0, line.data(), line.size());
    // With no argument given the packet address is taken as 0, which is a readable guest address
    // here and not a null to be refused.
    EXPECT_EQ(call(GPU_DISPATCH_AT), 0u);
    EXPECT_EQ(px(7, 9), RED);
}

} // namespace
} // namespace context_test
} // namespace raster_test
