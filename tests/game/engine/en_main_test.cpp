/*
 * Runs the program's main entry on an engine image the test writes to disk, and checks what
 * happens around the game flow: a normal return, a quit through the message loop, and a stop where
 * nothing is bound. Neighbouring routines are replaced by counting functions, which have to be
 * bound before run() because the call does not come back until the game has ended. Results are
 * read from the counters, the exit code and the saved registry text. The last test starts the
 * built program as a process of its own, where no such bindings exist.
 */
#include "game/engine/en_main.h"
#include "game/engine/en_window.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/host.h"
#include "kit/pe_builder.h"
#include "kit/process.h"
#include "kit/engine.h"

#include <gtest/gtest.h>

namespace {

// Kept outside the fixture because the bound functions are plain function pointers with no object
// to reach; SetUp resets them for each test.
int flow_calls, cleanup_calls;

struct WinMain : kit::guest_process {
    std::string exe;
    void SetUp() override
    {
        flow_calls = cleanup_calls = 0;
        env.set("SDL_VIDEODRIVER", "dummy");
        exe = write_data(en_test::engine_image());
    }
    int run()
    {
        std::string prog = "pellvane";
        char* argv[] = {prog.data(), exe.data(), nullptr};
        return pellvane_main(2, argv);
    }
    std::string registry() { return kit::read_file(env.settings + "/registry.txt"); }
};

uint64_t flow_returns(const uint32_t*, int)
{
    flow_calls++;
    return 0;
}
uint64_t flow_quits(const uint32_t*, int)
{
    flow_calls++;
    // Posting the quit first gives the loop a WM_QUIT to find. Control then leaves through the
    // quit point, so the failure below is reached only if the loop returns.
    rt_call(rt_import_slot("PostQuitMessage"), nullptr, 0);
    rt_call(0x4a8e6c, nullptr, 0); // the game's loop sees WM_QUIT and jumps to the quit point
    ADD_FAILURE() << "the message loop came back";
    return 0;
}
uint64_t cleanup(const uint32_t*, int)
{
    cleanup_calls++;
    return 0;
}

// The neighbours WinMain reaches that later work builds.
void bind_neighbours(rt_host_fn flow)
{
    rt_bind(GAME_EXIT_CLEANUP, cleanup, "displayInitOnce");
    if (flow)
        rt_bind(GAME_FLOW_INIT, flow, "game_flow_init");
}

TEST_F(WinMain, RunsTheGameFlowAndSavesTheWindowPosition)
{
    bind_neighbours(flow_returns);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(flow_calls, 1);
    EXPECT_EQ(cleanup_calls, 1);
    const std::string reg = registry();
    EXPECT_NE(reg.find(std::string("K\tHKLM\\") + en_test::KEY_PATH), std::string::npos) << reg;
    // First run: the default position 48, 48 is saved as a 4-byte value (type 4).
    EXPECT_NE(reg.find("\tWindowX\t4\t30000000"), std::string::npos) << reg;
    // 48 is 0x30, and stored lowest byte first it reads 30000000.
    EXPECT_NE(reg.find("\tWindowY\t4\t30000000"), std::string::npos) << reg;
}

TEST_F(WinMain, AQuitThroughWmQuitComesBackAndCleansUpTheSameWay)
{
    bind_neighbours(flow_quits);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(flow_calls, 1);
    EXPECT_EQ(cleanup_calls, 1);
    EXPECT_NE(registry().find("\tWindowX\t4\t30000000"), std::string::npos) << registry();
}

TEST_F(WinMain, AnUnbuiltGameFlowStopsAtItsAddress)
{
    bind_neighbours(nullptr);
    // The stop ends the whole process, so run() is executed in a child, whose exit code and error
    // text are checked.
    EXPECT_EXIT(run(), testing::ExitedWithCode(4),
                "kx5: stop: no binding for 0x00477124\n  called from 0x004a8b04 game_main");
}

TEST_F(WinMain, TheProductStopsAtTheFirstUnbuiltCallOfWinMain)
{
    kit::run_result r = kit::run_program(PELLVANE_BIN, {exe}, {"KX5_KEYS=", "KX5_DATA=" + data.path});
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_NE(r.err.find("kx5: stop: no binding for"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("called from 0x004a8b04 game_main"), std::string::npos) << r.err;
}


} // namespace
