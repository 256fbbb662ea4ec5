// The arenas' features that KX5.EXE gives each level, run through the
// program's own set-up and world code on the generated image, bound as a
// whole-program run binds them.
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "mkgame/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

void rt_bind_combat_b();
void rt_bind_combat_cb2();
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
    {1, 1, {{{1000, 7000, 0}, {7000, 1000, 0}, 0}}},
    {3,
     3,
     {{{1200, 1200, 0}, {6800, 6800, 0}, 0},
      {{1200, 6800, 0}, {6000, 1200, 0}, 2},
      {{6800, 1200, 0}, {2000, 6800, 0}, 1}}},
    {4,
     3,
     {{{6800, 6800, 0}, {1200, 1200, 0}, 0},
      {{6800, 1200, 0}, {2000, 6800, 0}, 2},
      {{1200, 6800, 0}, {6000, 1200, 0}, 1}}},
    {5,
     3,
     {{{1000, 4000, 0}, {7000, 4000, 0}, 0},
      {{4000, 1000, 0}, {4000, 6200, 0}, 2},
      {{4000, 7000, 0}, {4000, 1800, 0}, 1}}},
    {6,
     3,
     {{{7000, 4000, 0}, {1000, 4000, 0}, 0},
      {{4000, 7000, 0}, {4000, 1800, 0}, 2},
      {{4000, 1000, 0}, {4000, 6200, 0}, 1}}},
    {7,
     3,
     {{{1500, 1500, 0}, {6500, 6500, 0}, 0},
      {{1500, 6500, 0}, {5700, 1500, 0}, 2},
      {{6500, 1500, 0}, {2300, 6500, 0}, 1}}},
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
    ArenaFeatures()
    {
        load(mkgame::game_exe());
        bind({rt_bind_combat_b, rt_bind_combat_cb2, rt_bind_world_warps});
        // What the warps call besides themselves: the listener and the sound,
        // the probes, the zone finder, the drive, the event type (the level)
        // and the computer car's placing on its route.
        kit::stand_in(log, {0x46cc54, 0x46f974, 0x46f980, 0x46f988, 0x46f990, 0x46f8b0, 0x4300e8, 0x42cba8, 0x43033c,
                            0x430368, 0x42d470, 0x474508, 0x432940});
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) {
            return name == "474508" ? uint32_t(level) : 0u;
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
                EXPECT_EQ(log.starting("46f8b0").size(), 1u) << "the warp's sound";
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
                            EXPECT_EQ(int32_t(g_rd32(car + 20)), row.warp[k].exit[0]) << "the camera follows";
                            EXPECT_EQ(int32_t(g_rd32(car + 24)), row.warp[k].exit[1]);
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

} // namespace
} // namespace arena_features_test
