/*
 * Drives the weapon decision of a computer car through its guest binding and checks the choice and
 * letter it writes, and whether it draws a random number and calls the weapon handler. The
 * decision draws a percent from the shared kx5 generator, so the tests seed it first, either to
 * predict the draw or to see afterwards whether one was taken. The car record, its weapon block
 * and two weight tables live in guest memory, where the fixture sets defaults that each case then
 * overrides.
 */
#include "host/gamelib/core_rt.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

void rt_bind_ai();

namespace weapon_choice_test {
namespace
{

// The two tables lie 32 bytes apart, so ten weights written to one never reach the other.
constexpr uint32_t FIRE_DECIDE = 0x410010, HANDLER = 0x43e6e0, CAR = 0x50760c, WEAPONS = CAR + 2100,
                   FRONT = 0x610000, REAR = 0x610020;
constexpr uint32_t SEED = 12345;

// The draw that a seed gives first, in percent.
int32_t first_percent()
{
    kx5_srand(SEED);
    const int32_t r = kx5_rand() / 328;
    // Seeds again so that the code under test takes this same draw, not the one after it.
    kx5_srand(SEED);
    return r;
}

// The weapon choice of one computer car through its binding, the weapon
// handler a recording double.
struct AiWeapons : kit::guest_process {
    kit::call_log log;

    AiWeapons()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_ai});
        log.stand_in_over(HANDLER, "weapon_handler");
        g_wr8(CAR + 50, 1);
        g_wr16(CAR + 48, 16);
        g_wr32(WEAPONS + 56, FRONT);
        g_wr32(WEAPONS + 60, REAR);
    }
    static void run() { rt_call(FIRE_DECIDE, &CAR, 1); }
    static void weights(uint32_t table, const std::vector<uint8_t>& w)
    {
        // Unlisted weights are written as 0, so nothing left in memory can add to the running sum.
        for (uint32_t i = 0; i < 10; i++)
            g_wr8(table + i, i < w.size() ? w[i] : 0);
    }
};

struct choice_case {
    const char* what;
    uint8_t quadrant;
    int16_t type;
    // The choice byte before the run; it matters for type 160 ahead, where weights of {100} give 1
    // from 0 but 0 from 3.
    uint8_t before;
    // The weights of the table in use, given the draw r.
    std::function<std::vector<uint8_t>(uint8_t r)> table;
    uint8_t choice, letter;
};

class WeaponChoice : public AiWeapons, public testing::WithParamInterface<choice_case>
{
};

TEST_P(WeaponChoice, WalksTheWeightsToTheDraw)
{
    const choice_case& c = GetParam();
    const uint8_t r = uint8_t(first_percent());
    g_wr8(CAR + 200, c.quadrant);
    g_wr16(CAR + 48, c.type);
    g_wr8(WEAPONS + 13, c.before);
    weights(c.quadrant == 0 ? FRONT : REAR, c.table(r));
    run();
    EXPECT_EQ(g_rd8(WEAPONS + 13), c.choice) << c.what;
    EXPECT_EQ(g_rd8(WEAPONS + 12), c.letter) << c.what;
    EXPECT_EQ(log.lines, std::vector<std::string>{kit::call_line("weapon_handler", {CAR, 0})}) << c.what;
}

using w = std::vector<uint8_t>;
// The first weight whose running sum exceeds the draw wins: with {r, 1} the sum r is not above r,
// but r + 1 is, so the choice is 1. The ninth weight, and the tenth of the rear table, both give
// choice 8 and differ by letter, 100 or 101. When no sum passes the draw the result is 8 with 107.
INSTANTIATE_TEST_SUITE_P(
    Ai, WeaponChoice,
    testing::Values(
        choice_case{"one weight", 0, 16, 0, [](uint8_t) { return w{0, 0, 0, 100}; }, 3, 107},
        choice_case{"running sum", 0, 16, 0, [](uint8_t r) { return w{r, 1}; }, 1, 107},
        choice_case{"last of eight", 1, 16, 0, [](uint8_t r) { return w{0, 0, 0, 0, 0, 0, r, 1}; }, 7, 107},
        choice_case{"all 0", 0, 16, 0, [](uint8_t) { return w{}; }, 8, 107},
        choice_case{"ninth weight", 0, 16, 0, [](uint8_t r) { return w{r, 0, 0, 0, 0, 0, 0, 0, 1}; }, 8, 100},
        choice_case{"tenth weight of the rear", 1, 16, 0, [](uint8_t r) { return w{r, 0, 0, 0, 0, 0, 0, 0, 0, 1}; },
                    8, 101},
        choice_case{"tenth weight ending at the draw", 1, 16, 0,
                    [](uint8_t r) { return w{0, 0, 0, 0, 0, 0, 0, 0, 0, r}; }, 8, 107},
        choice_case{"front reads nine", 0, 16, 0, [](uint8_t) { return w{0, 0, 0, 0, 0, 0, 0, 0, 0, 100}; }, 8, 107},
        choice_case{"type 160 from 0", 0, 160, 0, [](uint8_t) { return w{100}; }, 1, 107},
        choice_case{"type 160 from 3", 0, 160, 3, [](uint8_t) { return w{100}; }, 0, 107},
        choice_case{"type 160 behind", 1, 160, 0, [](uint8_t) { return w{100}; }, 0, 107}));

// The top draws make a percent of 99, not 100: the draw is divided by 328.
TEST_F(AiWeapons, TheHighestDrawsMakeAPercentOf99)
{
    uint32_t seed = 1;
    for (;; seed++) {
        kx5_srand(seed);
        // 32700 / 328 is 99, while a divisor of 327 would give 100, which the weights {99, 1}
        // never exceed, leaving choice 8.
        if (kx5_rand() >= 32700)
            break;
        ASSERT_LT(seed, 100000u);
    }
    // The search used up the draw, so the seed is set again.
    kx5_srand(seed);
    g_wr8(CAR + 200, 0);
    weights(FRONT, {99, 1});
    run();
    EXPECT_EQ(g_rd8(WEAPONS + 13), 1);
}

// A table whose bytes run past guest memory weighs nothing.
TEST_F(AiWeapons, TableOutsideMemoryWeighsNothing)
{
    // Ten bytes from here cross 0x4000000 after the fourth.
    g_wr32(WEAPONS + 56, 0x3fffffc);
    run();
    EXPECT_EQ(g_rd8(WEAPONS + 13), 8);
    EXPECT_EQ(g_rd8(WEAPONS + 12), 107);
}

struct skip_case {
    const char* what;
    uint8_t in_range, quadrant;
    int16_t type, reload;
    bool draws, handler;
};

class WeaponSkip : public AiWeapons, public testing::WithParamInterface<skip_case>
{
};

TEST_P(WeaponSkip, DrawsAndHandsOnOnlyWhenItShould)
{
    const skip_case& c = GetParam();
    g_wr8(CAR + 50, c.in_range);
    g_wr8(CAR + 200, c.quadrant);
    g_wr16(CAR + 48, c.type);
    g_wr16(WEAPONS + 38, uint16_t(c.reload));
    // A marker no draw can leave, since a first weight of 100 exceeds every percent and gives 0.
    g_wr8(WEAPONS + 13, 5);
    weights(FRONT, {100});
    weights(REAR, {100});
    kx5_srand(SEED);
    run();
    const int32_t next = kx5_rand();
    kx5_srand(SEED);
    // If the run drew, the next value is the seed's second and differs from its first; if not,
    // both are the first.
    EXPECT_EQ(next != kx5_rand(), c.draws) << c.what;
    EXPECT_EQ(g_rd8(WEAPONS + 13), c.draws ? 0 : 5) << c.what;
    EXPECT_EQ(log.lines.size(), c.handler ? 1u : 0u) << c.what;
}

// Reload 1 still draws and 2 does not, which fixes the limit between them.
INSTANTIATE_TEST_SUITE_P(Ai, WeaponSkip,
                         testing::Values(skip_case{"in range", 1, 0, 16, 1, true, true},
                                         skip_case{"out of range", 0, 0, 16, 0, false, false},
                                         skip_case{"boss out of range", 0, 0, 240, 0, true, true},
                                         skip_case{"reloading", 1, 0, 16, 2, false, true},
                                         skip_case{"target at the side", 1, 2, 16, 0, false, true},
                                         skip_case{"target at the other side", 1, 3, 16, 0, false, true}));

} // namespace
} // namespace weapon_choice_test
