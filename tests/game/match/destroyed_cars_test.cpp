/*
 * Calls the routine that handles a destroyed car and checks what it does to the car's record and
 * which callees it runs, in order and with their arguments. The fixture replaces those callees
 * with logging stubs whose answers the tests steer through its fields. Each test fills in a car
 * record, calls destroy and then reads the log, the wreck word and the control bytes. The human
 * record is reused within a test without being wiped, so values from an earlier call stay unless
 * they are written again.
 */
#include "game/cars/car.h"
#include "game/match/destroyed_cars.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_match_destroyed();

namespace destroyed_cars_test {
namespace {

using kit::call_line;

constexpr uint32_t DESTROYED = 0x45a39c, MODEL = 0x700000;

struct CarDestroyed : kit::guest_process {
    kit::call_log log;
    uint32_t event = 0, sound_mode = 0;
    std::vector<int32_t> smoke; // the vector the smoke was given

    CarDestroyed()
    {
        bind({rt_bind_match_destroyed});
        const struct {
            uint32_t a;
            const char* name;
        } callees[] = {{gf::player_id_by_slot, "player_id"},
                       {gf::net_msg_a16_32, "net3"},
                       {gf::net_msg_a32, "net2"},
                       {gf::carsys_spin_out_by_id, "spin_out"},
                       {gf::camera_variant, "mode"},
                       {gf::listener_locate, "locate"},
                       {gf::listener_locate_with, "locate2"},
                       {gf::listener_pan, "pan"},
                       {gf::listener_volume, "volume"},
                       {gf::sound_play, "sound"},
                       {gf::sound_loop_stop, "loop_stop"},
                       {gf::sound_stop, "stop"},
                       {gf::game_get_event_type, "event"},
                       {gf::cs_set_draw_enable, "draw"},
                       {gf::fx_splash_at, "splash"},
                       {gf::fx_smoke_small, "smoke"},
                       {gf::car_spin_hit, "spin_hit"},
                       {gf::fx_explosion16, "explosion"},
                       {gf::car_damage, "damage"},
                       {gf::car_shake_start, "shake"}};
        for (const auto& c : callees)
            log.stand_in(c.a, c.name);
        // The fixed answers are easy to recognise in later calls: volume 90, pan 7, and 0x100 plus
        // the slot for a player's id.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "event")
                return event;
            if (name == "mode")
                return sound_mode;
            if (name == "volume")
                return 90;
            if (name == "pan")
                return 7;
            if (name == "player_id")
                return 0x100 + w[0];
            // The log keeps only the address of the vector, so its three words are copied during
            // the call, before that memory can change.
            if (name == "smoke")
                smoke = {int32_t(g_rd32(w[0])), int32_t(g_rd32(w[0] + 4)), int32_t(g_rd32(w[0] + 8))};
            return 0;
        };
        // Human car 1 and computer car 2 use object slot 3, whose model is MODEL.
        g_wr32(mtd::HUMAN_SLOTS + 4, 3);
        // Slot and model tables hold four-byte entries: car 2 is at offset 8, and slot 3 is at
        // offset 12 in MODELS.
        g_wr32(mtd::AI_SLOTS + 8, 3);
        g_wr32(mtd::MODELS + 12, MODEL);
        // A recognisable value that turns up as the first argument of the damage call.
        g_wr32(MODEL + 344, 0x5555);
    }
    // Fills human car 1 and returns its address. Only the fields written here are refreshed, so
    // the control bytes keep what an earlier call left.
    static uint32_t human_car(int16_t type, int32_t height)
    {
        const uint32_t c = car_human_at(1);
        g_wr16(c, 1);
        g_wr16(c + car_type_at(true), uint16_t(type));
        const uint32_t m = car_block_at(c, true, CAR_MOTION);
        g_wr32(m + 32, 1000);
        g_wr32(m + 36, 2000);
        g_wr32(m + 40, uint32_t(height));
        // Bytes 319 and 320 are about who hit the car; the network test puts 2 in the second and
        // sees player 2 reported.
        g_wr8(c + 319, 0xff);
        g_wr8(c + 320, 0xff);
        return c;
    }
    static void destroy(uint32_t c, bool human)
    {
        const uint32_t w[2] = {c, human ? 1u : 0u};
        EXPECT_EQ(uint32_t(rt_call(DESTROYED, w, 2)), 0u);
    }
    static uint16_t wreck(uint32_t c, bool human) { return g_rd16(car_block_at(c, human, CAR_STATS) + 38); }
    static uint8_t ctl(uint32_t c, bool human, uint32_t k) { return g_rd8(car_block_at(c, human, CAR_CONTROLS) + k); }
    // The parenthesis keeps "locate" from also matching "locate2".
    std::vector<std::string> of(const std::string& name) const { return log.starting(name + "("); }
};

TEST_F(CarDestroyed, AfterTheLastComputerCarOnlyTheFlagIsSet)
{
    const uint32_t c = human_car(16, 500);
    // With this flag set the routine marks control byte 17 and returns before any callee runs,
    // leaving byte 16 at zero.
    g_wr8(mtd::NO_AI_LEFT, 1);
    destroy(c, true);
    EXPECT_EQ(ctl(c, true, 17), 1);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(ctl(c, true, 16), 0);
}

TEST_F(CarDestroyed, TheEventTypeDecidesBetweenAQuietFallAndAnExplosion)
{
    const struct {
        uint32_t event;
        int16_t type;
        // The pairs sit on the limits: with event 6 a car below 240 falls quietly, so 239 falls
        // and 240 explodes; with event 8 the limit is -40, and the fall has no splash. With event
        // 0 even -500 explodes.
        int32_t height;
        bool hidden, splash, explosion;
        // The value expected in the stats word afterwards: 120 after an explosion, 360 for type
        // 240, and 0 after a quiet fall.
        uint16_t wreck;
    } cases[] = {
        {6, 16, 239, true, true, false, 0},      {6, 16, 240, false, false, true, 120},
        {8, 16, -41, true, false, false, 0},     {8, 16, -40, false, false, true, 120},
        {0, 240, -500, false, false, true, 360}, {6, 240, 100, true, true, false, 0},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        event = c.event;
        const uint32_t car = human_car(c.type, c.height);
        // Planted so that the 0 expected after a quiet fall proves a write.
        g_wr16(car_block_at(car, true, CAR_STATS) + 38, 77);
        destroy(car, true);
        const uint32_t pos = car_block_at(car, true, CAR_MOTION) + 32;
        EXPECT_EQ(of("draw"), c.hidden ? std::vector<std::string>{call_line("draw", {MODEL, 0})}
                                       : std::vector<std::string>{})
            << c.event << " " << c.height;
        EXPECT_EQ(of("splash"), c.splash ? std::vector<std::string>{call_line("splash", {pos, 2000})}
                                         : std::vector<std::string>{});
        EXPECT_EQ(of("explosion").size(), c.explosion ? 1u : 0u);
        EXPECT_EQ(of("spin_hit"), c.explosion ? std::vector<std::string>{call_line("spin_hit", {car, 1, 4})}
                                              : std::vector<std::string>{});
        EXPECT_EQ(of("damage"), c.explosion && c.type == 240
                                    ? std::vector<std::string>{call_line("damage", {0x5555, 15, 0, 2, 0})}
                                    : std::vector<std::string>{});
        EXPECT_EQ(wreck(car, true), c.wreck) << c.event << " " << c.height;
        EXPECT_EQ(ctl(car, true, 19), c.explosion ? 1 : 0);
        // Cleared by hand because the next case uses the same record, and a quiet fall there must
        // find the byte still 0.
        g_wr8(car_block_at(car, true, CAR_CONTROLS) + 19, 0);
        EXPECT_EQ(ctl(car, true, 16), 1);
        EXPECT_EQ(ctl(car, true, 13), 1);
        EXPECT_EQ(g_rd16(car_block_at(car, true, CAR_STATS) + 26), 540);
        // Whichever way the car went, the shake is the last call.
        EXPECT_EQ(log.lines.back(), call_line("shake", {car, 0, 2, 0, 1}));
    }
}

TEST_F(CarDestroyed, TheSmokeLiesOnTheGroundAndTheSoundFollowsTheType)
{
    const uint32_t c = human_car(160, 900);
    destroy(c, true);
    // The car is at height 900, yet the smoke's third word is 0: the position is kept and the
    // height dropped.
    EXPECT_EQ(smoke, (std::vector<int32_t>{1000, 2000, 0}));
    EXPECT_EQ(of("sound"), std::vector<std::string>{call_line("sound", {26, 45, 7, 99})});
    EXPECT_EQ(of("loop_stop"), std::vector<std::string>{call_line("loop_stop", {9, 0xffffffff})});
    EXPECT_EQ(of("stop"), std::vector<std::string>{call_line("stop", {53})});
    log.lines.clear();
    // From here the listener is located through the second routine, with 0xffffffff as its extra
    // argument.
    sound_mode = 1;
    destroy(human_car(64, 900), true);
    EXPECT_EQ(of("sound"), std::vector<std::string>{call_line("sound", {25, 30, 7, 99})});
    // c still fits, since human_car returns the same record each time.
    EXPECT_EQ(of("locate2"), std::vector<std::string>{call_line("locate2", {car_block_at(c, true, CAR_MOTION) + 32, 0xffffffff})});
    EXPECT_TRUE(of("stop").empty());
}

TEST_F(CarDestroyed, ALocalDeathInANetworkGameIsReportedWithItsLastHitter)
{
    const uint32_t c = car_human_at(0);
    g_wr16(c + car_type_at(true), 16);
    g_wr32(mtd::GAME_MODE, 5);
    // All low 16 bits are set, so adding one death has to carry into the upper half: 0x1ffff
    // becomes 0x20000.
    g_wr32(mtd::DEATHS, 0x1ffff);
    g_wr8(c + 319, 0xff);
    g_wr8(c + 320, 2);
    destroy(c, true);
    EXPECT_EQ(g_rd32(mtd::DEATHS), 0x20000u);
    EXPECT_EQ(of("net3"), std::vector<std::string>{call_line("net3", {5, 0, 0x100})});
    // 0x102 is the stub's id for slot 2, the value in byte 320.
    EXPECT_EQ(of("net2"), std::vector<std::string>{call_line("net2", {3, 0x102})});
    log.lines.clear();
    // The same death in mode 4 sends no such report, so the mode decides it.
    g_wr32(mtd::GAME_MODE, 4);
    destroy(c, true);
    EXPECT_TRUE(of("net3").empty());
}

TEST_F(CarDestroyed, AComputerCarReleasesWhatItHeldAndWhatWasAttached)
{
    const uint32_t c = car_ai_at(2), slam = 0x710000, attached = 0x720000;
    g_wr16(c + 4, 2);
    g_wr16(c + car_type_at(false), 192);
    g_wr16(c + 32, 5);
    // The held object is linked from the car. Its id 6 goes to the spin-out, and the other values
    // are nonzero so that their clearing shows.
    g_wr32(c + 2172, slam);
    g_wr16(slam + 14, 6);
    g_wr32(slam, 9);
    g_wr8(slam + 7, 1);
    g_wr32(c + 148, attached);
    g_wr32(attached + 8, 1);
    // Only the low 16 bits are passed on: 0x12345 arrives as 0x2345.
    g_wr32(car_block_at(c, false, CAR_MOTION) + 52, 0x12345);
    destroy(c, false);
    EXPECT_EQ(ctl(c, false, 17), 0);
    EXPECT_EQ(of("spin_out"), std::vector<std::string>{call_line("spin_out", {6, 0x2345})});
    EXPECT_EQ(g_rd32(slam), 0u);
    // The id is set to 0xffff rather than 0, since 0 could be read as a car's number.
    EXPECT_EQ(g_rd16(slam + 14), 0xffff);
    EXPECT_EQ(g_rd8(slam + 7), 0);
    // Both ends of the link are cleared: the attached object's word and the car's pointer to it.
    EXPECT_EQ(g_rd32(attached + 8), 0u);
    EXPECT_EQ(g_rd32(c + 148), 0u);
    EXPECT_EQ(of("spin_hit"), std::vector<std::string>{call_line("spin_hit", {c, 0, 4})});
}

} // namespace
} // namespace destroyed_cars_test
