#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/route.h"
#include "kit/rand.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

void rt_bind_ai();

namespace computer_drivers_test {
namespace
{

// Guest addresses of the functions under test; they are handed to run and are not data that a test
// may read or write.
constexpr uint32_t NEAREST_NODE = 0x42c3e0, CHOOSE_NEXT = 0x4334c8, SEGMENT_SPEED = 0x433000, TARGET_CAR = 0x45afc8,
                   CHASE_DIRECT = 0x4295fc, TYPE_TOP_SPEED = 0x439588, MELEE_SPECIAL = 0x45b3fc,
                   NEAREST_TO_HUMAN = 0x429f7c, CAR_START = 0x43af58, JITTER = 0x44a40c, NEAR_ZONE_EDGE = 0x42ce2c,
                   ADVANCE = 0x432ba0, SETUP_PROFILE = 0x4102f4, REGISTER_MODEL = 0x457428, BIND_BY_TYPE = 0x458340,
                   UPDATE_STUCK = 0x4259ec, EVENT_ZONES = 0x4107c0, PATCH_BOSS = 0x4325f8, PLACE = 0x432940,
                   ROLL_ROUTE = 0x427838, PASS_LANE = 0x4291dc, REPLAN = 0x427710, LATERAL = 0x430460,
                   GOAL_BEARING = 0x425674;
// Guest addresses of the data the functions work on. From the spawn table's start there are 15
// node words, then 15 taken bytes at +30, then the count at +45, which is SPAWN_COUNT. FLAG and
// POINT are scratch places that tests pass as arguments, for a byte or a position that a call
// reads or writes.
constexpr uint32_t AIS = 0x50760c, HUMANS = 0x5030a8, TARGETS = 0x502fb4, HUMAN_COUNT = 0x5075e0,
                   AI_COUNT = 0x50c2b0, EVENT = 0x624ec7, DIFFICULTY = 0x502f98, GAME_MODE = 0x502fa4,
                   SHORT_CHASE = 0x50c2c4, SPAWN_TABLE = 0x4fe1b4, SPAWN_COUNT = 0x4fe1e1, FLAG = 0x610000,
                   POINT = 0x610100, JITTER_OUT = 0x4fef70;

// The two kinds of car have records of different size and layout, so an offset of one must not be
// used on the other: health is at +1420 in a computer car and at +472 in a human car, x at +1832
// and at +1764.
uint32_t ai(int i) { return AIS + 2176 * uint32_t(i); }
uint32_t human(int i) { return HUMANS + 2200 * uint32_t(i); }
// The signed reads turn a stored 0xffff or 0xffffffff into -1, so that negative nodes, classes and
// speeds compare as written in the test tables.
int16_t r16(uint32_t a) { return int16_t(g_rd16(a)); }
int32_t r32(uint32_t a) { return int32_t(g_rd32(a)); }

// Three zones (0, 5 and 24) of eight nodes; zone 0 heads for zone 24 through node 3.
const std::vector<kit::route_point> GRAPH = {
    {0, 0, 0, 0, {{1, 1}, {2, 0}}},          {1000, 0, 0, 0, {{0, 0}, {2, 0}, {3, 2}}},
    {1000, 1000, 0, 0, {{0, 0}, {1, 0}, {4, 0}}}, {3000, 0, 0, 5, {{1, 0}, {4, 0}, {5, 0}}},
    {3000, 1000, 500, 5, {{2, 0}, {3, 0}}},   {4000, 0, 0, 5, {{3, 0}, {6, 0}}},
    {6000, 0, 0, 24, {{5, 0}, {7, 0}}},       {6000, 1000, 0, 24, {{6, 0}, {6, 0}}},
};

// The computer drivers through their bindings, on a synthetic arena, with
// recording stand-ins at the game functions their hooks call.
struct Ai : kit::guest_process {
    kit::call_log log;

    Ai()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_ai});
        const std::pair<uint32_t, const char*> hooks[] = {
            {0x4543f8, "worldWarpStart"},  {0x450984, "fx_explosion16"},     {0x45109c, "fx_smoke"},
            {0x42d470, "car_drive"},       {0x43846c, "car_stats_init"},     {0x438320, "car_collision_box"},
            {0x43807c, "weaponBlockInit"}, {0x44c81c, "slam_state_init"},    {0x420be8, "car_shake_start"},
            {0x492e50, "en4_cs_set_draw_enable"}, {0x4583c8, "carsys_bind_ai_slot"},
            {0x43a944, "car_stats_derive"}, {0x4300e8, "car_probes_clear"}, {0x42cba8, "grp_find_zone"}};
        for (auto [a, name] : hooks)
            log.stand_in(a, name);
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
        g_wr32(DIFFICULTY, 1);
        kit::write_route(GRAPH);
        // In both tables -1 stands for no entry. Filling first leaves the way from zone 0 to zone
        // 24 as the one known pair: its gateway is node 3 and the zone to enter next is 5. A test
        // that needs another pair writes it itself.
        kit::fill_zone_pairs(kit::ZONE_GATEWAY, -1);
        kit::fill_zone_pairs(kit::ZONE_NEXT, -1);
        kit::write_zone_pair(kit::ZONE_GATEWAY, 0, 24, 3);
        kit::write_zone_pair(kit::ZONE_NEXT, 0, 24, 5);
        g_wr32(AI_COUNT, 1);
        g_wr32(HUMAN_COUNT, 1);
        // All nine computer cars get their slot number at +4 and a target of -1, which means the
        // human cars. Any other target value is taken as the index of a computer car, so a zero
        // left here would set every car on car 0.
        for (int i = 0; i < 9; i++) {
            g_wr16(ai(i) + 4, uint16_t(i));
            g_wr32(TARGETS + 4 * uint32_t(i), uint32_t(-1));
        }
        // The default target stands at z 5000 in zone 24, far from the car's zone 0, so a route
        // choice crosses zones unless the test moves this car.
        human_at(0, 1000, 5000, 24);
    }

    // Calls a guest function with exactly the words given and returns its answer unsigned; callers
    // cast it back where a negative is possible. The word count goes along with the call, so a
    // test can also pass fewer arguments, as the start without weapons does.
    static uint32_t run(uint32_t address, std::initializer_list<uint32_t> words)
    {
        return uint32_t(rt_call(address, words.begin(), int(words.size())));
    }
    // Health defaults to 100 because a human car at 0 or below is passed over as a target. Height
    // is not written here; the nearest-node test writes it itself at +1772.
    static void human_at(int i, int32_t x, int32_t z, int16_t zone, int32_t health = 100)
    {
        g_wr32(human(i) + 1764, uint32_t(x));
        g_wr32(human(i) + 1768, uint32_t(z));
        g_wr16(human(i) + 198, uint16_t(zone));
        g_wr32(human(i) + 472, uint32_t(health));
    }
    static void ai_at(int i, int32_t x, int32_t z, int32_t y, int16_t zone)
    {
        g_wr32(ai(i) + 1832, uint32_t(x));
        g_wr32(ai(i) + 1836, uint32_t(z));
        g_wr32(ai(i) + 1840, uint32_t(y));
        g_wr16(ai(i) + 1118, uint16_t(zone));
    }
    // An AI car on node cur, come from prev, in mode mode.
    static void on_node(int i, int16_t cur, int16_t prev, int8_t mode)
    {
        g_wr16(ai(i) + 1112, uint16_t(cur));
        g_wr16(ai(i) + 1110, uint16_t(prev));
        g_wr8(ai(i) + 1, uint8_t(mode));
    }
    static int16_t next_node(int i) { return r16(ai(i) + 1114); }
};

// One search: which kind of car asks, its zone and position, the event in force and the node
// expected. The order x, z, y follows the order of the fields in guest memory.
struct nearest_case {
    const char* what;
    bool human;
    int16_t zone;
    int32_t x, z, y;
    uint8_t event;
    int32_t node;
};

class NearestNode : public Ai, public testing::WithParamInterface<nearest_case>
{
};

// The second word tells the function which record layout the car has, 1 for a human car and 0 for
// a computer car. The event byte is written for both kinds, since only the computer car's zone is
// to be changed by it.
TEST_P(NearestNode, InTheCarsZoneByTheSumOfDifferences)
{
    const nearest_case& c = GetParam();
    g_wr8(EVENT, c.event);
    if (c.human) {
        human_at(1, c.x, c.z, c.zone);
        g_wr32(human(1) + 1772, uint32_t(c.y));
        EXPECT_EQ(int32_t(run(NEAREST_NODE, {human(1), 1})), c.node) << c.what;
    } else {
        ai_at(0, c.x, c.z, c.y, c.zone);
        EXPECT_EQ(int32_t(run(NEAREST_NODE, {ai(0), 0})), c.node) << c.what;
    }
}

// Distances are sums of absolute differences. From x 2900 in zone 0, node 3 is only 100 away but
// lies in zone 5, so node 1 at 1900 wins. In the boss event the car of zone 5 searches zone 24 and
// gets node 6, 3000 away, before node 7 at 4000. An empty or invalid zone gives 0, which cannot be
// told from node 0 by the answer alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestNode,
    testing::Values(nearest_case{"the closer by x and z", false, 5, 3000, 450, 0, 0, 3},
                    nearest_case{"the height counts too", false, 5, 3000, 550, 500, 0, 4},
                    nearest_case{"only the car's own zone", false, 0, 2900, 0, 0, 0, 1},
                    nearest_case{"a tie: the first node", false, 0, 500, 0, 0, 0, 0},
                    nearest_case{"boss event: zones 4 to 7 look in zone 24", false, 5, 3000, 0, 0, 8, 6},
                    nearest_case{"a human car keeps its own zone", true, 5, 3000, 0, 0, 8, 3},
                    nearest_case{"a human car outside the boss event", true, 0, 1100, 900, 0, 0, 2},
                    nearest_case{"no node in the zone", false, 7, 0, 0, 0, 0, 0},
                    nearest_case{"a zone out of range", false, 40, 0, 0, 0, 0, 0}));

// Toward another zone the gateway node draws the car; without one it heads at the target.
TEST_F(Ai, TheNextNodeFollowsTheGatewayTable)
{
    struct row {
        int8_t gateway;
        int16_t next;
        uint8_t routing;
    } rows[] = {{3, 1, 1}, {-1, 2, 0}};
    // The car stands on node 0 with links to nodes 1 and 2. Drawn by gateway node 3 at x 3000 it
    // takes node 1, which is 2000 away. Without a gateway the aim is the target at (1000, 5000):
    // node 2 is 4000 from it and node 1 is 5000, so node 2 wins and the routing byte at +62 goes
    // to 0.
    for (const row& r : rows) {
        kit::write_zone_pair(kit::ZONE_GATEWAY, 0, 24, r.gateway);
        on_node(0, 0, 5, 1);
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_EQ(next_node(0), r.next) << int(r.gateway);
        EXPECT_EQ(g_rd8(ai(0) + 62), r.routing);
        EXPECT_EQ(r16(ai(0) + 1136), r.next == 1 ? 1 : 0); // the link's speed class
    }
    // The segment toward node 2 from node 0: length, bearing, point and turn.
    EXPECT_EQ(r32(ai(0) + 1220), 1414);
    // These checks use the last row's result, so the row without a gateway has to stay last. The
    // length is the straight line, 1000 times the square root of 2 cut to 1414, and not the sum of
    // differences used for nearness.
    EXPECT_EQ(r16(ai(0) + 1150), kx5_atan2(1000, 1000));
    EXPECT_EQ(r32(ai(0) + 1244), 1000);
    EXPECT_EQ(r32(ai(0) + 1248), 1000);
    EXPECT_EQ(r16(ai(0) + 1152), kx5_atan2(1000, 1000));
}

// Standing on its gateway node the car aims at the link into the next zone.
TEST_F(Ai, OnTheGatewayTheLinkIntoTheNextZone)
{
    kit::write_zone_pair(kit::ZONE_GATEWAY, 0, 24, 1);
    kit::write_zone_pair(kit::ZONE_NEXT, 0, 24, 5);
    on_node(0, 1, 0, 1);
    run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
    EXPECT_EQ(next_node(0), 3); // node 3 is the link of node 1 in zone 5
}

// Node 3 has two links into zone 5 (nodes 4 and 5): an odd frame counter takes the first, an even one the last.
TEST_F(Ai, OnTheGatewayTheFrameCounterPicksAmongTheLinks)
{
    kit::write_zone_pair(kit::ZONE_GATEWAY, 5, 24, 3);
    kit::write_zone_pair(kit::ZONE_NEXT, 5, 24, 5);
    // The gateway table names the node the car already stands on, so the choice is among its links
    // that lie in the next zone. Node 1 is also a link but lies in zone 0, and so is no candidate
    // on either frame.
    for (auto [frame, next] : {std::pair<uint32_t, int16_t>{5, 4}, {6, 5}}) {
        g_wr32(GAME_FRAME_COUNT, frame);
        on_node(0, 3, 1, 1);
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_EQ(next_node(0), next) << frame;
    }
}

// The counter at +1124 is what limits going back. It is carried from call to call while on_node
// puts the car back on node 1 coming from node 0 each time. After three returns the fourth call
// must take another link, node 2, which is nearer the aim than node 3; that resets the counter, so
// the fifth call may go back again.
TEST_F(Ai, ThePreviousNodeAtMostThreeTimesRunning)
{
    human_at(0, 0, 0, 0); // in the car's zone, on node 0: the aim is node 0
    std::vector<int16_t> nexts, repeats;
    for (int k = 0; k < 5; k++) {
        on_node(0, 1, 0, 1);
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        nexts.push_back(next_node(0));
        repeats.push_back(r16(ai(0) + 1124));
    }
    EXPECT_EQ(nexts, (std::vector<int16_t>{0, 0, 0, 2, 0}));
    EXPECT_EQ(repeats, (std::vector<int16_t>{1, 2, 3, 0, 1}));
}

// From node 1 the target at the origin is 0 from node 0 and 3000 from node 3, so evading takes
// node 3 although it lies in another zone. For the tie the link count is cut to 2, which hides
// node 3. Both remaining nodes are then 1000 away, and the first link is kept because a later one
// must be strictly farther.
TEST_F(Ai, EvadeTakesTheFarthestLinkAndATieKeepsTheFirst)
{
    human_at(0, 0, 0, 0);
    on_node(0, 1, 5, 2);
    run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
    EXPECT_EQ(next_node(0), 3);
    human_at(0, 1000, 0, 0); // nodes 0 and 2 equally far
    g_wr8(kit::ROUTE_NODES + 24 * 1 + 22, 2); // node 1 links to 0 and 2 only
    on_node(0, 1, 5, 2);
    run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
    EXPECT_EQ(next_node(0), 0);
}

// The nearest search counts the previous node 80 farther, so a tie goes to the other link; the farthest search
// (mode 2) does not.
TEST_F(Ai, ThePreviousNodeCounts80FartherOnlyInTheNearestSearch)
{
    human_at(0, 1000, 0, 0);                   // nodes 0 and 2 equally far
    g_wr8(kit::ROUTE_NODES + 24 * 1 + 22, 2); // node 1 links to 0 and 2 only
    const struct {
        int8_t mode;
        int16_t prev, next;
    } rows[] = {{1, 0, 2}, {0, 0, 2}, {2, 2, 0}};
    // Coming from node 0, the nearest search sees 1080 against 1000 and takes node 2. The evading
    // row comes from node 2 instead: if the 80 counted there too, node 2 would win as the farther
    // one, so the answer 0 shows that it does not. The counter at +1124 is cleared so that the
    // limit on returns plays no part.
    for (const auto& r : rows) {
        on_node(0, 1, r.prev, r.mode);
        g_wr16(ai(0) + 1124, 0);
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_EQ(next_node(0), r.next) << "mode " << int(r.mode) << " from node " << r.prev;
    }
}

// Roam draws a link other than the previous node; when every link is the previous node it takes link[0] undrawn.
TEST_F(Ai, RoamNeverLoopsOnTheOnlyWayBack)
{
    kx5_srand(9);
    // Both links of node 7 lead to node 6, where the car came from, so drawing until another link
    // turns up would not end. The zero draws show that this is settled before the random generator
    // is touched, which also keeps the sequence of later draws.
    on_node(0, 7, 6, 3);
    run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
    EXPECT_EQ(next_node(0), 6);
    EXPECT_EQ(kit::draws_since(9), 0);
    // The number of draws is only bounded from below, because the number drawn may point at the
    // previous node and not be usable.
    for (uint32_t seed = 1; seed < 20; seed++) {
        kx5_srand(seed);
        on_node(0, 1, 0, 3);
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_NE(next_node(0), 0);
        EXPECT_GE(kit::draws_since(seed), 1);
    }
}

// Links, counts and zones out of range count as none.
TEST_F(Ai, BadRouteDataCountsAsNone)
{
    std::vector<kit::route_point> g = GRAPH;
    g.push_back({500, 500, 0, 40, {{99, 0}, {1, 0}}});        // 8: zone out of range, a link beyond the nodes
    g.push_back({5000, 5000, 0, 0, {{1, 0}, {-3, 0}}, 9});     // 9: a link count above four
    g.push_back({5000, 6000, 0, 0, {{-5, 0}, {400, 0}}, 2});   // 10: no link in range
    kit::write_route(g);
    // The car stands exactly on node 8, which would win at distance 0 if its zone 40 were
    // accepted. Nodes 0, 1 and 2 are each 1000 away, and the first of them is the answer.
    ai_at(0, 500, 500, 0, 0);
    EXPECT_EQ(run(NEAREST_NODE, {ai(0), 0}), 0u); // node 8's zone is none
    // The same three outcomes must hold in attack, evade and roam, as each mode searches the links
    // in its own way. A bad link is skipped and the next one is used, a bad count leaves link[0],
    // and a node with no usable link becomes its own next node.
    for (int mode : {1, 2, 3}) {
        on_node(0, 8, 0, int8_t(mode));
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_EQ(next_node(0), 1) << mode;
        on_node(0, 9, 0, int8_t(mode));
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_EQ(next_node(0), 1) << mode; // no links: link[0] kept
        on_node(0, 10, 0, int8_t(mode));
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_EQ(next_node(0), 10) << mode; // nowhere to go: stays
    }
    on_node(0, 1000, 0, 1); // a current node beyond the array
    run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
    EXPECT_EQ(next_node(0), 1000);
    g_wr8(EVENT, 5);
    ai_at(0, 0, 0, 0, 40);
    EXPECT_EQ(run(NEAR_ZONE_EDGE, {ai(0)}), 0u);
}

// The turn into the next segment and the difficulty, with the look distance and speed they should
// give.
struct look_case {
    int16_t turn;
    int32_t difficulty;
    int16_t look;
    int16_t speed;
};

class SegmentSpeed : public Ai, public testing::WithParamInterface<look_case>
{
};

// The car's stored top speed at +1342 is 120 while its type's is 92, so the expected speeds tell
// the two apart. The look distance must land in both +1144 and +1146. The last check divides
// before it multiplies: 46 * 19 is 874, cut to 8 by the division by 100, and times 32 gives 256.
// Reordering that arithmetic changes the result.
TEST_P(SegmentSpeed, ByTurnAndDifficulty)
{
    const look_case& c = GetParam();
    const uint32_t car = ai(0);
    g_wr16(car + 48, 16); // top speed 92 for its type
    g_wr16(car + 1302, 300);
    g_wr16(car + 1342, 120);
    g_wr16(car + 1378, 100);
    g_wr16(car + 1134, 1);
    g_wr16(car + 1136, 0);
    g_wr16(car + 1152, uint16_t(c.turn));
    g_wr32(DIFFICULTY, uint32_t(c.difficulty));
    run(SEGMENT_SPEED, {car, 1});
    EXPECT_EQ(r16(car + 1144), c.look);
    EXPECT_EQ(r16(car + 1146), c.look);
    EXPECT_EQ(r16(car + 1348), c.speed);
    EXPECT_EQ(r32(car + 1452), c.speed * 19 / 100 * 32);
}

// The size of the turn counts, not its sign, with steps after 454 and after 1284. Up to the first
// the car keeps 120, then drops to half of 92, which is 46, and then to a third, 30. Difficulty 0
// cuts the look distance to two thirds, so 160 becomes 106; difficulty 2 raises 200 to 240, and
// difficulty 3 leaves it as at 1.
INSTANTIATE_TEST_SUITE_P(Cases, SegmentSpeed,
                         testing::Values(look_case{454, 1, 160, 120}, look_case{-454, 1, 160, 120},
                                         look_case{455, 1, 200, 46}, look_case{1284, 1, 200, 46},
                                         look_case{1285, 1, 450, 30}, look_case{454, 0, 106, 120},
                                         look_case{455, 0, 133, 46}, look_case{1285, 0, 300, 30},
                                         look_case{455, 2, 240, 46}, look_case{455, 3, 200, 46}));

// A sharp turn ahead: toward a link of class 0 or less look b and go at a third of the top speed, else look 2b at
// two thirds (type 16's top speed is 92).
TEST_F(Ai, ASharpTurnAheadByTheNextClass)
{
    const uint32_t car = ai(0);
    const struct {
        int16_t next_class, look, speed;
    } rows[] = {{-1, 300, 30}, {0, 300, 30}, {1, 600, 61}};
    for (const auto& r : rows) {
        g_wr16(car + 48, 16);
        g_wr16(car + 1302, 300);
        g_wr16(car + 1378, 100);
        // This byte alone marks the sharp turn ahead. The turn at +1152 is not written here, so
        // the expected values come from the flag and the next link's class: 92 / 3 is 30, and 92 *
        // 2 / 3 is 61.
        g_wr8(car + 1094, 1);
        g_wr16(car + 1136, uint16_t(r.next_class));
        run(SEGMENT_SPEED, {car, 1});
        EXPECT_EQ(r16(car + 1144), r.look) << r.next_class;
        EXPECT_EQ(r16(car + 1348), r.speed) << r.next_class;
    }
}

// Within range step 5, modes 0 and 1 aim farther ahead of a moving target: |speed| x 1600 / its top speed.
TEST_F(Ai, CloseInModesZeroAndOneTheAimLeadsAMovingTarget)
{
    human_at(0, 1000, 0, 0); // in the car's zone, as near node 0 as node 2
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(human(0) + 1732 + 80 + 16 * i, 4096); // facing along z
    g_wr16(human(0) + 1732 + 10, 100);
    const struct {
        int8_t mode;
        int16_t range;
        int16_t next;
    } rows[] = {{1, 100, 2}, {0, 100, 2}, {1, 0, 0}};
    // Unled, the target at (1000, 0) is 1000 from both node 0 and node 2, and the tie goes to node
    // 0, as the row with range 0 shows. Leading it along z moves the aim toward node 2 at z 1000
    // and breaks the tie. The previous node is 5, so the 80 for going back does not disturb the
    // comparison.
    for (const auto& r : rows) {
        g_wr16(ai(0) + 30, uint16_t(r.range));
        on_node(0, 1, 5, r.mode);
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_EQ(next_node(0), r.next) << "mode " << int(r.mode) << " range " << r.range;
    }
}

// Choosing and advancing are two steps: the choice fills in the next node and its segment, and the
// advance then shifts current to previous and next to current. The class is overwritten between
// the two, because an explicitly given node always comes with class 0 and the test wants the speed
// of class 1. For the segment from (0, 0) to (1000, 1000) the reference x is the middle, 500.
TEST_F(Ai, AdvancingTakesTheNextSegmentAndTheClassesTopSpeed)
{
    const uint32_t car = ai(1);
    g_wr16(car + 48, 64); // top speed 101
    on_node(1, 0, 5, 1);
    run(CHOOSE_NEXT, {car, 2}); // an explicit node: class 0
    g_wr16(car + 1136, 1);
    run(ADVANCE, {car});
    EXPECT_EQ(r16(car + 1110), 0);
    EXPECT_EQ(r16(car + 1112), 2);
    EXPECT_EQ(r16(car + 1114), 0); // the placeholder
    EXPECT_EQ(r16(car + 1260 + 82), 101 * 2 / 3);
    EXPECT_EQ(g_rd8(car + 1093), 1); // odd index, class 1
    EXPECT_EQ(r32(car + 1164), 1000);
    EXPECT_EQ(r32(car + 1168), 1000);
    EXPECT_EQ(g_rd8(car + 1086), 1); // diagonal: the middle is the reference
    EXPECT_EQ(r32(car + 1188), 500);
    EXPECT_EQ(g_rd8(car + 1096), 0);
    EXPECT_EQ(log.starting("car_stats_derive").size(), 1u);
}

// The top speed by the class of the new segment (type 64's is 101); from class 1 on the lane flag of the index's
// parity, a lane offset of 72 for class 3. Class 0 or less clears both lane flags.
TEST_F(Ai, AdvancingSetsTopSpeedAndLaneByClass)
{
    const struct {
        int index;
        int16_t cls, top;
        uint8_t even, odd;
        uint16_t offset;
    } rows[] = {{1, 0, 50, 0, 0, 0x0909},  {1, 1, 67, 0, 1, 0},    {2, 1, 67, 1, 0, 0},   {1, -1, 33, 0, 0, 0x0909},
                {1, -2, 25, 0, 0, 0x0909}, {1, -3, 101, 0, 0, 0x0909}, {1, 2, 101, 0, 1, 0}, {2, 3, 101, 1, 0, 72}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "car " << r.index << " class " << r.cls);
        const uint32_t car = ai(r.index);
        g_wr16(car + 48, 64);
        on_node(r.index, 0, 5, 1);
        run(CHOOSE_NEXT, {car, 2});
        g_wr16(car + 1136, uint16_t(r.cls));
        // The lane offset and both lane flags start at values that differ from the expected ones,
        // so a field left alone shows. For class 0 and below the offset stays 0x0909, meaning that
        // the advance does not write it, while classes 1 and 2 set it to 0. The speeds are whole
        // parts of 101: a half is 50, two thirds 67, a third 33 and a quarter 25.
        g_wr16(car + 1132, 0x0909);
        g_wr8(car + 1092, r.cls > 0 ? 0 : 1);
        g_wr8(car + 1093, r.cls > 0 ? 0 : 1);
        run(ADVANCE, {car});
        EXPECT_EQ(r16(car + 1260 + 82), r.top);
        EXPECT_EQ(g_rd8(car + 1092), r.even);
        EXPECT_EQ(g_rd8(car + 1093), r.odd);
        EXPECT_EQ(g_rd16(car + 1132), r.offset);
    }
}

// Wrecked cars are passed over: human car 0 is only 10 away but has no health, so car 2 at 100
// wins over car 1 at 200. The byte at FLAG tells the caller which record layout the answer has, 1
// for a human car and 0 for a computer car. It must be looked at before any offset is used on the
// returned address.
TEST_F(Ai, ANearestHumanTargetAndAnotherComputerCar)
{
    g_wr32(HUMAN_COUNT, 3);
    ai_at(0, 0, 0, 0, 0);
    human_at(0, 10, 0, 0, 0); // nearest, but wrecked
    human_at(1, 200, 0, 0);
    human_at(2, 0, -100, 0);
    EXPECT_EQ(run(TARGET_CAR, {0, FLAG}), human(2));
    EXPECT_EQ(g_rd8(FLAG), 1);
    // The nearest live human car's index from a position, the second word's index skipped.
    EXPECT_EQ(run(0x45acb8, {ai(0) + 1832, 0xffffffff}), 2u);
    EXPECT_EQ(run(0x45acb8, {ai(0) + 1832, 2}), 1u);
    human_at(2, 0, -100, 0, 0);
    human_at(1, 200, 0, 0, -5);
    EXPECT_EQ(run(TARGET_CAR, {0, FLAG}), human(0)); // none alive: human car 0
    g_wr32(TARGETS, 3);
    EXPECT_EQ(run(TARGET_CAR, {0, FLAG}), ai(3));
    EXPECT_EQ(g_rd8(FLAG), 0);
}

// Only cars nearer than 32767 (x and z distances added) count; with none,
// the first car.
TEST_F(Ai, TheCarNearestToAHumanLiesWithin32767)
{
    g_wr32(AI_COUNT, 2);
    human_at(0, 0, 0, 0);
    ai_at(0, 0, 0, 0, 0);
    g_wr32(ai(0) + 1420, 0);
    g_wr32(ai(1) + 1420, 10);
    // Car 1 stands at x - 6 and z -6, so its summed distance is exactly x. At 32766 it still
    // counts; at 32767 it does not, and car 0 is returned although its health is 0. A caller
    // therefore cannot take the answer as a live car.
    for (auto [x, car] : {std::pair{32766, ai(1)}, std::pair{32767, ai(0)}}) {
        ai_at(1, x - 6, -6, 0, 0);
        EXPECT_EQ(run(NEAREST_TO_HUMAN, {0, FLAG}), car) << x;
    }
}

// The boss car does not chase from the band of its jumps (z -8799 .. -5601,
// x above -5280) toward a target ahead of the far end.
TEST_F(Ai, TheBossDoesNotChaseFromItsJumpBand)
{
    const uint32_t car = ai(0);
    g_wr16(car + 48, 240);
    g_wr8(car + 1, 1);
    g_wr32(car + 40, 100);
    human_at(0, 0, 0, 3);
    // The rows sit on the edges of the band: x -5280 and z -5600 are just outside it and leave the
    // chase allowed, while z -8799 is just inside. Mode, distance and zone would permit a chase in
    // every row, so the position alone decides.
    const struct {
        int32_t x, z;
        uint32_t chase;
    } rows[] = {{-5000, -7000, 0}, {-5280, -7000, 1}, {-5000, -5600, 1}, {-5000, -8799, 0}};
    for (const auto& r : rows) {
        ai_at(0, r.x, r.z, 0, 3);
        EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), r.chase) << r.x << " " << r.z;
    }
}

// The three cars are 1000, 700 and 400 away, but the nearest one is wrecked, so the answer is car
// 1 at 700. In game mode 4 with a single human car the function returns address 0, which a caller
// has to check before using it.
TEST_F(Ai, TheCarNearestToAHuman)
{
    g_wr32(AI_COUNT, 3);
    human_at(0, 0, 0, 0);
    for (int i = 0; i < 3; i++) {
        ai_at(i, 1000 - 300 * i, 0, 0, 0);
        g_wr32(ai(i) + 1420, i == 2 ? 0 : 10);
    }
    EXPECT_EQ(run(NEAREST_TO_HUMAN, {0, FLAG}), ai(1));
    EXPECT_EQ(g_rd8(FLAG), 0);
    g_wr32(GAME_MODE, 4);
    EXPECT_EQ(run(NEAREST_TO_HUMAN, {0, FLAG}), 0u); // one human car: none
}

// A limit passed to the chase test, the short-chase byte, the distance to the target and whether
// the chase is allowed.
struct chase_case {
    int32_t limit;
    uint8_t short_chase;
    int32_t distance;
    uint32_t chase;
};

class ChaseLimit : public Ai, public testing::WithParamInterface<chase_case>
{
};

// Car and target share a zone and the car is in attack mode, so only the distance against the
// limit is left to decide. The distance at +40 is written directly and is not worked out from the
// positions, which are equal here.
TEST_P(ChaseLimit, ClampedAndDoubledWithoutShortChase)
{
    const chase_case& c = GetParam();
    const uint32_t car = ai(0);
    human_at(0, 0, 0, 5);
    ai_at(0, 0, 0, 0, 5);
    g_wr8(car + 1, 1);
    g_wr32(car + 40, uint32_t(c.distance));
    g_wr8(SHORT_CHASE, c.short_chase);
    EXPECT_EQ(run(CHASE_DIRECT, {car, uint32_t(c.limit)}), c.chase);
}

// The limit is doubled first, then held between 320 and 4800, and the distance must be below it. A
// limit of 50 without short chase becomes 100 and then 320; clamping first would give 640 and
// allow the last row. 2000 becomes 4000 without short chase and stays 2000 with it.
INSTANTIATE_TEST_SUITE_P(Cases, ChaseLimit,
                         testing::Values(chase_case{100, 1, 319, 1}, chase_case{100, 1, 320, 0},
                                         chase_case{5000, 1, 4799, 1}, chase_case{5000, 1, 4800, 0},
                                         chase_case{2000, 0, 3999, 1}, chase_case{2000, 0, 4000, 0},
                                         chase_case{2000, 1, 1999, 1}, chase_case{2000, 1, 2000, 0},
                                         chase_case{100, 0, 319, 1}, chase_case{50, 0, 320, 0}));

// The first call shows that the set-up does allow a chase, so each later refusal comes from the
// one field changed. The stuck counter is put back to 0 before the mode is changed, so that the
// two reasons are not mixed.
TEST_F(Ai, NoChaseOutsideAttackModeOrWhenStuck)
{
    const uint32_t car = ai(0);
    human_at(0, 0, 0, 5);
    ai_at(0, 0, 0, 0, 5);
    g_wr32(car + 40, 100);
    g_wr8(car + 1, 1);
    EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), 1u);
    g_wr16(car + 1300, 6);
    EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), 0u);
    g_wr16(car + 1300, 0);
    g_wr8(car + 1, 2);
    EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), 0u);
}

// A target faster than half its top speed (stats +180) is not chased.
TEST_F(Ai, NoChaseOfATargetFasterThanHalfItsTopSpeed)
{
    const uint32_t car = ai(0);
    human_at(0, 0, 0, 5);
    ai_at(0, 0, 0, 0, 5);
    g_wr32(car + 40, 100);
    g_wr8(car + 1, 1);
    g_wr32(human(0) + 492, 101);
    // Half of 101 is 50 in whole numbers, so 50 is still chased and 51 is not. The speed is
    // compared with its sign: a target reversing at 60 does not count as fast.
    for (auto [speed, chase] : {std::pair{50, 1u}, std::pair{51, 0u}, std::pair{-60, 1u}}) {
        g_wr16(human(0) + 1742, uint16_t(speed));
        EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), chase) << speed;
    }
}

// Event 5: only a melee car chases, across zones only when it already was.
TEST_F(Ai, ChasesOfEventFiveAndOfTheBossCar)
{
    const uint32_t car = ai(0);
    g_wr8(EVENT, 5);
    ai_at(0, 0, 0, 0, 5);
    g_wr32(car + 40, 100);
    struct row {
        int16_t type, target_zone;
        uint8_t chasing, answer, after;
    } rows[] = {{16, 5, 1, 0, 0}, {48, 6, 0, 0, 0}, {48, 6, 1, 1, 1}, {48, 5, 0, 1, 1}};
    // The byte at +57 is both input and result: it says whether the car was chasing already, and
    // the call writes its answer back. Type 48 is a melee car and type 16 is not, so the first row
    // also shows the byte being cleared. Into another zone, only a chase already begun goes on.
    for (const row& r : rows) {
        g_wr16(car + 48, uint16_t(r.type));
        human_at(0, 0, 0, r.target_zone);
        g_wr8(car + 57, r.chasing);
        EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), r.answer) << r.type << " " << r.target_zone;
        EXPECT_EQ(g_rd8(car + 57), r.after);
    }
    g_wr8(EVENT, 0);
    // From here the car is the boss, type 240, outside event 5, so attack mode has to be set. Car
    // and target are put on the same spot each time, which leaves their z and zone as the only
    // reasons for the different answers.
    g_wr16(car + 48, 240);
    g_wr8(car + 1, 1);
    human_at(0, 0, -12001, 5);
    ai_at(0, 0, -12001, 0, 5);
    EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), 0u);
    human_at(0, 0, 1000, 3); // beyond z 800: only from the zones up to 3
    ai_at(0, 0, 1000, 0, 3);
    EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), 1u);
    human_at(0, 0, 1000, 4);
    ai_at(0, 0, 1000, 0, 4);
    EXPECT_EQ(run(CHASE_DIRECT, {car, 1000}), 0u);
}

// Without the math tables the synchronised adapters stop; the two table look-ups never synchronise.
TEST_F(Ai, WithoutTheTablesTheAdaptersStop)
{
    kx5_math_reset();
    env.set("KX5_DATA", env.root.file("nowhere").c_str());
    // The look-ups are called first and must still answer with the tables gone. EXPECT_EXIT runs
    // the last call in a child process, so the exit with code 4 ends that process and the test
    // itself goes on.
    EXPECT_EQ(run(TYPE_TOP_SPEED, {128}), 131u);
    EXPECT_EQ(run(MELEE_SPECIAL, {112}), 1u);
    EXPECT_EXIT(run(NEAREST_NODE, {ai(0), 0}), testing::ExitedWithCode(4),
                "math tables: SINTAB.DAT / KX5.EXE in the game's data folder");
}

// Types are multiples of 16 from 16 to 240, and the table index is type / 16 - 1. The 0x30000
// added to each shows that only the low 16 bits are used. An unknown type gets the speed 119 and
// is not rounded down to a known one, as 17 shows. The melee look-up has no such common fallback:
// 0 answers 1 and 0xfff0 answers 0.
TEST_F(Ai, TopSpeedAndMeleeTablesByCarType)
{
    const int speeds[] = {92, 96, 127, 101, 125, 121, 111, 131, 119, 141, 103, 92, 113, 127, 127};
    for (uint32_t k = 0; k < 15; k++) {
        const uint32_t type = 16 * (k + 1);
        EXPECT_EQ(run(TYPE_TOP_SPEED, {0x30000 | type}), uint32_t(speeds[k])) << type;
        const bool melee = type == 48 || type == 112 || type == 160 || type == 176 || type == 192;
        EXPECT_EQ(run(MELEE_SPECIAL, {0x30000 | type}), uint32_t(melee)) << type;
    }
    for (uint32_t other : {0u, 8u, 17u, 256u, 0xfff0u})
        EXPECT_EQ(run(TYPE_TOP_SPEED, {other}), 119u) << other;
    EXPECT_EQ(run(MELEE_SPECIAL, {0}), 1u);
    EXPECT_EQ(run(MELEE_SPECIAL, {0xfff0}), 0u);
}

// A computer car starts on a free spawn point with its mood, mode and heading.
TEST_F(Ai, ACarStartsOnAPickedNode)
{
    const uint16_t nodes[3] = {3, 5, 6};
    for (uint32_t i = 0; i < 3; i++)
        g_wr16(SPAWN_TABLE + 2 * i, nodes[i]);
    g_wr8(SPAWN_COUNT, 3);
    const uint32_t car = ai(2);
    g_wr16(car + 1318, 250);
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        // Frees every spawn point, since each start marks the one it takes. With all of them free,
        // the entry drawn is the entry used, and the prediction below holds for every seed.
        g_fill(SPAWN_TABLE + 30, 0, 15);
        kx5_srand(seed);
        // Predicts the start by drawing from the same seed beforehand: the first draw gives the
        // mode, the second the spawn entry. Both lines must stay in this order and in separate
        // statements, and the seed is set again before the real call. The start makes three draws
        // in all, so an added or dropped one is noticed as well.
        const int mode = kx5_rand() % 3;
        const int entry = kx5_rand() % 3;
        kx5_srand(seed);
        log.lines.clear();
        run(CAR_START, {car, 32, 1});
        EXPECT_EQ(r16(car + 18), 180);
        EXPECT_EQ(int8_t(g_rd8(car + 1)), mode);
        EXPECT_EQ(r32(car + 1468), nodes[entry]);
        EXPECT_EQ(g_rd8(SPAWN_TABLE + 30 + uint32_t(entry)), 1);
        EXPECT_EQ(r32(car + 1832), GRAPH[nodes[entry]].x);
        EXPECT_EQ(r32(car + 1836), GRAPH[nodes[entry]].z);
        EXPECT_EQ(r32(car + 1852), r16(car + 1148));
        EXPECT_EQ(r16(car + 1110), nodes[entry]); // then on toward its link cursor
        EXPECT_EQ(kit::draws_since(seed), 3);
        EXPECT_EQ(r32(car + 1420), 250);
        EXPECT_EQ(r16(car + 48), 32);
        EXPECT_EQ(g_rd8(car + 1496), 80);
        EXPECT_EQ(g_rd8(car + 64 + 26), 1);
        EXPECT_EQ(g_rd8(car), 1);
        EXPECT_EQ(r16(car + 2100 + 38), 120);
        EXPECT_EQ(log.starting("weaponBlockInit"),
                  std::vector<std::string>{kit::call_line("weaponBlockInit", {car, car + 2100, 0})});
        EXPECT_EQ(log.starting("car_shake_start"),
                  std::vector<std::string>{kit::call_line("car_shake_start", {car, 2, 2, 0, 0})});
        // The shake call must be the last one logged, after the weapons and the drive step, and
        // not merely be present.
        EXPECT_EQ(log.lines.back(), kit::call_line("car_shake_start", {car, 2, 2, 0, 0}));
        EXPECT_EQ(log.starting("car_drive"), std::vector<std::string>{kit::call_line("car_drive", {car, 0})});
    }
}

// Only two words are passed, so the argument that asks for weapons is absent and the weapon block
// is not set up. Type 192 still has its slam state made ready in the same block at +2100, with 2
// at +14.
TEST_F(Ai, ACarStartedWithoutWeapons)
{
    const uint32_t car = ai(0);
    g_wr8(SPAWN_COUNT, 1);
    run(CAR_START, {car, 192});
    EXPECT_EQ(r16(car + 2100 + 14), 2);
    EXPECT_TRUE(log.starting("weaponBlockInit").empty());
    EXPECT_EQ(log.starting("slam_state_init"), std::vector<std::string>{kit::call_line("slam_state_init", {car + 2100})});
}

// The start clears what the car carried of its last motion and contacts,
// the drift term last of all, and marks the car as updated by the world.
TEST_F(Ai, ACarStartClearsItsLastMotion)
{
    const uint32_t car = ai(0);
    g_wr8(SPAWN_COUNT, 1);
    const struct {
        uint32_t field, size;
    } cleared[] = {{1808, 4}, {1812, 2}, {1816, 4}, {1820, 2}, {1876, 4}, {206, 2}, {208, 1}, {210, 2}};
    // Filling with 0x5a first makes a field the start forgets show up, whatever the memory held
    // before. The sizes matter: each entry is checked byte by byte.
    for (const auto& c : cleared)
        g_fill(car + c.field, 0x5a, c.size);
    run(CAR_START, {car, 16, 0});
    for (const auto& c : cleared)
        for (uint32_t i = 0; i < c.size; i++)
            EXPECT_EQ(g_rd8(car + c.field + i), 0) << "+" << c.field + i;
    EXPECT_EQ(r32(car + 1416), 1);
}

// The start clears its lists of input bytes and control bytes, sets input
// [26] and leaves the others.
TEST_F(Ai, ACarStartClearsItsInputList)
{
    const uint32_t car = ai(0);
    g_wr8(SPAWN_COUNT, 1);
    // The two lists lie next to each other, 40 input bytes from +64 and 41 control bytes from
    // +104. The fill value 7 marks the bytes the start must leave alone, so a clear that is too
    // wide fails as surely as one that misses a byte.
    g_fill(car + 64, 7, 40);
    g_fill(car + 104, 7, 41);
    run(CAR_START, {car, 16, 0});
    const std::set<uint32_t> cleared = {0, 1, 3, 4, 5, 13, 14, 15, 16, 18, 19, 23, 24, 27, 28, 29, 31};
    for (uint32_t n = 0; n < 40; n++)
        EXPECT_EQ(g_rd8(car + 64 + n), n == 26 ? 1 : cleared.count(n) ? 0 : 7) << "input " << n;
    const std::set<uint32_t> controls = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17,
                                         18, 19, 20, 21, 23, 26, 28, 29, 30, 31, 33, 34, 36, 37, 38, 39};
    for (uint32_t n = 0; n < 41; n++)
        EXPECT_EQ(g_rd8(car + 104 + n), controls.count(n) ? 0 : 7) << "control " << n;
}

// The body size by car type, whole, and 48 for any other type.
TEST_F(Ai, BodySizeByCarType)
{
    g_wr8(SPAWN_COUNT, 1);
    const int sizes[][2] = {{16, 64},  {32, 80},  {48, 48},  {64, 64},  {80, 40},   {96, 48},
                            {112, 48}, {128, 48}, {144, 56}, {160, 48}, {176, 64},  {192, 56},
                            {208, 48}, {224, 88}, {240, 160}, {0, 48},  {17, 48},   {256, 48}};
    for (const auto& t : sizes) {
        run(CAR_START, {ai(0), uint32_t(t[0]), 1});
        EXPECT_EQ(g_rd8(ai(0) + 1496), t[1]) << "car type " << t[0];
    }
}

// Difficulties outside 0 to 2 fall back to 75, the value for difficulty 0. The percentage is
// stored twice because +1378 can change during play while +1380 keeps the value to return to; the
// stuck update copies it back.
TEST_F(Ai, SpeedPercentByDifficulty)
{
    const int percent[][2] = {{0, 75}, {1, 120}, {2, 140}, {3, 75}, {-1, 75}};
    g_wr8(SPAWN_COUNT, 1);
    for (const auto& p : percent) {
        g_wr32(DIFFICULTY, uint32_t(p[0]));
        run(CAR_START, {ai(0), 16, 0});
        EXPECT_EQ(r16(ai(0) + 1378), p[1]);
        EXPECT_EQ(r16(ai(0) + 1380), p[1]);
    }
}

// A divisor of 0 means that the axis is neither drawn for nor written: its output keeps the old 7
// and does not become a copy of the input. A used axis takes two draws, the first one's low bit
// for the sign and the second divided by the divisor for the size. The output is a fixed buffer
// whose address is returned, so the next call overwrites it.
TEST_F(Ai, JitterDrawsOnlyForItsDivisors)
{
    for (uint32_t i = 0; i < 3; i++) {
        g_wr32(POINT + 4 * i, 1000 * (i + 1));
        g_wr32(JITTER_OUT + 4 * i, 7);
    }
    kx5_srand(3);
    EXPECT_EQ(run(JITTER, {POINT, 0, 0, 0}), JITTER_OUT);
    EXPECT_EQ(kit::draws_since(3), 0);
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(r32(JITTER_OUT + 4 * i), 7);
    kx5_srand(3);
    const int odd = kx5_rand() & 1;
    const int v = kx5_rand() / 100;
    kx5_srand(3);
    run(JITTER, {POINT, 0, 100, 0});
    EXPECT_EQ(r32(JITTER_OUT + 4), odd ? 2000 + v : 2000 - v);
    EXPECT_EQ(r32(JITTER_OUT), 7);
    EXPECT_EQ(kit::draws_since(3), 2);
}

// The car stands on its placement node after three route steps, the last toward its link cursor.
TEST_F(Ai, PlacingOnANodeStepsTowardTheLinkCursor)
{
    const uint32_t car = ai(0);
    kit::write_zone_box(5, 0, 0, 77, 100, 100);
    g_wr32(car + 1468, 4); // links 2 and 3, height 500
    struct row {
        int16_t cursor, step, after;
    } rows[] = {{7, 2, 3}, {3, 3, 2}, {2, 2, 3}};
    // Node 4 has links 2 and 3. A cursor that names one of them is followed, and any other value,
    // such as 7, takes the first link. The cursor is then moved to the other link, so placing the
    // car again on this node sends it the other way.
    for (const row& r : rows) {
        g_wr16(car + 1324, uint16_t(r.cursor));
        kx5_srand(5);
        log.lines.clear();
        run(PLACE, {car});
        EXPECT_EQ(kit::draws_since(5), 1);
        EXPECT_EQ(r16(car + 1112), r.step) << r.cursor;
        EXPECT_EQ(r16(car + 1110), 4);
        EXPECT_EQ(r16(car + 1324), r.after) << r.cursor;
    }
    EXPECT_EQ(r32(car + 1832), 3000);
    EXPECT_EQ(r32(car + 1836), 1000);
    // The car's own height comes from the zone's box, 77, and not from the node's 500. The four
    // probe records of 72 bytes do take the node's height; 500 * 65537 is 500 in both the high and
    // the low half of one word.
    EXPECT_EQ(r32(car + 1840), 77);
    EXPECT_EQ(r32(car + 1852), r16(car + 1148));
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(r16(car + 1528 + 72 * k), 5);
        EXPECT_EQ(r16(car + 1488 + 52 + 72 * k), 500);
        EXPECT_EQ(r32(car + 1488 + 60 + 72 * k), 500 * 65537);
        EXPECT_EQ(r32(car + 1488 + 92 + 72 * k), 500);
    }
    EXPECT_EQ(log.starting("car_probes_clear"), std::vector<std::string>{kit::call_line("car_probes_clear", {car + 1488})});
    EXPECT_EQ(log.lines.back(), kit::call_line("car_drive", {car, 0}));
}

// The event, car type, forced-route entry and distance of one roll, and whether the forced route
// is taken.
struct roll_case {
    const char* what;
    uint8_t event;
    int16_t type;
    int8_t forced;
    int32_t distance;
    uint8_t taken;
};

class RollRoute : public Ai, public testing::WithParamInterface<roll_case>
{
};

// The forced route is looked up by the car's zone and the target's zone, here 0 and 24. The byte
// at +1084 must be set whether or not the route is taken. The goal node at +1116 is checked only
// when it is, with node 2 as the current node that a negative entry stands for.
TEST_P(RollRoute, TakesTheForcedRouteByEvent)
{
    const roll_case& c = GetParam();
    const uint32_t car = ai(0);
    human_at(0, 0, 0, 24);
    ai_at(0, 0, 0, 0, 0);
    on_node(0, 2, 1, 1);
    g_wr8(EVENT, c.event);
    g_wr16(car + 48, uint16_t(c.type));
    g_wr32(car + 40, uint32_t(c.distance));
    g_wr8(car + 1097, 0);
    kit::fill_zone_pairs(kit::ZONE_FORCED, 0);
    kit::write_zone_pair(kit::ZONE_FORCED, 0, 24, c.forced);
    run(ROLL_ROUTE, {car});
    EXPECT_EQ(g_rd8(car + 1097), c.taken) << c.what;
    EXPECT_EQ(g_rd8(car + 1084), 1);
    if (c.taken) {
        EXPECT_EQ(r16(car + 1116), c.forced < 0 ? 2 : c.forced) << c.what;
    }
}

// In this table 0 means no forced route, so node 0 cannot be forced, and a negative entry is a
// real one. A distance of 16800 is already too far.
INSTANTIATE_TEST_SUITE_P(Cases, RollRoute,
                         testing::Values(roll_case{"boss event", 8, 16, 6, 100, 1},
                                         roll_case{"a negative node is the current one", 8, 16, -1, 100, 1},
                                         roll_case{"no forced node", 8, 16, 0, 100, 0},
                                         roll_case{"too far", 8, 16, 6, 16800, 0},
                                         roll_case{"the boss event takes it for a melee car too", 8, 48, 6, 100, 1},
                                         roll_case{"other events never", 0, 16, 6, 100, 0},
                                         roll_case{"a melee car in event 5", 5, 48, 6, 100, 0}));

// Event 5 takes the forced route when the draw's low bits are 1: four bits at difficulty 0, three at 1, two at 2.
TEST_F(Ai, EventFiveTakesTheForcedRouteOnADrawByDifficulty)
{
    const struct {
        int32_t difficulty;
        int m, r; // a first draw equal to r modulo m
        uint8_t taken;
    } rows[] = {{0, 16, 1, 1}, {0, 16, 9, 0}, {1, 16, 9, 1}, {1, 8, 5, 0}, {2, 8, 5, 1}, {2, 4, 3, 0}};
    const uint32_t car = ai(0);
    for (const auto& c : rows) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " draw " << c.r << " mod " << c.m);
        human_at(0, 0, 0, 24);
        ai_at(0, 0, 0, 0, 0);
        on_node(0, 2, 1, 1);
        g_wr8(EVENT, 5);
        g_wr32(DIFFICULTY, uint32_t(c.difficulty));
        g_wr16(car + 48, 16);
        g_wr32(car + 40, 100);
        g_wr8(car + 1097, 0);
        kit::fill_zone_pairs(kit::ZONE_FORCED, 0);
        kit::write_zone_pair(kit::ZONE_FORCED, 0, 24, 6);
        // Seeds the generator so that the next draw leaves remainder r modulo m. A draw of 9 has
        // low bits 1001: at difficulty 0 the four bits are 9 and the route is refused, at
        // difficulty 1 the three bits are 1 and it is taken. The chance is thus 1 in 16, 1 in 8
        // and 1 in 4 as the difficulty rises.
        kit::seed_for(c.m, c.r);
        run(ROLL_ROUTE, {car});
        EXPECT_EQ(g_rd8(car + 1097), c.taken);
    }
}

// Side 2 passes with a positive offset and side 1 with a negative one; class 1 gives 72 and class
// 3 twice that. With the look distance at 200, a goal 2000 away leaves room for the full offset,
// 1000 for half of it and 599 for none. Without an offset the active byte and the stored side must
// both go back to 0, or the car would seem to be still passing.
TEST_F(Ai, PassLaneBySideClassAndRoomLeft)
{
    const uint32_t car = ai(0);
    g_wr16(car + 1146, 200);
    struct row {
        int side;
        int16_t cls;
        int32_t goal;
        int32_t offset;
        uint8_t active;
    } rows[] = {{2, 1, 2000, 72, 1}, {1, 1, 2000, -72, 1}, {2, 3, 2000, 144, 1},
                {2, 1, 1000, 36, 1}, {2, 1, 599, 0, 0},    {2, 0, 2000, 0, 0}, {0, 1, 2000, 0, 0}};
    for (const row& r : rows) {
        g_wr16(car + 1134, uint16_t(r.cls));
        g_wr32(car + 1204, uint32_t(r.goal));
        run(PASS_LANE, {car, uint32_t(r.side)});
        EXPECT_EQ(r32(car + 1180), r.offset) << r.side << " " << r.cls << " " << r.goal;
        EXPECT_EQ(g_rd8(car + 1085), r.active);
        EXPECT_EQ(g_rd8(car + 1162), r.active ? r.side : 0);
    }
}

// A car stuck long enough is put back on its nearest node with a flash and smoke where it lands.
TEST_F(Ai, ReplanningAStuckCarJumpsItToTheNearestNode)
{
    const uint32_t car = ai(0);
    ai_at(0, 2900, 100, 0, 5);
    g_wr16(car + 1128, 1);
    g_wr16(car + 1300, 6);
    run(REPLAN, {car});
    EXPECT_EQ(r32(car + 1468), 3);
    EXPECT_EQ(r32(car + 1832), 3000);
    // Both effects are handed the address of the car's position. The position is read again above
    // to show that the car really moved from 2900 to node 3's 3000.
    EXPECT_EQ(log.starting("fx_"), (std::vector<std::string>{kit::call_line("fx_explosion16", {car + 1832, 0}),
                                                            kit::call_line("fx_smoke", {car + 1832, 0})}));
    EXPECT_EQ(r16(car + 1156), 2048);
    EXPECT_EQ(r16(car + 1158), 32767);
    EXPECT_EQ(g_rd8(car + 1103), 1);
    EXPECT_EQ(g_rd8(car + 104 + 25), 1); // the motion snapshot was taken
    // Not stuck: no jump.
    log.lines.clear();
    // Only the position is written again. That no second jump follows therefore also depends on
    // the first call having ended the stuck state set at the top.
    ai_at(0, 2900, 100, 0, 5);
    run(REPLAN, {car});
    EXPECT_TRUE(log.starting("fx_").empty());
    EXPECT_EQ(r32(car + 1832), 2900);
}

// The byte at +1087 chooses the axis: the offset is the car's x less the reference x, 1100 - 1000,
// or its z less the reference z, 4000 - 3000. Each result goes to its own word of POINT. For the
// goal at (1400, 4400) the differences 300 and 400 give a distance of 500, and the former 900 is
// moved to +1208 first, so that the two can be compared.
TEST_F(Ai, LateralOffsetAndGoalDistance)
{
    const uint32_t car = ai(0);
    ai_at(0, 1100, 4000, 0, 0);
    g_wr8(car + 1087, 1); // nearly constant x, reference x 1000
    g_wr32(car + 1188, 1000);
    run(LATERAL, {car, POINT, 1});
    EXPECT_EQ(r32(POINT), 100);
    g_wr8(car + 1087, 0); // otherwise along z: reference z 3000
    g_wr32(car + 1192, 3000);
    run(LATERAL, {car, POINT, 1});
    EXPECT_EQ(r32(POINT + 4), 1000);
    g_wr32(car + 1236, 1100 + 300);
    g_wr32(car + 1240, 4000 + 400);
    g_wr16(car + 1126, 20);
    g_wr32(car + 1204, 900);
    run(GOAL_BEARING, {car});
    EXPECT_EQ(r32(car + 1204), 500);
    EXPECT_EQ(r32(car + 1208), 900);
    EXPECT_EQ(r16(car + 1160), kx5_atan2(300, 400));
}

struct profile_case {
    int16_t type;
    uint8_t event;
    int32_t difficulty, game_mode, ai_count;
    uint8_t preset, accuracy;
};

class Profile : public Ai, public testing::WithParamInterface<profile_case>
{
};

// The block at +2100 gets the accuracy at +10 and two addresses into a table with 24 bytes per car
// type, the second 12 bytes after the first. Type 32 is row 1, so its first address is 0x4e64dc +
// 24. A type outside 16 to 240 has no row: the address stays 0, and whoever reads it must allow
// for that.
TEST_P(Profile, AccuracyByTypeEventDifficultyAndMode)
{
    const profile_case& c = GetParam();
    const uint32_t car = ai(0), w = car + 2100;
    g_wr16(car + 48, uint16_t(c.type));
    g_wr8(EVENT, c.event);
    g_wr32(DIFFICULTY, uint32_t(c.difficulty));
    g_wr32(GAME_MODE, uint32_t(c.game_mode));
    g_wr32(AI_COUNT, uint32_t(c.ai_count));
    g_wr8(w + 10, c.preset);
    run(SETUP_PROFILE, {car});
    EXPECT_EQ(g_rd8(w + 10), c.accuracy);
    if (c.type >= 16 && c.type <= 240) {
        EXPECT_EQ(g_rd32(w + 56), 0x4e64dcu + 24 * uint32_t(c.type / 16 - 1));
        EXPECT_EQ(g_rd32(w + 60), 0x4e64e8u + 24 * uint32_t(c.type / 16 - 1));
    } else {
        EXPECT_EQ(g_rd32(w + 56), 0u);
    }
}

// Type 0 has no row of its own, so its preset shows the event's share: in event 6, 50 becomes 95,
// and 60 is held at 100 instead of reaching 105. Type 32 has 29 in game mode 0 and 44 in game mode
// 2 with all else equal.
INSTANTIATE_TEST_SUITE_P(Cases, Profile,
                         testing::Values(profile_case{32, 0, 1, 0, 2, 0, 29}, profile_case{144, 3, 2, 0, 2, 0, 63},
                                         profile_case{32, 0, 1, 2, 2, 0, 44}, profile_case{240, 0, 2, 0, 2, 0, 80},
                                         profile_case{240, 5, 0, 0, 2, 0, 100}, profile_case{16, 0, 0, 3, 1, 0, 100},
                                         profile_case{0, 6, 0, 0, 2, 50, 95}, profile_case{0, 6, 0, 0, 2, 60, 100},
                                         profile_case{64, 0, 1, 0, 2, 0, 34}, profile_case{192, 0, 1, 0, 2, 0, 32}));

// The loop registers one model more than there are slots; the sixteenth is dropped without a trace
// in the count or the log. Types are stored as 16 bits, so the 0x10000 is lost. Binding finds the
// slot by type and logs it in hex, where 40 is type 64. State 2 marks a slot as registered, and
// only such a slot raises the car count when it is bound.
TEST_F(Ai, ModelSlotsFillToFifteenAndBindByType)
{
    constexpr uint32_t TYPES = 0x503028, MODELS = 0x503048, STATES = 0x502fdc, COUNT = 0x503084;
    for (uint32_t k = 0; k < 16; k++)
        run(REGISTER_MODEL, {0x700000 + k, 0x10000 | (16 * (k + 1))});
    EXPECT_EQ(g_rd32(COUNT), 15u);
    EXPECT_EQ(log.starting("en4_cs_set_draw_enable").size(), 15u);
    EXPECT_EQ(g_rd16(TYPES + 2 * 3), 64u);
    EXPECT_EQ(g_rd32(MODELS + 4 * 3), 0x700003u);
    EXPECT_EQ(g_rd8(STATES + 3), 2u);
    g_wr32(AI_COUNT, 0);
    run(BIND_BY_TYPE, {5, 64});
    EXPECT_EQ(g_rd32(AI_COUNT), 1u);
    EXPECT_EQ(log.starting("carsys_bind_ai_slot"), std::vector<std::string>{"carsys_bind_ai_slot(5,3,40)"});
    g_wr8(STATES + 3, 1); // not registered: bound, not counted
    run(BIND_BY_TYPE, {6, 64});
    EXPECT_EQ(g_rd32(AI_COUNT), 1u);
    run(BIND_BY_TYPE, {7, 8}); // no slot of that type
    EXPECT_EQ(log.starting("carsys_bind_ai_slot").size(), 2u);
}

// The rows share the car's health, so their order matters. From a count of 6 the car asks to be
// put back, at 24 the request stops and the car starts to lose health. It loses a point on frame
// 1, none on frame 2 and one on frame 17, so the loss does not come every frame. The byte at +1128
// is set for each row because the update uses it up.
TEST_F(Ai, TheStuckCounterAsksForAJumpThenCostsHealth)
{
    const uint32_t car = ai(0);
    g_wr32(car + 1420, 50);
    struct row {
        int16_t counter;
        uint32_t frame;
        uint8_t replace;
        int32_t health;
    } rows[] = {{5, 1, 0, 50}, {6, 1, 1, 50}, {23, 1, 1, 50}, {24, 1, 0, 49}, {24, 2, 0, 49}, {30, 17, 0, 48}};
    for (const row& r : rows) {
        g_wr16(car + 1300, uint16_t(r.counter));
        g_wr16(car + 1128, 1);
        g_wr32(0xa0364c, r.frame);
        run(UPDATE_STUCK, {car});
        EXPECT_EQ(r16(car + 1300), r.counter + 1);
        EXPECT_EQ(g_rd8(car + 104 + 23), r.replace) << r.counter;
        EXPECT_EQ(r32(car + 1420), r.health) << r.counter;
        EXPECT_EQ(r16(car + 1128), 0);
    }
    // Without the byte at +1128 the count starts again, so 31 falls to 0 and the long segment
    // makes it 1. With the short segment after it the car counts as free: the count, the segment
    // timer and the byte at +59 are cleared. The speed percentage is restored from +1380, and the
    // derived stats are worked out again to match.
    g_wr16(car + 1126, 601); // a long segment counts once more and keeps its timer
    run(UPDATE_STUCK, {car});
    EXPECT_EQ(r16(car + 1300), 1);
    EXPECT_EQ(r16(car + 1126), 601);
    g_wr8(car + 59, 1);
    g_wr16(car + 1380, 140);
    g_wr16(car + 1126, 10);
    run(UPDATE_STUCK, {car});
    EXPECT_EQ(r16(car + 1300), 0);
    EXPECT_EQ(r16(car + 1126), 0);
    EXPECT_EQ(g_rd8(car + 59), 0);
    EXPECT_EQ(r16(car + 1378), 140);
    EXPECT_EQ(log.starting("car_stats_derive"), std::vector<std::string>{kit::call_line("car_stats_derive", {car + 1260})});
}

TEST_F(Ai, EventObjectsTakeTheirGroundZones)
{
    constexpr uint32_t OBJECTS = 0x4f004c;
    for (uint32_t i = 0; i < 5; i++) {
        g_wr8(OBJECTS + 196 * i, i == 0 || i == 3);
        g_wr16(OBJECTS + 196 * i + 12, 99);
        for (uint32_t k = 0; k < 3; k++)
            g_wr32(OBJECTS + 196 * i + 68 + 4 * k, 100 * i + k);
    }
    log.answer = [](const std::string&, const std::vector<uint32_t>& w) { return w[0] / 100 + 10; };
    run(EVENT_ZONES, {});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"grp_find_zone(0,1,2)", "grp_find_zone(12c,12d,12e)"}));
    const uint16_t zones[5] = {10, 99, 99, 13, 99};
    for (uint32_t i = 0; i < 5; i++)
        EXPECT_EQ(g_rd16(OBJECTS + 196 * i + 12), zones[i]);
}

// The boss jumps only from nodes 2, 11, 40 and 44, with its z in -8799 ..
// -5601 and its x above -5280; a target in zone 9 makes it jump B, zone 24 A.
TEST_F(Ai, TheBossJumpsOnlyFromItsNodesWithinTheBand)
{
    const struct {
        int16_t node;
        int32_t x, z;
        int16_t target_zone;
        uint8_t a, b;
    } cases[] = {{2, -5000, -8799, 24, 1, 0},  {2, -5000, -8800, 24, 0, 0},  {11, -5000, -5601, 9, 0, 1},
                 {40, -5000, -5600, 9, 0, 0},  {44, -5279, -7000, 24, 1, 0}, {44, -5280, -7000, 24, 0, 0},
                 {3, -5000, -7000, 24, 0, 0}};
    for (const auto& c : cases) {
        // Both jump bytes start at 7, a value the function does not give, so the rows without a
        // jump show that it clears them and does not just leave them alone.
        g_wr8(ai(0) + 1104, 7);
        g_wr8(ai(0) + 1105, 7);
        human_at(0, 1000, 5000, c.target_zone);
        ai_at(0, c.x, c.z, 0, 3);
        on_node(0, c.node, 0, 1);
        run(0x432f2c, {ai(0)});
        EXPECT_EQ(g_rd8(ai(0) + 1104), c.a) << c.node << " " << c.x << " " << c.z;
        EXPECT_EQ(g_rd8(ai(0) + 1105), c.b) << c.node << " " << c.x << " " << c.z;
    }
}

// Jump B for a target in zones 8, 9, 10, 11, 14, 15, 17 and 18, jump A for
// any other zone.
TEST_F(Ai, TheBossJumpsBTowardItsEightZones)
{
    const std::set<int16_t> b_zones = {8, 9, 10, 11, 14, 15, 17, 18};
    for (int16_t zone = -1; zone <= 25; zone++) {
        g_wr8(ai(0) + 1104, 7);
        g_wr8(ai(0) + 1105, 7);
        human_at(0, 1000, 5000, zone);
        ai_at(0, -5000, -7000, 0, 3);
        on_node(0, 2, 0, 1);
        // The boss stands on a jump node inside the band for each zone, so a jump always happens
        // and only its kind varies. The loop runs one past each end, from -1 to 25, where jump A
        // is still the answer.
        run(0x432f2c, {ai(0)});
        EXPECT_EQ(g_rd8(ai(0) + 1104), b_zones.count(zone) ? 0 : 1) << zone;
        EXPECT_EQ(g_rd8(ai(0) + 1105), b_zones.count(zone) ? 1 : 0) << zone;
    }
}

// With no gateway toward its target, the boss car (type 240) warps (number 1) from nodes 66, 68, 70 and 72 of a
// zone up to 3 when the target is in a zone above 4; no other car, node or zone does.
TEST_F(Ai, TheBossWarpsFromItsFourNodesWithoutAGateway)
{
    const struct {
        uint16_t type;
        int16_t node;
        int8_t zone;
        int16_t target_zone;
        bool warps;
    } cases[] = {{240, 66, 3, 5, true},   {240, 68, 0, 24, true},  {240, 70, 3, 24, true}, {240, 72, 1, 5, true},
                 {240, 67, 3, 24, false}, {240, 73, 3, 24, false}, {240, 66, 4, 24, false}, {240, 66, 3, 4, false},
                 {16, 66, 3, 24, false},  {16, 68, 0, 5, false}};
    kit::fill_zone_pairs(kit::ZONE_GATEWAY, -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " node " << c.node << " zone " << int(c.zone)
                                        << " target zone " << c.target_zone);
        // Every node gets the case's zone, and the car's own position and zone are not written, so
        // the zone that counts is the one of the node it stands on. 74 nodes are needed for node
        // 73 to exist; otherwise that row would test a node out of range.
        std::vector<kit::route_point> g(74, kit::route_point{0, 0, 0, c.zone, {{0, 0}}});
        kit::write_route(g);
        g_wr16(ai(0) + 48, c.type);
        human_at(0, 1000, 5000, c.target_zone);
        on_node(0, c.node, 0, 1);
        log.lines.clear();
        run(CHOOSE_NEXT, {ai(0), uint32_t(-1)});
        EXPECT_EQ(log.starting("worldWarpStart"),
                  c.warps ? std::vector<std::string>{kit::call_line("worldWarpStart", {1, ai(0), 0})}
                          : std::vector<std::string>{});
    }
}

// The boss arena's route patch, whole: its node changes and row 24 of the
// zone-to-zone tables.
TEST_F(Ai, TheBossArenaPatch)
{
    run(PATCH_BOSS, {});
    // A route node is 24 bytes: x at +0, the links as 16-bit words from +10, and the link count at
    // +22. A link beyond the count is stored but not followed, so count and links are checked
    // separately.
    const auto node = [](uint32_t n) { return kit::ROUTE_NODES + 24 * n; };
    const auto count = [&](uint32_t n) { return int(g_rd8(node(n) + 22)); };
    const auto link = [&](uint32_t n, uint32_t i) { return int(r16(node(n) + 10 + 2 * i)); };
    EXPECT_EQ(count(0), 3);
    EXPECT_EQ(link(2, 3), 40);
    for (uint32_t n : {4u, 5u, 8u, 9u, 37u, 39u, 41u, 43u, 45u, 112u, 117u})
        EXPECT_EQ(count(n), 2) << "node " << n;
    EXPECT_EQ(link(11, 3), 44);
    for (uint32_t n : {25u, 49u, 51u, 53u, 55u})
        EXPECT_EQ(count(n), 1) << "node " << n;
    EXPECT_EQ(link(40, 1), 2);
    EXPECT_EQ(link(44, 0), 11);
    const struct {
        uint32_t first;
        int32_t x;
        int to;
    } moved[] = {{84, -4800, 4}, {87, 4800, 9}, {90, 4800, 11}, {93, -4800, 2}};
    for (const auto& m : moved)
        for (uint32_t n = m.first; n < m.first + 3; n++) {
            EXPECT_EQ(r32(node(n)), m.x) << "node " << n;
            EXPECT_EQ(link(n, 0), m.to) << "node " << n;
            EXPECT_EQ(count(n), 1) << "node " << n;
        }
    EXPECT_EQ(link(112, 0), 11);
    EXPECT_EQ(link(112, 1), 44);
    EXPECT_EQ(link(117, 0), 2);
    EXPECT_EQ(link(117, 1), 40);
    // The zone tables have 35 bytes per starting zone, so the entry from zone 24 lies at 24 * 35
    // plus the zone to reach. It is read as signed because -1 stands for no entry.
    const auto pair = [](uint32_t table, uint32_t to) { return int8_t(g_rd8(kit::ROUTE_ZONES + table + 24 * 35 + to)); };
    const struct {
        uint32_t to;
        int gateway, next;
    } rows[] = {{8, 37, 4}, {9, 39, 5}, {10, 39, 5}, {11, 37, 5}, {14, 37, 4}, {15, 39, 5}, {17, 39, 5}, {18, 37, 4}};
    for (const auto& r : rows) {
        EXPECT_EQ(pair(kit::ZONE_GATEWAY, r.to), r.gateway) << "to zone " << r.to;
        EXPECT_EQ(pair(kit::ZONE_NEXT, r.to), r.next) << "to zone " << r.to;
    }
    const int forced[][2] = {{4, 44}, {5, 40}, {6, 4}, {7, 9}, {20, 49}, {21, 51}, {22, 53}};
    for (const auto& f : forced)
        EXPECT_EQ(pair(kit::ZONE_FORCED, uint32_t(f[0])), f[1]) << "to zone " << f[0];
}

// The box runs from x 1000 to 9000 and z 2000 to 5000, and near means less than 480 from a side.
// At z 4521 the far side is 479 away and counts; at 4520 it is 480 away and does not. Being near
// one side is enough, as x 1400 with z 3000 shows.
TEST_F(Ai, NearTheZoneBoxEdgeOnlyInEventsFiveAndSix)
{
    kit::write_zone_box(3, 1000, 2000, 0, 8000, 3000);
    struct row {
        uint8_t event;
        int32_t x, z;
        uint32_t near;
    } rows[] = {{5, 1400, 3000, 1}, {5, 1500, 3000, 0}, {6, 8600, 3000, 1}, {5, 5000, 2479, 1},
                {5, 5000, 4521, 1}, {5, 5000, 4520, 0}, {5, 1400, 4000, 1}, {0, 1400, 3000, 0}};
    for (const row& r : rows) {
        ai_at(0, r.x, r.z, 0, 3);
        g_wr8(EVENT, r.event);
        EXPECT_EQ(run(NEAR_ZONE_EDGE, {ai(0)}), r.near) << r.x << "," << r.z;
    }
    // The same spot as the first row, which was near, now answers 0 because the zone is marked as
    // rotated. The mark is taken off again so that the edge class alone decides the last two
    // calls.
    g_wr8(kit::ROUTE_ZONES + kit::ZONE_ROTATED + 3, 1);
    ai_at(0, 1400, 3000, 0, 3);
    g_wr8(EVENT, 5);
    EXPECT_EQ(run(NEAR_ZONE_EDGE, {ai(0)}), 0u);
    // Only zones of edge class 0 and 1 have edges.
    g_wr8(kit::ROUTE_ZONES + kit::ZONE_ROTATED + 3, 0);
    for (auto [edge_class, near] : {std::pair<uint8_t, uint32_t>{1, 1}, {2, 0}}) {
        g_wr8(kit::ROUTE_ZONES + kit::ZONE_EDGE_CLASS + 3, edge_class);
        EXPECT_EQ(run(NEAR_ZONE_EDGE, {ai(0)}), near) << int(edge_class);
    }
}

} // namespace
} // namespace computer_drivers_test
