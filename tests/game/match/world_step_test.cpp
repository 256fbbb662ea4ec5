/*
 * Runs the per-frame world update on cars laid out by hand in guest memory, with the functions it
 * calls replaced by recorders. The World fixture builds a small match, and its replies table
 * decides what the recorders return; a test then changes car records or match words, runs one or
 * more frames, and checks guest memory and the log. Nothing is reset between frames: the log grows
 * until it is cleared, and wreck flags, the round-over word and the key latch carry over, which
 * the tests of things that happen once rely on. The layout and square-root tests need no fixture.
 */
#include "game/cars/car.h"
#include "game/match/world_step.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/match.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

void rt_bind_match_mt2_world();

namespace world_step_test {
namespace {

using namespace world;

constexpr uint32_t WORLD_UPDATE = 0x458470;
constexpr uint32_t OBJECTS = 0x600000; // scene objects, 0x100 apart

// A car's record address together with its kind. The kind goes to car_block_at along with the
// block wanted, so the same offset k reaches the same field in human and computer cars.
struct car_at {
    uint32_t at;
    bool human;
    uint32_t motion(uint32_t k) const { return car_block_at(at, human, CAR_MOTION) + k; }
    uint32_t stats(uint32_t k) const { return car_block_at(at, human, CAR_STATS) + k; }
    uint32_t ctl(uint32_t k) const { return car_block_at(at, human, CAR_CONTROLS) + k; }
    // The position is three signed words at +32 of the motion block, stored as their unsigned
    // pattern.
    void place(int32_t x, int32_t y, int32_t z) const
    {
        g_wr32(motion(32), uint32_t(x));
        g_wr32(motion(32 + 4), uint32_t(y));
        g_wr32(motion(32 + 8), uint32_t(z));
    }
    // Health is a 32-bit word and its base a 16-bit one. The damage display weighs the first
    // against the second, so a test of it must set both.
    void health(int32_t h, int16_t base = 100) const
    {
        g_wr32(stats(160), uint32_t(h));
        g_wr16(stats(58), uint16_t(base));
    }
};

// Three human cars can be addressed although the fixture starts with two; the extra one is for
// rounds in which several cars are left after a wreck.
const car_at HUMAN[3] = {{car_human_at(0), true}, {car_human_at(1), true}, {car_human_at(2), true}};
const car_at AI[2] = {{car_ai_at(0), false}, {car_ai_at(1), false}};

// Two human and two computer cars, healthy and at rest, in game mode 1.
struct World : kit::guest_process {
    kit::call_log log;
    // What a recorded function returns, by name; a name not listed returns 0. Ticks start at 1
    // because a frame of 0 ticks skips work such as the speed readout.
    std::map<std::string, uint32_t> replies{{"en2_frame_get_ticks60", 1}};

    World()
    {
        bind({rt_bind_match_mt2_world});
        kit::stand_in_world_callees(log);
        // The table is looked up at each call, so a test can change a reply between two frames
        // without installing a new handler.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) {
            auto it = replies.find(name);
            return it == replies.end() ? 0u : it->second;
        };
        g_wr32(MODE, 1);
        humans(2);
        g_wr32(CAR_AI_COUNT, 2);
        for (uint32_t j = 0; j < 2; j++) {
            g_wr32(AI_OBJECTS + 4 * j, OBJECTS + 0x200 + 0x100 * j);
            AI[j].health(100);
            g_wr8(AI[j].at + 50, 1); // engine sound on
        }
        // Slots 0 and 1 are human cars 0 and 1, slots 2 and 3 computer cars 0 and 1. The pair
        // tables are indexed by these slots, not by car number.
        g_wr32(SLOT_COUNT, 4);
        const uint8_t kinds[4] = {0, 0, 1, 1};
        for (uint32_t s = 0; s < 4; s++) {
            g_wr8(SLOT_KIND + s, kinds[s]);
            g_wr32(SLOT_CAR + 4 * s, s % 2);
        }
    }
    // Sets the count and gives the first n cars a scene object and full health; n may be at most
    // 3, the size of HUMAN. Call it before wrecking a car, as it restores the health, but it
    // leaves wreck flags as they are.
    void humans(uint32_t n)
    {
        g_wr32(CAR_HUMAN_COUNT, n);
        for (uint32_t i = 0; i < n; i++) {
            g_wr32(HUMAN_OBJECTS + 4 * i, OBJECTS + 0x100 * i);
            HUMAN[i].health(100);
        }
    }
    void run() { rt_call(WORLD_UPDATE, nullptr, 0); }
    // Counts by prefix, so a name that begins another name counts both. Add the opening bracket to
    // match one function alone.
    int count(const std::string& prefix) const { return int(log.starting(prefix).size()); }
};

// The seventy game functions the world step calls, by their row, the table
// whole.
TEST(WorldStepLayout, TheCalleeRowsWhole)
{
    // The position in the table is what identifies a callee. 0x493038 stands at both 54 and 60, so
    // the repeated row must stay or the later ones would move.
    const uint32_t rows[70] = {
        0x474508, 0x45606c, 0x472b70, 0x417734, 0x4225a0, 0x436f60, 0x436f80, 0x436f98, 0x415f00, 0x48ce88,
        0x4632b0, 0x473254, 0x463f78, 0x473534, 0x437850, 0x47068c, 0x4899c2, 0x436a40, 0x45b5f0, 0x453c00,
        0x453c38, 0x451058, 0x45a39c, 0x46ca68, 0x4632d4, 0x4327fc, 0x432838, 0x4931d4, 0x48caec, 0x46cc54,
        0x43cdc0, 0x494c5c, 0x45c56c, 0x45c350, 0x493694, 0x422e08, 0x46f918, 0x4325c8, 0x43a6d8, 0x438320,
        0x421920, 0x46f898, 0x44df10, 0x4498d8, 0x49cec0, 0x419604, 0x41f40c, 0x41fc3c, 0x42026c, 0x48b5a0,
        0x48b71c, 0x48c9f4, 0x46fc04, 0x46fcb0, 0x493038, 0x46fca8, 0x46fca0, 0x46f8b0, 0x46f94c, 0x46f958,
        0x493038, 0x44a59c, 0x44ad14, 0x44bb18, 0x44bbe4, 0x44bd3c, 0x44cee0, 0x44d1f4, 0x45450c, 0x455050};
    // Stops the test here if the table has another length, before the loop indexes it.
    ASSERT_EQ(WORLD_CALLBACKS, 70);
    for (int i = 0; i < 70; i++)
        EXPECT_EQ(WORLD_CALLEE_ADDRESSES[i], rows[i]) << i;
}

// The match block and the words the world step reads and writes, pinned
// whole.
TEST(WorldStepLayout, TheMatchBlockWordsWhole)
{
    // The block ends right after its last word: NET_START_FRAMES at 0x50e0f8 plus 4 is 0x50e0fc.
    // The pair tables are sized for SLOTS_MAX in both directions: from PAIR_OFFSETS to
    // PAIR_CHANGES are 2700 bytes, 15 * 15 pairs of 12 bytes.
    const std::pair<int64_t, int64_t> fields[] = {
        {WORLD_MATCH_BLOCK, 0x502f00}, {WORLD_MATCH_BLOCK_SIZE, 0x50e0fc - 0x502f00}, {WORLD_VIEW_LATCH, 0x4e7420},
        {ROUND_OVER, 0x502f78}, {FRESH_START, 0x502f80}, {CHASE_CAR, 0x502f8c}, {WATCHED_AI, 0x502f90},
        {NO_AI_EVENT, 0x502f94}, {DEMO, 0x502f9c}, {MODE, 0x502fa4}, {DEMO_WATCH, 0x502fac}, {DEMO_RESPAWN, 0x502fb0},
        {DEMO_VIEWER, 0x502fd8}, {SLOT_KIND, 0x502fdc}, {SLOT_CAR, 0x502fec}, {SLOT_COUNT, 0x503084},
        {HUMAN_OBJECTS, 0x503088}, {HUMAN_SLOTS, 0x507570}, {SPEED_READOUT, 0x5075c0}, {AI_OBJECTS, 0x5075e8},
        {AI_SLOTS, 0x50c28c}, {AI_ALIVE, 0x50c2b4}, {BOSS_SECOND_LIFE, 0x50c2c0}, {PAIR_OFFSETS, 0x50c2c8},
        {PAIR_CHANGES, 0x50cd54}, {PAIR_UNITS, 0x50d0d8}, {PAIR_BEARINGS, 0x50db64}, {PAIR_DISTANCES, 0x50dd28},
        {HUMANS_ALIVE, 0x50e0b0}, {NET_START, 0x50e0f4}, {NET_START_FRAMES, 0x50e0f8}, {SLOTS_MAX, 15},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(World, PosesGoIntoTheSceneObjects)
{
    HUMAN[1].place(-5, 7, 300);
    // Angles lose their upper half on the way into the scene object: 0x12345 arrives as 0x2345 and
    // 0xfffffff0 as 0xfff0. Positions keep all 32 bits, so -5 survives with its sign.
    g_wr32(HUMAN[1].motion(44), 0x12345);
    g_wr32(HUMAN[1].motion(44 + 4), 0xfffffff0);
    g_wr32(HUMAN[1].motion(44 + 8), 0x800);
    AI[0].place(11, 12, 13);
    g_wr32(AI[0].motion(44 + 8), 0x30400);
    run();
    const uint32_t s1 = OBJECTS + 0x100, a0 = OBJECTS + 0x200;
    EXPECT_EQ(g_rd16(s1 + 224), 0x2345);
    EXPECT_EQ(g_rd16(s1 + 226), 0xfff0);
    EXPECT_EQ(g_rd16(s1 + 228), 0x800);
    EXPECT_EQ(int32_t(g_rd32(s1 + 232)), -5);
    EXPECT_EQ(g_rd32(s1 + 236), 7u);
    EXPECT_EQ(g_rd32(s1 + 240), 300u);
    EXPECT_EQ(g_rd16(a0 + 228), 0x400);
    EXPECT_EQ(g_rd32(a0 + 240), 13u);
    const std::vector<std::string> copies = log.starting("copy_words");
    // The copies come in car order, humans first: entry 0 is human car 0, 1 is human car 1 and 2
    // is computer car 0. The source offset differs by kind, 1860 against 1928.
    ASSERT_GE(copies.size(), 4u);
    EXPECT_EQ(copies[1], kit::call_line("copy_words", {s1 + 176, HUMAN[1].at + 1860, 12}));
    EXPECT_EQ(copies[2], kit::call_line("copy_words", {a0 + 176, AI[0].at + 1928, 12}));
}

TEST_F(World, AHumanLoopEndsAtAMissingSceneObject)
{
    // Only the first object is cleared, yet neither human car is updated: the loop stops there
    // instead of skipping one car. The computer cars have their own loop and still run.
    g_wr32(HUMAN_OBJECTS, 0);
    run();
    EXPECT_EQ(count("car_player_update"), 0);
    EXPECT_EQ(count("ai_car_update"), 2);
}

TEST_F(World, TheCarPairTablesHoldOffsetsBearingsAndDistances)
{
    // Human car 0 stays at the origin, so the offsets from slot 0 are simply the other cars'
    // positions. From slot 1 to slot 2 the offset is (-300, -400, -1200), whose squares add up to
    // 1690000, giving the distance 1300.
    HUMAN[1].place(300, 400, 0);
    AI[0].place(0, 0, -1200);
    AI[1].place(40000, 40000, 0); // its squared distance wraps below 0
    // A fixed angle makes the bearing change easy to check: slot 0 had 400 towards slot 1 and now
    // gets 1000, so the change stored is 600.
    replies["math_atan2"] = 1000;
    g_wr16(PAIR_BEARINGS + 2, 400);
    // The distance of slot 0 to itself. The marker must survive, since a car is not paired with
    // itself.
    g_wr32(PAIR_DISTANCES, 0x77);
    run();
    // The first index is the car looked from, the second the car looked at. A row has 15 targets,
    // hence 180 bytes of offsets or 60 of distances.
    auto off = [](uint32_t s, uint32_t t, uint32_t k) { return int32_t(g_rd32(PAIR_OFFSETS + 180 * s + 12 * t + 4 * k)); };
    auto dist = [](uint32_t s, uint32_t t) { return int32_t(g_rd32(PAIR_DISTANCES + 60 * s + 4 * t)); };
    EXPECT_EQ(off(0, 1, 0), 300);
    EXPECT_EQ(off(1, 0, 1), -400);
    EXPECT_EQ(off(1, 2, 2), -1200);
    EXPECT_EQ(dist(0, 1), 500);
    EXPECT_EQ(dist(1, 0), 500);
    EXPECT_EQ(dist(1, 2), 1300);
    // 40000 squared twice is 3200000000, which is negative as a signed 32-bit number, and such a
    // distance is stored as 0.
    EXPECT_EQ(dist(0, 3), 0);
    EXPECT_EQ(dist(0, 0), 0x77);
    EXPECT_EQ(int32_t(g_rd32(PAIR_CHANGES + 4)), 600);
    EXPECT_EQ(int16_t(g_rd16(PAIR_BEARINGS + 2)), 1000);
    // Four slots make 4 * 3 ordered pairs, each normalized once from the offset table into the
    // unit table.
    EXPECT_EQ(count("vec_normalize_4096"), 12);
    EXPECT_EQ(log.starting("vec_normalize_4096")[0], kit::call_line("vec_normalize_4096", {PAIR_OFFSETS + 12, PAIR_UNITS + 12}));
}

// A slot naming a car past its table has no car: it stands at the origin,
// whatever lies where such a record would be.
TEST_F(World, ASlotPastTheCarTableStandsAtTheOrigin)
{
    // The human table has eight records of 2200 bytes, so 8 is the first index past it.
    g_wr32(SLOT_CAR, 8);
    // Plants a value inside the memory a ninth record would take. The offset of 300 to car 1 shows
    // that the origin was used instead, and 300 and 400 give the distance 500.
    g_wr32(0x5030a8 + 2200 * 8 + 1764, 5000);
    HUMAN[1].place(300, 400, 0);
    run();
    EXPECT_EQ(int32_t(g_rd32(PAIR_OFFSETS + 12)), 300);
    EXPECT_EQ(int32_t(g_rd32(PAIR_DISTANCES + 4)), 500);
}

TEST_F(World, ADestroyedHumanCarSchedulesTheEventOfItsGameMode)
{
    struct row {
        int32_t mode;
        uint32_t humans, slot;
        uint8_t short_delay;
        std::vector<std::string> events;
    };
    // The mode picks the event, and in mode 4 the wrecked car does too: car 0 gives 4, car 1 gives
    // 3. Delays are logged in hex, 1a4 for 420 ticks and d2 for 210, the shorter one chosen by the
    // byte at controls +36. Mode 6 with three cars schedules nothing, as two are still running.
    const std::vector<row> rows = {
        {1, 2, 0, 0, {"rtScheduleEvent(1,1a4)"}}, {1, 2, 1, 1, {"rtScheduleEvent(1,d2)"}},
        {4, 2, 0, 0, {"rtScheduleEvent(4,1a4)"}}, {4, 2, 1, 0, {"rtScheduleEvent(3,1a4)"}},
        {5, 2, 1, 0, {"rtScheduleEvent(8,1a4)"}}, {6, 3, 1, 0, {}},
        {7, 2, 1, 0, {}}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.slot);
        log.lines.clear();
        g_wr32(MODE, uint32_t(r.mode));
        g_wr32(ROUND_OVER, 0);
        humans(r.humans);
        // The rows share one guest memory, so the wreck flag, the delay choice and the damage
        // state of the row before are cleared on all three cars.
        for (const car_at& c : HUMAN) {
            g_wr8(c.ctl(0), 0);
            g_wr8(c.ctl(36), 0);
            g_wr8(c.stats(5), 0);
        }
        g_wr8(FRESH_START + r.slot, 0);
        const car_at& c = HUMAN[r.slot];
        // Set after humans(), which would put the health back to 100. The delay byte likewise has
        // to follow the loop that clears it.
        c.health(0);
        g_wr8(c.ctl(36), r.short_delay);
        run();
        EXPECT_EQ(log.starting("rtScheduleEvent"), r.events);
        EXPECT_EQ(g_rd32(ROUND_OVER), r.events.empty() ? 0u : 1u);
        EXPECT_EQ(log.starting("carDestroyed"), std::vector<std::string>{kit::call_line("carDestroyed", {c.at, 1})});
        // This flag marks the car as wrecked. The health is still 0 in the second frame, so the
        // flag is what keeps the car from being destroyed again.
        EXPECT_EQ(g_rd8(c.ctl(0)), 1);
        EXPECT_EQ(g_rd8(FRESH_START + r.slot), 1);
        // A wreck is destroyed once.
        log.lines.clear();
        run();
        EXPECT_EQ(count("carDestroyed"), 0);
    }
}

// A round of the last-car modes (5, 6 and above 7) with one human car or
// none, its rivals gone before it began, ends as one whose last rival is
// destroyed: once, 420 ticks on. Other modes, two cars and a round already
// over go on as they were.
TEST_F(World, ALastCarRoundOfOneCarEndsOnce)
{
    struct row {
        int32_t mode;
        uint32_t humans, over;
        std::vector<std::string> events;
    };
    // All the cars are healthy, so an event here comes from the mode and the number of human cars
    // and not from a wreck in the frame.
    const std::vector<row> rows = {
        {5, 1, 0, {"rtScheduleEvent(8,1a4)"}}, {6, 1, 0, {"rtScheduleEvent(8,1a4)"}},
        {9, 0, 0, {"rtScheduleEvent(8,1a4)"}}, {7, 1, 0, {}}, {4, 1, 0, {}}, {1, 1, 0, {}}, {5, 2, 0, {}},
        {6, 1, 1, {}}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.humans << " " << r.over);
        log.lines.clear();
        g_wr32(MODE, uint32_t(r.mode));
        g_wr32(ROUND_OVER, r.over);
        humans(r.humans);
        run();
        EXPECT_EQ(log.starting("rtScheduleEvent"), r.events);
        // Without an event the word keeps the value the row gave it, which is 1 in the last row.
        EXPECT_EQ(g_rd32(ROUND_OVER), r.events.empty() ? r.over : 1u);
        log.lines.clear();
        run();
        EXPECT_EQ(count("rtScheduleEvent"), 0);
    }
}

TEST_F(World, TheDamageDisplayFollowsTheHealthAndAZeroBaseChangesNothing)
{
    struct row {
        int32_t health;
        int16_t base;
        uint8_t state;
        std::vector<std::string> calls; // the display's calls, smoke included
    };
    const uint32_t id = 32, pos = HUMAN[1].motion(32);
    // The display has three choices: of a base of 100, a health of 50 picks 0, 40 picks 1 and 12
    // picks 2. 13 with state 1 makes no call, so the step to choice 2 lies between 13 and 12. With
    // a base of 0 the same health and state as in the first row make no call at all.
    const std::vector<row> rows = {
        {50, 100, 1, {"objRegistryChoiceState(20,0,0)", "carBodyObjectShow(20)", kit::call_line("fx_smoke_small", {pos})}},
        {40, 100, 0, {"objRegistryChoiceState(20,1,0)", kit::call_line("fx_smoke_small", {pos})}},
        {12, 100, 4, {"objRegistryChoiceState(20,2,0)"}},
        {13, 100, 1, {}},
        {50, 0, 1, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.health);
        log.lines.clear();
        HUMAN[1].health(r.health, r.base);
        g_wr16(HUMAN[1].at + 144, id);
        g_wr8(HUMAN[1].stats(5), r.state);
        run();
        // Gathered in one list so that the order between the three kinds of call is checked as
        // well, which separate searches of the log would lose.
        std::vector<std::string> got;
        for (const std::string& l : log.lines)
            if (l.starts_with("objRegistry") || l.starts_with("carBody") || l.starts_with("fx_smoke"))
                got.push_back(l);
        EXPECT_EQ(got, r.calls);
    }
}

TEST_F(World, NoComputerCarLeftEndsTheRoundOnce)
{
    // A health of exactly 0 and one below it both count as gone, and with neither car alive event
    // 3 is due in 420 ticks.
    AI[0].health(0);
    AI[1].health(-3);
    run();
    EXPECT_EQ(log.starting("rtScheduleEvent"), std::vector<std::string>{"rtScheduleEvent(3,1a4)"});
    EXPECT_EQ(g_rd32(ROUND_OVER), 1u);
    EXPECT_EQ(g_rd32(AI_ALIVE), 0u);
    log.lines.clear();
    run();
    EXPECT_EQ(count("rtScheduleEvent"), 0);
}

TEST_F(World, AFrameOfNoTicksKeepsTheSpeedReadout)
{
    g_wr32(SPEED_READOUT, 7);
    // The speed is the upper 16 bits of the word at motion +8, so only those are written.
    g_wr16(HUMAN[0].motion(8 + 2), 3200);
    replies["en2_frame_get_ticks60"] = 0;
    run();
    EXPECT_EQ(g_rd32(SPEED_READOUT), 7u);
    // The same state with one tick now moves the readout. The target is 10000 / 19 = 526, 20e in
    // hex, and the step starts from the 7 that the first frame left.
    replies["en2_frame_get_ticks60"] = 1;
    run();
    // 3200 / 32 = 100 units a tick gives a target of 100 * 100 / 19.
    EXPECT_EQ(log.starting("math_angle_step").front(), "math_angle_step(7,20e,d)");
}

TEST_F(World, TheBossTakesItsSecondLifeOnceAndEndsTheRoundAtOnce)
{
    // The second life depends on the match state as well as on the car: event type 8, a single
    // computer car, and type 240 in the word at +48.
    replies["game_get_event_type"] = 8;
    g_wr32(CAR_AI_COUNT, 1);
    g_wr16(AI[0].at + 48, 240);
    AI[0].health(0);
    // Placed outside the area the revived car is held in: x comes back from 12000 to 9600, and z
    // is raised from -50 to 480.
    AI[0].place(12000, 0, -50);
    g_wr8(AI[0].ctl(0), 1);
    run();
    EXPECT_EQ(log.starting("rtScheduleEvent"), std::vector<std::string>{"rtScheduleEvent(3,0)"});
    EXPECT_EQ(log.starting("carStatsBossPreset"), std::vector<std::string>{"carStatsBossPreset(507af8)"});
    EXPECT_EQ(g_rd32(BOSS_SECOND_LIFE), 1u);
    // The wreck flag has to be cleared with the revival, or the second wreck would go unnoticed.
    EXPECT_EQ(g_rd8(AI[0].ctl(0)), 0);
    EXPECT_EQ(g_rd32(AI[0].motion(32)), 9600u);
    EXPECT_EQ(g_rd32(AI[0].motion(32 + 8)), 480u);
    // The event with no delay does not mark the round as over, which leaves the second wreck free
    // to do so.
    EXPECT_EQ(g_rd32(ROUND_OVER), 0u);
    // Wrecked again, it ends the round after the shorter delay.
    log.lines.clear();
    // The health is still 0, as the recorded preset does not refill it, so the car is wrecked
    // again without further set-up. BOSS_SECOND_LIFE is now 1 and rules out another revival.
    run();
    EXPECT_EQ(log.starting("rtScheduleEvent"), std::vector<std::string>{"rtScheduleEvent(3,d2)"});
    EXPECT_EQ(count("carStatsBossPreset"), 0);
    EXPECT_EQ(g_rd32(ROUND_OVER), 1u);
}

TEST_F(World, TheDemoMovesItsCameraOnAndEndsOnAnyInput)
{
    g_wr8(DEMO, 1);
    // Each frame adds 100 ticks to the demo's counters. Three frames only reach 300, so the camera
    // moves on in the fourth.
    replies["en2_frame_get_ticks60"] = 100;
    for (int k = 0; k < 4; k++)
        run();
    EXPECT_EQ(count("demoWatchNextAiCar"), 1); // past 300 ticks of watching
    EXPECT_EQ(count("ai_cars_respawn"), 0);
    // These three frames bring the respawn counter from 400 to 700. The limit must be passed and
    // not just met, so it fires in the seventh frame and starts again from 0.
    for (int k = 0; k < 3; k++)
        run();
    EXPECT_EQ(count("ai_cars_respawn"), 1); // past 600 ticks
    EXPECT_EQ(g_rd32(DEMO_RESPAWN), 0u);
    EXPECT_EQ(count("rtScheduleEvent"), 0);
    // Any input schedules event 1 without delay; until now the reply was 0 and no event was
    // logged.
    replies["en2_timer_check_timeout"] = 0x101;
    run();
    EXPECT_EQ(log.starting("rtScheduleEvent"), std::vector<std::string>{"rtScheduleEvent(1,0)"});
}

TEST_F(World, AViewKeyActsOnceUntilNoKeyIsDown)
{
    // Untouched memory would leave both cars with number 0, and both would then answer the key.
    g_wr16(HUMAN[1].at, 1); // car numbers: only car 0 takes view keys
    g_wr32(0x4e7420, 1);
    g_wr8(HUMAN[0].at + 262, 4);
    g_wr8(HUMAN[0].at + 211, 2); // a step forward from the last mode wraps to 2
    run();
    // The key byte is still set in the second frame, but the first one dropped the latch, so a
    // single call is logged for both.
    run();
    EXPECT_EQ(log.starting("car_set_view_mode"), std::vector<std::string>{kit::call_line("car_set_view_mode", {HUMAN[0].at, 2})});
    // A frame with the key released arms the latch again.
    g_wr8(HUMAN[0].at + 211, 0);
    run();
    EXPECT_EQ(g_rd32(0x4e7420), 1u);
    // The recorded car_set_view_mode changes nothing, so the mode at +262 is still 4 and asking
    // for 4 is no change.
    g_wr8(HUMAN[0].at + 212, 4); // the mode it has already: cleared, nothing called
    run();
    EXPECT_EQ(count("car_set_view_mode"), 1);
    EXPECT_EQ(g_rd8(HUMAN[0].at + 212), 0);
}

// The display keys fire in the order +214, +215, +226, each only while the
// latch is armed.
TEST_F(World, TheDisplayKeysFireTheirToggleInOrder)
{
    struct row {
        uint8_t a, b, cycle;
        std::vector<std::string> calls;
    };
    // When several keys are down the first in the order wins and the others do nothing in that
    // frame: all three together give toggle_a alone.
    const std::vector<row> rows = {
        {1, 0, 0, {"toggle_a()"}}, {0, 1, 0, {"toggle_b()"}}, {0, 0, 1, {"cycle()"}},
        {1, 1, 1, {"toggle_a()"}}, {0, 1, 1, {"toggle_b()"}}, {0, 0, 0, {}}};
    g_wr16(HUMAN[1].at, 1);
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.a) << int(r.b) << int(r.cycle));
        log.lines.clear();
        // Armed for each row, since the key that fired in the row before dropped it.
        g_wr32(0x4e7420, 1);
        g_wr8(HUMAN[0].at + 214, r.a);
        g_wr8(HUMAN[0].at + 215, r.b);
        g_wr8(HUMAN[0].at + 226, r.cycle);
        run();
        std::vector<std::string> got;
        for (const std::string& l : log.lines)
            if (l.starts_with("toggle_") || l.starts_with("cycle"))
                got.push_back(l);
        EXPECT_EQ(got, r.calls);
        // A frame without a key leaves the latch armed; one that fired leaves it at 0.
        EXPECT_EQ(g_rd32(0x4e7420), r.calls.empty() ? 1u : 0u);
    }
}

// Each human car of a frame counts one frame of the network start; the word
// clears when the count passes 5, and only then does car 0 exchange its state.
TEST_F(World, TheNetworkStartHoldsTheExchangeForFiveFrames)
{
    // One human car means one count per frame, which keeps the arithmetic below to single steps.
    humans(1);
    replies["net_is_multiplayer"] = 1;
    g_wr32(NET_START, 1);
    // Starting at 4, the first frame gives 5, which does not pass the limit, so the start word
    // stays set. The second gives 6 and clears it.
    g_wr32(NET_START_FRAMES, 4);
    run();
    EXPECT_EQ(g_rd32(NET_START_FRAMES), 5u);
    EXPECT_EQ(g_rd32(NET_START), 1u);
    run();
    EXPECT_EQ(g_rd32(NET_START_FRAMES), 6u);
    EXPECT_EQ(g_rd32(NET_START), 0u);
    // The frame that clears the start word does not exchange yet; the first snapshot is taken in
    // the frame after.
    EXPECT_EQ(count("car_net_state_snapshot"), 0);
    run();
    EXPECT_EQ(log.starting("car_net_state_snapshot"),
              std::vector<std::string>{kit::call_line("car_net_state_snapshot", {HUMAN[0].at, 1})});
}

// What a call with a vector gets: its words, the vector in place of the word
// that carries it.
struct vector_call {
    // The address of the vector is left out of the words, so two calls are equal when the vectors
    // hold the same numbers, wherever they lie.
    std::vector<uint32_t> words;
    int32_t vec[3];
    bool operator==(const vector_call& o) const
    {
        return words == o.words && vec[0] == o.vec[0] && vec[1] == o.vec[1] && vec[2] == o.vec[2];
    }
};
// Lets a failed comparison print its calls: the words in hex, as in the log, and the vector in
// decimal. It stands in the namespace of the type so that the test library finds it, and it leaves
// the stream in decimal.
std::ostream& operator<<(std::ostream& o, const vector_call& c)
{
    for (uint32_t w : c.words)
        o << std::hex << w << ",";
    return o << " (" << std::dec << c.vec[0] << "," << c.vec[1] << "," << c.vec[2] << ")";
}

// Every blip of the radar goes with its offset from the viewing car, the
// viewer's heading and the view: car 0 on view 1 against car 1, every other
// car on view 0 against car 0, and in game mode 2 the computer cars also on
// view 1 against car 1.
TEST_F(World, TheRadarShowsEachCarAgainstItsViewer)
{
    std::vector<vector_call> blips;
    // Replaces the fixture's handler, so it has to end with the same lookup in replies. The vector
    // is read during the call, since the caller may reuse that memory before the frame is over.
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) {
        if (name == "radar_blip" && w.size() == 4) {
            vector_call c{{w[0], w[2], w[3]}, {0, 0, 0}};
            // Reads through the word only if it is high enough to be a guest address; otherwise
            // the vector stays at zero and the comparison fails instead of the read.
            if (w[1] >= 0x400000)
                for (uint32_t k = 0; k < 3; k++)
                    c.vec[k] = int32_t(g_rd32(w[1] + 4 * k));
            blips.push_back(c);
        }
        auto it = replies.find(name);
        return it == replies.end() ? 0u : it->second;
    };
    replies["crt_rand"] = 5; // the blip far above is shown
    const car_at cars[4] = {HUMAN[0], HUMAN[1], AI[0], AI[1]};
    const int32_t at[4][3] = {{100, 200, 50}, {30, 20, 10}, {100, 0, 500}, {-1000, 0, 0}};
    const uint16_t id[4] = {16, 32, 48, 64};
    for (int k = 0; k < 4; k++) {
        cars[k].place(at[k][0], at[k][1], at[k][2]);
        // The number that identifies a car on the radar lies at +144 in a human record and at +48
        // in a computer one.
        g_wr16(cars[k].at + (cars[k].human ? 144 : 48), id[k]);
    }
    // Different headings show whose was passed: a blip seen from car 0 carries 0x111, one seen
    // from car 1 carries 0x222.
    g_wr32(HUMAN[0].motion(44 + 8), 0x111);
    g_wr32(HUMAN[1].motion(44 + 8), 0x222);
    struct row {
        int32_t mode;
        std::vector<vector_call> blips;
    };
    // An offset is the car's position less the viewer's. Car 0 seen from car 1 is (100 - 30, 200 -
    // 20, 50 - 10) = (70, 180, 40). The calls are listed in the order they are made, so in mode 2
    // the two views of a computer car stand next to each other.
    const std::vector<row> rows = {
        {1,
         {{{16, 0x222, 1}, {70, 180, 40}},
          {{32, 0x111, 0}, {-70, -180, -40}},
          {{48, 0x111, 0}, {0, -200, 450}},
          {{64, 0x111, 0}, {-1100, -200, -50}}}},
        {2,
         {{{16, 0x222, 1}, {70, 180, 40}},
          {{32, 0x111, 0}, {-70, -180, -40}},
          {{48, 0x111, 0}, {0, -200, 450}},
          {{48, 0x222, 1}, {70, -20, 490}},
          {{64, 0x111, 0}, {-1100, -200, -50}},
          {{64, 0x222, 1}, {-1030, -20, -10}}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        blips.clear();
        g_wr32(MODE, uint32_t(r.mode));
        run();
        EXPECT_EQ(blips, r.blips);
    }
}

// The viewer stands at the car itself outside the demo; in the demo at the
// watched computer car, or at car 0's chase-camera position.
TEST_F(World, TheViewerStandsAtTheCarOrWhereTheDemoLooks)
{
    std::vector<vector_call> views;
    // Keeps each viewer position as it is when passed, together with the view number, and then
    // answers from replies as the fixture does.
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) {
        if (name == "view_set_viewer_pos" && w.size() == 2) {
            vector_call c{{w[1]}, {0, 0, 0}};
            if (w[0] >= 0x400000)
                for (uint32_t k = 0; k < 3; k++)
                    c.vec[k] = int32_t(g_rd32(w[0] + 4 * k));
            views.push_back(c);
        }
        auto it = replies.find(name);
        return it == replies.end() ? 0u : it->second;
    };
    // With a single human car each frame sets one viewer, so a row expects exactly one call.
    humans(1);
    HUMAN[0].place(11, -22, 33);
    // The chase camera's x and y, two words at +20 and +24 of the car record.
    g_wr32(HUMAN[0].at + 20, 444);
    g_wr32(HUMAN[0].at + 24, uint32_t(-555));
    AI[1].place(-700, 800, 90);
    g_wr32(WATCHED_AI, 1);
    struct row {
        uint8_t demo;
        uint32_t viewer;
        vector_call view;
    };
    // The height is passed as 0 in all three cases, although the cars stand at 33 and 90.
    const std::vector<row> rows = {
        {0, 0, {{0}, {11, -22, 0}}}, {1, 0, {{0}, {-700, 800, 0}}}, {1, 1, {{0}, {444, -555, 0}}}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.demo) << r.viewer);
        views.clear();
        g_wr8(DEMO, r.demo);
        g_wr32(DEMO_VIEWER, r.viewer);
        run();
        EXPECT_EQ(views, std::vector<vector_call>{r.view});
    }
}

// One pass ranks every computer car, the first included, by the other cars
// nearer to their targets.
TEST_F(World, EveryComputerCarIsRankedByTheCarsNearerToTheirTargets)
{
    // The word at +40 is the distance to the target and the one at +10 the rank. Car 0 at 500 has
    // one car nearer than itself and gets 1; car 1 at 100 has none and gets 0.
    g_wr32(AI[0].at + 40, 500);
    g_wr32(AI[1].at + 40, 100);
    // Both ranks start from 7, a value no ranking of two cars can give, so an untouched rank would
    // show.
    g_wr16(AI[0].at + 10, 7);
    g_wr16(AI[1].at + 10, 7);
    run();
    EXPECT_EQ(g_rd16(AI[0].at + 10), 1);
    EXPECT_EQ(g_rd16(AI[1].at + 10), 0);
}

// A computer car wrecked or with its engine silenced has its engine loop
// stopped, by its car number.
TEST_F(World, ASilencedOrWreckedComputerCarStopsItsEngineLoop)
{
    struct row {
        uint8_t engine[2], wreck[2];
        std::vector<std::string> stops;
    };
    // An engine byte of 0 and a wreck flag of 1 have the same effect. The loop is named by the car
    // number set below, 3 for the first car and 4 for the second.
    const std::vector<row> rows = {
        {{1, 1}, {0, 0}, {}},
        {{1, 0}, {0, 0}, {"sound_loop_stop(9,4)"}},
        {{0, 1}, {0, 0}, {"sound_loop_stop(9,3)"}},
        {{1, 1}, {0, 1}, {"sound_loop_stop(9,4)"}}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.engine[0]) << int(r.engine[1]) << int(r.wreck[1]));
        log.lines.clear();
        for (uint32_t j = 0; j < 2; j++) {
            g_wr16(AI[j].at + 4, uint16_t(3 + j));
            g_wr8(AI[j].at + 50, r.engine[j]);
            g_wr8(AI[j].ctl(0), r.wreck[j]);
        }
        run();
        EXPECT_EQ(log.starting("sound_loop_stop"), r.stops);
    }
}

// A silenced computer car stops its type's engine sound; a type without one
// stops the sound of the silenced car before it, or nothing.
TEST_F(World, ASilencedComputerCarStopsItsTypesEngineSound)
{
    const auto stop = [](uint32_t sound) { return kit::call_line("sound_stop", {sound}); };
    struct row {
        uint16_t type[2];
        uint8_t engine[2];
        std::vector<std::string> stops;
    };
    // Types 32 to 208 in steps of 16 follow a rule, 36 + (type - 32) / 8, so 208 gives 58. Types
    // 16 and 224 have sounds of their own, and 40 and 240 have none. In the last row both cars are
    // silenced: type 32 stops 36, and type 40 after it stops 36 once more.
    const std::vector<row> rows = {
        {{16, 16}, {0, 1}, {stop(60)}},  {{32, 16}, {0, 1}, {stop(36)}},
        {{48, 16}, {0, 1}, {stop(38)}},  {{64, 16}, {0, 1}, {stop(40)}},
        {{80, 16}, {0, 1}, {stop(42)}},  {{96, 16}, {0, 1}, {stop(44)}},
        {{112, 16}, {0, 1}, {stop(46)}}, {{128, 16}, {0, 1}, {stop(48)}},
        {{144, 16}, {0, 1}, {stop(50)}}, {{160, 16}, {0, 1}, {stop(52)}},
        {{176, 16}, {0, 1}, {stop(54)}}, {{192, 16}, {0, 1}, {stop(56)}},
        {{208, 16}, {0, 1}, {stop(58)}}, {{224, 16}, {0, 1}, {stop(65)}},
        {{40, 16}, {0, 1}, {}},
        {{240, 16}, {0, 1}, {}},
        {{32, 40}, {0, 0}, {stop(36), stop(36)}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type[0] << " " << r.type[1]);
        log.lines.clear();
        for (uint32_t j = 0; j < 2; j++) {
            g_wr16(AI[j].at + 48, r.type[j]);
            g_wr8(AI[j].at + 50, r.engine[j]);
        }
        run();
        // The bracket is part of the search so that longer names beginning with sound_stop are not
        // counted.
        EXPECT_EQ(log.starting("sound_stop("), r.stops);
    }
}

TEST(WorldIsqrt, RoundsDown)
{
    // The cases sit on both sides of a perfect square, 250000 giving 500 and 249999 giving 499,
    // and at the top of the signed and unsigned ranges. 65535 for 0xffffffff shows that the
    // argument is taken as unsigned.
    for (const auto& [v, r] : std::vector<std::pair<uint32_t, uint32_t>>{
             {0, 0}, {1, 1}, {3, 1}, {4, 2}, {250000, 500}, {249999, 499}, {0x7fffffff, 46340}, {0xffffffff, 65535}})
        EXPECT_EQ(world_isqrt(v), r) << v;
}

} // namespace
} // namespace world_step_test
