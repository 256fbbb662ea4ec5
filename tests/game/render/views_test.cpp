/*
 * Calls the guest's view, camera, fog and light routines by their addresses and compares the words
 * they leave in guest memory with values worked out by hand or in double arithmetic. The fixture
 * loads the engine image, binds the view code, puts two stubs in place of the rasterizer set-up
 * and the entity allocator, and fills in the constants the view code reads. A test then sets the
 * screen size or writes records directly, passes its arguments as 32-bit words, and reads back
 * view records, entities and the 3D viewport. Two globals carry what the stubs saw, so the fixture
 * resets them before each test.
 */
#include "game/render/views.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

void rt_bind_engine_view();

namespace views_test {
namespace {

// Scratch guest addresses for the camera, its target and the render entity. They lie 0x200 bytes
// apart, and the highest entity field used here ends at +244, so a write to one entity cannot show
// up in another.
constexpr uint32_t CAM = 0x1100000, VIEWER = 0x1100200, REN = 0x1100400;
constexpr double PI = 3.14159265358979323846;

// The views' guest words, the view record, the 3D viewport record and the
// light sets, pinned whole.
TEST(ViewLayout, TheWordsAndRecordsWhole)
{
    // A record based at address 0 makes each field's address equal to its offset, so offsets and
    // absolute addresses share one table. The offsets also close the record: two sets of nine
    // plane words run from 68 to 104 and from 104 to 140, and the last border word at 144 ends at
    // the record size of 148.
    const std::pair<uint32_t, uint32_t> words[] = {
        {PV_SCREEN_W, 0x4e83ec},
        {PV_SCREEN_H, 0x4e83f0},
        {PV_PROJECTION, 0xa03a98},
        {PV_DEFAULT_VIEWER, 0xa03ac8},
        {PV_VIEW_ENTITY, 0xa03acc},
        {PV_CAM_ENTITY, 0xa03ad4},
        {PV_INDEX, 0xa03ae4},
        {PV_RENDER_POS, 0xa03aec},
        {PV_CAM_MAT, 0xa03b04},
        {PV_FOG, 0xa03b64},
        {PV_RECORDS, 0xa03b70},
        {PV_RECORD_SIZE, 148},
        {PV_RECT16, 0xa03a90},
        {PV_CURRENT, 0xa04138},
        {PV_LAST, 0xa0413c},
        {PV_THETA, 0xa04144},
        {PV_PHI, 0xa04148},
        {PV_TRIG, 0xa0414c},
        {PV_TRIG_INT, 0xa0415c},
        {PV_VIEWPORT, 0x9f7800},
        {PV_CONSTANTS, 0x4e2e90},
        {PV_RENDER_ENTITY, 0x9f7e38},
        {PV_TRANSLATION, 0x9f77c4},
        {PV_FLOAT_ROT, 0x9f77d0},
        {PV_FLOAT_POS, 0x9f77f4},
        {PV_LIGHT_ANGLES, 0xa04178},
        {PV_LIGHT_VALUES, 0xa0419c},
        {PV_LIGHT_ENVS, 0xa041c0},
        {PV_LIGHT_ENV_SIZE, 108},
        {LE_VALUES, 12},
        {LE_DIRECTIONS, 60},
        {PV_DISPLAY, 0xc84840},
        {gf::gpu_viewport_setup, 0x4ad3d4},
        {gf::level_setup_viewport, 0x493ed0},
        {gf::view_set_border, 0x49437c},
        {gf::cs_alloc, 0x492d90},
        {gf::d3d_set_background_color, 0x4b6428},
        {view_record{0}.angle().address(), 0},
        {view_record{0}.vertical_angle().address(), 4},
        {view_record{0}.centre_x().address(), 8},
        {view_record{0}.centre_y().address(), 12},
        {view_record{0}.screen_width().address(), 16},
        {view_record{0}.screen_height().address(), 20},
        {view_record{0}.width().address(), 24},
        {view_record{0}.height().address(), 28},
        {view_record{0}.left().address(), 32},
        {view_record{0}.top().address(), 36},
        {view_record{0}.left_fraction().address(), 40},
        {view_record{0}.top_fraction().address(), 44},
        {view_record{0}.width_fraction().address(), 48},
        {view_record{0}.height_fraction().address(), 52},
        {view_record{0}.scale_x().address(), 56},
        {view_record{0}.depth_scale().address(), 60},
        {view_record{0}.scale_y().address(), 64},
        {view_record{0}.planes_a().address(), 68},
        {view_record{0}.planes_b().address(), 104},
        {view_record{0}.border_x().address(), 140},
        {view_record{0}.border_y().address(), 144},
        {VP_X, 0},
        {VP_Y, 4},
        {VP_W, 8},
        {VP_H, 12},
        {VP_FX, 16},
        {VP_FY, 20},
        {VP_FW, 24},
        {VP_FH, 28},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}
// The game's six constants as a test sets them: angle units to radians, half
// the width as the centre, radians back to angle units, and S.
constexpr double K[6] = {2 * PI / 4096, 0.5, 0, 4096 / (2 * PI), 1, 4096};

// One inner vector for each rasterizer set-up call, holding its argument words in order. A test
// can so check both the arguments and how many calls were made.
std::vector<std::vector<uint32_t>> gpu_calls;
uint32_t allocs;

uint64_t gpu_viewport(const uint32_t* w, int n)
{
    gpu_calls.emplace_back(w, w + n);
    return 0;
}

// The order of allocation matters: the first request gets VIEWER and later ones get CAM. A view
// set-up that asked for its camera before the default viewer would swap the two and fail the check
// on CAM + 16.
uint64_t alloc(const uint32_t*, int)
{
    return allocs++ == 0 ? VIEWER : CAM;
}

// The guest routines take their arguments as one run of 32-bit words, so the list is copied to a
// vector first. Floats must go through fbits and negative numbers through a cast to uint32_t.
uint64_t call(uint32_t a, std::initializer_list<uint32_t> words)
{
    std::vector<uint32_t> w(words);
    return rt_call(a, w.data(), int(w.size()));
}

// Comparing bit patterns makes the float checks exact, with no tolerance. The same words serve as
// float arguments to call.
uint32_t fbits(float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

float as_float(uint32_t b)
{
    float f;
    memcpy(&f, &b, 4);
    return f;
}

struct Views : kit::guest_process {
    Views()
    {
        // These are globals and outlive a fixture object, so calls left from an earlier test would
        // otherwise be counted in this one.
        gpu_calls.clear();
        allocs = 0;
        start_program(en_test::engine_image());
        bind({rt_bind_engine_view});
        rt_bind(gf::gpu_viewport_setup, gpu_viewport, "test_gpu_viewport_setup");
        rt_bind(gf::cs_alloc, alloc, "test_scene_alloc");
        // The constants are doubles, 8 bytes apart, and are copied as raw bits so that the guest
        // code reads exactly the values the expectations use.
        for (uint32_t i = 0; i < 6; i++) {
            uint64_t bits;
            memcpy(&bits, &K[i], 8);
            g_wr64(PV_CONSTANTS + 8 * i, bits);
        }
        g_wr32(PV_RENDER_ENTITY, REN);
    }
    void screen(uint32_t w, uint32_t h)
    {
        g_wr32(PV_SCREEN_W, w);
        g_wr32(PV_SCREEN_H, h);
    }
    // View 0 at the left top corner, with width and height given as the fraction 1 of the screen.
    // A full turn is 4096 units, so the default angle of 512 is 45 degrees. The screen size has to
    // be set before this call.
    void create_full_view(uint32_t angle = 512)
    {
        call(0x494610, {0, 0, 0, fbits(1), fbits(1), angle, 0});
    }
};

TEST_F(Views, ViewZeroOnTheWholeScreenSetsTheRasterizerViewport)
{
    screen(640, 480);
    create_full_view();
    const uint32_t r = PV_RECORDS;
    const view_record v{r};
    // The edges are inclusive: a width of 640 gives 0 to 639 and a height of 480 gives 0 to 479.
    EXPECT_EQ(gpu_calls, (std::vector<std::vector<uint32_t>>{{0, 640, 480, 0, 639, 0, 479}}));
    EXPECT_EQ(v.width().get(), 640);
    EXPECT_EQ(v.height().get(), 480);
    EXPECT_EQ(v.left().get(), 0);
    EXPECT_EQ(v.border_x().get(), 0);
    EXPECT_EQ(v.centre_x().get(), 320);
    EXPECT_EQ(v.centre_y().get(), 240);
    // θ = 45 degrees, kept as a float; the scale is S / tan θ of that float, truncated.
    const double theta = float(512 * K[0]);
    EXPECT_EQ(g_rd32(PV_THETA), fbits(float(512 * K[0])));
    // The rounding to float shows in the result. The float nearest to a quarter of pi lies
    // slightly above it, so its tangent is just over 1 and 4096 / tan θ is about 4095.9998, which
    // truncates to 4095 and not 4096.
    EXPECT_EQ(v.scale_x().get(), int32_t(4096 / std::tan(theta)));
    EXPECT_EQ(v.planes_a()[0].get(), -int32_t(4096 * std::cos(theta)));
    EXPECT_EQ(v.depth_scale().get(), 4095);
    // The trig words: cos and sin of θ and of the kept φ, times S, truncated.
    float phi_kept;
    // φ is read back from guest memory, so the last two trig words are checked against the very
    // float the routine stored.
    const uint32_t phi_bits = g_rd32(PV_PHI);
    memcpy(&phi_kept, &phi_bits, 4);
    const double phi = phi_kept;
    const int32_t trig[4] = {int32_t(4096 * std::cos(theta)), int32_t(4096 * std::sin(theta)),
                             int32_t(4096 * std::cos(phi)), int32_t(4096 * std::sin(phi))};
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(int32_t(g_rd32(PV_TRIG_INT + 4 * i)), trig[i]) << i;
    // The near and far rows, and the side rows mirrored in their cosine term.
    auto a = [&](int i) { return v.planes_a()[size_t(i)].get(); };
    auto b = [&](int i) { return v.planes_b()[size_t(i)].get(); };
    EXPECT_EQ((std::vector<int32_t>{a(2), a(5), a(6), a(7), a(8)}), (std::vector<int32_t>{0, 0, 0, 4095, 0}));
    EXPECT_EQ((std::vector<int32_t>{b(0), b(3), b(6), b(7), b(8)}), (std::vector<int32_t>{0, 0, 0, -4095, 0}));
    // The planes are rows of three words, so words 0 to 2 and 3 to 5 are the two side rows. At 45
    // degrees word 0 is -2896 and word 3 is 2896.
    EXPECT_EQ(a(3), -a(0));
    EXPECT_EQ(a(4), a(1));
    // Without this check the mirror test on the next line would also pass if both words were zero.
    EXPECT_GT(b(5), 0);
    EXPECT_EQ(b(2), -b(5));
    EXPECT_EQ(b(4), b(1));
    // The camera looks through the transposed planes at the default viewer.
    EXPECT_EQ(g_rd32(PV_CAM_ENTITY), CAM);
    EXPECT_EQ(g_rd32(CAM + 16), VIEWER);
    // Word 1 of the camera's matrix is row 0, column 1, and it equals word 3 of the record's
    // planes, row 1, column 0. That is the transposition.
    EXPECT_EQ(g_rd32(CAM + 80 + 4), uint32_t(v.planes_a()[3].get()));
    EXPECT_EQ(call(0x494c48, {5}), g_rd32(PV_VIEW_ENTITY)); // view_get_entity: index 5 is view 0
}

TEST_F(Views, BordersAreClampedToMultiplesOfEightAndAHundredPixels)
{
    struct border_case {
        int32_t border, kept;
    };
    // A positive border becomes 0, and -20 goes to -16, toward zero. At a width of 640, -300 would
    // leave a width of 40 and -272 one of 96, both under a hundred. The kept -264 leaves 640 - 528
    // = 112, while the next step of eight would already be too narrow.
    for (const border_case c : {border_case{20, 0}, {-20, -16}, {-300, -264}, {-272, -264}}) {
        screen(640, 480);
        create_full_view();
        // Creating the view has already recorded a set-up call. Clearing it leaves the border's
        // own call as the single entry.
        gpu_calls.clear();
        call(0x49437c, {0, uint32_t(c.border)});
        EXPECT_EQ(view_record{PV_RECORDS}.border_x().get(), c.kept) << c.border;
        // A border of b takes away |b| on both sides. For -16 the width is 608, the left edge 16
        // and the right edge 16 + 608 - 1 = 623.
        const int32_t w = 640 + 2 * c.kept;
        ASSERT_EQ(gpu_calls.size(), 1u);
        EXPECT_EQ(int32_t(gpu_calls[0][4]), -c.kept + w - 1) << c.border; // right edge
    }
}

// A change of screen mode scales a bordered view's border by the new width
// over the width of its last set-up, to a multiple of eight toward zero.
TEST_F(Views, AScreenChangeScalesTheBorderWithTheWidth)
{
    // At 1000 wide, -32 x 1000 / 640 is -50, which goes to -48. The vertical border follows the
    // rounded horizontal one by the screen's shape and is not itself a multiple of eight: -48 x
    // 750 / 1000 = -36, and -40 x 600 / 800 = -30.
    const struct {
        uint32_t w, h;
        int32_t border_x, border_y;
    } cases[] = {
        {1280, 960, -64, -48},
        {800, 600, -40, -30},
        {1000, 750, -48, -36},
    };
    for (const auto& k : cases) {
        // The view is created anew for each case, so the scaling starts from a width of 640 and
        // not from the size the previous case left.
        screen(640, 480);
        create_full_view();
        call(0x49437c, {0, uint32_t(-32)});
        ASSERT_EQ(view_record{PV_RECORDS}.border_x().get(), -32);
        call(0x4941f0, {k.w, k.h});
        EXPECT_EQ(view_record{PV_RECORDS}.border_x().get(), k.border_x) << k.w;
        EXPECT_EQ(view_record{PV_RECORDS}.border_y().get(), k.border_y) << k.w;
    }
}

TEST_F(Views, WidescreenWidensTheFieldOfViewOnAWideScreenOnly)
{
    const float plain = float(512 * K[0]);
    screen(854, 480);
    create_full_view();
    EXPECT_EQ(g_rd32(PV_THETA), fbits(plain));
    // The wide screen alone changes nothing, as the check above shows; the angle widens once this
    // host value is set too.
    view_widescreen_aspect = 854.0 / 480;
    create_full_view();
    // The factor 0.75 divides by 4:3, so the tangent grows by the aspect's ratio to 4:3. Here that
    // is about 1.334, which takes θ from 45 to about 53.1 degrees.
    EXPECT_EQ(g_rd32(PV_THETA), fbits(float(std::atan(std::tan(double(plain)) * (854.0 / 480) * 0.75))));
    EXPECT_GT(as_float(g_rd32(PV_THETA)), plain);
    screen(640, 480); // not wider than 4:3
    create_full_view();
    EXPECT_EQ(g_rd32(PV_THETA), fbits(plain));
}

// Writes signed words one after another, so one call can fill neighbouring fields of a record.
void put(uint32_t at, std::initializer_list<int32_t> words)
{
    for (int32_t w : words) {
        g_wr32(at, uint32_t(w));
        at += 4;
    }
}

std::vector<int32_t> words(uint32_t at, uint32_t n)
{
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < n; i++)
        out.push_back(int32_t(g_rd32(at + 4 * i)));
    return out;
}

TEST_F(Views, ViewProcTurnsCameraAndTargetIntoTheRenderTransform)
{
    // View 1's index names record 0, which gives the projection; record 1 itself gives the viewport.
    g_wr32(PV_INDEX + 4, 0);
    // The three scale fields are neighbours, at offsets 56, 60 and 64, so one put fills them.
    put(view_record{PV_RECORDS}.scale_x().address(), {40000, 4095, 2000});
    const uint32_t r1 = PV_RECORDS + PV_RECORD_SIZE;
    // Decoy scales: a projection taken from record 1 instead of record 0 would show 1111, 7 or
    // 2222.
    put(view_record{r1}.scale_x().address(), {1111, 7, 2222});
    put(view_record{r1}.centre_x().address(), {300, 200});
    // Width, height, left and top. The odd sizes show that halving rounds down: 301 gives 150 and
    // 201 gives 100.
    put(view_record{r1}.width().address(), {301, 201, 10, 20});
    g_wr32(PV_CAM_ENTITY + 4, CAM);
    g_wr32(CAM + 16, VIEWER);
    // A quarter turn about x for the camera, about y for the target.
    g_wr16(CAM + 224, 1024);
    // Angles are 16-bit words, so the one about y lies 2 bytes after the one about x. 1024 of 4096
    // units is a quarter turn.
    g_wr16(VIEWER + 226, 1024);
    put(CAM + 232, {100000, 200, 300});
    // Only the camera's position is rotated. Negated it is (-100000, -200, -300), the transposed
    // target turn makes that (300, -200, -100000), and subtracting this position gives (290, 220,
    // -100030).
    put(VIEWER + 232, {10, -420, 30});
    // Each plane word is a different multiple of 4096, so the fixed-point products divide without
    // a remainder and a misplaced row or column is easy to recognise.
    put(CAM + 80, {4 * 4096, 5 * 4096, 6 * 4096, 7 * 4096, 8 * 4096, 9 * 4096, 1 * 4096, 2 * 4096, 3 * 4096});
    put(CAM + 128, {5 * 4096, 0, -4 * 4096, -1 * 4096, 0, 2 * 4096, 0, 3 * 4096, 0});
    // Starts as nonzero so that the later check can tell a cleared translation from one never
    // written.
    put(PV_TRANSLATION, {1, 2, 3});

    call(0x4948b4, {1});
    const std::vector<int32_t> cam_turn{4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
    EXPECT_EQ(words(CAM + 176, 9), cam_turn);
    EXPECT_EQ(words(VIEWER + 176, 9), (std::vector<int32_t>{0, 0, 4096, 0, 4096, 0, -4096, 0, 0}));
    EXPECT_EQ(words(PV_PROJECTION, 9), (std::vector<int32_t>{40000, 0, 0, 0, 0, -2000, 0, 4095, 0}));
    // projection x camera x target; its products with the position wrap at 32 bits
    // and divide toward zero (40000 x -100030 wraps to 293767296).
    const std::vector<int32_t> transform{0, 0, 40000, 0, -2000, 0, 4095, 0, 0, 71720, -107, 289};
    // The other two vector words show the truncation: -2000 x 220 / 4096 is -107.4 and becomes
    // -107, and 4095 x 290 / 4096 is 289.9 and becomes 289.
    EXPECT_EQ(words(REN + 32, 12), transform);
    // The transposed target rotation on the negated camera position, less the target's.
    EXPECT_EQ(words(REN + 20, 3), (std::vector<int32_t>{290, 220, -100030}));
    // Each view has three words for its position and twelve for its transform, so view 1's slots
    // start 12 and 48 bytes in.
    EXPECT_EQ(words(PV_RENDER_POS + 12, 3), (std::vector<int32_t>{290, 220, -100030}));
    EXPECT_EQ(words(PV_CAM_MAT + 48, 12), transform);
    EXPECT_EQ(words(PV_RENDER_POS, 3), (std::vector<int32_t>{0, 0, 0})); // view 0's slots untouched
    // The camera's planes brought back into the target's space.
    EXPECT_EQ(words(REN + 80, 9),
              (std::vector<int32_t>{7 * 4096, 8 * 4096, 9 * 4096, 1 * 4096, 2 * 4096, 3 * 4096, 4 * 4096, 5 * 4096,
                                    6 * 4096}));
    // The two quarter turns, combined and transposed, only move the rows round: the camera's
    // second row comes first, then its third, then its first. Both plane sets must move alike.
    EXPECT_EQ(words(REN + 128, 9), (std::vector<int32_t>{-4096, 0, 2 * 4096, 0, 3 * 4096, 0, 5 * 4096, 0, -4 * 4096}));
    EXPECT_EQ(words(PV_TRANSLATION, 3), (std::vector<int32_t>{0, 0, 0}));
    // The 3D viewport from record 1, on the software road's offsets.
    EXPECT_EQ(words(PV_VIEWPORT, 4), (std::vector<int32_t>{10 + 150 + 16, 20 + 100 + 16, 300, 200}));
    // The float fields hold the same position in steps of 1/32: (10 + 150 + 16) x 32 = 5632, where
    // 16 x 32 gives the 512.
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_FX), fbits(160 * 32 + 512));
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_FY), fbits(120 * 32 + 512));
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_FW), fbits(300 * 32 - 0.5f));
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_FH), fbits(200 * 32 - 0.5f));

    // No view 2: nothing is touched.
    put(REN + 20, {5, 6, 7});
    // With the angle back at 0, a run that wrongly used this camera would replace the quarter-turn
    // matrix at CAM + 176, and the last check would fail.
    g_wr16(CAM + 224, 0);
    call(0x4948b4, {2});
    EXPECT_EQ(words(REN + 20, 3), (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(words(CAM + 176, 9), cam_turn);
}

TEST_F(Views, TheFixedCameraPlacesTheRenderEntityAndTheViewport)
{
    screen(640, 480);
    create_full_view();
    // The returned 239 is also the viewport's y below, before its offset of 16 is added.
    EXPECT_EQ(call(0x494ec4, {0, 1, 0}), 239u);
    EXPECT_EQ(g_rd32(REN + 20), 0u);
    EXPECT_EQ(int32_t(g_rd32(REN + 28)), -319);
    // Word 4 of the matrix at +32 is the middle of its diagonal, so the y axis is turned over at
    // full scale.
    EXPECT_EQ(int32_t(g_rd32(REN + 32 + 16)), -4096);
    // Both extents are 320, half the screen's width, even though the screen is only 480 high.
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_W), 320u);
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_H), 320u);
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_X), 320u + 16);
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_Y), 239u + 16);
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_FX), fbits(320 * 32 + 512));
    EXPECT_EQ(g_rd32(PV_VIEWPORT + VP_FW), fbits(float(320 * 32 - 0.5)));
    EXPECT_EQ(g_rd32(REN + 80), g_rd32(CAM + 80)); // the camera's planes, unrotated
}

TEST_F(Views, CameraGettersAndSettersWorkThroughAViewsCamera)
{
    // View 0 has a camera, view 1 none.
    g_wr32(PV_CAM_ENTITY, CAM);
    g_wr32(PV_DEFAULT_VIEWER, VIEWER);
    const uint32_t in = 0x1100800, out = 0x1100900;
    // The setters take the value or pointer first and the view index last.
    call(0x494bfc, {0x5000, 0}); // view_set_target
    EXPECT_EQ(call(0x494d5c, {0}), 0x5000u);
    // A target of 0 selects the default viewer and is not stored as 0.
    call(0x494bfc, {0, 0});
    EXPECT_EQ(g_rd32(CAM + 16), VIEWER);
    call(0x494bfc, {0x6000, 1});
    call(0x494bfc, {0x6000, 2});
    EXPECT_EQ(g_rd32(CAM + 16), VIEWER);
    // Address 16 is where the target field would fall for a camera at address 0, so a zero here
    // shows that a missing camera was not written through.
    EXPECT_EQ(g_rd32(16), 0u);
    EXPECT_EQ(call(0x494d5c, {1}), 0u);
    EXPECT_EQ(call(0x494d5c, {2}), 0u);

    put(in, {0x22221111, 0x44443333, 5, 6, 7});
    call(0x494cdc, {in, 0}); // angles: 8 bytes
    call(0x494d34, {in + 8, 0}); // position: 12 bytes
    // Six words are read for the five written. The last must still be 0, which catches a position
    // copy longer than 12 bytes.
    EXPECT_EQ(words(CAM + 224, 6), (std::vector<int32_t>{0x22221111, 0x44443333, 5, 6, 7, 0}));
    call(0x494ca4, {out, 0});
    call(0x494cc0, {out + 8, 0});
    EXPECT_EQ(words(out, 6), (std::vector<int32_t>{0x22221111, 0x44443333, 5, 6, 7, 0}));
    call(0x494cdc, {in, 1});
    call(0x494d34, {in + 8, 1});
    EXPECT_EQ(words(224, 5), (std::vector<int32_t>{0, 0, 0, 0, 0})); // no camera, nothing written

    call(0x494c3c, {VIEWER}); // view_set_viewer0
    EXPECT_EQ(g_rd32(PV_VIEW_ENTITY), VIEWER);
    // Setting view 0's viewer also writes 4094 into the entity's first word.
    EXPECT_EQ(g_rd32(VIEWER), 4094u);
    call(0x494c5c, {in + 8, 0}); // view_set_viewer_pos
    // View 1 has no view entity yet, so this must do nothing. The call has to come before the slot
    // is filled below.
    call(0x494c5c, {in, 1});
    EXPECT_EQ(words(VIEWER + 232, 3), (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(words(232, 3), (std::vector<int32_t>{0, 0, 0}));

    // view_get_entity: views 0 and 1 each have a word; any other index reads view 0's.
    g_wr32(PV_VIEW_ENTITY + 4, 0x1100600);
    struct address_case {
        uint32_t function, index, want;
    };
    // These routines return addresses and do not test for a camera: for view 1, which has none,
    // 0x494d04 gives the bare offset 232. An index of 2 falls back to view 0's slot in the two
    // cases that try it.
    for (const address_case c : {address_case{0x494c48, 0, VIEWER}, {0x494c48, 1, 0x1100600}, {0x494c48, 2, VIEWER},
                                 {0x494d24, 0, CAM + 176}, {0x494d14, 0, CAM + 224},
                                 {0x494d04, 0, CAM + 232}, {0x494d04, 1, 232}, {0x494e64, 1, PV_RENDER_POS + 12},
                                 {0x494e84, 1, PV_CAM_MAT + 48}, {0x494e84, 2, PV_CAM_MAT}})
        EXPECT_EQ(call(c.function, {c.index}), c.want) << std::hex << c.function << " " << c.index;
}

TEST_F(Views, TheFloatTransformAndTranslationCopies)
{
    const uint32_t m = 0x1100800;
    // Nine matrix words, then the vector at +36. 16777217 is 2^24 + 1, which a float cannot hold:
    // the float copy becomes 16777216, while the integer copy at the end keeps the exact value.
    put(m, {4096, -2048, 1, 0, 12288, 0, 0, 0, -4096, 16777217, -3, 9});
    call(0x48b9b4, {m}); // camera_load_orient: each / 4096
    const float rot[9] = {1, -0.5f, 1 / 4096.0f, 0, 3, 0, 0, 0, -1};
    for (uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(g_rd32(PV_FLOAT_ROT + 4 * i), fbits(rot[i])) << i;
    g_wr32(PV_VIEWPORT, 0x5a5a5a5a); // the word after the position is the 3D viewport's
    call(0x48ba84, {m + 36}); // camera_load_position: unscaled
    EXPECT_EQ(g_rd32(PV_VIEWPORT), 0x5a5a5a5au);
    EXPECT_EQ(g_rd32(PV_FLOAT_POS), fbits(16777216.0f));
    EXPECT_EQ(g_rd32(PV_FLOAT_POS + 4), fbits(-3.0f));
    EXPECT_EQ(g_rd32(PV_FLOAT_POS + 8), fbits(9.0f));
    call(0x48ba48, {m}); // SetTransMatrix: the transform's vector
    EXPECT_EQ(words(PV_TRANSLATION, 3), (std::vector<int32_t>{16777217, -3, 9}));
}

TEST_F(Views, LightSetWritesDirectionAndValuesButNoRecord)
{
    put(PV_LIGHT_ANGLES + 24, {1, 2, 3});
    put(PV_LIGHT_VALUES + 24, {4, 5, 6});
    // Environment 1, light 2. As int16, 0x1005a is 90 and 0x10003 is 3; the high halves are there
    // to show if a whole word were used.
    call(0x495050, {1, 2, 0x1005a, 0, uint32_t(-1), 2, 0x10003}); // light_set, words taken as int16
    const uint32_t env = PV_LIGHT_ENVS + PV_LIGHT_ENV_SIZE;
    // Directions are stored by light, 12 bytes each, so light 2 starts at +24. The length is 4096
    // x 4096 / 4095, truncated to 4097.
    EXPECT_EQ(words(env + LE_DIRECTIONS + 24, 3), (std::vector<int32_t>{4097, 0, 0}));
    // Values are stored the other way round, with a column for each light and 12 bytes between
    // rows. Each is multiplied by 16, so -1, 2 and 3 become -16, 32 and 48.
    EXPECT_EQ(words(env + LE_VALUES + 8, 1), std::vector<int32_t>{-16});
    EXPECT_EQ(words(env + LE_VALUES + 20, 1), std::vector<int32_t>{32});
    EXPECT_EQ(words(env + LE_VALUES + 32, 1), std::vector<int32_t>{48});
    EXPECT_EQ(words(PV_LIGHT_ANGLES + 24, 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(words(PV_LIGHT_VALUES + 24, 3), (std::vector<int32_t>{4, 5, 6}));
    // No light 3, no environment 5: nothing is written anywhere.
    const std::vector<int32_t> all = words(PV_LIGHT_ANGLES, (PV_LIGHT_ENVS - PV_LIGHT_ANGLES) / 4 + 5 * 27);
    call(0x495050, {0, 3, 90, 0, 1, 1, 1});
    call(0x495050, {5, 0, 90, 0, 1, 1, 1});
    call(0x49517c, {0, 3, 90, 0});
    call(0x49527c, {0, 3, 1, 1, 1});
    // The snapshot covers 18 words of angles and values and five environments of 27 words, so a
    // stray write to a neighbouring slot would also show.
    EXPECT_EQ(words(PV_LIGHT_ANGLES, (PV_LIGHT_ENVS - PV_LIGHT_ANGLES) / 4 + 5 * 27), all);
}

TEST_F(Views, LightsAndFogKeepTheirWords)
{
    call(0x494d80, {0x1ff, 0x80, 0x10});
    EXPECT_EQ(g_rd32(PV_FOG), 0x1ffu);
    // The stored word keeps 0x1ff whole, but the packed colour takes only its low byte: 0xff, 0x80
    // and 0x10 give 0xff8010.
    EXPECT_EQ(call(0x494dc0, {}), 0xff8010u);
    call(0x49517c, {0, 0, 0, 0});
    const uint32_t dir = PV_LIGHT_ENVS + LE_DIRECTIONS;
    EXPECT_EQ(g_rd32(dir), 0u);
    EXPECT_EQ(g_rd32(dir + 4), 4097u); // 4096 x 4096 / 4095
    EXPECT_EQ(g_rd32(dir + 8), 0u);
    // Light 1's angle words: the second angle, 0, the first; light 0's stay.
    put(PV_LIGHT_ANGLES, {7, 8, 9, 1, 1, 1});
    call(0x49517c, {0, 1, 30, 20});
    EXPECT_EQ(words(PV_LIGHT_ANGLES, 6), (std::vector<int32_t>{7, 8, 9, 20, 0, 30}));
    call(0x49527c, {0, 1, 2, 3, 4});
    const uint32_t values = PV_LIGHT_ENVS + LE_VALUES + 4; // column 1
    EXPECT_EQ(g_rd32(values), 32u);
    EXPECT_EQ(g_rd32(values + 12), 48u);
    EXPECT_EQ(g_rd32(values + 24), 64u);
    // The light's own record keeps the values as passed, 2 to 4, while the environment holds them
    // times 16.
    EXPECT_EQ(g_rd32(PV_LIGHT_VALUES + 12), 2u);
    EXPECT_EQ(g_rd32(PV_LIGHT_VALUES + 20), 4u);
    call(0x49527c, {5, 0, 9, 9, 9}); // no environment 5
    // Light 0's value would be 9 here if the call had written the record before rejecting the
    // environment.
    EXPECT_EQ(g_rd32(PV_LIGHT_VALUES), 0u);
    // These two address lookups answer an index out of range with the first slot, not with 0.
    EXPECT_EQ(call(0x495864, {4}), PV_LIGHT_ENVS);
    EXPECT_EQ(call(0x494e64, {5}), PV_RENDER_POS);
}

} // namespace
} // namespace views_test
