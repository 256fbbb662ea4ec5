/*
 * Checks the update that runs the flame jets, each a line of particles leaving a car. A flame
 * record holds its remaining life, a step count that sets the jet's length, and the car object it
 * starts from. One update draws the particles, tests some of them for hits, may set the car that
 * was hit on fire, and lights markers near the jet. The fixture answers the called functions and
 * notes which particles were tested, how high they were drawn and what each hit carried. Tests set
 * a record with flame(), call update() and read guest memory and the log.
 */
#include "game/cars/car_record.h"
#include "game/guest/fields.h"
#include "game/combat/flame.h"
#include "game/cars/weapon_block.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_a();

namespace flame_test {
namespace {

// Control bytes the flame reads: the shield's no-fire byte and burning.
constexpr uint32_t CTL_SHIELD = 14, CTL_BURNING = 26;

using kit::call_line;
using namespace cbf;

// UPDATE is the routine under test. The other two are free areas of guest memory where the tests
// build the car object and the markers.
constexpr uint32_t UPDATE = 0x449424, CAR_OBJECT = 0x700000, MARKERS = 0x710000;
constexpr int32_t OX = 1000, OY = 2000, OZ = 50;

struct Flame : kit::guest_process {
    kit::call_log log;
    int32_t hit_at = -1; // the particle whose hit test answers
    // The answer of a successful hit test, which the update hands to apply_hit as its first word.
    uint32_t hit = 0x24, event_type = 0;
    bool found_human = true;
    std::vector<int32_t> tested; // the particle of every hit test
    std::vector<uint32_t> sweeps;
    std::vector<int32_t> heights; // the third word of every particle drawn
    std::vector<std::vector<int32_t>> hits; // code, the three words of the direction, attacker

    Flame()
    {
        bind({rt_bind_combat_a});
        const std::pair<uint32_t, const char*> callees[] = {{gf::frame_ticks, "ticks"},
                                                            {gf::fx_flame_bit, "flame_bit"},
                                                            {gf::crt_rand, "rand"},
                                                            {gf::fx_bullet_smoke, "smoke"},
                                                            {gf::projectile_hit_test, "hit_test"},
                                                            {gf::weapon_apply_hit, "apply_hit"},
                                                            {gf::carsys_find_by_id, "find"},
                                                            {gf::carsys_human_get, "human_get"},
                                                            {gf::carsys_ai_get, "ai_get"},
                                                            {gf::fx_flame5, "flame5"},
                                                            {gf::fx_smoke_a2, "smoke_a2"},
                                                            {gf::fx_explosion12, "expl12"},
                                                            {gf::carsys_flame_marker, "marker"},
                                                            {gf::fx_flame_pair, "flame_pair"},
                                                            {gf::fx_explosion16, "expl16"},
                                                            {gf::game_get_event_type, "event_type"},
                                                            {gf::clut_anim_start_sweep, "sweep"}};
        for (auto [address, name] : callees)
            kit::stand_in_anyway(log, address, name);
        // One tick per frame makes life and steps change by exactly 1 in an update.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "ticks")
                return 1;
            if (name == "rand")
                return 1;
            if (name == "hit_test") {
                // Works out the particle number from its y. Particle k lies at OY + 64 + 32 * (k +
                // 1), so y = OY + 160 gives 96 / 32 - 1 = 2.
                const int32_t k = (g_s32(w[0] + 4) - OY - 64) / 32 - 1;
                tested.push_back(k);
                return k == hit_at ? hit : 0;
            }
            if (name == "find") {
                // The finder answers through its pointers: a byte for human or computer and a word
                // for the index. The index is 1 each time, so the car that is hit is car 1 of its
                // kind.
                g_wr8(w[1], found_human ? 1 : 0);
                g_wr32(w[2], 1);
                return 1;
            }
            if (name == "human_get")
                return car_human_at(int(w[0]));
            if (name == "ai_get")
                return car_ai_at(int(w[0]));
            if (name == "flame5")
                return 0x5151;
            if (name == "marker")
                return MARKERS + 20 * w[0];
            if (name == "event_type")
                return event_type;
            if (name == "apply_hit")
                hits.push_back({int32_t(w[0]), g_s32(w[4]), g_s32(w[4] + 4), g_s32(w[4] + 8), int32_t(w[3]),
                                int32_t(w[5])});
            if (name == "sweep")
                sweeps.push_back(w[2]);
            // The height is read while the call runs, because the log line shows only the pointer
            // to the position.
            if (name == "flame_bit")
                heights.push_back(g_s32(w[0] + 8));
            return 0;
        };
        // An object facing +y: the jet runs 32 units a particle along y.
        for (uint32_t k = 0; k < 9; k++)
            g_wr32(CAR_OBJECT + 176 + 4 * k, k % 4 == 0 ? 4096 : 0);
        g_put32(CAR_OBJECT + 232, OX);
        g_put32(CAR_OBJECT + 232 + 4, OY);
        g_put32(CAR_OBJECT + 232 + 8, OZ);
        // This 3 comes back as the last value of a recorded hit, naming the car the flame came
        // from.
        g_put16(CAR_OBJECT + 344, 3);
        // Moves the three markers far out of reach, so that a test about something else lights
        // none.
        for (uint32_t n = 1; n <= 3; n++)
            g_put32(MARKERS + 20 * n + 8, -100000);
        // The starting state for the tests: record 0 with a full jet of 15 particles and plenty of
        // life.
        flame(0, 100, 15);
    }
    static void flame(int i, int16_t life, uint16_t steps)
    {
        const uint32_t r = RECORDS + RECORD_SIZE * uint32_t(i);
        g_put16(r, life);
        g_wr16(r + 2, steps);
        g_wr32(r + 28, CAR_OBJECT);
    }
    static void update() { rt_call(UPDATE, nullptr, 0); }
};

// The flame records, the markers and the car fields the flame reads, pinned
// whole.
TEST(FlameLayout, TheRecordsMarkersAndCarFieldsWhole)
{
    // Accessors built on address 0 return the bare offset of their field, which is then compared
    // with a number written out. A constant or field that moves fails here at its own index,
    // before the behaviour tests have to be puzzled over.
    const std::pair<int64_t, int64_t> fields[] = {
        {RECORDS, 0x4ff7b8}, {RECORD_SIZE, 32}, {COUNT, 2}, {MAX_PARTICLES, 15}, {flame_record(0).life().address(), 0},
        {flame_record(0).steps().address(), 2}, {flame_record(0).object().address(), 28},
        {flame_marker(0).lit().address(), 0}, {flame_marker(0).position().address(), 8}, {MARKER_REACH, 279},
        {MARKER_SWEEP, 5100}, {control_bytes(0).shielded().address(), 14}, {control_bytes(0).burning().address(), 26},
        {control_bytes(0).in_water().address(), 33}, {control_bytes(0).in_event_water().address(), 35},
        {input_bytes(0).burn_limit_switch().address(), 3}, {stats_block(0).burn_time().address(), 34},
        {RESERVE_FIREPROOF, 49},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Flame, OnlyParticles2And3Of4TestForHits)
{
    update();
    // A particle is tested when its number leaves 2 or 3 after division by 4. The list stops at 14
    // because the jet has 15 particles, although all 15 are drawn.
    EXPECT_EQ(tested, (std::vector<int32_t>{2, 3, 6, 7, 10, 11, 14}));
    EXPECT_EQ(log.starting("flame_bit(").size(), 15u);
    EXPECT_EQ(g_rd16(RECORDS + 2), 16);
    EXPECT_EQ(g_s16(RECORDS), 99);
}

// Each particle climbs one above the last; above a car off the ground the jet
// never runs below 7.
TEST_F(Flame, TheParticlesClimbOneEachAndStayAt7OrAboveOverAnyHeight)
{
    struct row {
        int32_t oz;
        std::vector<int32_t> heights;
    };
    // Particles start one above the car, so a car at 50 gives 51 to 54. A car at 1 would give 2 to
    // 5; instead the whole jet is lifted to start at 7 and still climbs by one, rather than each
    // particle being held at 7. A car at 0 is not lifted.
    for (const row& r : {row{0, {1, 2, 3, 4}}, row{1, {7, 8, 9, 10}}, row{50, {51, 52, 53, 54}}}) {
        g_put32(CAR_OBJECT + 232 + 8, r.oz);
        flame(0, 100, 4);
        heights.clear();
        update();
        EXPECT_EQ(heights, r.heights) << r.oz;
    }
}

TEST_F(Flame, TheSecondRecordRunsItsOwnFlame)
{
    // A life of 0 leaves record 0 idle, so the three particles counted below belong to record 1,
    // which lies 32 bytes on.
    flame(0, 0, 15);
    flame(1, 100, 3);
    update();
    EXPECT_EQ(log.starting("flame_bit(").size(), 3u);
    EXPECT_EQ(g_s16(RECORDS + 32), 99);
    EXPECT_EQ(g_rd16(RECORDS + 32 + 2), 4);
}

TEST_F(Flame, TheFirstHitOfAFrameEndsTheTests)
{
    hit_at = 6;
    update();
    EXPECT_EQ(tested, (std::vector<int32_t>{2, 3, 6}));
    // The middle three numbers are the direction, which is the step from one particle to the next:
    // 32 along y.
    EXPECT_EQ(hits, (std::vector<std::vector<int32_t>>{{0x24, 0, 32, 0, 1, 3}}));
}

TEST_F(Flame, ANewFlameDrawsNothingThenGrowsAParticleAFrame)
{
    flame(0, 100, 0);
    // The length is taken before the step count goes up, so the frame that starts with 0 steps
    // draws nothing and the fourth frame draws three.
    for (size_t frame = 0; frame < 4; frame++) {
        log.lines.clear();
        update();
        EXPECT_EQ(log.starting("flame_bit(").size(), frame) << frame;
    }
    flame(0, 100, 0x1ff); // the low byte wraps: a jet of 255 is cut to 15
    log.lines.clear();
    update();
    EXPECT_EQ(log.starting("flame_bit(").size(), 15u);
    log.lines.clear();
    // The count has gone from 0x1ff to 0x200, whose low byte is 0, so the jet starts again from
    // nothing.
    update();
    EXPECT_TRUE(log.starting("flame_bit(").empty());
}

TEST_F(Flame, AHitCarCatchesFireUnlessGuarded)
{
    // An unguarded car burns whichever kind it is. Input 3 guards only together with a reserve of
    // at least 50: 50 spares the car and 49 does not. The last row shows that this guard holds for
    // computer cars here as well.
    const struct {
        bool human;
        uint32_t ctl;     // a control byte set, or 0
        uint8_t input3;
        int16_t reserve;
        bool burns;
    } cases[] = {
        {true, 0, 0, 0, true},    {false, 0, 0, 0, true},   {true, CTL_BURNING, 0, 0, false},
        {true, CTL_SHIELD, 0, 0, false}, {false, 33, 0, 0, false}, {true, 35, 0, 0, false},
        {true, 0, 1, 50, false},  {true, 0, 1, 49, true},   {false, 0, 1, 50, false},
    };
    for (const auto& c : cases) {
        const uint32_t car = c.human ? car_human_at(1) : car_ai_at(1);
        const car_record v{car, c.human};
        // The rows share car 1 of each kind, so a fire or guard left by an earlier row would
        // decide the next one.
        for (uint32_t b : {CTL_SHIELD, CTL_BURNING, 33u, 35u})
            v.controls().byte(int(b)) = 0;
        if (c.ctl)
            v.controls().byte(int(c.ctl)) = 1;
        g_wr8(v.inputs().address() + 3, c.input3);
        weapon_block(v.weapons()).reserve() = int16_t(c.reserve);
        // The 77 and the 0x99 below are marks. A new fire resets the time to 0 and stores the new
        // sprite, while a spared or already burning car must keep both.
        g_put16(v.stats().address() + 34, 77);
        weapon_block(v.weapons()).burn_sprite() = uint32_t(0x99);
        found_human = c.human;
        hit_at = 2;
        flame(0, 100, 15);
        log.lines.clear();
        update();
        // The hit itself is applied in all rows; the guards only stop the fire.
        EXPECT_EQ(log.starting("apply_hit(").size(), 1u);
        const uint32_t pos = v.motion().address() + 32;
        if (c.burns) {
            EXPECT_NE(v.controls().byte(CTL_BURNING).get(), 0);
            EXPECT_EQ(g_s16(v.stats().address() + 34), 0);
            EXPECT_EQ(weapon_block(v.weapons()).burn_sprite().get(), 0x5151u);
            EXPECT_EQ(log.starting("flame5("), std::vector<std::string>{call_line("flame5", {pos, 1})});
            EXPECT_EQ(log.starting("expl12("), std::vector<std::string>{call_line("expl12", {pos, 0})});
        } else {
            EXPECT_EQ(g_s16(v.stats().address() + 34), 77) << c.human << " " << c.ctl;
            EXPECT_EQ(weapon_block(v.weapons()).burn_sprite().get(), 0x99u);
            EXPECT_TRUE(log.starting("flame5(").empty());
        }
    }
}

TEST_F(Flame, AJetLightsAMarkerWithinReachOnce)
{
    // The last particle lies at y = OY + 64 + 32 * 15; marker 2 is 279 past it.
    g_put32(MARKERS + 40 + 8, OX);
    g_put32(MARKERS + 40 + 8 + 4, OY + 64 + 32 * 15 + 279);
    g_put32(MARKERS + 40 + 8 + 8, OZ + 15);
    // Marker 3 is within 279 along x but 280 past the last particle along y, one unit too far.
    g_put32(MARKERS + 60 + 8, OX + 280 - 1);
    g_put32(MARKERS + 60 + 8 + 4, OY + 64 + 32 * 15 + 280);
    g_put32(MARKERS + 60 + 8 + 8, OZ);
    // Event type 3 makes the third word of the sweep 0. With type 0, as in the next test, it is 2.
    event_type = 3;
    update();
    // The second update finds the marker's lit word already set, which is why the effect and the
    // sweep are logged once.
    update();
    EXPECT_EQ(g_rd32(MARKERS + 40), 1u);
    EXPECT_EQ(g_rd32(MARKERS + 60), 0u);
    // MARKERS + 48 is the position of marker 2: two records of 20 bytes, then 8 bytes in.
    EXPECT_EQ(log.starting("flame_pair("), std::vector<std::string>{call_line("flame_pair", {MARKERS + 48, 0})});
    EXPECT_EQ(sweeps, std::vector<uint32_t>{0});
    EXPECT_EQ(log.starting("sweep("), std::vector<std::string>{call_line("sweep", {5100, 2, 0})});
}

// Markers 1, 2 and 3 are looked at, and no fourth.
TEST_F(Flame, EachOfTheThreeMarkersIsLitAndNoOther)
{
    // All four markers stand exactly on the last particle, so only the number of markers looked at
    // can keep the fourth dark.
    for (uint32_t n = 1; n <= 4; n++) {
        g_put32(MARKERS + 20 * n + 8, OX);
        g_put32(MARKERS + 20 * n + 8 + 4, OY + 64 + 32 * 15);
        g_put32(MARKERS + 20 * n + 8 + 8, OZ + 15);
    }
    update();
    EXPECT_EQ(log.starting("sweep("), (std::vector<std::string>{call_line("sweep", {5100, 1, 2}),
                                                                 call_line("sweep", {5100, 2, 2}),
                                                                 call_line("sweep", {5100, 3, 2})}));
    EXPECT_EQ(g_rd32(MARKERS + 80), 0u);
}

} // namespace
} // namespace flame_test
