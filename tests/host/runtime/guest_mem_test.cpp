#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "kit/guest.h"

#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace guest_mem_test {
namespace {

using GuestMem = kit::guest_process;

TEST_F(GuestMem, FramesAreLifoZeroedAndRoundedTo16)
{
    // The test build's red zone lies between a frame and the one before it.
    const uint32_t red = rt_frame_red_zone();
    uint32_t top = rt_frame_push(16);
    EXPECT_EQ(top, 0x3effff0u); // the main thread's first frame sits just below the fake area
    rt_frame_pop(16);

    uint32_t a = rt_frame_push(8);
    g_fill(a, 0xAB, 16);
    uint32_t b = rt_frame_push(2048);
    EXPECT_EQ(a - b, 2048u + red);
    rt_frame_pop(2048);
    rt_frame_pop(8);
    EXPECT_EQ(rt_frame_top(), 0x3f00000u);

    // The same memory comes back zeroed.
    uint32_t c = rt_frame_push(1);
    EXPECT_EQ(c, a);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(g_rd8(c + i), 0);
    EXPECT_EQ(rt_frame_push(0), c - red); // an empty frame, below the zone after c
}

// The test build follows every frame with a red zone: a write past a frame
// stops the program at the frame's pop, naming the binding that pushed it and
// the offset of the first byte written past the frame.
uint64_t writes_past_its_frame(const uint32_t* w, int n)
{
    const uint32_t frame = rt_frame_push(40);
    g_wr8(frame + rt_arg(w, n, 0), 1);
    rt_frame_pop(40);
    return 0;
}

TEST_F(GuestMem, AWritePastAFrameStopsWithTheAdaptersNameAndTheOffset)
{
    if (rt_frame_red_zone() == 0)
        GTEST_SKIP() << "a build without red zones";
    rt_bind(0x401000, writes_past_its_frame, "writes_past_its_frame");
    const uint32_t caller = rt_frame_push(64); // a thread's first frame has nothing after it
    const uint32_t last = 47; // the frame rounds 40 up to 48
    rt_call(0x401000, &last, 1);
    // The zone's first byte, one inside it and its last (256 bytes).
    for (const uint32_t past : {48u, 53u, 303u})
        EXPECT_EXIT(rt_call(0x401000, &past, 1), testing::ExitedWithCode(4),
                    "kx5: stop: write past the guest frame of writes_past_its_frame at \\+" + std::to_string(past) +
                        " of the frame 0x");
    EXPECT_EQ(g_rd8(caller), 0);
    rt_frame_pop(64);
}

TEST_F(GuestMem, FrameStackMayReachItsLowBoundExactly)
{
    rt_frame_push(16);
    uint32_t rest = rt_frame_top() - GUEST_MAIN_STACK_LO - rt_frame_red_zone();
    EXPECT_EQ(rt_frame_push(rest), GUEST_MAIN_STACK_LO + rt_frame_red_zone());
    EXPECT_EXIT(rt_frame_push(1), testing::ExitedWithCode(4), "kx5: stop: frame stack full 0x00000010");
}

TEST_F(GuestMem, GameThreadFramesComeFromItsSlice)
{
    uint32_t got = 0;
    std::thread t([&] {
        rt_thread_begin();
        got = rt_frame_push(16);
    });
    t.join();
    EXPECT_EQ(got, 0x36ffff0u);
}

TEST_F(GuestMem, HeapGrowsUpwardAndRefusesPastItsEnd)
{
    EXPECT_EQ(rt_heap_grow(1), 0x1000000u);
    EXPECT_EQ(rt_heap_grow(16), 0x1000010u);
    EXPECT_EQ(rt_heap_grow(0x2000000), 0u); // would end beyond 0x3000000
    EXPECT_EQ(rt_heap_grow(32), 0x1000020u);
}

// Memory the heap takes may have been written before (a test's scratch, a
// stray write): every byte it hands out reads zero, across whole pages and the
// part pages at either end, and nothing beside it changes.
TEST_F(GuestMem, HeapGrowthHandsOutZerosOverWrittenBytes)
{
    g_fill(0xfffff0, 0xab, 0x4040);
    EXPECT_EQ(rt_heap_grow(8), 0x1000000u);
    EXPECT_EQ(rt_heap_grow(0x3000), 0x1000010u);
    EXPECT_EQ(g_rd8(0xffffff), 0xab);
    for (uint32_t a = 0x1000000; a < 0x1003010; a++)
        ASSERT_EQ(g_rd8(a), 0) << std::hex << a;
    EXPECT_EQ(g_rd8(0x1003010), 0xab);
    EXPECT_EQ(g_rd8(0x1004000 + 0x2f), 0xab);
}

TEST_F(GuestMem, FakeAreaHandsOutRoundedBlocksAndStopsWhenFull)
{
    uint32_t a = rt_fake_alloc(1), b = rt_fake_alloc(1);
    EXPECT_EQ(a, 0x3f00000u);
    EXPECT_EQ(b - a, 16u);
    EXPECT_EXIT(rt_fake_alloc(0x100000), testing::ExitedWithCode(4), "fake area full");
}

TEST_F(GuestMem, AddressesWrapModulo64MB)
{
    g_wr8(0x400000, 0x5a);
    EXPECT_EQ(*static_cast<uint8_t*>(rt_mem_cb(nullptr, 0x4400000)), 0x5a);
    EXPECT_EQ(rt_is_host_ptr(0xffffffffull), 0);
    EXPECT_EQ(rt_is_host_ptr(0x100000000ull), 1);
}

TEST_F(GuestMem, SpansHaveTheirWholeLengthOrNone)
{
    const uint32_t end = GUEST_SIZE;
    const struct {
        uint32_t a;
        uint64_t len;
        bool whole;
    } cases[] = {
        {0, GUEST_SIZE, true},
        {end - 4, 4, true},
        {end - 4, 5, false},
        {end - 1, 0, true},
        {end, 1, true},          // wraps to the block's first byte
        {0xffffffff, 1, true},   // and to its last
        {0xffffffff, 2, false},
        {0x400000, 1ull << 32, false},
    };
    for (const auto& c : cases) {
        g_wr8(c.a, 0x5a);
        std::span<uint8_t> s = g_span(c.a, c.len);
        EXPECT_EQ(s.data() != nullptr, c.whole) << std::hex << c.a << " " << c.len;
        EXPECT_EQ(s.size(), c.whole ? c.len : 0) << std::hex << c.a << " " << c.len;
        if (c.whole && c.len > 0) {
            EXPECT_EQ(s[0], 0x5a) << std::hex << c.a;
        }
        g_wr8(c.a, 0);
    }
    rt_mem_release();
    EXPECT_FALSE(rt_mem_reserved());
    EXPECT_TRUE(g_span(0x400000, 4).empty());
}

TEST_F(GuestMem, CopiesStopAtTheEndOfTheBlock)
{
    const uint32_t end = GUEST_SIZE;
    char buf[8] = "abcdefg";
    EXPECT_EQ(g_write(end - 3, buf, 8), 3u);
    EXPECT_EQ(g_fill(end - 2, 0, 100), 2u);
    EXPECT_EQ(g_move(end - 10, end - 20, 100), 10u);
    char in[8] = {};
    EXPECT_EQ(g_read(end - 3, in, 8), 3u);

    // A word straddling the end wraps to the block's start, byte by byte.
    g_wr32(end - 2, 0x11223344);
    EXPECT_EQ(g_rd8(end - 2), 0x44);
    EXPECT_EQ(g_rd8(0), 0x22);
    EXPECT_EQ(g_rd32(end - 2), 0x11223344u);
}

TEST_F(GuestMem, StringsStopAtTheEndOfTheBlock)
{
    const uint32_t end = GUEST_SIZE;
    g_fill(end - 5, 'x', 5); // no terminator before the end
    EXPECT_EQ(g_strnlen(end - 5, 100), 5u);
    char out[16];
    EXPECT_EQ(g_strget(end - 5, out, sizeof out), 5u);
    EXPECT_STREQ(out, "xxxxx");
    EXPECT_EQ(g_strput(end - 4, "hello", 100), 3u);
    EXPECT_EQ(g_rd8(end - 1), 0);
    EXPECT_EQ(g_strput(0x500000, "hello", 4), 3u);
    EXPECT_EQ(g_str(0x500000, 100), "hel");
}

TEST_F(GuestMem, StringReadsStopAtTheTerminatorTheCapOrTheEnd)
{
    const uint32_t end = GUEST_SIZE;
    const struct {
        uint32_t a;
        const char* text; // written with its terminator, cut at the end of the block
        size_t max;
        std::string want;
    } cases[] = {
        {0x500000, "hello", 100, "hello"},
        {0x500000, "hello", 5, "hello"},
        {0x500000, "hello", 3, "hel"},
        {0x500000, "hello", 0, ""},
        {end - 5, "xxxxx", 100, "xxxxx"},
        {end - 5, "xxxxx", GUEST_SIZE, "xxxxx"},
        {end - 2, "xxxxx", 1, "x"},
        {0, "null", 100, ""}, // the null address is no text, whatever lies there
    };
    for (const auto& c : cases) {
        g_write(c.a, c.text, strlen(c.text) + 1);
        EXPECT_EQ(g_str(c.a, c.max), c.want) << std::hex << c.a << " " << c.max;
        g_fill(c.a, 0, strlen(c.text) + 1);
    }
}

TEST_F(GuestMem, RecordsAreCopiedWholeOrNotAtAll)
{
    struct record {
        uint32_t word;
        uint16_t half;
        uint8_t bytes[6];
    };
    const record r{0x11223344, 0x5566, {1, 2, 3, 4, 5, 6}};
    const struct {
        uint32_t a;
        bool fits;
    } cases[] = {
        {0x500001, true}, // unaligned
        {GUEST_SIZE - 12, true},
        {GUEST_SIZE - 11, false},
        {0xffffffff, false},
    };
    for (const auto& c : cases) {
        g_fill(c.a, 0xee, 12);
        EXPECT_EQ(g_put(c.a, r), c.fits) << std::hex << c.a;
        record back{};
        EXPECT_EQ(g_get(c.a, back), c.fits) << std::hex << c.a;
        EXPECT_EQ(back.word, c.fits ? r.word : 0u) << std::hex << c.a;
        EXPECT_EQ(back.bytes[5], c.fits ? 6 : 0) << std::hex << c.a;
        EXPECT_EQ(g_rd8(c.a), c.fits ? 0x44 : 0xee) << std::hex << c.a;
        g_fill(c.a, 0, 12);
    }
}

TEST_F(GuestMem, DescriptorReadsStopAtTheEndOfTheFileOrTheBlock)
{
    kit::temp_dir dir;
    const std::string file = dir.write("ten", std::string("0123456789"));
    const uint32_t end = GUEST_SIZE;
    const struct {
        uint32_t a;
        uint64_t len;
        int64_t got;
    } cases[] = {
        {0x500000, 10, 10},
        {0x500000, 4, 4},
        {0x500000, 0, 0},
        {0x500000, 1ull << 32, 10}, // the file ends first
        {end - 4, 10, 4},
        {end, 10, 10},              // wraps to the block's start, as every address does
    };
    for (const auto& c : cases) {
        g_wr8(0, 0x5a);
        int fd = open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(g_read_fd(fd, c.a, c.len), c.got) << std::hex << c.a << " " << c.len;
        close(fd);
        EXPECT_EQ(kit::guest_bytes(c.a, size_t(c.got)), std::string("0123456789", size_t(c.got)));
        if (c.a != end) {
            EXPECT_EQ(g_rd8(0), 0x5a) << std::hex << c.a; // nothing wrapped round
        }
        g_fill(c.a, 0, 10);
    }
    EXPECT_EQ(g_read_fd(-1, 0x500000, 10), -1);
}

} // namespace
} // namespace guest_mem_test
