// The hidden-arena setting's hooks, off by default and on through the setting.
#include "game/shell/hidden_arenas.h"

#include "game/shell/hooks.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace hidden_arenas_test {
namespace {

struct HiddenArenas : kit::guest_process {};

TEST_F(HiddenArenas, OffEveryCounterIsTakenAsStored)
{
    qola_host_build(1);
    for (uint32_t index : {31u, 35u, 36u, 37u, 38u})
        for (uint32_t value : {0u, 5u})
            EXPECT_EQ(qola_counter(index, value), value) << index;
}

TEST_F(HiddenArenas, OnTheArenaCountersOpenAndTheHostCounterOnlyWhileTheListsAreBuilt)
{
    env.set("KX5_HIDDEN_ARENAS", "1");
    const struct {
        uint32_t index, value, outside, building;
    } cases[] = {{35, 0, 1, 1}, {36, 0, 1, 1}, {37, 0, 1, 1}, {36, 5, 5, 5}, {31, 0, 0, 1},
                 {31, 2, 2, 2}, {34, 0, 0, 0}, {38, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(qola_counter(c.index, c.value), c.outside) << c.index;
        qola_host_build(1);
        EXPECT_EQ(qola_counter(c.index, c.value), c.building) << c.index;
        qola_host_build(0);
        EXPECT_EQ(qola_counter(c.index, c.value), c.outside) << c.index;
    }
    // A reset forgets a build left open: the host counter is closed again.
    qola_host_build(1);
    qol_arenas_reset();
    EXPECT_EQ(qola_counter(31, 0), 0u);
}

// A program started afresh, before any host dialog was built: only the arena
// counters open. The child is started anew, so no fixture reset runs in it.
TEST(HiddenArenasAtStart, TheHostCounterStartsClosed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KX5_HIDDEN_ARENAS", "1", 1);
            exit(qola_counter(35, 0) == 1 && qola_counter(31, 0) == 0 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, "fast");
}

} // namespace
} // namespace hidden_arenas_test
