// Textured 3D scenes drawn nearest first, each picture's hash taken once from
// a reviewed drawing; a picture that no longer matches is written into the
// tests' output folder as a BMP file.
#include "game/raster/textured_2d.h"
#include "kit/picture.h"
#include "kit/raster_scene.h"

#include <filesystem>
#include <string>

namespace raster_test {
namespace scene_golden_test {
namespace {

struct RasterScene : Raster {
    void SetUp() override
    {
        Raster::SetUp();
        scene_setup();
    }
};

uint64_t surface_hash()
{
    uint64_t h = fnv(g_span(SURFACE, g_room(SURFACE)).data(), size_t(PITCH) * SH);
    for (const gpu_tile& t : G.tiles)
        h = fnv(reinterpret_cast<const uint8_t*>(&t.open), sizeof t.open, h);
    return h;
}

TEST_F(RasterScene, TexturedScenesDrawTheirPinnedPictures)
{
    struct scene_case {
        const char* name;
        uint32_t seed;
        uint32_t low_detail, fog_fill;
        uint64_t hash;
    };
    const scene_case cases[] = {
        {"scene", 5, 0, 0, 0x446e01c2d63a8c99ull},
        {"scene_low_detail", 5, 1, 0, 0x868a019466d1626cull},
        // The fog fill adds each pixel's dithered row to its tile's corner row.
        {"scene_fog_fill", 9, 0, 1, 0xf378d7ee5fb31a3aull},
    };
    for (const scene_case& k : cases) {
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        g_wr32(0x4e861c, k.low_detail);
        g_wr32(0x4e85f4, k.fog_fill);
        call(GPU_FRAME_BEGIN_AT);
        next_packet = PACKETS;
        for (const bytes& b : in_draw_order(textured_scene(3000, k.seed)))
            draw(b);
        // Between packets every tile's coverage is whole again.
        for (const gpu_tile& t : G.tiles)
            ASSERT_EQ(t.cover, ~uint64_t(0)) << k.name;
        const uint64_t h = surface_hash();
        if (h != k.hash) {
            const std::string path = kit::test_output_dir() + "/golden_" + k.name + ".bmp";
            std::filesystem::create_directories(kit::test_output_dir());
            write_bmp(path, g_span(SURFACE, g_room(SURFACE)).data(), SW, SH, PITCH);
            ADD_FAILURE() << k.name << ": hash 0x" << std::hex << h << ", picture written to " << path;
        }
    }
}

// The fill that gathers sixteen texels at once leaves the same picture and
// open masks as the one that reads them pixel by pixel.
TEST_F(RasterScene, GatheringAndSingleTexelFillsDrawTheSame)
{
    auto draw_scene = [&](int vectors) {
        gpu_tex_fill_vectors(vectors);
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        call(GPU_FRAME_BEGIN_AT);
        next_packet = PACKETS;
        for (const bytes& b : in_draw_order(textured_scene(3000, 17)))
            draw(b);
        gpu_tex_fill_vectors(1);
        return surface_hash();
    };
    EXPECT_EQ(draw_scene(1), draw_scene(0));
}

// Texel reads that serve four pixels of a row at once where their texels
// lie close leave the same picture and open masks as reads pixel by pixel:
// texels from a quarter to three a pixel, running either way along a row,
// rows crossed along a row, the page's edges crossed, and keyed texels;
// a nearer triangle first leaves tiles partly open.
TEST_F(RasterScene, GroupedAndSingleTexelReadsDrawTheSame)
{
    struct read_case {
        const char* name;
        uint16_t texture, flags;
        float ux, uy, vx, vy; // texels a pixel: u along x and y, v along x and y
        float u0, v0;         // at pixel (0, 0)
    };
    const read_case cases[] = {
        {"one_to_one", 0, 0x1, 1, 0, 0, 1, 0, 0},
        {"magnified", 2, 0x1, 0.25f, 0, 0, 0.3f, 5, 7},
        {"spread", 2, 0x1, 2.5f, 0.5f, 0, 2, 0, 0},
        {"minified", 0, 0x1, 3, 0, 0, 3, 1, 2},
        {"leftwards", 0, 0x1, -1.5f, 0, 0.2f, 1, 60, 3},
        {"rows_along", 2, 0x1, 0.5f, 0, 0.7f, 0.4f, 250, 0},
        {"keyed", 4, 0x9, 0.75f, 0.25f, -0.25f, 0.75f, 0, 0},
    };
    for (const read_case& k : cases) {
        poly3d p;
        p.flags = k.flags;
        p.texture = k.texture;
        // Per sub-pixel unit, 12 fraction bits; depth 1 throughout.
        p.gx[0] = k.ux * 128, p.gy[0] = k.uy * 128, p.base[0] = k.u0 * 4096;
        p.gx[1] = k.vx * 128, p.gy[1] = k.vy * 128, p.base[1] = k.v0 * 4096;
        p.base[6] = 1;
        auto draw_case = [&](int vectors) {
            gpu_tex_fill_vectors(vectors);
            g_fill(SURFACE, 0, size_t(PITCH) * SH);
            call(GPU_FRAME_BEGIN_AT);
            next_packet = PACKETS;
            poly3d near = p;
            near.points = {gpu_subpixel(101, 37), gpu_subpixel(397, 213), gpu_subpixel(59, 301)};
            draw(near.build());
            p.points = {gpu_subpixel(13, 11), gpu_subpixel(613, 11), gpu_subpixel(613, 467), gpu_subpixel(13, 467)};
            draw(p.build());
            gpu_tex_fill_vectors(1);
            return surface_hash();
        };
        EXPECT_EQ(draw_case(1), draw_case(0)) << k.name;
    }
}

} // namespace
} // namespace scene_golden_test
} // namespace raster_test
