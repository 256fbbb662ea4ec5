/*
 * Checks the host versions of the guest's C library calls: file handles, sorting, number parsing,
 * memory fill, array set-up and debug printing. File tests work in a data folder that the set-up
 * names in KX5_DATA before the routines are bound. Names, buffers and records lie in scratch guest
 * memory, and the results are read back from there. Sorting and array construction call back into
 * guest addresses, so those tests bind their own callbacks first.
 */
#include "host/gamelib/watcom_lib.h"

#include "game/platform/services.h"
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace watcom_lib_test {
namespace {

constexpr uint32_t SCRATCH = 0x2f00000;
constexpr uint32_t NAME = SCRATCH, BUF = SCRATCH + 0x1000;
constexpr uint32_t F_CMP = 0x500000;
constexpr uint32_t FAIL = 0xffffffff;

uint32_t call(rt_host_fn fn, std::initializer_list<uint32_t> words)
{
    return uint32_t(fn(words.begin(), int(words.size())));
}

// Each call overwrites the name before it, so only one name can be in use at a time. Texts of more
// than 0x1000 bytes with the terminator would run into BUF.
uint32_t name(const std::string& text)
{
    g_strput(NAME, text.c_str(), text.size() + 1);
    return NAME;
}

// The count includes the two dot entries and the descriptor opendir itself holds. Only the
// difference between two counts means something.
int open_descriptors()
{
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            count++;
        closedir(d);
    }
    return count;
}

struct WatcomLib : kit::guest_process {
    void SetUp() override
    {
        env.set("KX5_DATA", data.path.c_str());
        // Done here so that the message does not land in the output captured by the trace and
        // debug tests, which compare it exactly.
        settings_bool("debug.debug", 0); // the first use writes the settings file and says so
        bind({rt_bind_watcom_lib});
    }
};

TEST_F(WatcomLib, HandlesStartAtThreeAreReusedAndRunOut)
{
    data.write("a.dat", "abc");
    uint32_t h = call(l_open, {name("A.DAT"), 0});
    EXPECT_EQ(h, 3u);
    EXPECT_EQ(call(l_close, {h}), 0u);
    EXPECT_EQ(call(l_open, {name("a.dat"), 0}), 3u);
    const int before = open_descriptors();
    // Handle 3 is still open, so 4 to 63 are 60 more and all 61 places are taken.
    for (uint32_t want = 4; want <= 63; want++)
        ASSERT_EQ(call(l_open, {name("a.dat"), 0}), want);
    EXPECT_EQ(call(l_open, {name("a.dat"), 0}), FAIL); // the 62nd at once
    // The refused open must not leave a host file open: 60 opens succeeded since the first count.
    EXPECT_EQ(open_descriptors(), before + 60);
    EXPECT_EQ(call(l_close, {40}), 0u);
    // Handle 40 is the only free place, so the next open has to find it again.
    EXPECT_EQ(call(l_open, {name("a.dat"), 0}), 40u);
}

TEST_F(WatcomLib, RefusedHandlesAndFailedOpens)
{
    for (uint32_t h : {0u, 1u, 2u, 3u, 63u, 64u, FAIL}) {
        EXPECT_EQ(call(l_close, {h}), FAIL) << h;
        EXPECT_EQ(call(l_read, {h, BUF, 4}), FAIL) << h;
        EXPECT_EQ(call(l_filelength, {h}), FAIL) << h;
        EXPECT_EQ(call(l_lseek, {h, 0, 0}), FAIL) << h;
    }
    // Handle 3 is not open, yet the answer is 0 and not a failure: the missing count is noticed
    // before the handle is looked at.
    EXPECT_EQ(call(l_read, {3, BUF}), 0u); // fewer than three words
    EXPECT_EQ(call(l_open, {name("missing.dat"), 0}), FAIL);
    EXPECT_EQ(call(l_open, {name("..\\..\\etc\\passwd"), 0}), FAIL);
    EXPECT_EQ(call(l_open, {}), FAIL);
    EXPECT_EQ(call(l_open, {0, 0x20}), FAIL);
}

TEST_F(WatcomLib, ReadSeekAndLength)
{
    std::string bytes;
    for (int i = 0; i < 200; i++)
        bytes += char(i);
    data.write("levels/map.bin", bytes);
    uint32_t h = call(l_open, {name("LEVELS\\MAP.BIN"), 0});
    ASSERT_EQ(h, 3u);
    EXPECT_EQ(call(l_filelength, {h}), 200u);
    EXPECT_EQ(call(l_lseek, {h, 0, 2}), 200u);
    // 200 - 40 = 160, so the read of 100 gets the last 40 bytes, with the values 160 to 199.
    EXPECT_EQ(call(l_lseek, {h, uint32_t(-40), 2}), 160u);
    EXPECT_EQ(call(l_read, {h, BUF, 100}), 40u);
    EXPECT_EQ(g_rd8(BUF), 160);
    EXPECT_EQ(g_rd8(BUF + 39), 199);
    EXPECT_EQ(call(l_read, {h, BUF, 100}), 0u);
    EXPECT_EQ(call(l_lseek, {h, 10}), 10u);            // origin missing: the start
    EXPECT_EQ(call(l_lseek, {h, 5, 1}), 15u);
    // From 15 this would lead to -5, before the start of the file.
    EXPECT_EQ(call(l_lseek, {h, uint32_t(-20), 1}), FAIL);
    EXPECT_EQ(call(l_lseek, {h}), 0u);                 // offset missing too
    // A read stops at the end of guest memory.
    EXPECT_EQ(call(l_read, {h, GUEST_SIZE - 8, 100}), 8u);
    EXPECT_EQ(g_rd8(GUEST_SIZE - 1), 7);
}

TEST_F(WatcomLib, OpenFlagsCreateTruncateAppendAndExclusive)
{
    constexpr uint32_t CREAT_WRITE = CRT_O_WRONLY | CRT_O_CREAT;
    uint32_t h = call(l_open, {name("save\\new.sav"), CREAT_WRITE | CRT_O_TRUNC});
    EXPECT_EQ(h, FAIL); // the folder does not exist
    h = call(l_open, {name("new.sav"), CREAT_WRITE});
    ASSERT_NE(h, FAIL);
    EXPECT_EQ(call(l_read, {h, BUF, 4}), FAIL); // write-only
    call(l_close, {h});
    EXPECT_TRUE(kit::file_exists(data.file("new.sav")));
    // The file exists by now, so asking for exclusive creation has to fail.
    EXPECT_EQ(call(l_open, {name("new.sav"), CREAT_WRITE | CRT_O_EXCL}), FAIL);
    data.write("log.txt", "abc");
    h = call(l_open, {name("log.txt"), CRT_O_RDWR | CRT_O_APPEND});
    // Append mode keeps the content and still reads from the start, so all three bytes arrive.
    EXPECT_EQ(call(l_read, {h, BUF, 8}), 3u);
    call(l_close, {h});
    h = call(l_open, {name("log.txt"), CRT_O_RDWR | CRT_O_TRUNC});
    EXPECT_EQ(call(l_filelength, {h}), 0u);
}

TEST_F(WatcomLib, TraceOfOpens)
{
    env.set("KX5_TRACE_FILES", "1");
    data.write("a.dat", "");
    testing::internal::CaptureStderr();
    // The trace shows the name as the guest gave it and then the host path: the real spelling
    // a.dat if the file is found, the given spelling if not.
    call(l_open, {name("A.DAT"), 0});
    call(l_open, {name("B.DAT"), 0});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5: open A.DAT -> " + data.path + "/a.dat ok\n" +
                                                          "kx5: open B.DAT -> " + data.path + "/B.DAT FAILED\n");
}

// Records of {key, original position}; the comparison looks at the key only.
uint64_t compare_keys(const uint32_t* w, int n)
{
    // The 32-bit difference carries its sign back to the sort. The keys used here are small enough
    // for it not to overflow.
    return uint32_t(int32_t(g_rd32(rt_arg(w, n, 0))) - int32_t(g_rd32(rt_arg(w, n, 1))));
}

TEST_F(WatcomLib, SortIsStable)
{
    rt_bind(F_CMP, compare_keys, "compare");
    struct {
        std::vector<int32_t> keys;
        std::vector<uint32_t> order; // original positions after the sort
    } cases[] = {
        {{3, 1, 3, 2, 1}, {1, 4, 3, 0, 2}},
        {{5, -2, 0}, {1, 2, 0}},
        {{1, 1, 1, 1}, {0, 1, 2, 3}},
        {{9, 8, 7, 6, 5, 4, 3}, {6, 5, 4, 3, 2, 1, 0}},
    };
    // The second word of each record keeps its first position, which shows what happens to equal
    // keys. For 3, 1, 3, 2, 1 the ones come from positions 1 and 4, then the 2 from 3, then the
    // threes from 0 and 2.
    for (const auto& c : cases) {
        for (uint32_t i = 0; i < c.keys.size(); i++) {
            g_wr32(BUF + 8 * i, uint32_t(c.keys[i]));
            g_wr32(BUF + 8 * i + 4, i);
        }
        EXPECT_EQ(call(l_qsort, {BUF, uint32_t(c.keys.size()), 8, F_CMP}), 0u);
        std::vector<uint32_t> order;
        for (uint32_t i = 0; i < c.keys.size(); i++)
            order.push_back(g_rd32(BUF + 8 * i + 4));
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(WatcomLib, SortDoesNothingWithoutWorkAndStopsWithoutAComparison)
{
    g_wr32(BUF, 2);
    g_wr32(BUF + 4, 1);
    // With the element size left out, the call returns before it needs a comparison. The last call
    // of this test has a count and a size, so there the missing comparison stops the program.
    call(l_qsort, {BUF, 2});
    call(l_qsort, {BUF, 1, 4, F_CMP});
    call(l_qsort, {BUF, 2, 0, F_CMP});
    call(l_qsort, {GUEST_SIZE - 4, 2, 4, F_CMP}); // runs past the end of guest memory
    EXPECT_EQ(g_rd32(BUF), 2u);
    EXPECT_EXIT(call(l_qsort, {BUF, 2, 4}), testing::ExitedWithCode(4), "no binding for 0x00000000");
}

TEST_F(WatcomLib, AtoiWithTheGamesCharacterTable)
{
    // The class of a character is stored one place beyond its code. The test fills in just the
    // blanks and digits it uses.
    for (int c : {' ', '\t', '\n'})
        g_wr8(CRT_CHAR_CLASS + uint32_t(c) + 1, CRT_CLASS_SPACE);
    for (int c = '0'; c <= '9'; c++)
        g_wr8(CRT_CHAR_CLASS + uint32_t(c) + 1, CRT_CLASS_DIGIT);
    // One sign may follow the blanks, but digits must come right after it, so "- 5" gives 0.
    // 4294967297 is 2^32 + 1 and wraps to 1.
    struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"  -42x", -42}, {"+", 0}, {"x12", 0}, {"\t+17", 17}, {"- 5", 0}, {"007", 7}, {"", 0},
        {"4294967297", 1}, // wraps in 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(int32_t(call(l_atoi, {name(c.text)})), c.value) << c.text;
    // Digits up to the end of guest memory, without a terminator.
    g_write(GUEST_SIZE - 2, "12", 2);
    EXPECT_EQ(call(l_atoi, {GUEST_SIZE - 2}), 12u);
}

TEST_F(WatcomLib, FillAlignsWritesWordsAndATail)
{
    // The result is the address behind the last whole word. At offset 1 with count 8, three bytes
    // reach offset 4, one word reaches 8 and one byte is left, so 8 is returned. At offset 3 the
    // pattern carries on across the boundary: A, then BCDA, then BC. A tail of three bytes repeats
    // the first, giving ABA and not ABC.
    struct {
        uint32_t offset, count, value;
        std::string bytes;
        uint32_t returned; // offset of the returned address
    } cases[] = {
        {1, 8, 0x41414141, "AAAAAAAA", 8},
        {0, 6, 0x44434241, "ABCDAB", 4},
        {0, 3, 0x44434241, "ABA", 0},
        {2, 2, 0x44434241, "AB", 4},
        {3, 7, 0x44434241, "ABCDABC", 8},
        {1, 0, 0x41414141, "", 1},
    };
    for (const auto& c : cases) {
        g_fill(BUF, '.', 32);
        EXPECT_EQ(call(l_fill, {BUF + c.offset, c.value, 0, c.count}), BUF + c.returned) << c.offset << c.count;
        std::string want = std::string(c.offset, '.') + c.bytes;
        want += std::string(16 - want.size(), '.');
        EXPECT_EQ(kit::guest_bytes(BUF, 16), want) << c.offset << c.count;
    }
    EXPECT_EQ(call(l_fill, {BUF, 0x41414141, 0}), BUF);
    EXPECT_EQ(g_rd8(BUF), '.');
    // The fill stops at the end of guest memory.
    g_wr8(0, 0);
    call(l_fill, {GUEST_SIZE - 2, 0x41414141, 0, 8});
    EXPECT_EQ(g_rd8(GUEST_SIZE - 1), 'A');
    EXPECT_EQ(g_rd8(0), 0);
}

std::vector<uint32_t> construct_words;
uint64_t construct(const uint32_t* w, int n)
{
    for (int i = 0; i < n; i++)
        construct_words.push_back(w[i]);
    return rt_arg(w, n, 0);
}
uint64_t malloc_fixed(const uint32_t*, int)
{
    return BUF;
}

TEST_F(WatcomLib, ArrayInitTakesCountAndDescriptorFromOperatorNew)
{
    constexpr uint32_t DESC = SCRATCH + 0x100;
    rt_bind(gf::array_construct, construct, "pf5_array_construct");
    rt_bind(gf::malloc, malloc_fixed, "malloc");
    EXPECT_EQ(call(l_array_init, {0}), 0u);
    EXPECT_EQ(call(l_array_init, {BUF, 5, DESC}), BUF + 4);
    EXPECT_EQ(g_rd32(BUF), 5u);
    // Operator new returns BUF and remembers 3 and DESC with it. The array set-up below gets only
    // the pointer, recognises it as the last one handed out and takes both values from there.
    ASSERT_EQ(call(c_new, {44, 3, DESC}), BUF);
    EXPECT_EQ(call(l_array_init, {BUF}), BUF + 4);
    EXPECT_EQ(g_rd32(BUF), 3u);
    EXPECT_EQ(construct_words, (std::vector<uint32_t>{BUF + 4, 5, DESC, BUF + 4, 3, DESC}));
    // BUF + 8 is not what operator new returned last, so there is no count to fall back on and the
    // call must stop.
    EXPECT_EXIT(call(l_array_init, {BUF + 8}), testing::ExitedWithCode(4),
                "0x004ca4d3 without its count \\(edx\\) / descriptor \\(ebx\\) 0x02f01008");
    // The first byte of the descriptor gives its kind. It is changed last, because the calls above
    // need the kind that is handled.
    g_wr8(DESC, 4);
    EXPECT_EXIT(call(l_array_init, {BUF, 1, DESC}), testing::ExitedWithCode(4),
                "0x004ca4d3 kind 4 descriptor \\(0x004cd338\\) not implemented 0x02f00100");
}

TEST_F(WatcomLib, DebugPrintsOnlyWithTheSetting)
{
    constexpr uint32_t FMT = SCRATCH + 0x100, AP = SCRATCH + 0x200, ARGS = SCRATCH + 0x300;
    g_strput(FMT, "lap %u of %u\n", 64);
    g_wr32(ARGS, 2);
    g_wr32(ARGS + 4, 3);
    g_wr32(AP, ARGS);
    testing::internal::CaptureStderr();
    // The text "lap 2 of 3" with its line end is 11 characters, and that length is returned even
    // when nothing is printed.
    EXPECT_EQ(call(l_vfprintf, {0x4e8fea, FMT, AP}), 11u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The setting is changed between two calls and takes effect at once, so it cannot have been
    // fixed by the first call.
    env.set("KX5_DEBUG", "1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(l_vfprintf, {0x4e8fea, FMT, AP}), 11u);
    EXPECT_EQ(call(l_vfprintf, {0x4e8fea, 0, AP}), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 debug: lap 2 of 3\n");
    // Unlike c_vformat, this routine leaves the caller's argument pointer where it was, so both
    // calls read the same two numbers.
    EXPECT_EQ(g_rd32(AP), ARGS); // not written back
}

TEST_F(WatcomLib, SmallRoutines)
{
    EXPECT_EQ(call(l_ret, {77}), 77u);
    // The constructor returns the object it was given, with -1 at offset 4 and the address of its
    // method table at offset 8.
    EXPECT_EQ(call(l_music_base_ctor, {BUF}), BUF);
    EXPECT_EQ(g_rd32(BUF + 4), FAIL);
    EXPECT_EQ(g_rd32(BUF + 8), CRT_MUSIC_BASE_METHODS);
    EXPECT_EQ(call(l_scene_base_set, {5}), 5u);
    EXPECT_EQ(g_rd32(LIB_SCENE_BASE), 5u);
    EXPECT_EQ(call(l_joy_caps, {}), CRT_JOY_CAPS);
}

} // namespace
} // namespace watcom_lib_test
