/*
 * Feeds 16-bit pictures to the SDL presenter and judges it by what can be read back: the window's
 * size and flags, and the pixels of the BMP that dx_sdl_screenshot writes. A typical test sets the
 * KX5_ settings, opens the game's window, fills guest memory with a known pattern, presents it and
 * compares the shot with the pattern. The order matters, because the settings have to be in place
 * before the first presenter call that reads them. The parameterised tests repeat that path over
 * window settings and over frame sizes, the latter drawing each frame by two scaling routes.
 */
#include "host/dx/dx_sdl.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/win32_window.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/picture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace dx_sdl_test {
namespace {

constexpr uint32_t PROC = GUEST_FAKE_BASE + 0x300;
constexpr uint32_t PIXELS = GUEST_HEAP_BASE; // a 640 x 480 16-bit picture

uint64_t quiet_proc(const uint32_t*, int) { return 0; }

// The word count is handed over with the words, the form in which bound functions receive their
// arguments. The vector is a by-value parameter, so data() stays valid for the whole call.
uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

// Every 16-bit value occurs: SDL widens the channels to 8 bits when it draws,
// and narrowing a read-back pixel gives the game's pixel again.
uint16_t pattern_at(int x, int y) { return uint16_t(x * 97 + y * 1031); }

// The pitch is in bytes and a pixel takes two of them. When the pitch exceeds 2 * w the bytes at
// the end of each row keep their old contents.
void write_pattern(uint32_t at, int w, int h, int pitch)
{
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            g_wr16(at + uint32_t(y * pitch + x * 2), pattern_at(x, y));
}

// Takes the pixel's bytes in BMP order, blue first, and drops the low 3, 2 and 3 bits that
// widening added. For example C5 81 C5 gives red 24, green 32, blue 24, which is 0xC418.
uint16_t to_565(const uint8_t* bgr) { return uint16_t((bgr[2] >> 3) << 11 | (bgr[1] >> 2) << 5 | bgr[0] >> 3); }

struct DxSdl : kit::guest_process {
    // The game's main window, as the game opens it: 640 x 480, not yet shown.
    void game_window() { kit::open_game_window(PROC, quiet_proc); }
    void window_size(int* w, int* h) { SDL_GetWindowSize(win32_sdl_window(), w, h); }
};

TEST_F(DxSdl, BeforeAnythingThePictureIs640x480AndThereIsNothingToShoot)
{
    int32_t w = 0, h = 0;
    dx_sdl_client_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // No picture has been presented yet, so there is nothing to write and the call reports -1.
    EXPECT_EQ(dx_sdl_screenshot(env.root.file("x.bmp").c_str()), -1);
    EXPECT_EQ(dx_sdl_is_565(), 1);
}

// One set of window settings, as the strings put in the environment, and the window size the first
// present must produce from them.
struct window_case {
    const char* name;
    const char* scale;
    const char* width;
    const char* height;
    int want_w, want_h;
};

// gtest finds this by argument-dependent lookup and prints the case's name in a failure instead of
// the struct's raw bytes.
void PrintTo(const window_case& c, std::ostream* os) { *os << c.name; }

struct DxSdlWindow : DxSdl, testing::WithParamInterface<window_case> {};

// The scale multiplies the 640 x 480 picture: 3 gives 1920 x 1440, while 0 ends at the same 1280 x
// 960 as the default case. An explicit width and height set the window directly, even at another
// ratio than the picture's.
TEST_P(DxSdlWindow, FirstPresentSizesTheGameWindow)
{
    const window_case& c = GetParam();
    env.set("KX5_SCALE", c.scale);
    env.set("KX5_WINDOW_WIDTH", c.width);
    env.set("KX5_WINDOW_HEIGHT", c.height);
    game_window();
    write_pattern(PIXELS, 640, 480, 1280);
    dx_sdl_present(PIXELS, 640, 480, 1280);
    int w = 0, h = 0;
    window_size(&w, &h);
    EXPECT_EQ(w, c.want_w);
    EXPECT_EQ(h, c.want_h);
    // The game's window starts hidden, so it is the present that has to show it.
    EXPECT_FALSE(SDL_GetWindowFlags(win32_sdl_window()) & SDL_WINDOW_HIDDEN);
    int lw = 0, lh = 0;
    // The logical size stays that of the picture whatever the window measures, which leaves the
    // fitting to SDL. In the 1000 x 700 window the smaller factor, 700 / 480, decides, so the
    // picture covers about 933 x 700.
    SDL_RenderGetLogicalSize(SDL_GetRenderer(win32_sdl_window()), &lw, &lh);
    EXPECT_EQ(lw, 640);
    EXPECT_EQ(lh, 480);
}

INSTANTIATE_TEST_SUITE_P(Settings, DxSdlWindow,
                         testing::Values(window_case{"Default", "", "", "", 1280, 960},
                                         window_case{"Scale3", "3", "", "", 1920, 1440},
                                         window_case{"Scale0", "0", "", "", 1280, 960},
                                         window_case{"FixedSize", "", "1000", "700", 1000, 700}),
                         [](const testing::TestParamInfo<window_case>& i) { return std::string(i.param.name); });

TEST_F(DxSdl, AWindowTheGameShrankToThePictureIsEnlargedAgain)
{
    game_window();
    dx_sdl_present(PIXELS, 640, 480, 1280);
    // The words follow MoveWindow's order: window, x, y, width, height, repaint. The move sets the
    // window to the picture's bare size, and the next present has to bring back twice that.
    call(w32_move_window, {0x30010, 0, 0, 640, 480, 1});
    dx_sdl_present(PIXELS, 640, 480, 1280);
    int w = 0, h = 0;
    window_size(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
}

TEST_F(DxSdl, AScreenshotIsA24BitBmpOfTheExactPicture)
{
    // At scale 1 a window pixel is a picture pixel, so the shot can be compared without any
    // scaling in between.
    env.set("KX5_SCALE", "1");
    game_window();
    // A pitch wider than the picture: only the picture's pixels are shown.
    write_pattern(PIXELS, 640, 480, 1408);
    // The pitch of 1408 bytes leaves 128 bytes, or 64 pixels, after each row. Reading the rows as
    // if they were packed would shift each one 64 pixels further than the one before, and the
    // comparison would fail.
    dx_sdl_present(PIXELS, 640, 480, 1408);
    std::string path = env.root.file("shot.bmp");
    ASSERT_EQ(dx_sdl_screenshot(path.c_str()), 0);
    kit::bmp b = kit::read_bmp(path);
    ASSERT_EQ(b.width, 640);
    ASSERT_EQ(b.height, 480);
    ASSERT_EQ(b.bpp, 24);
    int wrong = 0;
    // The counter moves only on a mismatch, since && skips it otherwise. The first three bad
    // pixels are reported by position, the rest are only counted, which keeps a wholly wrong
    // picture from flooding the output.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if (to_565(b.at(x, y)) != pattern_at(x, y) && wrong++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);
}

TEST_F(DxSdl, Pixel555GivesRgb555Pictures)
{
    env.set("KX5_PIXEL", "555");
    env.set("KX5_SCALE", "1");
    EXPECT_EQ(dx_sdl_is_565(), 0);
    game_window();
    // The pitch of 128 bytes is exactly 64 pixels, so the rows are contiguous and one running
    // index fills the picture.
    for (int i = 0; i < 64 * 48; i++)
        g_wr16(PIXELS + uint32_t(i) * 2, 0x7C00); // pure red in RGB555
    dx_sdl_present(PIXELS, 64, 48, 128);
    std::string path = env.root.file("shot.bmp");
    ASSERT_EQ(dx_sdl_screenshot(path.c_str()), 0);
    kit::bmp b = kit::read_bmp(path);
    ASSERT_EQ(b.width, 64);
    // Blue, green, red. Taken as RGB565 the same word 0x7C00 would mean red 15 and green 32, so a
    // presenter using the wrong format cannot pass here.
    const uint8_t red[3] = {0, 0, 255};
    EXPECT_EQ(memcmp(b.at(10, 10), red, 3), 0);
}

TEST_F(DxSdl, ShotFrameMinusOneWritesEveryFrameQuietly)
{
    std::string path = env.root.file("every.bmp");
    env.set("KX5_SHOT", path.c_str());
    env.set("KX5_SHOT_FRAME", "-1");
    game_window();
    dx_sdl_is_565(); // the settings are read (and their file written) before the capture
    testing::internal::CaptureStderr();
    dx_sdl_present(PIXELS, 64, 48, 128);
    EXPECT_TRUE(kit::file_exists(path));
    // Without the removal the file of the first frame would satisfy the second check, even if the
    // second present wrote nothing.
    remove(path.c_str());
    dx_sdl_present(PIXELS, 64, 48, 128);
    EXPECT_TRUE(kit::file_exists(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DxSdl, TheDefaultShotFrameIsTheHundredth)
{
    std::string path = env.root.file("once.bmp");
    env.set("KX5_SHOT", path.c_str());
    game_window();
    dx_sdl_is_565();
    testing::internal::CaptureStderr();
    // Frames count from 1: after 99 presents there is no file yet, and the next one writes it and
    // names itself frame 100. Unlike the every-frame setting, this single shot is announced on
    // stderr.
    for (int i = 0; i < 99; i++)
        dx_sdl_present(PIXELS, 16, 16, 32);
    EXPECT_FALSE(kit::file_exists(path));
    dx_sdl_present(PIXELS, 16, 16, 32);
    EXPECT_TRUE(kit::file_exists(path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: frame 100 -> " + path + "\n");
}

TEST_F(DxSdl, TheOverlayStaysOverGameFramesUntilTurnedOff)
{
    env.set("KX5_SCALE", "1");
    game_window();
    write_pattern(PIXELS, 640, 480, 1280);
    dx_sdl_present(PIXELS, 640, 480, 1280);
    // The overlay has 32-bit pixels. 0xFF10FF20 holds red 10, green FF and blue 20, which come
    // back from the BMP as the bytes 20 FF 10.
    std::vector<uint32_t> movie(32 * 16, 0xFF10FF20);
    // A 32 x 16 picture with a pitch of 128 bytes is stretched to 64 x 32 at (100, 100). It covers
    // x 100 to 163 and y 100 to 131, so the probed pixel (130, 110) lies inside it.
    dx_sdl_overlay(movie.data(), 32, 16, 32 * 4, 100, 100, 64, 32);
    // A new game frame after the overlay call must not wipe it out; the probe below still has to
    // find the movie's colour.
    dx_sdl_present(PIXELS, 640, 480, 1280);
    std::string path = env.root.file("ov.bmp");
    ASSERT_EQ(dx_sdl_screenshot(path.c_str()), 0);
    const uint8_t movie_bgr[3] = {0x20, 0xFF, 0x10};
    EXPECT_EQ(memcmp(kit::read_bmp(path).at(130, 110), movie_bgr, 3), 0);
    dx_sdl_overlay_off();
    dx_sdl_present(PIXELS, 640, 480, 1280);
    ASSERT_EQ(dx_sdl_screenshot(path.c_str()), 0);
    EXPECT_EQ(to_565(kit::read_bmp(path).at(130, 110)), pattern_at(130, 110));
}

struct software_case {
    const char* name;
    const char* window_scale;
    const char* pixel;
    int frame_w, frame_h; // the picture's texture, shown at 640 x 480
};

void PrintTo(const software_case& c, std::ostream* os) { *os << c.name; }

struct DxSdlSoftware : DxSdl, testing::WithParamInterface<software_case> {
    // The switch belongs to the presenter and not to the fixture. It is set back to 1 here because
    // a test that stops between its two shots would otherwise leave it at 0.
    void TearDown() override
    {
        dx_sdl_scale_for_software(1);
        DxSdl::TearDown();
    }
    // The window's pixels after presenting the frame, scaled by the presenter or by the renderer.
    kit::bmp shown(const std::vector<uint16_t>& frame, bool here, const char* file)
    {
        const software_case& c = GetParam();
        dx_sdl_scale_for_software(here);
        dx_sdl_present_host(frame.data(), c.frame_w, c.frame_h, 2 * c.frame_w, 640, 480);
        const std::string path = env.root.file(file);
        // EXPECT is needed here, as gtest's ASSERT macros return without a value and so cannot be
        // used in a function that returns a picture.
        EXPECT_EQ(dx_sdl_screenshot(path.c_str()), 0);
        return kit::read_bmp(path);
    }
};

// With SDL's software renderer (the tests' dummy video driver has no other),
// a picture shown at another size than its own is scaled by the presenter to
// the renderer's very result: the same source pixel for every window pixel,
// each channel widened the same way.
TEST_P(DxSdlSoftware, ScalingHereShowsWhatTheRendererShows)
{
    const software_case& c = GetParam();
    env.set("KX5_SCALE", c.window_scale);
    env.set("KX5_PIXEL", c.pixel);
    game_window();
    std::vector<uint16_t> frame(size_t(c.frame_w) * size_t(c.frame_h));
    for (int y = 0; y < c.frame_h; y++)
        for (int x = 0; x < c.frame_w; x++)
            frame[size_t(y) * size_t(c.frame_w) + size_t(x)] = pattern_at(x, y);
    const kit::bmp renderer = shown(frame, false, "renderer.bmp");
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(win32_sdl_window()), &info), 0);
    // The two routes are promised to agree only with the software renderer. With another one the
    // comparison below would not test that promise, so the test stops.
    ASSERT_TRUE(info.flags & SDL_RENDERER_SOFTWARE);
    const kit::bmp here = shown(frame, true, "here.bmp");
    // Two empty pictures would also compare equal, so one of them must be shown to have pixels.
    ASSERT_GT(here.width, 0);
    EXPECT_EQ(here.width, renderer.width);
    EXPECT_EQ(here.height, renderer.height);
    EXPECT_TRUE(here.bytes == renderer.bytes);
}

// The frames need 4 source pixels per window pixel each way, half of one, 3, and last 1000 to 1280
// by 700 to 960, where neither factor is whole and the two differ, so rounding errors in either
// direction show.
INSTANTIATE_TEST_SUITE_P(Sizes, DxSdlSoftware,
                         testing::Values(software_case{"QuarterSize", "1", "565", 2560, 1920},
                                         software_case{"TwiceTheSize", "2", "565", 640, 480},
                                         software_case{"ThirdSizeIn555", "1", "555", 1920, 1440},
                                         software_case{"OtherRatios", "2", "565", 1000, 700}),
                         [](const testing::TestParamInfo<software_case>& i) { return std::string(i.param.name); });

// A frame four times the picture's size in a window of the picture's size:
// window pixel (x, y) shows frame pixel (4x + 2, 4y + 2), its 5-bit channels
// widened to v x 255 / 31 and its 6-bit green to v x 255 / 63, rounded down.
TEST_F(DxSdl, AReducedFrameShowsTheMiddlePixelOfEachBlockWidenedAsTheRendererWidens)
{
    env.set("KX5_SCALE", "1");
    game_window();
    std::vector<uint16_t> frame(size_t(2560) * 1920, 0);
    // Window pixel (1, 1) samples column and row 4 * 1 + 2 = 6. Red and blue 24 widen to 24 * 255
    // / 31 = 197 (C5), and green 32 to 32 * 255 / 63 = 129 (81), hence 0xC581C5.
    frame[size_t(6) * 2560 + 6] = 0xC418; // red 24, green 32, blue 24
    // White neighbours in the same 4 x 4 block. Averaging the block or sampling one pixel off
    // would let them into the result.
    frame[size_t(5) * 2560 + 5] = 0xFFFF;
    frame[size_t(7) * 2560 + 7] = 0xFFFF;
    dx_sdl_present_host(frame.data(), 2560, 1920, 5120, 640, 480);
    const std::string path = env.root.file("reduced.bmp");
    ASSERT_EQ(dx_sdl_screenshot(path.c_str()), 0);
    const kit::bmp b = kit::read_bmp(path);
    ASSERT_EQ(b.width, 640);
    EXPECT_EQ(b.rgb(1, 1), 0xC581C5u);
    EXPECT_EQ(b.rgb(0, 0), 0u);
    EXPECT_EQ(b.rgb(2, 2), 0u);
}

TEST_F(DxSdl, AFullScreenRequestWithoutTheSettingStaysWindowed)
{
    game_window();
    dx_sdl_set_mode(640, 480, 1);
    dx_sdl_present(PIXELS, 640, 480, 1280);
    EXPECT_FALSE(SDL_GetWindowFlags(win32_sdl_window()) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(DxSdl, FullScreenSettingTakesFullScreenUntilRestore)
{
    env.set("KX5_FULLSCREEN", "1");
    game_window();
    dx_sdl_set_mode(640, 480, 1);
    dx_sdl_present(PIXELS, 640, 480, 1280);
    // SDL's desktop flag contains the plain full-screen bit plus one more. Comparing the masked
    // value with the whole flag therefore rules out a real change of display mode.
    EXPECT_EQ(SDL_GetWindowFlags(win32_sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // The restore is requested here, and the window is checked after the next present. It returns
    // to twice the picture's size.
    dx_sdl_set_mode(0, 0, 0);
    dx_sdl_present(PIXELS, 640, 480, 1280);
    EXPECT_FALSE(SDL_GetWindowFlags(win32_sdl_window()) & SDL_WINDOW_FULLSCREEN);
    int w = 0, h = 0;
    window_size(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
}

TEST_F(DxSdl, WithoutAGameWindowThePresenterOpensItsOwn)
{
    dx_sdl_set_mode(320, 240, 0);
    dx_sdl_present(PIXELS, 320, 240, 640);
    // SDL numbers windows from 1 as they are created. With no game window opened before it, the
    // presenter's own window has to be the first.
    SDL_Window* own = SDL_GetWindowFromID(1);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(own), "Vorrhal 2");
    int w = 0, h = 0;
    SDL_GetWindowSize(own, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    int32_t cw = 0, ch = 0;
    // The window is 640 x 480 at the default scale of 2, but the client size is still given in the
    // picture's units.
    dx_sdl_client_size(&cw, &ch);
    EXPECT_EQ(cw, 320);
    EXPECT_EQ(ch, 240);
}

TEST_F(DxSdl, PicturesOutsideGuestMemoryOrWithAShortPitchAreDropped)
{
    env.set("KX5_SHOT", env.root.file("never.bmp").c_str());
    env.set("KX5_SHOT_FRAME", "-1");
    game_window();
    // Three refusals: a picture starting 640 bytes before the end of guest memory, less than one
    // row; a pitch of 1278 where 640 pixels need 1280; and a width of 0.
    dx_sdl_present(GUEST_SIZE - 640, 640, 480, 1280);
    dx_sdl_present(PIXELS, 640, 480, 1278);
    dx_sdl_present(PIXELS, 0, 480, 1280);
    // With a shot asked for at every frame, any of the three presents that got through would have
    // left this file.
    EXPECT_FALSE(kit::file_exists(env.root.file("never.bmp")));
    EXPECT_EQ(dx_sdl_screenshot(env.root.file("x.bmp").c_str()), -1);
}

} // namespace
} // namespace dx_sdl_test
