#include "game/cars/car_record.h"
#include "game/guest/fields.h"
#include "game/cars/setup_and_ground.h"
#include "game/cars/wheels.h"
#include "host/gamelib/kx5math.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/signed_fields.h"
#include "kit/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

void rt_bind_gp7();

namespace setup_and_ground_test {
namespace {

constexpr uint32_t SETUP = 0x437850, TERRAIN_STEP = 0x42a020;

using CarSetUpTable = kit::guest_process;

// The three entries and the words the game calls each with: the input bytes;
// the car and its layout; the car, its type and its fresh-start byte.
TEST_F(CarSetUpTable, EachEntryTakesTheGamesWordCount)
{
    bind({rt_bind_gp7});
    const kit::bound_row rows[] = {
        {0x429fd0, "car_clear_controls", 1}, {0x42a020, "car_terrain_step", 2}, {0x437850, "player_car_setup", 3}};
    kit::expect_bound_rows(rows);
}

struct RoundSetUp : kit::guest_process {
    kit::call_log log;
    kit::terrain terrain;
    uint32_t mode = 0, ticks = 2, rand = 1;
    const uint32_t car = car_human_at(0);
    const car_record c{car_human_at(0), true};
    RoundSetUp()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_gp7});
        const std::vector<std::pair<uint32_t, const char*>> callees = {
            {0x437ac4, "car_spawn_player"},   {0x44c81c, "slam_state_init"},  {0x43807c, "weaponBlockInit"},
            {0x45c338, "carsys_game_mode"},   {0x470940, "freeze_set_state"}, {0x470320, "objRegistrySetStep"},
            {0x44ef60, "comboBlockInit"},     {0x420be8, "car_shake_start"},  {0x45b3f8, "nop_45b3f8"},
            {0x45b3f0, "car_value_get"},      {0x45ae24, "human_object"},     {0x45ae2c, "ai_object"},
            {0x495864, "lightGetEnv"},        {0x436010, "hud_msg_reset"},    {0x448098, "weaponObjectsDetach"},
            {0x447b70, "weaponsRoundReset"},  {0x412d58, "effects_reset_all"}, {0x451458, "fxSpritesReset"},
            {0x474508, "game_get_event_type"}, {0x457138, "fx_splash_at"},    {0x453c00, "carBodyObjectShow"},
            {0x453c38, "carBodyObjectHide"},  {0x45723c, "fxObject4BPlace"},  {0x42b02c, "wheels_spawn_fx"},
            {0x4931d4, "frame_ticks"},        {0x48c360, "math_build_matrix"}, {0x4573f8, "fxPoolObjectFree"},
            {0x4899c2, "crt_rand"}};
        for (const auto& [a, name] : callees)
            log.stand_in(a, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "carsys_game_mode")
                return mode;
            if (name == "frame_ticks")
                return ticks;
            if (name == "crt_rand")
                return rand;
            return 0;
        };
        g_put16(GAME_TICKS60, 1);
        g_put32(GAME_FPS, 60);
    }
    int count(const std::string& name) const { return int(log.starting(name + "(").size()); }
    void setup()
    {
        const uint32_t w[3] = {car, 64, 1};
        rt_call(SETUP, w, 3);
    }
    void terrain_step()
    {
        const uint32_t w[2] = {car, 1};
        rt_call(TERRAIN_STEP, w, 2);
    }
    void wheels_in(std::initializer_list<int16_t> zones)
    {
        int i = 0;
        for (int16_t z : zones)
            c.wheel(i++).zone() = z;
    }
};

// The third word says whether the weapon block is built whole: without it the
// car keeps its block and gets only the starting energy and first slot (and a
// slam car its slam state), whatever its type's low byte holds.
TEST_F(RoundSetUp, TheThirdWordAloneChoosesTheWholeWeaponBlock)
{
    const struct {
        uint32_t type, flags;
        int block_inits, slam_inits;
    } cases[] = {{64, 0, 0, 0}, {64, 1, 1, 0}, {192, 0, 0, 1}, {1, 256, 0, 0}};
    for (const auto& k : cases) {
        log.lines.clear();
        const uint32_t w[3] = {car, k.type, k.flags};
        rt_call(SETUP, w, 3);
        EXPECT_EQ(count("weaponBlockInit"), k.block_inits) << k.type << " " << k.flags;
        EXPECT_EQ(count("slam_state_init"), k.slam_inits) << k.type << " " << k.flags;
    }
}

TEST_F(RoundSetUp, InMode7TheRoundIsResetOncePerRunOfSetUps)
{
    mode = 7;
    round_reset_latch = 0;
    setup();
    setup();
    EXPECT_EQ(count("weaponsRoundReset"), 1);
    EXPECT_EQ(count("freeze_set_state"), 2);
    mode = 0;
    setup();
    setup();
    EXPECT_EQ(count("weaponsRoundReset"), 3);
    EXPECT_EQ(round_reset_latch.get(), 0u);
    // The reset's steps in the game's order.
    const std::vector<std::string> order = {"weaponObjectsDetach()", "weaponsRoundReset()", "effects_reset_all()",
                                            "fxSpritesReset()"};
    auto first = std::find(log.lines.begin(), log.lines.end(), order[0]);
    ASSERT_NE(first, log.lines.end());
    EXPECT_EQ(std::vector<std::string>(first, first + 4), order);
    EXPECT_EQ(c.stats().player_car().get(), 1);
    EXPECT_EQ(g_rd16(car + 144), 64);
    EXPECT_EQ(c.inputs().byte(26).get(), 1); // its controls cleared by the real clear
}

TEST_F(RoundSetUp, AKindFourZoneMarksTheCarFallenOnceAndSinksIt)
{
    terrain.zone(2, {.x = -1000, .y = -1000, .width = 2000, .depth = 2000, .kind = 4});
    wheels_in({2, 2, 2, 2});
    c.stats().health() = 100;
    c.motion().speed() = 400;
    terrain_step();
    EXPECT_TRUE(c.controls().below_floor());
    EXPECT_TRUE(c.controls().sinking());
    EXPECT_EQ(c.stats().health().get(), 98);
    EXPECT_EQ(c.motion().speed().get(), 200);
    c.controls().below_floor() = 0;
    terrain_step();
    EXPECT_FALSE(c.controls().below_floor()); // marked once
    EXPECT_EQ(c.stats().health().get(), 96);
    EXPECT_EQ(c.motion().speed().get(), 100);
    EXPECT_EQ(count("carBodyObjectHide"), 1);
    EXPECT_EQ(count("wheels_spawn_fx"), 2);
}

TEST_F(RoundSetUp, WheelsStraddlingZonesNeverBurnOrSink)
{
    terrain.zone(2, {.x = -1000, .y = -1000, .width = 2000, .depth = 2000, .kind = 4});
    terrain.zone(3, {.x = 5000, .y = -1000, .width = 2000, .depth = 2000, .kind = 2});
    wheels_in({2, 2, 3, 3});
    c.stats().health() = 100;
    c.stats().health_top_up() = 1;
    for (int f = 0; f < 100; f++)
        terrain_step();
    EXPECT_FALSE(c.controls().sinking());
    EXPECT_FALSE(c.controls().on_burning_ground());
    EXPECT_EQ(c.stats().health().get(), 100);
    // All on the burning ground: 3 health for every 61 ticks, once 8 ground ticks have passed.
    wheels_in({3, 3, 3, 3});
    c.wheel(0).ground_ticks() = 8;
    ticks = 1;
    for (int f = 0; f < 121; f++) {
        terrain_step();
        c.wheel(0).ground_ticks() = 8;
    }
    EXPECT_TRUE(c.controls().on_burning_ground());
    EXPECT_EQ(c.stats().health().get(), 97);
    terrain_step();
    EXPECT_EQ(c.stats().health().get(), 94);
    // Cars without the bright flag do not burn.
    c.stats().health_top_up() = 0;
    for (int f = 0; f < 200; f++)
        terrain_step();
    EXPECT_EQ(c.stats().health().get(), 94);
}

// Sinking halves the speed and the steering and lowers the wheels: 4 for the
// front pair, 2 for the rear, 1 more for the lower front wheel.
TEST_F(RoundSetUp, ASinkingCarLowersItsWheelsAndHalvesItsSteering)
{
    terrain.zone(2, {.x = -1000, .y = -1000, .width = 2000, .depth = 2000, .kind = 4});
    wheels_in({2, 2, 2, 2});
    c.stats().health() = 100;
    c.motion().steering() = 300;
    const std::vector<std::vector<int16_t>> heights = {{-6, -4, -2, -2}, {-11, -8, -4, -4}}; // rand odd: W0 -1 first
    const int16_t steering[] = {150, 75};
    for (size_t f = 0; f < 2; f++) {
        terrain_step();
        std::vector<int16_t> h;
        for (int i = 0; i < 4; i++)
            h.push_back(c.wheel(i).height().get());
        EXPECT_EQ(h, heights[f]) << f;
        EXPECT_EQ(c.motion().steering().get(), steering[f]) << f;
    }
}

// Water (kind 3) ends a sinking; entering it splashes, takes a pool object
// and restarts the surface counter; while in it the object follows the car.
TEST_F(RoundSetUp, WaterEndsASinkingAndItsObjectFollowsTheCar)
{
    constexpr uint32_t O = 0x1100000;
    terrain.zone(2, {.x = -1000, .y = -1000, .width = 2000, .depth = 2000, .kind = 3});
    wheels_in({2, 2, 2, 2});
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        return name == "fxPoolObjectFree" ? O : answer(name, w);
    };
    c.stats().health() = 100;
    c.motion().speed() = 400;
    c.controls().sinking() = 1;
    c.stats().surface_counter() = 50;
    terrain_step();
    EXPECT_FALSE(c.controls().sinking());
    EXPECT_EQ(c.stats().health().get(), 100);
    EXPECT_EQ(c.motion().speed().get(), 400);
    EXPECT_TRUE(c.controls().in_water());
    EXPECT_EQ(c.stats().surface_counter().get(), 0);
    EXPECT_EQ(g_rd32(car + 200), O);
    c.motion().x() = 1500;
    c.motion().y() = -700;
    c.motion().height() = 90;
    c.motion().heading() = 0x10345;
    log.lines.clear();
    terrain_step();
    EXPECT_EQ(log.starting("math_build_matrix("), (std::vector<std::string>{kit::call_line("math_build_matrix", {O + 224, O + 176})}));
    EXPECT_EQ((std::vector<int32_t>{g_s32(O + 232), g_s32(O + 236), g_s32(O + 240)}), (std::vector<int32_t>{1500, -700, 74}));
    EXPECT_EQ(g_s16(O + 228), 0x345);
    EXPECT_EQ(g_s32(O + 8), 1);
}

// In event type 5 the water of zone 7 under wheel 0 or 3 lights the body by
// environment 2 and holds the burn time at 300; leaving it lights it by 0.
TEST_F(RoundSetUp, EventFivesWaterLightsTheBodyByEnvironmentTwo)
{
    constexpr uint32_t BODY = 0x1100000;
    g_fill(BODY, 0x5a, 16);
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "game_get_event_type")
            return 5;
        if (name == "human_object")
            return BODY;
        if (name == "lightGetEnv")
            return 0x100 + w[0];
        return answer(name, w);
    };
    wheels_in({0, 0, 0, 7});
    terrain_step();
    EXPECT_EQ(g_rd32(BODY + 4), 0x102u);
    EXPECT_EQ(g_rd32(BODY), 0x5a5a5a5au);
    EXPECT_EQ(c.stats().burn_time().get(), 300);
    EXPECT_EQ(count("fx_splash_at"), 1);
    wheels_in({0, 0, 0, 0});
    terrain_step();
    EXPECT_EQ(g_rd32(BODY + 4), 0x100u);
    EXPECT_EQ(g_rd32(BODY), 0x5a5a5a5au);
}

// A car already on burning ground whose wheel 0 has fewer than 8 ground ticks
// starts its counter again: the next 3 health go only 61 ticks later.
TEST_F(RoundSetUp, FewGroundTicksOnBurningGroundRestartTheCounter)
{
    terrain.zone(3, {.x = -1000, .y = -1000, .width = 2000, .depth = 2000, .kind = 2});
    wheels_in({3, 3, 3, 3});
    c.stats().health() = 100;
    c.stats().health_top_up() = 1;
    c.controls().on_burning_ground() = 1;
    c.stats().surface_counter() = 50;
    ticks = 1;
    c.wheel(0).ground_ticks() = 6; // the ground contact counts this frame's tick: 7
    terrain_step();
    for (int f = 0; f < 60; f++) {
        c.wheel(0).ground_ticks() = 8;
        terrain_step();
    }
    EXPECT_EQ(c.stats().health().get(), 100);
    c.wheel(0).ground_ticks() = 8;
    terrain_step();
    EXPECT_EQ(c.stats().health().get(), 97);
}

// The step's ground context: a car riding moving surface 1 (the second tile
// from the end) is drawn toward the position (+232) of the object of that
// surface's record (its +52).
// A car whose wheels all leave the ground it stood on is shaken once, and
// not again while it stays in the air.
TEST_F(RoundSetUp, LeavingTheGroundShakesTheCarOnce)
{
    terrain.zone(2, {.x = -1000, .y = -1000, .width = 2000, .depth = 2000});
    wheels_in({2, 2, 2, 2});
    c.controls().was_on_ramp() = 1;
    terrain_step();
    EXPECT_EQ(log.starting("car_shake_start("),
              std::vector<std::string>{kit::call_line("car_shake_start", {car, 3, 2, 1, 1})});
    EXPECT_FALSE(c.controls().was_on_ramp());
    terrain_step();
    EXPECT_EQ(count("car_shake_start"), 1);
}

TEST_F(RoundSetUp, ARiderIsDrawnToThePositionOfItsSurfacesObject)
{
    constexpr uint32_t SURFACES = 0x710000, R1 = SURFACES + 56, OBJECT = 0x720000;
    g_put32(0x502f18, SURFACES);
    g_put32(R1 + 40, 10);
    g_put32(R1 + 44, 20);
    g_put32(R1 + 52, OBJECT);
    g_put32(OBJECT + 232, 1000); // ahead of the car; every other word around is 0, behind it
    g_put32(OBJECT + 236, 1000);
    terrain.event_type(8);
    terrain.zone(4, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000});
    terrain.tile(0, kit::flat_tile(9000, 9000, 10, 10, 0));
    terrain.tile(1, kit::flat_tile(-100, -100, 200, 200, 0));
    terrain.tile(2, kit::flat_tile(9000, -9000, 10, 10, 0));
    c.probes().header().step_limit() = 48;
    for (int i = 0; i < 4; i++) {
        c.wheel(i).x() = i & 1 ? 26 : -26;
        c.wheel(i).y() = i < 2 ? 52 : -64;
        c.wheel(i).zone() = 4;
    }
    c.controls().on_moving_surface() = 1;
    terrain_step();
    EXPECT_EQ(c.motion().x().get(), 11); // 10 moved, 1 toward the object
    EXPECT_EQ(c.motion().y().get(), 21);
}

} // namespace
} // namespace setup_and_ground_test
