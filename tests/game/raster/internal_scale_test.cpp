// Internal scaling and widescreen: the rasterizer's bound entry points draw
// into an instance at the game's size and one N times larger, and the
// composition shows the larger picture where it drew and the game's own
// picture, pixels repeated, everywhere else.
#include "game/raster/internal_scale.h"

#include "game/raster/fill.h"
#include "game/raster/packets.h"
#include "host/runtime/settings.h"
#include "kit/env.h"
#include "kit/raster.h"

#include <memory>
#include <string>

namespace raster_test {
namespace internal_scale_test {
namespace {

struct frame_view {
    const uint16_t* p = nullptr;
    int32_t w = 0, h = 0, pitch = 0;
    uint16_t at(int x, int y) const { return p[size_t(y) * size_t(pitch / 2) + size_t(x)]; }
};

// A game picture to compose over: every pixel its own value.
uint16_t pattern_at(int x, int y)
{
    return uint16_t(1 + x * 3 + y * 1031);
}

struct RasterScale : Raster {
    kit::test_env env;

    // The settings before the rasterizer's start-up.
    virtual void settings() { env.set("KX5_INTERNAL_SCALE", "2"); }
    void SetUp() override
    {
        settings();
        settings_reset();
        qol_gpu_reset();
        Raster::SetUp();
    }
    void TearDown() override
    {
        qol_gpu_reset();
        Raster::TearDown();
        env.unset("KX5_INTERNAL_SCALE");
        env.unset("KX5_WIDESCREEN");
        settings_reset();
    }
    static void paint_game_picture()
    {
        for (int y = 0; y < SH; y++)
            for (int x = 0; x < SW; x++)
                g_wr16(SURFACE + uint32_t(y * PITCH + 2 * x), pattern_at(x, y));
    }
    static frame_view compose(int w = SW, int h = SH)
    {
        frame_view f;
        f.p = qol_gpu_compose(reinterpret_cast<const uint16_t*>(g_span(SURFACE, g_room(SURFACE)).data()), w, h, PITCH, &f.w, &f.h, &f.pitch);
        return f;
    }
    // Compares the composed frame with: want(x, y), or the game pixel under it.
    static int frame_mismatches(const frame_view& f, int n, const std::function<int32_t(int, int)>& want)
    {
        int bad = 0;
        for (int y = 0; y < f.h; y++)
            for (int x = 0; x < f.w; x++) {
                const int32_t w = want(x, y);
                const uint16_t expect = w >= 0 ? uint16_t(w) : px(x / n, y / n);
                if (f.at(x, y) != expect && ++bad <= 5)
                    ADD_FAILURE() << "frame pixel (" << x << ", " << y << ") is 0x" << std::hex << f.at(x, y)
                                  << ", expected 0x" << expect;
            }
        return bad;
    }
};

// A packet drawn by a large-grid context of its own at a scaled size: the
// pixels and which of them it drew.
struct reference {
    std::unique_ptr<gpuhi_context> c = std::make_unique<gpuhi_context>();
    std::vector<uint16_t> pixels;
    int w, h;

    reference(int w, int h) : pixels(size_t(w) * size_t(h)), w(w), h(h)
    {
        c->regs.pixel_mode = 1;
        gpu_init(*c, 1, nullptr, nullptr);
        gpu_set_pitch(*c, 2 * w);
        gpu_viewport_setup(*c, 0, w, h, 0, w - 1, 0, h - 1);
        gpu_viewport_select(*c, 2);
        gpu_frame_begin(*c);
        c->target = reinterpret_cast<uint8_t*>(pixels.data());
        c->target_room = pixels.size() * 2;
        c->target_pitch = 2 * w;
    }
    void draw(const bytes& b)
    {
        uint8_t view[GPU_PACKET_BYTES] = {};
        memcpy(view, b.data(), b.size());
        gpu_dispatch(*c, view);
    }
    // The pixel where the packets drew, or -1.
    int32_t at(int x, int y) const { return gpu_pixel_open(*c, x, y) ? -1 : pixels[size_t(y) * size_t(w) + size_t(x)]; }
};

TEST_F(RasterScale, PacketsAppearAtTwiceTheirCoordinates)
{
    paint_game_picture();
    draw(flat(0x20, RED24, {{10, 10}, {20, 10}, {10, 20}}));
    draw(rect(BLUE24, 100, 40, 130, 90));
    reference ref(2 * SW, 2 * SH);
    ref.draw(flat(0x20, RED24, {{20, 20}, {40, 20}, {20, 40}}));
    ref.draw(rect(BLUE24, 200, 80, 260, 180));
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(f.w, 1280);
    EXPECT_EQ(f.h, 960);
    EXPECT_EQ(f.pitch, 2560);
    EXPECT_EQ(frame_mismatches(f, 2, [&](int x, int y) { return ref.at(x, y); }), 0);
    // The game's own picture got the packets at its size.
    EXPECT_EQ(px(12, 12), RED);
    EXPECT_EQ(px(100, 40), BLUE);
    EXPECT_EQ(px(99, 40), pattern_at(99, 40));
}

// A viewport's clip bounds hold at the larger size too, each bound scaled,
// the last row and column as N rows and columns.
TEST_F(RasterScale, AViewportsClipBoundsScaleToo)
{
    paint_game_picture();
    // Viewport 1, so that the larger context is seen to take the index it is given.
    call(GPU_VP_SETUP_AT, {1, SW, SH, 8, SW - 9, 12, SH - 41});
    call(GPU_VP_SELECT_AT, {2});
    call(GPU_FRAME_BEGIN_AT);
    call(GPU_VP_SELECT_AT, {1});
    draw(flat(0x20, RED24, {{0, 0}, {SW - 1, 0}, {0, SH - 1}}));
    reference ref(2 * SW, 2 * SH);
    gpu_viewport_setup(*ref.c, 1, 2 * SW, 2 * SH, 16, 2 * (SW - 9) + 1, 24, 2 * (SH - 41) + 1);
    gpu_viewport_select(*ref.c, 1);
    ref.draw(flat(0x20, RED24, {{0, 0}, {2 * SW - 2, 0}, {0, 2 * SH - 2}}));
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(frame_mismatches(f, 2, [&](int x, int y) { return ref.at(x, y); }), 0);
    EXPECT_EQ(px(8, 12), RED);
    EXPECT_EQ(px(7, 12), pattern_at(7, 12));
}

// The composition 32 pixels at a time gives the frame of the one a tile row
// at a time, marks and all.
TEST_F(RasterScale, VectorAndPortableCompositionsAgree)
{
    paint_game_picture();
    for (const bytes& b : mixed_frame(600, 3))
        draw(b);
    qol_gpu_overwritten(100, 100, 150, 90, SW, SH);
    std::vector<uint16_t> frames[2];
    for (int vectors : {0, 1}) {
        qol_gpu_compose_vectors(vectors);
        const frame_view f = compose();
        ASSERT_NE(f.p, nullptr);
        frames[vectors].assign(f.p, f.p + size_t(f.h) * size_t(f.pitch / 2));
    }
    qol_gpu_compose_vectors(1);
    EXPECT_TRUE(frames[0] == frames[1]);
}

// Where the game painted over the scaled pixels after they were drawn, its
// own picture shows; a rectangle over nothing drawn marks nothing.
TEST_F(RasterScale, OverwrittenRectanglesShowTheGamePicture)
{
    paint_game_picture();
    draw(rect(RED24, 10, 10, 30, 30));
    qol_gpu_overwritten(20, 20, 100, 5, SW, SH);
    qol_gpu_overwritten(200, 200, 50, 50, SW, SH);
    qol_gpu_overwritten(10, 10, 5, 5, 320, 240); // another surface's size
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(frame_mismatches(f, 2,
                               [](int x, int y) -> int32_t {
                                   if (in_rect(x, y, 40, 40, 60, 50))
                                       return -1;
                                   return in_rect(x, y, 20, 20, 60, 60) ? RED : -1;
                               }),
              0);
    // The next frame starts without marks.
    call(GPU_FRAME_BEGIN_AT);
    draw(rect(GREEN24, 10, 10, 30, 30));
    const frame_view g = compose();
    ASSERT_NE(g.p, nullptr);
    EXPECT_EQ(g.at(45, 45), GREEN);
}

// A painting marks the scaled pixels drawn before it, not those drawn after
// it; and a frame painted over in more rectangles than are kept apart has
// them all marked.
TEST_F(RasterScale, PaintingMarksOnlyWhatWasDrawnBeforeIt)
{
    draw(rect(RED24, 10, 10, 30, 30));
    qol_gpu_overwritten(20, 20, 40, 40, SW, SH);
    draw(rect(BLUE24, 40, 40, 60, 60));
    for (int k = 0; k < 20; k++)
        qol_gpu_overwritten(10 + k, 12, 1, 1, SW, SH);
    // The game's 2D drawing changed its whole picture without telling.
    paint_game_picture();
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(frame_mismatches(f, 2,
                               [](int x, int y) -> int32_t {
                                   if (in_rect(x, y, 40, 40, 60, 60) || in_rect(x, y, 20, 24, 60, 26))
                                       return -1;
                                   if (in_rect(x, y, 80, 80, 120, 120))
                                       return BLUE;
                                   return in_rect(x, y, 20, 20, 60, 60) ? RED : -1;
                               }),
              0);
}

TEST_F(RasterScale, AFrameWithoutScaledDrawingIsShownAsItIs)
{
    EXPECT_EQ(compose().p, nullptr);
    draw(rect(RED24, 10, 10, 30, 30));
    EXPECT_NE(compose().p, nullptr);
    EXPECT_EQ(compose(SW, 240).p, nullptr); // another size than the surface set up
    call(GPU_FRAME_BEGIN_AT);
    EXPECT_EQ(compose().p, nullptr);
}

// A frame whose only drawing is a call of the line entry is a scaled frame:
// the line is drawn N x N times at the larger size.
TEST_F(RasterScale, ALineCallAloneMakesAScaledFrame)
{
    paint_game_picture();
    call(A_LINE, {5, 5, 14, 5});
    const uint16_t colour = px(5, 5);
    ASSERT_NE(colour, pattern_at(5, 5));
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    for (int y = 10; y < 12; y++)
        for (int x = 10; x < 30; x++)
            ASSERT_EQ(f.at(x, y), colour) << x << ", " << y;
    EXPECT_EQ(f.at(10, 12), pattern_at(5, 6));
    EXPECT_EQ(f.at(30, 10), pattern_at(15, 5));
}

// Lines become N x N lines; a claimed pixel is claimed N x N times.
TEST_F(RasterScale, LinesAndPixelClaimsScaleToo)
{
    paint_game_picture();
    call(A_PIXEL_TAKE, {12, 12});
    // The claim answers at the game's own coordinates, x first.
    EXPECT_EQ(call(A_PIXEL_OPEN, {12, 12}), 0u);
    EXPECT_NE(call(A_PIXEL_OPEN, {12, 3}), 0u);
    EXPECT_NE(call(A_PIXEL_OPEN, {3, 12}), 0u);
    draw(flat(0x40, RED24, {{5, 5}, {14, 5}}));
    draw(rect(BLUE24, 10, 10, 14, 14));
    EXPECT_NE(px(12, 12), BLUE);
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    for (int y = 18; y < 30; y++)
        for (int x = 8; x < 32; x++) {
            uint16_t want = in_rect(x, y, 20, 20, 28, 28) ? BLUE : px(x / 2, y / 2);
            if (in_rect(x, y, 10, 10, 30, 12))
                want = RED;
            if (in_rect(x, y, 24, 24, 26, 26))
                ASSERT_NE(f.at(x, y), BLUE) << x << ", " << y;
            else
                ASSERT_EQ(f.at(x, y), want) << x << ", " << y;
        }
    // The line as N x N lines side by side: rows 10 and 11, columns 10 to 29,
    // the game's picture beside them.
    for (int y = 8; y < 14; y++)
        for (int x = 6; x < 34; x++)
            ASSERT_EQ(f.at(x, y), in_rect(x, y, 10, 10, 30, 12) ? RED : px(x / 2, y / 2)) << x << ", " << y;
}

// The plain sprite spans the same texels at any scale: each texel about N
// pixels wide (a step of 4096 / 3 = 1365 per pixel at scale 3).
struct RasterScale3 : RasterScale {
    void settings() override { env.set("KX5_INTERNAL_SCALE", "3"); }
};

TEST_F(RasterScale3, SpritesKeepTheirTexels)
{
    make_page(
        0, 64, 64, [](int x, int y) { return uint8_t(x + 15 * y); }, [](int, int t) { return uint16_t(0x100 + t); });
    draw(sprite(20, 10, 16, 16, 0));
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(f.w, 1920);
    EXPECT_EQ(frame_mismatches(f, 3,
                               [](int x, int y) -> int32_t {
                                   if (!in_rect(x, y, 60, 30, 108, 78))
                                       return -1;
                                   const int u = (x - 60) * 1365 >> 12, v = (y - 30) * 87381 >> 18;
                                   return 0x100 + u + 15 * v;
                               }),
              0);
}

// At scale 4 a surface wider than 960 pixels does not fit the picture: only
// the game's size is drawn, the log says so once, and a surface that fits
// turns scaling on again.
struct RasterScale4 : RasterScale {
    void settings() override { env.set("KX5_INTERNAL_SCALE", "4"); }
};

TEST_F(RasterScale4, SurfacesThatDoNotFitAreDrawnAtTheGameSize)
{
    testing::internal::CaptureStderr();
    call(GPU_VP_SETUP_AT, {0, 1000, 600, 0, 999, 0, 599});
    call(GPU_VP_SETUP_AT, {1, 1000, 600, 0, 999, 0, 599});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kx5: internal scale 4 does not fit a 1000 x 600 surface: drawn at the game's size\n");
    call(GPU_VP_SELECT_AT, {2});
    call(GPU_FRAME_BEGIN_AT);
    draw(rect(RED24, 10, 10, 30, 30));
    EXPECT_EQ(px(10, 10), RED);
    EXPECT_EQ(compose(1000, 600).p, nullptr);

    call(GPU_VP_SETUP_AT, {0, SW, SH, 0, SW - 1, 0, SH - 1});
    call(GPU_VP_SELECT_AT, {2});
    call(GPU_FRAME_BEGIN_AT);
    draw(rect(RED24, 10, 10, 30, 30));
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(f.w, 2560);
    EXPECT_EQ(f.h, 1920);
    EXPECT_EQ(f.at(40, 40), RED);
}

// The layer copies a packet's bytes up to the end of guest memory and reads
// zeros past it, as the native context does.
TEST_F(RasterScale, PacketsAtTheEndOfGuestMemoryReadZerosPastIt)
{
    const bytes tri = flat(0x20, RED24, {{40, 10}, {60, 50}, {0, 0}});
    const uint32_t at = GUEST_SIZE - 16; // the third point lies past the end
    g_write(at, tri.data(), 16);
    call(GPU_DISPATCH_AT, {at});
    reference ref(2 * SW, 2 * SH);
    ref.draw(flat(0x20, RED24, {{80, 20}, {120, 100}, {0, 0}}));
    const frame_view f = compose();
    ASSERT_NE(f.p, nullptr);
    EXPECT_EQ(frame_mismatches(f, 2, [&](int x, int y) { return ref.at(x, y); }), 0);
}

// The game sees its registers as its own rasterizer leaves them.
TEST_F(RasterScale, TheGameSeesTheResultsAtItsOwnSize)
{
    const uint32_t seq = g_rd32(0x4e85d4);
    draw(rect(RED24, 8, 8, 24, 24));
    EXPECT_EQ(g_rd32(0x4e85d4), seq + 1);
    EXPECT_EQ(g_rd32(0xc847cc), 4u);              // fill_count: the 2 x 2 tiles of the 1x instance
    EXPECT_EQ(g_rd32(0xc846a0), uint32_t(PITCH)); // row_bytes: the game's pitch, not the picture's
}

// Widescreen without scaling: the game's surface is 854 pixels wide and the
// instance at its size draws all of it.
struct RasterWide : RasterScale {
    void settings() override { env.set("KX5_WIDESCREEN", "1"); }
};

TEST_F(RasterWide, PacketsReachAcrossTheWideSurface)
{
    constexpr int WW = 854, WP = 2 * WW;
    g_wr32(DISPLAY_PITCH, WP);
    call(GPU_SET_PITCH_AT, {WP});
    call(GPU_VP_SETUP_AT, {0, WW, SH, 0, WW - 1, 0, SH - 1});
    call(GPU_VP_SELECT_AT, {2});
    call(GPU_FRAME_BEGIN_AT);
    draw(rect(RED24, 700, 10, 850, 40));
    for (int x = 700; x < 850; x++)
        ASSERT_EQ(g_rd16(SURFACE + 20 * WP + 2 * uint32_t(x)), RED) << x;
    EXPECT_EQ(g_rd16(SURFACE + 20 * WP + 2 * 850), 0);
    EXPECT_EQ(qol_gpu_compose(reinterpret_cast<const uint16_t*>(g_span(SURFACE, g_room(SURFACE)).data()), WW, SH, WP, nullptr, nullptr, nullptr),
              nullptr);
}

} // namespace
} // namespace internal_scale_test
} // namespace raster_test
