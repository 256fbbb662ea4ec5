#include "game/engine/windows.h"
#include "game/engine/winmain.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace winmain_test {
namespace {

// The runtime's first heap hook, where the flow's first allocation goes.
constexpr uint32_t HEAP_HOOK = 0x4e89e0, QUIT_HOOK = 0x401080;

struct WinMain : kit::guest_process {
    std::string exe;
    kit::call_log log; // what the game flow's shut-down reaches that is not built yet
    void SetUp() override
    {
        env.set("SDL_VIDEODRIVER", "dummy");
        mkgame::pe_builder pe = en_test::engine_image();
        pe.poke32(HEAP_HOOK, QUIT_HOOK);
        exe = write_data(pe);
    }
    int run()
    {
        std::string prog = "pellvane";
        char* argv[] = {prog.data(), exe.data(), nullptr};
        return pellvane_main(2, argv);
    }
    std::string registry() { return kit::read_file(env.settings + "/registry.txt"); }
};

int flow_steps;
uint32_t instance_seen; // the instance handle's word when the flow starts
// The game flow's first allocation leaves through the game's quit point. No host
// object lives in the frames that the long jump abandons.
uint64_t quit_at_once(const uint32_t*, int)
{
    flow_steps++;
    instance_seen = g_rd32(0xbdfb24);
    rt_call(rt_import_slot("PostQuitMessage"), nullptr, 0);
    rt_call(0x4a8e6c, nullptr, 0); // the game's loop sees WM_QUIT and jumps to the quit point
    ADD_FAILURE() << "the message loop came back";
    return 0;
}

// Until the game flow's neighbours are built, its only way out here is the
// quit point; WinMain then shuts down once and saves the window position.
TEST_F(WinMain, AQuitThroughWmQuitComesBackAndCleansUpTheSameWay)
{
    flow_steps = 0;
    instance_seen = 0;
    rt_bind(QUIT_HOOK, quit_at_once, "test_quit_at_first_allocation");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(flow_steps, 1);
    EXPECT_EQ(instance_seen, 0x400000u); // start-up's first word to WinMain
    const std::string reg = registry();
    EXPECT_NE(reg.find(std::string("K\tHKLM\\") + en_test::KEY_PATH), std::string::npos) << reg;
    // First run: the default position 48, 48 is saved as a 4-byte value (type 4).
    EXPECT_NE(reg.find("\tWindowX\t4\t30000000"), std::string::npos) << reg;
    EXPECT_NE(reg.find("\tWindowY\t4\t30000000"), std::string::npos) << reg;
}

TEST_F(WinMain, TheGameFlowStopsAtItsFirstUnbuiltStep)
{
    EXPECT_EXIT(run(), testing::ExitedWithCode(4),
                "kx5: stop: no binding for 0x00401080\n  called from 0x004e89e0 crt_hook_slot\n"
                "  called from 0x004bf680 malloc\n  called from 0x00495924 en4_tables_load\n"
                "  called from 0x00477124 game_flow_init\n"
                "  called from 0x004a8b04 game_main");
}

TEST_F(WinMain, TheProductStopsAtTheFirstUnbuiltCallOfWinMain)
{
    kit::run_result r = kit::run_program(PELLVANE_BIN, {exe}, {"KX5_KEYS=", "KX5_DATA=" + data.path});
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_NE(r.err.find("kx5: stop: no binding for"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("called from 0x004a8b04 game_main"), std::string::npos) << r.err;
}

// WinMain's own steps, each call answered by the test.
struct WinMainSteps : kit::guest_process {
    kit::call_log log;
    int32_t screen_w = 1024, screen_h = 768;
    bool saved = true;
    int32_t saved_x = 0, saved_y = 0;
    uint32_t com = 0;
    std::vector<int32_t> placed; // where the window was opened: x, y, width, height

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program(en_test::engine_image()));
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "4c45c0") { // the runtime's application record
                g_wr32(w[0] + 452, uint32_t(screen_w));
                g_wr32(w[0] + 456, uint32_t(screen_h));
            }
            if (name == "AdjustWindowRect") { // a 3-pixel frame and a 22-pixel caption
                const int32_t r[4] = {-3, -22, 643, 483};
                for (int i = 0; i < 4; i++)
                    g_wr32(w[0] + 4 * uint32_t(i), uint32_t(r[i]));
            }
            if (name == "4ac5bc" && saved) // the registry's saved position
                g_wr32(w[2], uint32_t(w[1] == 0x4e3227 ? saved_x : saved_y));
            if (name == "CoInitialize")
                return com;
            if (name == "4a6be8")
                placed = {int32_t(w[5]), int32_t(w[6]), int32_t(w[7]), int32_t(w[8])};
            if (name == "4a6dcc")
                return kit::GAME_HWND;
            return name == "GetWindowRect" ? 1 : 0;
        };
    }
    uint32_t run()
    {
        log.lines.clear();
        placed.clear();
        const rt_callbacks cb = log.callbacks(0x3800000);
        return run_win_main(&cb, 0, 0x400000, 0, 0, 1);
    }
};

TEST_F(WinMainSteps, TheSavedPositionIsPulledBackOntoTheScreen)
{
    // The window is 646 x 505 for its 640 x 480 client area.
    struct Case {
        int32_t screen_w, screen_h, x, y, want_x, want_y;
    } cases[] = {
        {1024, 768, -200, 5000, 0, 768 - 505},
        {1024, 768, 100, 60, 100, 60},
        {1024, 768, 1024 - 646, 768 - 505, 1024 - 646, 768 - 505}, // exactly on the edges: stays
        {1024, 768, 1024 - 645, 768 - 504, 1024 - 646, 768 - 505}, // one past: pulled back
        {640, 480, 10, 10, 0, 0}, // a screen smaller than the window: the left and top edges win
    };
    for (const Case& c : cases) {
        screen_w = c.screen_w;
        screen_h = c.screen_h;
        saved_x = c.x;
        saved_y = c.y;
        EXPECT_EQ(run(), 0u);
        EXPECT_EQ(placed, (std::vector<int32_t>{c.want_x, c.want_y, 646, 505})) << c.x << "," << c.y;
    }
    screen_w = 1024;
    screen_h = 768;
    saved = false; // a first run: no saved position
    run();
    EXPECT_EQ(placed, (std::vector<int32_t>{48, 48, 646, 505}));
}

// After the game flow returns: the shut-down once, then the window position saved.
TEST_F(WinMainSteps, AfterTheGameFlowReturnsItShutsDownAndSavesThePosition)
{
    EXPECT_EQ(run(), 0u);
    const auto at = [&](const std::string& l) { return std::find(log.lines.begin(), log.lines.end(), l); };
    const auto flow = at("477124()"), shut_down = at("4775a8()");
    ASSERT_NE(flow, log.lines.end());
    EXPECT_EQ(shut_down, flow + 1);
    EXPECT_EQ(log.starting("4775a8(").size(), 1u);
    const std::vector<std::string> saves = log.starting("4ac614(");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_GT(std::find(log.lines.begin(), log.lines.end(), saves[0]), shut_down);
}

// The key is made and read under HKEY_LOCAL_MACHINE by the registry path
// (sub-key 0), the position read by its two value names into x and y, and the
// window class registered with style 11.
TEST_F(WinMainSteps, TheKeyThePositionAndTheClassAreAskedForByTheirOwnWords)
{
    constexpr uint32_t K = 0x3800000 + 512, X = 0x3800000 + 516, Y = 0x3800000 + 520;
    EXPECT_EQ(run(), 0u);
    using lines = std::vector<std::string>;
    EXPECT_EQ(log.starting("4ac550("), lines{kit::call_line("4ac550", {K, 0x80000002, 0})});
    EXPECT_EQ(log.starting("4ac5bc("),
              (lines{kit::call_line("4ac5bc", {K, 0x4e3227, X}), kit::call_line("4ac5bc", {K, 0x4e3233, Y})}));
    EXPECT_EQ(log.starting("4a6b80("), lines{kit::call_line("4a6b80", {0x4e323f, 0x400000, 11, 0})});
}

// The exit path: each hook word called with the result of the one before,
// the last only when it is set, then the runtime's exit with the status.
TEST_F(WinMainSteps, TheExitPathCallsItsHooksInTurn)
{
    g_wr32(0x4e8480, 0x401100);
    g_wr32(0x4e8484, 0x401200);
    g_wr32(0x4e8488, 0x401300);
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        return name == "4bc957" ? 0 : (w.at(0) & 0xf) + (name == "401100" ? 0xa0 : name == "401200" ? 0xb0 : 0xc0);
    };
    const rt_callbacks cb = log.callbacks(0x3800000);
    using lines = std::vector<std::string>;
    g_wr32(0x4e8fcc, 0x401400);
    shutdown_dispatch(&cb, 5);
    EXPECT_EQ(log.lines, (lines{"401100(5)", "401200(a5)", "401200(5)", "401300(b5)", "401400(c5)", "4bc957(5)"}));
    log.lines.clear();
    g_wr32(0x4e8fcc, 0);
    shutdown_final(&cb, 3);
    EXPECT_EQ(log.lines, (lines{"401200(3)", "401300(b3)", "4bc957(3)"}));
}

TEST_F(WinMainSteps, AFailedComStartReturnsOneAtOnce)
{
    com = 0x80004005;
    EXPECT_EQ(run(), 1u);
    EXPECT_EQ(log.lines.back(), "CoInitialize(0)");
    EXPECT_TRUE(log.starting("4c47e8(").empty()); // no quit point, no window, nothing released
    com = 1; // S_FALSE: already started, which is no failure
    EXPECT_EQ(run(), 0u);
    EXPECT_EQ(placed.size(), 4u);
    EXPECT_EQ(log.starting("CoUninitialize").size(), 1u);
}

} // namespace
} // namespace winmain_test
