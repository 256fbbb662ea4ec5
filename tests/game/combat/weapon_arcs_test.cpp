#include "game/cars/car.h"
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
#include "game/combat/weapon_arcs.h"
#include "game/render/primitives.h"
#include "host/gamelib/kx5math.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_cb2();

namespace weapon_arcs_test {
namespace {

using kit::call_line;
using namespace cbx;

// OT_WORD is an arbitrary first argument that must arrive unchanged at the submit call.
constexpr uint32_t DRAW = 0x447748, SOURCE_AT = 0x700000, VICTIM_AT = 0x700010, OT_WORD = 0x4242;

struct Arcs : kit::guest_process {
    kit::call_log log;
    uint32_t ticks = 1, rand_value = 0;
    std::vector<std::vector<int32_t>> segments; // x0 y0 z0 x1 y1 z1 colour, per submission

    Arcs()
    {
        // The loader needs both the table file and the game image on disk. The circling test
        // computes its expected end with the same tables.
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        bind({rt_bind_combat_cb2});
        const std::pair<uint32_t, const char*> callees[] = {
            {gf::crt_rand, "rand"},     {gf::fx_smoke_c2, "smoke"},       {gf::fx_explosion8, "expl8"},
            {gf::car_damage, "damage"}, {gf::frame_ticks, "ticks"}, {gf::poly_setup, "submit"}};
        for (auto [address, name] : callees)
            kit::stand_in_anyway(log, address, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "rand")
                return rand_value;
            if (name == "ticks")
                return ticks;
            if (name == "submit") {
                EXPECT_EQ(w[0], OT_WORD);
                // The values are copied out during the call, so the list stays right even if the
                // caller fills one record again for the next segment.
                const prim_record r{w[1]};
                std::vector<int32_t> s;
                for (uint32_t k = 0; k < 6; k++)
                    s.push_back(r.corners()[k]);
                // The top byte of the colour word is masked off, which leaves the three colour
                // components.
                s.push_back(int32_t(r.colour(0).word() & 0xffffff));
                segments.push_back(s);
            }
            return 0;
        };
        g_put32(SOURCE_AT, 1000);
        g_put32(SOURCE_AT + 4, 2000);
        g_put32(SOURCE_AT + 8, 100);
        // The victim lies 1600, -160 and 320 from the source, which divides evenly by 16 and gives
        // inner points exact steps of 100, -10 and 20.
        g_put32(VICTIM_AT, 1000 + 1600);
        g_put32(VICTIM_AT + 4, 2000 - 160);
        g_put32(VICTIM_AT + 8, 100 + 320);
    }
    static void arc(int i, int16_t life, int16_t victim, int16_t colour = 0)
    {
        const arc_record a = guest::element<arc_record>(0x4ff7f8, i);
        a.attacker() = 21;
        a.life() = life;
        a.colour() = colour;
        a.victim() = victim;
        // The record holds the addresses of the two positions, not their coordinates.
        a.source() = SOURCE_AT;
        a.end() = VICTIM_AT;
    }
    static void draw()
    {
        const uint32_t w[2] = {OT_WORD, 0};
        rt_call(DRAW, w, 2);
    }
};

// The arc records, their fields and the arcs' numbers, pinned whole.
TEST(ArcLayout, TheRecordsAndNumbersWhole)
{
    // A record placed at 0x1000 shows each field's offset as the amount above that base.
    const std::pair<int64_t, int64_t> fields[] = {
        {ARCS, 0x4ff7f8}, {arc_record::size, 20}, {LIVE_FLAG, 0x4fef68}, {COUNT, 5}, {SEGMENTS, 15},
        {arc_record(0x1000).attacker().address(), 0x1000 + 2}, {arc_record(0x1000).life().address(), 0x1000 + 4},
        {arc_record(0x1000).colour().address(), 0x1000 + 6}, {arc_record(0x1000).victim().address(), 0x1000 + 8},
        {arc_record(0x1000).source().address(), 0x1000 + 12}, {arc_record(0x1000).end().address(), 0x1000 + 16},
        {STRIKE_LIFE, 120}, {DAMAGE, 10}, {TURN, 400}, {RAISE, 30},
        {SPARK_CHANCE, 511},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Arcs, AnArcStartedAt120DamagesItsVictimOnce)
{
    // Life is 120 at the first draw, which deals the damage, and one tick is taken off per frame.
    // The 130 frames go past the end, so they also show that life stops at 0 and that the live
    // flag is cleared.
    arc(0, 120, 6);
    for (int frame = 0; frame < 130; frame++)
        draw();
    EXPECT_EQ(log.starting("damage("), std::vector<std::string>{call_line("damage", {6, 10, 0, 2, 21})});
    EXPECT_EQ(g_s16(0x4ff7f8 + 4), 0);
    EXPECT_EQ(g_rd32(LIVE_FLAG), 0u);
}

TEST_F(Arcs, ALifeThatSkips120OrNoVictimDealsNoDamage)
{
    // Two ticks a frame take the first arc from 121 to 119, so it is never at 120 when drawn. The
    // second arc is at 120 but has no victim.
    ticks = 2;
    arc(0, 121, 6);
    arc(1, 120, -1);
    for (int frame = 0; frame < 70; frame++)
        draw();
    EXPECT_TRUE(log.starting("damage(").empty());
}

TEST_F(Arcs, FifteenSegmentsRiseBetweenTheEnds)
{
    arc(2, 50, 3, 1);
    draw();
    EXPECT_EQ(g_rd32(LIVE_FLAG), 1u);
    ASSERT_EQ(segments.size(), 15u);
    // The source end is raised by 30, the victim end is not; every inner point
    // lies on the raised line, moved by the draw (0 & 63) - 32.
    EXPECT_EQ(std::vector<int32_t>(segments[0].begin(), segments[0].begin() + 3), (std::vector<int32_t>{1000, 2000, 130}));
    EXPECT_EQ(std::vector<int32_t>(segments[14].begin() + 3, segments[14].begin() + 6),
              (std::vector<int32_t>{2600, 1840, 420}));
    // Inner points are sixteenths of the way, so point 1 is (1068, 1958, 118) and the last segment
    // covers the remaining two sixteenths. Checking each point as the end of one segment and the
    // start of the next proves the line unbroken.
    for (int k = 1; k < 15; k++) {
        const std::vector<int32_t> expect = {1000 + 100 * k - 32, 2000 - 10 * k - 32, 100 + 20 * k + 30 - 32};
        EXPECT_EQ(std::vector<int32_t>(segments[size_t(k)].begin(), segments[size_t(k)].begin() + 3), expect) << k;
        EXPECT_EQ(std::vector<int32_t>(segments[size_t(k - 1)].begin() + 3, segments[size_t(k - 1)].begin() + 6), expect);
    }
    // Colour 1 has its first component in the lowest byte, giving 0x32c8ff.
    for (const auto& s : segments)
        EXPECT_EQ(s[6], 255 | 200 << 8 | 50 << 16);
    // Both sparks come with a draw of 511 or less.
    EXPECT_EQ(log.starting("smoke("), std::vector<std::string>{call_line("smoke", {VICTIM_AT, 0})});
    EXPECT_EQ(log.starting("expl8("), std::vector<std::string>{call_line("expl8", {VICTIM_AT, 0})});
    // 512 is one above the spark limit of 511, so neither spark may come.
    rand_value = 512;
    // The log still holds the sparks of the first draw and must be emptied before the second.
    log.lines.clear();
    draw();
    EXPECT_TRUE(log.starting("smoke(").empty());
    EXPECT_TRUE(log.starting("expl8(").empty());
}

TEST_F(Arcs, WithoutAVictimTheEndCirclesTheSource)
{
    // The record still names VICTIM_AT as its end, but the victim -1 makes the draw ignore it.
    arc(0, 10, -1);
    draw();
    ASSERT_EQ(segments.size(), 15u);
    // The angle is the life at the time of drawing times 400, here 4000, so the end moves round as
    // life runs down. It keeps the source's own height of 100, without the raise.
    const int32_t angle = 10 * 400;
    EXPECT_EQ(segments[14][3], 1000 + kx5_cos(angle) / 5);
    EXPECT_EQ(segments[14][4], 2000 + kx5_sin(angle) / 5);
    EXPECT_EQ(segments[14][5], 100);
    // Colour 0, the default of arc(), gives this second set of components.
    for (const auto& s : segments)
        EXPECT_EQ(s[6], 170 | 180 << 8 | 255 << 16);
}

} // namespace
} // namespace weapon_arcs_test
