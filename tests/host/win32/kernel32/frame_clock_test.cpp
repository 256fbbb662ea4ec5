// The frame clock: the game's clocks follow the presented frames, and a wait
// that polls the clock between two presents still ends.
#include "host/win32/kernel32/frame_clock.h"

#include "host/gamelib/core_rt.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/win32_keys.h"
#include "kit/env.h"

#include <gtest/gtest.h>

#include <thread>

namespace frame_clock_test {
namespace {

TEST(FrameClock, EachReadingMovesItOnByOneMicrosecondMoreThanTheOneBefore)
{
    frame_clock c{};
    const uint64_t want[] = {0, 1, 3, 6, 10, 15};
    for (uint64_t t : want)
        EXPECT_EQ(frame_clock_read(&c), t);
}

TEST(FrameClock, APresentMovesItToTheNextFrameBoundaryAndStartsTheStepsAgain)
{
    struct row {
        uint64_t now, want;
    } rows[] = {{0, 16600}, {6, 16600}, {16599, 16600}, {16600, 33200}, {2001000, 2008600}};
    for (const row& r : rows) {
        frame_clock c{r.now, 40};
        frame_clock_present(&c);
        EXPECT_EQ(c.now_us, r.want) << r.now;
        EXPECT_EQ(frame_clock_read(&c), r.want);
        EXPECT_EQ(frame_clock_read(&c), r.want + 1) << "the steps start again at one microsecond";
    }
}

// A two-second wait that never presents ends after 2,001 readings.
TEST(FrameClock, AWaitThatPollsWithoutPresentingEnds)
{
    frame_clock c{33200, 0};
    const uint64_t t0 = frame_clock_read(&c);
    int readings = 1;
    for (bool over = false; !over && readings < 1000000; readings++)
        over = frame_clock_read(&c) - t0 >= 2000000;
    EXPECT_EQ(readings, 2001);
}

// The game's frame timer measures 60 frames a second when it reads the clock
// amid a frame's other readings, whether they are few or many.
TEST(FrameClock, TheGameMeasuresSixtyFramesASecond)
{
    frame_clock c{};
    frame_timer_state s{};
    s.rate_cap = 60;
    for (int frame = 0; frame < 12; frame++) {
        const int before = frame % 2 ? 2 : 9; // readings before the timer's, varying
        for (int i = 0; i < before; i++)
            frame_clock_read(&c);
        frame_timer_update(&s, uint32_t(frame_clock_read(&c)));
        for (int i = 0; i < 5; i++)
            frame_clock_read(&c);
        frame_clock_present(&c);
        if (frame > 0) {
            EXPECT_EQ(s.fps, 60u) << frame;
            EXPECT_EQ(s.measured, 60u) << frame;
            EXPECT_EQ(s.ticks60, 1u) << frame;
        }
    }
}

struct FrameClockOn : testing::Test {
    kit::test_env env;
    void SetUp() override
    {
        env.set("KX5_FRAME_CLOCK", "1");
        settings_reset();
        w32_frame_clock_reset();
        win32_keys_reset();
        w32_frame_clock_own_thread();
    }
    void TearDown() override
    {
        w32_frame_clock_reset();
        win32_keys_reset();
        settings_reset();
    }
};

// With the setting on, timeGetTime's and QueryPerformanceCounter's clock is
// the frame clock; another thread's readings see it without moving it, and
// the key script keeps time by it.
TEST_F(FrameClockOn, TheKernelsClocksFollowThePresentsOnTheGamesThreadOnly)
{
    EXPECT_EQ(w32_us(), 0u);
    EXPECT_EQ(w32_us(), 1u);
    w32_frame_clock_present();
    EXPECT_EQ(w32_ms(), 16u);
    uint64_t seen[2] = {};
    std::thread other([&] {
        seen[0] = w32_us();
        seen[1] = w32_us();
    });
    other.join();
    EXPECT_EQ(seen[0], 16601u);
    EXPECT_EQ(seen[1], 16601u);
    EXPECT_EQ(w32_us(), 16601u);
    for (int i = 0; i < 3; i++)
        w32_frame_clock_present();
    win32_keys_frame(1);
    EXPECT_EQ(win32_keys_clock(), 66u);
}

TEST(FrameClockOff, TheKernelsClocksFollowRealTime)
{
    kit::test_env env;
    settings_reset();
    w32_frame_clock_reset();
    EXPECT_FALSE(w32_frame_clock_on());
    const uint64_t t0 = w32_us();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(w32_us() - t0, 20000u);
}

} // namespace
} // namespace frame_clock_test
