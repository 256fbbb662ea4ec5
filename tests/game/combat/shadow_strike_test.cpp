/*
 * Runs the shadow strike's guest update on a hand-filled record and checks the guest memory it
 * leaves and the engine calls it makes. The fixture arms a strike, links its record to a shadow
 * object and a launcher block, and answers the engine calls itself. The update takes no arguments:
 * tests steer it through the record, the tick count and the hit code. State carries over from one
 * update to the next, so loops put back the fields they depend on.
 */
#include "game/cars/car.h"
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
#include "game/combat/shadow_strike.h"
#include "host/gamelib/kx5math.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_b();

namespace shadow_strike_test {
namespace {

using kit::call_line;
using namespace cbs;

constexpr uint32_t UPDATE = 0x44d1f4, SHADOW = 0x700000, LAUNCHER = 0x710000;

struct Strike : kit::guest_process {
    kit::call_log log;
    uint32_t ticks = 1, hit = 0;

    Strike()
    {
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        bind({rt_bind_combat_b});
        const std::pair<uint32_t, const char*> callees[] = {
            {gf::frame_ticks, "ticks"},      {gf::grp_ground_height, "ground"},
            {gf::projectile_hit_test, "hit_test"}, {gf::obj_registry_set_step, "set_step"},
            {gf::fx_explosion16, "expl16"},        {gf::fx_explosion24, "expl24"},
            {gf::weapon_apply_hit, "apply_hit"}};
        for (auto [address, name] : callees)
            kit::stand_in_anyway(log, address, name);
        // The members are read at the time of the call, so a test can change ticks or hit between
        // two updates. Names without a case here answer 0, which also puts the ground at height 0.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "ticks")
                return ticks;
            if (name == "hit_test")
                return hit;
            return 0;
        };
        // An armed strike of owner 4 with 100 ticks left, moving 3 sideways, 10 forward and 2 down
        // at a tick count of 1.
        g_put16(RECORD + 6, 100);
        g_put16(RECORD + 4, 1);
        g_put16(RECORD + 2, 4);
        g_put32(RECORD + 8, 3);
        g_put32(RECORD + 12, 10);
        g_put32(RECORD + 16, -2);
        g_wr32(RECORD + 96, SHADOW);
        g_wr32(RECORD + 92, LAUNCHER);
        // Starting at 2 lets one decrement be told from a second one and from a reset to 0.
        g_put16(LAUNCHER + 14, 2);
        g_wr32(SHADOW + 8, 1);
        g_put32(SHADOW + 232, 1000);
        g_put32(SHADOW + 232 + 4, 2000);
        g_put32(SHADOW + 232 + 8, 300);
    }
    static void update() { rt_call(UPDATE, nullptr, 0); }
};

// The strike record's fields and its numbers, pinned whole.
TEST(StrikeLayout, TheRecordAndNumbersWhole)
{
    const strike_state s{RECORD};
    // Offsets are taken from the literal address, not from RECORD, so a moved RECORD cannot shift
    // both sides and still pass.
    const auto at = [](auto f) { return int64_t(f.address()) - 0x4ffe70; };
    const std::pair<int64_t, int64_t> fields[] = {
        {RECORD, 0x4ffe70}, {at(s.human()), 0}, {at(s.owner()), 2}, {at(s.armed()), 4}, {at(s.countdown()), 6},
        {at(s.sideways_speed()), 8}, {at(s.step()), 12}, {at(s.vertical_speed()), 16}, {at(s.velocity()), 20},
        {at(s.position_before()), 32}, {at(s.corners()), 44}, {at(s.owner_weapons()), 92}, {at(s.object()), 96},
        {strike_state::size, 100}, {REGISTRY_ROW, 2325},
        {HIT_RADIUS, 20}, {DAMAGE, 25}, {CORNER_SPAN, 80}, {END_RAISE, 80}, {LAST_CAR_CODE, 500},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// With 2 ticks the sideways move is 3 * 2 = 6 and the vertical one -2 * 2 = -4, but the forward
// move is 10 * 2 * 2 = 40.
TEST_F(Strike, TheForwardSpeedIsScaledByTheTicksTwice)
{
    const struct {
        uint32_t ticks;
        int32_t dx, dy, dz;
    } cases[] = {{1, 3, 10, -2}, {2, 6, 40, -4}};
    for (const auto& c : cases) {
        ticks = c.ticks;
        g_put32(SHADOW + 232, 1000);
        g_put32(SHADOW + 232 + 4, 2000);
        g_put32(SHADOW + 232 + 8, 300);
        update();
        EXPECT_EQ(g_s32(SHADOW + 232), 1000 + c.dx) << c.ticks;
        EXPECT_EQ(g_s32(SHADOW + 232 + 4), 2000 + c.dy) << c.ticks;
        EXPECT_EQ(g_s32(SHADOW + 232 + 8), 300 + c.dz) << c.ticks;
        EXPECT_EQ(g_s32(RECORD + 32 + 4), 2000);
    }
    // The countdown is not reset between the cases, so 1 and then 2 ticks take it from 100 to 97.
    EXPECT_EQ(g_s16(RECORD + 6), 97);
    EXPECT_TRUE(log.starting("expl16(").empty());
}

TEST_F(Strike, ThePositionBeforeTheMoveIsKeptWhole)
{
    for (uint32_t k = 0; k < 3; k++)
        g_put32(RECORD + 32 + 4 * k, 0x5555);
    update();
    EXPECT_EQ(g_s32(RECORD + 32), 1000);
    EXPECT_EQ(g_s32(RECORD + 32 + 4), 2000);
    EXPECT_EQ(g_s32(RECORD + 32 + 8), 300);
}

// With its angles at 0 the corners are not turned: the ground is asked at each
// corner's offset from the moved shadow (1003, 2010, 298 after one tick).
TEST_F(Strike, TheGroundIsAskedUnderEachCornerAndTiltsTheShadow)
{
    std::vector<std::string> asked;
    std::vector<int32_t> heights;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "ticks")
            return 1;
        if (name != "ground")
            return 0;
        asked.push_back(std::to_string(g_s32(w[0])) + " " + std::to_string(g_s32(w[0] + 4)) + " " +
                        std::to_string(g_s32(w[0] + 8)));
        // at() throws on a fifth question within one update, so extra ground calls fail the test.
        return uint32_t(heights.at(asked.size() - 1));
    };
    // The first corner, for example, gives 1003 - 40 = 963, 2010 + 60 = 2070 and 298 + 1 = 299.
    const int32_t corners[4][3] = {{-40, 60, 1}, {40, 61, 2}, {-41, -60, 3}, {41, -62, 4}};
    for (uint32_t k = 0; k < 4; k++)
        for (uint32_t j = 0; j < 3; j++)
            g_put32(RECORD + 44 + 12 * k + 4 * j, corners[k][j]);
    // Each pair of corners at one height leaves the shadow level, whatever the other pair's height.
    const std::vector<int32_t> rows[] = {{50, 50, 0, 0}, {0, 0, 50, 50}, {-7, -7, -7, -7}};
    for (const auto& row : rows) {
        asked.clear();
        heights = row;
        // The move adds to the position, so it is put back to keep the four points the same for
        // each row. The angles need no reset, since a level result leaves them at 0.
        g_put32(SHADOW + 232, 1000);
        g_put32(SHADOW + 232 + 4, 2000);
        g_put32(SHADOW + 232 + 8, 300);
        update();
        EXPECT_EQ(asked, (std::vector<std::string>{"963 2070 299", "1043 2071 300", "962 1950 301", "1044 1948 302"}));
        EXPECT_EQ(g_s16(SHADOW + 224), 0) << row[0];
        EXPECT_EQ(g_s16(SHADOW + 224 + 2), 0) << row[0];
    }
}

TEST_F(Strike, AHitEndsTheStrikeWithBothBlastsAndOneCount)
{
    hit = 501;
    update();
    EXPECT_EQ(log.starting("expl16("), std::vector<std::string>{call_line("expl16", {SHADOW + 232, 0})});
    EXPECT_EQ(log.starting("expl24("), std::vector<std::string>{call_line("expl24", {SHADOW + 232, 0})});
    EXPECT_EQ(log.starting("apply_hit("),
              std::vector<std::string>{call_line("apply_hit", {501, 0, 0, 25, RECORD + 20, 4})});
    EXPECT_EQ(g_s16(LAUNCHER + 14), 1);
    EXPECT_EQ(g_s16(RECORD + 6), 0);
    EXPECT_EQ(g_s16(RECORD + 4), 0);
    EXPECT_EQ(g_rd32(SHADOW + 8), 0u);
    // The last move still counts: 300 - 2, then END_RAISE lifts the shadow by 80 to 378.
    EXPECT_EQ(g_s32(SHADOW + 232 + 8), 300 - 2 + 80);
    // hit is still 501, so a strike that went on would take the launcher count down to 0.
    update(); // over: nothing more
    EXPECT_EQ(g_s16(LAUNCHER + 14), 1);
}

TEST_F(Strike, TheCarHitGuardLetsOnlyCodesAbove500Stop)
{
    const struct {
        uint8_t guard;
        uint32_t code;
        bool stops;
    } cases[] = {{0, 0, false}, {0, 1, true}, {0, 500, true}, {1, 1, false}, {1, 9, false},
                 {1, 500, false}, {1, 501, true}, {1, 6000, true}};
    for (const auto& c : cases) {
        log.lines.clear();
        // The countdown is renewed but the armed word is not. A stop has cleared that word, yet
        // the later cases still run, so the update goes by the countdown and not by it.
        g_put16(RECORD + 6, 100);
        g_wr8(RECORD, c.guard);
        hit = c.code;
        update();
        EXPECT_EQ(g_s16(RECORD + 6) == 0, c.stops) << int(c.guard) << " " << c.code;
        EXPECT_EQ(log.starting("apply_hit(").size(), c.stops ? 1u : 0u);
    }
}

TEST_F(Strike, TheShadowRunsOutOfTime)
{
    // One tick takes the countdown from 1 to 0, which ends the strike with the expl24 blast alone
    // and still takes one off the launcher count.
    g_put16(RECORD + 6, 1);
    update();
    EXPECT_TRUE(log.starting("expl16(").empty());
    EXPECT_EQ(log.starting("expl24(").size(), 1u);
    EXPECT_EQ(g_s16(LAUNCHER + 14), 1);
    EXPECT_EQ(log.starting("set_step("), std::vector<std::string>{call_line("set_step", {2325, 0, 0})});
}

} // namespace
} // namespace shadow_strike_test
