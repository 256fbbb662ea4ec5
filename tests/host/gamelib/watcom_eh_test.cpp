/*
 * Checks the host routines that tear things down for the guest: destroying arrays, unwinding at
 * exit, fatal exit, copying strings through the guest's malloc and releasing library slots. Each
 * test builds the descriptor, frame or table by hand in scratch memory, calls the routine directly
 * and compares the guest calls it made, which the bound callbacks collect in one shared list. The
 * set-up empties that list, since it outlives a single test.
 */
#include "host/gamelib/watcom_eh.h"

#include "game/platform/services.h"
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace watcom_eh_test {
namespace {

constexpr uint32_t SCRATCH = 0x2f00000;
constexpr uint32_t F_DTOR = 0x500000, F_HANDLER = 0x500010;

uint32_t call(rt_host_fn fn, std::initializer_list<uint32_t> words)
{
    return uint32_t(fn(words.begin(), int(words.size())));
}

std::vector<std::pair<uint32_t, uint32_t>> calls; // the first two words of each call

uint64_t record(const uint32_t* w, int n)
{
    calls.push_back({rt_arg(w, n, 0), rt_arg(w, n, 1)});
    return 0;
}

uint64_t malloc_at_scratch(const uint32_t* w, int n)
{
    calls.push_back({rt_arg(w, n, 0), 0});
    return SCRATCH + 0x800;
}

// Returns instead of ending the process, which shows that the fatal exit still ends it with the
// right status afterwards.
uint64_t crt_exit(const uint32_t* w, int n)
{
    fprintf(stderr, "game exit %u\n", rt_arg(w, n, 0));
    return 0;
}

struct WatcomEh : kit::guest_process {
    void SetUp() override
    {
        calls.clear();
        bind({rt_bind_watcom_eh});
        rt_bind(F_DTOR, record, "dtor");
        rt_bind(F_HANDLER, record, "handler");
    }
};

TEST_F(WatcomEh, ArrayDestroyRunsDestructorsLastToFirst)
{
    constexpr uint32_t DESC = SCRATCH, ARRAY = SCRATCH + 0x100;
    g_wr32(DESC + 9, F_DTOR);
    // The descriptor holds the destructor at offset 9 and the element size at 13. With size 8 and
    // three elements the calls get ARRAY + 16, ARRAY + 8 and ARRAY.
    g_wr32(DESC + 13, 8);
    EXPECT_EQ(call(e_array_destroy, {ARRAY, 3, DESC}), ARRAY);
    const std::vector<std::pair<uint32_t, uint32_t>> want{{ARRAY + 16, 0}, {ARRAY + 8, 0}, {ARRAY, 0}};
    EXPECT_EQ(calls, want);
    calls.clear();
    // Neither an empty array nor a descriptor without a destructor leads to a call, but the array
    // address still comes back.
    EXPECT_EQ(call(e_array_destroy, {ARRAY, 0, DESC}), ARRAY);
    g_wr32(DESC + 9, 0);
    EXPECT_EQ(call(e_array_destroy, {ARRAY, 3, DESC}), ARRAY);
    EXPECT_TRUE(calls.empty());
    EXPECT_EXIT(call(e_array_destroy, {ARRAY, 3}), testing::ExitedWithCode(4),
                "0x004c156c without a descriptor \\(ebx\\) 0x02f00100");
    EXPECT_EXIT(call(e_array_destroy, {ARRAY, 3, 0}), testing::ExitedWithCode(4), "without a descriptor");
}

TEST_F(WatcomEh, ExitUnwindRunsTheHeadFrameOnce)
{
    constexpr uint32_t FRAME = SCRATCH, TABLE = SCRATCH + 0x40;
    EXPECT_EQ(call(e_exit_unwind, {}), 0u); // no frame
    g_wr32(CRT_EH_HEAD, FRAME);
    // The frame points to its table at offset 4 and keeps its state at 8. A table of kind 3 holds
    // the handler and then the word to pass to it.
    g_wr32(FRAME + 4, TABLE);
    g_wr32(TABLE, 3);
    g_wr32(TABLE + 4, F_HANDLER);
    g_wr32(TABLE + 8, 0x1234);
    call(e_exit_unwind, {}); // state 0: nothing to unwind
    EXPECT_TRUE(calls.empty());
    g_wr32(FRAME + 8, 1);
    call(e_exit_unwind, {});
    // The first call set the state back to 0, so this one finds nothing to do and the handler runs
    // only once.
    call(e_exit_unwind, {});
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0x1234, 0}}));
    EXPECT_EQ(g_rd32(FRAME + 8), 0u);

    g_wr32(TABLE, 2);
    // A kind that is not handled also has its state cleared, so the message is not repeated on a
    // later unwind.
    g_wr32(FRAME + 8, 1);
    testing::internal::CaptureStderr();
    call(e_exit_unwind, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx5: exit handler table 0x02f00040 kind 2 not implemented: skipped\n");
    EXPECT_EQ(g_rd32(FRAME + 8), 0u);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(WatcomEh, FatalExitPrintsAndEndsThroughTheGamesExit)
{
    g_strput(SCRATCH, "out of cars", 32);
    // The guest's exit routine is not bound yet, so the process must end with the status by
    // itself. This check has to come before the binding below.
    EXPECT_EXIT(call(e_fatal, {SCRATCH, 9}), testing::ExitedWithCode(9), "kx5: fatal: out of cars\n");
    EXPECT_EXIT(call(e_fatal, {}), testing::ExitedWithCode(0), "kx5: fatal: \n");
    rt_bind(gf::crt_exit, crt_exit, "pf5_crt_exit");
    EXPECT_EXIT(call(e_fatal, {SCRATCH, 3}), testing::ExitedWithCode(3), "fatal: out of cars\ngame exit 3\n");
    EXPECT_EXIT(call(e_fatal, {SCRATCH}), testing::ExitedWithCode(0), "game exit 0\n");
}

TEST_F(WatcomEh, StrdupCopiesThroughTheGamesMalloc)
{
    rt_bind(gf::malloc, malloc_at_scratch, "malloc");
    // A null text gives null without asking malloc, as the two sizes compared at the end confirm.
    EXPECT_EQ(call(e_strdup, {0}), 0u);
    g_strput(SCRATCH, "hello", 16);
    EXPECT_EQ(call(e_strdup, {SCRATCH}), SCRATCH + 0x800);
    EXPECT_EQ(g_str(SCRATCH + 0x800, GUEST_SIZE), "hello");
    // A text without a terminator ends with guest memory.
    g_write(GUEST_SIZE - 3, "xyz", 3);
    // Old bytes in the target show whether the copy writes its own terminator. The size asked for
    // includes it: 6 for hello, 4 for xyz.
    g_fill(SCRATCH + 0x800, 'q', 8);
    call(e_strdup, {GUEST_SIZE - 3});
    EXPECT_EQ(g_str(SCRATCH + 0x800, GUEST_SIZE), "xyz");
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{6, 0}, {4, 0}}));
}

uint64_t free_library(const uint32_t* w, int n)
{
    calls.push_back({rt_arg(w, n, 0), 0});
    return 1;
}

TEST_F(WatcomEh, LibrarySlotObjectsAndTheVariable)
{
    mkgame::pe_builder pe = mkgame::game_image();
    pe.imports("KERNEL32.dll", 0xc90000, {{"FreeLibrary"}});
    ASSERT_EQ(kit::load_image(pe), 0);
    rt_bind_import("FreeLibrary", free_library);
    g_wr32(SCRATCH, 0x1040);
    EXPECT_EQ(call(e_slot_dtor, {SCRATCH}), SCRATCH);
    // The first call freed the handle and emptied the slot, so the second must not free it again.
    EXPECT_EQ(call(e_slot_dtor, {SCRATCH}), SCRATCH);
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{0x1040, 0}}));
    g_wr32(SCRATCH, 7);
    EXPECT_EQ(call(e_slot_ctor, {SCRATCH}), SCRATCH);
    EXPECT_EQ(g_rd32(SCRATCH), 0u);
    EXPECT_EQ(call(e_world_shift_set, {0xbeef}), 0xbeefu);
    EXPECT_EQ(g_rd32(LIB_WORLD_SHIFT), 0xbeefu);
}

} // namespace
} // namespace watcom_eh_test
