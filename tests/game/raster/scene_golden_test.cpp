// Textured 3D scenes drawn nearest first, each picture's hash taken once from
// a reviewed drawing; a picture that no longer matches is written beside the
// test as a BMP file.
#include "game/raster/textured_2d.h"
#include "kit/raster_scene.h"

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
            const std::string path = std::string("golden_") + k.name + ".bmp";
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

} // namespace
} // namespace scene_golden_test
} // namespace raster_test
