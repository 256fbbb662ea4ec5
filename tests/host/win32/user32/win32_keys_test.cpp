#include "host/win32/user32/win32_keys.h"

#include "host/runtime/bind.h"
#include "host/dx/dx_sdl.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_window.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace win32_keys_test {
namespace {

constexpr uint32_t PROC = GUEST_FAKE_BASE + 0x300;
constexpr uint32_t PIXELS = GUEST_HEAP_BASE; // a 640 x 480 16-bit picture
constexpr uint32_t MSG = GUEST_HEAP_END - 0x1000;

uint32_t fake_ms;
uint32_t fake_clock() { return fake_ms; }

uint64_t quiet_proc(const uint32_t*, int) { return 0; }

uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

struct seen {
    int frame;
    uint32_t message, wparam, lparam;
    bool operator==(const seen&) const = default;
};

void PrintTo(const seen& s, std::ostream* os)
{
    *os << "{frame " << s.frame << ", 0x" << std::hex << s.message << ", " << s.wparam << ", 0x" << s.lparam << "}";
}

struct Keys : kit::guest_process {
    void SetUp() override
    {
        fake_ms = 1000;
        win32_keys_clock = fake_clock;
    }

    void game_window() { kit::open_game_window(PROC, quiet_proc); }
    // The key and button messages PeekMessageA gives now, tagged with frame.
    void drain(int frame, std::vector<seen>* out)
    {
        while (call(w32_peek_message, {MSG, 0, 0, 0, PM_REMOVE})) {
            uint32_t m = g_rd32(MSG + MSG_MESSAGE);
            if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
                out->push_back({frame, m, g_rd32(MSG + MSG_WPARAM), g_rd32(MSG + MSG_LPARAM)});
        }
    }
    // The first frame (driving the script frame by frame, the clock advancing
    // ms_per_frame each) at which scancode is held; 0 when never up to last.
    int first_held(int scancode, double ms_per_frame, int last)
    {
        for (int f = 1; f <= last; f++) {
            fake_ms = 1000 + uint32_t(f * ms_per_frame);
            win32_keys_frame(f);
            if (win32_keys_scripted()[scancode])
                return f;
        }
        return 0;
    }
};

TEST_F(Keys, ScriptedKeysAndClicksArriveAsMessagesAtTheirFrames)
{
    env.set("KX5_KEYS", "50:RETURN,120:click/320/240:2");
    game_window();
    std::vector<seen> got;
    for (int f = 1; f <= 130; f++) {
        dx_sdl_present(PIXELS, 640, 480, 1280); // presented frame f; the window is 1280 x 960
        drain(f, &got);
    }
    const uint32_t centre = 320 | 240 << 16;
    std::vector<seen> want = {
        {50, WM_KEYDOWN, 13, 0x001C0001},   {54, WM_KEYUP, 13, 0xC01C0001},
        {120, WM_LBUTTONDOWN, 1, centre}, {122, WM_LBUTTONUP, 0, centre},
    };
    EXPECT_EQ(got, want);
}

TEST_F(Keys, ScriptFramesNeverRunSlowerThanWallTime)
{
    env.set("KX5_KEYS", "600:A");
    // 30 presented frames a second: frame 600 comes after about 10 seconds.
    int f = first_held(SDL_SCANCODE_A, 1000.0 / 30, 400);
    EXPECT_GE(f, 299);
    EXPECT_LE(f, 301);
}

TEST_F(Keys, ScriptFramesFollowFasterPresentedFrames)
{
    env.set("KX5_KEYS", "600:A");
    EXPECT_EQ(first_held(SDL_SCANCODE_A, 1000.0 / 120, 700), 600);
}

TEST_F(Keys, UnknownKeysAreToldAndSkipped)
{
    env.set("KX5_KEYS", "10:A,20:NoSuchKey,x:B:100,nocolon,30:c:2");
    settings_int("debug.keys_log", 0); // the settings file is written before the capture
    testing::internal::CaptureStderr();
    win32_keys_frame(1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kx5 host: KX5_KEYS: unknown key NoSuchKey\n");
    const uint8_t* held = win32_keys_scripted();
    EXPECT_EQ(held[SDL_SCANCODE_B], 1); // a frame that is no number is frame 0
    EXPECT_EQ(held[SDL_SCANCODE_A], 0);
    win32_keys_frame(10);
    EXPECT_EQ(held[SDL_SCANCODE_A], 1);
    win32_keys_frame(14);
    EXPECT_EQ(held[SDL_SCANCODE_A], 0); // the hold defaults to 4 frames
    win32_keys_frame(30);
    EXPECT_EQ(held[SDL_SCANCODE_C], 1);
    win32_keys_frame(32);
    EXPECT_EQ(held[SDL_SCANCODE_C], 0);
}

TEST_F(Keys, AHeldShiftIsInTheKeyboardState)
{
    env.set("KX5_KEYS", "1:SHIFT:10");
    ASSERT_EQ(w32_video_start(), 1);
    win32_keys_frame(1);
    EXPECT_TRUE(host_keyboard_state(nullptr)[225]);
    EXPECT_EQ(call(w32_get_async_key_state, {0x10}), 0x8000u);
    win32_keys_frame(11);
    EXPECT_FALSE(host_keyboard_state(nullptr)[225]);
    EXPECT_EQ(call(w32_get_async_key_state, {0x10}), 0u);
}

TEST_F(Keys, OnlyThe256FirstEntriesAreRead)
{
    std::string script;
    for (int i = 0; i < 256; i++)
        script += "5:A,";
    script += "5:B";
    env.set("KX5_KEYS", script.c_str());
    win32_keys_frame(5);
    EXPECT_EQ(win32_keys_scripted()[SDL_SCANCODE_A], 1);
    EXPECT_EQ(win32_keys_scripted()[SDL_SCANCODE_B], 0);
}

TEST_F(Keys, VirtualKeysChangeOnlyWhatDiffers)
{
    env.set("KX5_KEYS_LOG", "1");
    settings_int("debug.keys_log", 0);
    testing::internal::CaptureStderr();
    win32_keys_virtual(SDL_SCANCODE_D, 1);
    win32_keys_virtual(SDL_SCANCODE_D, 1);
    win32_keys_virtual(0, 1);
    win32_keys_virtual(512, 1);
    EXPECT_EQ(win32_keys_scripted()[SDL_SCANCODE_D], 1);
    win32_keys_virtual(SDL_SCANCODE_D, 0);
    EXPECT_EQ(win32_keys_scripted()[SDL_SCANCODE_D], 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: key D down\nkx5 host: key D up\n");
}

TEST_F(Keys, PeriodicScreenshotsAreNumberedBmpFiles)
{
    std::string dir = env.root.file("shots");
    env.set("KX5_SHOT_EVERY", "100");
    env.set("KX5_SHOT_DIR", dir.c_str());
    game_window();
    for (int f = 1; f <= 250; f++)
        dx_sdl_present(PIXELS, 64, 48, 128);
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files.push_back(e->d_name);
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"00100.bmp", "00200.bmp"}));
    std::string bmp = kit::read_file(dir + "/00100.bmp");
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmp[28], 24);
}

TEST_F(Keys, AFailingScreenshotIsToldAndTheScriptGoesOn)
{
    env.set("KX5_SHOT_EVERY", "2");
    env.set("KX5_SHOT_DIR", env.root.file("missing/deeper").c_str());
    env.set("KX5_KEYS", "3:A");
    testing::internal::CaptureStderr();
    win32_keys_frame(2); // nothing presented: nothing to shoot
    win32_keys_frame(3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kx5 host: screenshot "), std::string::npos);
    EXPECT_NE(err.find("00002.bmp failed"), std::string::npos);
    EXPECT_EQ(win32_keys_scripted()[SDL_SCANCODE_A], 1);
}

} // namespace
} // namespace win32_keys_test
