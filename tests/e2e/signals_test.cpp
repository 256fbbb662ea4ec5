// Ctrl+C, a closed terminal and a termination request reach the real program
// while it waits on the title screen: each asks the game to close, as the
// window's close button does, and the game ends; a second signal does not
// wait for it: the program saves its registry and ends with the shell's code
// for the first signal.
#include "kit/env.h"
#include "kit/process.h"
#include "mkgame/game.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace signals_test {
namespace {

struct signal_case {
    const char* what;
    std::vector<int> signals;
    int exit_code;
    bool ended_by_the_program; // rather than by the game
};

TEST(Signals, AskTheGameToCloseAndASecondOneEndsTheProgram)
{
    kit::test_env env;
    kit::temp_dir game;
    ASSERT_TRUE(mkgame::write_game(game.path));
    const std::string registry = env.settings + "/registry.txt";
    // The title waits for a key without end; its music says it is there.
    const std::vector<std::string> vars = {"KX5_KEYS=30:SPACE:30", "KX5_CD_LOG=1", "KX5_VSYNC=0",
                                           "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    const signal_case cases[] = {
        {"ctrl_c_once", {SIGINT}, 0, false},
        {"terminal_closed", {SIGHUP}, 0, false},
        {"terminate_twice", {SIGTERM, SIGTERM}, 143, true},
    };
    for (const signal_case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::signal_plan plan;
        plan.after = {"kx5 cd: MCI_PLAY from to: LBA 750 (track 11)"};
        // The registry is written after every change; gone now, it is there
        // again only if the signal's end saves it.
        plan.before = [&] { std::filesystem::remove(registry); };
        plan.signals = c.signals;
        plan.gap_ms = 50;
        const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 120, plan);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
        // Well within the 2 seconds the program gives the game.
        EXPECT_GE(r.seconds_after_signal, 0.0);
        EXPECT_LT(r.seconds_after_signal, 1.5);
        const bool line =
            r.err.find("the game has not closed; its registry is saved and the program stops\n") != std::string::npos;
        EXPECT_EQ(line, c.ended_by_the_program) << r.err;
        if (c.ended_by_the_program)
            EXPECT_NE(kit::read_file(registry).find("Software\\Quistmoor\\Vorrhal 2"), std::string::npos);
        EXPECT_EQ(r.err.find("kx5: stop:"), std::string::npos);
    }
}

} // namespace
} // namespace signals_test
