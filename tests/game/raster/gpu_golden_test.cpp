// Pictures of many mixed packets, each hash taken once from a reviewed
// drawing: any change in the edge set-up, the walk, the collection or the
// fills that moves a pixel or an open bit shows here.
#include "game/raster/gpu_grid.h"
#include "kit/raster.h"

namespace raster_test {
namespace {

using RasterGolden = Raster;

// The surface with a margin wide enough for the unclipped lines, then the
// open masks of every tile.
uint64_t picture_hash()
{
    constexpr uint32_t margin = 320 * PITCH;
    std::span<const uint8_t> around = g_span(SURFACE - margin, size_t(PITCH) * SH + 2 * margin);
    uint64_t h = fnv(around.data(), around.size());
    for (const gpu_tile& t : G.tiles)
        h = fnv(reinterpret_cast<const uint8_t*>(&t.open), sizeof t.open, h);
    return h;
}

struct golden_case {
    const char* what;
    uint32_t seed;
    int viewport;        // selected while drawing; viewport 0 is a smaller rectangle
    uint32_t target_pad; // bytes the surface is moved by, to unalign it
    uint64_t hash;
};

TEST_F(RasterGolden, MixedFramesDrawTheirPinnedPictures)
{
    const golden_case cases[] = {
        {"whole surface", 7, 2, 0, 0x249512811fad75b6ull},
        {"smaller viewport", 11, 0, 0, 0x5ccec68a20005da9ull},
        {"unaligned surface", 13, 2, 2, 0xec69e9d5b1b6adceull},
    };
    for (const golden_case& k : cases) {
        g_fill(SURFACE - 320 * PITCH, 0, size_t(PITCH) * SH + 640 * PITCH);
        g_wr32(DISPLAY_TARGET, SURFACE + k.target_pad);
        call(A_VP_SETUP, {0, SW, SH, 37, 601, 23, 451});
        call(A_VP_SELECT, {uint32_t(k.viewport)});
        call(A_FRAME_BEGIN);
        next_packet = PACKETS;
        for (const bytes& b : mixed_frame(1500, k.seed))
            draw(b);
        EXPECT_EQ(picture_hash(), k.hash) << k.what << std::hex << " 0x" << picture_hash();
    }
}

} // namespace
} // namespace raster_test
