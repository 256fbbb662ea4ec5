// The game heap's malloc and free over the runtime's regions, and the array
// construction the start-up objects use.
#include "game/platform/heap.h"
#include "host/gamelib/watcom_crt.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <vector>

namespace heap_test {
namespace {

using pf_test::call;

constexpr uint32_t MALLOC = 0x4bf680, FREE = 0x4bf76f, ARRAY_CONSTRUCT = 0x4bf848, OPERATOR_NEW = 0x4c4508;
// The heap's words and the region header words the front reads.
constexpr uint32_t CHAIN = 0x4e8e34, ROVER = 0x4e8e38, HINT = 0x4e8e3c, LAST_FREE = 0xc8b34c, BUSY = 0xc8bfac;
constexpr uint32_t LOCK_SLOT = 0x4e89e0, UNLOCK_SLOT = 0x4e89e8, EH_HEAD = 0xc8b9c0;
constexpr uint32_t NEXT_AT = 8, ROOM_AT = 20, FIRST_SIZE = 0x1800000;
constexpr uint32_t COUNTING_HOOK = 0x401020, ELEMENT_CTOR = 0x401030;

int hook_calls;
uint64_t counting_hook(const uint32_t*, int)
{
    hook_calls++;
    return 0;
}

std::vector<uint32_t> constructed;
uint64_t element_ctor(const uint32_t* w, int n)
{
    constructed.push_back(rt_arg(w, n, 0));
    return rt_arg(w, n, 0);
}

struct Heap : pf_test::Platform {
    void SetUp() override
    {
        hook_calls = 0;
        constructed.clear();
        start();
    }
    uint32_t first_region() { return g_rd32(CHAIN); }
};

TEST_F(Heap, NothingAndAbsurdSizesGiveNothingWithoutTakingTheLock)
{
    rt_bind(COUNTING_HOOK, counting_hook, "test_hook");
    g_wr32(LOCK_SLOT, COUNTING_HOOK);
    g_wr32(UNLOCK_SLOT, COUNTING_HOOK);
    for (uint32_t size : {0u, 0xFFFFFFD5u, 0xFFFFFFFFu})
        EXPECT_EQ(call(MALLOC, {size}), 0u) << size;
    EXPECT_EQ(call(FREE, {0}), 0u);
    EXPECT_EQ(hook_calls, 0);
    EXPECT_EQ(first_region(), 0u);
    // A real allocation is bracketed by the lock and the unlock.
    EXPECT_NE(call(MALLOC, {1}), 0u);
    EXPECT_EQ(hook_calls, 2);
}

TEST_F(Heap, TheFirstAllocationGrowsTheChainAtItsGuestHead)
{
    g_wr8(BUSY, 1);
    const uint32_t a = call(MALLOC, {100});
    const uint32_t r = first_region();
    ASSERT_NE(r, 0u);
    EXPECT_GE(r, 0x1000000u);
    EXPECT_GT(a, r);
    EXPECT_LT(a, r + FIRST_SIZE);
    EXPECT_EQ(g_rd32(ROVER), r);
    EXPECT_EQ(g_rd8(BUSY), 0u);
    // The block is the runtime's: in use, with room for the 100 bytes.
    EXPECT_EQ(g_rd32(a - 4) & 1u, 1u);
    EXPECT_GE(g_rd32(a - 4) & ~7u, 104u);
    const uint32_t b = call(MALLOC, {100});
    EXPECT_GE(b, a + 100);
    EXPECT_EQ(first_region(), r) << "one region serves both";
}

TEST_F(Heap, AFreeInTheFirstRegionLeavesTheLastFreeWordThere)
{
    const uint32_t small = call(MALLOC, {64});
    const uint32_t first = first_region();
    // Fill the first region so that the next block needs a second one.
    ASSERT_NE(call(MALLOC, {FIRST_SIZE - 0x1000}), 0u);
    const uint32_t late = call(MALLOC, {0x8000});
    const uint32_t second = g_rd32(first + NEXT_AT);
    ASSERT_NE(second, 0u);
    EXPECT_GE(late, second);
    // A free behind the rover raises the hint to that region's largest free
    // size; a free in the rover's own region leaves it.
    ASSERT_EQ(g_rd32(ROVER), second);
    g_wr32(HINT, 0);
    EXPECT_EQ(call(FREE, {late}), 0u) << "free's result is 0";
    EXPECT_EQ(g_rd32(LAST_FREE), second);
    EXPECT_EQ(g_rd32(HINT), 0u);
    call(FREE, {small});
    EXPECT_EQ(g_rd32(LAST_FREE), first);
    ASSERT_NE(g_rd32(first + ROOM_AT), 0u);
    EXPECT_EQ(g_rd32(HINT), g_rd32(first + ROOM_AT));
    EXPECT_EQ(g_rd32(small - 4) & 1u, 0u) << "the block is free again";
    // The freed room serves the next request of its size.
    EXPECT_EQ(call(MALLOC, {64}), small);
}

// The search starts at the rover only while the hint is below the size
// needed, n rounded up to 4: with the hint 17, 16 bytes (need 16) search from
// the first region and 17 (need 20) from the rover; a hint equal to the need
// searches from the first region. A block found leaves the hint as it was.
TEST_F(Heap, TheSearchStartsAtTheRoverOnlyWhileTheHintIsBelowTheNeed)
{
    ASSERT_NE(call(MALLOC, {64}), 0u);
    const uint32_t first = first_region();
    ASSERT_NE(call(MALLOC, {FIRST_SIZE - 0x1000}), 0u);
    ASSERT_NE(call(MALLOC, {0x8000}), 0u);
    const uint32_t second = g_rd32(first + NEXT_AT);
    ASSERT_NE(second, 0u);
    ASSERT_GT(g_rd32(first + ROOM_AT), 20u);
    const struct {
        uint32_t n, hint;
        bool from_rover;
        uint32_t hint_after;
    } rows[] = {{16, 17, false, 0}, {17, 17, true, 17}, {20, 20, false, 0}};
    for (const auto& r : rows) {
        g_wr32(ROVER, second);
        g_wr32(HINT, r.hint);
        const uint32_t block = call(MALLOC, {r.n});
        ASSERT_NE(block, 0u) << r.n;
        EXPECT_EQ(block >= second, r.from_rover) << r.n;
        EXPECT_EQ(g_rd32(ROVER), r.from_rover ? second : first) << r.n;
        EXPECT_EQ(g_rd32(HINT), r.hint_after) << r.n;
    }
}

TEST_F(Heap, TheRuntimesOperatorNewAllocatesHere)
{
    const uint32_t p = call(OPERATOR_NEW, {0});
    EXPECT_NE(p, 0u);
    EXPECT_LT(p - first_region(), FIRST_SIZE);
}

TEST_F(Heap, ArrayConstructionRunsTheConstructorOnEveryElement)
{
    rt_bind(ELEMENT_CTOR, element_ctor, "test_element_ctor");
    const uint32_t desc = scratch.alloc(20);
    g_wr8(desc, 1);
    g_wr32(desc + 1, ELEMENT_CTOR);
    g_wr32(desc + 13, 24);
    const uint32_t head_before = g_rd32(EH_HEAD);
    const uint32_t array = scratch.alloc(24 * 5);
    EXPECT_EQ(call(ARRAY_CONSTRUCT, {array, 5, desc}), array);
    ASSERT_EQ(constructed.size(), 5u);
    for (uint32_t i = 0; i < 5; i++)
        EXPECT_EQ(constructed[i], array + 24 * i);
    EXPECT_EQ(g_rd32(EH_HEAD), head_before) << "the array record is unlinked";
    EXPECT_EQ(call(ARRAY_CONSTRUCT, {0, 5, desc}), 0u);
    EXPECT_EQ(constructed.size(), 5u);
}

} // namespace
} // namespace heap_test
