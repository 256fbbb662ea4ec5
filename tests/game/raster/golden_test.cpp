// Pictures of many mixed packets, each hash taken once from a reviewed
// drawing: any change in the edge set-up, the walk, the collection or the
// fills that moves a pixel or an open bit shows here.
#include "game/raster/tile_grid.h"
#include "kit/picture.h"
#include "kit/raster.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace raster_test {
namespace golden_test {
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

// When the hash differs, the picture drawn is written to the tests' output
// folder under a name that carries both hashes, so it can be looked at; the
// text says where.
std::string kept_picture(const golden_case& k, uint64_t got)
{
    if (got == k.hash)
        return "";
    char hashes[64];
    snprintf(hashes, sizeof hashes, "-expected-%016llx-got-%016llx", (unsigned long long)k.hash,
             (unsigned long long)got);
    std::string name = std::string("gpu_golden-") + k.what + hashes;
    for (char& c : name)
        c = c == ' ' ? '_' : c;
    std::string path = kit::write_rgb565_bmp(name, g_span(SURFACE + k.target_pad, size_t(PITCH) * SH).data(), SW, SH, PITCH);
    return path.empty() ? "; the picture could not be written" : "; the picture drawn is " + path;
}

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
        call(GPU_VP_SETUP_AT, {0, SW, SH, 37, 601, 23, 451});
        call(GPU_VP_SELECT_AT, {uint32_t(k.viewport)});
        call(GPU_FRAME_BEGIN_AT);
        next_packet = PACKETS;
        for (const bytes& b : mixed_frame(1500, k.seed))
            draw(b);
        const uint64_t got = picture_hash();
        EXPECT_EQ(got, k.hash) << k.what << std::hex << " 0x" << got << kept_picture(k, got);
    }
}

TEST_F(RasterGolden, AMismatchKeepsThePictureDrawnAsABmp)
{
    draw(rect(RED24, 10, 20, 30, 40));
    // The process id keeps this file apart from another run's at the same time.
    const std::string what = "kept " + std::to_string(getpid());
    const golden_case k = {what.c_str(), 0, 2, 0, 0};
    const std::string said = kept_picture(k, 1);
    const std::string path = kit::test_output_dir() + "/gpu_golden-kept_" + std::to_string(getpid()) +
                             "-expected-0000000000000000-got-0000000000000001.bmp";
    EXPECT_EQ(said, "; the picture drawn is " + path);
    SDL_Surface* s = SDL_LoadBMP(path.c_str());
    ASSERT_NE(s, nullptr) << SDL_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->w, SW);
    EXPECT_EQ(rgb->h, SH);
    auto at = [&](int x, int y) {
        return static_cast<const uint32_t*>(rgb->pixels)[size_t(y) * size_t(rgb->pitch / 4) + size_t(x)] & 0xffffff;
    };
    EXPECT_EQ(at(10, 20), 0xff0000u);
    EXPECT_EQ(at(29, 39), 0xff0000u);
    EXPECT_EQ(at(30, 39), 0u);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(s);
    remove(path.c_str());
    EXPECT_EQ(kept_picture(k, 0), "");
}

} // namespace
} // namespace golden_test
} // namespace raster_test
