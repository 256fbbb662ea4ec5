// The projectile launch through its binding, with the target pickers,
// launchers, sounds and projectile records stood in.
#include "game/combat/launch.h"

#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/weapon_block.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

void rt_bind_combat_cb2();

namespace launch_test {
namespace {

using namespace cb_launch;
using vec = std::array<int32_t, 3>;
using lines = std::vector<std::string>;

// LAUNCH is the guest address under test. OBJECTS and RECORDS are scratch memory that the stood-in
// look-ups point into; TARGET is a marker that is passed along and compared.
constexpr uint32_t LAUNCH = 0x444004, OBJECTS = 0x700000, RECORDS = 0x710000, TARGET = 0x5555;
constexpr uint32_t CAMERA_VARIANT = 0x46cc54, MUSIC_CALL0 = 0x46f974, MUSIC_CALL = 0x46f980;

struct shot {
    std::string launcher;
    std::vector<uint32_t> words;
    vec angles, position;
};

// A test arranges a car, calls launch(), then reads shots, the call log and guest memory. Tests
// that loop over rows share one fixture and must clear shots and log.lines themselves.
struct WeaponLaunch : kit::guest_process {
    kit::call_log log;
    std::vector<shot> shots;
    uint32_t slot = 2;
    WeaponLaunch()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_combat_cb2});
        kit::stand_in_anyway(
            log, {gf::carsys_human_object, gf::ai_car_object, gf::weapon_target_rear, gf::weapon_target_front,
                  gf::sound_play_variant, gf::sound_play, gf::hud_msg_post, gf::fx_record_get, gf::listener_volume,
                  gf::listener_pan, CAMERA_VARIANT, MUSIC_CALL0, MUSIC_CALL, gf::proj_fire_type0a, gf::proj_fire_homing,
                  gf::proj_spawn_type0c, gf::proj_fire_type0f, gf::proj_fire_type0f_b, gf::proj_fire_freeze});
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // The log names these callees by their address in hex, so the name parses back to an
            // address that can be compared.
            const uint32_t a = uint32_t(std::stoul(name, nullptr, 16));
            if (a == gf::carsys_human_object)
                return OBJECTS + 0x400 * w[0];
            // AI objects start eight places after the human ones, so AI 0 lies at OBJECTS +
            // 0x2000. car_of must use the same sum.
            if (a == gf::ai_car_object)
                return OBJECTS + 0x400 * (8 + w[0]);
            if (a == gf::listener_volume)
                return 77;
            if (a == gf::listener_pan)
                return 5;
            // The target pickers give their result through the address in their second word, not
            // as a return value.
            if (a == gf::weapon_target_front || a == gf::weapon_target_rear)
                g_wr32(w[1], TARGET);
            if (a == gf::fx_record_get)
                return RECORDS + 1212 * w[0];
            for (uint32_t f :
                 std::initializer_list<uint32_t>{gf::proj_fire_type0a, gf::proj_fire_homing, gf::proj_spawn_type0c,
                                                 gf::proj_fire_type0f, gf::proj_fire_type0f_b, gf::proj_fire_freeze})
                if (a == f) {
                    // The type0c launcher takes no target, so its angles and position are words 1
                    // and 2, where the other launchers have them at 2 and 3.
                    const bool spawn = a == gf::proj_spawn_type0c;
                    shots.push_back({name, w, read(w[spawn ? 1 : 2]), read(w[spawn ? 2 : 3])});
                    return slot;
                }
            return 0;
        };
    }
    static vec read(uint32_t a) { return {int32_t(g_rd32(a)), int32_t(g_rd32(a + 4)), int32_t(g_rd32(a + 8))}; }
    // A car at (1000, 2000, 300) turned to yaw 3000, launching from 40 up.
    static uint32_t car_of(int id, bool human)
    {
        const uint32_t car = human ? car_human_at(id) : car_ai_at(id);
        g_wr16(car + (human ? 0u : 4u), uint16_t(id));
        const uint32_t M = car_block_at(car, human, CAR_MOTION), S = car_block_at(car, human, CAR_STATS);
        const int32_t pos[3] = {1000, 2000, 300}, angles[3] = {100, 200, 3000};
        for (uint32_t k = 0; k < 3; k++) {
            g_wr32(M + 32 + 4 * k, uint32_t(pos[k]));
            g_wr32(M + 44 + 4 * k, uint32_t(angles[k]));
        }
        g_wr16(S + 68, 32);
        g_wr16(S + 66, 100);
        // Word +344 of the object is the hit code expected as the launcher's first word: human 1
        // gives 2, AI 0 gives 50.
        g_wr32(OBJECTS + 0x400 * uint32_t(human ? id : 8 + id) + 344, uint32_t(id + (human ? 1 : 50)));
        return car;
    }
    static void launch(uint32_t car, uint32_t kind, bool human)
    {
        const uint32_t w[] = {car, kind, human ? 1u : 0u};
        rt_call(LAUNCH, w, 3);
    }
};

TEST_F(WeaponLaunch, EachKindByItsLauncherPowerAndSound)
{
    // The variant matters for kinds 5 and 102, which share launchers: 0 expects power 10, 1
    // expects 30. In the sound lines, 77 and 5 come from the stood-in listener volume and pan.
    struct row {
        uint32_t kind;
        uint8_t variant;
        uint32_t launcher, power;
        std::string sound;
    } rows[] = {
        {1, 0, gf::proj_fire_type0a, 7, kit::call_line("46f8cc", {10, 77, 5, 99, 3})},
        {2, 0, gf::proj_fire_homing, 10, kit::call_line("46f8cc", {11, 77, 5, 99, 3})},
        {4, 0, gf::proj_spawn_type0c, 15, kit::call_line("46f8cc", {12, 77, 5, 99, 3})},
        {5, 0, gf::proj_fire_type0f, 10, kit::call_line("46f8cc", {15, 77, 5, 99, 3})},
        {5, 1, gf::proj_fire_type0f_b, 30, kit::call_line("46f8cc", {15, 77, 5, 99, 3})},
        {102, 0, gf::proj_fire_type0f, 10, kit::call_line("46f8cc", {15, 77, 5, 99, 3})},
        {102, 1, gf::proj_fire_type0f_b, 30, kit::call_line("46f8cc", {15, 77, 5, 99, 3})},
        {100, 0, gf::proj_fire_freeze, 7, kit::call_line("46f8b0", {14, 77, 5, 99})},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind * 10 + r.variant);
        shots.clear();
        log.lines.clear();
        const uint32_t car = car_of(1, true);
        car_record{car, true}.weapons().missile_variant() = uint8_t(r.variant);
        launch(car, r.kind, true);
        ASSERT_EQ(shots.size(), 1u);
        char name[16];
        snprintf(name, sizeof name, "%x", r.launcher);
        EXPECT_EQ(shots[0].launcher, name);
        const bool spawn = r.launcher == gf::proj_spawn_type0c;
        EXPECT_EQ(shots[0].words.size(), spawn ? 4u : 5u);
        EXPECT_EQ(shots[0].words[0], 2u); // the scene object's hit code
        if (!spawn) {
            EXPECT_EQ(shots[0].words[1], TARGET);
        }
        EXPECT_EQ(shots[0].words.back(), r.power);
        EXPECT_EQ(shots[0].angles, (vec{100, 200, 3000}));
        EXPECT_EQ(shots[0].position, (vec{1000, 2000, 340}));
        EXPECT_EQ(log.starting("448de4").size(), spawn ? 0u : 1u);
        // Kind 100 sounds through 46f8b0, the other rows through 46f8cc. Joining both lists shows
        // that exactly one sound was played.
        lines sound = log.starting("46f8cc");
        for (const std::string& l : log.starting("46f8b0"))
            sound.push_back(l);
        EXPECT_EQ(sound, lines{r.sound});
        EXPECT_EQ(g_rd8(car + 154 + 9), 1);
        EXPECT_EQ(int16_t(g_rd16(RECORDS + 1212 * 2 + 70)), 76);
        // Cleared so that the next row has to write its own 76.
        g_wr16(RECORDS + 1212 * 2 + 70, 0);
    }
}

TEST_F(WeaponLaunch, RearFireTurnsTheShotAroundAndPicksTheRearTarget)
{
    for (uint32_t kind : {1u, 4u}) {
        SCOPED_TRACE(kind);
        shots.clear();
        log.lines.clear();
        const uint32_t car = car_of(0, false);
        // Byte +50 lets a computer car's launch be heard; with 0 the sound expected below would be
        // missing.
        g_wr8(car + 50, 1);
        car_record{car, false}.weapons().rear_fire() = 1;
        launch(car, kind, false);
        ASSERT_EQ(shots.size(), 1u);
        // Half a turn is 2048 of 4096: yaw 3000 + 2048 = 5048, which wraps to 952. The middle
        // angle, 200, becomes 0 and the first is kept.
        EXPECT_EQ(shots[0].angles, (vec{100, 0, 952}));
        EXPECT_EQ(shots[0].words[0], 50u);
        EXPECT_EQ(log.starting("449048").size(), kind == 4 ? 0u : 1u);
        EXPECT_TRUE(log.starting("448de4").empty());
        EXPECT_EQ(log.starting("46f8cc").size(), 1u);
    }
}

// A projectile kind with no row of the launch table (a replayed special or
// a damaged weapon choice can name any byte) launches nothing, sounds
// nothing and writes no guest byte, for either kind of car.
TEST_F(WeaponLaunch, AKindWithNoRowWritesNothing)
{
    // These values lie around the table's 1, 2, 4, 5, 100 and 102, and end with the largest byte
    // and the largest word.
    for (uint32_t kind : {0u, 3u, 6u, 7u, 8u, 99u, 101u, 103u, 255u, 0xffffffffu})
        for (bool human : {true, false}) {
            SCOPED_TRACE(std::to_string(kind) + (human ? " human" : " ai"));
            const uint32_t car = car_of(1, human);
            shots.clear();
            log.lines.clear();
            // The watch starts after car_of has filled the car, so the setup's own writes are not
            // counted against the launch.
            const kit::write_watch watch;
            launch(car, kind, human);
            EXPECT_TRUE(shots.empty());
            EXPECT_EQ(log.lines, lines{kit::call_line(human ? "45ae24" : "45ae2c", {1})});
            EXPECT_EQ(watch.outside({}), "");
        }
}

TEST_F(WeaponLaunch, WhatALaunchLeavesByCarAndSlot)
{
    struct row {
        const char* name;
        uint32_t kind;
        bool human;
        uint8_t loud; // AI record byte +50
        uint32_t slot;
        int16_t stats66;
        bool launched, sounded;
        // Expected word +70 of the slot's record: stats66 less 24, but not below 0. So 100 gives
        // 76, and both 23 and 24 give 0.
        int16_t reach;
        lines hud;
    } rows[] = {
        {"no free slot", 1, true, 0, 0xffff, 100, false, false, 0, {}},
        {"a silent computer car", 1, false, 0, 4, 100, true, false, 76, {}},
        {"a silent computer car without a slot", 1, false, 0, 0xffff, 100, false, false, 0, {}},
        {"a short reach", 2, false, 1, 4, 23, true, true, 0, {}},
        {"the local player's special", 102, true, 0, 4, 24, true, true, 0, {"436040(35,0)"}},
        {"a kind outside the table", 3, true, 0, 4, 100, false, false, 0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        shots.clear();
        log.lines.clear();
        slot = r.slot;
        const uint32_t car = car_of(0, r.human);
        g_wr8(car + (r.human ? 154u : 104u) + 9, 0);
        if (!r.human)
            g_wr8(car + 50, r.loud);
        g_wr16(car_block_at(car, r.human, CAR_STATS) + 66, uint16_t(r.stats66));
        // The launching rows use slot 4, so a pattern goes into that record's word; a row that
        // does not launch must leave 0x7777 there.
        g_wr16(RECORDS + 1212 * 4 + 70, 0x7777);
        launch(car, r.kind, r.human);
        EXPECT_EQ(g_rd8(car + (r.human ? 154u : 104u) + 9), r.launched ? 1 : 0);
        EXPECT_EQ(int16_t(g_rd16(RECORDS + 1212 * 4 + 70)), r.launched ? r.reach : 0x7777);
        EXPECT_EQ(log.starting("46f8cc").size(), r.sounded ? 1u : 0u);
        EXPECT_EQ(log.starting("436040"), r.hud);
        // An unknown kind ends after the look-up of the car's object, so no listener, target or
        // launcher call may appear.
        if (r.kind == 3) {
            EXPECT_EQ(log.lines, lines{kit::call_line("45ae24", {0})});
        }
    }
}

} // namespace
} // namespace launch_test
