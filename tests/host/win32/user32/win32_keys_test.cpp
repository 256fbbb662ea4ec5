#include "host/win32/user32/win32_keys.h"

#include "host/dx/dx_sdl.h"
#include "host/runtime/bind.h"
#include "host/runtime/front_screen.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_window.h"
#include "kit/dialogs.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/play.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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

// The file names of a folder's screenshots, in the order they were taken.
std::vector<std::string> shot_names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const std::string& path : kit::shot_files(dir))
        names.push_back(std::filesystem::path(path).filename().string());
    return names;
}

struct Keys : kit::guest_process {
    void SetUp() override
    {
        fake_ms = 1000;
        win32_keys_clock = win32_keys_wall_clock = fake_clock;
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
    // The first frame (120 presented frames a second, so script frames are
    // presented frames) at which each key is held, 0 for never; shows runs
    // before each frame.
    std::vector<int> first_held(const std::vector<int>& scancodes, int last, const std::function<void(int)>& shows)
    {
        std::vector<int> first(scancodes.size(), 0);
        run(last, shows, [&](int f) {
            for (size_t i = 0; i < scancodes.size(); i++)
                if (first[i] == 0 && win32_keys_scripted()[scancodes[i]])
                    first[i] = f;
        });
        return first;
    }
    // A fresh script on the fake clock, no screen shown yet.
    void restart(const char* script)
    {
        win32_keys_reset();
        win32_keys_clock = win32_keys_wall_clock = fake_clock;
        front_screen_reset();
        env.set("KX5_KEYS", script);
        settings_reset();
    }
    // Frames 1 to last at 120 presented frames a second: shows before each
    // frame, then after it.
    void run(int last, const std::function<void(int)>& shows, const std::function<void(int)>& after)
    {
        for (int f = 1; f <= last; f++) {
            fake_ms = 1000 + uint32_t(f * 1000.0 / 120);
            shows(f);
            win32_keys_frame(f);
            after(f);
        }
    }
};

// The join screen from the first frame, the lobby from frame 100, the car
// select from frame 200.
void network_screens(int f)
{
    if (f == 1)
        front_screen_set(front_screen::join);
    if (f == 100)
        front_screen_set(front_screen::lobby);
    if (f == 200)
        front_screen_set(front_screen::car_select);
}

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

// A move puts the pointer on a point of the game picture, on a window twice
// its size, with no button down: the cursor is there for GetCursorPos, and
// the left button stays up for the mouse's GetAsyncKeyState until a click
// (whose release comes where it was pressed, the button still down).
TEST_F(Keys, AScriptedMoveTakesThePointerThereWithNoButtonDown)
{
    env.set("KX5_KEYS", "40:move/530/410,90:click/20/30:6");
    game_window();
    std::vector<seen> moves;
    const uint32_t POINT = MSG - 16;
    auto cursor = [&] {
        call(w32_get_cursor_pos, {POINT});
        return std::pair<int32_t, int32_t>(int32_t(g_rd32(POINT)), int32_t(g_rd32(POINT + 4)));
    };
    auto left_down = [] { return call(w32_get_async_key_state, {1}) & 0x8000; };
    for (int f = 1; f <= 100; f++) {
        dx_sdl_present(PIXELS, 640, 480, 1280);
        while (call(w32_peek_message, {MSG, 0, 0, 0, PM_REMOVE})) {
            const uint32_t m = g_rd32(MSG + MSG_MESSAGE);
            if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
                moves.push_back({f, m, g_rd32(MSG + MSG_WPARAM), g_rd32(MSG + MSG_LPARAM)});
        }
        if (f == 45) {
            EXPECT_EQ(cursor(), std::make_pair(530, 410));
            EXPECT_EQ(left_down(), 0u);
        }
        if (f == 92) {
            EXPECT_EQ(cursor(), std::make_pair(20, 30));
            EXPECT_EQ(left_down(), 0x8000u);
        }
    }
    const std::vector<seen> want = {{40, WM_MOUSEMOVE, 0, 530 | 410 << 16},
                                    {90, WM_MOUSEMOVE, 0, 20 | 30 << 16},
                                    {90, WM_LBUTTONDOWN, 1, 20 | 30 << 16},
                                    {96, WM_MOUSEMOVE, 1, 20 | 30 << 16},
                                    {96, WM_LBUTTONUP, 0, 20 | 30 << 16}};
    EXPECT_EQ(moves, want);
    EXPECT_EQ(left_down(), 0u);
}

// GetCursorPos answers the screen's coordinates: the moved-to point plus the
// place of the game window, which ScreenToClient takes off again.
TEST_F(Keys, AMovedPointerLiesOnTheScreenWhereTheWindowStands)
{
    env.set("KX5_KEYS", "5:move/530/410");
    game_window();
    call(w32_move_window, {kit::GAME_HWND, 40, 70, 640, 480, 0});
    for (int f = 1; f <= 10; f++) {
        dx_sdl_present(PIXELS, 640, 480, 1280);
        while (call(w32_peek_message, {MSG, 0, 0, 0, PM_REMOVE})) {
        }
    }
    const uint32_t POINT = MSG - 16;
    call(w32_get_cursor_pos, {POINT});
    EXPECT_EQ(int32_t(g_rd32(POINT)), 570);
    EXPECT_EQ(int32_t(g_rd32(POINT + 4)), 480);
    call(w32_screen_to_client, {kit::GAME_HWND, POINT});
    EXPECT_EQ(int32_t(g_rd32(POINT)), 530);
    EXPECT_EQ(int32_t(g_rd32(POINT + 4)), 410);
}

// Each button of the mouse reads down for its own virtual key only while it
// is held: the left for 1, the right for 2, the middle for 4.
TEST_F(Keys, EachMouseButtonReadsDownForItsOwnVirtualKey)
{
    game_window();
    const struct {
        uint8_t button;
        uint32_t vk;
    } cases[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 4}};
    auto press = [](uint8_t button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(win32_sdl_window());
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = 100;
        e.button.y = 100;
        SDL_PushEvent(&e);
        while (call(w32_peek_message, {MSG, 0, 0, 0, PM_REMOVE})) {
        }
    };
    for (const auto& c : cases) {
        press(c.button, true);
        for (uint32_t vk : {1u, 2u, 3u, 4u})
            EXPECT_EQ(call(w32_get_async_key_state, {vk}) & 0x8000, vk == c.vk ? 0x8000u : 0u) << c.vk << " " << vk;
        press(c.button, false);
        EXPECT_EQ(call(w32_get_async_key_state, {c.vk}) & 0x8000, 0u) << c.vk;
    }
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

// The table holds 1024 steps: a script of exactly that many is taken whole
// and silently; a longer one says how many steps it leaves out.
TEST_F(Keys, AScriptPastTheTableSaysWhatItLeavesOut)
{
    for (int steps : {1024, 1026}) {
        win32_keys_reset();
        std::string script;
        for (int i = 0; i < steps; i++)
            script += (i ? "," : "") + std::to_string(10 + 10 * i) + ":A:2";
        env.set("KX5_KEYS", script.c_str());
        settings_int("debug.keys_log", 0);
        testing::internal::CaptureStderr();
        win32_keys_frame(1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, steps == 1024 ? "" : "kx5 host: KX5_KEYS: only the first 1024 steps are kept; 2 more are left out\n")
            << steps;
    }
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

TEST_F(Keys, AWaitHoldsTheStepsAfterItTillItsScreenShows)
{
    const struct {
        const char* script;
        std::vector<int> want; // when A, B, C and D are first held
    } cases[] = {
        // Steps before the wait keep the script's clock, whatever their frame;
        // those after it count from frame 100.
        {"10:A,300:D,20:wait/screen/lobby,5:B,40:C", {10, 105, 140, 300}},
        // A screen shown when its wait starts meets it then.
        {"10:A,30:wait/screen/join,5:B,40:C,0:D", {10, 35, 70, 30}},
        // The second wait starts 10 frames after the first was met.
        {"1:A,20:wait/screen/lobby,0:B,10:wait/SCREEN/Car_Select,0:C,7:D", {1, 100, 200, 207}},
        // Never shown: nothing after the wait.
        {"1:A,20:wait/screen/results,0:B,5:C,300:D", {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        restart(c.script);
        EXPECT_EQ(first_held({SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D}, 320, network_screens),
                  c.want)
            << c.script;
    }
}

TEST_F(Keys, AWaitGivesUpAfterItsTimeOutOfWallTimeAndEndsTheRun)
{
    const struct {
        const char* script;
        const char* said;
    } cases[] = {
        // A second (60 of 1/60 s) at 120 frames a second: 120 frames.
        {"10:wait/screen/results:60,5:A",
         "kx5 host: KX5_KEYS: gave up at frame 130 waiting for screen results \\(the screen is lobby\\)"},
        // A minute unless it says otherwise.
        {"10:wait/text/ARENA NIGHT,5:A",
         "kx5 host: KX5_KEYS: gave up at frame 7210 waiting for text ARENA NIGHT \\(the screen is car_select\\)"},
    };
    for (const auto& c : cases) {
        restart(c.script);
        EXPECT_EXIT(first_held({SDL_SCANCODE_A}, 8000, network_screens), testing::ExitedWithCode(5), c.said);
    }
}

// On the frame clock the script's clock can race ahead of wall time (a
// screen that presents nothing reads it again and again); a wait still has
// its time-out of wall time, here a second at 120 frames a second.
TEST_F(Keys, AWaitsTimeOutIsWallTimeWhenTheScriptsClockRacesAhead)
{
    restart("10:wait/screen/results:60,5:A");
    win32_keys_clock = [] { return 1000 + (fake_ms - 1000) * 120; };
    const auto frames = [](int from, int to) {
        for (int f = from; f <= to; f++) {
            fake_ms = 1000 + uint32_t(f * 1000.0 / 120);
            win32_keys_frame(f);
        }
    };
    frames(1, 100);
    EXPECT_EXIT(frames(101, 200), testing::ExitedWithCode(5), "kx5 host: KX5_KEYS: gave up at frame [0-9]+ waiting for screen results");
}

TEST_F(Keys, UnknownWaitsAreToldAndSkipped)
{
    env.set("KX5_KEYS", "5:wait/screen/nowhere,6:wait/sound/on,7:wait/text/,8:wait/screen/,9:B:until/screen/nowhere,"
                        "10:wait/textual,20:A");
    settings_int("debug.keys_log", 0);
    testing::internal::CaptureStderr();
    const std::vector<int> held = first_held({SDL_SCANCODE_A, SDL_SCANCODE_B}, 30, [](int) {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: KX5_KEYS: unknown wait screen/nowhere\n"
                                                      "kx5 host: KX5_KEYS: unknown wait sound/on\n"
                                                      "kx5 host: KX5_KEYS: unknown wait text/\n"
                                                      "kx5 host: KX5_KEYS: unknown wait screen/\n"
                                                      "kx5 host: KX5_KEYS: unknown wait screen/nowhere\n"
                                                      "kx5 host: KX5_KEYS: unknown wait textual\n");
    EXPECT_EQ(held, (std::vector<int>{20, 0}));
}

TEST_F(Keys, AKeyHeldUntilAScreenShowsIsLetGoThen)
{
    const struct {
        const char* script;
        int down, up; // the first frame A is held, and the first after it that it is not; 0 for never
    } cases[] = {
        {"10:A:until/screen/lobby", 10, 100},
        // Shown already: down for one frame, so that the game sees the press.
        {"150:A:until/screen/lobby", 150, 151},
        {"10:A:until/screen/results", 10, 0},
        // After a wait.
        {"20:wait/screen/lobby,5:A:until/screen/car_select", 105, 200},
    };
    for (const auto& c : cases) {
        restart(c.script);
        int down = 0, up = 0;
        run(320, network_screens, [&](int f) {
            const bool held = win32_keys_scripted()[SDL_SCANCODE_A] != 0;
            if (held && down == 0)
                down = f;
            if (!held && down != 0 && up == 0)
                up = f;
        });
        EXPECT_EQ(down, c.down) << c.script;
        EXPECT_EQ(up, c.up) << c.script;
    }
}

TEST_F(Keys, ScreensAndMetWaitsAreLoggedWithTheKeys)
{
    env.set("KX5_KEYS", "20:wait/screen/lobby,5:B");
    env.set("KX5_KEYS_LOG", "1");
    settings_int("debug.keys_log", 0);
    testing::internal::CaptureStderr();
    first_held({SDL_SCANCODE_B}, 106, network_screens);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx5 host: screen join\nkx5 host: screen lobby\nkx5 host: wait for screen lobby met at frame 100\n"
              "kx5 host: key B down\n");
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

TEST_F(Keys, OnlyThe1024FirstEntriesAreRead)
{
    std::string script;
    for (int i = 0; i < 1024; i++)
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
    // The lowest and the highest scancode are keys too.
    for (int scancode : {1, 511}) {
        win32_keys_virtual(scancode, 1);
        EXPECT_EQ(win32_keys_scripted()[scancode], 1) << scancode;
        win32_keys_virtual(scancode, 0);
    }
}

// The script's frames start where they stand at its first tick, whatever the
// clock read then; from there wall time moves them.
TEST_F(Keys, TheFirstTickStartsTheScriptsFramesWhereTheyStand)
{
    restart("10:A");
    fake_ms = 5000;
    win32_keys_tick();
    EXPECT_EQ(win32_keys_scripted()[SDL_SCANCODE_A], 0);
    fake_ms = 5200; // 12 script frames later
    win32_keys_tick();
    EXPECT_EQ(win32_keys_scripted()[SDL_SCANCODE_A], 1);
}

TEST_F(Keys, PeriodicScreenshotsAreNumberedBmpFiles)
{
    std::string dir = env.root.file("shots");
    env.set("KX5_SHOT_EVERY", "100");
    env.set("KX5_SHOT_DIR", dir.c_str());
    game_window();
    for (int f = 1; f <= 250; f++)
        dx_sdl_present(PIXELS, 64, 48, 128);
    EXPECT_EQ(shot_names(dir), (std::vector<std::string>{"00100.bmp", "00200.bmp"}));
    std::string bmp = kit::read_file(dir + "/00100.bmp");
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(bmp[28], 24);
}

// A shot step takes one screenshot at its frame, which counts from the wait
// before it like a key's; the file is named by the script's own frame.
TEST_F(Keys, AShotStepTakesOneScreenshotAtItsFrame)
{
    const std::string dir = env.root.file("steps");
    env.set("KX5_SHOT_DIR", dir.c_str());
    restart("30:shot,50:wait/screen/lobby,20:shot,25:A");
    game_window();
    int held = 0;
    for (int f = 1; f <= 160; f++) { // each present is a script frame
        network_screens(f);
        dx_sdl_present(PIXELS, 64, 48, 128);
        if (held == 0 && win32_keys_scripted()[SDL_SCANCODE_A])
            held = f;
    }
    EXPECT_EQ(held, 125);
    EXPECT_EQ(shot_names(dir), (std::vector<std::string>{"00030.bmp", "00120.bmp"}));
    EXPECT_EQ(kit::read_file(dir + "/00120.bmp").substr(0, 2), "BM");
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

// A text is looked for in the windows on screen: their own texts and their
// lists' rows.
struct KeyWaits : dlgkit::Dialogs {
    void SetUp() override
    {
        Dialogs::SetUp();
        win32_keys_reset();
        settings_reset();
        fake_ms = 1000;
        win32_keys_clock = win32_keys_wall_clock = fake_clock;
    }
    void TearDown() override
    {
        win32_keys_reset();
        settings_reset();
        Dialogs::TearDown();
    }
};

TEST_F(KeyWaits, AWaitForATextEndsWhenAWindowOnScreenShowsIt)
{
    constexpr uint32_t LB_ADDSTRING = 0x180, LVM_INSERTITEMA = 0x1007, LVM_SETITEMTEXTA = 0x102E, SW_HIDE = 0,
                       SW_SHOW = 5;
    const uint32_t list = control("ListBox", 0, 10, 10, 200, 100, 7);
    send(list, LB_ADDSTRING, 0, scratch.str("ARENA"));
    control("Static", 0, 10, 120, 200, 20, 8, "NO SESSIONS");
    const uint32_t hidden = control("Static", 0, 10, 150, 200, 20, 9, "ARENA NIGHT HOST");
    user("ShowWindow", {hidden, SW_HIDE});
    const uint32_t view = control("SysListView32", 0, 10, 200, 300, 100, 10);
    send(view, LVM_INSERTITEMA, 0, scratch.words({1, 0, 0, 0, 0, scratch.str("Joiner"), 0, 0, 0}));
    auto column = [&](const char* text) {
        send(view, LVM_SETITEMTEXTA, 0, scratch.words({0, 0, 2, 0, 0, scratch.str(text), 0, 0, 0}));
    };
    column("WAITING");
    // Each wait starts at frame 10; what it looks for shows at frame 50.
    const struct {
        const char* script;
        std::function<void()> shows;
    } cases[] = {
        {"10:wait/text/ARENA NIGHT,5:A", [&] { send(list, LB_ADDSTRING, 0, scratch.str("2/8 ARENA NIGHT (lan)")); }},
        {"10:wait/text/HOST,5:A", [&] { user("ShowWindow", {hidden, SW_SHOW}); }},
        {"10:wait/text/READY,5:A", [&] { column("READY"); }},
    };
    for (const auto& c : cases) {
        win32_keys_reset();
        win32_keys_clock = win32_keys_wall_clock = fake_clock;
        env.set("KX5_KEYS", c.script);
        settings_reset();
        int held = 0;
        for (int f = 1; f <= 200 && !held; f++) {
            fake_ms = 1000 + uint32_t(f * 1000.0 / 120);
            if (f == 50)
                c.shows();
            win32_keys_frame(f);
            if (win32_keys_scripted()[SDL_SCANCODE_A])
                held = f;
        }
        EXPECT_EQ(held, 55) << c.script;
    }
}

} // namespace
} // namespace win32_keys_test
