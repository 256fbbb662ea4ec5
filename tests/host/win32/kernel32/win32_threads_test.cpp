#include "host/win32/kernel32/win32_threads.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/os/os.h"
#include "host/os/os_thread.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_kernel.h"
#include "kit/env.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace win32_threads_test {
namespace {

// The wait results, the pseudo handle and the process id, pinned whole.
TEST(ThreadNumbers, WaitsHandlesAndIdsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {W32_WAIT_OBJECT_0, 0}, {W32_WAIT_TIMEOUT, 258}, {W32_INFINITE, 0xffffffff},
        {W32_CURRENT_THREAD, 0xfffffffe}, {W32_PROCESS_ID, 256},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// Guest words the test threads report through.
constexpr uint32_t MARK = 0x600000;       // set when a thread starts
constexpr uint32_t AFTER = 0x600004;      // set by code that must not run
constexpr uint32_t RESULT = 0x600008;     // results, one word each
constexpr uint32_t COUNTER = 0x600100;
constexpr uint32_t SELF_HANDLE = 0x600104;
constexpr uint32_t FRAMES = 0x601000;     // one word per started thread

// Guest addresses of the test threads' start functions.
constexpr uint32_t T_RETURN = 0x500000;
constexpr uint32_t T_WAIT_EVENT = 0x500010;
constexpr uint32_t T_COUNT = 0x500020;
constexpr uint32_t T_SLEEP = 0x500030;
constexpr uint32_t T_EXIT = 0x500040;
constexpr uint32_t T_TERMINATE_SELF = 0x500050;
constexpr uint32_t T_BLOCK = 0x500060;
constexpr uint32_t T_MUTEX = 0x500070;
constexpr uint32_t T_TLS = 0x500080;
constexpr uint32_t T_FRAME = 0x500090;

constexpr int COUNT_ROUNDS = 2000;

uint32_t call(rt_host_fn f, std::initializer_list<uint32_t> words)
{
    return uint32_t(f(words.begin(), int(words.size())));
}

uint32_t wait(uint32_t h, uint32_t ms)
{
    return call(w32_wait_for_single_object, {h, ms});
}

uint32_t start(uint32_t address, uint32_t parameter = 0, uint32_t id_out = 0, uint32_t flags = 0)
{
    return call(w32_create_thread, {0, 0, address, parameter, flags, id_out});
}

uint64_t t_return(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0) + 1;
}

uint64_t t_wait_event(const uint32_t* w, int n)
{
    g_wr32(MARK, 1);
    g_wr32(RESULT, wait(rt_arg(w, n, 0), 5000));
    return 0;
}

// Read, dawdle, write: without mutual exclusion other threads' updates in
// between would be lost.
uint64_t t_count(const uint32_t*, int)
{
    for (int i = 0; i < COUNT_ROUNDS; i++) {
        uint32_t v = g_rd32(COUNTER);
        if (i % 64 == 0)
            os_yield_cpu();
        g_wr32(COUNTER, v + 1);
        call(w32_sleep, {0});
    }
    return 0;
}

uint64_t t_sleep(const uint32_t* w, int n)
{
    g_wr32(MARK, 1);
    call(w32_sleep, {rt_arg(w, n, 0)});
    g_wr32(AFTER, 1);
    return 0;
}

uint64_t t_exit(const uint32_t* w, int n)
{
    call(w32_exit_thread, {rt_arg(w, n, 0)});
    g_wr32(AFTER, 1);
    return 0;
}

uint64_t t_terminate_self(const uint32_t*, int)
{
    call(w32_terminate_thread, {g_rd32(SELF_HANDLE), 9});
    g_wr32(AFTER, 1);
    return 0;
}

uint64_t t_block(const uint32_t* w, int n)
{
    g_wr32(MARK, 1);
    w32_block_begin();
    os_sleep_us(uint64_t(rt_arg(w, n, 0)) * 1000);
    w32_block_end();
    g_wr32(AFTER, 1);
    return 0;
}

uint64_t t_mutex(const uint32_t* w, int n)
{
    uint32_t m = rt_arg(w, n, 0);
    g_wr32(RESULT, wait(m, 0));
    g_wr32(RESULT + 4, wait(m, 5000));
    g_wr32(RESULT + 8, call(w32_release_mutex, {m}));
    return 0;
}

uint64_t t_tls(const uint32_t*, int)
{
    g_wr32(RESULT, call(w32_tls_get_value, {40}));
    call(w32_tls_set_value, {40, 0x77});
    g_wr32(RESULT + 4, call(w32_tls_get_value, {40}));
    g_wr32(RESULT + 8, call(w32_get_current_thread_id, {}));
    return 0;
}

uint64_t t_frame(const uint32_t* w, int n)
{
    uint32_t f = rt_frame_push(16);
    g_wr32(FRAMES + 4 * rt_arg(w, n, 0), f);
    rt_frame_pop(16);
    return 0;
}

// Gives up the lock in short sleeps until the guest word is non-zero; false
// after about five seconds.
bool sleep_until(uint32_t address)
{
    for (int i = 0; i < 500 && g_rd32(address) == 0; i++)
        call(w32_sleep, {10});
    return g_rd32(address) != 0;
}

w32_thread* record(uint32_t h)
{
    return static_cast<w32_thread*>(w32_handle_get(h, W32_THREAD));
}

// The main thread of a game: guest memory, the test threads bound, and the
// guest lock held as start-up leaves it.
struct Threads : kit::guest_process {
    void SetUp() override
    {
        rt_bind(T_RETURN, t_return, "t_return");
        rt_bind(T_WAIT_EVENT, t_wait_event, "t_wait_event");
        rt_bind(T_COUNT, t_count, "t_count");
        rt_bind(T_SLEEP, t_sleep, "t_sleep");
        rt_bind(T_EXIT, t_exit, "t_exit");
        rt_bind(T_TERMINATE_SELF, t_terminate_self, "t_terminate_self");
        rt_bind(T_BLOCK, t_block, "t_block");
        rt_bind(T_MUTEX, t_mutex, "t_mutex");
        rt_bind(T_TLS, t_tls, "t_tls");
        rt_bind(T_FRAME, t_frame, "t_frame");
        start_up();
        // The settings are read (and written when missing) as the program's
        // start-up does, before any thread starts.
        w32_frame_clock_on();
    }
};

TEST_F(Threads, FirstThreadIsHandle0x1004WithId2AndIdsCountUp)
{
    uint32_t a = start(T_RETURN, 41, RESULT);
    uint32_t b = start(T_RETURN, 1, RESULT + 4);
    EXPECT_EQ(a, 0x1004u);
    EXPECT_EQ(b, 0x1008u);
    EXPECT_EQ(g_rd32(RESULT), 2u);
    EXPECT_EQ(g_rd32(RESULT + 4), 3u);
    EXPECT_EQ(wait(a, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(wait(b, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(record(a)->exit_code, 42);
    EXPECT_EQ(record(a)->finished, 1);
    EXPECT_EQ(call(w32_get_current_thread_id, {}), 1u);
}

TEST_F(Threads, GameThreadRunsOnlyWhenTheMainThreadGivesUpTheLock)
{
    uint32_t h = start(T_SLEEP, 0);
    os_sleep_us(30000); // the lock stays held: the thread cannot start
    EXPECT_EQ(g_rd32(MARK), 0u);
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(AFTER), 1u);
}

TEST_F(Threads, SuspendedThreadStartsAtOnceWithAMessage)
{
    testing::internal::CaptureStderr();
    uint32_t h = start(T_RETURN, 0, 0, 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5: CreateThread suspended: started at once\n");
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
}

TEST_F(Threads, ClosedThreadHandleStillReportsTheThreadUntilItFinishes)
{
    uint32_t e = call(w32_create_event, {0, 1, 0, 0});
    uint32_t h = start(T_WAIT_EVENT, e);
    EXPECT_EQ(call(w32_close_handle, {h}), 1u);
    ASSERT_TRUE(sleep_until(MARK));
    EXPECT_EQ(wait(h, 0), W32_WAIT_TIMEOUT);
    EXPECT_EQ(w32_handle_type(h), W32_THREAD);
    call(w32_set_event, {e});
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(RESULT), W32_WAIT_OBJECT_0);
    // Finished and closed: the entry is free for the next handle.
    EXPECT_EQ(w32_handle_type(h), 0);
    EXPECT_EQ(call(w32_create_event, {0, 0, 0, 0}), h);
}

TEST_F(Threads, ClosingAFinishedThreadFreesItsEntry)
{
    uint32_t h = start(T_RETURN);
    ASSERT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(w32_handle_type(h), W32_THREAD); // finished, not yet closed
    EXPECT_EQ(call(w32_close_handle, {h}), 1u);
    EXPECT_EQ(w32_handle_type(h), 0);
    EXPECT_EQ(call(w32_close_handle, {h}), 0u);
}

TEST_F(Threads, HundredThreadsOverTheProgramsLifeKeepItRunning)
{
    for (uint32_t i = 0; i < 100; i++) {
        uint32_t h = start(T_FRAME, i);
        ASSERT_EQ(h, 0x1004u) << i; // each finished, closed thread gave its entry back
        ASSERT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0) << i;
        ASSERT_EQ(call(w32_close_handle, {h}), 1u);
        // ... and its frame slice: every thread frames from the first slice.
        ASSERT_EQ(g_rd32(FRAMES + 4 * i), 0x36ffff0u) << i;
    }
}

// The handles of the table's thread entries, lowest first.
std::vector<uint32_t> thread_entries()
{
    std::vector<uint32_t> out;
    for (uint32_t h = 0x1004; h <= 0x1ffc; h += 4)
        if (w32_handle_type(h) == W32_THREAD)
            out.push_back(h);
    return out;
}

// A program that ends threads without closing their handles (the game's CD
// monitor, ended by TerminateThread each time the music stops) keeps the
// entries of the last sixteen that finished; a thread that still runs, and
// the newest finished ones, keep theirs whatever came after.
TEST_F(Threads, OnlyTheLastSixteenFinishedThreadsNobodyClosedKeepTheirEntries)
{
    const uint32_t e = call(w32_create_event, {0, 1, 0, 0});
    const uint32_t running = start(T_WAIT_EVENT, e);
    ASSERT_TRUE(sleep_until(MARK));
    std::vector<uint32_t> h;
    for (uint32_t i = 0; i < 40; i++) {
        h.push_back(start(T_RETURN, i));
        ASSERT_EQ(wait(h.back(), 5000), W32_WAIT_OBJECT_0) << i;
    }
    // The running thread and sixteen finished ones; the seventeenth to finish
    // took entry 19 (the event and the running thread hold 1 and 2) before
    // the first gave its entry back, and no later one went higher.
    const std::vector<uint32_t> kept = thread_entries();
    EXPECT_EQ(kept.size(), 17u);
    EXPECT_EQ(kept.back(), 0x104cu);
    EXPECT_EQ(w32_handle_type(running), W32_THREAD);
    EXPECT_EQ(wait(running, 0), W32_WAIT_TIMEOUT);
    // The newest finished threads still read as finished, with their codes.
    for (uint32_t i = 24; i < 40; i++) {
        ASSERT_NE(record(h[i]), nullptr) << i;
        EXPECT_EQ(record(h[i])->exit_code, int32_t(i + 1)) << i;
        EXPECT_EQ(wait(h[i], 0), W32_WAIT_OBJECT_0) << i;
    }
    // A closed one goes at once; the running thread, once finished, is the
    // sixteenth kept, and the next to finish pushes out the oldest.
    EXPECT_EQ(call(w32_close_handle, {h[39]}), 1u);
    EXPECT_EQ(thread_entries().size(), 16u);
    call(w32_set_event, {e});
    EXPECT_EQ(wait(running, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(thread_entries().size(), 16u);
    ASSERT_NE(record(h[24]), nullptr);
    const uint32_t last = start(T_RETURN, 99);
    ASSERT_EQ(wait(last, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(thread_entries().size(), 16u);
    EXPECT_EQ(record(h[24]), nullptr);
    EXPECT_EQ(record(h[25])->exit_code, 26);
    EXPECT_EQ(record(last)->exit_code, 100);
}

TEST_F(Threads, FourteenThreadsMayLiveAtOnceAndFinishedOnesMakeRoom)
{
    uint32_t e = call(w32_create_event, {0, 1, 0, 0});
    uint32_t h[14];
    for (uint32_t& t : h)
        t = start(T_WAIT_EVENT, e);
    call(w32_set_event, {e});
    for (uint32_t t : h)
        EXPECT_EQ(wait(t, 5000), W32_WAIT_OBJECT_0);
    for (uint32_t i = 0; i < 14; i++) {
        uint32_t t = start(T_FRAME, i);
        EXPECT_EQ(wait(t, 5000), W32_WAIT_OBJECT_0);
    }
}

// A thread that starts while another lives frames from the next slice down,
// 0x80000 below the first, clear of the main thread's stack above them.
TEST_F(Threads, AThreadStartedBesideALiveOneFramesFromTheNextSliceDown)
{
    const uint32_t e = call(w32_create_event, {0, 1, 0, 0});
    const uint32_t waiting = start(T_WAIT_EVENT, e);
    ASSERT_TRUE(sleep_until(MARK));
    const uint32_t t = start(T_FRAME, 0);
    EXPECT_EQ(wait(t, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(FRAMES), 0x367fff0u);
    call(w32_set_event, {e});
    EXPECT_EQ(wait(waiting, 5000), W32_WAIT_OBJECT_0);
}

TEST_F(Threads, AFifteenthLiveThreadStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uint32_t e = call(w32_create_event, {0, 1, 0, 0});
    uint32_t h[14];
    for (uint32_t& t : h)
        t = start(T_WAIT_EVENT, e);
    // Every thread takes its slice as it starts, before the lock: one of the
    // fifteen finds none left.
    EXPECT_EXIT(
        {
            start(T_RETURN);
            os_sleep_us(2000000);
        },
        testing::ExitedWithCode(4), "no frame slice left for a thread");
    // The fourteen end here, not in the tests after this one.
    call(w32_set_event, {e});
    for (uint32_t t : h)
        wait(t, 5000);
}

void exit_handler_ran()
{
    std::_Exit(7);
}

// A stop on a game thread ends the process with the stop's code and message
// at once, while the main thread goes on: exit handlers and static
// destructors must not run under it (it crashed in the freed tables instead).
TEST_F(Threads, AStopOnAGameThreadEndsTheProcessAtOnceWithItsCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr uint32_t UNBOUND = 0x5000f0;
    EXPECT_EXIT(
        {
            atexit(exit_handler_ran);
            start(UNBOUND);
            call(w32_sleep, {5000}); // the lock given up: the thread runs
        },
        testing::ExitedWithCode(4), "stop: no binding for 0x005000f0");
}

TEST_F(Threads, GameThreadsUpdatingGuestMemoryUnderTheLockLoseNothing)
{
    constexpr int N = 6;
    uint32_t h[N];
    for (uint32_t& t : h)
        t = start(T_COUNT);
    // Twelve thousand hand-overs of the lock take their time on a loaded
    // machine: the threads are waited for without a time-out (the test's own
    // limit stops a real hang), so none is still running when the fixture goes.
    for (uint32_t t : h)
        ASSERT_EQ(wait(t, W32_INFINITE), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(COUNTER), uint32_t(N * COUNT_ROUNDS));
}

TEST_F(Threads, AutoResetEventSatisfiesOneWaitManualResetEvery)
{
    uint32_t a = call(w32_create_event, {0, 0, 0, 0});
    uint32_t m = call(w32_create_event, {0, 1, 0, 0});
    EXPECT_EQ(wait(a, 0), W32_WAIT_TIMEOUT);
    EXPECT_EQ(call(w32_set_event, {a}), 1u);
    EXPECT_EQ(wait(a, 0), W32_WAIT_OBJECT_0);
    EXPECT_EQ(wait(a, 0), W32_WAIT_TIMEOUT);
    EXPECT_EQ(call(w32_set_event, {m}), 1u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(wait(m, 0), W32_WAIT_OBJECT_0);
    uint32_t initially_set = call(w32_create_event, {0, 0, 1, 0});
    EXPECT_EQ(wait(initially_set, 0), W32_WAIT_OBJECT_0);
    EXPECT_EQ(wait(initially_set, 0), W32_WAIT_TIMEOUT);
}

TEST_F(Threads, SetEventWakesAWaitingThread)
{
    uint32_t e = call(w32_create_event, {0, 0, 0, 0});
    uint32_t h = start(T_WAIT_EVENT, e);
    ASSERT_TRUE(sleep_until(MARK));
    EXPECT_EQ(call(w32_set_event, {e}), 1u);
    uint64_t t0 = os_clock_ns();
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    EXPECT_LT(os_clock_ns() - t0, 1000000000u);
    EXPECT_EQ(g_rd32(RESULT), W32_WAIT_OBJECT_0);
    EXPECT_EQ(wait(e, 0), W32_WAIT_TIMEOUT); // the waiter consumed it
}

TEST_F(Threads, MutexIsRecursiveForItsOwnerAndFreedByTheLastRelease)
{
    uint32_t m = call(w32_create_mutex, {0, 1, 0});
    EXPECT_EQ(wait(m, 0), W32_WAIT_OBJECT_0); // the owner again: count 2
    g_wr32(RESULT + 4, 0xffffffff);
    uint32_t h = start(T_MUTEX, m);
    ASSERT_TRUE(sleep_until(RESULT));
    EXPECT_EQ(g_rd32(RESULT), W32_WAIT_TIMEOUT);
    EXPECT_EQ(call(w32_release_mutex, {m}), 1u);
    call(w32_sleep, {20});
    EXPECT_EQ(g_rd32(RESULT + 4), 0xffffffffu); // still held once
    EXPECT_EQ(call(w32_release_mutex, {m}), 1u);
    EXPECT_EQ(call(w32_release_mutex, {m}), 0u);
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(RESULT + 4), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(RESULT + 8), 1u);
    auto* rec = static_cast<w32_sync*>(w32_handle_get(m, W32_MUTEX));
    EXPECT_EQ(rec->owner, 0);
    EXPECT_EQ(rec->count, 0);
}

TEST_F(Threads, ReleaseMutexByANonOwnerFails)
{
    uint32_t m = call(w32_create_mutex, {0, 0, 0});
    EXPECT_EQ(call(w32_release_mutex, {m}), 0u); // free
    EXPECT_EQ(wait(m, 0), W32_WAIT_OBJECT_0);
    EXPECT_EQ(call(w32_release_mutex, {m}), 1u);
}

TEST_F(Threads, TimedWaitTimesOutAfterItsTime)
{
    uint32_t e = call(w32_create_event, {0, 0, 0, 0});
    uint64_t t0 = os_clock_ns();
    EXPECT_EQ(wait(e, 100), W32_WAIT_TIMEOUT);
    uint64_t took = os_clock_ns() - t0;
    EXPECT_GE(took, 100000000u);
    EXPECT_LT(took, 2000000000u);
}

TEST_F(Threads, ValuesThatAreNotWaitableHandlesReadAsSignalled)
{
    uint32_t file = w32_handle_new(W32_FILE, nullptr);
    for (uint32_t v : {0u, 0xffffffffu, 0x30010u, 0x1000u, 0x1ffcu, W32_CURRENT_THREAD, file})
        EXPECT_EQ(wait(v, W32_INFINITE), W32_WAIT_OBJECT_0) << std::hex << v;
    EXPECT_EQ(call(w32_wait_for_single_object, {}), W32_WAIT_OBJECT_0);
}

TEST_F(Threads, WrongValuesChangeNothingAndReturnZero)
{
    uint32_t e = call(w32_create_event, {0, 0, 0, 0});
    uint32_t m = call(w32_create_mutex, {0, 0, 0});
    EXPECT_EQ(call(w32_set_event, {m}), 0u);
    EXPECT_EQ(call(w32_release_mutex, {e}), 0u);
    EXPECT_EQ(call(w32_terminate_thread, {e, 0}), 0u);
    EXPECT_EQ(call(w32_terminate_thread, {W32_CURRENT_THREAD, 0}), 0u);
    EXPECT_EQ(call(w32_close_handle, {0}), 0u);
    EXPECT_EQ(call(w32_close_handle, {0x1ffc}), 0u);
    EXPECT_EQ(call(w32_close_handle, {e}), 1u);
    EXPECT_EQ(call(w32_close_handle, {e}), 0u);
    EXPECT_EQ(call(w32_set_event, {e}), 0u);
    EXPECT_EQ(w32_handle_type(m), W32_MUTEX);
}

TEST_F(Threads, CloseHandleOfOtherKindsFreesOnlyTheEntry)
{
    static char name[] = "ddraw.dll";
    uint32_t lib = w32_handle_new(W32_LIBRARY, name);
    EXPECT_EQ(call(w32_close_handle, {lib}), 1u);
    EXPECT_EQ(w32_handle_type(lib), 0);
    EXPECT_STREQ(name, "ddraw.dll");
}

TEST_F(Threads, SleepGivesTheLockAwayForItsTime)
{
    uint32_t h = start(T_RETURN);
    // The thread can take the lock only while the main thread sleeps; a loaded
    // machine may start it only after the first sleep is over, so it is
    // given as many as it takes.
    int sleeps = 0;
    do {
        uint64_t t0 = os_clock_ns();
        EXPECT_EQ(call(w32_sleep, {50}), 0u);
        EXPECT_GE(os_clock_ns() - t0, 50000000u);
    } while (++sleeps < 100 && wait(h, 0) != W32_WAIT_OBJECT_0);
    EXPECT_EQ(wait(h, 0), W32_WAIT_OBJECT_0); // it ran while the main thread slept
}

TEST_F(Threads, TerminateEndsASleepingThreadWhenItsSleepReturns)
{
    uint32_t h = start(T_SLEEP, 300);
    ASSERT_TRUE(sleep_until(MARK));
    EXPECT_EQ(call(w32_terminate_thread, {h, 5}), 1u);
    EXPECT_EQ(wait(h, 0), W32_WAIT_TIMEOUT); // still asleep
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    call(w32_sleep, {10});
    EXPECT_EQ(g_rd32(AFTER), 0u);
    EXPECT_EQ(call(w32_terminate_thread, {h, 5}), 1u); // finished: nothing more to do
}

// Windows ends a terminated thread at once: a sleeper does not hold its frame
// slice for the rest of its sleep (the game terminates its CD monitor, which
// sleeps three seconds at a time, whenever the music stops).
TEST_F(Threads, TerminateWakesASleepingThreadAndItsSliceIsFreeAtOnce)
{
    uint32_t h = start(T_SLEEP, 60000);
    ASSERT_TRUE(sleep_until(MARK));
    const uint64_t t0 = os_clock_ns();
    EXPECT_EQ(call(w32_terminate_thread, {h, 5}), 1u);
    EXPECT_EQ(wait(h, 30000), W32_WAIT_OBJECT_0);
    EXPECT_LT(os_clock_ns() - t0, 30000000000u);
    EXPECT_EQ(record(h)->exit_code, 5);
    uint32_t c = start(T_FRAME, 0);
    ASSERT_EQ(wait(c, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(FRAMES), 0x36ffff0u);
    EXPECT_EQ(g_rd32(AFTER), 0u);
}

TEST_F(Threads, TerminateEndsAThreadWhenItLeavesABlockingBracket)
{
    uint32_t h = start(T_BLOCK, 100);
    ASSERT_TRUE(sleep_until(MARK));
    EXPECT_EQ(call(w32_terminate_thread, {h, 0}), 1u);
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    call(w32_sleep, {10});
    EXPECT_EQ(g_rd32(AFTER), 0u);
}

TEST_F(Threads, ExitThreadAndTerminatingItselfEndTheThreadAtOnce)
{
    uint32_t a = start(T_EXIT, 77);
    ASSERT_EQ(wait(a, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(record(a)->exit_code, 77);
    uint32_t b = start(T_TERMINATE_SELF);
    g_wr32(SELF_HANDLE, b);
    ASSERT_EQ(wait(b, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(record(b)->exit_code, 9);
    call(w32_sleep, {10});
    EXPECT_EQ(g_rd32(AFTER), 0u);
    // Both gave their slices back: a new thread frames from the first one.
    uint32_t c = start(T_FRAME, 0);
    ASSERT_EQ(wait(c, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(FRAMES), 0x36ffff0u);
}

TEST_F(Threads, YieldLetsAQueuedThreadRunAndReturnsAtOnceWithoutOne)
{
    // A loaded machine may stop the test between any two readings of the
    // clock, but a yield that waited would wait every time: the quickest of
    // ten counts.
    uint64_t quickest = UINT64_MAX;
    for (int i = 0; i < 10; i++) {
        uint64_t t0 = os_clock_ns();
        w32_yield();
        quickest = std::min(quickest, os_clock_ns() - t0);
    }
    EXPECT_LT(quickest, 5000000u);
    uint32_t h = start(T_SLEEP, 0);
    for (int i = 0; i < 500 && g_rd32(MARK) == 0; i++) {
        os_sleep_us(1000); // lock held: the thread queues for it
        w32_yield();
    }
    EXPECT_EQ(g_rd32(MARK), 1u);
    wait(h, 5000); // it ends here, while guest memory is there
}

// Under the frame clock a game thread's steps fall between the same two steps
// of the main thread in every run: a new one runs at once till it sleeps,
// and a sleeper wakes only where the main thread looks into its queue once
// the frame clock has passed its time, or, terminated, ends there.
struct PacedThreads : Threads {
    void SetUp() override
    {
        env.set("KX5_FRAME_CLOCK", "1");
        settings_reset();
        w32_frame_clock_reset();
        w32_threads_reset();
        w32_frame_clock_own_thread();
        Threads::SetUp();
    }
    // Presents n frames of the clock and looks into the queue.
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            w32_frame_clock_present();
        w32_yield();
    }
};

TEST_F(PacedThreads, ANewThreadRunsTillItSleepsAndWakesOnTheFrameClock)
{
    const uint32_t h = start(T_SLEEP, 100);
    EXPECT_EQ(g_rd32(MARK), 1u); // it ran while the main thread held on to the lock
    os_sleep_us(200000);
    frames(0);
    EXPECT_EQ(g_rd32(AFTER), 0u) << "wall time woke it";
    frames(6); // 99,600 microseconds
    EXPECT_EQ(g_rd32(AFTER), 0u) << "woken before its time";
    frames(1);
    EXPECT_EQ(g_rd32(AFTER), 1u);
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
}

// A new thread that ends without ever sleeping hands the lock back as it
// ends: the main thread goes on at once, not after its two-second give-up.
TEST_F(PacedThreads, ANewThreadThatEndsWithoutSleepingLetsTheMainThreadGoOnAtOnce)
{
    uint64_t quickest = UINT64_MAX;
    for (uint32_t i = 0; i < 3; i++) {
        const uint64_t t0 = os_clock_ns();
        const uint32_t h = start(T_RETURN, 41 + i);
        quickest = std::min(quickest, os_clock_ns() - t0);
        EXPECT_EQ(wait(h, 0), W32_WAIT_OBJECT_0) << i; // it ran to its end inside the start
        EXPECT_EQ(record(h)->exit_code, int32_t(42 + i)) << i;
    }
    EXPECT_LT(quickest, 1000000000u);
}

TEST_F(PacedThreads, ATerminatedSleeperEndsWhereTheMainThreadLooksIntoItsQueue)
{
    const uint32_t h = start(T_SLEEP, 60000);
    EXPECT_EQ(call(w32_terminate_thread, {h, 5}), 1u);
    os_sleep_us(100000);
    EXPECT_EQ(wait(h, 0), W32_WAIT_TIMEOUT);
    frames(0);
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(AFTER), 0u);
}

TEST_F(Threads, TlsIndexesAndPerThreadSlots)
{
    for (uint32_t i = 0; i < 32; i++)
        EXPECT_EQ(call(w32_tls_alloc, {}), i);
    EXPECT_EQ(call(w32_tls_alloc, {}), 0xffffffffu);
    EXPECT_EQ(call(w32_tls_free, {5}), 1u);
    EXPECT_EQ(call(w32_tls_free, {99}), 1u);
    EXPECT_EQ(call(w32_tls_alloc, {}), 5u);
    EXPECT_EQ(call(w32_tls_set_value, {40, 0x1234}), 1u);
    EXPECT_EQ(call(w32_tls_set_value, {64, 0x1}), 1u);
    EXPECT_EQ(call(w32_tls_get_value, {64}), 0u);
    uint32_t h = start(T_TLS);
    ASSERT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(RESULT), 0u); // a new thread's slots start at 0
    EXPECT_EQ(g_rd32(RESULT + 4), 0x77u);
    EXPECT_EQ(g_rd32(RESULT + 8), 2u);
    EXPECT_EQ(call(w32_tls_get_value, {40}), 0x1234u);
}

TEST_F(Threads, ProcessFunctions)
{
    EXPECT_EQ(call(w32_get_current_thread, {}), 0xfffffffeu);
    EXPECT_EQ(call(w32_get_current_process_id, {}), 256u);
    g_wr32(RESULT, 0xdead);
    EXPECT_EQ(call(w32_get_exit_code_process, {0, RESULT}), 1u);
    EXPECT_EQ(g_rd32(RESULT), 0u);
    EXPECT_EQ(call(w32_get_exit_code_process, {0, 0}), 1u);
    g_strput(0x600200, "setup.exe", 64);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(w32_create_process, {0x600200, 0}), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5: CreateProcessA(setup.exe, ) not supported\n");
    EXPECT_EQ(call(w32_get_last_error, {}), 2u);
    // The command line is the second word; the third (the process
    // attributes) is no text.
    g_strput(0x600240, "setup.exe /s", 64);
    g_strput(0x600280, "attributes", 64);
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(w32_create_process, {0, 0x600240, 0x600280}), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5: CreateProcessA(, setup.exe /s) not supported\n");
}

TEST_F(Threads, ExitProcessAndExitThreadOnTheMainThreadEndTheProcess)
{
    EXPECT_EXIT(call(w32_exit_process, {7}), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(call(w32_exit_thread, {3}), testing::ExitedWithCode(3), "");
}

// The kernel table over a game image that imports some of its functions.
struct KernelTable : kit::guest_process {
    void SetUp() override
    {
        mkgame::pe_builder b = mkgame::game_image();
        b.imports("KERNEL32.dll", 0xc90000, {{"GetCurrentProcessId"}, {"Sleep"}, {"CreateThread"}});
        b.imports("KERNEL32.DLL", 0xc90100, {{"GetCurrentProcessId"}});
        b.imports("USER32.dll", 0xc90200, {{"GetLastError"}});
        ASSERT_NO_FATAL_FAILURE(start_program(b));
    }
};

TEST_F(KernelTable, StartUpFillsSlotsAndTakesTheLockTheTableBindsEverySpelling)
{
    start_up();
    testing::internal::CaptureStderr();
    bind({rt_bind_win32_threads});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(w32_t0, 0u);
    EXPECT_EQ(g_rd32(0xc90000), 0xc90000u);
    EXPECT_EQ(g_rd32(0xc90004), 0xc90004u);
    EXPECT_EQ(g_rd32(0xc90100), 0xc90100u);
    EXPECT_STREQ(rt_name(0xc90000), "KERNEL32.dll!GetCurrentProcessId");
    EXPECT_STREQ(rt_name(0xc90100), "KERNEL32.DLL!GetCurrentProcessId");
    EXPECT_STREQ(rt_name(0xc90200), "USER32.dll!GetLastError");
    EXPECT_EQ(rt_call(0xc90000, nullptr, 0), 256u);
    EXPECT_EQ(rt_call(0xc90100, nullptr, 0), 256u);
    EXPECT_NE(err.find("kx5: host: SetEvent is not imported\n"), std::string::npos);
    EXPECT_EQ(err.find("Sleep is not imported"), std::string::npos);

    // The main thread now holds the lock: a new thread runs only in Sleep.
    rt_bind(T_SLEEP, t_sleep, "t_sleep");
    uint32_t h = start(T_SLEEP, 0);
    os_sleep_us(30000);
    EXPECT_EQ(g_rd32(MARK), 0u);
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
    EXPECT_EQ(g_rd32(MARK), 1u);
}

// Binding changes nothing but the bindings, so a process may bind again.
TEST_F(KernelTable, BindingTwiceNeitherFillsSlotsNorTakesTheLock)
{
    testing::internal::CaptureStderr();
    bind({rt_bind_win32_threads});
    bind({rt_bind_win32_threads});
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(rt_name(0xc90000), "KERNEL32.dll!GetCurrentProcessId");
    EXPECT_EQ(w32_t0, 0u);
    EXPECT_NE(g_rd32(0xc90000), 0xc90000u); // the slot still holds the loader's thunk

    // The lock is free: a new thread runs to its end while the main thread
    // never gives the lock up, as it has not taken it.
    rt_bind(T_SLEEP, t_sleep, "t_sleep");
    uint32_t h = start(T_SLEEP, 0);
    for (int i = 0; i < 500 && g_rd32(AFTER) == 0; i++)
        os_sleep_us(10000);
    EXPECT_EQ(g_rd32(MARK), 1u);
    EXPECT_EQ(g_rd32(AFTER), 1u);
    w32_lock();
    EXPECT_EQ(wait(h, 5000), W32_WAIT_OBJECT_0);
}

} // namespace
} // namespace win32_threads_test
