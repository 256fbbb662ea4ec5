/*
 * Tests runtime routines at two levels: the host functions on plain data, and the b_ adapters,
 * which take their arguments as 32-bit words and keep their results in guest memory. The adapter
 * tests bind fake clocks to the game's import slots before calling the timer, so that each frame's
 * time is chosen by the test. A sprintf double is installed in the same spirit and records what it
 * was given in file-level variables. The last tests check the binding table and the stop when no
 * sprintf is installed.
 */
#include "host/gamelib/core_rt.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/gamelib/kx5math.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

void rt_bind_core_rt();

namespace core_rt_test {
namespace {

// A stand-in for the platform library's sprintf: it records what the adapter
// passed.
uint32_t sprintf_args_word0, sprintf_args_word1, sprintf_args_word2, sprintf_frame;

// Reads a third word even when two arguments were passed, so a test can see the zero after them.
// The fixed 5 lets a test recognise its result when the adapter hands it on.
uint32_t sprintf_double(const rt_callbacks* cb, uint32_t, uint32_t, uint32_t args)
{
    sprintf_frame = cb->frame;
    sprintf_args_word0 = g_rd32(args);
    sprintf_args_word1 = g_rd32(args + 4);
    sprintf_args_word2 = g_rd32(args + 8);
    return 5;
}

using CoreRt = kit::guest_process;
// The generator as a fresh process has it.
using Rand = kit::guest_process;

TEST_F(Rand, GameSequenceAfterSrandOneAndAtStart)
{
    // Unseeded, the generator must act as if seeded with 1, as C requires. The values are those of
    // the C standard's sample generator: 1 * 1103515245 + 12345 = 1103527590, whose bits 16 to 30
    // are 16838.
    EXPECT_EQ(kx5_rand(), 16838);
    kx5_srand(1);
    EXPECT_EQ(kx5_rand(), 16838);
    EXPECT_EQ(kx5_rand(), 5758);
    EXPECT_EQ(kx5_rand(), 10113);
    kx5_srand(1);
    EXPECT_EQ(kx5_rand(), 16838);
}

// Times and the period are in microseconds. The first three fields go in, the other four are the
// state expected after one update.
struct timer_case {
    uint32_t previous, now, cap;
    uint32_t period, measured, fps, ticks60;
};

TEST(FrameTimer, OneUpdate)
{
    // The measured rate is 1000000 / period in integers. The rate used is raised to at least 12
    // and then limited by the cap, which has the last word: a cap of 0 gives 0. The ticks are 60 /
    // rate, at least 1, so 12 fps gives 5 and 25 fps gives 2.
    const timer_case cases[] = {
        {1000000, 1033333, 60, 33333, 30, 30, 2},            // 30 fps under a cap of 60
        {5000000, 5000000, 30, 33333, 30, 30, 2},            // no time passed: one frame at the cap
        {1000000, 3000000, 60, 2000000, 0, 12, 5},           // 2 s: never below 12 fps
        {0xffff0000, 0xffff0000 + 33333, 60, 33333, 30, 30, 2}, // the clock wraps
        {0, 40000, 60, 40000, 25, 25, 2},                    // 60 / 25 in integers
        {0, 10000, 100, 10000, 100, 100, 1},                 // above 60 fps one tick
        {0, 10000, 60, 10000, 100, 60, 1},                   // the cap limits
        {7, 7, 0, 1000000, 1, 0, 60},                        // a cap of 0 divides by nothing
    };
    for (const timer_case& c : cases) {
        frame_timer_state s{};
        s.time = c.previous;
        s.rate_cap = c.cap;
        // Recognisable old values: 44 must move to prev_fps and the count must go from 9 to 10.
        s.fps = 44;
        s.count = 9;
        EXPECT_EQ(frame_timer_update(&s, c.now), c.ticks60) << c.previous << " " << c.now;
        EXPECT_EQ(s.period, c.period) << c.now;
        EXPECT_EQ(s.measured, c.measured) << c.now;
        EXPECT_EQ(s.fps, c.fps) << c.now;
        EXPECT_EQ(s.ticks60, c.ticks60) << c.now;
        EXPECT_EQ(s.prev_fps, 44u);
        EXPECT_EQ(s.count, 10u);
        EXPECT_EQ(s.time, c.now);
        EXPECT_EQ(s.time_copy, c.now);
    }
}

TEST(FrameTimer, TicsToRate)
{
    frame_timer_state s{};
    // The cap answers only for a period of 0, and the result is never below 1. Otherwise the rate
    // is 1000000 / period rounded down: 2000000 gives 0, raised to 1, and 16667 gives 59.
    EXPECT_EQ(frame_tics_to_rate(&s, 0), 1);
    EXPECT_EQ(frame_tics_to_rate(&s, 2000000), 1);
    EXPECT_EQ(frame_tics_to_rate(&s, 16667), 59);
    s.rate_cap = 30;
    EXPECT_EQ(frame_tics_to_rate(&s, 0), 30);
    // Read as a signed number this cap is -5, so it too is raised to 1.
    s.rate_cap = 0xfffffffb;
    EXPECT_EQ(frame_tics_to_rate(&s, 0), 1);
}

TEST(Blit16, CopiesTheRectangleRowByRow)
{
    std::vector<uint16_t> src(8 * 4), dst(10 * 5, 0xeeee);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = uint16_t(i);
    auto* s = reinterpret_cast<const uint8_t*>(src.data());
    auto* d = reinterpret_cast<uint8_t*>(dst.data());
    // The pitches are in bytes, 16 for 8 pixels and 20 for 10. The source corner (1, 1) holds 1 *
    // 8 + 1 = 9 and lands at (2, 3); the next row starts with 17.
    EXPECT_EQ(kx5_blit16(s, 1, 1, 3, 2, 16, d, 2, 3, 20), 1);
    EXPECT_EQ(dst[3 * 10 + 2], 9);
    EXPECT_EQ(dst[3 * 10 + 4], 11);
    EXPECT_EQ(dst[4 * 10 + 2], 17);
    // The pixel right of the rectangle and the one above it must keep their filler.
    EXPECT_EQ(dst[3 * 10 + 5], 0xeeee);
    EXPECT_EQ(dst[2 * 10 + 2], 0xeeee);
    // A null source is refused with 0, whereas an empty rectangle further down counts as done and
    // returns 1. Neither writes a pixel.
    EXPECT_EQ(kx5_blit16(nullptr, 0, 0, 3, 2, 16, d, 0, 0, 20), 0);
    EXPECT_EQ(dst[0], 0xeeee);
    EXPECT_EQ(kx5_blit16(s, 0, 0, 3, 0, 16, d, 0, 0, 20), 1);
    EXPECT_EQ(dst[0], 0xeeee);
}

TEST_F(CoreRt, GuestBlitWorksOnGuestAddressesAndStaysInTheBlock)
{
    for (uint32_t i = 0; i < 32; i++)
        g_wr16(0x1000000 + 2 * i, uint16_t(0x100 + i));
    uint32_t w[10] = {0x1000000, 1, 1, 3, 2, 16, 0x1100000, 2, 3, 20};
    EXPECT_EQ(b_blit16(w, 10), 1u);
    EXPECT_EQ(g_rd16(0x1100000 + 3 * 20 + 4), 0x109);
    // The last pixel of the rectangle: source (3, 2) is number 2 * 8 + 3 = 19, so its value is
    // 0x113.
    EXPECT_EQ(g_rd16(0x1100000 + 4 * 20 + 8), 0x113);
    w[0] = 0;
    EXPECT_EQ(b_blit16(w, 10), 0u);
    // Rows that run past the end of the block are cut there.
    uint32_t edge[10] = {0x1000000, 0, 0, 0x7fffffff, 3, 0, GUEST_SIZE - 6, 0, 0, 0};
    EXPECT_EQ(b_blit16(edge, 10), 1u);
    // Only three pixels fit in the 6 bytes before the end, so the last one there is source pixel
    // 2. With both pitches 0 the three rows fall on the same place.
    EXPECT_EQ(g_rd16(GUEST_SIZE - 2), 0x102);
}

uint32_t ms_clock;
uint64_t fake_time_get_time(const uint32_t*, int)
{
    return ms_clock;
}

uint32_t counter_low, counter_result;
// Writes the 64-bit counter through the guest pointer, high half 0. The value is stored even when
// the result reports failure.
uint64_t fake_qpc(const uint32_t* w, int n)
{
    g_wr32(rt_arg(w, n, 0), counter_low);
    g_wr32(rt_arg(w, n, 0) + 4, 0);
    return counter_result;
}

void wr_f64(uint32_t a, double d)
{
    // Copying the bytes gives the double's bit pattern without reading it through a pointer of
    // another type.
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    g_wr64(a, bits);
}

TEST_F(CoreRt, TimerAdapterReadsTheMillisecondClockAndWritesTheFrameState)
{
    rt_bind(GAME_TIMEGETTIME_SLOT, fake_time_get_time, "timeGetTime");
    g_wr32(GAME_FPS_CAP, 60);
    // The first update only sets the starting time. The second sees 40 ms, that is 40000
    // microseconds, hence 25 fps and 60 / 25 = 2 ticks.
    ms_clock = 1000;
    b_frame_timer_update(nullptr, 0);
    ms_clock = 1040;
    EXPECT_EQ(b_frame_timer_update(nullptr, 0), 0u);
    EXPECT_EQ(g_rd32(GAME_FRAME_TIME), 1040000u);
    EXPECT_EQ(g_rd32(GAME_FRAME_TIME2), 1040000u);
    EXPECT_EQ(g_rd32(GAME_FRAME_PERIOD), 40000u);
    EXPECT_EQ(g_rd32(GAME_FPS_MEASURED), 25u);
    EXPECT_EQ(g_rd32(GAME_FPS), 25u);
    EXPECT_EQ(g_rd32(GAME_TICKS60), 2u);
    EXPECT_EQ(g_rd32(GAME_FRAME_COUNT), 2u);
    EXPECT_EQ(kx5_frame_ticks60(), 2u);
    EXPECT_EQ(kx5_frame_fps(), 25);
}

TEST_F(CoreRt, TimerAdapterUsesTheCounterUntilItFails)
{
    rt_bind(GAME_QPC_SLOT, fake_qpc, "QueryPerformanceCounter");
    rt_bind(GAME_TIMEGETTIME_SLOT, fake_time_get_time, "timeGetTime");
    g_wr32(GAME_FPS_CAP, 60);
    g_wr32(GAME_PERF_ON, 1);
    // Half a microsecond per count, so 200000 counts are 100000 microseconds. The other factor, 2
    // to the power 32, is the weight of the counter's high half.
    wr_f64(GAME_PERF_US, 0.5);
    wr_f64(GAME_PERF_HI_SCALE, 4294967296.0);
    uint32_t top = rt_frame_push(0);
    counter_low = 200000;
    counter_result = 1;
    b_frame_timer_update(nullptr, 0);
    EXPECT_EQ(g_rd32(GAME_FRAME_TIME), 100000u);
    // Whatever frame space the adapter uses for the counter has to be given back before it
    // returns.
    EXPECT_EQ(rt_frame_top(), top);
    counter_low = 266666;
    counter_result = 0; // the read fails: the next frame uses the millisecond clock
    b_frame_timer_update(nullptr, 0);
    // The frame whose read failed still uses the value delivered, 266666 * 0.5 = 133333. Only the
    // switch is cleared, so the change of clock comes one frame later.
    EXPECT_EQ(g_rd32(GAME_FRAME_TIME), 133333u);
    EXPECT_EQ(g_rd32(GAME_FPS), 30u);
    EXPECT_EQ(g_rd32(GAME_PERF_ON), 0u);
    ms_clock = 500;
    b_frame_timer_update(nullptr, 0);
    EXPECT_EQ(g_rd32(GAME_FRAME_TIME), 500000u);
}

TEST_F(CoreRt, GuestAdaptersOfRandAndRate)
{
    uint32_t seed = 1;
    b_crt_srand(&seed, 1);
    EXPECT_EQ(b_crt_rand(nullptr, 0), 16838u);
    b_crt_srand(nullptr, 0); // a missing seed is 0
    EXPECT_EQ(b_crt_rand(nullptr, 0), 0u);
    g_wr32(GAME_FPS_CAP, 30);
    uint32_t zero = 0, period = 16667;
    EXPECT_EQ(b_frame_tics_to_rate(&zero, 1), 30u);
    // The cap of 30 does not limit a real period: 1000000 / 16667 is 59.
    EXPECT_EQ(b_frame_tics_to_rate(&period, 1), 59u);
}

TEST_F(CoreRt, TableBindsItsOwnFunctionsStronglyAndNoStandIns)
{
    rt_bind_core_rt();
    EXPECT_EQ(rt_call(0x4cabbd, nullptr, 0), 0u);
    EXPECT_EQ(rt_call(0x4cb299, nullptr, 0), 0u);
    const struct {
        uint32_t address;
        const char* name;
    } rows[] = {{0x4899c2, "crt_rand"},           {0x4899e6, "crt_srand"}, {0x4930ac, "frame_timer_update"},
                {0x493274, "frame_tics_to_rate"}, {0x497854, "blit16"},    {0x4b27e6, "crt_sprintf"}};
    for (const auto& r : rows)
        EXPECT_STREQ(rt_name(r.address), r.name);
    // Goes through the whole table, so a weak binding added under any other name fails too.
    for (int i = 0; i < rt_bind_count(); i++)
        EXPECT_FALSE(rt_bindings()[i].weak) << rt_bindings()[i].name;
    // The game functions of later subsystems have no stand-ins.
    for (uint32_t unbuilt : {0x473140u, 0x4ac9bcu, 0x4b9380u})
        EXPECT_FALSE(rt_is_bound(unbuilt)) << std::hex << unbuilt;
}

TEST_F(CoreRt, SprintfAdapterPassesTheVariadicWordsInAFrame)
{
    core_rt_set_sprintf(sprintf_double);
    uint32_t top = rt_frame_push(0);
    uint32_t w[4] = {0x1000000, 0x1000100, 11, 22};
    uint64_t len = b_crt_sprintf(w, 4);
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(sprintf_args_word0, 11u);
    EXPECT_EQ(sprintf_args_word1, 22u);
    EXPECT_EQ(sprintf_args_word2, 0u); // the frame's last word stays 0
    EXPECT_EQ(rt_frame_top(), top);
    // Dirties the space below the frame top where the next frame will lie. A zero found there
    // afterwards was written by the adapter and is not left over from the first call.
    g_fill(top - 64, 0xff, 64);
    EXPECT_EQ(b_crt_sprintf(w, 2), 5u);
    EXPECT_EQ(sprintf_args_word0, 0u); // only buffer and format: one zero word
    EXPECT_NE(sprintf_frame, 0u);
    // The double is process-wide state and would otherwise stay installed after this test.
    core_rt_set_sprintf(nullptr);
}

TEST_F(CoreRt, SprintfWithoutThePlatformLibrarysStopsAsUnbound)
{
    core_rt_set_sprintf(nullptr);
    uint32_t w[2] = {0x1000000, 0x1000100};
    // EXPECT_EXIT runs the call in a child process, so the stop ends only the child. The address
    // in the message is the one the table binds as crt_sprintf.
    EXPECT_EXIT(b_crt_sprintf(w, 2), testing::ExitedWithCode(4), "kx5: stop: no binding for 0x004b27e6\n");
}

} // namespace
} // namespace core_rt_test
