/*
 * Exercises the host side of the C runtime routines that a 32-bit guest program calls: heap,
 * operator new, exception frames, hook slots, start-up record, library slots, formatting and
 * setjmp. Many tests hand a host function its words directly through call() and then read guest
 * memory to see what it left there. The jump and hook tests go through gcall(), because the
 * dispatcher's own state is part of what they check. Callbacks bound at guest addresses log into
 * globals, which the tests read back. Input that must stop the program runs inside EXPECT_EXIT, so
 * the stop happens in a child process.
 */
#include "host/gamelib/watcom_crt.h"

#include "game/platform/services.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_threads.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace watcom_crt_test {
namespace {

constexpr uint32_t SETJMP = 0x4c47e8, LONGJMP = 0x4c4827;
constexpr uint32_t JB = 0xbdfaf0;
constexpr uint32_t SCRATCH = 0x2f00000; // above the heaps a test grows

// Test functions at guest addresses.
constexpr uint32_t F_OUTER = 0x500000, F_INNER = 0x500010, F_HANDLER = 0x500030,
                   F_RECORD = 0x500040, F_SETJMP_THREAD = 0x500050;

// The word count travels with the words, so a test can leave trailing words out on purpose:
// call(c_vformat, {}) arrives with n = 0. The dispatcher is not involved.
uint64_t call(rt_host_fn fn, std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

// Calls through the dispatcher; the words live on the stack, so a long jump
// that abandons the call leaves nothing behind.
uint32_t gcall(uint32_t address, std::initializer_list<uint32_t> words)
{
    return uint32_t(rt_call(address, words.begin(), int(words.size())));
}

struct WatcomCrt : kit::guest_process {
    void SetUp() override { bind({rt_bind_watcom_crt}); }
};

// Total of the free bytes. An unchanged total together with a single run shows that merging lost
// nothing.
uint32_t run_bytes(const crt_heap* h)
{
    uint32_t sum = 0;
    for (const crt_run& r : h->runs)
        sum += r.size;
    return sum;
}

// The game calls each routine at its own guest address.
TEST_F(WatcomCrt, EachRoutineIsBoundAtItsGuestAddress)
{
    const std::pair<uint32_t, const char*> table[] = {
        {0x4c4508, "crt_operator_new"}, {0x4c4558, "crt_lib_load"},     {0x4c4584, "crt_lib_free"},
        {0x4c45c0, "crt_app_init"},     {0x4c4718, "crt_app_argc"},     {0x4c471c, "crt_app_argv"},
        {0x4c47e8, "crt_setjmp"},       {0x4c4827, "crt_longjmp"},      {0x4c92ec, "crt_vformat"},
        {0x4cb87c, "crt_heap_alloc_in"}, {0x4cb924, "crt_heap_free_in"}, {0x4cbb33, "crt_heap_grow"},
        {0x4cbb8e, "crt_heap_nomem"},   {0x4cbc71, "crt_eh_array_frame"}, {0x4cd310, "crt_eh_push"},
        {0x4cd329, "crt_eh_pop"},       {0x4e89c4, "crt_hook_slot"},    {0x4e8a04, "crt_hook_slot"},
    };
    // An unbound address ends the test at once, while a wrong name only marks it failed and goes
    // on to the next row. The last two rows share a name at two addresses.
    for (const auto& [address, name] : table) {
        ASSERT_TRUE(rt_is_bound(address)) << std::hex << address;
        EXPECT_STREQ(rt_name(address), name) << std::hex << address;
    }
}

TEST_F(WatcomCrt, HeapGrowthFiguresAndTheGameChain)
{
    // The first heap comes out at 24 MB although only 100 bytes are asked for. After that 3000000
    // is rounded up to 46 units of 64 KB, 46 * 65536 = 3014656, and a request of 5 gives 1 MB.
    ASSERT_EQ(call(c_heap_grow, {100}), 1u);
    ASSERT_EQ(call(c_heap_grow, {3000000}), 1u);
    ASSERT_EQ(call(c_heap_grow, {5}), 1u);
    ASSERT_EQ(crt_heap_count(), 3);
    const uint32_t sizes[] = {0x1800000, 3014656, 0x100000};
    // Address of the word that must hold the next heap's base: first the chain variable, then
    // offset 8 of each heap in turn. After the loop it names the last heap's word, which has to be
    // 0.
    uint32_t link = CRT_HEAP_CHAIN;
    for (int i = 0; i < 3; i++) {
        const crt_heap* h = crt_heap_at(i);
        EXPECT_EQ(h->end - h->base, sizes[i]) << i;
        EXPECT_EQ(g_rd32(link), h->base) << i;
        EXPECT_EQ(g_rd32(h->base + 4), sizes[i]);
        EXPECT_EQ(g_rd32(h->base + 20), sizes[i] - 32);
        ASSERT_EQ(h->runs.size(), 1u);
        EXPECT_EQ(h->runs[0].address, h->base + 36);
        // The run starts 36 bytes into the heap and its size is cut down to a multiple of 8:
        // 0x100000 - 36 = 1048540 becomes 1048536.
        EXPECT_EQ(h->runs[0].size, (sizes[i] - 36) & ~7u);
        link = h->base + 8;
    }
    EXPECT_EQ(g_rd32(link), 0u);
    // The guest heap has no room for another 16 MB.
    EXPECT_EQ(call(c_heap_grow, {0x1000000}), 0u);
    EXPECT_EQ(crt_heap_count(), 3);
}

TEST_F(WatcomCrt, BlockSizesCutAndWholeRuns)
{
    ASSERT_EQ(call(c_heap_grow, {0}), 1u);
    uint32_t base = crt_heap_at(0)->base;
    // A block is the request plus a 4-byte size word, rounded up to 8 and at least 16. So 13 gives
    // 17 and then 24, 21 gives 25 and then 32, while 4 gives 8 and is raised to 16.
    struct {
        uint32_t request, block;
    } sizes[] = {{1, 16}, {0, 16}, {4, 16}, {5, 16}, {13, 24}, {20, 24}, {21, 32}, {100, 104}};
    // The run starts at base + 36 and the size word takes 4 bytes. Blocks are cut from the front
    // of the run, so each pointer lies one block size beyond the one before.
    uint32_t expect_at = base + 40;
    for (const auto& s : sizes) {
        uint32_t p = uint32_t(call(c_heap_alloc, {s.request, 0, base}));
        EXPECT_EQ(p, expect_at) << s.request;
        // Block sizes are multiples of 8, which leaves the low bit of the size word free to mark
        // the block as in use.
        EXPECT_EQ(g_rd32(p - 4), s.block | 1) << s.request;
        expect_at += s.block;
    }
    // A 48-byte hole: a request leaving 16 bytes cuts it, one leaving 8 takes it whole.
    uint32_t hole = uint32_t(call(c_heap_alloc, {44, 0, base}));
    call(c_heap_alloc, {1, 0, base}); // keeps the hole apart from the rest
    call(c_heap_free, {hole, 0, base});
    // 28 + 4 = 32 leaves 16 of the 48 bytes, just enough for the smallest block, so the rest stays
    // listed as a run.
    EXPECT_EQ(call(c_heap_alloc, {28, 0, base}), hole);
    EXPECT_EQ(g_rd32(hole - 4), 32u | 1);
    EXPECT_EQ(crt_heap_at(0)->runs[0].size, 16u);
    // Freeing the 32-byte block joins it to the 16 bytes left over, which restores the 48-byte
    // hole for the next request.
    call(c_heap_free, {hole, 0, base});
    // 36 + 4 = 40 would leave 8 bytes, too few for a block. The size word therefore records all
    // 48, so that a later free gives the whole hole back.
    EXPECT_EQ(call(c_heap_alloc, {36, 0, base}), hole);
    EXPECT_EQ(g_rd32(hole - 4), 48u | 1);
    EXPECT_EQ(crt_heap_at(0)->runs.size(), 1u);
    // No such heap, or no run large enough.
    EXPECT_EQ(call(c_heap_alloc, {8, 0, base + 8}), 0u);
    EXPECT_EQ(call(c_heap_alloc, {0x1800000, 0, base}), 0u);
    // Adding the size word to 0xffffffff would wrap round to 3 and look like a tiny request, so it
    // has to be refused.
    EXPECT_EQ(call(c_heap_alloc, {0xffffffff, 0, base}), 0u);
}

TEST_F(WatcomCrt, FreedNeighboursMergeInAnyOrder)
{
    ASSERT_EQ(call(c_heap_grow, {0}), 1u);
    const crt_heap* h = crt_heap_at(0);
    uint32_t total = run_bytes(h);
    // Must start in ascending order, or next_permutation would not go through all six orders. Each
    // round has to leave the heap as it found it, because the next one allocates from the same
    // run.
    int order[] = {0, 1, 2};
    do {
        uint32_t p[3];
        for (uint32_t& a : p)
            a = uint32_t(call(c_heap_alloc, {20, 0, h->base}));
        // Without this block the three would merge into the free tail. With it, freeing them gives
        // one run of 3 * 24 = 72 bytes plus the tail, hence two runs.
        uint32_t guard = uint32_t(call(c_heap_alloc, {20, 0, h->base}));
        for (int i : order) {
            call(c_heap_free, {p[i], 0, h->base});
            call(c_heap_free, {p[i], 0, h->base}); // twice does nothing
        }
        ASSERT_EQ(h->runs.size(), 2u) << order[0] << order[1] << order[2];
        EXPECT_EQ(h->runs[0].address, p[0] - 4);
        EXPECT_EQ(h->runs[0].size, 3 * 24u);
        // With no heap named, the block's own heap is found.
        call(c_heap_free, {guard, 0, 0});
        ASSERT_EQ(h->runs.size(), 1u);
        EXPECT_EQ(run_bytes(h), total);
    } while (std::next_permutation(order, order + 3));
}

TEST_F(WatcomCrt, FreeLeavesForeignAndScribbledBlocksAlone)
{
    ASSERT_EQ(call(c_heap_grow, {0}), 1u);
    const crt_heap* h = crt_heap_at(0);
    uint32_t p = uint32_t(call(c_heap_alloc, {20, 0, h->base}));
    call(c_heap_free, {SCRATCH, 0, h->base}); // outside every heap
    // The word reads as a size of 0x7ffffff8 with the in-use bit set. Free must refuse it, so the
    // free run still starts at p + 20, right behind the untouched 24-byte block.
    g_wr32(p - 4, 0x7ffffff9);                  // runs past the heap's end
    call(c_heap_free, {p, 0, h->base});
    EXPECT_EQ(h->runs.size(), 1u);
    EXPECT_EQ(h->runs[0].address, p + 20);
}

std::vector<uint32_t> malloc_sizes;
int malloc_failures;
int handler_answers;
std::vector<uint32_t> handler_calls; // the size word, or ~0 for a call without words

// Fails as many times as malloc_failures says and then answers SCRATCH. Failed tries are logged
// too, so the length of malloc_sizes is the number of tries.
uint64_t malloc_log(const uint32_t* w, int n)
{
    malloc_sizes.push_back(rt_arg(w, n, 0));
    if (malloc_failures > 0) {
        malloc_failures--;
        return 0;
    }
    return SCRATCH;
}

uint64_t handler(const uint32_t* w, int n)
{
    handler_calls.push_back(n ? w[0] : 0xffffffff);
    // The counter drops on each call, whatever the answer: from 2 the answers are 1, 1, 0, and
    // they stay 0 once it is negative.
    return handler_answers-- > 0;
}

TEST_F(WatcomCrt, OperatorNewAsksMallocAndRetriesThroughHandlers)
{
    rt_bind(gf::malloc, malloc_log, "malloc");
    rt_bind(F_HANDLER, handler, "handler");
    // A size of 0 reaches malloc as 1. The second and third words are remembered beside the
    // result, where a later array set-up can find its count and descriptor.
    EXPECT_EQ(call(c_new, {0, 3, 0x4e0000}), SCRATCH);
    EXPECT_EQ(malloc_sizes, std::vector<uint32_t>{1});
    EXPECT_EQ(crt_new_last()->last, SCRATCH);
    EXPECT_EQ(crt_new_last()->edx, 3u);
    EXPECT_EQ(crt_new_last()->ebx, 0x4e0000u);

    // No handler: 0 at once.
    malloc_sizes.clear();
    malloc_failures = 1;
    EXPECT_EQ(call(c_new, {40}), 0u);
    EXPECT_EQ(malloc_sizes.size(), 1u);
    EXPECT_EQ(crt_new_last()->last, 0u);

    // The first handler answers yes twice, then no; malloc then succeeds on
    // the fourth try only because the second handler keeps retrying.
    malloc_sizes.clear();
    malloc_failures = 3;
    handler_answers = 2;
    g_wr32(CRT_NEW_HANDLER, F_HANDLER);
    g_wr32(CRT_NEW_HANDLER2, F_HANDLER);
    // Tries one and two fail and the first handler answers yes. Try three fails and it answers no,
    // so the second handler is called, without words. That one answers 0 as well, yet malloc is
    // tried a fourth time, so its answer does not count.
    EXPECT_EQ(call(c_new, {40}), SCRATCH);
    EXPECT_EQ(malloc_sizes.size(), 4u);
    EXPECT_EQ(handler_calls, (std::vector<uint32_t>{40, 40, 40, 0xffffffff}));
}

TEST_F(WatcomCrt, ExceptionFramesPushPopAndArrayFrames)
{
    constexpr uint32_t A = SCRATCH, B = SCRATCH + 0x40, DESC = SCRATCH + 0x80;
    // Plays the part of an outer frame. Push only stores this value as the link, so it need not
    // point at a real frame.
    g_wr32(CRT_EH_HEAD, 0x1234);
    EXPECT_EQ(call(c_eh_push, {A, 0x4e1000, 5}), CRT_EH_HEAD);
    EXPECT_EQ(g_rd32(A), 0x1234u);
    EXPECT_EQ(g_rd32(A + 4), 0x4e1000u);
    EXPECT_EQ(g_rd32(A + 8), 5u);
    g_wr32(DESC + 9, 0x4c0000); // unaligned destructor word
    EXPECT_EQ(call(c_eh_array_frame, {0x2000000, B, DESC}), CRT_EH_HEAD);
    EXPECT_EQ(g_rd32(CRT_EH_HEAD), B);
    // The array frame brings its own handler table: word 1 points at B + 16, where kind 2, the
    // descriptor and the destructor follow. Word 3 is the array, and word 2 is the state, which
    // starts at 0.
    const uint32_t words[] = {A, B + 16, 0, 0x2000000, 2, DESC, 0x4c0000, 0};
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(g_rd32(B + 4 * i), words[i]) << i;
    // Pop answers with the new head, which is the link of the frame it removed: first A, then the
    // value that was there before both pushes.
    EXPECT_EQ(call(c_eh_pop, {}), A);
    EXPECT_EQ(call(c_eh_pop, {}), 0x1234u);
}

// Leaves the word count at SCRATCH + 0x200 and word i at SCRATCH + 0x204 + 4 * i, where the hook
// test looks for them.
uint64_t record(const uint32_t* w, int n)
{
    uint32_t at = SCRATCH + 0x200;
    g_wr32(at, uint32_t(n));
    for (int i = 0; i < n; i++)
        g_wr32(at + 4 + 4 * uint32_t(i), w[i]);
    return 0xabc;
}

TEST_F(WatcomCrt, HookSlotsCallWhatTheVariableHolds)
{
    rt_bind(F_RECORD, record, "record");
    for (uint32_t var = CRT_HOOK_FIRST; var <= CRT_HOOK_LAST; var += 4) {
        g_wr32(var, F_RECORD);
        // Clears the count left by the previous slot, so a hook that is not called cannot pass on
        // old data.
        g_wr32(SCRATCH + 0x200, 0);
        // The same address is both the variable and the thing called. The words go on unchanged,
        // so the slot's own address arrives as the first one.
        EXPECT_EQ(gcall(var, {var, 7, 8}), 0xabcu);
        EXPECT_EQ(g_rd32(SCRATCH + 0x200), 3u);
        EXPECT_EQ(g_rd32(SCRATCH + 0x204), var);
        EXPECT_EQ(g_rd32(SCRATCH + 0x20c), 8u);
        g_wr32(var, 0);
    }
    // The loop left 0 in the slots, so this call is passed on to address 0, which has no binding.
    EXPECT_EXIT(gcall(0x4e89e0, {}), testing::ExitedWithCode(4), "no binding for 0x00000000");
}

// The command line and screen the start-up imports answer.
std::string command_line;
uint32_t released_dc;

// Writes the text afresh on each call, since splitting changes it in place and the next case must
// not see the cuts.
uint64_t get_command_line(const uint32_t*, int)
{
    g_strput(SCRATCH + 0x1000, command_line.c_str(), 0x1000);
    return SCRATCH + 0x1000;
}
uint64_t lstrlen(const uint32_t* w, int n)
{
    return g_strnlen(rt_arg(w, n, 0), GUEST_SIZE);
}
uint64_t metrics(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0) == 0 ? 1024 : 768;
}
uint64_t get_dc(const uint32_t*, int)
{
    return 0x77;
}
uint64_t device_caps(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0) == 0x77 && rt_arg(w, n, 1) == 12 ? 16 : 0;
}
uint64_t release_dc(const uint32_t* w, int n)
{
    // ReleaseDC takes the window first and the device context second.
    released_dc = rt_arg(w, n, 1);
    return 1;
}
std::vector<uint32_t> freed_libraries;
uint64_t load_library(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0) ? 0x1040 : 0;
}
uint64_t free_library(const uint32_t* w, int n)
{
    freed_libraries.push_back(rt_arg(w, n, 0));
    return 1;
}

struct WatcomCrtApp : WatcomCrt {
    void SetUp() override
    {
        WatcomCrt::SetUp();
        // The image declares the same eight imports that are bound below. If loading fails, the
        // ASSERT ends the set-up and the test body does not run.
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("KERNEL32.dll", 0xc90000,
                   {{"GetCommandLineA"}, {"lstrlenA"}, {"LoadLibraryA"}, {"FreeLibrary"}});
        pe.imports("USER32.dll", 0xc90100, {{"GetSystemMetrics"}, {"GetDC"}, {"ReleaseDC"}});
        pe.imports("GDI32.dll", 0xc90200, {{"GetDeviceCaps"}});
        ASSERT_EQ(kit::load_image(pe), 0);
        rt_bind_import("GetCommandLineA", get_command_line);
        rt_bind_import("lstrlenA", lstrlen);
        rt_bind_import("LoadLibraryA", load_library);
        rt_bind_import("FreeLibrary", free_library);
        rt_bind_import("GetSystemMetrics", metrics);
        rt_bind_import("GetDC", get_dc);
        rt_bind_import("ReleaseDC", release_dc);
        rt_bind_import("GetDeviceCaps", device_caps);
    }
    // Follows the record's array of guest pointers and copies each text into a host string, so
    // that arguments compare by value.
    std::vector<std::string> argv(uint32_t r)
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < call(c_app_argc, {r}); i++) {
            char text[256];
            g_strget(g_rd32(uint32_t(call(c_app_argv, {r})) + 4 * i), text, sizeof text);
            out.push_back(text);
        }
        return out;
    }
    std::string folder(uint32_t r) { return g_str(r + 48, GUEST_SIZE); }
};

TEST_F(WatcomCrtApp, SplitsTheCommandLineAndFillsTheRecord)
{
    constexpr uint32_t R = SCRATCH;
    // Quotes keep blanks inside one argument and stay in its text, but the folder is taken without
    // them. A closing quote does not end the argument: "x y"z is one. Several blanks separate like
    // one, and splitting ends after ten arguments.
    struct {
        const char* line;
        std::vector<std::string> args;
        const char* folder;
    } cases[] = {
        {"D:\\KX5.EXE", {"D:\\KX5.EXE"}, "D:"},
        {"\"C:\\My Games\\KX5.EXE\"  -a   b ", {"\"C:\\My Games\\KX5.EXE\"", "-a", "b"}, "C:\\My Games"},
        {"KX5.EXE \"x y\"z w", {"KX5.EXE", "\"x y\"z", "w"}, ""},
        {"a 1 2 3 4 5 6 7 8 9 10 11", {"a", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, ""},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        command_line = c.line;
        // The pattern makes unwritten fields show. An empty folder, for example, must still get
        // its terminator, or 0x55 bytes would be read as text.
        g_fill(R, 0x55, 464);
        EXPECT_EQ(call(c_app_init, {R}), R);
        EXPECT_EQ(g_rd32(R), SCRATCH + 0x1000u);
        EXPECT_EQ(argv(R), c.args) << c.line;
        EXPECT_EQ(folder(R), c.folder) << c.line;
        // This byte repeats the folder's first character, so it is 0 when there is no folder.
        EXPECT_EQ(g_rd8(R + 448), uint8_t(c.folder[0]));
        EXPECT_EQ(g_rd32(R + 452), 1024u);
        EXPECT_EQ(g_rd32(R + 456), 768u);
        EXPECT_EQ(g_rd32(R + 460), 16u);
        EXPECT_EQ(released_dc, 0x77u);
    }
    // The eleventh argument stays in the text unsplit.
    command_line = "a 1 2 3 4 5 6 7 8 9 10 11";
    call(c_app_init, {R});
    // Each of the first ten arguments takes two characters with its blank, so the eleventh starts
    // at offset 20.
    EXPECT_EQ(g_str(SCRATCH + 0x1000 + 20, GUEST_SIZE), "10 11");
}

TEST_F(WatcomCrtApp, LibrarySlots)
{
    constexpr uint32_t SLOT = SCRATCH, NAME = SCRATCH + 16;
    g_strput(NAME, "x.dll", 16);
    EXPECT_EQ(call(c_lib_free, {SLOT}), 0u);
    EXPECT_EQ(call(c_lib_load, {SLOT, NAME}), 0x1040u);
    EXPECT_EQ(g_rd32(SLOT), 0x1040u);
    EXPECT_TRUE(freed_libraries.empty());
    // Loading into a slot that already holds a handle frees that handle, so reuse does not leak a
    // library.
    EXPECT_EQ(call(c_lib_load, {SLOT, NAME}), 0x1040u);
    EXPECT_EQ(freed_libraries, std::vector<uint32_t>{0x1040});
    EXPECT_EQ(call(c_lib_free, {SLOT}), 1u);
    EXPECT_EQ(g_rd32(SLOT), 0u);
    EXPECT_EQ(freed_libraries.size(), 2u);
}

TEST_F(WatcomCrt, VformatCopiesWithoutTerminatorAndAdvancesTheArguments)
{
    constexpr uint32_t BUF = SCRATCH, FMT = SCRATCH + 0x2000, ARGS = SCRATCH + 0x3000, AP = SCRATCH + 0x4000;
    g_strput(FMT, "%d:%s|", 64);
    g_strput(SCRATCH + 0x5000, "ab", 3);
    g_wr32(ARGS, uint32_t(-42));
    g_wr32(ARGS + 4, SCRATCH + 0x5000);
    g_wr32(AP, ARGS);
    g_fill(BUF, 'z', 16);
    // "-42:ab|" is 7 characters, and the z behind it must survive. The argument pointer is passed
    // by address and moves on by two words, 8 bytes.
    EXPECT_EQ(call(c_vformat, {BUF, FMT, AP}), 7u);
    EXPECT_EQ(kit::guest_bytes(BUF, 8), "-42:ab|z");
    EXPECT_EQ(g_rd32(AP), ARGS + 8);

    // 5000 characters: 4095 are copied.
    std::string long_format(5000, 'q');
    // These 5001 bytes run over ARGS, which lies 0x1000 behind FMT. That does not matter here, as
    // the format has no conversion that reads an argument, and AP lies further up.
    g_strput(FMT, long_format.c_str(), 5001);
    g_wr8(BUF + 4095, 'z');
    EXPECT_EQ(call(c_vformat, {BUF, FMT, AP}), 4095u);
    EXPECT_EQ(g_rd8(BUF + 4094), 'q');
    EXPECT_EQ(g_rd8(BUF + 4095), 'z');
}

TEST_F(WatcomCrt, VformatReadsAnUnterminatedFormatOnlyToTheEndOfGuestMemory)
{
    constexpr uint32_t FMT = GUEST_SIZE - 4;
    // The second percent sign is the last byte of guest memory, so looking for a terminator must
    // stop there.
    g_write(FMT, "ab%%", 4);
    g_wr32(SCRATCH + 0x100, SCRATCH + 0x200);
    EXPECT_EQ(call(c_vformat, {SCRATCH, FMT, SCRATCH + 0x100}), 3u);
    EXPECT_EQ(kit::guest_bytes(SCRATCH, 3), "ab%");
}

TEST_F(WatcomCrt, VformatWithoutBufferOrFormatStops)
{
    // The number that ends the message is the format word: 0 here and 0x004e0000 in the next case.
    // Words left out count as 0.
    EXPECT_EXIT(call(c_vformat, {SCRATCH, 0, 0}), testing::ExitedWithCode(4),
                "0x004c92ec vformat without a buffer or format \\(eax / edx 0\\) 0x00000000");
    EXPECT_EXIT(call(c_vformat, {0, 0x4e0000}), testing::ExitedWithCode(4), "edx 0\\) 0x004e0000");
    EXPECT_EXIT(call(c_vformat, {}), testing::ExitedWithCode(4), "vformat without");
}

// The quit point: what each arrival at it saw.
struct arrival {
    uint32_t value;
    uint32_t frame_top;
    int depth;
};
// Kept outside the test function, because locals changed between setjmp and the jump back have no
// defined value afterwards.
std::vector<arrival> arrivals;
int after_jump; // counts code that a jump must skip

uint64_t outer(const uint32_t* w, int n)
{
    // The jump leaves these 256 bytes and the 1024 of inner() without a pop, so coming back to the
    // quit point has to restore the frame top itself.
    rt_frame_push(256);
    gcall(F_INNER, {rt_arg(w, n, 0)});
    after_jump++;
    rt_frame_pop(256);
    return 0;
}

uint64_t inner(const uint32_t* w, int n)
{
    rt_frame_push(1024);
    // The value 0xffffffff selects a long jump without a value word.
    if (n > 0 && w[0] != 0xffffffff)
        gcall(LONGJMP, {JB, w[0]});
    else
        gcall(LONGJMP, {JB});
    after_jump++;
    return 0;
}

TEST_F(WatcomCrt, LongJumpThroughBoundCallsComesBackToTheQuitPoint)
{
    rt_bind(F_OUTER, outer, "outer");
    rt_bind(F_INNER, inner, "inner");
    rt_frame_push(64);
    const uint32_t top = rt_frame_top();
    const int depth = rt_call_depth();
    crt_quit_host host;
    uint32_t r = 0;
    // Control comes through here four times: once directly with 0, then once for each jump. Every
    // pass adds an arrival and picks the next branch by their number. A jump with 7 arrives as 7,
    // while 0 or no value arrives as 1, so it cannot be mistaken for the direct return.
    CRT_QUIT_SETJMP(host, r, gcall(SETJMP, {JB}));
    arrivals.push_back({r, rt_frame_top(), rt_call_depth()});
    if (arrivals.size() == 1) {
        EXPECT_EQ(memcmp(g_span(JB, 4).data(), "HPMJ", 4), 0);
        gcall(F_OUTER, {7});
    } else if (arrivals.size() == 2) {
        gcall(F_OUTER, {0});
    } else if (arrivals.size() == 3) {
        gcall(F_OUTER, {0xffffffff}); // no value word
    }
    ASSERT_EQ(arrivals.size(), 4u);
    const uint32_t values[] = {0, 7, 1, 1};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(arrivals[i].value, values[i]) << i;
        EXPECT_EQ(arrivals[i].frame_top, top) << i;
        EXPECT_EQ(arrivals[i].depth, depth) << i;
    }
    EXPECT_EQ(after_jump, 0);
}

TEST_F(WatcomCrt, LongJumpToAPointNobodyArmedStops)
{
    EXPECT_EXIT(gcall(LONGJMP, {JB, 1}), testing::ExitedWithCode(4),
                "longjmp to a buffer setjmp did not arm 0x00bdfaf0");
    EXPECT_EXIT(
        {
            crt_quit_host host;
            uint32_t r;
            CRT_QUIT_SETJMP(host, r, gcall(SETJMP, {JB}));
            (void)r;
            gcall(LONGJMP, {JB + 4, 1});
        },
        testing::ExitedWithCode(4), "did not arm 0x00bdfaf4");
    // A setjmp reached without a host context, and one whose host frame has returned.
    EXPECT_EXIT(
        {
            gcall(SETJMP, {JB});
            gcall(LONGJMP, {JB, 1});
        },
        testing::ExitedWithCode(4), "did not arm 0x00bdfaf0");
    // The inner braces end the life of host before the jump, so the buffer still holds what setjmp
    // wrote but no longer counts as armed.
    EXPECT_EXIT(
        {
            {
                crt_quit_host host;
                uint32_t r;
                CRT_QUIT_SETJMP(host, r, gcall(SETJMP, {JB}));
                (void)r;
            }
            gcall(LONGJMP, {JB, 1});
        },
        testing::ExitedWithCode(4), "did not arm 0x00bdfaf0");
}

uint64_t setjmp_thread(const uint32_t*, int)
{
    gcall(SETJMP, {JB});
    return 0;
}

TEST_F(WatcomCrt, SetjmpOffTheMainThreadStops)
{
    rt_bind(F_SETJMP_THREAD, setjmp_thread, "setjmp_thread");
    auto run = [] {
        w32_lock();
        uint32_t h = uint32_t(call(w32_create_thread, {0, 0, F_SETJMP_THREAD, 0, 0, 0}));
        // Keeps the child process alive until the thread reaches its setjmp. If that call
        // returned, the wait would end, the child would not exit with 4 and the test would fail.
        call(w32_wait_for_single_object, {h, 5000});
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(4), "setjmp off the main thread 0x00bdfaf0");
}

} // namespace
} // namespace watcom_crt_test
