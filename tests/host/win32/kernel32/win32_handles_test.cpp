/*
 * Checks the host handle table by giving out entries, reading them back by handle and kind, and
 * freeing them. A handle is 0x1000 plus four times its entry number, so expected handles are
 * written as plain numbers. They hold only when a test starts with an empty table, which is why
 * the Handles fixture frees every entry after each one.
 */
#include "host/win32/kernel32/win32_handles.h"

#include "kit/host.h"

#include <gtest/gtest.h>

namespace win32_handles_test {
namespace {

int objects[4];

// The handle table's size and where its handles start, pinned whole.
TEST(HandleNumbers, TheTableWhole)
{
    EXPECT_EQ(W32_HANDLES, 1024);
    EXPECT_EQ(W32_HANDLE_BASE, 0x1000u);
}

// The entries point at the test's own objects: each test gives them back
// before the table's reset would free what they point at.
struct Handles : kit::guest_process {
    void TearDown() override
    {
        // Runs from entry 1 to entry 1023 (0x1ffc), used or not: freeing an unused entry has to do
        // nothing.
        for (uint32_t h = W32_HANDLE_BASE + 4; h < W32_HANDLE_BASE + 4 * W32_HANDLES; h += 4)
            w32_handle_free(h);
    }
};

TEST_F(Handles, NumberedFromEntryOneAndTypedByKind)
{
    EXPECT_EQ(w32_handle_new(W32_EVENT, &objects[0]), 0x1004u);
    EXPECT_EQ(w32_handle_new(W32_REGKEY, &objects[1]), 0x1008u);
    EXPECT_EQ(w32_handle_get(0x1004, W32_EVENT), &objects[0]);
    EXPECT_EQ(w32_handle_get(0x1004, W32_MUTEX), nullptr);
    EXPECT_EQ(w32_handle_type(0x1008), W32_REGKEY);
    EXPECT_EQ(w32_handle_type(0x100c), W32_FREE);
}

TEST_F(Handles, FreedEntriesAreReusedLowestFirst)
{
    uint32_t a = w32_handle_new(W32_FILE, &objects[0]);
    uint32_t b = w32_handle_new(W32_FILE, &objects[1]);
    uint32_t c = w32_handle_new(W32_FILE, &objects[2]);
    // Freed highest first: reuse in order of freeing would give c (0x100c) before a (0x1004).
    w32_handle_free(c);
    w32_handle_free(a);
    EXPECT_EQ(w32_handle_get(a, W32_FILE), nullptr);
    EXPECT_EQ(w32_handle_new(W32_MUTEX, &objects[3]), a);
    EXPECT_EQ(w32_handle_new(W32_MUTEX, &objects[3]), c);
    EXPECT_EQ(w32_handle_get(b, W32_FILE), &objects[1]);
}

TEST_F(Handles, ValuesOutsideTheTableAreNotHandles)
{
    w32_handle_new(W32_USER, nullptr);
    // Entry 0, values that are no multiple of four, and both sides of the table's range. Rounded
    // down, 0x1005 would hit the live entry 0x1004, so the last check shows that the frees left it
    // alone.
    for (uint32_t v : {0u, 0x1000u, 0x1002u, 0x1005u, 0x2000u, 0xfffu, 0x30010u, 0xfffffffeu, 0xffffffffu}) {
        EXPECT_EQ(w32_is_handle(v), 0) << std::hex << v;
        EXPECT_EQ(w32_handle_type(v), 0) << std::hex << v;
        EXPECT_EQ(w32_handle_get(v, W32_USER), nullptr) << std::hex << v;
        w32_handle_free(v);
    }
    // Entry 1023 is unused here: w32_is_handle judges the value, not whether the entry is taken.
    EXPECT_EQ(w32_is_handle(0x1ffc), 1);
    EXPECT_EQ(w32_handle_type(0x1004), W32_USER);
}

TEST_F(Handles, AFullTableStopsTheProgram)
{
    for (int i = 1; i < W32_HANDLES; i++)
        ASSERT_EQ(w32_handle_new(W32_USER, nullptr), 0x1000u + 4 * uint32_t(i));
    EXPECT_EXIT(w32_handle_new(W32_USER, nullptr), testing::ExitedWithCode(4), "kx5: stop: host handle table full");
}

// The stop of a full table says which kinds hold it.
TEST_F(Handles, AFullTableSaysWhichKindsHoldIt)
{
    // Entries 1 to 3 are events, 4 is a registry key, and 5 to 1023 make the 1019 window
    // resources.
    for (int i = 1; i < W32_HANDLES; i++)
        w32_handle_new(i <= 3 ? W32_EVENT : i == 4 ? W32_REGKEY : W32_USER, &objects[0]);
    EXPECT_EXIT(w32_handle_new(W32_FILE, nullptr), testing::ExitedWithCode(4),
                "kx5: handles held: files 0, mutexes 0, events 3, threads 0, libraries 0, GDI objects 0, "
                "window resources 1019, registry keys 1\n"
                "kx5: stop: host handle table full");
}

} // namespace
} // namespace win32_handles_test
