#include "game/cars/spawn.h"
#include "game/cars/stats.h"
#include "game/terrain/ground_probes.h"
#include "host/gamelib/kx5math.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "kit/host.h"
#include "kit/terrain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_car();
void rt_bind_game();
void rt_bind_helpers();

namespace spawn_test {
namespace {

constexpr uint32_t STATS_INIT = 0x43846c, SPAWN_PLAYER = 0x437ac4;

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
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name != "spawn_pick" || picks.empty())
                return 0;
            const int32_t n = picks.front();
            picks.erase(picks.begin());
            return uint32_t(n);
        };
        g_put16(GAME_TICKS60, 1);
        g_put32(GAME_FPS, 60);
        terrain.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000});
    }
    uint32_t stats_init(uint32_t stats, int32_t type)
    {
        const uint32_t w[3] = {0, stats, uint32_t(type)};
        return uint32_t(rt_call(STATS_INIT, w, 3));
    }
    void node(int n, int32_t x, int32_t y)
    {
        const uint32_t a = ROUTE_NODES + ROUTE_NODE_SIZE * uint32_t(n);
        g_put32(a + route_node::X, x);
        g_put32(a + route_node::Y, y);
        g_put16(a + route_node::LINKS, int16_t(n == 0));
        g_put8(a + route_node::LINK_COUNT, 1);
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
        g_fill(S, 0, CAR_STATS_SIZE);
        stats_init(S, r.type);
        EXPECT_EQ(g_s16(S + car_stats::TOP_SPEED), r.top) << r.type;
        EXPECT_EQ(g_s16(S + car_stats::TRACK_WIDTH), r.track) << r.type;
        EXPECT_EQ(g_s16(S + car_stats::CLIMB_LIMIT), r.climb) << r.type;
        EXPECT_EQ(g_s16(S + car_stats::RIDE_HEIGHT), r.ride) << r.type;
        EXPECT_EQ(g_s16(S + 84), r.top * 3 / 4) << r.type;
        EXPECT_EQ(g_s16(S + car_stats::FPS), 60) << r.type;
        EXPECT_EQ(g_rd8(S + 5), 4) << r.type; // a default
    }
    // Type 192 turns its scene's two rotating parts each time.
    EXPECT_EQ(log.starting("scene_rotate"),
              (std::vector<std::string>{kit::call_line("scene_rotate_a", {739}),
                                        kit::call_line("scene_rotate_b", {uint32_t(-113)})}));
}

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
    g_put16(other + car_field::SLOT, 1);
    const uint32_t M1 = car_block_at(other, true, CAR_MOTION);
    struct row {
        int32_t spawn_point;
        std::vector<int32_t> picks;
        int32_t node;
    };
    const std::vector<row> rows = {{2, {}, 2}, {1, {3, 4}, 4}, {0, {1, 2}, 2}};
    for (const row& r : rows) {
        g_put32(M1 + 32, 0);
        g_put32(M1 + 36, 0);
        const uint32_t car = car_human_at(0);
        g_put32(car + car_field::SPAWN_POINT, r.spawn_point);
        picks = r.picks;
        rt_call(SPAWN_PLAYER, &car, 1);
        const uint32_t M = car_block_at(car, true, CAR_MOTION);
        const uint32_t node = ROUTE_NODES + ROUTE_NODE_SIZE * uint32_t(r.node);
        EXPECT_EQ(g_s32(M + 32), g_s32(node)) << r.spawn_point;
        EXPECT_EQ(g_s32(car + car_field::SPAWN_POINT), r.node) << r.spawn_point;
        EXPECT_TRUE(picks.empty()) << r.spawn_point;
    }
    // Another slot keeps its start point however near it is.
    const uint32_t M0 = car_block_at(car_human_at(0), true, CAR_MOTION);
    g_put32(M0 + 32, 300);
    g_put32(M0 + 36, 0);
    g_put32(other + car_field::SPAWN_POINT, 1);
    picks = {2};
    rt_call(SPAWN_PLAYER, &other, 1);
    EXPECT_EQ(g_s32(M1 + 32), 300);
    EXPECT_EQ(picks.size(), 1u);
}

TEST_F(CarSpawn, AStartNodeWithoutLinksFacesItsLinkZero)
{
    node(0, 0, 0);
    node(1, 1000, 0); // node 0's link 0 is node 1, to its +x
    g_put8(ROUTE_NODES + route_node::LINK_COUNT, 0);
    g_put32(ROUTE_NODE_COUNT, 2);
    const uint32_t car = car_human_at(0);
    rt_call(SPAWN_PLAYER, &car, 1);
    const uint32_t M = car_block_at(car, true, CAR_MOTION);
    EXPECT_EQ(g_s32(M + 52), kx5_atan2(1000, 1));
    EXPECT_EQ(g_s32(M + 64), g_s32(M + 52));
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
    const std::vector<row> rows = {
        {0x418b60, {car, 1}, car + 1732}, {0x418b60, {car}, car + 1800}, {0x43a754, {P, 240}, P},
        {0x430368, {P, 77}, P},           {0x437ff8, {}, 0},             {0x439fa8, {0x700000}, 0x700000},
    };
    for (const row& r : rows)
        EXPECT_EQ(uint32_t(rt_call(r.address, r.words.data(), int(r.words.size()))), r.result) << std::hex << r.address;
    EXPECT_EQ(g_s32(P + 8), 160); // the boss car's step height
    EXPECT_EQ(g_s32(P + 24 + wheel::Z), 77);
    EXPECT_EQ(g_s16(0x700000 + car_stats::TOP_SPEED), 119);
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
