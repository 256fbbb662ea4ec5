#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/player_car_frame.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "kit/host.h"
#include "kit/match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_game();

namespace player_car_frame_test {
namespace {

constexpr uint32_t CAR = CAR_HUMANS;
// Bases inside the one car record; the tests add raw field offsets to them, so a change of record
// layout has to be repeated here. HEALTH is also S + 160.
constexpr uint32_t M = CAR + 1732, S = CAR + 312, CTL = CAR + 154, HEALTH = CAR + 472;
const uint32_t INP = car_block_at(CAR, true, CAR_INPUTS);

std::vector<std::string>* calls;

void rec(const std::string& s) { calls->push_back(s); }
// Logs its slot number and whether it was handed the expected car: "3:1" for CAR, "3:0" for
// another address.
template <int K> void op(void*, uint32_t car) { rec(std::to_string(K) + ":" + std::to_string(car == CAR)); }
void spin_out(void*, int32_t id, int32_t heading) { rec("12:" + std::to_string(id) + "," + std::to_string(heading)); }
void parts_spin(void*, uint32_t type, int32_t speed) { rec("13:" + std::to_string(type) + "," + std::to_string(speed)); }
void setup(void*, uint32_t, uint32_t type) { rec("14:" + std::to_string(type)); }
void message(void*, int32_t m) { rec("15:" + std::to_string(m)); }
void freeze(void*, uint32_t type, int32_t state) { rec("16:" + std::to_string(type) + "," + std::to_string(state)); }
uint8_t* object(void*, uint32_t a, uint32_t size) { return a ? g_span(a, size).data() : nullptr; }
// Turns a guest function address into a readable log entry. The two arrays run in parallel, so a
// new entry needs its name and address at the same index; an address not listed is logged as
// nothing.
void step(void*, uint32_t address, const uint32_t*, int)
{
    const char* names[] = {"derive", "snapshot", "follow", "latch", "orient", "move", "slide"};
    const uint32_t at[] = {gf::car_stats_derive, gf::car_snapshot, gf::car_heading_follow, gf::car_probe_latch,
                           gf::car_orient, gf::car_move, gf::car_slide_check};
    for (int k = 0; k < 7; k++)
        if (at[k] == address)
            rec(names[k]);
}

struct PlayerFrame : kit::guest_process {
    std::vector<std::string> log;
    // Filled by position, so the number in a log entry is the slot's place in the table. Slot 0 is
    // drive_input, which is why a test that replaces it finds its entry right after "derive".
    car_player_ops ops = {op<0>, op<1>, op<2>, op<3>, op<4>, op<5>, op<6>, op<7>, op<8>, op<9>, op<10>, op<11>,
                          spin_out, parts_spin, setup, message, freeze, object, step, nullptr, 0, 0, 0, 0};

    PlayerFrame()
    {
        calls = &log;
        // The frame's rate and the rate stored in the stats block both start at 60, so speeds and
        // steering that a test writes are not rescaled unless it changes one of the two.
        kx5_set_frame_ticks60(1);
        kx5_set_frame_fps(60);
        stats_block(S).fps() = 60;
        // The car's type, which comes back as the 32 in the "13:32,-7" and "14:32" entries.
        g_wr16(CAR + 144, 32);
        stats_block(S).health_base() = 100;
        g_wr32(HEALTH, 100);
        g_wr32(M + 40, 500); // above every arena's floor
    }
    // The log dies with the fixture, so the global must not go on pointing at it.
    ~PlayerFrame() override { calls = nullptr; }
    void run() { car_player_update(CAR, &ops); }
};

TEST_F(PlayerFrame, AFrameRunsItsStepsInOrder)
{
    g_wr8(CTL + 20, 1);   // crushing
    g_wr8(CTL + 0, 1);    // wrecked
    // A one-shot request: the frame answers it with the last entry, "14:32", and clears the field.
    g_wr32(S + 152, 1);   // set-up asked for
    g_wr16(M + 10, -7);
    run();
    const std::vector<std::string> expect = {"derive", "0:1", "snapshot", "1:1", "2:1", "latch", "3:1", "4:1",
                                             "7:1", "8:1", "13:32,-7", "snapshot", "orient", "move", "9:1",
                                             "10:1", "slide", "11:1", "14:32"};
    // Comparing the whole log also catches an extra call, such as a slot that should stay quiet in
    // this state.
    EXPECT_EQ(log, expect);
    EXPECT_EQ(g_rd32(S + 152), 0u);
}

TEST_F(PlayerFrame, HalvingTheFrameRateHalvesSpeedSteeringAndHeadingRate)
{
    g_wr16(M + 10, 200);
    g_wr16(M + 0, uint16_t(-60));
    g_wr16(M + 20, 31);
    kx5_set_frame_fps(30);
    // Logs the fields as they stand when input is taken, which shows that the scaling comes before
    // that step. With 30 over a stored 60, 200 becomes 100, -60 becomes -30 and 31 becomes 15, the
    // fraction dropped.
    ops.drive_input = [](void*, uint32_t) {
        rec("drive " + std::to_string(int16_t(g_rd16(M + 10))) + "," + std::to_string(int16_t(g_rd16(M + 0))) + "," +
            std::to_string(int16_t(g_rd16(M + 20))));
    };
    run();
    EXPECT_EQ(log[1], "drive 100,-30,15");
    EXPECT_EQ(stats_block(S).fps().get(), 30);
}

TEST_F(PlayerFrame, AFreeCarRollingSlowerThanItsDriftStepTurnsBackAndSnapshots)
{
    g_wr8(CTL + 1, 1);
    g_wr8(CTL + 11, 1);        // airborne: no wheel term
    g_wr32(S + 200, 12);       // a heading on the travel heading gives two thirds: 8
    g_wr16(M + 10, 5);
    // Speed goes from 5 to 5 - 8 = -3, a change of -8. Writing just the low half would leave
    // 0x5FFF8 here, which does not read back as -8.
    g_wr32(CAR + 140, 0x50000); // an old value whose high half the frame's speed change must replace
    run();
    EXPECT_EQ(int16_t(g_rd16(M + 10)), -3);
    EXPECT_EQ(int32_t(g_rd32(CAR + 140)), -8);
    EXPECT_EQ(log[2], "snapshot");
}

// A gripping car that takes a fast turn (inp+6) lets its heading free and
// stops its travel heading's rate.
TEST_F(PlayerFrame, AFastTurnFreesTheHeading)
{
    // Starts nonzero so that the zero read back proves the frame wrote it.
    g_wr32(M + 76, 9);
    g_wr8(INP + 6, 1);
    run();
    EXPECT_EQ(g_rd8(CTL + 1), 1);
    EXPECT_EQ(g_rd32(M + 76), 0u);
}

// A free car's drift step by the angle d between its body and travel
// headings, from its brake (12): two thirds below 682, three quarters below
// 1024, all up to 1421, beyond that three times with turbo, twice under
// throttle, else one and a half.
TEST_F(PlayerFrame, TheDriftStepGrowsWithTheDrift)
{
    g_wr32(S + 200, 12);
    // With a brake of 12 the steps are 8, 9, 12 and 18, then 36 with turbo and 24 under throttle.
    // Rows sit on both sides of the limits, and the negative angles show that only the size of d
    // counts.
    const struct {
        int32_t d;
        uint8_t turbo, throttle;
        int16_t after; // from 100
    } rows[] = {{681, 0, 0, 92}, {682, 0, 0, 91}, {-1023, 0, 0, 91}, {1024, 0, 0, 88}, {1421, 0, 0, 88},
                {-1422, 0, 0, 82}, {1422, 1, 0, 64}, {1422, 0, 1, 76}};
    for (const auto& r : rows) {
        // The rows share one car, so flags, headings and speed are set again before each frame.
        g_wr8(CTL + 1, 1);
        g_wr8(CTL + 11, 1); // airborne: no wheel term
        g_wr8(CTL + 4, r.throttle);
        g_wr8(INP + 3, r.turbo);
        g_wr32(M + 52, uint32_t(r.d));
        g_wr32(M + 64, 0);
        g_wr16(M + 10, 100);
        ops.drive_input = [](void*, uint32_t) {};
        run();
        EXPECT_EQ(int16_t(g_rd16(M + 10)), r.after) << r.d << " " << int(r.turbo) << " " << int(r.throttle);
    }
}

// On the ground the front-left wheel's rise adds w x brake x 2 / |speed| to
// the drift step (w the wheel's vertical speed in whole 32s), within the step.
TEST_F(PlayerFrame, AWheelsRiseAddsToTheDriftStep)
{
    const uint32_t probes = car_block_at(CAR, true, CAR_PROBES);
    g_wr32(S + 200, 12);
    g_wr8(CTL + 1, 1);
    g_wr32(M + 52, 1422);
    g_wr8(INP + 3, 1); // a drift step of 36
    g_wr16(probes + 24 + 20, 70); // w = 64: 64 x 12 x 2 / 100 = 15
    // Wheel entries are 72 bytes apart, starting 24 bytes into the block. Only the first was given
    // a rise, so the extra 15 comes from it alone.
    for (uint32_t i = 0; i < 4; i++)
        g_wr16(probes + 24 + 72 * i + 40, 10);
    g_wr16(M + 10, 100);
    ops.drive_input = [](void*, uint32_t) {};
    run();
    EXPECT_EQ(int16_t(g_rd16(M + 10)), 100 - 36 - 15);
}

TEST_F(PlayerFrame, FallingOutOfAnArenaOfEventTypeSix)
{
    ops.event_type = 6;
    struct row {
        int16_t slot;
        int32_t z;
        uint8_t fallen_before, fallen_after;
        int32_t health;
    };
    // Below 3840 the car is marked as fallen, while exactly 3840 is not; a mark already set
    // survives at 3000 and goes at 3841. At 79 the fall takes health to -1 for slot 0 but leaves
    // slot 1 at 100.
    const std::vector<row> rows = {
        {0, 3839, 0, 1, 100}, {0, 3840, 0, 0, 100}, {0, 79, 1, 1, -1}, {1, 79, 1, 1, 100},
        {1, 3000, 1, 1, 100}, {1, 3841, 1, 0, 100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.slot << " " << r.z);
        g_wr16(CAR, uint16_t(r.slot));
        g_wr32(M + 40, uint32_t(r.z));
        g_wr8(CTL + 31, r.fallen_before);
        g_wr32(HEALTH, 100);
        run();
        EXPECT_EQ(g_rd8(CTL + 31), r.fallen_after);
        EXPECT_EQ(int32_t(g_rd32(HEALTH)), r.health);
    }
}

TEST_F(PlayerFrame, TheHealSquareHealsOncePerRound)
{
    ops.event_type = 4;
    // 64 from the centre still counts as inside; 65, tried below, does not.
    g_wr32(M + 32, 168 + 64);
    g_wr32(M + 36, 11760);
    g_wr32(HEALTH, 30);
    run();
    EXPECT_EQ(g_rd32(HEALTH), 100u);
    EXPECT_EQ(g_rd8(S + 1), 1);
    // The flag at S + 1 is now set, so a second frame on the same spot leaves health at 30.
    g_wr32(HEALTH, 30);
    run();
    EXPECT_EQ(g_rd32(HEALTH), 30u);
    // Outside the square, or moving, nothing heals.
    g_wr8(S + 1, 0);
    g_wr32(M + 32, 168 + 65);
    run();
    EXPECT_EQ(g_rd32(HEALTH), 30u);
}

TEST_F(PlayerFrame, TheMovingSurfaceRechargePaysFourTimesAndNeverInANetworkGame)
{
    g_wr8(CTL + 37, 1);
    g_wr32(S + 164, 1);
    g_wr32(HEALTH, 10);
    kx5_set_frame_ticks60(400);
    // Six frames, but only four payments of 5: 10 + 4 x 5 = 30.
    for (int k = 0; k < 6; k++)
        run();
    EXPECT_EQ(g_rd32(HEALTH), 30u);
    // More than 3600 ticks off moving surfaces start the count again.
    g_wr8(CTL + 37, 0);
    // Ten frames of 400 ticks make 4000, past the 3600 limit, so the payment count returns to 0
    // and the next frame on a moving surface pays 5 again.
    for (int k = 0; k < 10; k++)
        run();
    EXPECT_EQ(g_rd16(S + 148), 0);
    g_wr8(CTL + 37, 1);
    run();
    EXPECT_EQ(g_rd32(HEALTH), 35u);
    ops.net = 1;
    // With the count cleared, the network flag is what holds health at 35.
    g_wr16(S + 148, 0);
    run();
    run();
    EXPECT_EQ(g_rd32(HEALTH), 35u);
}

TEST_F(PlayerFrame, TheSlamStateSpinsOutItsVictimOnce)
{
    constexpr uint32_t SLAM = 0x600000;
    g_wr32(CAR + 2192, SLAM);
    g_wr8(SLAM + 7, 1);
    g_wr16(SLAM + 14, 9);
    // The spin-out receives 1024, which is 0x400, so the higher bit of the stored heading must be
    // dropped on the way.
    g_wr32(M + 52, 0x10400);
    run();
    run();
    int spins = 0;
    for (const std::string& l : log)
        spins += l == "12:9,1024";
    EXPECT_EQ(spins, 1);
    // The victim's id is replaced by -1, which keeps the second frame from spinning it out again.
    EXPECT_EQ(int16_t(g_rd16(SLAM + 14)), -1);
}

struct PlayerFrameBinding : kit::guest_process {
    kit::call_log log;
};

TEST_F(PlayerFrameBinding, TheBoundFrameCallsItsSlotsWithTheCarAndIsHuman)
{
    write_data(kit::car_stats_image());
    bind({rt_bind_game});
    // The frame's slots, stood in over the car code the table binds too.
    kit::stand_in_anyway(log, {0x4632b0u, 0x43a944u, 0x4168e4u, 0x418cf0u, 0x42c4d4u, 0x42a020u, 0x4220b8u, 0x420e48u,
                               0x42d470u, 0x453538u, 0x418450u, 0x41858cu, 0x453c78u, 0x43e6e0u, 0x418d38u, 0x417640u});
    // Here the pacing is set through the game's own guest variables instead of the kx5 setters.
    g_wr32(GAME_TICKS60, 1);
    g_wr32(GAME_FPS, 60);
    stats_block(S).fps() = 60;
    g_wr32(M + 40, 500);
    const uint32_t w[1] = {CAR};
    rt_call(0x415f00, w, 1);
    // Stops the test before the indexed reads below could run past a short log.
    ASSERT_GE(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0], "4632b0()");
    EXPECT_EQ(log.lines[1], kit::call_line("43a944", {S}));
    EXPECT_EQ(log.lines[2], kit::call_line("4168e4", {CAR, 1}));
    EXPECT_EQ(log.lines[3], kit::call_line("418cf0", {M, CTL}));
    // The steps that take a car take this one as a human car.
    for (const char* step : {"418450", "41858c", "418d38"})
        EXPECT_EQ(log.starting(std::string(step) + "("), (std::vector<std::string>{kit::call_line(step, {CAR, 1})}))
            << step;
}

// The bound frame hands a slam's victim to the game's spin-out with the
// victim's id, the car's heading and the pickup flag 1.
TEST_F(PlayerFrameBinding, TheBoundFrameSpinsOutASlamsVictimThroughTheGame)
{
    write_data(kit::car_stats_image());
    bind({rt_bind_game});
    kit::stand_in_anyway(log, {0x4632b0u, 0x43a944u, 0x4168e4u, 0x418cf0u, 0x42c4d4u, 0x42a020u, 0x4220b8u, 0x420e48u,
                               0x42d470u, 0x453538u, 0x418450u, 0x41858cu, 0x453c78u, 0x43e6e0u, 0x418d38u, 0x417640u,
                               0x432340u});
    g_wr32(GAME_TICKS60, 1);
    g_wr32(GAME_FPS, 60);
    stats_block(S).fps() = 60;
    constexpr uint32_t SLAM = 0x600000;
    g_wr32(CAR + 2192, SLAM);
    g_wr8(SLAM + 7, 1);
    g_wr16(SLAM + 14, 9);
    g_wr32(M + 52, 0x10400);
    const uint32_t w[1] = {CAR};
    rt_call(0x415f00, w, 1);
    // Comparing with a one-element list also fails on a second spin-out in the same frame.
    EXPECT_EQ(log.starting("432340("), (std::vector<std::string>{kit::call_line("432340", {9, 1024, 1})}));
}

// The car table's rows: each address bound under its name.
TEST_F(PlayerFrameBinding, EachRowOfTheCarTableIsBoundUnderItsName)
{
    bind({rt_bind_game});
    const struct {
        uint32_t address;
        const char* name;
    } rows[] = {
        {0x415f00, "car_player_update"},   {0x4168e4, "car_drive_input"},
        {0x417734, "car_read_input"},      {0x418450, "car_orient"},
        {0x418cf0, "car_snapshot"},        {0x419168, "car_heading_follow"},
        {0x42d470, "car_drive"},           {0x43289c, "spawn_pick"},
        {0x437ac4, "car_spawn_player"},    {0x43cdc0, "car_chase_camera"},
        {0x451a9c, "font_string_width"},   {0x451f54, "font_print"},
        {0x452204, "font_sprite_print_xy"}, {0x45222c, "font_sprite_print_centered"},
        {0x452404, "font_sprite_print"},   {0x469c40, "scene_image_init"},
        {0x469cdc, "scene_choice_get"},    {0x46a0d8, "scene_request_redraw"},
        {0x46a114, "scene_add_aux"},       {0x46a138, "scene_add_decor"},
        {0x46a15c, "scene_add_item"},      {0x46a18c, "scene_add_action"},
        {0x46a2e4, "scene_post_event"},    {0x46a36c, "scene_dispatch_events"},
        {0x46f784, "bg_tim_load"},         {0x46f7c4, "bg_tim_draw"},
    };
    for (const auto& r : rows) {
        // An address with no name ends the test at once, whereas a wrong name is reported and the
        // loop goes on to the next row.
        ASSERT_NE(rt_name(r.address), nullptr) << std::hex << r.address;
        EXPECT_STREQ(rt_name(r.address), r.name) << std::hex << r.address;
    }
}

} // namespace
} // namespace player_car_frame_test
