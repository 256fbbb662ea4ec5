// The arenas' features that KX5.EXE gives each level, run through the
// program's own set-up and world code on the generated image, bound as a
// whole-program run binds them.
#include "game/render/models.h"
#include "game/terrain/model_collide.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "mkgame/game.h"
#include "mkgame/level_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

void rt_bind_combat_b();
void rt_bind_combat_cb2();
void rt_bind_gameplay();
void rt_bind_shell();
void rt_bind_world_collapse();
void rt_bind_world_warps();

namespace arena_features_test {
namespace {

constexpr uint32_t WARPS = 0x502ea0, WARPS_SETUP = 0x453fac, WARP_START = 0x4543f8, WARPS_UPDATE = 0x45450c;
constexpr uint32_t HUMAN_CAR = 0x5030a8, AI_CAR = 0x50760c;
constexpr uint32_t EFFECTS = 0x1000000; // three scene objects of 368 bytes, as the level's warp object makes them

struct warp_row {
    int32_t gate[3], exit[3];
    uint8_t paired;
};
struct level_row {
    int level, count;
    warp_row warp[3];
};
const level_row LEVELS[] = {
    {1, 1, {{{2300, 7147, 0}, {1500, 900, 0}, 0}}},
    {3,
     3,
     {{{-2800, -6800, 0}, {2800, -1200, 0}, 0},
      {{-2800, -1200, 0}, {2000, -6800, 0}, 2},
      {{2800, -6800, 0}, {-2000, -1200, 0}, 1}}},
    {4,
     3,
     {{{3700, 7600, 0}, {700, 7650, 0}, 0},
      {{6800, 1200, 0}, {2200, 1200, 0}, 2},
      {{1200, 1200, 0}, {5800, 1200, 0}, 1}}},
    {5,
     3,
     {{{16050, 22500, 6400}, {19000, 17000, 6400}, 0},
      {{14000, 17000, 6400}, {18300, 22300, 6400}, 2},
      {{19300, 22300, 6400}, {15000, 17000, 6400}, 1}}},
    {6,
     3,
     {{{7000, 4000, 4800}, {1000, 4000, 4800}, 0},
      {{4000, 7000, 4800}, {4000, 1800, 4800}, 2},
      {{4000, 1000, 4800}, {4000, 6200, 4800}, 1}}},
    {7,
     3,
     {{{6820, 3500, 0}, {4000, -3000, 0}, 0},
      {{700, -2500, 0}, {7000, -3500, 0}, 2},
      {{8000, -3500, 0}, {1700, -2500, 0}, 1}}},
    {8,
     3,
     {{{-6000, -2400, 0}, {6000, -2400, 0}, 0},
      {{-2000, 1000, 0}, {1200, -5800, 0}, 2},
      {{2000, -5800, 0}, {-1200, 1000, 0}, 1}}},
};

// The route nodes {+1324, +1468} a computer car takes after warp 0, 1 and 2 of a level.
struct route_cells {
    int level;
    int16_t cell[3][2];
};
const route_cells ROUTES[] = {
    {1, {{53, 74}, {53, 74}, {53, 74}}}, {3, {{49, 86}, {88, 87}, {88, 87}}}, {4, {{55, 82}, {59, 61}, {59, 61}}},
    {5, {{2, 0}, {60, 59}, {60, 59}}},   {6, {{69, 67}, {51, 52}, {51, 52}}}, {7, {{9, 46}, {38, 47}, {38, 47}}},
    {8, {{81, 79}, {11, 0}, {134, 66}}},
};

struct ArenaFeatures : kit::guest_process {
    kit::call_log log;
    int level = 0;
    uint32_t camera_variant = 0;
    ArenaFeatures()
    {
        load(mkgame::game_exe());
        bind({rt_bind_combat_b, rt_bind_combat_cb2, rt_bind_world_collapse, rt_bind_world_warps});
        // What the warps call besides themselves: the listener and the sound,
        // the probes, the zone finder, the drive, the event type (the level)
        // and the computer car's placing on its route.
        kit::stand_in(log, {0x46cc54, 0x46f974, 0x46f980, 0x46f988, 0x46f990, 0x46f8b0, 0x4300e8, 0x42cba8, 0x43033c,
                            0x430368, 0x42d470, 0x474508, 0x432940, 0x42f2dc});
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) {
            return name == "474508" ? uint32_t(level) : name == "46cc54" ? camera_variant : 0u;
        };
    }
    int32_t setup(int l)
    {
        level = l;
        const uint32_t w[1] = {uint32_t(l)};
        return int32_t(rt_call(WARPS_SETUP, w, 1));
    }
    static uint32_t record(int k) { return WARPS + 40 * uint32_t(k); }
};

// Every level's set-up clears the three records' running state and stores
// its own warps; levels without warps store nothing more.
TEST_F(ArenaFeatures, EachLevelsSetUpStoresItsWarps)
{
    for (int l : {8, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 0, -1, 13}) {
        for (uint32_t i = 0; i < 120; i++)
            g_wr8(WARPS + i, 0xee);
        const level_row* row = nullptr;
        for (const level_row& r : LEVELS)
            if (r.level == l)
                row = &r;
        const int count = row ? row->count : 0;
        EXPECT_EQ(setup(l), l >= 1 && l <= 8 ? 7 * count : l - 1) << l;
        for (int k = 0; k < 3; k++) {
            const uint32_t r = record(k);
            EXPECT_EQ(g_rd8(r), 0) << l;
            EXPECT_EQ(g_rd16(r + 4), 0) << l;
            EXPECT_EQ(g_rd32(r + 32), 0u) << l;
            EXPECT_EQ(g_rd8(r + 1), 0xee) << l;
            EXPECT_EQ(g_rd32(r + 36), 0xeeeeeeeeu) << l;
            if (k < count) {
                const warp_row& w = row->warp[k];
                EXPECT_EQ(g_rd8(r + 2), w.paired) << l << " " << k;
                for (uint32_t i = 0; i < 3; i++) {
                    EXPECT_EQ(int32_t(g_rd32(r + 8 + 4 * i)), w.gate[i]) << l << " " << k;
                    EXPECT_EQ(int32_t(g_rd32(r + 20 + 4 * i)), w.exit[i]) << l << " " << k;
                }
            } else {
                EXPECT_EQ(g_rd8(r + 2), 0xee) << l << " " << k;
                for (uint32_t at = 8; at < 32; at += 4)
                    EXPECT_EQ(g_rd32(r + at), 0xeeeeeeeeu) << l << " " << k;
            }
        }
    }
}

// A car that a level's warp takes is held still for nine frames, comes out at
// the warp's exit on the tenth (a computer car on its level's route cell), is
// given back to its driving on the eleventh, and the warp ends on the fortieth.
TEST_F(ArenaFeatures, ACarTakenByEachWarpComesOutAtItsExit)
{
    for (const level_row& row : LEVELS) {
        int16_t cells[3][2] = {};
        for (const route_cells& c : ROUTES)
            if (c.level == row.level)
                std::copy(&c.cell[0][0], &c.cell[0][0] + 6, &cells[0][0]);
        for (int k = 0; k < row.count; k++) {
            for (bool human : {false, true}) {
                SCOPED_TRACE(std::to_string(row.level) + " warp " + std::to_string(k) +
                             (human ? " human" : " computer"));
                setup(row.level);
                log.lines.clear();
                const uint32_t car = human ? HUMAN_CAR : AI_CAR;
                const uint32_t motion = car + (human ? 1732 : 1800), stats = car + (human ? 312 : 1260);
                for (uint32_t i = 0; i < 2200; i++)
                    g_wr8(car + i, 0);
                g_wr16(car + (human ? 144 : 48), 32);
                if (!human)
                    g_wr8(car + 50, 1); // heard
                g_wr32(stats + 156, 1);
                for (uint32_t i = 12; i < 36; i++)
                    g_wr8(car + i, uint8_t(0xa0 + i)); // the human car's camera block and its neighbours
                g_wr32(motion + 44, 0x11110123);
                g_wr32(motion + 48, 0x22220456);
                g_wr32(motion + 52, 0x33330789);
                for (int j = 0; j < 3; j++) {
                    g_wr32(record(j) + 36, EFFECTS + 368 * uint32_t(j));
                    g_wr32(EFFECTS + 368 * uint32_t(j) + 8, 0);
                }
                const uint32_t effect = EFFECTS + 368 * uint32_t(k);
                const uint32_t start[3] = {uint32_t(k), car, human ? 1u : 0u};
                rt_call(WARP_START, start, 3);
                EXPECT_EQ(g_rd8(record(k)), 1);
                EXPECT_EQ(g_rd32(effect + 8), 1u);
                for (uint32_t i = 0; i < 3; i++)
                    EXPECT_EQ(int32_t(g_rd32(effect + 232 + 4 * i)), row.warp[k].gate[i]);
                EXPECT_EQ(log.starting("46f974"), std::vector<std::string>{kit::call_line("46f974", {effect + 232})})
                    << "the warp's sound comes from its effect";
                EXPECT_EQ(log.starting("46f8b0"), std::vector<std::string>{kit::call_line("46f8b0", {23, 0, 0, 99})})
                    << "the warp's sound";
                g_wr16(car + 1324, 0x7777);
                g_wr32(car + 1468, 0x7777);
                for (int frame = 1; frame <= 40; frame++) {
                    g_wr32(motion + 8, 77);
                    g_wr16(motion + 12, 55);
                    rt_call(WARPS_UPDATE, nullptr, 0);
                    if (frame <= 9) {
                        EXPECT_EQ(g_rd32(motion + 8), 0u) << frame;
                        EXPECT_EQ(g_rd16(motion + 12), 0) << frame;
                        EXPECT_EQ(g_rd32(motion + 32), 0u) << frame;
                    }
                    if (frame == 10) {
                        EXPECT_EQ(g_rd32(stats + 156), 0u);
                        EXPECT_EQ(g_rd32(motion + 8), 77u) << "let go";
                        for (uint32_t i = 0; i < 3; i++) {
                            EXPECT_EQ(int32_t(g_rd32(motion + 32 + 4 * i)), row.warp[k].exit[i]);
                            EXPECT_EQ(int32_t(g_rd32(effect + 232 + 4 * i)), row.warp[k].exit[i]);
                        }
                        if (human) {
                            for (uint32_t i = 0; i < 3; i++)
                                EXPECT_EQ(int32_t(g_rd32(car + 20 + 4 * i)), row.warp[k].exit[i]) << "the camera";
                            EXPECT_EQ(g_rd16(car + 12), 0x0123) << "the camera's angles: the body's low halves";
                            EXPECT_EQ(g_rd16(car + 14), 0x0456);
                            EXPECT_EQ(g_rd16(car + 16), 0x0789);
                            EXPECT_EQ(g_rd16(car + 18), 0xb3b2) << "past the angles";
                            EXPECT_EQ(g_rd32(car + 32), 0xc3c2c1c0u) << "past the position";
                            EXPECT_EQ(g_rd16(car + 1324), 0x7777);
                        } else {
                            EXPECT_EQ(int16_t(g_rd16(car + 1324)), cells[k][0]);
                            EXPECT_EQ(int32_t(g_rd32(car + 1468)), cells[k][1]);
                            EXPECT_EQ(log.starting("432940").size(), 1u) << "placed on the route";
                        }
                    }
                    if (frame >= 11)
                        EXPECT_EQ(g_rd32(stats + 156), 1u) << frame;
                    EXPECT_EQ(g_rd8(record(k)), frame < 40 ? 1 : 0) << frame;
                }
                EXPECT_EQ(g_rd32(effect + 8), 0u) << "hidden at the end";
                EXPECT_EQ(log.starting("42d470").size(), 1u) << "driven once, on the tenth frame";
            }
        }
    }
}

using mkgame_test::level_model;

// Each level's floor: its lower corner and its side.
const int32_t FLOORS[12][3] = {{0, 0, 8000},         {0, 0, 6000},      {-5000, -10000, 10000},
                               {0, 0, 8000},         {13000, 16000, 7000}, {0, 0, 9000},
                               {0, -4500, 9000},     {-12000, -12000, 24000}, {0, -4500, 9000},
                               {0, 0, 6000},         {0, 0, 6000},      {0, 0, 5000}};

// Every level whose set-up stores warps has a gate at each warp's place in
// its model, on its floor: the cars' contact points strike its hit code, 694 +
// the warp's index, 250 units round the gate and never at the exit; and one warp effect
// object (kind 693).
TEST_F(ArenaFeatures, EachLevelsModelHasAGateAtEveryWarpAndTheWarpsEffect)
{
    for (int l = 1; l <= 12; l++) {
        SCOPED_TRACE(l);
        for (uint32_t i = 0; i < 120; i++)
            g_wr8(WARPS + i, 0);
        setup(l);
        level_model m(l);
        ASSERT_TRUE(m.read);
        int warps = 0;
        for (int k = 0; k < 3; k++) {
            const uint32_t r = record(k);
            const int32_t gate[3] = {int32_t(g_rd32(r + 8)), int32_t(g_rd32(r + 12)), int32_t(g_rd32(r + 16))};
            const int32_t exit[3] = {int32_t(g_rd32(r + 20)), int32_t(g_rd32(r + 24)), int32_t(g_rd32(r + 28))};
            if (gate[0] == 0 && gate[1] == 0 && exit[0] == 0 && exit[1] == 0)
                continue;
            warps++;
            // Gate and exit on the level's floor, clear of its edges.
            const int32_t(&f)[3] = FLOORS[l - 1];
            for (const int32_t* at : {gate, exit}) {
                EXPECT_GE(at[0], f[0] + 300) << "warp " << k;
                EXPECT_LE(at[0], f[0] + f[2] - 300) << "warp " << k;
                EXPECT_GE(at[1], f[1] + 300) << "warp " << k;
                EXPECT_LE(at[1], f[1] + f[2] - 300) << "warp " << k;
            }
            // FWY's gate box reaches 150 units from its middle, every other 300.
            const int32_t in = l == 1 ? 120 : 250, past = l == 1 ? 180 : 360;
            const int32_t around[3][2] = {{0, 0}, {in, -in}, {-in, in}};
            for (const auto& d : around) {
                const int32_t p[3] = {gate[0] + d[0], gate[1] + d[1], gate[2] + 20};
                EXPECT_EQ(m.struck(p), 694 + k) << "warp " << k << " " << d[0];
            }
            const int32_t beside[3] = {gate[0] + past, gate[1], gate[2] + 20}, out[3] = {exit[0], exit[1], exit[2] + 20};
            EXPECT_EQ(m.struck(beside), 0) << "warp " << k;
            EXPECT_EQ(m.struck(out), 0) << "warp " << k;
        }
        EXPECT_EQ(warps, l == 1 ? 1 : l == 2 || l > 8 ? 0 : 3);
        int effects = 0;
        for (uint32_t n : m.roots)
            effects += m.half(n + 2) == 693;
        EXPECT_EQ(effects, warps == 0 ? 0 : 1);
    }
}

// The levels whose actors have tables to be put at (PARIS 3, ROOF 5, ICE 6,
// HKONG 8, CYB 11; not FWY) hold three actors, a walker (514), a stander
// (516) and a silent walker (517) in slots 0, 1 and 2, the stander first:
// animation nodes whose three steps are the actor in the air, standing and
// struck down.
TEST(TargetActorObjects, TheLevelsWithActorTablesHoldTheirActors)
{
    for (int l = 1; l <= 12; l++) {
        SCOPED_TRACE(l);
        level_model m(l);
        ASSERT_TRUE(m.read);
        std::vector<std::vector<int>> actors;
        for (uint32_t n : m.roots) {
            const uint16_t kind = m.half(n + 2);
            if (kind == 514 || kind == 516 || kind == 517)
                actors.push_back({m.file[n], kind, m.half(n + 4), m.file[n + 6]});
        }
        const bool has = l == 3 || l == 5 || l == 6 || l == 8 || l == 11;
        const std::vector<std::vector<int>> three = {{9, 516, 1, 3}, {9, 514, 0, 3}, {9, 517, 2, 3}};
        EXPECT_EQ(actors, has ? three : std::vector<std::vector<int>>());
    }
}

// The targets the levels' events fire at: step switches of the target's
// kind in the world on an offset at their place, the switch's number (a
// kind-510 target's player) at +4, three steps (standing, wreck, pieces).
// The loader visits the world backwards, so SROOF's first target is the 18th
// it registers: pool slot 17. A point inside a standing target strikes its
// kind with its number; beside it, nothing of it.
TEST(EventTargets, TheLevelsWhoseEventsFireAtTargetsHoldThem)
{
    for (int l = 1; l <= 12; l++) {
        SCOPED_TRACE(l);
        level_model m(l);
        std::vector<std::vector<int>> targets;
        const uint32_t world = m.roots.at(0);
        for (uint32_t i = 0; i < m.file[world + 20]; i++) {
            const uint32_t o = m.word(world + 24 + 4 * i) - level_model::BASE;
            if (m.file[o] != 4 || m.file[o + 18] != 1)
                continue;
            const uint32_t s = m.word(o + 20) - level_model::BASE;
            const int kind = m.half(s + 2);
            if (m.file[s] != 9 || !(kind == 500 || kind == 508 || kind == 509 || kind == 510 || kind == 519))
                continue;
            targets.push_back({kind, m.half(s + 4), int32_t(m.word(o + 4)), int32_t(m.word(o + 8)),
                               int32_t(m.word(o + 12)), m.file[s + 6]});
        }
        std::vector<std::vector<int>> expected;
        if (l == 1)
            expected = {{508, 0, 819, 1063, 0, 3}};
        else if (l == 5)
            expected = {{519, 0, 15985, 18572, 6400, 3}, {509, 0, 15453, 18849, 6400, 3}};
        else if (l == 7)
            expected = {{510, 1, 3610, -1551, 0, 3}, {510, 2, 3904, 3816, 0, 3}};
        else if (l == 12) {
            expected = {{500, 0, 700, 66, 6400, 3}};
            for (int k = 0; k < 17; k++)
                expected.push_back({500, 0, 400 + 250 * k, 4600, 6400, 3});
        }
        EXPECT_EQ(targets, expected);
        for (const std::vector<int>& t : targets) {
            const int32_t inside[3] = {t[2] + 60, t[3] - 60, t[4] + 100}, beside[3] = {t[2], t[3] + 200, t[4] + 100};
            const collide_result r = m.collide(m.roots.at(0), inside);
            EXPECT_TRUE(r.inside);
            EXPECT_EQ(r.attr_a, t[0]);
            EXPECT_EQ(r.attr_b, t[1]);
            EXPECT_NE(m.struck(beside), t[0]);
        }
    }
}

// While a warp runs, its pair does not start; once it has ended, the pair
// carries a car back.
TEST_F(ArenaFeatures, AWarpsWayBackWaitsUntilItHasEnded)
{
    setup(6);
    const uint32_t there[3] = {1, AI_CAR, 0}, back[3] = {2, HUMAN_CAR, 1};
    rt_call(WARP_START, there, 3);
    rt_call(WARP_START, back, 3);
    EXPECT_EQ(g_rd8(record(1)), 1);
    EXPECT_EQ(g_rd8(record(2)), 0);
    const uint32_t other[3] = {0, HUMAN_CAR, 1};
    rt_call(WARP_START, other, 3);
    EXPECT_EQ(g_rd8(record(0)), 1) << "warp 0 is its own pair";
    for (int frame = 1; frame <= 40; frame++)
        rt_call(WARPS_UPDATE, nullptr, 0);
    rt_call(WARP_START, back, 3);
    EXPECT_EQ(g_rd8(record(2)), 1);
    EXPECT_EQ(g_rd32(record(2) + 32), HUMAN_CAR);
}

// With another camera variant (the split screen) the warp's sound is placed
// against the listener with the second word -1.
TEST_F(ArenaFeatures, AWarpsSoundInTheSplitScreen)
{
    setup(3);
    camera_variant = 1;
    g_wr32(record(2) + 36, EFFECTS);
    const uint32_t start[3] = {2, HUMAN_CAR, 1};
    rt_call(WARP_START, start, 3);
    EXPECT_EQ(log.starting("46f980"), std::vector<std::string>{kit::call_line("46f980", {EFFECTS + 232, 0xffffffff})});
    EXPECT_TRUE(log.starting("46f974").empty());
}

// ICE's sections as its collapse reset stores them: the loop's clean record,
// then each falling section's six neighbours (255 none; a carried zone counts
// as its carrier), its weight (the zones it takes down) and the route node
// its drivers turn to.
constexpr uint32_t SECTIONS = 0x502988, COLLAPSE_RESET = 0x454ae0, CONTROL = 0x502e74;
constexpr uint32_t REGISTER = 0x454fb8, CLEAR_DONE = 0x455014;

struct section_row {
    int section;
    uint8_t edges[6];
    int32_t weight, reroute;
};
const section_row SECTION_ROWS[] = {
    {0, {1, 13, 255, 255, 255, 255}, 1, 8},   {5, {6, 6, 9, 4, 255, 255}, 1, 8},
    {6, {255, 255, 255, 5, 255, 255}, 3, 8},  {13, {12, 15, 255, 255, 0, 1}, 2, 8},
    {16, {17, 25, 26, 15, 12, 11}, 1, 8},     {19, {255, 22, 22, 18, 9, 6}, 2, 8},
    {26, {25, 30, 29, 255, 15, 16}, 2, 8},    {28, {29, 255, 255, 255, 255, 26}, 1, 8},
};

uint32_t section(int s) { return SECTIONS + 36 * uint32_t(s); }

TEST_F(ArenaFeatures, IcesCollapseResetStoresItsSections)
{
    for (uint32_t i = 0; i < 1288; i++)
        g_wr8(SECTIONS + i, 0xee);
    rt_call(COLLAPSE_RESET, nullptr, 0);
    EXPECT_EQ(g_rd8(CONTROL), 0) << "no section collapsing";
    EXPECT_EQ(g_rd32(CONTROL + 12), 0u) << "nothing fallen";
    for (const section_row& r : SECTION_ROWS) {
        const uint32_t at = section(r.section);
        for (uint32_t e = 0; e < 6; e++)
            EXPECT_EQ(g_rd8(at + 28 + e), r.edges[e]) << r.section << " edge " << e;
        EXPECT_EQ(int32_t(g_rd32(at + 16)), r.weight) << r.section;
        EXPECT_EQ(int32_t(g_rd32(at + 20)), r.reroute) << r.section;
        EXPECT_EQ(g_rd32(at), 0u);
        EXPECT_EQ(g_rd8(at + 24), 0) << "not active before its node registers";
    }
    // The carried zones and the sections that never fall keep the clean record.
    for (int s : {7, 8, 14, 20, 23, 27, 29, 34}) {
        for (uint32_t e = 0; e < 6; e++)
            EXPECT_EQ(g_rd8(section(s) + 28 + e), 255) << s;
        EXPECT_EQ(g_rd32(section(s) + 16), 1u) << s;
    }
    // The groups fall while the progress is up to 5, 17, 24 and 28: their
    // weights take the progress to 6, 18, 25 and 29, each opening the next.
    const int groups[4][2] = {{0, 5}, {6, 17}, {18, 24}, {25, 28}};
    const int32_t sums[4] = {6, 12, 7, 4};
    for (int g = 0; g < 4; g++) {
        int32_t sum = 0;
        for (int s = groups[g][0]; s <= groups[g][1]; s++)
            if (s != 7 && s != 8 && s != 14 && s != 20 && s != 23 && s != 27)
                sum += int32_t(g_rd32(section(s) + 16));
        EXPECT_EQ(sum, sums[g]) << g;
    }
}

// Entering ICE again takes the sections that the progress counts as fallen
// out again: inactive, disabled, and no longer a neighbour of the others.
TEST_F(ArenaFeatures, SectionsCountedFallenAreTakenOutWhenIceIsEntered)
{
    rt_call(COLLAPSE_RESET, nullptr, 0);
    constexpr uint32_t NODES = 0x1100000;
    for (int s = 0; s < 29; s++) {
        if (s == 7 || s == 8 || s == 14 || s == 20 || s == 23 || s == 27)
            continue;
        const uint32_t node = NODES + 64 * uint32_t(s);
        g_wr8(node, 4); // an offset node; its attribute B names the section
        g_wr16(node + 16, uint16_t(s));
        const uint32_t w[1] = {node};
        rt_call(REGISTER, w, 1);
    }
    EXPECT_EQ(g_rd32(CONTROL + 8), 29u) << "the registered total: every zone that can fall";
    g_wr32(CONTROL + 12, 6); // the first group has fallen
    log.lines.clear();
    rt_call(CLEAR_DONE, nullptr, 0);
    for (int s = 0; s < 29; s++)
        if (s != 7 && s != 8 && s != 14 && s != 20 && s != 23 && s != 27)
            EXPECT_EQ(g_rd8(section(s) + 24), s < 6 ? 0 : 1) << s;
    EXPECT_EQ(log.starting("42f2dc").size(), 6u);
    EXPECT_EQ(g_rd8(section(6) + 31), 255) << "6's near edge was 5";
    EXPECT_EQ(g_rd8(section(13) + 32), 255) << "13's lower left was 0";
    EXPECT_EQ(g_rd8(section(13) + 33), 255) << "13's upper left was 1";
    EXPECT_EQ(g_rd8(section(13) + 28), 12) << "12 still stands";
}

// ICE's model as the level load hands its objects on: each section node
// (object 3100) registers with the collapse, on its section's middle at the
// floor's height, every zone that can fall counted once (the carried ones
// in their carrier's weight) and the six that never fall once each; the
// collapse marker (object 3103) is a root with a hidden and a shown step.
TEST_F(ArenaFeatures, IcesModelRegistersEachSectionNodeOnItsSection)
{
    constexpr uint32_t MODEL = 0x1100000;
    std::vector<uint8_t> file;
    if (auto f = mkgame_test::folder().find("LEVELS\\L6.DPC"); f != mkgame_test::folder().end())
        file = f->second;
    ASSERT_FALSE(file.empty());
    g_write(MODEL, file.data(), file.size());
    ASSERT_GE(dpc_relocate(g_span(MODEL, file.size()).data(), file.size(), MODEL, 0), 1);
    const uint32_t table = MODEL + g_rd32(MODEL + 20) - g_rd32(MODEL + 12);
    const uint32_t world = g_rd32(table + 4);
    rt_call(COLLAPSE_RESET, nullptr, 0);
    std::vector<int> sections;
    for (uint32_t i = 0; i < g_rd8(world + 20); i++) {
        const uint32_t n = g_rd32(world + 24 + 4 * i);
        if (g_rd16(n + 2) != 3100)
            continue;
        EXPECT_EQ(g_rd8(n), 4) << "an offset node";
        sections.push_back(int16_t(g_rd16(n + 16)));
        const uint32_t w[1] = {n};
        rt_call(REGISTER, w, 1);
    }
    EXPECT_EQ(sections.size(), 29u);
    for (int s = 0; s < 35; s++) {
        const bool carried = s == 7 || s == 8 || s == 14 || s == 20 || s == 23 || s == 27;
        EXPECT_EQ(std::count(sections.begin(), sections.end(), s), carried ? 0 : 1) << s;
        EXPECT_EQ(g_rd8(section(s) + 24), carried ? 0 : 1) << s;
    }
    EXPECT_EQ(g_rd32(CONTROL + 8), 35u) << "29 zones that fall, 6 that do not";
    // Middles: column 0 rows 0 and 6; column 1 (half a section higher), row 0; column 4, row 6.
    const struct {
        int section;
        int32_t x, y;
    } middles[] = {{0, 1140, 600}, {6, 1140, 7800}, {13, 2820, 1200}, {34, 7860, 7800}};
    for (const auto& m : middles) {
        const uint32_t n = g_rd32(section(m.section));
        EXPECT_EQ(int32_t(g_rd32(n + 4)), m.x) << m.section;
        EXPECT_EQ(int32_t(g_rd32(n + 8)), m.y) << m.section;
        EXPECT_EQ(int32_t(g_rd32(n + 12)), 4800) << m.section;
    }
    int markers = 0;
    for (uint32_t k = 1; k < g_rd32(table); k++) {
        const uint32_t n = g_rd32(table + 4 + 4 * k);
        if (n && g_rd16(n + 2) == 3103) {
            markers++;
            EXPECT_EQ(g_rd8(n), 9) << "a step switch";
            EXPECT_EQ(g_rd8(n + 6), 2);
            EXPECT_EQ(g_rd8(n + 7), 0) << "hidden until a section collapses";
        }
    }
    EXPECT_EQ(markers, 1);
}

// The target actors' tables of each level, as the actors' own placing reads
// them from the image: a walker starts on a route row's first point heading
// for its second, the others on a place point, each moved by up to 80 in x
// and y where the level jitters them.
constexpr uint32_t ACTORS = 0x622b58, ACTOR_PLACE = 0x4713f0, ACTOR_OBJECT = 0x1000800;

struct point {
    int32_t x, y, z;
};
struct actor_level {
    int level;
    bool walkers_jitter; // false: a walker stands exactly on its row's first point
    std::vector<point> routes, places;
};
const actor_level ACTOR_LEVELS[] = {
    {1,
     false,
     {{2000, 2000, 0}, {2000, 6000, 0}, {6000, 6000, 0}, {6000, 2000, 0}, {1500, 1500, 0}, {6500, 1500, 0}},
     {{1500, 6500, 0}, {6500, 6500, 0}, {2500, 2500, 0}, {5500, 5500, 0}, {4000, 7000, 0}}},
    {3,
     true,
     {{-3000, -5000, 0},
      {-3000, -2000, 0},
      {3000, -2000, 0},
      {3000, -5000, 0},
      {-2000, -1000, 0},
      {2000, -1000, 0},
      {2000, -7000, 0},
      {-2000, -7000, 0}},
     {{-2000, -6000, 0}, {2000, -6000, 0}, {-2000, -2000, 0}, {2000, -2000, 0}}},
    {5,
     true,
     {},
     {{14500, 17500, 6400}, {18500, 18500, 6400}, {14500, 21500, 6400}, {18500, 21000, 6400}, {16500, 21000, 6400}}},
    {6,
     false,
     {{7600, 1500, 4800}, {7600, 6500, 4800}, {8400, 6500, 4800}, {8400, 1500, 4800}},
     {{8000, 2000, 4800}, {8000, 3500, 4800}, {8000, 5000, 4800}, {8000, 6500, 4800}}},
    {8,
     true,
     {{-6000, 0, 0},
      {-6000, -4800, 0},
      {6000, -4800, 0},
      {6000, 0, 0},
      {-3000, 1500, 0},
      {3000, 1500, 0},
      {3000, -6300, 0},
      {-3000, -6300, 0},
      {0, -1000, 0},
      {0, -3800, 0}},
     {{-7000, -2400, 0},
      {7000, -2400, 0},
      {-4000, 500, 0},
      {4000, 500, 0},
      {-4000, -5300, 0},
      {4000, -5300, 0},
      {-1500, -2400, 0},
      {1500, -2400, 0},
      {0, 1200, 0},
      {0, -6000, 0}}},
    {11,
     true,
     {},
     {{300, 960, 0},
      {450, 960, 0},
      {600, 960, 0},
      {750, 960, 0},
      {900, 960, 0},
      {1050, 960, 0},
      {1200, 960, 0},
      {1350, 960, 0}}},
};

struct TargetActors : kit::guest_process {
    kit::call_log log;
    int level = 0;
    TargetActors()
    {
        load(mkgame::game_exe());
        bind({rt_bind_shell});
        log.stand_in_over(0x474508, "event type");
        log.answer = [this](const std::string&, const std::vector<uint32_t>&) { return uint32_t(level); };
    }
    // Actor 0 of a kind and slot, placed once; its route byte.
    int place(int kind, int slot)
    {
        g_wr16(ACTORS + 4, uint16_t(kind));
        g_wr16(ACTORS + 6, uint16_t(slot));
        g_wr32(ACTORS + 72, ACTOR_OBJECT);
        g_wr8(ACTORS + 1, 0);
        g_wr8(ACTORS + 2, 2);
        const uint32_t w[1] = {ACTORS};
        rt_call(ACTOR_PLACE, w, 1);
        return g_rd8(ACTORS);
    }
    point at() const
    {
        return {int32_t(g_rd32(ACTOR_OBJECT + 232)), int32_t(g_rd32(ACTOR_OBJECT + 236)),
                int32_t(g_rd32(ACTOR_OBJECT + 240))};
    }
    point target() const
    {
        return {int32_t(g_rd32(ACTORS + 12)), int32_t(g_rd32(ACTORS + 16)), int32_t(g_rd32(ACTORS + 20))};
    }
};

TEST_F(TargetActors, EachLevelPutsItsActorsOnItsOwnPoints)
{
    for (const actor_level& l : ACTOR_LEVELS) {
        level = l.level;
        for (int kind : {514, 516}) {
            const bool walks = kind == 514 && !l.routes.empty();
            const std::vector<point>& table = walks ? l.routes : l.places;
            const size_t stride = walks ? 2 : 1, entries = table.size() / stride;
            std::vector<bool> seen(entries, false);
            for (int draw = 0; draw < 200; draw++) {
                SCOPED_TRACE("level " + std::to_string(l.level) + " kind " + std::to_string(kind));
                const size_t k = size_t(place(kind, 0));
                ASSERT_LT(k, entries);
                seen[k] = true;
                const point p = at(), e = table[stride * k];
                const int32_t jitter = walks && !l.walkers_jitter ? 0 : 80;
                EXPECT_GE(p.x, e.x);
                EXPECT_LE(p.x, e.x + jitter);
                EXPECT_GE(p.y, e.y);
                EXPECT_LE(p.y, e.y + jitter);
                EXPECT_EQ(p.z, e.z);
                if (walks) {
                    const point t = target(), second = table[stride * k + 1];
                    EXPECT_EQ(t.x, second.x);
                    EXPECT_EQ(t.y, second.y);
                    EXPECT_EQ(t.z, second.z);
                }
                EXPECT_EQ(g_rd8(ACTORS + 1), 1);
                EXPECT_EQ(g_rd8(ACTORS + 2), 0);
            }
            for (size_t k = 0; k < entries; k++)
                EXPECT_TRUE(seen[k]) << l.level << " kind " << kind << " entry " << k;
        }
    }
}

// ROOF's slot-1 actor always stands on its one point; levels 2 and 4 have
// no tables and leave an actor where it is, and levels without actors
// change nothing.
TEST_F(TargetActors, RoofsSlotOneActorAndTheLevelsWithoutTables)
{
    level = 5;
    EXPECT_EQ(place(516, 1), 0);
    EXPECT_EQ(at().x, 18115);
    EXPECT_EQ(at().y, 17465);
    EXPECT_EQ(at().z, 6400);
    for (int l : {2, 4, 7, 9, 10, 12}) {
        level = l;
        g_wr32(ACTOR_OBJECT + 232, 123);
        g_wr8(ACTORS, 9);
        place(514, 0);
        EXPECT_EQ(g_rd32(ACTOR_OBJECT + 232), 123u) << l;
        EXPECT_EQ(g_rd8(ACTORS + 1), l == 2 || l == 4 ? 1 : 0) << l;
        EXPECT_EQ(g_rd8(ACTORS), l == 2 || l == 4 ? 0 : 9) << l;
    }
}

// The actors' tables and the tower's points lie in the image at the
// addresses their code reads, back to back: each level's route rows (two
// points, 24 bytes) and place points (12 bytes), ROOF's two points, and the
// tower's points with its parts' directions (three int16 in 8 bytes).
struct FeatureData : kit::guest_process {
    FeatureData() { load(mkgame::game_exe()); }
    void expect_points(uint32_t at, const std::vector<point>& points) const
    {
        for (const point& p : points) {
            EXPECT_EQ(int32_t(g_rd32(at)), p.x) << std::hex << at;
            EXPECT_EQ(int32_t(g_rd32(at + 4)), p.y) << std::hex << at;
            EXPECT_EQ(int32_t(g_rd32(at + 8)), p.z) << std::hex << at;
            at += 12;
        }
    }
};

TEST_F(FeatureData, TheActorsTablesAndTheTowersPointsLieWhereTheirCodeReadsThem)
{
    const struct {
        int level;
        uint32_t routes, places;
    } at[] = {{1, 0x4e7d58, 0x4e7da0}, {3, 0x4e7cc8, 0x4e7d28}, {5, 0, 0x4e7e60},
              {6, 0x4e7ddc, 0x4e7e0c}, {8, 0x4e7e9c, 0x4e7f14}, {11, 0, 0x4e7f8c}};
    for (const auto& a : at)
        for (const actor_level& l : ACTOR_LEVELS)
            if (l.level == a.level) {
                if (a.routes)
                    expect_points(a.routes, l.routes);
                expect_points(a.places, l.places);
            }
    expect_points(0x4e7e48, {{18115, 17465, 6400}, {18115, 17665, 6400}});
    expect_points(0x4e6644, {{-300, -6444, 0}, {300, -6444, 0}, {-300, -5844, 0}, {300, -5844, 0},
                             {0, -5544, 0},     {0, -4944, 0},   {0, -4344, 0},    {0, -3744, 0},
                             {0, -3144, 0},     {0, -6144, 100}});
    const int16_t directions[3][4] = {{-512, 1024, 4095, 0}, {0, 1024, 4095, 0}, {512, 1024, 4095, 0}};
    for (uint32_t i = 0; i < 3; i++)
        for (uint32_t k = 0; k < 4; k++)
            EXPECT_EQ(int16_t(g_rd16(0x4e66bc + 8 * i + 2 * k)), directions[i][k]) << i << " " << k;
    expect_points(0x4e66d4, {{0, 0, 1500}});
}

// PARIS's tower topples through the mount's own update on the image's points:
// blasts at its four feet when it starts to fall, along its length (its
// middle, 1500 up in its own frame) and on the five points where it lies
// once it is down, and at its foot while it tilts.
struct ParisTower : kit::guest_process {
    kit::call_log log;
    int frame = 0;
    struct blast {
        int frame;
        int32_t x, y, z;
    };
    std::vector<blast> blasts; // fx_explosion48, where it went off
    ParisTower()
    {
        start_program(mkgame::game_exe());
        bind({rt_bind_gameplay});
        kit::stand_in_anyway(log, {0x44a40c, 0x4508f4, 0x450984, 0x450a10, 0x450aa0, 0x45109c, 0x415bc4, 0x470320,
                                   0x48a738, 0x46cc54, 0x46f974, 0x46f980, 0x46f988, 0x46f990, 0x46f8b0, 0x4325a8,
                                   0x4325c8, 0x42f2dc});
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) {
            if (name == "44a40c")
                return w[0]; // the point itself, not jittered
            if (name == "450aa0")
                blasts.push_back({frame, int32_t(g_rd32(w[0])), int32_t(g_rd32(w[0] + 4)), int32_t(g_rd32(w[0] + 8))});
            return 0u;
        };
    }
};

TEST_F(ParisTower, ItsBlastsGoOffAtItsFeetAlongItAndWhereItLies)
{
    constexpr uint32_t MOUNT = 0x4f08e0, TOWER = 0x1000000;
    const uint32_t set[1] = {TOWER};
    rt_call(0x412564, set, 1);
    g_wr8(MOUNT, 1);       // active
    g_wr8(MOUNT + 1, 30);  // effect rate
    g_wr16(MOUNT + 4, 1);  // tilt step
    g_wr16(MOUNT + 10, 5); // falls from frame 5
    int fallen_at = 0;
    for (frame = 1; frame <= 400 && !fallen_at; frame++) {
        rt_call(0x411fcc, nullptr, 0);
        if (g_rd8(MOUNT + 2))
            fallen_at = frame;
    }
    ASSERT_GT(fallen_at, 5);
    std::vector<blast> feet, fallen, tilting;
    for (const blast& b : blasts)
        (b.frame == 5 && feet.size() < 4 ? feet : b.frame == fallen_at ? fallen : tilting).push_back(b);
    const int32_t feet_at[4][3] = {{-300, -6444, 0}, {300, -6444, 0}, {-300, -5844, 0}, {300, -5844, 0}};
    ASSERT_EQ(feet.size(), 4u);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(feet[size_t(k)].x, feet_at[k][0]) << k;
        EXPECT_EQ(feet[size_t(k)].y, feet_at[k][1]) << k;
        EXPECT_EQ(feet[size_t(k)].z, feet_at[k][2]) << k;
    }
    // Eight along the fallen tower (its middle turned 1092 about x and 91
    // about the vertical: 1500 on toward +y, a little toward +x and below its
    // pivot's height), then the five where it lies.
    ASSERT_GE(fallen.size(), 13u);
    const size_t first = fallen.size() - 13;
    for (size_t k = first; k < first + 8; k++) {
        EXPECT_NEAR(fallen[k].x, 207, 3);
        EXPECT_NEAR(fallen[k].y, -6144 + 1477, 3);
        EXPECT_NEAR(fallen[k].z, 240 - 156, 3);
    }
    const int32_t lies[5] = {-5544, -4944, -4344, -3744, -3144};
    for (size_t k = 0; k < 5; k++) {
        EXPECT_EQ(fallen[first + 8 + k].x, 0);
        EXPECT_EQ(fallen[first + 8 + k].y, lies[k]);
        EXPECT_EQ(fallen[first + 8 + k].z, 0);
    }
    // While it tilts: at its foot, or somewhere along it from its pivot.
    ASSERT_FALSE(tilting.empty());
    for (const blast& b : tilting) {
        const bool foot = b.x == 0 && b.y == -6144 && b.z == 100;
        const bool along = b.x >= 0 && b.x <= 210 && b.y >= -6144 && b.y <= -6144 + 1500 && b.z >= 240 - 160 &&
                           b.z <= 240 + 1500;
        EXPECT_TRUE(foot || along) << b.frame << ": " << b.x << "," << b.y << "," << b.z;
    }
}

} // namespace
} // namespace arena_features_test
