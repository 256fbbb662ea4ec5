// A front-end Scene drawn by the game's own scene functions over the whole
// program: its background picture and a model item go through the picture
// loader, the engine's views and renderer, the rasterizer and the emulated
// display. The screenshot was reviewed once and is pinned by its hash; one
// that no longer matches is written under the tests' output folder.
#include "game/match/event_queue.h"
#include "game/match/scene_frame.h"
#include "game/platform/display.h"
#include "game/render/models.h"
#include "game/render/views.h"
#include "game/shell/scenes.h"
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_sdl.h"
#include "mkgame/model.h"
#include "kit/picture.h"
#include "kit/platform.h"
#include "kit/poly.h"
#include "kit/raster.h"
#include "mkgame/textures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scene_golden_test {
namespace {

using pf_test::call;

constexpr uint32_t D = pf_test::DISPLAY, INIT = 0x4b3d80, SET_MODE = 0x4b45a0, PIXEL_FORMAT = 0xa2dba5;
constexpr uint32_t SCENE_INIT = 0x469f08, SCENE_IMAGE_INIT = 0x469c40, SCENE_IMAGE_LOAD = 0x469c78,
                   SCENE_ADD_ITEM = 0x46a15c, SCENE_REDRAW = 0x46a4f8, SCENE_MODEL_ITEM = 0x469d14,
                   BUFFERS_INIT = 0x46cbfc, VIEW_RESIZE_ALL = 0x4941f0, VIEW_SET_CAM_POS = 0x494d34, VIEW_SET_CAM_ANGLES = 0x494cdc;
constexpr uint32_t SCENE = SCENE_SHELL, IMAGE = 0x2700000, ITEM = 0x2701000, CLASS = 0x2702000, NAME = 0x2703000,
                   MODEL = 0x2710000;
constexpr int W = 640, H = 480;
// Model item fields past the common entry head.
constexpr uint32_t MI_MODEL = 4, MI_SHOWN = 12, MI_FREE_CAMERA = 14, MI_OBJECT_WORD = 16;

struct SceneGolden : pf_test::Platform {
    void SetUp() override
    {
        env.set("KX5_SCALE", "1");
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_EQ(call(INIT, {D, 0}), 0u);
        display_object(D).full_screen() = 0;
        ASSERT_EQ(call(SET_MODE, {D, W, H, 16, 0}), 0u);
        g_wr8(PIXEL_FORMAT, 1);
    }
};

// Bands of colour with a diagonal grain, so a shift or a wrong format shows.
std::vector<uint16_t> background()
{
    std::vector<uint16_t> p;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            p.push_back(uint16_t((y / 16 % 32) << 10 | ((x + y) / 20 % 32) << 5 | (x / 20 % 32)));
    return p;
}

TEST_F(SceneGolden, ABackgroundAndAModelItemArePresentedAsTheirReviewedPicture)
{
    data.write("SCENE.TIM", mkgame::tim_image(background(), W, H));
    g_strput(NAME, "SCENE.TIM", 16);

    // What start-up leaves ready: the rasterizer on the display's surface, the
    // frame's ordering table and its packet buffer, a texture page.
    const dd_surface* s = dd_surface_at(display_object(D).draw());
    ASSERT_NE(s, nullptr);
    raster_test::call(GPU_INIT_AT);
    raster_test::call(GPU_SET_PITCH_AT, {s->pitch});
    raster_test::call(GPU_VP_SETUP_AT, {0, W, H, 0, W - 1, 0, H - 1});
    call(BUFFERS_INIT);
    g_wr32(MT_MAIN_TABLE + 0x8004, kit::POLY_PACKETS);
    raster_test::make_page(
        0, 64, 64, [](int x, int y) { return uint8_t((x / 8 + y / 8) % 2 ? 200 : 40 + x + y); },
        [](int, int t) { return uint16_t((t >> 3) << 11 | (t >> 2) << 5 | (255 - t) >> 3); });
    mkgame::dpc_builder b;
    uint32_t root = b.group({b.cube(100, 0, 64)}, 200);
    b.roots = {root};
    std::vector<uint8_t> file = b.file();
    ASSERT_EQ(dpc_relocate(file.data(), file.size(), MODEL, 0), 1);
    g_write(MODEL, file.data(), file.size());
    root += MODEL;

    // The projection and the view's constants as the game's image holds them:
    // angles in degrees, the centre at half the width.
    kit::poly_frame();
    const double view_constants[6] = {3.14159265358979323846 / 180, 0.5, 0, 180 / 3.14159265358979323846, 1, 4096};
    g_write(PV_CONSTANTS, view_constants, sizeof view_constants);
    call(VIEW_RESIZE_ALL, {W, H});
    call(SCENE_INIT, {SCENE, 0, 0, 0, 0});
    call(VIEW_SET_CAM_POS, {SCENE + 16, 0});
    call(VIEW_SET_CAM_ANGLES, {SCENE + 28, 0});
    ASSERT_EQ(call(SCENE_IMAGE_INIT, {IMAGE, NAME, 0}), IMAGE);
    call(SCENE_IMAGE_LOAD, {IMAGE});
    g_wr32(SCENE + 76, IMAGE);

    // A free-camera model item: the cube ahead of the view (forward is +y), turned.
    g_wr32(CLASS + 4, SCENE_MODEL_ITEM);
    g_wr32(ITEM + 8, CLASS);
    g_wr32(ITEM + MI_MODEL, root);
    g_wr16(ITEM + MI_SHOWN, 1);
    g_wr16(ITEM + MI_FREE_CAMERA, 1);
    g_wr32(ITEM + MI_OBJECT_WORD, 0xffffffff);
    const int32_t position[3] = {0, 350, 0}, angles[3] = {0, 200, 300};
    g_write(ITEM + 28, position, 12);
    g_write(ITEM + 40, angles, 12);
    call(SCENE_ADD_ITEM, {SCENE, ITEM});

    call(SCENE_REDRAW, {SCENE, g_rd32(SCENE + 4)});
    EXPECT_EQ(g_rd32(SCENE + 44), 0u);

    const std::string shot = env.root.file("shot.bmp");
    ASSERT_EQ(dx_sdl_screenshot(shot.c_str()), 0);
    const std::vector<std::vector<uint16_t>> rows = kit::read_bmp_rgb565(shot);
    ASSERT_EQ(rows.size(), size_t(H));
    std::vector<uint16_t> pixels;
    for (const auto& r : rows)
        pixels.insert(pixels.end(), r.begin(), r.end());
    const uint64_t hash = raster_test::fnv(reinterpret_cast<const uint8_t*>(pixels.data()), 2 * pixels.size());
    if (hash != 0x2f005d46ba97b02bull) {
        const std::string path = kit::write_rgb565_bmp("scene_background_model", pixels.data(), W, H, 2 * W);
        ADD_FAILURE() << "hash 0x" << std::hex << hash << ", picture written to " << path;
    }
}

} // namespace
} // namespace scene_golden_test
