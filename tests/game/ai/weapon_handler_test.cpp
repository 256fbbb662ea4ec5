#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

void rt_bind_ai();

namespace weapon_handler_test {
namespace
{

constexpr uint32_t HANDLER = 0x43e6e0, CAR = 0x50760c, HUMAN = 0x5030a8, AI_WEAPONS = CAR + 2100,
                   HUMAN_WEAPONS = HUMAN + 2120, COUNTERS = 0x4e69d4, STATE = 0x4fef28, GLOBALS = 0x4ffed4,
                   CLAW = 0x620000;

// The rows the handler runs, each a recording double.
const std::pair<uint32_t, const char*> ROWS[] = {
    {0x4469bc, "weaponSelect"},     {0x4899c2, "crt_rand"},          {0x474508, "game_get_event_type"},
    {0x449048, "weaponTargetRear"}, {0x448de4, "weaponTargetFront"}, {0x45ae2c, "ai_car_object"},
    {0x45ae24, "carsys_human_object"}, {0x45afbc, "carsys_human_get"}, {0x4142ac, "proj_fire_morrowgast"},
    {0x45a8bc, "carsys_boss_defeated"}, {0x46f974, "music_call0"},   {0x46f990, "get_c85058"},
    {0x46f988, "get_c8500c"},       {0x46f8b0, "sound_play"},        {0x45acb8, "ai_nearest_player"},
    {0x450984, "fx_explosion16"},   {0x4210e4, "car_damage"},        {0x450de4, "fx_flame5"},
    {0x451014, "fx_smoke_a2"},      {0x4508f4, "fx_explosion12"},    {0x48df8c, "en3_dpc_collide_entry"},
    {0x4401fc, "weapon_fire_special"}, {0x44342c, "special_weapon_trigger"}, {0x443c9c, "UpdateGuns"},
    {0x46f860, "rumble_stop"},      {0x46f898, "sound_loop_stop"},   {0x46feb0, "countdown_step"}};

struct AiBoss : kit::guest_process {
    kit::call_log log;
    uint32_t rand_answer = 0, event = 0, human_at = 0x5030a8 + 2200;
    std::vector<uint32_t> launch; // the in-buffer of the volley's shot
    std::vector<int32_t> at;      // its out-buffer: where the shot starts

    AiBoss()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_ai});
        for (auto [a, name] : ROWS) {
            kit::stand_in_anyway(log, a, name);
        }
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "crt_rand")
                return rand_answer;
            if (name == "game_get_event_type")
                return event;
            if (name == "carsys_human_get")
                return human_at;
            if (name == "ai_car_object")
                return CLAW + 0x400;
            if (name == "proj_fire_morrowgast")
                for (uint32_t i = 0; i < 3; i++) {
                    launch.push_back(g_rd32(w[2] + 4 * i));
                    at.push_back(int32_t(g_rd32(w[3] + 4 * i)));
                }
            return 0;
        };
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GLOBALS, CLAW);
        g_wr16(GLOBALS + 4, 77);
        g_wr16(CAR + 48, 16);
        for (uint32_t i = 0; i < 3; i++)
            g_wr32(CAR + 1880 + 16 * i, 4096); // identity orientation
    }
    static void run(uint32_t car, uint32_t human) { const uint32_t w[2] = {car, human}; rt_call(HANDLER, w, 2); }
    std::vector<std::string> called(const std::string& name) const { return log.starting(name + "("); }
};

struct accuracy_case {
    uint8_t accuracy, choice;
    uint32_t rand;
    uint8_t fire, special;
    int16_t reload;
};

class Accuracy : public AiBoss, public testing::WithParamInterface<accuracy_case>
{
};

TEST_P(Accuracy, DecidesTheForwardShot)
{
    const accuracy_case& c = GetParam();
    rand_answer = c.rand;
    g_wr8(CAR + 50, 1);
    g_wr8(CAR + 55, 1);
    g_wr8(AI_WEAPONS + 10, c.accuracy);
    g_wr8(AI_WEAPONS + 13, c.choice);
    run(CAR, 0);
    EXPECT_EQ(g_rd8(CAR + 64 + 27), c.fire);
    EXPECT_EQ(g_rd8(CAR + 64 + 29), c.special);
    EXPECT_EQ(int16_t(g_rd16(AI_WEAPONS + 38)), c.reload);
    // The special and its trigger run whatever the decision.
    EXPECT_EQ(called("weapon_fire_special").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ai, Accuracy,
                         testing::Values(accuracy_case{100, 3, 32767, 1, 0, 0}, accuracy_case{100, 8, 32767, 0, 1, 0},
                                         accuracy_case{100, 3, 0, 1, 0, 0}, accuracy_case{0, 3, 0, 0, 0, 77},
                                         accuracy_case{0, 3, 32767, 0, 0, 77}));

// A car of type 48 that fires forward with a choice of 7 or less: +54 set
// takes choice 0, else a choice of 0 becomes 1. (A choice above 7 the tail
// sets to 0 while the refilled slot 0 holds ammunition.)
TEST_F(AiBoss, ACarOfType48ThatFiresMovesItsChoice)
{
    const struct {
        uint16_t type;
        uint8_t byte54, choice, after;
    } cases[] = {{48, 0, 0, 1}, {16, 0, 0, 0}, {64, 0, 0, 0}, {48, 1, 3, 0}, {48, 0, 3, 3}, {16, 1, 3, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.type << " +54 " << int(k.byte54) << " choice " << int(k.choice));
        rand_answer = 32767;
        g_wr8(CAR + 50, 1);
        g_wr8(CAR + 55, 1);
        g_wr8(AI_WEAPONS + 10, 100);
        g_wr16(CAR + 48, k.type);
        g_wr8(CAR + 54, k.byte54);
        g_wr8(AI_WEAPONS + 13, k.choice);
        run(CAR, 0);
        ASSERT_EQ(g_rd8(CAR + 64 + 27) + g_rd8(CAR + 64 + 29), 1u) << "it fires its guns or its special";
        EXPECT_EQ(g_rd8(AI_WEAPONS + 13), k.after);
    }
}

TEST_F(AiBoss, OutOfRangeComputerCarOnlyRefills)
{
    run(CAR, 0);
    EXPECT_TRUE(called("crt_rand").empty());
    EXPECT_EQ(g_rd16(AI_WEAPONS + 14), 1);
    EXPECT_EQ(g_rd16(AI_WEAPONS + 50), 990);
    EXPECT_EQ(called("sound_loop_stop"), std::vector<std::string>{kit::call_line("sound_loop_stop", {9, 0})});
}

// Holding the next-weapon input selects once, until all select inputs are released.
TEST_F(AiBoss, HumanSelectLatchActsOncePerPress)
{
    const uint32_t next = HUMAN + 204 + 23, latch = HUMAN + 204 + 26;
    g_wr8(latch, 1);
    g_wr8(next, 1);
    for (int i = 0; i < 3; i++)
        run(HUMAN, 1);
    EXPECT_EQ(called("weaponSelect").size(), 1u);
    g_wr8(next, 0);
    run(HUMAN, 1);
    g_wr8(next, 1);
    run(HUMAN, 1);
    EXPECT_EQ(called("weaponSelect"),
              std::vector<std::string>(2, kit::call_line("weaponSelect", {HUMAN_WEAPONS, 1, 8})));
}

TEST_F(AiBoss, BossVolleyPassesItsBuffersThroughTheBridge)
{
    event = 8;
    g_wr16(CAR + 48, 240);
    g_wr16(COUNTERS, 1);
    g_wr16(STATE, 0);
    g_wr16(CAR + 32, 100);
    g_wr32(CAR + 1852, 4000);
    g_wr16(STATE + 4, 1000);
    run(CAR, 0);
    const auto shots = called("proj_fire_morrowgast");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(std::count(shots[0].begin(), shots[0].end(), ','), 4) << shots[0];
    EXPECT_EQ(launch, (std::vector<uint32_t>{170, 0, (100 + 4000) & 0xfff}));
    EXPECT_EQ(g_rd16(COUNTERS), 0);
    EXPECT_EQ(g_rd8(STATE + 2), 1);
}

// The volley starts beside the car: ahead (x +-120, z 272, y 104) or, with the target behind, to the rear
// (x +-72, z -224, y 56); the side flips each volley.
TEST_F(AiBoss, TheVolleyStartsAtItsSideAheadOrBehind)
{
    const struct {
        uint8_t behind, side;
        std::vector<int32_t> at;
    } cases[] = {{0, 0, {1000 - 120, 2000 + 272, 3000 + 104}},
                 {0, 1, {1000 + 120, 2000 + 272, 3000 + 104}},
                 {1, 0, {1000 - 72, 2000 - 224, 3000 + 56}},
                 {1, 1, {1000 + 72, 2000 - 224, 3000 + 56}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "behind " << int(c.behind) << " side " << int(c.side));
        at.clear();
        event = 8;
        g_wr16(CAR + 48, 240);
        g_wr16(COUNTERS, 1);
        g_wr16(STATE, 0);
        g_wr8(STATE + 2, c.side);
        g_wr8(CAR + 200, c.behind);
        g_wr32(CAR + 1832, 1000);
        g_wr32(CAR + 1836, 2000);
        g_wr32(CAR + 1840, 3000);
        run(CAR, 0);
        EXPECT_EQ(at, c.at);
    }
}

// A target behind (quadrant 1) beyond (180 - 10 d) x 512 / 45 of bearing is fired at backward: d is 1 with +56,
// else 2 with +55, 3 with +54, 4 with none of them. When the accuracy says no, the special input is cleared too.
TEST_F(AiBoss, TheRearShotBeyondTheAngleOfItsRange)
{
    const struct {
        uint32_t flag; // the range flag set, 0 for none
        int16_t bearing;
        uint8_t accuracy, backward, special;
    } cases[] = {{0, 1592, 100, 0, 1},  {0, 1593, 100, 1, 0},  {0, -1593, 100, 1, 0}, {54, 1706, 100, 0, 1},
                 {54, 1707, 100, 1, 0}, {55, 1820, 100, 0, 1}, {55, 1821, 100, 1, 0}, {56, 1934, 100, 0, 1},
                 {56, 1935, 100, 1, 0}, {0, 1592, 0, 0, 1},    {0, 1593, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "+" << c.flag << " bearing " << c.bearing << " accuracy "
                                        << int(c.accuracy));
        rand_answer = 0;
        g_wr8(CAR + 50, 1);
        for (uint32_t f : {54u, 55u, 56u})
            g_wr8(CAR + f, f == c.flag);
        g_wr8(CAR + 200, 1);
        g_wr16(CAR + 32, uint16_t(c.bearing));
        g_wr8(AI_WEAPONS + 10, c.accuracy);
        g_wr8(AI_WEAPONS + 5, 0);
        g_wr8(CAR + 64 + 29, 1);
        run(CAR, 0);
        EXPECT_EQ(g_rd8(AI_WEAPONS + 5), c.backward);
        EXPECT_EQ(g_rd8(CAR + 64 + 29), c.special);
    }
}

// The idle claw steps a fifth of the way (20 % a tick) toward its rest point: the boss's position raised by the
// rest height, 240 while the boss is not beaten.
TEST_F(AiBoss, TheIdleClawStepsTowardItsRestAboveTheBoss)
{
    event = 8;
    g_wr16(CAR + 48, 240);
    g_wr16(STATE, 1000);
    g_wr32(CAR + 1832, 1000);
    g_wr32(CAR + 1836, 2000);
    g_wr32(CAR + 1840, 3000);
    run(CAR, 0);
    EXPECT_EQ(int32_t(g_rd32(CLAW + 232)), 200);
    EXPECT_EQ(int32_t(g_rd32(CLAW + 236)), 400);
    EXPECT_EQ(int32_t(g_rd32(CLAW + 240)), 648);
}

struct claw_case {
    int16_t timer, wait;
    uint32_t sound;
};

class ClawSound : public AiBoss, public testing::WithParamInterface<claw_case>
{
};

TEST_P(ClawSound, PlaysAtItsTimerValues)
{
    const claw_case& c = GetParam();
    event = 8;
    g_wr16(CAR + 48, 240);
    g_wr16(STATE, 1000);
    g_wr16(COUNTERS + 2, c.timer);
    g_wr16(STATE + 4, c.wait);
    g_wr32(CLAW + 232, 1000); // away from the victim: no hit this frame
    run(CAR, 0);
    const auto sounds = called("sound_play");
    if (c.sound == 0) {
        EXPECT_TRUE(sounds.empty());
    } else {
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].substr(0, sounds[0].find(',')), c.sound == 61 ? "sound_play(3d" : "sound_play(42");
    }
}

INSTANTIATE_TEST_SUITE_P(Ai, ClawSound,
                         testing::Values(claw_case{70, 100, 61}, claw_case{71, 100, 0}, claw_case{101, 100, 66},
                                         claw_case{100, 100, 0}));

// A volley leaves only once the volley counter has passed the interval, and
// never while the boss is held (control byte 13).
TEST_F(AiBoss, TheVolleyWaitsForItsIntervalAndNotWhileHeld)
{
    const struct {
        int16_t counter;
        uint8_t held;
        size_t volleys;
    } cases[] = {{1000, 0, 0}, {1001, 0, 1}, {1001, 1, 0}, {5, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "counter " << c.counter << " held " << int(c.held));
        log.lines.clear();
        event = 8;
        g_wr16(CAR + 48, 240);
        g_wr16(STATE, 1000);
        g_wr16(COUNTERS, c.counter);
        g_wr8(CAR + 104 + 13, c.held);
        run(CAR, 0);
        EXPECT_EQ(called("proj_fire_morrowgast").size(), c.volleys);
    }
}

// When the claw's wait has run out the boss looks for the human car nearest
// to its own position (the AI record's +1832), any car (-1).
TEST_F(AiBoss, TheClawLooksForTheCarNearestTheBoss)
{
    event = 8;
    g_wr16(CAR + 48, 240);
    g_wr16(STATE, 1000);
    g_wr16(STATE + 4, 100);
    g_wr16(COUNTERS + 2, 101);
    run(CAR, 0);
    EXPECT_EQ(called("ai_nearest_player"), std::vector<std::string>{kit::call_line("ai_nearest_player", {CAR + 1832, 0xffffffff})});
}

// The idle claw swings by its swing step in its second angle (+226) and
// turns by its turn step in the third (+228); its first angle and the word
// after its position (+244) stay as they were.
TEST_F(AiBoss, TheIdleClawSwingsAndTurnsByItsSteps)
{
    event = 8;
    g_wr16(CAR + 48, 240);
    g_wr16(STATE, 1000);
    g_wr16(STATE + 4, 1000);
    g_wr16(COUNTERS + 4, 30);
    g_wr16(COUNTERS + 6, 100);
    g_wr16(CLAW + 222, 5);
    g_wr16(CLAW + 224, 7);
    g_wr16(CLAW + 226, 200);
    g_wr16(CLAW + 228, 300);
    g_wr32(CLAW + 244, 0x12345678);
    run(CAR, 0);
    EXPECT_EQ(g_rd16(CLAW + 222), 5);
    EXPECT_EQ(g_rd16(CLAW + 224), 7);
    EXPECT_EQ(g_rd16(CLAW + 226), 300);
    EXPECT_EQ(g_rd16(CLAW + 228), 330);
    EXPECT_EQ(g_rd32(CLAW + 244), 0x12345678u);
}

// The idle claw's matrix is built from all three of its angles: a quarter
// turn in the third (1024) with the others 0 turns x into y.
TEST_F(AiBoss, TheIdleClawsMatrixTakesItsThreeAngles)
{
    event = 8;
    g_wr16(CAR + 48, 240);
    g_wr16(STATE, 1000);
    g_wr16(STATE + 4, 1000);
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(CLAW + 176 + 4 * i, 7);
    g_wr16(CLAW + 224, 0);
    g_wr16(CLAW + 226, 0);
    g_wr16(CLAW + 228, 1024);
    run(CAR, 0);
    std::vector<int32_t> m;
    for (uint32_t i = 0; i < 9; i++)
        m.push_back(int32_t(g_rd32(CLAW + 176 + 4 * i)));
    EXPECT_EQ(m, (std::vector<int32_t>{0, -4096, 0, 4096, 0, 0, 0, 0, 4096}));
}

// The thrown claw that reaches its victim (within 160 on every axis) deals
// damage kind 7 and sets the victim alight, unless the victim already burns
// (+180) or one of its bytes +168, +187, +189 is set; the bytes between them
// do not keep it from catching fire. Either way the claw comes back.
TEST_F(AiBoss, TheClawSetsItsVictimAlightUnlessItIsAlreadyHeld)
{
    const struct {
        uint32_t byte; // the victim's byte set before the hit
        uint8_t alight;
    } cases[] = {{0, 1}, {180, 1}, {168, 0}, {187, 0}, {189, 0}, {186, 1}, {188, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte +" << c.byte);
        log.lines.clear();
        log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "game_get_event_type")
                return 8;
            return name == "carsys_human_object" ? CLAW + 0x400 : 0;
        };
        event = 8;
        g_wr16(CAR + 48, 240);
        g_wr16(STATE, 1000);
        g_wr16(STATE + 4, 1000);
        g_wr16(STATE + 6, 1);
        g_wr16(COUNTERS + 2, 0);
        g_wr32(STATE + 12, HUMAN + 1764);
        for (uint32_t b = 160; b < 200; b++)
            g_wr8(HUMAN + b, 0);
        if (c.byte)
            g_wr8(HUMAN + c.byte, 1);
        for (uint32_t i = 0; i < 3; i++) {
            g_wr32(HUMAN + 1764 + 4 * i, 500);
            g_wr32(CLAW + 232 + 4 * i, 500);
        }
        run(CAR, 0);
        EXPECT_EQ(called("car_damage").size(), 1u);
        EXPECT_EQ(called("fx_flame5").size(), c.alight && c.byte != 180 ? 1u : 0u);
        EXPECT_EQ(g_rd8(HUMAN + 180), c.alight);
        EXPECT_EQ(g_rd16(STATE + 6), 0);
    }
}

// On its way to the victim the claw stops where it strikes scenery: the
// collision's record holds a non-zero first word (here 2); with 0 the claw
// flies on.
TEST_F(AiBoss, TheThrownClawStopsOnScenery)
{
    constexpr uint32_t RECORD = CLAW + 0x800;
    for (uint32_t first : {0u, 2u}) {
        SCOPED_TRACE(testing::Message() << "record word " << first);
        log.lines.clear();
        log.answer = [&](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "game_get_event_type")
                return 8;
            if (name == "carsys_human_get")
                return HUMAN;
            return name == "en3_dpc_collide_entry" ? RECORD : 0;
        };
        g_wr32(RECORD, first);
        g_wr16(CAR + 48, 240);
        g_wr16(STATE, 1000);
        g_wr16(STATE + 4, 1000);
        g_wr16(STATE + 6, 1);
        g_wr16(COUNTERS + 2, 0);
        g_wr32(STATE + 12, HUMAN + 1764);
        for (uint32_t i = 0; i < 3; i++) {
            g_wr32(HUMAN + 1764 + 4 * i, 2000);
            g_wr32(CLAW + 232 + 4 * i, 0);
            g_wr32(CAR + 1832 + 4 * i, 0);
        }
        run(CAR, 0);
        EXPECT_EQ(called("en3_dpc_collide_entry").size(), 1u);
        EXPECT_EQ(called("fx_explosion16").size(), first ? 1u : 0u);
        EXPECT_EQ(g_rd16(STATE + 6), first ? 0 : 1);
    }
}

} // namespace
} // namespace weapon_handler_test
