// Splashes, pooled blasts, flickering lights and the tower's fall through
// their bindings, the game functions they reach recording stand-ins.
#include "game/world/placed_effects.h"

#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/platform.h"
#include "mkgame/pe_builder.h"
#include "kit/rand.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The tests call four game routines by address through the weapon bindings, then check what they
// leave in guest memory and in a call log. The fixture fills the tables with five splash objects,
// five blast objects and five blast states, and has the functions the routines reach write to the
// log. A test sets a position and its conditions, runs a routine, then reads the placed object, a
// counter or the logged arguments. Counters carry over between calls within a test, so later
// expectations depend on how many calls came before.
void rt_bind_weapons();

namespace placed_effects_test {
namespace {

using namespace world_fx;
using lines = std::vector<std::string>;
using kit::call_line;
constexpr uint32_t POS = 0x600000, OBJECTS = 0x610000, STATES = 0x620000, TOWER_NODE = 0x630000;
constexpr uint32_t SPLASH = 0x457138, POOLED_BLAST = 0x457314, FLICKER = 0x4534c8, TOWER_FALL = 0x411e28;

using pf_test::call;

void point(uint32_t at, int32_t x, int32_t y, int32_t z)
{
    const int32_t p[3] = {x, y, z};
    g_write(at, p, 12);
}

struct WorldEffects : kit::guest_process {
    kit::call_log log;
    WorldEffects()
    {
        write_data(mkgame::game_image());
        kx5_math_ensure_loaded();
        bind({rt_bind_weapons});
        kit::stand_in(log, {gf::obj_registry_set_step, gf::light_get_env, gf::sound_listener_locate, gf::sound_play});
        kit::stand_in_anyway(log, gf::fx_explosion48, "450aa0");
        // The answer carries the environment number it was asked for, so a light's stored word
        // tells which one it got: 0x9000 for environment 0 and 0x9001 for environment 1.
        log.answer = [](const std::string& name, const std::vector<uint32_t>& w) {
            return name == "495864" ? 0x9000 + w[0] : 0u;
        };
        for (uint32_t i = 0; i < 5; i++) {
            splash_objects[i] = OBJECTS + 16 * i;
            blast_objects[i] = OBJECTS + 0x100 + 16 * i;
            blast_states[i] = STATES + 16 * i;
        }
        point(POS, 10, 20, 30);
    }
};

// The pools, the flicker entries, the tower record and the effects' numbers,
// pinned whole.
TEST(PlacedEffectLayout, ThePoolsFlickersAndTowerWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {splash_counter.address(), 0x4e7414}, {splash_objects.address(), 0x502f20},
        {blast_counter.address(), 0x4e741c}, {blast_objects.address(), 0x502f48}, {blast_states.address(), 0x621370},
        {SPLASH_LAST, 4}, {BLAST_WRAP, 5}, {KIND_SPLASH, 684}, {KIND_BLAST, 686},
        {cbl::flicker_at(0).address(), 0x5028c0}, {cbl::flicker_row::size, 8},
        {cbl::flicker_at(1).value().address(), 0x5028c0 + 8},
        {cbl::flicker_at(1).light().address(), 0x5028c0 + 12},
        {FLICKER_COUNT, 10}, {SPLASH_QUIET, 1499}, {SPLASH_FAST, 1199}, {SOUND_SPLASH, 33},
        {SOUND_SPLASH_BIG, 34}, {PRIORITY, 99}, {tower.address(), 0x4f08e0}, {tower.state().address(), 0x4f08e0},
        {tower.step().address(), 0x4f08e1}, {tower.locked().address(), 0x4f08e2}, {tower.fall().address(), 0x4f08e4},
        {tower.node().address(), 0x4f08ec}, {tower.pivot().address(), 0x4f08e0 + 28},
        {tower.angles().address(), 0x4f08e0 + 40},
        {TOWER_REACH, 1199}, {TOWER_PIVOT_TOP, 1344},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(WorldEffects, SplashesTakeTheirObjectsInTurnAndSoundBySpeed)
{
    g_wr32(0xc8500c, uint32_t(-1499));
    g_wr32(0xc85058, 7);
    std::vector<uint32_t> steps;
    for (int k = 0; k < 6; k++) {
        log.lines.clear();
        // The second call's speed of -1200 lies just past SPLASH_FAST on the negative side and
        // brings sound 34, while 1199 still counts as slow and brings 33.
        call(SPLASH, {POS, k == 1 ? uint32_t(-1200) : 1199});
        // The first log line is the step call and its second argument is the object number. The
        // text after the first comma is read as hexadecimal, the base the log is written in.
        steps.push_back(uint32_t(strtoul(log.lines[0].substr(log.lines[0].find(',') + 1).c_str(), nullptr, 16)));
        EXPECT_EQ(log.lines[2], call_line("46f8b0", {k == 1 ? 34u : 33u, uint32_t(-1499), 7, 99})) << k;
    }
    // The counter names the object to use and moves on afterwards. After object 4 it goes to 1,
    // not 0, so object 0 serves once in the cycle.
    EXPECT_EQ(steps, (std::vector<uint32_t>{0, 1, 2, 3, 4, 1}));
    EXPECT_EQ(g_rd32(OBJECTS + 16 * 4 + 8), 20u);
    EXPECT_EQ(g_rd32(OBJECTS + 16 + 12), 30u);
    // Loud listeners hear nothing; the camera variant locates in mode -1; an empty slot does nothing.
    log.lines.clear();
    g_wr32(0xc8500c, 1500);
    g_wr32(0x520e90, 1);
    call(SPLASH, {POS, 0});
    EXPECT_EQ(log.lines, (lines{call_line("470320", {684, 2, 1}), call_line("4b8010", {POS, uint32_t(-1)})}));
    // Six calls and the silent one leave the counter at 3. An address of 0 there stops the call
    // before it logs anything, and the counter stays on that slot.
    splash_objects[3] = 0;
    log.lines.clear();
    call(SPLASH, {POS, 0});
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(splash_counter.get(), 3);
}

TEST_F(WorldEffects, ABlastWaitsWhileItsPreviousRunGoesOn)
{
    std::vector<uint32_t> placed;
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(call(POOLED_BLAST, {POS}), 1u);
        placed.push_back(uint32_t(blast_counter.get()));
    }
    EXPECT_EQ(placed, (std::vector<uint32_t>{1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(g_rd32(OBJECTS + 0x100 + 4), 10u);
    // The counter is at 2, so byte +7 of state 2 marks the slot the next call wants as still
    // running. That call answers 0 and does not move on to slot 3.
    g_wr8(STATES + 16 * 2 + 7, 1);
    log.lines.clear();
    EXPECT_EQ(call(POOLED_BLAST, {POS}), 0u);
    EXPECT_EQ(blast_counter.get(), 2);
    EXPECT_TRUE(log.lines.empty());
    g_wr8(STATES + 16 * 2 + 7, 0);
    blast_objects[2] = 0;
    EXPECT_EQ(call(POOLED_BLAST, {POS}), 0u);
}

// A placed object takes the three position words at +4, +8, +12 and nothing beside them.
TEST_F(WorldEffects, APlacedObjectTakesOnlyItsThreePositionWords)
{
    constexpr uint32_t object = 0x640000;
    for (uint32_t call_at : {SPLASH, POOLED_BLAST}) {
        SCOPED_TRACE(call_at);
        for (uint32_t k = 0; k < 6; k++)
            g_wr32(object + 4 * k, 0x55555555);
        splash_counter = 1;
        blast_counter = 1;
        splash_objects[1] = object;
        blast_objects[1] = object;
        point(POS, 10, 20, 30);
        // This fourth word would turn up at +16 of the object if one word too many were copied.
        g_wr32(POS + 12, 40);
        call(call_at, {POS, 0});
        EXPECT_EQ(g_rd32(object), 0x55555555u);
        EXPECT_EQ(g_rd32(object + 4), 10u);
        EXPECT_EQ(g_rd32(object + 8), 20u);
        EXPECT_EQ(g_rd32(object + 12), 30u);
        EXPECT_EQ(g_rd32(object + 16), 0x55555555u);
    }
}

TEST_F(WorldEffects, AFlickeringLightEndsOnTheFirstEnvironment)
{
    // One entry is on its last tick, one has ticks to spare and one is at rest. They end the first
    // call at 0, 4 and untouched, the last light keeping 0xdead.
    const int32_t ticks[3] = {1, 5, 0};
    for (uint32_t k = 0; k < 3; k++) {
        cbl::flicker_at(int(k)).value() = ticks[k];
        cbl::flicker_at(int(k)).light() = int32_t(OBJECTS + 32 * k);
        g_wr32(OBJECTS + 32 * k + 4, 0xdead);
    }
    // The words just past the ten entries are not an eleventh.
    cbl::flicker_at(10).value() = 7;
    cbl::flicker_at(10).light() = int32_t(OBJECTS + 96);
    kit::seed_for(3, 0);
    call(FLICKER);
    EXPECT_EQ(cbl::flicker_at(10).value().get(), 7);
    EXPECT_EQ(cbl::flicker_at(0).value().get(), 0);
    EXPECT_EQ(g_rd32(OBJECTS + 4), 0x9000u);
    EXPECT_EQ(cbl::flicker_at(1).value().get(), 4);
    EXPECT_EQ(g_rd32(OBJECTS + 32 + 4), 0x9001u);
    EXPECT_EQ(g_rd32(OBJECTS + 64 + 4), 0xdeadu);
    kit::seed_for(3, 2);
    call(FLICKER);
    EXPECT_EQ(g_rd32(OBJECTS + 32 + 4), 0x9000u);
    // Two lights ask for an environment in the first call and one in the second, because entry 0
    // has run out by then.
    EXPECT_EQ(log.starting("495864(").size(), 3u);
}

// The light flickers on a draw that is a multiple of three, whatever it is
// modulo another number.
TEST_F(WorldEffects, ALightFlickersOnADrawThatIsAMultipleOfThree)
{
    // A remainder modulo 12 also fixes those modulo 2, 3 and 4. Draws of 3 and 9 are multiples of
    // three but not of two or four, and 4 and 8 the reverse, so a routine using another of these
    // divisors fails a row.
    const struct {
        int m, r;
        uint32_t env;
    } draws[] = {{12, 3, 0x9001}, {12, 9, 0x9001}, {12, 0, 0x9001}, {12, 4, 0x9000}, {12, 8, 0x9000}, {12, 2, 0x9000}};
    for (const auto& d : draws) {
        cbl::flicker_at(0).value() = 5;
        cbl::flicker_at(0).light() = int32_t(OBJECTS);
        kit::seed_for(d.m, d.r);
        call(FLICKER);
        EXPECT_EQ(g_rd32(OBJECTS + 4), d.env) << d.r;
    }
}

TEST_F(WorldEffects, TheTowerFallsOnlyFromABlastNearItsFoot)
{
    tower.node() = TOWER_NODE;
    // The offsets are from the pivot, and the limit holds for x and y separately: 1200 on one axis
    // is too far, yet (1199, -1199) is near enough although about 1696 away in a straight line.
    // The rows with state or locked set show that either one alone holds the tower.
    struct row {
        int32_t x, y;
        uint8_t state, locked;
        bool falls;
    } rows[] = {
        {1200, 0, 0, 0, false}, {0, -1200, 0, 0, false}, {1199, -1199, 1, 0, false},
        {1199, 0, 0, 1, false}, {1199, -1199, 0, 0, true},
    };
    // The blast goes off at the raised pivot, before its height becomes 1344.
    int32_t blast_z = 0;
    // The height must be read while the blast call runs, since the same pivot words hold 1344 once
    // the routine returns. During the call it is 240 + 800 = 1040.
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) {
        if (name == "450aa0")
            blast_z = int32_t(g_rd32(w[0] + 8));
        return 0u;
    };
    for (const row& r : rows) {
        // The reset's pivot: its x beside y and y beside z are not zero.
        point(tower.pivot().address(), 0, -6144, 240);
        tower.state() = r.state;
        tower.locked() = r.locked;
        point(POS, r.x, r.y - 6144, 0);
        log.lines.clear();
        // The residue 656 * 7 = 4592 pins the draw behind fall()[3], and the seed is kept to count
        // the draws made since.
        const uint32_t seed = kit::seed_for(32768, 656 * 7);
        call(TOWER_FALL, {POS});
        SCOPED_TRACE(r.x);
        if (!r.falls) {
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(tower.pivot()[2].get(), 240);
            continue;
        }
        EXPECT_EQ(kit::draws_since(seed), 1);
        EXPECT_EQ(log.lines, lines{call_line("450aa0", {0x4f08e0 + 28, 0})});
        EXPECT_EQ(tower.state().get(), 1);
        EXPECT_EQ(tower.step().get(), 20);
        EXPECT_EQ(tower.fall()[1].get(), 75);
        EXPECT_EQ(tower.fall()[3].get(), 57);
        EXPECT_EQ(tower.pivot()[1].get(), -5544);
        EXPECT_EQ(tower.pivot()[2].get(), 1344);
        EXPECT_EQ(blast_z, 1040);
        EXPECT_EQ(g_rd32(TOWER_NODE + 4), 4096u);
    }
}

} // namespace
} // namespace placed_effects_test
