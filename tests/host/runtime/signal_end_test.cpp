// A game that does not close after a signal: the program ends it 2 seconds
// after the signal, or at once when a second signal comes, saving what it
// keeps first, with the shell's code for the first signal.
#include "host/runtime/loader.h"
#include "host/win32/advapi32/win32_registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// What the keeps save, which the program's ending frees as the registry's
// static objects' destructors do.
std::vector<std::string>* kept_keys;

void save_the_kept_keys()
{
    fprintf(stderr, "saved %s\n", kept_keys->front().c_str());
}

// Frees what the keeps read, then takes longer than the 2 seconds (a slow
// machine, a leak check at the exit).
void free_and_end_slowly()
{
    delete kept_keys;
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    fprintf(stderr, "ended\n");
}

// The game closes as asked, at once; the process's ending is slow.
void close_and_end_slowly()
{
    reg_reset();
    kept_keys = new std::vector<std::string>{"Software\\Game"};
    atexit(free_and_end_slowly); // as a static object made before the program starts
    rt_register_keep(save_the_kept_keys);
    rt_watch_signals();
    raise(SIGTERM);
    exit(143);
}

TEST(Signals, AProgramEndingOnItsOwnIsNotStoppedUnderItsEnding)
{
    EXPECT_EXIT(close_and_end_slowly(), testing::ExitedWithCode(143), "^ended\n$");
}

std::atomic<bool> saving;

void free_the_kept_keys()
{
    delete kept_keys;
    fprintf(stderr, "freed\n");
}

void save_the_kept_keys_slowly()
{
    saving = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    save_the_kept_keys();
}

// The game closes only once the stop has begun to save.
void close_while_the_stop_saves()
{
    reg_reset();
    kept_keys = new std::vector<std::string>{"Software\\Game"};
    atexit(free_the_kept_keys);
    rt_register_keep(save_the_kept_keys_slowly);
    rt_watch_signals();
    raise(SIGINT);
    while (!saving)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    exit(0);
}

TEST(Signals, AProgramThatEndsWhileTheStopSavesWaitsForTheStop)
{
    EXPECT_EXIT(close_while_the_stop_saves(), testing::ExitedWithCode(130),
                "^saved Software\\\\Game\n"
                "pellvane: SIGINT: the game has not closed; its registry is saved and the program stops\n$");
}

} // namespace
} // namespace signal_end_test
