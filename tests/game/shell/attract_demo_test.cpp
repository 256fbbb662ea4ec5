// The attract demo with the session run and the car check as recording
// stand-ins.
#include "game/shell/attract_demo.h"

#include "game/shell/game_setup.h"
#include "host/gamelib/core_rt.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

void rt_bind_shell();

namespace attract_demo_test {
namespace {

using kit::call_line;

// SETUP is the 52-byte game set-up block that the demo borrows and partly restores. IDLE is the
// address handed to the demo, which is expected to return it unchanged.
constexpr uint32_t SETUP = 0x624ea8, IDLE = 0x478edc, DEMO_LEVEL = 0x4e8020;

struct AttractDemo : kit::guest_process {
    kit::call_log log;
    std::function<void()> during; // what the session sees

    AttractDemo()
    {
        log.stand_in(0x495890, "en4_display_flip_n");
        log.stand_in(0x475d34, "sessionRun");
        log.stand_in(0x47766c, "carsys_car_is_selectable");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "sessionRun" && during)
                during();
            if (name != "carsys_car_is_selectable")
                return 0;
            // Car 12 is refused while the byte at 0x9f6c1c is zero.
            if (w[0] == 12 && g_rd8(0x9f6c1c) == 0)
                return 0;
            // Car 13 is refused outright, as is the first player's car at +5.
            if (w[0] == 13 || g_rd8(SETUP + 5) == w[0])
                return 0;
            // Cars already in the opponent list are refused too, over as many entries as the count
            // at +2 gives. This is what makes the demo's picks distinct.
            for (uint32_t i = 0; i < g_rd8(SETUP + 2); i++)
                if (g_rd8(SETUP + 13 + i) == w[0])
                    return 0;
            return 1;
        };
        rt_frame_push(16);
    }
    // Builds the wider context from zeroes plus a copy of the current shell context, so changes to
    // its base do not reach the original.
    uint32_t demo(uint32_t idle = IDLE)
    {
        ShellContext52 c{};
        c.base = *sh_context();
        return attract_demo(&c, idle);
    }
};

TEST_F(AttractDemo, ADemoPlaysFourDistinctOpponentsAndPutsTheSetUpBack)
{
    // A fixed seed makes the random car choice the same on every run.
    kx5_srand(3);
    uint8_t before[52];
    // Each byte gets a different value, so one restored to the wrong place shows up.
    for (uint32_t i = 0; i < 52; i++)
        before[i] = uint8_t(0x20 + i);
    before[0] = 1;
    before[1] = 1;
    before[2] = 6;
    before[33] = 0;
    g_write(SETUP, before, 52);
    g_wr8(0x9f6c1c, 0);
    g_wr8(DEMO_LEVEL, 3);
    std::set<uint32_t> cars;
    // During the session the block must hold one player, four opponents and the level taken from
    // DEMO_LEVEL. The set collects the player's car and the four opponents, so a duplicate would
    // leave fewer than five.
    during = [&cars] {
        EXPECT_EQ(g_rd8(SETUP + 0), 0u);
        EXPECT_EQ(g_rd8(SETUP + 1), 1u);
        EXPECT_EQ(g_rd8(SETUP + 3), 1u);
        EXPECT_EQ(g_rd8(SETUP + 31), 3u);
        EXPECT_EQ(g_rd8(SETUP + 2), 4u);
        cars = {g_rd8(SETUP + 5)};
        for (uint32_t j = 0; j < 4; j++)
            cars.insert(g_rd8(SETUP + 13 + j));
        // The 255 filler runs from +17 to +25, past the opponent list and into the tries that
        // start at +23.
        for (uint32_t j = 4; j < 13; j++)
            EXPECT_EQ(g_rd8(SETUP + 13 + j), 255u) << j;
    };
    EXPECT_EQ(demo(), IDLE);
    EXPECT_EQ(cars.size(), 5u);
    // The set is sorted, so its last element is the highest car number picked.
    EXPECT_LT(*cars.rbegin(), 13u);
    EXPECT_EQ(log.starting("en4_display_flip_n("), std::vector<std::string>{call_line("en4_display_flip_n", {0})});
    EXPECT_EQ(log.starting("sessionRun("), std::vector<std::string>{call_line("sessionRun", {SETUP})});
    // The saved fields are back; the others keep what the demo left.
    for (uint32_t at : {0u, 1u, 2u, 3u, 4u, 5u, 13u, 14u, 15u, 16u, 17u, 18u, 23u, 31u, 32u, 33u, 34u, 36u, 37u, 38u,
                        39u, 40u, 41u, 42u, 50u, 51u})
        EXPECT_EQ(g_rd8(SETUP + at), before[at]) << at;
    // The saved game had six opponents and one player, so the opponent cars come back up to +18
    // and the tries at +23 alone. The bytes between and after them keep the demo's 255.
    for (uint32_t at : {19u, 20u, 21u, 22u, 24u, 25u})
        EXPECT_EQ(g_rd8(SETUP + at), 255u) << at;
    EXPECT_EQ(g_rd8(0x9f6c1c), 0u);
    EXPECT_EQ(g_rd8(DEMO_LEVEL), 4u);
}

// The demo game leaves every byte of the block changed; what was saved comes
// back by the counts saved (2 players, 3 opponents here), the rest stays.
TEST_F(AttractDemo, TheSavedRangesComeBackAfterTheSessionWroteTheBlock)
{
    kx5_srand(5);
    uint8_t before[52];
    for (uint32_t i = 0; i < 52; i++)
        before[i] = uint8_t(0x20 + i);
    before[1] = 2;  // players
    before[2] = 3;  // opponents
    before[33] = 0; // no boss game
    g_write(SETUP, before, 52);
    // This also overwrites the counts at +1 and +2, so the restore has to go by the counts saved
    // before the session, not by those now in the block.
    during = [] { g_fill(SETUP, 0xee, 52); };
    demo();
    // Two players bring back +5 and +6, +23 and +24, +42 and +43; three opponents bring back +13
    // to +15. The remaining entries do not depend on the counts.
    std::vector<uint32_t> restored = {0, 1, 2, 3, 4, 5, 6, 13, 14, 15, 23, 24, 31, 32, 33, 34,
                                      36, 37, 38, 39, 40, 41, 42, 43, 50, 51};
    for (uint32_t at = 0; at < 52; at++) {
        const bool back = std::find(restored.begin(), restored.end(), at) != restored.end();
        EXPECT_EQ(g_rd8(SETUP + at), back ? before[at] : 0xeeu) << at;
    }
}

// With eight players and eight opponents the counted runs reach their
// longest (player cars +5..+12, opponent cars +13..+20, tries +23..+30,
// player bytes +42..+49): every byte of the block comes back but +21, +22
// and +35.
TEST_F(AttractDemo, EightPlayersAndEightOpponentsComeBackWhole)
{
    kx5_srand(5);
    uint8_t before[52];
    for (uint32_t i = 0; i < 52; i++)
        before[i] = uint8_t(0x20 + i);
    before[1] = 8;  // players
    before[2] = 8;  // opponents
    before[33] = 0; // no boss game
    g_write(SETUP, before, 52);
    during = [] { g_fill(SETUP, 0xee, 52); };
    demo();
    // Eight opponents end at +20 and the tries start at +23, which leaves +21 and +22 outside both
    // runs.
    for (uint32_t at = 0; at < 52; at++)
        EXPECT_EQ(g_rd8(SETUP + at), at == 21 || at == 22 || at == 35 ? 0xeeu : before[at]) << at;
}

TEST_F(AttractDemo, ABossGameHasTheBossAloneAndTheDemoLevelGoesRound)
{
    // The level is a signed byte that goes up by one and returns to 1 once past 8. So 8 and 127
    // both give 1, while 0x80 (-128) gives 0x81 and 0xff (-1) gives 0.
    const struct {
        uint8_t level, next;
    } steps[] = {{3, 4}, {7, 8}, {8, 1}, {127, 1}, {0, 1}, {0x80, 0x81}, {0xff, 0}};
    for (const auto& s : steps) {
        g_fill(SETUP, 0, 52);
        g_wr8(SETUP + 33, 1);
        g_wr8(DEMO_LEVEL, s.level);
        // Car 14 takes the first opponent slot and the next three hold 255, although the opponent
        // count still reads 4.
        during = [] {
            EXPECT_EQ(g_rd8(SETUP + 13), 14u);
            for (uint32_t j = 1; j < 4; j++)
                EXPECT_EQ(g_rd8(SETUP + 13 + j), 255u);
            EXPECT_EQ(g_rd8(SETUP + 2), 4u);
        };
        // A different idle address from the other tests shows that the result follows the
        // argument.
        EXPECT_EQ(demo(0x4780fc), 0x4780fcu);
        EXPECT_EQ(g_rd8(DEMO_LEVEL), s.next) << int(s.level);
    }
    // The log was not cleared between the steps, so this covers all seven demos: a boss game asks
    // for no car check.
    EXPECT_TRUE(log.starting("carsys_car_is_selectable(").empty());
}

TEST_F(AttractDemo, TheDemoIsTheIdleScreensAddress)
{
    // The real shell bindings are needed here, since the name is looked up by guest address.
    bind({rt_bind_shell});
    EXPECT_STREQ(rt_name(0x477b90), "attract_demo");
}

} // namespace
} // namespace attract_demo_test
