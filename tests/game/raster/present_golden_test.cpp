// The presented picture of a textured scene with 2D drawing over it, as the
// player sees it: at internal scale 2, composed by the scaling layer, and on
// a widescreen surface of 854 x 480. Each screenshot's hash was taken once
// from a reviewed picture; one that no longer matches is written into the
// tests' output folder.
#include "game/raster/internal_scale.h"
#include "host/dx/dx_blit.h"
#include "host/dx/dx_sdl.h"
#include "kit/dx.h"
#include "kit/picture.h"
#include "kit/raster_scene.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace present_golden_test {
namespace {

using namespace raster_test;
using namespace dxkit;

struct present_case {
    const char* name;
    const char* internal_scale;
    const char* widescreen;
    int width; // the game's surfaces
    int shot_w, shot_h;
    uint64_t hash;
};

void PrintTo(const present_case& c, std::ostream* os)
{
    *os << c.name;
}

struct PresentGolden : dxkit::Dx, testing::WithParamInterface<present_case> {
    void SetUp() override
    {
        env.set("KX5_INTERNAL_SCALE", GetParam().internal_scale);
        env.set("KX5_WIDESCREEN", GetParam().widescreen);
        // The window twice the picture's size: at internal scale 2 the composed
        // frame is shown pixel for pixel.
        env.set("KX5_SCALE", "2");
        settings_reset();
        qol_gpu_reset();
        Dx::SetUp();
        memset(&G, 0, sizeof G);
        rt_bind_render();
        rt_bind(CRT_RAND, game_rand, "crt_rand");
        game_rand_state = 1;
        static const dd_scale_hooks layer = {qol_gpu_compose, qol_gpu_overwritten};
        dd_set_scale_hooks(&layer);
    }
    void TearDown() override
    {
        qol_gpu_reset();
        settings_reset();
    }
    // The effects record of a colour fill.
    uint32_t fill_fx(uint32_t colour)
    {
        const uint32_t a = alloc(100);
        g_wr32(a, 100);
        g_wr32(a + DDBLTFX_dwFillColor, colour);
        return a;
    }
};

uint16_t to565(const uint8_t* bgr)
{
    return uint16_t((bgr[2] >> 3) << 11 | (bgr[1] >> 2) << 5 | bgr[0] >> 3);
}

TEST_P(PresentGolden, ScreenshotMatchesItsPinnedPicture)
{
    const present_case& k = GetParam();
    const int w = k.width, h = 480;
    const uint32_t back = offscreen(w, h), front = primary(0);
    ASSERT_NE(front, 0u);
    const uint32_t pitch = uint32_t(rec(back)->pitch);
    g_wr8(GPU_PIXEL_MODE, 1);
    g_wr32(DISPLAY_TARGET, rec(back)->pixels);
    g_wr32(DISPLAY_PITCH, pitch);
    raster_test::call(GPU_INIT_AT);
    raster_test::call(GPU_SET_PITCH_AT, {pitch});
    // The 3D view leaves a border, which the 2D background fills.
    raster_test::call(GPU_VP_SETUP_AT, {0, uint32_t(w), uint32_t(h), 8, uint32_t(w - 9), 8, uint32_t(h - 41)});
    scene_setup();
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            put(back, x, y, uint16_t(0x2104 * ((x / 16 + y / 16) % 2)));
    raster_test::call(GPU_VP_SELECT_AT, {2});
    raster_test::call(GPU_FRAME_BEGIN_AT);
    raster_test::call(GPU_VP_SELECT_AT, {0});
    uint32_t at = PACKETS;
    for (const bytes& b : in_draw_order(textured_scene(3000, 21, w, h))) {
        g_write(at, b.data(), b.size());
        raster_test::call(GPU_DISPATCH_AT, {at});
        at += 256;
    }
    // 2D over the 3D view: a panel and a marker.
    call(back, S_BLT, {rect(16, h - 120, 200, h - 60), 0, 0, DDBLT_COLORFILL, fill_fx(0x39e7)});
    call(back, S_BLT, {rect(w / 2 - 4, 200, w / 2 + 4, 208), 0, 0, DDBLT_COLORFILL, fill_fx(0xffe0)});
    ASSERT_EQ(call(front, S_BLT, {0, back, 0, 0, 0}), DX_OK);

    const std::string shot = env.root.file("shot.bmp");
    ASSERT_EQ(dx_sdl_screenshot(shot.c_str()), 0);
    const std::string bytes_read = kit::read_file(shot);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes_read.data());
    ASSERT_GT(bytes_read.size(), 54u);
    int32_t bw, bh;
    uint32_t off;
    memcpy(&off, b + 10, 4);
    memcpy(&bw, b + 18, 4);
    memcpy(&bh, b + 22, 4);
    ASSERT_EQ(bw, k.shot_w);
    ASSERT_EQ(bh, k.shot_h);
    const size_t stride = (size_t(bw) * 3 + 3) & ~size_t(3);
    ASSERT_GE(bytes_read.size(), off + stride * size_t(bh));
    std::vector<uint16_t> pixels;
    for (int y = 0; y < bh; y++)
        for (int x = 0; x < bw; x++)
            pixels.push_back(to565(b + off + size_t(bh - 1 - y) * stride + 3 * size_t(x)));
    const uint64_t hash = fnv(reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 2);
    if (hash != k.hash) {
        const std::string path = kit::test_output_dir() + "/golden_" + k.name + ".bmp";
        std::filesystem::create_directories(kit::test_output_dir());
        write_bmp(path, reinterpret_cast<const uint8_t*>(pixels.data()), bw, bh, 2 * bw);
        ADD_FAILURE() << k.name << ": hash 0x" << std::hex << hash << ", picture written to " << path;
    }
    // The primary goes with its last reference, so the next picture makes its own.
    call(front, RELEASE);
    call(back, RELEASE);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PresentGolden,
                         testing::Values(present_case{"scale2", "2", "0", 640, 1280, 960, 0xd6be056dd1e0d694ull},
                                         present_case{"wide854", "1", "1", 854, 1708, 960, 0x0d175054aac0a1a5ull}),
                         [](const testing::TestParamInfo<present_case>& i) { return std::string(i.param.name); });

} // namespace
} // namespace present_golden_test
