// A game that does not close after Ctrl+C: the program ends it 2 seconds
// after the signal, saving what it keeps first, with the shell's code 130.
#include "host/runtime/loader.h"
#include "host/win32/advapi32/win32_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace signal_end_test {
namespace {

std::chrono::steady_clock::time_point sent;

void say_when_kept()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    fprintf(stderr, "kept after %d ms\n", int(ms.count()));
}

// The game is stood in by a thread that never reads its messages.
void ignore_the_close_and_wait()
{
    reg_reset(); // no registry file of this test to save
    rt_register_keep(say_when_kept);
    rt_watch_signals();
    sent = std::chrono::steady_clock::now();
    raise(SIGINT);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    fprintf(stderr, "still running\n");
    std::_Exit(0);
}

TEST(Signals, AGameThatDoesNotCloseIsEndedTwoSecondsAfterCtrlC)
{
    EXPECT_EXIT(ignore_the_close_and_wait(), testing::ExitedWithCode(130),
                "kept after (19[5-9][0-9]|2[0-4][0-9][0-9]) ms\n"
                "pellvane: SIGINT: the game has not closed; its registry is saved and the program stops\n");
}

} // namespace
} // namespace signal_end_test
