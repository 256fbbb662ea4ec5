// Scene drawing end to end: a model container in guest memory, a texture
// page, view 0 and a camera scene object go through the scene's walk, the
// polygon renderer, the ordering-table flush and the rasterizer into a
// 640 x 480 frame, whose hash was taken once from a reviewed picture; a frame
// that no longer matches is written under the tests' output folder.
#include "game/render/scene_draw.h"

#include "game/raster/internal_scale.h"
#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "game/render/views.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/engine.h"
#include "mkgame/model.h"
#include "kit/picture.h"
#include "kit/poly.h"
#include "kit/raster.h"
#include "kit/raster_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

void rt_bind_gen_t();
void rt_bind_engine_draw();
void rt_bind_engine_poly();
void rt_bind_engine_render();
void rt_bind_engine_anim();

namespace raster_test {
namespace scene_draw_test {
namespace {

constexpr uint32_t MODEL = 0x1200000, CUBE_OBJECT = 0x1190000, OTHER_OBJECT = 0x1190200;
constexpr int16_t HALF = 100;
constexpr int32_t DISTANCE = 500;
constexpr int YAW = 300, TILT = 200;

struct SceneFrame : Raster {
    kit::test_env scale_env;
    uint32_t group = 0, cube = 0;

    virtual int scale() const { return 1; }
    void SetUp() override
    {
        if (scale() > 1)
            scale_env.set("KX5_INTERNAL_SCALE", std::to_string(scale()).c_str());
        settings_reset();
        qol_gpu_reset();
        start_program(en_test::engine_image());
        Raster::SetUp();
        for (rt_table_fn t : {rt_bind_gen_t, rt_bind_engine_draw, rt_bind_engine_poly, rt_bind_engine_render,
                              rt_bind_engine_anim})
            t();
        kit::poly_frame();
        kit::scene_camera();
        make_page(0, 64, 64, [](int x, int y) { return uint8_t((x / 8 + y / 8) % 2 ? 200 : 40 + x + y); },
                  [](int, int t) { return uint16_t((t >> 3) << 11 | (t >> 2) << 5 | (255 - t) >> 3); });
        mkgame::dpc_builder b;
        cube = b.cube(HALF, 0, 64);
        group = b.group({cube}, 2 * HALF);
        b.roots = {group};
        std::vector<uint8_t> file = b.file();
        ASSERT_EQ(dpc_relocate(file.data(), file.size(), MODEL, 0), 1);
        g_write(MODEL, file.data(), file.size());
        group += MODEL;
        cube += MODEL;
    }
    void TearDown() override
    {
        qol_gpu_reset();
        Raster::TearDown();
        scale_env.unset("KX5_INTERNAL_SCALE");
        settings_reset();
    }

    static void no_lock(void*) {}
    static void to_rasterizer(void*, uint32_t packet) { call(GPU_DISPATCH_AT, {packet}); }

    // One frame: the table cleared, the scene drawn into it for view 0 and flushed.
    void frame()
    {
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        call(GPU_FRAME_BEGIN_AT);
        kit::ot_clear_forward(kit::POLY_R);
        ordering_table{kit::POLY_R}.packet_ptr() = kit::POLY_PACKETS;
        call(0x4a0e20, {kit::POLY_R, 0});
        const ot_window w{0, GUEST_SIZE, 0, kit::POLY_R, no_lock, no_lock, to_rasterizer, nullptr, nullptr, nullptr};
        en_ot_flush(w, kit::POLY_ENTRIES);
    }

    // The cube's projected corners bound its pixels, in pixels of a frame n times the size.
    struct box {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    };
    static box projected_bounds(int n)
    {
        const double turn = 2 * 3.14159265358979323846 / 4096, ty = turn * YAW, tp = turn * TILT;
        const double r[9] = {std::cos(ty), 0, std::sin(ty),
                             std::sin(tp) * std::sin(ty), std::cos(tp), -std::sin(tp) * std::cos(ty),
                             -std::cos(tp) * std::sin(ty), std::sin(tp), std::cos(tp) * std::cos(ty)};
        box b;
        for (int i = 0; i < 8; i++) {
            const double v[3] = {double(i & 1 ? HALF : -HALF), double(i & 2 ? HALF : -HALF),
                                 double(i & 4 ? HALF : -HALF)};
            // The model turns by the transpose of the object's rotation.
            double p[3];
            for (int k = 0; k < 3; k++)
                p[k] = r[k] * v[0] + r[3 + k] * v[1] + r[6 + k] * v[2];
            p[2] += DISTANCE;
            const double x = n * (320 + 320 * p[0] / p[2]), y = n * (240 + 320 * p[1] / p[2]);
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
        return b;
    }
    // Pixels not 0 outside the bounds (one pixel of slack), and how many are inside.
    template <class At>
    static std::pair<int, int> coverage(At at, int w, int h, const box& b)
    {
        int outside = 0, inside = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (at(x, y) == 0)
                    continue;
                if (x < b.x0 - 1 || x > b.x1 + 1 || y < b.y0 - 1 || y > b.y1 + 1)
                    outside++;
                else
                    inside++;
            }
        return {outside, inside};
    }
    static void check_golden(const char* name, const uint8_t* pixels, int w, int h, int pitch, uint64_t want)
    {
        const uint64_t got = fnv(pixels, size_t(pitch) * size_t(h));
        if (got != want) {
            const std::string path = kit::test_output_dir() + "/" + name + ".bmp";
            std::filesystem::create_directories(kit::test_output_dir());
            write_bmp(path, pixels, w, h, pitch);
            ADD_FAILURE() << name << ": hash 0x" << std::hex << got << ", picture written to " << path;
        }
    }
};

TEST_F(SceneFrame, ATexturedCubeBecomesItsPinnedFrame)
{
    kit::scene_object(CUBE_OBJECT, group, 0, 0, DISTANCE, YAW, TILT);
    frame();
    EXPECT_EQ(g_rd32(PW_GUEST_COUNT), 1u);
    const uint8_t* pixels = g_span(SURFACE, size_t(PITCH) * SH).data();
    const uint64_t first = fnv(pixels, size_t(PITCH) * SH);
    const auto [outside, inside] = coverage([](int x, int y) { return px(x, y); }, SW, SH, projected_bounds(1));
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 20000); // three faces of a cube 200 units wide at 500
    check_golden("poly_scene_cube", pixels, SW, SH, PITCH, 0x4a6b97522db91734ull);
    frame();
    EXPECT_EQ(fnv(pixels, size_t(PITCH) * SH), first); // the same frame again
}

TEST_F(SceneFrame, AnObjectOutsideASidePlaneGetsNoDrawEntries)
{
    struct cull_case {
        const char* name;
        int32_t x;
        bool mesh_root;
        uint32_t force;
        uint16_t visible;
        uint32_t entries;
    };
    const cull_case cases[] = {
        {"inside", 0, false, 0, 1, 2},
        {"beyond the left plane", -5000, false, 0, 0, 1},
        {"forced: set up, then culled by the walk's own test", -5000, false, 1, 1, 1},
        {"a mesh as root is not culled here", -5000, true, 0, 1, 2},
    };
    for (const cull_case& k : cases) {
        kit::scene_camera();
        g_wr32(PS_FORCE, k.force);
        kit::scene_object(OTHER_OBJECT, group, 0, 0, DISTANCE);
        kit::scene_object(CUBE_OBJECT, k.mesh_root ? cube : group, k.x, 0, 1000);
        frame();
        EXPECT_EQ(g_rd16(CUBE_OBJECT + 358), k.visible) << k.name;
        EXPECT_EQ(g_rd32(PW_GUEST_COUNT), k.entries) << k.name;
    }
}

TEST_F(SceneFrame, TheExtraTreesTakeSlotsOneToTwentyAndTheViewEntityTheNext)
{
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(PV_LIGHT_ENVS + 60 + 4 * i, 1000 + i); // the render entity's light directions
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        g_wr32(PS_MODELS + 4 * i, cube);
    kit::scene_object(CUBE_OBJECT, group, 0, 0, DISTANCE);
    g_wr32(SD_LIST_HEAD, 0);
    g_wr32(SD_VIEW_ENTITIES, CUBE_OBJECT);
    call(0x4a0e20, {kit::POLY_R, 0});
    EXPECT_EQ(g_rd32(PW_GUEST_SLOT), 21u);
    ASSERT_EQ(g_rd32(PW_GUEST_COUNT), 21u);
    for (uint32_t k = 1; k <= 20; k++)
        EXPECT_EQ(g_rd32(pw_mirror(1, k) + 32), 1008u) << k;
    EXPECT_EQ(g_rd32(PW_GUEST_ITEMS + 32 * 19 + 24), 20u);
    EXPECT_EQ(g_rd32(PW_GUEST_ITEMS + 32 * 20 + 24), 21u);
    EXPECT_EQ(g_rd32(PW_GUEST_ITEMS + 32 * 20 + 20), CUBE_OBJECT);
}

// Past slot 400 every further object takes slot 400 again: the walk's
// tables hold no more.
TEST_F(SceneFrame, ObjectsPastTheLastSlotShareIt)
{
    constexpr uint32_t OBJECTS = 0x1300000;
    for (uint32_t i = 0; i < 405; i++)
        kit::scene_object(OBJECTS + 368 * i, group, -5000, 0, 1000); // beyond the left plane: set up, not walked
    call(0x4a0e20, {kit::POLY_R, 0});
    EXPECT_EQ(g_rd32(PW_GUEST_SLOT), 400u);
    EXPECT_EQ(g_rd32(PW_GUEST_COUNT), 0u);
}

// A light environment whose last word is guest memory's last word is read
// whole: only fields past the end read as 0.
TEST_F(SceneFrame, ALightEnvironmentEndingGuestMemoryIsReadWhole)
{
    constexpr uint32_t ENV = GUEST_SIZE - 108; // its direction vector's z is the last word
    for (uint32_t i = 0; i < 12; i++)
        g_wr32(ENV + 60 + 4 * i, 2000 + i);
    g_wr32(kit::SCENE_CAMERA + 4, ENV);
    g_wr32(PS_MODELS, cube);
    call(0x4a0e20, {kit::POLY_R, 0});
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(g_rd32(pw_mirror(1, 1) + 4 * i), 2000 + i) << i;
}

// The bound set-up of one entity hands the light turned into the entity's
// frame to the second word's slot, and only for an entity in view (or forced).
TEST_F(SceneFrame, TheEntitySetUpWritesItsLightToTheSlotItIsGiven)
{
    constexpr uint32_t ENV = 0x1280000, LIGHT = 0x1288000;
    const int32_t env[9] = {101, -102, 103, 104, 105, -106, 107, 108, 4096};
    g_write(ENV + 60, env, sizeof env);
    g_wr32(kit::SCENE_CAMERA + 4, ENV);
    const struct {
        int32_t x;
        uint32_t force;
        bool lit;
    } cases[] = {{0, 0, true}, {-5000, 0, false}, {-5000, 1, true}};
    for (const auto& c : cases) {
        g_fill(LIGHT - 4, 0xee, 44);
        kit::scene_object(CUBE_OBJECT, group, c.x, 0, DISTANCE);
        call(0x492a40, {CUBE_OBJECT, LIGHT, c.force});
        EXPECT_EQ(g_rd16(CUBE_OBJECT + 358), c.lit ? 1 : 0) << c.x << " " << c.force;
        for (uint32_t i = 0; i < 9; i++)
            EXPECT_EQ(g_rd32(LIGHT + 4 * i), c.lit ? uint32_t(env[i]) : 0xeeeeeeeeu) << i << " " << c.x;
        EXPECT_EQ(g_rd32(LIGHT - 4), 0xeeeeeeeeu);
        EXPECT_EQ(g_rd32(LIGHT + 36), 0xeeeeeeeeu);
    }
}

std::vector<std::vector<uint32_t>> captures;
uint64_t capture(const uint32_t* w, int n)
{
    captures.emplace_back(w, w + n);
    return 0;
}

TEST_F(SceneFrame, OneObjectAloneDrawnOrCapturedWhereverItIs)
{
    mkgame::dpc_builder b;
    const uint32_t fine = b.cube(HALF, 0, 64), coarse = b.cube(HALF, 0, 64);
    const uint32_t root = b.range(0, 0, 0, {{10, 0, fine}, {0x7fffffff, 10, coarse}});
    b.roots = {root};
    std::vector<uint8_t> file = b.file();
    constexpr uint32_t MODEL2 = 0x1240000;
    ASSERT_EQ(dpc_relocate(file.data(), file.size(), MODEL2, 0), 1);
    g_write(MODEL2, file.data(), file.size());
    rt_bind(gf::debris_capture_model, capture, "test_debrisCaptureModel");
    captures.clear();
    kit::scene_object(CUBE_OBJECT, MODEL2 + root, -5000, 0, 1000); // beyond the left plane
    call(0x4a1194, {CUBE_OBJECT});
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0], (std::vector<uint32_t>{PW_GUEST_ITEMS, 1, pw_mirror(0, 0)}));
    EXPECT_EQ(g_rd32(PW_GUEST_ITEMS), MODEL2 + fine); // the first entry, the finest
    EXPECT_EQ(g_rd32(PS_IN_LIST), 0u);
    EXPECT_EQ(g_rd32(PW_GUEST_CAPTURE), 0u);

    kit::scene_object(OTHER_OBJECT, group, 0, 0, DISTANCE, YAW, TILT);
    kit::ot_clear_forward(kit::POLY_R);
    ordering_table{kit::POLY_R}.packet_ptr() = kit::POLY_PACKETS;
    call(0x4a10fc, {kit::POLY_R, OTHER_OBJECT});
    EXPECT_EQ(g_rd32(PW_GUEST_COUNT), 1u);
    EXPECT_EQ(g_rd32(PW_GUEST_SLOT), 1u);
    EXPECT_GT(ordering_table{kit::POLY_R}.packet_ptr().get(), kit::POLY_PACKETS); // its faces went out as packets
    EXPECT_EQ(call(0x492c3c), OTHER_OBJECT);
}

struct SceneFrame2 : SceneFrame {
    int scale() const override { return 2; }
};

TEST_F(SceneFrame2, TheSameFrameAtTwiceTheSize)
{
    kit::scene_object(CUBE_OBJECT, group, 0, 0, DISTANCE, YAW, TILT);
    frame();
    int32_t w = 0, h = 0, pitch = 0;
    const uint16_t* f = qol_gpu_compose(reinterpret_cast<const uint16_t*>(g_span(SURFACE, g_room(SURFACE)).data()),
                                        SW, SH, PITCH, &w, &h, &pitch);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(w, 2 * SW);
    ASSERT_EQ(h, 2 * SH);
    const auto [outside, inside] = coverage(
        [&](int x, int y) { return f[size_t(y) * size_t(pitch / 2) + size_t(x)]; }, w, h, projected_bounds(2));
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 4 * 20000);
    check_golden("poly_scene_cube_x2", reinterpret_cast<const uint8_t*>(f), w, h, pitch, 0x54e144fb45de513full);
}

} // namespace
} // namespace scene_draw_test
} // namespace raster_test
