#include "game/cars/motion.h"
#include "game/cars/spawn.h"
#include "game/cars/steering.h"
#include "game/cars/suspension.h"
#include "game/cars/wheels.h"
#include "host/gamelib/kx5math.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_car();

namespace physics_chain_test {
namespace {

// A car on a synthetic arena, run through the physics chain of a frame.
struct CarPhysics : kit::guest_process {
    kit::terrain terrain;
    const uint32_t car = car_human_at(0);
    const car_view c{car_human_at(0), true};
    std::vector<int> effects;
    std::vector<int32_t> values;
    car_drive_env env{};
    car_ground_ctx ground{};

    CarPhysics()
    {
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        kx5_set_frame_ticks60(1);
        kx5_set_frame_fps(60);
        env.fx = {[](void* user, int id, uint32_t, int, int32_t value) {
                      static_cast<CarPhysics*>(user)->effects.push_back(id);
                      static_cast<CarPhysics*>(user)->values.push_back(value);
                  },
                  this};
        ground.terrain = terrain_ctx_loaded();
        terrain.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000, .final = true});
        // A start point at the origin facing +y.
        node(0, 0, 0, 0, 1);
        node(1, 0, 1000, 0, 0);
        g_put32(CAR_HUMAN_COUNT, 1);
    }
    void node(int n, int32_t x, int32_t y, int16_t h, int16_t link)
    {
        const uint32_t a = ROUTE_NODES + ROUTE_NODE_SIZE * uint32_t(n);
        g_put32(a + route_node::X, x);
        g_put32(a + route_node::Y, y);
        g_put16(a + route_node::HEIGHT, h);
        g_put16(a + route_node::LINKS, link);
        g_put8(a + route_node::LINK_COUNT, 1);
    }
    void spawn(int32_t mode = 0)
    {
        car_spawn_ctx ctx{};
        ctx.nodes = ROUTE_NODES;
        ctx.node_count = 2;
        ctx.spawn = SPAWN_TABLE;
        ctx.game_mode = mode;
        ctx.grp = TERRAIN_GRP;
        ctx.kinds = TERRAIN_GRP + grp::GROUND_KIND;
        ctx.drive = &env;
        ctx.human_count = int32_t(g_rd32(CAR_HUMAN_COUNT));
        ctx.pick = [](void*, int32_t) { return 0; };
        car_spawn_player(car, &ctx);
    }
    // The chain of a human car's frame, without its weapons and rewards.
    void frame()
    {
        ground.terrain = terrain_ctx_loaded();
        car_stats_derive(c.S);
        car_drive_input(car, true, &env);
        if (!c.on(car_ctl::HEADING_FREE))
            car_snapshot(c.M, c.ctl);
        car_wheels_place(car, true, TERRAIN_GRP, &env.fx);
        car_ground_contact(car, true, &ground);
        car_probe_latch(car, true);
        car_drive(car, true, TERRAIN_GRP + grp::GROUND_KIND, &env);
        if (!c.on(car_ctl::HEADING_FREE))
            car_snapshot(c.M, c.ctl);
        car_orient(car, true);
        car_move(car, true);
    }
    int32_t speed() const { return g_s16(c.M + 10); }
    int32_t wheel_z(int i) const { return g_s32(c.W(i) + wheel::Z); }
    std::string record() const { return kit::guest_bytes(car, CAR_HUMAN_SIZE); }
};

// The car's control bytes the physics reads and writes, pinned whole.
TEST(CarControlLayout, TheControlBytesWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {car_ctl::WRECK, 0}, {car_ctl::HEADING_FREE, 1}, {car_ctl::THROTTLE, 4}, {car_ctl::TURNING, 6},
        {car_ctl::BACKWARD, 7}, {car_ctl::ON_RAMP, 10}, {car_ctl::SOME_AIRBORNE, 11}, {car_ctl::ALL_AIRBORNE, 12},
        {car_ctl::TIMED, 13}, {car_ctl::NO_FIRE, 14}, {car_ctl::ON_FLOOR, 15}, {car_ctl::ROLLING, 18},
        {car_ctl::GRABBING, 20}, {car_ctl::GRABBED, 21}, {car_ctl::SNAPSHOT, 25}, {car_ctl::BURNING, 26},
        {car_ctl::ALL_LANDED, 27}, {car_ctl::TURBO_LIGHT, 28}, {car_ctl::INPUT_BLOCK, 29}, {car_ctl::LAND_TURN, 30},
        {car_ctl::FALLEN, 31}, {car_ctl::FLIPPING, 32}, {car_ctl::IN_WATER, 33}, {car_ctl::ON_FIRE_GROUND, 34},
        {car_ctl::EVENT_WATER, 35}, {car_ctl::SINKING, 36}, {car_ctl::ON_MOVING, 37}, {car_ctl::FLOOR_LATCH, 39},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(CarPhysics, AGenericCarSettlesOnTheFloorAndStaysStill)
{
    spawn();
    EXPECT_EQ(g_s16(c.S + car_stats::TOP_SPEED), 119);
    EXPECT_EQ(g_s32(c.S + car_stats::HEALTH), 120);
    EXPECT_EQ(g_s32(c.S + car_stats::TOP_SPEED_TICK), 704);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(wheel_z(i), 0) << i;
    EXPECT_EQ(g_s32(c.M + 52), 0); // facing its linked node
    for (int f = 0; f < 700; f++)
        frame();
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(wheel_z(i), 0) << i;
    const std::string settled = record();
    for (int f = 0; f < 600; f++)
        frame();
    EXPECT_EQ(record(), settled);
    EXPECT_EQ(speed(), 0);
}

TEST_F(CarPhysics, ThrottleSpeedsItUpAlongItsHeadingToItsTopSpeed)
{
    spawn();
    int32_t top = 0;
    int32_t y = g_s32(c.M + 36);
    for (int f = 0; f < 300; f++) {
        g_put8(c.inp + 18, 1);
        frame();
        top = std::max(top, speed());
        EXPECT_GE(g_s32(c.M + 36), y) << f; // along +y, its heading
        y = g_s32(c.M + 36);
        EXPECT_EQ(g_s32(c.M + 32), 0) << f;
    }
    EXPECT_GE(top, 704);
    EXPECT_LT(top, 704 + 31); // one step of acceleration past it at most
    EXPECT_GT(speed(), 650);
}

// A player car's acceleration is its table's value at 60 frames a second,
// taken by 60 / f at another rate: frame after frame at 20 a second it stays
// three times the table's, and back at 60 it is the table's again. A computer
// car's is derived afresh every time.
TEST_F(CarPhysics, APlayerCarsAccelerationFollowsTheFrameRateWithoutGrowing)
{
    constexpr uint32_t S = 0x700000;
    for (const bool player : {true, false}) {
        for (uint32_t k = 0; k < 228; k++)
            g_wr8(S + k, 0);
        g_wr8(S + car_stats::PLAYER_CAR, player ? 1 : 0);
        g_put16(S + car_stats::SPEED_PERCENT, 100);
        g_put32(S + car_stats::SPEED_CLASS, 6);
        g_put32(S + car_stats::ACCEL, 20);
        g_put16(S + car_stats::FPS, 60);
        kx5_set_frame_fps(20);
        for (int frame = 0; frame < 4; frame++) {
            car_stats_derive(S);
            g_put16(S + car_stats::FPS, 20); // as the frame's rate change stores it
            EXPECT_EQ(g_s32(S + car_stats::ACCEL), player ? 60 : 45) << player << " frame " << frame;
            EXPECT_EQ(g_s32(S + car_stats::ACCEL_10), player ? 600 : 450);
        }
        kx5_set_frame_fps(60);
        car_stats_derive(S);
        EXPECT_EQ(g_s32(S + car_stats::ACCEL), player ? 20 : 15) << player;
    }
}

TEST_F(CarPhysics, ARampThrowsTheCarAndItLands)
{
    kit::tile_spec ramp = kit::flat_tile(-300, 2000, 600, 600, 0);
    ramp.h[2] = ramp.h[3] = 150;
    terrain.tile(0, ramp);
    terrain.tiles_of(0, 0, 0);
    spawn();
    bool flew = false, landed = false;
    int32_t highest = 0;
    for (int f = 0; f < 600 && !landed; f++) {
        g_put8(c.inp + 18, 1);
        frame();
        highest = std::max(highest, wheel_z(0));
        if (c.on(car_ctl::ALL_AIRBORNE))
            flew = true;
        else if (flew)
            landed = true;
    }
    ASSERT_TRUE(flew);
    ASSERT_TRUE(landed);
    EXPECT_GT(highest, 150); // thrown above the ramp's top
    for (int f = 0; f < 60; f++)
        frame();
    for (int i = 0; i < 4; i++) {
        EXPECT_FALSE(g_rd8(c.W(i) + wheel::AIRBORNE)) << i;
        EXPECT_LT(std::abs(wheel_z(i)), 16) << i;
    }
    EXPECT_NE(std::find(effects.begin(), effects.end(), 5), effects.end()); // the landing
}

TEST_F(CarPhysics, AtThirtyFramesASecondTheSteeringReturnHalvesEachFrame)
{
    spawn();
    struct row {
        uint32_t ticks;
        std::vector<int32_t> angles;
    };
    const std::vector<row> rows = {{2, {400, 200, 100, 50, 25, 12, 0}}, {1, {400, 400, 400}}};
    for (const row& r : rows) {
        kx5_set_frame_ticks60(r.ticks);
        g_put16(c.M + car_motion::STEERING, r.angles[0]);
        for (size_t k = 1; k < r.angles.size(); k++) {
            car_drive_input(car, true, &env);
            EXPECT_EQ(g_s16(c.M + car_motion::STEERING), r.angles[k]) << r.ticks << " " << k;
        }
    }
}

TEST_F(CarPhysics, AWheelDroppingIntoALowerZoneFallsAtThirtyTwoUnitsATick)
{
    terrain.zone(1, {.x = 0, .y = 0, .width = 100, .depth = 100, .floor = 200, .final = true, .cross = 1});
    terrain.zone(2, {.x = 100, .y = 0, .width = 100, .depth = 100, .floor = 50, .final = true});
    const uint32_t W = c.W(0);
    struct row {
        uint32_t ticks;
        int16_t vspeed;
    };
    for (const row& r : std::vector<row>{{1, -32}, {2, -16}}) {
        kx5_set_frame_ticks60(r.ticks);
        g_put16(W + wheel::ZONE, 1);
        g_put8(W + wheel::ON_GROUND, 0);
        g_put8(W + wheel::AIRBORNE, 0);
        g_put32(W + wheel::Z, 200);
        car_zone_cross(W, 2, 52, false, TERRAIN_GRP);
        EXPECT_EQ(g_s16(W + wheel::ZONE), 2);
        EXPECT_EQ(g_rd8(W + wheel::AIRBORNE), 1);
        EXPECT_EQ(g_s16(W + wheel::VSPEED), r.vspeed);
        EXPECT_EQ(g_s16(W + wheel::GROUND), 50); // the new zone's default height
        EXPECT_EQ(g_s16(W + wheel::FLIGHT), 200);
    }
}

TEST_F(CarPhysics, AWheelClimbsIntoAHigherZoneWithinItsLimitOrWhereAnotherWheelIs)
{
    terrain.zone(1, {.x = 0, .y = 0, .width = 100, .depth = 100, .floor = 0, .final = true});
    terrain.zone(2, {.x = 100, .y = 0, .width = 100, .depth = 100, .floor = 100, .final = true});
    const uint32_t W = c.W(1);
    struct row {
        int32_t z;
        bool shared;
        int16_t zone;
    };
    const std::vector<row> rows = {{49, false, 2}, {48, false, 1}, {48, true, 2}, {0, true, 2}};
    for (const row& r : rows) {
        g_put16(W + wheel::ZONE, 1);
        g_put32(W + wheel::Z, r.z);
        car_zone_cross(W, 2, 52, r.shared, TERRAIN_GRP);
        EXPECT_EQ(g_s16(W + wheel::ZONE), r.zone) << r.z << " " << r.shared;
    }
    // The bound call passes its words in order: probe, zone, climb limit, shared.
    bind({rt_bind_car});
    for (const auto& [limit, zone] : {std::pair<uint32_t, int16_t>{52, 2}, {48, 1}}) {
        g_put16(W + wheel::ZONE, 1);
        g_put32(W + wheel::Z, 49);
        const uint32_t w[4] = {W, 2, limit, 0};
        rt_call(0x42ca04, w, 4);
        EXPECT_EQ(g_s16(W + wheel::ZONE), zone) << limit;
    }
    // No zone at all: nothing to cross into, and no floor taken.
    g_put16(W + wheel::ZONE, 1);
    g_put16(W + wheel::DEFAULT_GROUND, 7);
    car_zone_cross(W, -1, 52, true, TERRAIN_GRP);
    EXPECT_EQ(g_s16(W + wheel::ZONE), 1);
    EXPECT_EQ(g_s16(W + wheel::DEFAULT_GROUND), 7);
}

TEST_F(CarPhysics, WithoutZonesTheWheelsKeepTheirZoneAndTheCarItsSharedZone)
{
    spawn();
    g_put16(car + car_field::SHARED_ZONE, 0);
    g_put8(TERRAIN_GRP + grp::COUNT, 0);
    car_wheels_place(car, true, TERRAIN_GRP, &env.fx);
    EXPECT_EQ(g_s16(car + car_field::SHARED_ZONE), 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(g_s16(c.W(i) + wheel::ZONE), 0) << i;
}

TEST_F(CarPhysics, MovementFollowsTheTravelAnglesAndTheHeightTheRoll)
{
    spawn();
    struct row {
        int32_t roll, height;
    };
    // Upright the ride height, on its side half the track plus 16, upside down the roof.
    for (const row& r : std::vector<row>{{0, 16}, {1024, 52 / 2 + 16}, {2047, 32}, {-1024, 52 / 2 + 16}}) {
        g_put32(c.M + 40, 0);
        g_put32(c.M + 48, r.roll);
        g_put16(c.M + 12, 3200); // a vertical speed never moves the car
        car_move(car, true);
        EXPECT_NEAR(g_s32(c.M + 40), r.height, 1) << r.roll;
    }
    // With every wheel in the air a snapshot stops only the travel heading's rate.
    g_put32(c.M + 52, 300);
    g_put32(c.M + 64, 100);
    g_put32(c.M + 76, 9);
    c.set(car_ctl::ALL_AIRBORNE, 1);
    car_snapshot(c.M, c.ctl);
    EXPECT_EQ(g_s32(c.M + 64), 100);
    EXPECT_EQ(g_s32(c.M + 76), 0);
    EXPECT_TRUE(c.on(car_ctl::SNAPSHOT));
}

// The body, travel and display matrices come from their own angles: equal
// angles and no shake give three equal matrices. A sideways speed of 3200
// moves the car 100 across its travel heading.
TEST_F(CarPhysics, TheMatricesFollowTheirAnglesAndTheSidewaysSpeedMoves)
{
    spawn();
    const int32_t angles[3] = {100, -200, 1024};
    for (uint32_t k = 0; k < 3; k++) {
        g_put32(c.M + 44 + 4 * k, angles[k]);
        g_put32(c.M + 56 + 4 * k, angles[k]);
    }
    car_orient(car, true);
    const std::string travel = kit::guest_bytes(c.M + 176, 36);
    EXPECT_EQ(kit::guest_bytes(c.M + 80, 36), travel);
    EXPECT_EQ(kit::guest_bytes(c.M + 128, 36), travel);
    for (uint32_t k = 0; k < 3; k++) {
        g_put32(c.M + 44 + 4 * k, 0);
        g_put32(c.M + 56 + 4 * k, 0);
    }
    car_orient(car, true);
    const int32_t x = g_s32(c.M + 32), y = g_s32(c.M + 36);
    g_put16(c.M + 8, 3200);
    g_put16(c.M + 10, 0);
    car_move(car, true);
    EXPECT_EQ(g_s32(c.M + 32) - x, 100);
    EXPECT_EQ(g_s32(c.M + 36) - y, 0);
}

// The travel heading follows the body heading (0) by ((h + l) / 2 x 4096) /
// 360 less its damping of 28 / 200: h = 2 without steering, 5 steering toward
// the drift, 0 steering away; l = 5 up to half the speed step (100), 2 up to
// it, else 0. A snapshot once it reaches the heading and passes it, not when
// it lands on it from above.
TEST_F(CarPhysics, TheTravelHeadingFollowsTheBodyBySteeringAndDrift)
{
    spawn();
    g_put32(c.S + car_stats::ACCEL, 10);
    g_put32(c.S + car_stats::SPEED_STEP_TICK, 100);
    g_put16(c.S + car_stats::FOLLOW_DAMPING, 28);
    struct row {
        int input; // 0, 15 or 16
        int16_t speed;
        int32_t travel, after;
        bool snapshot;
    };
    const std::vector<row> rows = {
        {0, 5000, -100, -90, false}, {0, 5000, 100, 90, false},   {16, 5000, 100, 81, false},
        {16, 5000, -100, -100, false}, {15, 5000, -100, -81, false}, {15, 5000, 100, 100, false},
        {16, 5000, 0, 0, true},      {15, 5000, 0, 0, false},     {0, 5000, -10, 0, false},
        {0, 5000, -5, 0, true},      {0, 5000, 5, 0, true},       {15, 40, -100, -51, false},
        {16, 40, 100, 51, false},    {0, 40, -100, -70, false},   {0, 100, 100, 81, false},
        {0, 101, 100, 90, false},
    };
    for (const row& r : rows) {
        g_put16(c.M + 10, r.speed);
        g_put32(c.M + 52, 0);
        g_put32(c.M + 64, r.travel);
        g_put8(c.inp + 15, r.input == 15);
        g_put8(c.inp + 16, r.input == 16);
        c.set(car_ctl::SNAPSHOT, 0);
        car_heading_follow(car, true);
        EXPECT_EQ(g_s32(c.M + 64), r.after) << r.input << " " << r.speed << " " << r.travel;
        EXPECT_EQ(c.on(car_ctl::SNAPSHOT), r.snapshot) << r.input << " " << r.speed << " " << r.travel;
    }
}

// A forced stop (ctl+13) turns the accelerator into the brake.
TEST_F(CarPhysics, AForcedStopBrakesInsteadOfAccelerating)
{
    spawn();
    c.set(car_ctl::TIMED, 1);
    g_put8(c.inp + 18, 127);
    car_drive_input(car, true, &env);
    EXPECT_EQ(g_rd8(c.inp + 18), 0);
    EXPECT_EQ(g_rd8(c.inp + 19), 1);
}

// Coasting and braking take the speed toward 0 by 50 and stop there.
TEST_F(CarPhysics, CoastingAndBrakingStopAtZero)
{
    spawn();
    g_put32(c.S + car_stats::DRAG, 50);
    g_put32(c.S + car_stats::BRAKE, 50);
    const struct {
        bool brake;
        int16_t speed, after;
    } rows[] = {{false, 10, 0}, {false, -10, 0}, {false, 80, 30}, {true, 10, 0}, {true, -10, 0}};
    for (const auto& r : rows) {
        g_put8(c.inp + 19, r.brake);
        g_put16(c.M + 10, r.speed);
        car_drive_input(car, true, &env);
        EXPECT_EQ(speed(), r.after) << r.brake << " " << r.speed;
    }
}

// Digital steering at a rate of 10 away from the centre: times the boost (3)
// with inp+2 only above ten times the acceleration (S+184, 500 here).
TEST_F(CarPhysics, SteeringIsBoostedOnlyAboveTenTimesTheAcceleration)
{
    spawn();
    g_put16(c.S + car_stats::TURN_RATE, 10);
    g_put16(c.S + car_stats::TURN_RATE_SCALED, 10);
    g_put16(c.S + car_stats::BOOST, 3);
    g_put16(c.S + car_stats::LOCK, 1000);
    g_put32(c.S + car_stats::ACCEL_10, 500);
    g_put32(c.S + car_stats::TOP_SPEED_TICK, 4000);
    for (const auto& [s, after] : {std::pair<int16_t, int16_t>{500, 110}, {501, 130}}) {
        g_put16(c.M + car_motion::STEERING, 100);
        g_put16(c.M + 10, s);
        g_put8(c.inp + 16, 1);
        g_put8(c.inp + 2, 1);
        car_drive_input(car, true, &env);
        EXPECT_EQ(g_s16(c.M + car_motion::STEERING), after) << s;
    }
}

// Turbo at 3 ticks a frame: the top speed is 4 / 3 of the car's, unless its
// figure (top / 32 x 100 / 57) is above 180; then ((3 x 3420) / 100) x 32 = 3264.
TEST_F(CarPhysics, TurboTopSpeedIsCappedAboveAFigureOf180)
{
    spawn();
    kx5_set_frame_ticks60(3);
    g_put32(c.S + car_stats::ACCEL, 10);
    g_put32(c.S + car_stats::DRAG, 0);
    for (const auto& [top, after] : {std::pair<int32_t, int16_t>{2472, 3281}, {2496, 3280}}) {
        g_put32(c.S + car_stats::TOP_SPEED_TICK, top);
        g_put16(c.weapons() + WEAPON_ENERGY, 100);
        g_put16(c.M + 10, 3280);
        g_put8(c.inp + 3, 1);
        car_drive_input(car, true, &env);
        EXPECT_EQ(speed(), after) << top;
    }
}

// The derived values of a computer car's block at 60 frames a second.
TEST_F(CarPhysics, TheDerivedStatistics)
{
    const uint32_t S = 0x1100000;
    g_fill(S, 0, CAR_STATS_SIZE);
    for (const auto& [at, v] : std::vector<std::pair<uint32_t, int16_t>>{
             {118, 100}, {92, 3}, {94, 20}, {108, 7}, {106, 25}, {104, 25}, {82, 119}, {84, 89}, {86, 75}, {88, 50}, {90, 79}})
        g_put16(S + at, v);
    g_put32(S + 168, 6);
    car_stats_derive(S);
    const std::vector<std::pair<uint32_t, int32_t>> words = {{172, 30}, {200, 18}, {176, 15}, {184, 150}, {180, 704},
                                                             {196, 512}, {188, 448}, {192, 288}, {204, 480}};
    for (const auto& [at, v] : words)
        EXPECT_EQ(g_s32(S + at), v) << "+" << at;
    const std::vector<std::pair<uint32_t, int16_t>> halves = {{96, 20},  {98, 140},  {112, 700}, {114, 280},
                                                              {116, 170}, {100, 5000}, {102, 2500}};
    for (const auto& [at, v] : halves)
        EXPECT_EQ(g_s16(S + at), v) << "+" << at;
}

// A wheel's bounce (limit 40, a tick a frame): a rise above its bounce
// height starts one, in the air it bounces by its air time, on the ground
// it swings down and up, halving, until it dies out.
TEST_F(CarPhysics, AWheelsBounce)
{
    constexpr uint32_t W = 0x1100000;
    const struct {
        const char* name;
        int32_t z; // over a floor of 100
        uint8_t airborne, up_going;
        int16_t air_ticks, up, down, bounce;
        int16_t up_after, down_after, bounce_after;
        uint8_t up_going_after;
    } rows[] = {
        {"a rise of 80", 180, 0, 1, 0, 0, 0, 7, 10, -10, 7, 0},
        {"a rise past the limit", 1000, 0, 0, 0, 0, 0, 7, 40, -40, 7, 0},
        {"going down", 180, 0, 0, 0, 10, -10, 7, 10, -10, 2, 0},
        {"thirty ticks in the air", 100, 1, 0, 30, 0, 0, 7, 20, -20, 6, 0},
        {"past a small low point", 100, 0, 0, 0, 4, -4, -3, 0, -2, 0, 0},
        {"past a large low point", 100, 0, 0, 0, 8, -8, -5, 8, -4, -9, 1},
        {"past the high point", 100, 0, 1, 0, 10, -3, 8, 5, -3, 13, 0},
    };
    for (const auto& r : rows) {
        g_fill(W, 0, wheel::SIZE);
        g_put32(W + wheel::Z, r.z);
        g_put16(W + wheel::FLOOR_HEIGHT, 100);
        g_put8(W + wheel::AIRBORNE, r.airborne);
        g_put16(W + wheel::AIR_TICKS, r.air_ticks);
        g_put8(W + 6, r.up_going);
        g_put16(W + 30, r.up);
        g_put16(W + 32, r.down);
        g_put16(W + 34, r.bounce);
        car_wheel_bounce(W, 40);
        EXPECT_EQ(g_s16(W + 30), r.up_after) << r.name;
        EXPECT_EQ(g_s16(W + 32), r.down_after) << r.name;
        EXPECT_EQ(g_s16(W + 34), r.bounce_after) << r.name;
        EXPECT_EQ(g_rd8(W + 6), r.up_going_after) << r.name;
    }
}

// A fast car whose left front wheel stands more than its climb limit (52)
// above the right starts a roll, unless a front wheel is in the air.
TEST_F(CarPhysics, ARollStartsOnlyWithBothFrontWheelsDown)
{
    spawn();
    for (int airborne : {-1, 0, 1}) {
        c.set(car_ctl::ROLLING, 0);
        g_put16(c.M + 10, 3000);
        for (int i = 0; i < 4; i++) {
            g_put32(c.W(i) + wheel::Z, i == 0 ? 200 : 0);
            g_put8(c.W(i) + wheel::AIRBORNE, i == airborne);
        }
        car_roll_spin(car, true, nullptr);
        EXPECT_EQ(c.on(car_ctl::ROLLING), airborne < 0) << airborne;
    }
}

// A rolling car loses a third of its brake (30) in speed each frame; a
// computer car with a heading damping above 50 stops rolling.
TEST_F(CarPhysics, ARollBleedsSpeedAndAComputerCarWithHighDampingStopsIt)
{
    spawn();
    c.set(car_ctl::ROLLING, 1);
    g_put16(c.M + 18, 1);
    g_put16(c.M + 10, 3000);
    g_put32(c.S + car_stats::BRAKE, 30);
    car_roll_spin(car, true, nullptr);
    EXPECT_EQ(speed(), 2990);
    EXPECT_TRUE(c.on(car_ctl::ROLLING));
    const car_view ai(car_ai_at(0), false);
    for (const auto& [damping, rolling] : {std::pair<int16_t, bool>{50, true}, {51, false}}) {
        ai.set(car_ctl::ROLLING, 1);
        g_put16(ai.M + 10, 3000);
        g_put16(ai.S + car_stats::FOLLOW_DAMPING, damping);
        car_roll_spin(ai.car, false, nullptr);
        EXPECT_EQ(ai.on(car_ctl::ROLLING), rolling) << damping;
    }
}

// Standing still, not settled, the body takes the roll and pitch of its wheel heights:
// the mean rise of the right wheels over the left across the track (52), of
// the rear over the front along the wheel base (116).
// A roll at speed 3000 turns the car by 178 this frame; from 846 it lies on
// its side at 1024 (a quarter turn) and its wheels stand the whole track (52)
// higher, or lower rolling the other way.
TEST_F(CarPhysics, ARollOntoItsSideLiftsTheWheelsByTheTrack)
{
    spawn();
    for (const auto& [dir, lift] : {std::pair<int16_t, int32_t>{1, 52}, {-1, -52}}) {
        c.set(car_ctl::ROLLING, 1);
        g_put16(c.M + 18, dir);
        g_put16(c.M + 10, 3000);
        g_put32(c.M + 48, 846 * dir);
        for (int i = 0; i < 4; i++)
            g_put32(c.W(i) + wheel::Z, 100 * i);
        car_roll_spin(car, true, nullptr);
        ASSERT_EQ(g_s32(c.M + 48), 1024 * dir);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(wheel_z(i), 100 * i + lift) << dir << " wheel " << i;
    }
}

TEST_F(CarPhysics, TheBodyTiltsWithItsWheelHeights)
{
    spawn();
    g_put16(c.M + 10, 0);
    const int32_t roll_heights[4] = {0, 10, 0, 30}; // (10 + 30) / 2 = 20
    for (int i = 0; i < 4; i++) {
        g_put32(c.W(i) + wheel::Z, roll_heights[i]);
        g_put16(c.W(i) + wheel::GROUND_TICKS, 0); // not settled: the tilt is taken whole
    }
    const car_roll_out out = car_roll_spin(car, true, nullptr);
    EXPECT_EQ(g_s32(c.M + 48), kx5_atan2(20, 48)); // 48 = isqrt(52 x 52 - 20 x 20)
    const int32_t pitch_heights[4] = {0, 10, 20, 30}; // (20 + 20) / 2 = 20
    for (int i = 0; i < 4; i++)
        g_put32(c.W(i) + wheel::Z, pitch_heights[i]);
    car_pitch_land(car, true, TERRAIN_GRP + grp::GROUND_KIND, &env, out);
    EXPECT_EQ(g_s32(c.M + 44), kx5_atan2(20, 114)); // 114 = isqrt(116 x 116 - 20 x 20)
}

TEST_F(CarPhysics, TheLandingSoundsFollowTheDrop)
{
    spawn();
    struct row {
        int32_t drop;
        std::vector<int> ids;
        std::vector<int32_t> values;
    };
    const std::vector<row> rows = {
        {1000, {5, 6, 7}, {0, 99, 99}}, {450, {5, 6, 7}, {0, 59, 99}}, {449, {5, 7}, {0, 126}},
        {90, {5, 7}, {0, 59}},           {89, {5}, {0}},                {0, {}, {}},
    };
    for (const row& r : rows) {
        effects.clear();
        values.clear();
        for (int i = 0; i < 4; i++) {
            g_put32(c.W(i) + wheel::Z, 0);
            g_put16(c.W(i) + wheel::FLOOR_HEIGHT, 0);
            g_put16(c.W(i) + wheel::FLIGHT, i == 2 ? r.drop : 0);
        }
        c.set(car_ctl::ALL_LANDED, 1);
        car_pitch_land(car, true, TERRAIN_GRP + grp::GROUND_KIND, &env, {false, 704});
        EXPECT_EQ(effects, r.ids) << r.drop;
        EXPECT_EQ(values, r.values) << r.drop;
        EXPECT_FALSE(c.on(car_ctl::ALL_LANDED));
        EXPECT_EQ(g_s16(c.W(2) + wheel::FLIGHT), 0);
    }
    // Water and burning ground swallow the sounds; the listener still moves.
    terrain.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000, .kind = 3});
    effects.clear();
    g_put16(c.W(2) + wheel::FLIGHT, 2000);
    c.set(car_ctl::ALL_LANDED, 1);
    car_pitch_land(car, true, TERRAIN_GRP + grp::GROUND_KIND, &env, {false, 704});
    EXPECT_EQ(effects, std::vector<int>{5});
}

TEST_F(CarPhysics, AWheelLongInTheAirBouncesHigher)
{
    const uint32_t W = c.W(1);
    struct row {
        int16_t air;
        int16_t bounce;
    };
    for (const row& r : std::vector<row>{{30, 4}, {60, 8}, {90, 8}, {0, 0}}) {
        g_put8(W + wheel::AIRBORNE, 1);
        g_put16(W + wheel::AIR_TICKS, r.air);
        g_put16(W + 30, 0);
        car_wheel_bounce(W, 8);
        EXPECT_EQ(g_s16(W + 30), r.bounce) << r.air;
        EXPECT_EQ(g_s16(W + 32), -r.bounce) << r.air;
    }
}

TEST_F(CarPhysics, ARidingCarMovesWithTheSurfaceAndIsDrawnToItsTargetOnlyWhollyAboard)
{
    constexpr uint32_t SURFACES = 0x710000, TARGET = 0x720000;
    g_put32(SURFACES + 8, 5);
    g_put32(SURFACES + 40, 10);
    g_put32(SURFACES + 44, 20);
    g_put32(TARGET, 1000);
    g_put32(TARGET + 4, 1000);
    ground.surfaces = SURFACES;
    ground.target = [](void*, int32_t k) { return k == 0 ? TARGET : 0u; };
    terrain.event_type(8);
    terrain.zone(4, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000});
    g_put32(c.P + probe_motion::STEP, 48);
    g_put16(c.P + probe_motion::TILE, -1);
    struct row {
        bool all_aboard, brake;
        int32_t dx;
    };
    for (const row& r : std::vector<row>{{false, false, 9}, {false, true, 8}, {true, false, 11}}) {
        // The last tile is surface 0; the one before lies far off.
        terrain.tile(0, kit::flat_tile(9000, 9000, 10, 10, 0));
        terrain.tile(1, kit::flat_tile(-100, r.all_aboard ? -100 : 30, 200, r.all_aboard ? 200 : 50, 0));
        for (int i = 0; i < 4; i++) {
            g_put32(c.W(i) + wheel::X, i & 1 ? 26 : -26);
            g_put32(c.W(i) + wheel::Y, i < 2 ? 52 : -64);
            g_put32(c.W(i) + wheel::Z, 0);
            g_put16(c.W(i) + wheel::ZONE, 4);
            g_put8(c.W(i) + wheel::ON_GROUND, 0);
            g_put8(c.W(i) + wheel::AIRBORNE, 0);
        }
        g_put32(c.M + 32, 0);
        g_put32(c.M + 36, 0);
        g_put32(c.M + 52, 0);
        g_wr8(c.inp + 19, r.brake);
        c.set(car_ctl::ON_MOVING, 1);
        ground.terrain = terrain_ctx_loaded();
        car_ground_contact(car, true, &ground);
        EXPECT_EQ(g_s32(c.M + 32), r.dx) << r.all_aboard << r.brake;
        EXPECT_EQ(g_s32(c.M + 36), r.dx + 10) << r.all_aboard << r.brake;
        EXPECT_EQ(g_s32(c.M + 52), 5);
    }
}

TEST_F(CarPhysics, ACarStraddlingZonesKeepsItsLastCommonZone)
{
    terrain.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 20000});
    terrain.zone(1, {.x = -1000, .y = 0, .width = 2000, .depth = 1000});
    spawn();
    EXPECT_EQ(g_s16(car + car_field::SHARED_ZONE), 0);
    g_put32(c.M + 36, -10); // the front wheels over zone 1, the rear over zone 0
    car_wheels_place(car, true, TERRAIN_GRP, &env.fx);
    EXPECT_EQ(g_s16(c.W(0) + wheel::ZONE), 1);
    EXPECT_EQ(g_s16(c.W(3) + wheel::ZONE), 0);
    EXPECT_EQ(g_s16(car + car_field::SHARED_ZONE), 0);
    g_put32(c.M + 36, 500);
    car_wheels_place(car, true, TERRAIN_GRP, &env.fx);
    EXPECT_EQ(g_s16(car + car_field::SHARED_ZONE), 1);
}

TEST_F(CarPhysics, TheCarStandsOnTheTileOfItsHighestWheelOnTheGround)
{
    // Wheel 0 (front left) on tile 0, wheel 1 (front right) on tile 1, the
    // rear wheels on none. Tile 0 is a tile like any other, not "none".
    spawn();
    struct row {
        int16_t h0, h1;
        int16_t tile;
        int32_t height;
    };
    for (const row& r : std::vector<row>{{30, 10, 0, 30}, {10, 30, 1, 30}, {20, 20, 0, 20}}) {
        terrain.tile(0, kit::flat_tile(-100, 0, 100, 100, r.h0));
        terrain.tile(1, kit::flat_tile(0, 0, 100, 100, r.h1));
        terrain.tiles_of(0, 0, 1);
        for (int i = 0; i < 4; i++) {
            g_put32(c.W(i) + wheel::X, i & 1 ? 26 : -26);
            g_put32(c.W(i) + wheel::Y, i < 2 ? 52 : -64);
            g_put32(c.W(i) + wheel::Z, i == 0 ? r.h0 : i == 1 ? r.h1 : 0);
            g_put16(c.W(i) + wheel::ZONE, 0);
            g_put8(c.W(i) + wheel::ON_GROUND, i < 2);
            g_put8(c.W(i) + wheel::AIRBORNE, 0);
            g_put8(c.W(i) + wheel::FLOOR, 0);
            g_put16(c.W(i) + wheel::TILE, i < 2 ? i : -1);
        }
        for (uint32_t k = 0; k < 3; k++)
            g_put32(c.P + probe_motion::MOVE + 4 * k, 0);
        g_put16(c.P + probe_motion::TILE, 5);
        ground.terrain = terrain_ctx_loaded();
        car_ground_contact(car, true, &ground);
        ASSERT_EQ(g_rd8(c.W(2) + wheel::ON_GROUND), 0);
        EXPECT_EQ(g_s16(c.P + probe_motion::TILE), r.tile) << r.h0 << " " << r.h1;
        EXPECT_EQ(g_s32(c.P + 4), r.height) << r.h0 << " " << r.h1;
    }
}

TEST_F(CarPhysics, SlidingNeedsSpeedAndADriftAtSixtyFramesASecond)
{
    spawn();
    struct row {
        int16_t speed;
        int32_t drift;
        bool free, sliding;
    };
    const std::vector<row> rows = {{225, 513, true, true},  {224, 513, true, false}, {225, 512, true, false},
                                   {225, -600, true, true}, {900, 900, false, false}};
    for (const row& r : rows) {
        g_put16(c.M + 10, r.speed);
        g_put32(c.M + 52, 0);
        g_put32(c.M + 64, r.drift);
        c.set(car_ctl::HEADING_FREE, r.free);
        car_slide_check(car, true);
        EXPECT_EQ(c.on(car_ctl::SLIDING), r.sliding) << r.speed << " " << r.drift;
    }
}

TEST_F(CarPhysics, TurboPutsAFireOutForFiftyOfItsEnergy)
{
    spawn();
    const uint32_t energy = c.weapons() + WEAPON_ENERGY;
    struct row {
        int16_t energy;
        bool burning;
        int16_t left;
        std::vector<int> effects;
    };
    for (const row& r : std::vector<row>{{51, false, 0, {10, 11}}, {50, true, 49, {15}}}) {
        effects.clear();
        g_put16(energy, r.energy);
        c.set(car_ctl::BURNING, 1);
        g_wr8(c.inp + 3, 1);
        car_drive_input(car, true, &env);
        EXPECT_EQ(c.on(car_ctl::BURNING), r.burning) << r.energy;
        EXPECT_EQ(g_s16(energy), r.left) << r.energy; // the turbo itself takes one more
        EXPECT_EQ(std::vector<int>(effects.begin(), effects.begin() + std::min(effects.size(), r.effects.size())),
                  r.effects)
            << r.energy;
    }
}

// Turbo lifts a slow car's top speed to (ticks x 2660 / 100) x 32: 4256 at 5
// ticks and 19552 at 23, where 2659 and 2661 would give other limits.
TEST_F(CarPhysics, TurboLiftsASlowCarsTopSpeedTo2660Hundredths)
{
    spawn();
    struct row {
        uint16_t ticks;
        int16_t speed;
        bool gains;
    };
    for (const row& r : std::vector<row>{{5, 4230, true}, {5, 4256, false}, {23, 19551, true}, {23, 19552, false}}) {
        kx5_set_frame_ticks60(r.ticks);
        g_put32(c.S + 180, 300); // top speed
        g_put32(c.S + 176, 100); // acceleration
        g_put32(c.S + 172, 20);  // drag
        g_put16(c.weapons() + WEAPON_ENERGY, 10);
        c.set(car_ctl::HEADING_FREE, 0);
        g_wr8(c.inp + 3, 1);
        g_put16(c.M + 10, r.speed);
        car_drive_input(car, true, &env);
        EXPECT_EQ(g_s16(c.M + 10) > r.speed, r.gains) << r.ticks << " " << r.speed;
    }
    kx5_set_frame_ticks60(1);
}

// A roll that has turned back to level ends once the car is slower than
// (ticks x 190 / 100) x 32: 608 at 10 ticks, 640 at 11.
TEST_F(CarPhysics, ARollEndsBelow190HundredthsATick)
{
    spawn();
    struct row {
        uint16_t ticks;
        int16_t speed;
        bool ends;
    };
    for (const row& r : std::vector<row>{{10, 600, true}, {10, 608, false}, {11, 639, true}, {11, 650, false}}) {
        kx5_set_frame_ticks60(r.ticks);
        c.set(car_ctl::ROLLING, 1);
        g_put16(c.M + 18, 1);
        g_put32(c.M + 48, 0);
        g_put16(c.S + 32, 0); // no turn over counted
        g_put16(c.M + 10, r.speed);
        car_roll_spin(car, true, &env.fx);
        EXPECT_EQ(!c.on(car_ctl::ROLLING), r.ends) << r.ticks << " " << r.speed;
    }
    kx5_set_frame_ticks60(1);
}

TEST_F(CarPhysics, ASpeedCapSlowsOnlyACarAboveIt)
{
    spawn();
    g_wr8(c.inp + 13, 50); // half of the top speed: 352
    struct row {
        int16_t speed, after;
    };
    for (const row& r : std::vector<row>{{700, 683}, {360, 360}, {300, 300}}) {
        g_put16(c.M + 10, r.speed);
        car_drive_input(car, true, &env);
        EXPECT_EQ(g_s16(c.M + 10), r.after) << r.speed;
    }
}

} // namespace
} // namespace physics_chain_test
