// Ctrl+C, a closed terminal and a termination request reach the real program
// while it waits on the title screen: each asks the game to close, as the
// window's close button does, and the game ends by itself within the 2
// seconds the program gives it, so the program never has to stop it; the
// program then exits with the shell's code for that signal (128 + its number),
// so that a script tells it from a quit. (What
// a second signal or a game that does not close does is shown where the race
// with the game's own end cannot decide it: tests/host/runtime/signal_end_test.cpp.)
#include "kit/env.h"
#include "kit/play.h"
#include "kit/process.h"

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
};

TEST(Signals, EachSignalAsksTheGameToCloseAndItCloses)
{
    kit::test_env env;
    kit::temp_dir game;
    ASSERT_TRUE(kit::synthetic_game(game.path));
    const std::string registry = env.settings + "/registry.txt";
    // The title waits for a key without end; its music says it is there.
    const std::vector<std::string> vars = {"KX5_KEYS=30:SPACE:30", "KX5_CD_LOG=1", "KX5_VSYNC=0",
                                           "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    const signal_case cases[] = {
        {"ctrl_c", {SIGINT}, 130},
        {"terminal_closed", {SIGHUP}, 129},
        {"terminate", {SIGTERM}, 143},
    };
    for (const signal_case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::signal_plan plan;
        plan.after = {"kx5 cd: MCI_PLAY from to: LBA 750 (track 11)"};
        plan.signals = c.signals;
        const kit::run_result r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 120, plan);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
        // The signal was sent, and the game closed by itself within the 2
        // seconds the program gives it (how soon is the machine's, not the
        // program's).
        EXPECT_GE(r.seconds_after_signal, 0.0);
        EXPECT_EQ(r.err.find("the game has not closed"), std::string::npos) << r.err;
        EXPECT_NE(kit::read_file(registry).find("Software\\Quistmoor\\Vorrhal 2"), std::string::npos);
        EXPECT_EQ(r.err.find("kx5: stop:"), std::string::npos);
    }
}

} // namespace
} // namespace signals_test
