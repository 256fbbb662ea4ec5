#include "game/cars/car_record.h"
#include "game/cars/motion.h"
#include "game/cars/spawn.h"
#include "game/cars/steering.h"
#include "game/cars/suspension.h"
#include "game/cars/wheels.h"
#include "host/gamelib/kx5math.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/signed_fields.h"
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
    const car_record c{car_human_at(0), true};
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
        human_car_count = 1;
    }
    void node(int n, int32_t x, int32_t y, int16_t h, int16_t link)
    {
        const uint32_t a = ROUTE_NODES + 24 * uint32_t(n);
        g_put32(a, x);
        g_put32(a + 4, y);
        g_put16(a + 8, h);
        g_put16(a + 10, link);
        g_put8(a + 22, 1);
    }
    void spawn(int32_t mode = 0)
    {
        car_spawn_ctx ctx{};
        ctx.nodes = ROUTE_NODES;
        ctx.node_count = 2;
        ctx.spawn = SPAWN_TABLE;
        ctx.game_mode = mode;
        ctx.grp = TERRAIN_GRP;
        ctx.kinds = grp_data(TERRAIN_GRP).ground_kinds().address();
        ctx.drive = &env;
        ctx.human_count = human_car_count;
        ctx.pick = [](void*, int32_t) { return 0; };
        car_spawn_player(car, &ctx);
    }
    // The chain of a human car's frame, without its weapons and rewards.
    void frame()
    {
        ground.terrain = terrain_ctx_loaded();
        car_stats_derive(c.stats().address());
        car_drive_input(car, true, &env);
        if (!c.controls().heading_free())
            car_snapshot(c.motion().address(), c.controls().address());
        car_wheels_place(car, true, TERRAIN_GRP, &env.fx);
        car_ground_contact(car, true, &ground);
        car_probe_latch(car, true);
        car_drive(car, true, grp_data(TERRAIN_GRP).ground_kinds().address(), &env);
        if (!c.controls().heading_free())
            car_snapshot(c.motion().address(), c.controls().address());
        car_orient(car, true);
        car_move(car, true);
    }
    int32_t speed() const { return c.motion().speed().get(); }
    int32_t wheel_z(int i) const { return c.wheel(i).z().get(); }
    std::string record() const { return kit::guest_bytes(car, CAR_HUMAN_SIZE); }
};

// The car's control bytes the physics reads and writes, pinned whole.
TEST(CarControlLayout, TheControlBytesWhole)
{
    const control_bytes ctl(0x1000);
    const std::pair<int64_t, int64_t> fields[] = {
        {ctl.wrecked().address(), 0}, {ctl.heading_free().address(), 1}, {ctl.throttle().address(), 4},
        {ctl.steered().address(), 6}, {ctl.backward().address(), 7}, {ctl.was_on_ramp().address(), 10},
        {ctl.a_wheel_airborne().address(), 11}, {ctl.all_wheels_airborne().address(), 12}, {ctl.timed().address(), 13},
        {ctl.shielded().address(), 14}, {ctl.on_floor().address(), 15}, {ctl.rolling().address(), 18},
        {ctl.grabbing().address(), 20}, {ctl.grabbed().address(), 21}, {ctl.heading_snapshot().address(), 25},
        {ctl.burning().address(), 26}, {ctl.landed_together().address(), 27}, {ctl.light_on().address(), 28},
        {ctl.inputs_blocked().address(), 29}, {ctl.landing_turn().address(), 30}, {ctl.below_floor().address(), 31},
        {ctl.pitch_flip().address(), 32}, {ctl.in_water().address(), 33}, {ctl.on_burning_ground().address(), 34},
        {ctl.in_event_water().address(), 35}, {ctl.sinking().address(), 36}, {ctl.on_moving_surface().address(), 37},
        {ctl.floor_latch().address(), 39},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first - 0x1000, fields[i].second) << i;
}

TEST_F(CarPhysics, AGenericCarSettlesOnTheFloorAndStaysStill)
{
    spawn();
    EXPECT_EQ(c.stats().top_speed().get(), 119);
    EXPECT_EQ(c.stats().health().get(), 120);
    EXPECT_EQ(c.stats().top_speed_tick().get(), 704);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(wheel_z(i), 0) << i;
    EXPECT_EQ(c.motion().heading().get(), 0); // facing its linked node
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
    int32_t y = c.motion().y().get();
    for (int f = 0; f < 300; f++) {
        c.inputs().accelerate() = 1;
        frame();
        top = std::max(top, speed());
        EXPECT_GE(c.motion().y().get(), y) << f; // along +y, its heading
        y = c.motion().y().get();
        EXPECT_EQ(c.motion().x().get(), 0) << f;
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
    const stats_block S(0x700000);
    for (const bool player : {true, false}) {
        for (uint32_t k = 0; k < 228; k++)
            S.byte_at(k) = 0;
        S.player_car() = player ? 1 : 0;
        S.speed_percent() = 100;
        S.speed_class() = 6;
        S.acceleration() = 20;
        S.fps() = 60;
        kx5_set_frame_fps(20);
        for (int frame = 0; frame < 4; frame++) {
            car_stats_derive(S.address());
            S.fps() = 20; // as the frame's rate change stores it
            EXPECT_EQ(S.acceleration().get(), player ? 60 : 45) << player << " frame " << frame;
            EXPECT_EQ(S.acceleration_10().get(), player ? 600 : 450);
        }
        kx5_set_frame_fps(60);
        car_stats_derive(S.address());
        EXPECT_EQ(S.acceleration().get(), player ? 20 : 15) << player;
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
        c.inputs().accelerate() = 1;
        frame();
        highest = std::max(highest, wheel_z(0));
        if (c.controls().all_wheels_airborne())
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
        EXPECT_FALSE(c.wheel(i).airborne().get()) << i;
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
        c.motion().steering() = r.angles[0];
        for (size_t k = 1; k < r.angles.size(); k++) {
            car_drive_input(car, true, &env);
            EXPECT_EQ(c.motion().steering().get(), r.angles[k]) << r.ticks << " " << k;
        }
    }
}

TEST_F(CarPhysics, AWheelDroppingIntoALowerZoneFallsAtThirtyTwoUnitsATick)
{
    terrain.zone(1, {.x = 0, .y = 0, .width = 100, .depth = 100, .floor = 200, .final = true, .cross = 1});
    terrain.zone(2, {.x = 100, .y = 0, .width = 100, .depth = 100, .floor = 50, .final = true});
    const wheel_probe W = c.wheel(0);
    struct row {
        uint32_t ticks;
        int16_t vspeed;
    };
    for (const row& r : std::vector<row>{{1, -32}, {2, -16}}) {
        kx5_set_frame_ticks60(r.ticks);
        W.zone() = 1;
        W.on_ground() = 0;
        W.airborne() = 0;
        W.z() = 200;
        car_zone_cross(W.address(), 2, 52, false, TERRAIN_GRP);
        EXPECT_EQ(W.zone().get(), 2);
        EXPECT_EQ(W.airborne().get(), 1);
        EXPECT_EQ(W.vertical_speed().get(), r.vspeed);
        EXPECT_EQ(W.ground().get(), 50); // the new zone's default height
        EXPECT_EQ(W.flight_height().get(), 200);
    }
}

TEST_F(CarPhysics, AWheelClimbsIntoAHigherZoneWithinItsLimitOrWhereAnotherWheelIs)
{
    terrain.zone(1, {.x = 0, .y = 0, .width = 100, .depth = 100, .floor = 0, .final = true});
    terrain.zone(2, {.x = 100, .y = 0, .width = 100, .depth = 100, .floor = 100, .final = true});
    const wheel_probe W = c.wheel(1);
    struct row {
        int32_t z;
        bool shared;
        int16_t zone;
    };
    const std::vector<row> rows = {{49, false, 2}, {48, false, 1}, {48, true, 2}, {0, true, 2}};
    for (const row& r : rows) {
        W.zone() = 1;
        W.z() = r.z;
        car_zone_cross(W.address(), 2, 52, r.shared, TERRAIN_GRP);
        EXPECT_EQ(W.zone().get(), r.zone) << r.z << " " << r.shared;
    }
    // The bound call passes its words in order: probe, zone, climb limit, shared.
    bind({rt_bind_car});
    for (const auto& [limit, zone] : {std::pair<uint32_t, int16_t>{52, 2}, {48, 1}}) {
        W.zone() = 1;
        W.z() = 49;
        const uint32_t w[4] = {W.address(), 2, limit, 0};
        rt_call(0x42ca04, w, 4);
        EXPECT_EQ(W.zone().get(), zone) << limit;
    }
    // No zone at all: nothing to cross into, and no floor taken.
    W.zone() = 1;
    W.default_ground() = 7;
    car_zone_cross(W.address(), -1, 52, true, TERRAIN_GRP);
    EXPECT_EQ(W.zone().get(), 1);
    EXPECT_EQ(W.default_ground().get(), 7);
}

TEST_F(CarPhysics, WithoutZonesTheWheelsKeepTheirZoneAndTheCarItsSharedZone)
{
    spawn();
    human_car(car).shared_zone() = 0;
    grp_data(TERRAIN_GRP).zone_count() = 0;
    car_wheels_place(car, true, TERRAIN_GRP, &env.fx);
    EXPECT_EQ(human_car(car).shared_zone().get(), 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(c.wheel(i).zone().get(), 0) << i;
}

TEST_F(CarPhysics, MovementFollowsTheTravelAnglesAndTheHeightTheRoll)
{
    spawn();
    struct row {
        int32_t roll, height;
    };
    // Upright the ride height, on its side half the track plus 16, upside down the roof.
    for (const row& r : std::vector<row>{{0, 16}, {1024, 52 / 2 + 16}, {2047, 32}, {-1024, 52 / 2 + 16}}) {
        c.motion().height() = 0;
        c.motion().body_angles()[1] = r.roll;
        c.motion().velocity()[2] = 3200; // a vertical speed never moves the car
        car_move(car, true);
        EXPECT_NEAR(c.motion().height().get(), r.height, 1) << r.roll;
    }
    // With every wheel in the air a snapshot stops only the travel heading's rate.
    c.motion().heading() = 300;
    c.motion().travel_heading() = 100;
    c.motion().travel_rates()[2] = 9;
    c.controls().all_wheels_airborne() = 1;
    car_snapshot(c.motion().address(), c.controls().address());
    EXPECT_EQ(c.motion().travel_heading().get(), 100);
    EXPECT_EQ(c.motion().travel_rates()[2].get(), 0);
    EXPECT_TRUE(c.controls().heading_snapshot());
}

// The body, travel and display matrices come from their own angles: equal
// angles and no shake give three equal matrices. A sideways speed of 3200
// moves the car 100 across its travel heading.
TEST_F(CarPhysics, TheMatricesFollowTheirAnglesAndTheSidewaysSpeedMoves)
{
    spawn();
    const int32_t angles[3] = {100, -200, 1024};
    for (uint32_t k = 0; k < 3; k++) {
        c.motion().body_angles()[k] = angles[k];
        c.motion().travel_angles()[k] = angles[k];
    }
    car_orient(car, true);
    const std::string travel = kit::guest_bytes(c.motion().travel_matrix().address(), 36);
    EXPECT_EQ(kit::guest_bytes(c.motion().body_matrix().address(), 36), travel);
    EXPECT_EQ(kit::guest_bytes(c.motion().display_matrix().address(), 36), travel);
    for (uint32_t k = 0; k < 3; k++) {
        c.motion().body_angles()[k] = 0;
        c.motion().travel_angles()[k] = 0;
    }
    car_orient(car, true);
    const int32_t x = c.motion().x().get(), y = c.motion().y().get();
    c.motion().velocity()[0] = 3200;
    c.motion().speed() = 0;
    car_move(car, true);
    EXPECT_EQ(c.motion().x().get() - x, 100);
    EXPECT_EQ(c.motion().y().get() - y, 0);
}

// The travel heading follows the body heading (0) by ((h + l) / 2 x 4096) /
// 360 less its damping of 28 / 200: h = 2 without steering, 5 steering toward
// the drift, 0 steering away; l = 5 up to half the speed step (100), 2 up to
// it, else 0. A snapshot once it reaches the heading and passes it, not when
// it lands on it from above.
TEST_F(CarPhysics, TheTravelHeadingFollowsTheBodyBySteeringAndDrift)
{
    spawn();
    c.stats().acceleration() = 10;
    c.stats().speed_step_ticks()[0] = 100;
    c.stats().follow_damping() = 28;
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
        c.motion().speed() = r.speed;
        c.motion().heading() = 0;
        c.motion().travel_heading() = r.travel;
        c.inputs().steer_left() = r.input == 15;
        c.inputs().steer_right() = r.input == 16;
        c.controls().heading_snapshot() = 0;
        car_heading_follow(car, true);
        EXPECT_EQ(c.motion().travel_heading().get(), r.after) << r.input << " " << r.speed << " " << r.travel;
        EXPECT_EQ(c.controls().heading_snapshot(), r.snapshot) << r.input << " " << r.speed << " " << r.travel;
    }
}

// A forced stop (ctl+13) turns the accelerator into the brake.
TEST_F(CarPhysics, AForcedStopBrakesInsteadOfAccelerating)
{
    spawn();
    c.controls().timed() = 1;
    c.inputs().accelerate() = 127;
    car_drive_input(car, true, &env);
    EXPECT_EQ(c.inputs().accelerate().get(), 0);
    EXPECT_EQ(c.inputs().brake().get(), 1);
}

// Coasting and braking take the speed toward 0 by 50 and stop there.
TEST_F(CarPhysics, CoastingAndBrakingStopAtZero)
{
    spawn();
    c.stats().drag() = 50;
    c.stats().braking() = 50;
    const struct {
        bool brake;
        int16_t speed, after;
    } rows[] = {{false, 10, 0}, {false, -10, 0}, {false, 80, 30}, {true, 10, 0}, {true, -10, 0}};
    for (const auto& r : rows) {
        c.inputs().brake() = r.brake;
        c.motion().speed() = r.speed;
        car_drive_input(car, true, &env);
        EXPECT_EQ(speed(), r.after) << r.brake << " " << r.speed;
    }
}

// Digital steering at a rate of 10 away from the centre: times the boost (3)
// with inp+2 only above ten times the acceleration (S+184, 500 here).
TEST_F(CarPhysics, SteeringIsBoostedOnlyAboveTenTimesTheAcceleration)
{
    spawn();
    c.stats().turn_rate() = 10;
    c.stats().turn_rate_scaled() = 10;
    c.stats().steering_multiplier() = 3;
    c.stats().lock() = 1000;
    c.stats().acceleration_10() = 500;
    c.stats().top_speed_tick() = 4000;
    for (const auto& [s, after] : {std::pair<int16_t, int16_t>{500, 110}, {501, 130}}) {
        c.motion().steering() = 100;
        c.motion().speed() = s;
        c.inputs().steer_right() = 1;
        c.inputs().steering_boost() = 1;
        car_drive_input(car, true, &env);
        EXPECT_EQ(c.motion().steering().get(), after) << s;
    }
}

// Turbo at 3 ticks a frame: the top speed is 4 / 3 of the car's, unless its
// figure (top / 32 x 100 / 57) is above 180; then ((3 x 3420) / 100) x 32 = 3264.
TEST_F(CarPhysics, TurboTopSpeedIsCappedAboveAFigureOf180)
{
    spawn();
    kx5_set_frame_ticks60(3);
    c.stats().acceleration() = 10;
    c.stats().drag() = 0;
    for (const auto& [top, after] : {std::pair<int32_t, int16_t>{2472, 3281}, {2496, 3280}}) {
        c.stats().top_speed_tick() = top;
        c.weapons().reserve() = 100;
        c.motion().speed() = 3280;
        c.inputs().turbo() = 1;
        car_drive_input(car, true, &env);
        EXPECT_EQ(speed(), after) << top;
    }
}

// The derived values of a computer car's block at 60 frames a second.
TEST_F(CarPhysics, TheDerivedStatistics)
{
    const uint32_t S = 0x1100000;
    g_fill(S, 0, 228);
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
    const wheel_probe W(0x1100000);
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
        g_fill(W.address(), 0, wheel_probe::size);
        W.z() = r.z;
        W.floor_height() = 100;
        W.airborne() = r.airborne;
        W.air_ticks() = r.air_ticks;
        W.bounce_rising() = r.up_going;
        W.bounce_up() = r.up;
        W.bounce_down() = r.down;
        W.bounce_offset() = r.bounce;
        car_wheel_bounce(W.address(), 40);
        EXPECT_EQ(W.bounce_up().get(), r.up_after) << r.name;
        EXPECT_EQ(W.bounce_down().get(), r.down_after) << r.name;
        EXPECT_EQ(W.bounce_offset().get(), r.bounce_after) << r.name;
        EXPECT_EQ(W.bounce_rising().get(), r.up_going_after) << r.name;
    }
}

// A fast car whose left front wheel stands more than its climb limit (52)
// above the right starts a roll, unless a front wheel is in the air.
TEST_F(CarPhysics, ARollStartsOnlyWithBothFrontWheelsDown)
{
    spawn();
    for (int airborne : {-1, 0, 1}) {
        c.controls().rolling() = 0;
        c.motion().speed() = 3000;
        for (int i = 0; i < 4; i++) {
            c.wheel(i).z() = i == 0 ? 200 : 0;
            c.wheel(i).airborne() = i == airborne;
        }
        car_roll_spin(car, true, nullptr);
        EXPECT_EQ(c.controls().rolling(), airborne < 0) << airborne;
    }
}

// A rolling car loses a third of its brake (30) in speed each frame; a
// computer car with a heading damping above 50 stops rolling.
TEST_F(CarPhysics, ARollBleedsSpeedAndAComputerCarWithHighDampingStopsIt)
{
    spawn();
    c.controls().rolling() = 1;
    c.motion().rates()[1] = 1;
    c.motion().speed() = 3000;
    c.stats().braking() = 30;
    car_roll_spin(car, true, nullptr);
    EXPECT_EQ(speed(), 2990);
    EXPECT_TRUE(c.controls().rolling());
    const car_record ai{car_ai_at(0), false};
    for (const auto& [damping, rolling] : {std::pair<int16_t, bool>{50, true}, {51, false}}) {
        ai.controls().rolling() = 1;
        ai.motion().speed() = 3000;
        ai.stats().follow_damping() = damping;
        car_roll_spin(ai.at, false, nullptr);
        EXPECT_EQ(ai.controls().rolling(), rolling) << damping;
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
        c.controls().rolling() = 1;
        c.motion().rates()[1] = dir;
        c.motion().speed() = 3000;
        c.motion().body_angles()[1] = 846 * dir;
        for (int i = 0; i < 4; i++)
            c.wheel(i).z() = 100 * i;
        car_roll_spin(car, true, nullptr);
        ASSERT_EQ(c.motion().body_angles()[1].get(), 1024 * dir);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(wheel_z(i), 100 * i + lift) << dir << " wheel " << i;
    }
}

TEST_F(CarPhysics, TheBodyTiltsWithItsWheelHeights)
{
    spawn();
    c.motion().speed() = 0;
    const int32_t roll_heights[4] = {0, 10, 0, 30}; // (10 + 30) / 2 = 20
    for (int i = 0; i < 4; i++) {
        c.wheel(i).z() = roll_heights[i];
        c.wheel(i).ground_ticks() = 0; // not settled: the tilt is taken whole
    }
    const car_roll_out out = car_roll_spin(car, true, nullptr);
    EXPECT_EQ(c.motion().body_angles()[1].get(), kx5_atan2(20, 48)); // 48 = isqrt(52 x 52 - 20 x 20)
    const int32_t pitch_heights[4] = {0, 10, 20, 30}; // (20 + 20) / 2 = 20
    for (int i = 0; i < 4; i++)
        c.wheel(i).z() = pitch_heights[i];
    car_pitch_land(car, true, grp_data(TERRAIN_GRP).ground_kinds().address(), &env, out);
    EXPECT_EQ(c.motion().body_angles()[0].get(), kx5_atan2(20, 114)); // 114 = isqrt(116 x 116 - 20 x 20)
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
            c.wheel(i).z() = 0;
            c.wheel(i).floor_height() = 0;
            c.wheel(i).flight_height() = i == 2 ? r.drop : 0;
        }
        c.controls().landed_together() = 1;
        car_pitch_land(car, true, grp_data(TERRAIN_GRP).ground_kinds().address(), &env, {false, 704});
        EXPECT_EQ(effects, r.ids) << r.drop;
        EXPECT_EQ(values, r.values) << r.drop;
        EXPECT_FALSE(c.controls().landed_together());
        EXPECT_EQ(c.wheel(2).flight_height().get(), 0);
    }
    // Water and burning ground swallow the sounds; the listener still moves.
    terrain.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000, .kind = 3});
    effects.clear();
    c.wheel(2).flight_height() = 2000;
    c.controls().landed_together() = 1;
    car_pitch_land(car, true, grp_data(TERRAIN_GRP).ground_kinds().address(), &env, {false, 704});
    EXPECT_EQ(effects, std::vector<int>{5});
}

TEST_F(CarPhysics, AWheelLongInTheAirBouncesHigher)
{
    const wheel_probe W = c.wheel(1);
    struct row {
        int16_t air;
        int16_t bounce;
    };
    for (const row& r : std::vector<row>{{30, 4}, {60, 8}, {90, 8}, {0, 0}}) {
        W.airborne() = 1;
        W.air_ticks() = r.air;
        W.bounce_up() = 0;
        car_wheel_bounce(W.address(), 8);
        EXPECT_EQ(W.bounce_up().get(), r.bounce) << r.air;
        EXPECT_EQ(W.bounce_down().get(), -r.bounce) << r.air;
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
    c.probes().header().step_limit() = 48;
    c.probes().header().tile() = -1;
    struct row {
        bool all_aboard, brake;
        int32_t dx;
    };
    for (const row& r : std::vector<row>{{false, false, 9}, {false, true, 8}, {true, false, 11}}) {
        // The last tile is surface 0; the one before lies far off.
        terrain.tile(0, kit::flat_tile(9000, 9000, 10, 10, 0));
        terrain.tile(1, kit::flat_tile(-100, r.all_aboard ? -100 : 30, 200, r.all_aboard ? 200 : 50, 0));
        for (int i = 0; i < 4; i++) {
            c.wheel(i).x() = i & 1 ? 26 : -26;
            c.wheel(i).y() = i < 2 ? 52 : -64;
            c.wheel(i).z() = 0;
            c.wheel(i).zone() = 4;
            c.wheel(i).on_ground() = 0;
            c.wheel(i).airborne() = 0;
        }
        c.motion().x() = 0;
        c.motion().y() = 0;
        c.motion().heading() = 0;
        c.inputs().brake() = r.brake;
        c.controls().on_moving_surface() = 1;
        ground.terrain = terrain_ctx_loaded();
        car_ground_contact(car, true, &ground);
        EXPECT_EQ(c.motion().x().get(), r.dx) << r.all_aboard << r.brake;
        EXPECT_EQ(c.motion().y().get(), r.dx + 10) << r.all_aboard << r.brake;
        EXPECT_EQ(c.motion().heading().get(), 5);
    }
}

TEST_F(CarPhysics, ACarStraddlingZonesKeepsItsLastCommonZone)
{
    terrain.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 20000});
    terrain.zone(1, {.x = -1000, .y = 0, .width = 2000, .depth = 1000});
    spawn();
    EXPECT_EQ(human_car(car).shared_zone().get(), 0);
    c.motion().y() = -10; // the front wheels over zone 1, the rear over zone 0
    car_wheels_place(car, true, TERRAIN_GRP, &env.fx);
    EXPECT_EQ(c.wheel(0).zone().get(), 1);
    EXPECT_EQ(c.wheel(3).zone().get(), 0);
    EXPECT_EQ(human_car(car).shared_zone().get(), 0);
    c.motion().y() = 500;
    car_wheels_place(car, true, TERRAIN_GRP, &env.fx);
    EXPECT_EQ(human_car(car).shared_zone().get(), 1);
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
            c.wheel(i).x() = i & 1 ? 26 : -26;
            c.wheel(i).y() = i < 2 ? 52 : -64;
            c.wheel(i).z() = i == 0 ? r.h0 : i == 1 ? r.h1 : 0;
            c.wheel(i).zone() = 0;
            c.wheel(i).on_ground() = i < 2;
            c.wheel(i).airborne() = 0;
            c.wheel(i).on_floor() = 0;
            c.wheel(i).tile() = i < 2 ? i : -1;
        }
        for (uint32_t k = 0; k < 3; k++)
            c.probes().header().movement()[k] = 0;
        c.probes().header().tile() = 5;
        ground.terrain = terrain_ctx_loaded();
        car_ground_contact(car, true, &ground);
        ASSERT_EQ(c.wheel(2).on_ground().get(), 0);
        EXPECT_EQ(c.probes().header().tile().get(), r.tile) << r.h0 << " " << r.h1;
        EXPECT_EQ(c.probes().header().contact_height().get(), r.height) << r.h0 << " " << r.h1;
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
        c.motion().speed() = r.speed;
        c.motion().heading() = 0;
        c.motion().travel_heading() = r.drift;
        c.controls().heading_free() = r.free;
        car_slide_check(car, true);
        EXPECT_EQ(c.controls().sliding(), r.sliding) << r.speed << " " << r.drift;
    }
}

TEST_F(CarPhysics, TurboPutsAFireOutForFiftyOfItsEnergy)
{
    spawn();
    const auto energy = c.weapons().reserve();
    struct row {
        int16_t energy;
        bool burning;
        int16_t left;
        std::vector<int> effects;
    };
    for (const row& r : std::vector<row>{{51, false, 0, {10, 11}}, {50, true, 49, {15}}}) {
        effects.clear();
        energy = r.energy;
        c.controls().burning() = 1;
        c.inputs().turbo() = 1;
        car_drive_input(car, true, &env);
        EXPECT_EQ(c.controls().burning(), r.burning) << r.energy;
        EXPECT_EQ(energy.get(), r.left) << r.energy; // the turbo itself takes one more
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
        c.stats().top_speed_tick() = 300;
        c.stats().acceleration() = 100;
        c.stats().drag() = 20;
        c.weapons().reserve() = 10;
        c.controls().heading_free() = 0;
        c.inputs().turbo() = 1;
        c.motion().speed() = r.speed;
        car_drive_input(car, true, &env);
        EXPECT_EQ(c.motion().speed().get() > r.speed, r.gains) << r.ticks << " " << r.speed;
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
        c.controls().rolling() = 1;
        c.motion().rates()[1] = 1;
        c.motion().body_angles()[1] = 0;
        c.stats().roll_count() = 0; // no turn over counted
        c.motion().speed() = r.speed;
        car_roll_spin(car, true, &env.fx);
        EXPECT_EQ(!c.controls().rolling(), r.ends) << r.ticks << " " << r.speed;
    }
    kx5_set_frame_ticks60(1);
}

TEST_F(CarPhysics, ASpeedCapSlowsOnlyACarAboveIt)
{
    spawn();
    c.inputs().speed_cap() = 50; // half of the top speed: 352
    struct row {
        int16_t speed, after;
    };
    for (const row& r : std::vector<row>{{700, 683}, {360, 360}, {300, 300}}) {
        c.motion().speed() = r.speed;
        car_drive_input(car, true, &env);
        EXPECT_EQ(c.motion().speed().get(), r.after) << r.speed;
    }
}

} // namespace
} // namespace physics_chain_test
