#include "game/cars/car_record.h"
#include "game/cars/spawn.h"
#include "game/cars/stats.h"
#include "game/cars/type_stats.h"
#include "game/terrain/ground_probes.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "kit/host.h"
#include "kit/signed_fields.h"
#include "kit/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

void rt_bind_car();
void rt_bind_game();
void rt_bind_helpers();

namespace spawn_test {
namespace {

// Guest addresses, handed to rt_call to run the bound routine found there.
constexpr uint32_t STATS_INIT = 0x43846c, SPAWN_PLAYER = 0x437ac4;

// Googletest builds a new fixture for each test, so the log and the queued picks start empty each
// time.
struct CarSpawn : kit::guest_process {
    kit::call_log log;
    kit::terrain terrain;
    std::vector<int32_t> picks; // the start points spawn_pick hands out, in turn
    CarSpawn()
    {
        write_data(kit::car_stats_image());
        bind({rt_bind_car, rt_bind_game});
        for (const auto& [a, name] : std::vector<std::pair<uint32_t, const char*>>{
                 {0x4632b0, "net_is_multiplayer"}, {0x453ed0, "scene_rotate_b"}, {0x453f10, "scene_rotate_a"},
                 {0x4225a0, "car_set_view_mode"}})
            log.stand_in(a, name);
        log.stand_in_over(0x43289c, "spawn_pick"); // the spawn's own choices are what is tested
        // Names other than spawn_pick are answered with 0, and so is spawn_pick once the queue has
        // run dry. A test that queues nothing therefore gets start point 0 from a pick.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name != "spawn_pick" || picks.empty())
                return 0;
            const int32_t n = picks.front();
            // Each answer leaves the queue, so what remains in picks tells a test how often the
            // routine asked.
            picks.erase(picks.begin());
            return uint32_t(n);
        };
        g_put16(GAME_TICKS60, 1);
        // The stats checks rely on this rate: they expect 60 in fps().
        g_put32(GAME_FPS, 60);
        // Zone 0 runs from -20000 to 20000 on both axes, which takes in each node the tests place.
        terrain.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000});
    }
    // Packs the three words in the order the routine takes them: the stats block is the second and
    // the car type the third.
    uint32_t stats_init(uint32_t stats, int32_t type)
    {
        const uint32_t w[3] = {0, stats, uint32_t(type)};
        return uint32_t(rt_call(STATS_INIT, w, 3));
    }
    // Writes one 24-byte route node, so node 2 starts at +48. The word at +10 is link 0: node 0
    // links to node 1 and the other nodes link to node 0. The byte at +22 is the number of links.
    // The height at +8 is left alone, so a test that needs one writes it itself.
    void node(int n, int32_t x, int32_t y)
    {
        const uint32_t a = ROUTE_NODES + 24 * uint32_t(n);
        g_put32(a, x);
        g_put32(a + 4, y);
        g_put16(a + 10, int16_t(n == 0));
        g_put8(a + 22, 1);
    }
};

// Each type's values come from the table read out of the executable; a type
// without an entry gets the generic car.
TEST_F(CarSpawn, StatisticsComeFromTheExecutablesTableOrTheGenericCar)
{
    const uint32_t S = car_block_at(car_human_at(0), true, CAR_STATS);
    struct row {
        int32_t type;
        int16_t top, track, climb, ride;
    };
    const std::vector<row> rows = {
        {16, 200, 60, 40, 0},   // two thirds of its track for type 16
        {32, 150, 0, 0, 0},
        {48, 119, 52, 52, 16},  // no entry: generic
        {192, 0, 0, 0, 20},
    };
    for (const row& r : rows) {
        // The block is shared by the rows, so it is cleared to keep one type's values from passing
        // for the next one's.
        g_fill(S, 0, 228);
        stats_init(S, r.type);
        const stats_block st(S);
        EXPECT_EQ(st.top_speed().get(), r.top) << r.type;
        EXPECT_EQ(st.track_width().get(), r.track) << r.type;
        EXPECT_EQ(st.climb_limit().get(), r.climb) << r.type;
        EXPECT_EQ(st.ride_height().get(), r.ride) << r.type;
        // Three quarters of the top speed in whole numbers: 150 gives 450 / 4 = 112, and the
        // generic 119 gives 357 / 4 = 89.
        EXPECT_EQ(g_s16(S + 84), r.top * 3 / 4) << r.type;
        EXPECT_EQ(st.fps().get(), 60) << r.type;
        EXPECT_EQ(g_rd8(S + 5), 4) << r.type; // a default
    }
    // Type 192 turns its scene's two rotating parts each time.
    EXPECT_EQ(log.starting("scene_rotate"),
              (std::vector<std::string>{kit::call_line("scene_rotate_a", {739}),
                                        kit::call_line("scene_rotate_b", {uint32_t(-113)})}));
}

// The defaults first, then the type's entry: the climb limit from its track
// (two thirds for type 16, three times for type 80), two turns for type 192.
TEST_F(CarSpawn, AnEntryOverTheDefaultsAndTheClimbLimitByType)
{
    // Each pair is a byte offset and its value. The track width is the 16-bit word at +72, and its
    // high byte at +73 stays 0 from the fill, so the word reads 50 or 60.
    static car_stats_pair track50[] = {{72, 50}}, track60[] = {{72, 60}};
    static car_stats_entry table[] = {{16, track60, 1}, {80, track50, 1}, {144, track50, 1}, {192, track50, 1}};
    car_stats_set_table(table, 4);
    std::vector<std::pair<int, int32_t>> turns;
    // The callback captures nothing and reaches its vector through the user pointer, which is why
    // &turns goes in as the last argument of car_stats_init.
    const car_rotate_fn rotate = [](void* user, int which, int32_t value) {
        static_cast<std::vector<std::pair<int, int32_t>>*>(user)->push_back({which, value});
    };
    const uint32_t S = 0x1100000;
    // Worked climb limits: 60 x 2 / 3 = 40 for type 16, 50 x 3 = 150 for type 80, and the track
    // itself, 50, for the other two. Part 0 turning by 739 and part 1 by -113 match scene_rotate_a
    // and scene_rotate_b in the test above.
    const struct {
        int32_t type;
        int16_t climb;
        std::vector<std::pair<int, int32_t>> turns;
    } rows[] = {{16, 40, {}}, {80, 150, {}}, {144, 50, {}}, {192, 50, {{0, 739}, {1, -113}}}};
    for (const auto& r : rows) {
        g_fill(S, 0, 228);
        turns.clear();
        car_stats_init(S, 0, r.type, false, rotate, &turns);
        EXPECT_EQ(g_s16(S + 62), r.climb) << r.type;
        EXPECT_EQ(turns, r.turns) << r.type;
    }
    // Offset and expected byte. Neighbouring offsets form little-endian words, so 8 at +52 and 0
    // at +53 read together as 8.
    const uint8_t defaults[26][2] = {{110, 3}, {111, 0}, {152, 0}, {153, 0}, {154, 0}, {155, 0}, {26, 0},
                                     {27, 0},  {34, 0},  {35, 0},  {22, 0},  {23, 0},  {40, 0},  {41, 0},
                                     {60, 0},  {61, 0},  {3, 0},   {5, 4},   {52, 8},  {53, 0},  {7, 255},
                                     {8, 255}, {146, 0}, {147, 0}, {104, 25}, {105, 0}};
    // Many of the defaults are 0, so the block is filled with 0xa5 first: a zero found afterwards
    // must have been written. Type 144 suits this check because its entry touches only +72, which
    // is not in the list, and it turns no scene parts, so no callback is needed.
    g_fill(S, 0xa5, 228);
    car_stats_init(S, 0, 144, false, nullptr, nullptr);
    for (const auto& [offset, value] : defaults)
        EXPECT_EQ(g_rd8(S + offset), value) << "+" << int(offset);
}

// A type without an entry gets the generic car, whole, and what is made of it.
TEST_F(CarSpawn, WithoutAnEntryTheGenericCar)
{
    const uint32_t S = 0x1100000;
    g_fill(S, 0, 228);
    car_stats_init(S, 0, 48, false, nullptr, nullptr);
    // Offset and signed 16-bit value. The negative ones, such as the rear axle at +80, need the
    // signed read of g_s16.
    const int16_t generic[23][2] = {{92, 3},   {82, 119}, {86, 75}, {94, 2},   {106, 25}, {108, 7},   {66, 16},
                                    {68, 19},  {70, 32},  {72, 52}, {76, 80},  {78, 52},  {80, -64},  {212, -24},
                                    {214, 40}, {216, 9},  {220, 0}, {222, -14}, {224, 31}, {58, 100}, {122, 28},
                                    {36, 25},  {42, 600}};
    for (const auto& [offset, value] : generic)
        EXPECT_EQ(g_s16(S + uint32_t(offset)), value) << "+" << offset;
    // Values worked out from the generic ones. The wheel base at +74 is +78 less +80: 52 - (-64) =
    // 116. With a top speed of 119, +84 is 357 / 4 = 89 and +90 is 238 / 3 = 79, both rounded
    // down.
    const std::vector<std::pair<uint32_t, int16_t>> more = {
        {124, 75}, {126, 30}, {128, 15}, {130, 70}, {134, 600}, {136, 600}, {138, 600}, {142, 80}, {144, 50},
        {62, 52},                        // the climb limit: the track
        {74, 116}, {84, 89}, {90, 79},   // the wheel base, three quarters and two thirds of the top speed
        {20, 60}, {140, 80}, {132, 75}}; // 100 x 80 / 100, a copy of +124
    for (const auto& [offset, value] : more)
        EXPECT_EQ(g_s16(S + offset), value) << "+" << offset;
    EXPECT_EQ(g_s32(S + 168), 6);
    EXPECT_EQ(g_rd8(S + 14), 0);
}

// Car 1 stands at the origin and each node lies on the x axis, so a node's x is also its distance
// from that car. Slot 0 must be moved on from a start point nearer than 400, and a replacement
// pick is held to the same limit.
TEST_F(CarSpawn, InANetworkGameSlotZeroNeverStartsNearAnotherCar)
{
    node(0, 0, 0);
    node(1, 300, 0);   // 300 from node 0: too near
    node(2, 5000, 0);
    node(3, 399, 0);
    node(4, 400, 0);   // exactly 400 away: free
    g_put32(ROUTE_NODE_COUNT, 5);
    g_put32(0x502fa4, 5);
    g_put32(CAR_HUMAN_COUNT, 2);
    const uint32_t other = car_human_at(1);
    human_car(other).slot() = 1;
    const uint32_t M1 = car_block_at(other, true, CAR_MOTION);
    struct row {
        int32_t spawn_point;
        std::vector<int32_t> picks;
        int32_t node;
    };
    // Start point 2 is free at once and needs no pick. Start point 1 is too near, pick 3 at 399 is
    // refused too, and pick 4 at exactly 400 is taken. Start point 0 is on top of the other car,
    // pick 1 at 300 is refused and pick 2 is taken.
    const std::vector<row> rows = {{2, {}, 2}, {1, {3, 4}, 4}, {0, {1, 2}, 2}};
    for (const row& r : rows) {
        // The x and y of the other car are put back to the origin before each row, since the
        // distances in the rows count from there.
        g_put32(M1 + 32, 0);
        g_put32(M1 + 36, 0);
        const uint32_t car = car_human_at(0);
        human_car(car).spawn_point() = r.spawn_point;
        picks = r.picks;
        rt_call(SPAWN_PLAYER, &car, 1);
        const uint32_t M = car_block_at(car, true, CAR_MOTION);
        const uint32_t node = ROUTE_NODES + 24 * uint32_t(r.node);
        EXPECT_EQ(g_s32(M + 32), g_s32(node)) << r.spawn_point;
        // The start point field must follow the pick, so the record names the node the car really
        // stands on.
        EXPECT_EQ(human_car(car).spawn_point().get(), r.node) << r.spawn_point;
        // An empty queue shows that the refused picks were asked for as well, not just the last
        // one.
        EXPECT_TRUE(picks.empty()) << r.spawn_point;
    }
    // Another slot keeps its start point however near it is.
    const uint32_t M0 = car_block_at(car_human_at(0), true, CAR_MOTION);
    // Car 0 is put exactly on node 1, the start point of the other car, which is the nearest it
    // can get.
    g_put32(M0 + 32, 300);
    g_put32(M0 + 36, 0);
    human_car(other).spawn_point() = 1;
    picks = {2};
    rt_call(SPAWN_PLAYER, &other, 1);
    EXPECT_EQ(g_s32(M1 + 32), 300);
    // The queued pick is still there, so spawn_pick was not called for slot 1.
    EXPECT_EQ(picks.size(), 1u);
}

TEST_F(CarSpawn, AStartNodeWithoutLinksFacesItsLinkZero)
{
    node(0, 0, 0);
    node(1, 1000, 0); // node 0's link 0 is node 1, to its +x
    // This has to follow node(0, ...), which sets the link count to 1 again.
    g_put8(ROUTE_NODES + 22, 0);
    g_put32(ROUTE_NODE_COUNT, 2);
    const uint32_t car = car_human_at(0);
    rt_call(SPAWN_PLAYER, &car, 1);
    const uint32_t M = car_block_at(car, true, CAR_MOTION);
    // Node 1 is 1000 away in x and level in y. The expected angle takes 1 as its second argument
    // although the difference in y is 0.
    EXPECT_EQ(g_s32(M + 52), kx5_atan2(1000, 1));
    // The heading is stored twice, and both fields must agree after a spawn.
    EXPECT_EQ(g_s32(M + 64), g_s32(M + 52));
}

// A spawned car is in play at its node, its last position its own, and its
// scene object gets the six contact points of its measures (the generic car's:
// track 52, axles 52 and -64, ride 16, roof 32), each with a zero fourth word.
TEST_F(CarSpawn, ASpawnedCarIsInPlayWithItsContactPoints)
{
    node(0, 700, -900);
    // The node's height, a 16-bit field. It comes back below as the third coordinate of the last
    // position.
    g_put16(ROUTE_NODES + 8, 100);
    node(1, 700, 0);
    g_put32(ROUTE_NODE_COUNT, 2);
    constexpr uint32_t OBJECT = 0x1100000;
    // With this fill an untouched word reads 0x5a5a. That shows where the points stop, and that
    // the zero fourth words are written and not left over.
    g_fill(OBJECT, 0x5a, 400);
    g_put32(CAR_HUMAN_OBJECTS, OBJECT);
    const uint32_t car = car_human_at(0);
    // Type 48 has no entry in the table, so the car gets the generic measures.
    g_put16(car + car_type_at(true), 48);
    rt_call(SPAWN_PLAYER, &car, 1);
    const uint32_t M = car_block_at(car, true, CAR_MOTION), S = car_block_at(car, true, CAR_STATS);
    EXPECT_EQ(g_s32(S + 156), 1) << "in play";
    EXPECT_EQ((std::vector<int32_t>{g_s32(M + 224), g_s32(M + 228), g_s32(M + 232)}),
              (std::vector<int32_t>{700, -900, 100}))
        << "the node's height: the ride height is read before the stats are set up";
    EXPECT_EQ(g_s32(OBJECT + 244), 6);
    // The corners lie half the track to each side, 52 / 2 = 26, at the two axles. The fifth and
    // sixth points are in the middle of the front axle, the sixth at roof height. The seventh row
    // is the space after the last point, which must keep its fill.
    const int16_t want[7][4] = {{-26, 52, 8, 0}, {26, 52, 8, 0}, {26, -64, 8, 0}, {-26, -64, 8, 0},
                                {0, 52, 8, 0},   {0, 52, 32, 0}, {0x5a5a, 0x5a5a, 0x5a5a, 0x5a5a}};
    // A point takes 8 bytes and a coordinate 2, so the roof height of point 5 is at 248 + 40 + 4 =
    // 292.
    for (uint32_t p = 0; p < 7; p++)
        for (uint32_t a = 0; a < 4; a++)
            EXPECT_EQ(g_s16(OBJECT + 248 + 8 * p + 2 * a), want[p][a]) << p << " " << a;
}

// The 33 control bytes a spawn clears; the others of ctl+0 .. ctl+40 stay.
TEST_F(CarSpawn, TheControlClearTakesItsThirtyThreeBytes)
{
    bind({rt_bind_helpers});
    constexpr uint32_t CTL = 0x1100000;
    // The order does not matter and the list is not sorted, hence the linear search below. Of 0 to
    // 40 it leaves out 12, 22, 24, 25, 27, 32, 35 and 40.
    const std::vector<int> cleared = {1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 13, 14, 26, 15, 16, 17, 18,
                                      19, 20, 23, 28, 29, 21, 30, 31, 33, 36, 34, 37, 5,  38, 39, 0};
    // The fill goes on to byte 47, so a clear that ran past ctl+40 would show as well.
    g_fill(CTL, 0xa5, 48);
    rt_call(0x437ff8, &CTL, 1);
    for (int b = 0; b < 48; b++) {
        const bool want = std::find(cleared.begin(), cleared.end(), b) != cleared.end();
        EXPECT_EQ(g_rd8(CTL + uint32_t(b)), want ? 0 : 0xa5) << "ctl+" << b;
    }
}

TEST_F(CarSpawn, TheHelpersGiveBackTheirFirstWordOrTheMotionBlock)
{
    bind({rt_bind_helpers});
    const uint32_t car = car_human_at(1);
    struct row {
        uint32_t address;
        std::vector<uint32_t> words;
        uint32_t result;
    };
    const uint32_t P = car_block_at(car, true, CAR_PROBES);
    // Words that are not passed read as 0. So the first helper gives car + 1732 for a second word
    // of 1 and car + 1800 without one, and the clear helper returns 0 when called with nothing.
    const std::vector<row> rows = {
        {0x418b60, {car, 1}, car + 1732}, {0x418b60, {car}, car + 1800}, {0x43a754, {P, 240}, P},
        {0x43033c, {P, 7}, P},            {0x430368, {P, 77}, P},        {0x437ff8, {}, 0},
        {0x439fa8, {0x700000}, 0x700000},
    };
    // The loop checks only what the calls return. Their effects on the probe and stats blocks are
    // read afterwards, when the whole sequence has run.
    for (const row& r : rows)
        EXPECT_EQ(uint32_t(rt_call(r.address, r.words.data(), int(r.words.size()))), r.result) << std::hex << r.address;
    EXPECT_EQ(g_s32(P + 8), 160); // the boss car's step height
    EXPECT_EQ(probe_block(P).wheel(0).z().get(), 77);
    EXPECT_EQ(probe_block(P).wheel(3).zone().get(), 7);
    EXPECT_EQ(stats_block(0x700000).top_speed().get(), 119);
}

// Each helper's row takes the words the game passes it, so a call with them
// is no arity fault.
TEST_F(CarSpawn, TheHelpersTakeTheWordsTheGamePasses)
{
    bind({rt_bind_helpers});
    const std::pair<uint32_t, int> rows[] = {
        {0x418b60, 2}, {0x43033c, 2}, {0x430368, 2}, {0x437ff8, 1}, {0x439fa8, 1}, {0x43a754, 2},
        {0x44f100, 1}, {0x45b564, 1}, {0x45b5a8, 1}, {0x45c248, 2}, {0x45c2a0, 0},
    };
    for (const std::pair<uint32_t, int>& r : rows) {
        const rt_binding* b = std::find_if(rt_bindings(), rt_bindings() + rt_bind_count(),
                                           [&](const rt_binding& x) { return x.address == r.first; });
        // This must stop the test, because the end of the binding table may not be dereferenced on
        // the next line.
        ASSERT_NE(b, rt_bindings() + rt_bind_count()) << std::hex << r.first;
        EXPECT_EQ(b->arity, r.second) << std::hex << r.first;
    }
}

TEST_F(CarSpawn, TheOutOfBoundsHeightsFollowTheEventType)
{
    bind({rt_bind_helpers});
    uint32_t event = 0;
    log.stand_in(0x474508, "game_get_event_type");
    log.answer = [&](const std::string&, const std::vector<uint32_t>&) { return event; };
    const uint32_t car = car_human_at(0), M = car_block_at(car, true, CAR_MOTION);
    struct row {
        uint32_t event, is_human;
        int32_t height, y;
        int32_t low, back;
    };
    // For event 8 a human car's y must be below -13920 to give 0: -13921 does, -13920 does not,
    // and neither does -13921 with is_human 0. The second routine takes no words and follows the
    // event alone, giving -800 for event 8 and 80 for the others here.
    const std::vector<row> rows = {
        {8, 1, -1, -13921, 0, -800}, {8, 1, -1, -13920, -8000, -800}, {8, 0, -1, -13921, -8000, -800},
        {5, 1, 0, 0, 6000, 80},      {12, 0, 0, 0, 6000, 80},         {6, 1, 0, 0, 3840, 80},
        {1, 1, 0, 0, -8000, 80},
    };
    for (const row& r : rows) {
        event = r.event;
        g_put32(M + 40, r.height);
        g_put32(M + 36, r.y);
        const uint32_t w[2] = {car, r.is_human};
        EXPECT_EQ(int32_t(rt_call(0x45c248, w, 2)), r.low) << r.event << " " << r.is_human;
        EXPECT_EQ(int32_t(rt_call(0x45c2a0, nullptr, 0)), r.back) << r.event;
    }
}

} // namespace
} // namespace spawn_test
