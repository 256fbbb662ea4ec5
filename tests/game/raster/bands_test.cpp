// A batch of packets drawn by several threads, each the tiles of its own
// band of rows, leaves the picture, the open masks and the registers that one
// thread leaves, byte for byte: the pinned golden scenes with 1, 2, 3 and 8
// threads, at the game's size and at internal scale 3.
#include "game/raster/bands.h"
#include "game/raster/internal_scale.h"
#include "host/runtime/settings.h"
#include "kit/raster_scene.h"

#include <string>

namespace raster_test {
namespace bands_test {
namespace {

struct RasterBands : Raster {
    void SetUp() override
    {
        Raster::SetUp();
        scene_setup();
    }
    void TearDown() override
    {
        gpu_set_threads(0);
        gpu_stop_workers();
        qol_gpu_reset();
        settings_reset();
        Raster::TearDown();
    }

    // The packets through one batch, as the ordering table's flush hands them over.
    void draw_batch(const std::vector<bytes>& packets)
    {
        next_packet = PACKETS;
        gpu_batch batch{};
        for (const bytes& b : packets) {
            const uint32_t at = place(b);
            if (!gpu_batch_dispatch(batch, at))
                call(GPU_DISPATCH_AT, {at});
        }
        gpu_batch_end(batch);
    }
};

// The surface (with a margin for the unclipped lines) and the open masks, as
// the golden tests hash them.
uint64_t picture_hash(uint32_t margin)
{
    const size_t n = size_t(PITCH) * SH + 2 * margin;
    uint64_t h = fnv(g_span(SURFACE - margin, n).data(), n);
    for (const gpu_tile& t : G.tiles)
        h = fnv(reinterpret_cast<const uint8_t*>(&t.open), sizeof t.open, h);
    return h;
}

// The same with the registers' guest bytes, but for the packet count and the
// frame parity, which go on from one drawing to the next.
uint64_t frame_hash()
{
    uint64_t h = picture_hash(320 * PITCH);
    for (const gpu_reg_row& row : REGS)
        if (row.guest != 0x4e85d4 && row.guest != 0x4e85ec)
            h = fnv(g_span(row.guest, row.size).data(), row.size, h);
    return h;
}

TEST_F(RasterBands, GoldenScenesDrawTheSameWithAnyNumberOfThreads)
{
    struct scene_case {
        const char* name;
        bool textured;
        uint32_t seed;
        int viewport;
        uint32_t low_detail, fog_fill;
        uint64_t golden; // the picture's hash as the one-packet-at-a-time golden tests pin it
    };
    const scene_case cases[] = {
        {"mixed", false, 7, 2, 0, 0, 0x249512811fad75b6ull},
        {"mixed in a smaller viewport", false, 11, 0, 0, 0, 0x5ccec68a20005da9ull},
        {"scene", true, 5, 2, 0, 0, 0x446e01c2d63a8c99ull},
        {"scene_low_detail", true, 5, 2, 1, 0, 0x868a019466d1626cull},
        {"scene_fog_fill", true, 9, 2, 0, 1, 0xf378d7ee5fb31a3aull},
    };
    for (const scene_case& k : cases) {
        uint64_t one = 0;
        // 0: as many as the rasterizer chooses, after a batch of the same scene.
        for (int threads : {1, 0, 2, 3, 8}) {
            gpu_set_threads(threads);
            g_fill(SURFACE - 320 * PITCH, 0, size_t(PITCH) * SH + 640 * PITCH);
            g_wr32(0x4e861c, k.low_detail);
            g_wr32(0x4e85f4, k.fog_fill);
            call(GPU_VP_SETUP_AT, {0, SW, SH, 37, 601, 23, 451});
            call(GPU_VP_SELECT_AT, {uint32_t(k.viewport)});
            call(GPU_FRAME_BEGIN_AT);
            draw_batch(k.textured ? in_draw_order(textured_scene(3000, k.seed)) : mixed_frame(1500, k.seed));
            for (const gpu_tile& t : G.tiles)
                ASSERT_EQ(t.cover, ~uint64_t(0)) << k.name << ", " << threads << " threads";
            // The mixed frames' golden pictures take in the margin, the scenes' do not.
            EXPECT_EQ(picture_hash(k.textured ? 0 : 320 * PITCH), k.golden) << k.name << ", " << threads << " threads";
            const uint64_t h = frame_hash();
            if (threads == 1)
                one = h;
            EXPECT_EQ(h, one) << k.name << ", " << threads << " threads";
        }
    }
}

// At the game's size a batch takes the bands, unless a number of threads was
// asked for, only when the batch before it had at least 256 packets and half
// of them or more were 3D polygons.
TEST_F(RasterBands, AtTheGamesSizeTheBandsTakeABatchAfterOneMostlyOf3DPolygons)
{
    if (gpu_threads() < 2)
        GTEST_SKIP() << "one core: one thread draws every batch";
    struct count_case {
        int polygons, others;
        bool bands;
    };
    const count_case cases[] = {
        {300, 0, true},  {128, 128, true}, {127, 129, false},
        {255, 0, false}, {0, 3000, false}, {1000, 999, true},
    };
    call(GPU_VP_SELECT_AT, {2});
    call(GPU_FRAME_BEGIN_AT);
    for (const count_case& k : cases) {
        gpu_jobs<gpu_grid_native> jobs;
        gpu_jobs_count(jobs, k.polygons + k.others, k.polygons);
        EXPECT_EQ(gpu_jobs_begin(G, jobs), k.bands) << k.polygons << " of " << k.polygons + k.others;
        // The next batch counts afresh.
        EXPECT_FALSE(gpu_jobs_begin(G, jobs)) << k.polygons << " of " << k.polygons + k.others;
    }
}

// A batch of more packets than the workers' jobs hold at once is drawn in
// several rounds, each begun while the packets are still being set up.
TEST_F(RasterBands, ABatchPastTheJobsRoomDrawsTheSameWithAnyNumberOfThreads)
{
    std::vector<bytes> packets;
    for (uint32_t i = 0; i < 9000; i++) {
        const int x = int(i * 37 % 600) + 10, y = int(i * 53 % 440) + 10;
        packets.push_back(flat(0x20, i * 2654435761u >> 8, {{x, y}, {x + 6, y + 2}, {x + 1, y + 7}}));
    }
    uint64_t one = 0;
    for (int threads : {1, 2, 4}) {
        gpu_set_threads(threads);
        g_fill(SURFACE - 320 * PITCH, 0, size_t(PITCH) * SH + 640 * PITCH);
        call(GPU_VP_SELECT_AT, {2});
        call(GPU_FRAME_BEGIN_AT);
        draw_batch(packets);
        const uint64_t h = frame_hash();
        if (threads == 1)
            one = h;
        EXPECT_EQ(h, one) << threads << " threads";
    }
}

// A sprite whose texels or colour row lie where the batch's jobs write is not
// kept: the jobs before it are drawn first, else it could read them half drawn.
TEST_F(RasterBands, ASpriteThatReadsWhereTheJobsWriteIsNotKept)
{
    struct read_case {
        const char* name;
        uint32_t texels, clut;
        bool kept;
    };
    const read_case cases[] = {
        {"texels and colours apart", TEXELS + 0x80000, CLUTS + 0x8000, true},
        {"texels in the surface", SURFACE + 200 * PITCH, CLUTS + 0x8000, false},
        {"colours in the surface", TEXELS + 0x80000, SURFACE + 300 * PITCH, false},
    };
    gpu_set_threads(4);
    call(GPU_VP_SELECT_AT, {2});
    call(GPU_FRAME_BEGIN_AT);
    for (const read_case& k : cases) {
        texture_page(2, k.texels, 64, 64, k.clut);
        gpu_jobs<gpu_grid_native> jobs;
        ASSERT_TRUE(gpu_jobs_begin(G, jobs)) << k.name;
        const bytes packet = sprite(20, 10, 16, 16, 2);
        gpu_draw d;
        int32_t result = 0;
        EXPECT_EQ(gpu_defer(G, &S3, nullptr, packet.data(), jobs, gpu_jobs_footprint(G), d, result), k.kept)
            << k.name;
        gpu_draw_jobs(G, &S3, jobs);
    }
}

// At internal scale 3 the scaled picture, composed with the game's, and the
// game's own surface are drawn by the bands as by one thread.
TEST_F(RasterBands, ScaledSceneComposesTheSameWithAnyNumberOfThreads)
{
    env.set("KX5_INTERNAL_SCALE", "3");
    settings_reset();
    qol_gpu_reset();
    call(GPU_INIT_AT);
    call(GPU_SET_PITCH_AT, {PITCH});
    call(GPU_VP_SETUP_AT, {0, SW, SH, 8, SW - 9, 8, SH - 41});
    uint64_t one = 0;
    for (int threads : {1, 2, 3, 8}) {
        gpu_set_threads(threads);
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        call(GPU_VP_SELECT_AT, {2});
        call(GPU_FRAME_BEGIN_AT);
        call(GPU_VP_SELECT_AT, {0});
        draw_batch(in_draw_order(textured_scene(3000, 21)));
        int32_t w = 0, h = 0, pitch = 0;
        const uint16_t* frame = qol_gpu_compose(reinterpret_cast<const uint16_t*>(g_span(SURFACE, 1).data()), SW,
                                                SH, PITCH, &w, &h, &pitch);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(w, 3 * SW);
        const uint64_t hash = fnv(reinterpret_cast<const uint8_t*>(frame), size_t(pitch) * size_t(h), frame_hash());
        if (threads == 1)
            one = hash;
        EXPECT_EQ(hash, one) << threads << " threads";
    }
}

} // namespace
} // namespace bands_test
} // namespace raster_test
