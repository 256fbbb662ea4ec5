// A game that does not close after a signal: the program ends it 2 seconds
// after the signal, or at once when a second signal comes, saving what it
// keeps first, with the shell's code for the first signal.
#include "host/runtime/loader.h"
#include "host/win32/advapi32/win32_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace signal_end_test {
namespace {

std::chrono::steady_clock::time_point sent;

void say_when_kept()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    fprintf(stderr, "kept after %d ms\n", int(ms.count()));
}

// The game is stood in by a thread that never reads its messages. raise()
// runs the handler before it returns, so a second signal is taken as a
// second one and is never merged with the first.
void ignore_the_close_and_wait(const std::vector<int>& signals)
{
    reg_reset(); // no registry file of this test to save
    rt_register_keep(say_when_kept);
    rt_watch_signals();
    sent = std::chrono::steady_clock::now();
    for (int sig : signals)
        raise(sig);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    fprintf(stderr, "still running\n");
    std::_Exit(0);
}

TEST(Signals, AGameThatDoesNotCloseIsEndedTwoSecondsAfterCtrlC)
{
    EXPECT_EXIT(ignore_the_close_and_wait({SIGINT}), testing::ExitedWithCode(130),
                "kept after (19[5-9][0-9]|2[0-4][0-9][0-9]) ms\n"
                "pellvane: SIGINT: the game has not closed; its registry is saved and the program stops\n");
}

struct second_signal_case {
    const char* what;
    std::vector<int> signals;
    int exit_code;
    const char* line;
};

TEST(Signals, ASecondSignalEndsTheProgramAtOnceWithTheFirstOnesCode)
{
    const second_signal_case cases[] = {
        {"terminate_twice", {SIGTERM, SIGTERM}, 143,
         "pellvane: SIGTERM: the game has not closed; its registry is saved and the program stops\n"},
        {"ctrl_c_then_terminal_closed", {SIGINT, SIGHUP}, 130,
         "pellvane: SIGINT: the game has not closed; its registry is saved and the program stops\n"},
        {"terminal_closed_then_terminate", {SIGHUP, SIGTERM}, 129,
         "pellvane: SIGHUP: the game has not closed; its registry is saved and the program stops\n"},
    };
    for (const second_signal_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Well before the 2 seconds the game is given.
        EXPECT_EXIT(ignore_the_close_and_wait(c.signals), testing::ExitedWithCode(c.exit_code),
                    std::string("kept after ([0-9]|[0-9][0-9]|[0-9][0-9][0-9]) ms\n") + c.line);
    }
}

} // namespace
} // namespace signal_end_test
