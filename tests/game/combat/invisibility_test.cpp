/*
 * Counts a car's invisibility timer down through the guest update and checks, frame by frame, when
 * its object is hidden, when it sparkles and which calls are made. The fixture arms car 0 with
 * START and answers the calls from its own members, so a test can change the tick count or camera
 * variant between updates. Test and update share the same guest memory: wb writes the flag and
 * timer that the update reads.
 */
#include "game/cars/car_record.h"
#include "game/cars/car.h"
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
#include "game/combat/invisibility.h"
#include "game/cars/weapon_block.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_a();

namespace invisibility_test {
namespace {

using kit::call_line;
using namespace cbi;

constexpr uint32_t UPDATE = 0x44bbe4, OBJECT = 0x700000, JITTERED = 0x710000;

struct Invisibility : kit::guest_process {
    kit::call_log log;
    uint32_t ticks = 1, variant = 0;
    weapon_block wb = car_record{car_human_at(0), true}.weapons();

    Invisibility()
    {
        bind({rt_bind_combat_a});
        const std::pair<uint32_t, const char*> callees[] = {{gf::carsys_human_count, "count"},
                                                            {gf::carsys_human_object, "object"},
                                                            {gf::carsys_human_get, "get"},
                                                            {gf::car_body_object_hide, "hide"},
                                                            {gf::car_body_object_show, "show"},
                                                            {gf::frame_ticks, "ticks"},
                                                            {gf::math_jitter_pos, "jitter"},
                                                            {gf::camera_variant, "flag"},
                                                            {gf::listener_locate_with, "music"},
                                                            {gf::listener_locate, "music0"},
                                                            {gf::listener_pan, "pan"},
                                                            {gf::listener_volume, "volume"},
                                                            {gf::sound_play, "play"},
                                                            {gf::fx_spark_blue, "spark"}};
        for (auto [address, name] : callees)
            kit::stand_in_anyway(log, address, name);
        // A count of 1 keeps the update to car 0. Volume 70 and pan 5 differ so that the logged
        // play call shows which value went where, and JITTERED shows that the spark uses the
        // jittered point.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "count")
                return 1;
            if (name == "object")
                return OBJECT;
            if (name == "get")
                return car_human_at(int(w[0]));
            if (name == "ticks")
                return ticks;
            if (name == "jitter")
                return JITTERED;
            if (name == "volume")
                return 70;
            if (name == "pan")
                return 5;
            if (name == "flag")
                return variant;
            return 0;
        };
        // The 48 written here is what the hide and show calls later receive as their argument.
        g_put16(car_human_at(0) + car_type_at(true), 48);
        g_wr32(OBJECT + 8, 1);
        wb.invisible() = 1;
        wb.invisible_timer() = int16_t(START);
    }
    static void update() { rt_call(UPDATE, nullptr, 0); }
};

TEST_F(Invisibility, HiddenWhileTheTimerLiesBetween26And335SparklingAtBothEnds)
{
    for (int32_t before = START; before >= 1; before--) {
        log.lines.clear();
        update();
        const int32_t after = before - 1;
        EXPECT_EQ(wb.invisible_timer().get(), after);
        // Hiding depends on the timer before the step and sparkling on the timer after it. At 336
        // the object is still shown and sparkles at 335; at 26 it is hidden and already sparkles
        // at 25; from 25 down it is shown again.
        const bool hidden = before >= 26 && before <= 335;
        ASSERT_EQ(g_rd32(OBJECT + 8), hidden ? 0u : 1u) << before;
        const bool sparkles = after >= 335 || after <= 25;
        ASSERT_EQ(log.starting("spark(").size(), sparkles ? 1u : 0u) << before;
        if (sparkles) {
            EXPECT_EQ(log.starting("spark("), std::vector<std::string>{call_line("spark", {JITTERED, 1})});
            EXPECT_EQ(log.starting("play("), std::vector<std::string>{call_line("play", {22, 70, 5, 99})});
            EXPECT_EQ(log.starting("jitter("),
                      std::vector<std::string>{call_line("jitter", {OBJECT + 232, 819, 819, 819})});
        }
        // The flag drops in the same update that takes the timer from 1 to 0.
        ASSERT_EQ(wb.invisible().get(), after >= 1 ? 1 : 0) << before;
        // The hide call comes once, on the first frame, and is separate from the object's word at
        // +8, which follows the timer.
        ASSERT_EQ(log.starting("hide(").size(), before == START ? 1u : 0u) << before;
    }
    // With the flag cleared the timer stays at 0 and does not go negative.
    update(); // over: nothing more
    EXPECT_EQ(wb.invisible_timer().get(), 0);
}

TEST_F(Invisibility, TheBodyIsHiddenOnTheFirstFrameAndShownNearTheEnd)
{
    update();
    EXPECT_EQ(log.starting("hide("), std::vector<std::string>{call_line("hide", {48})});
    // Two ticks a frame step 26 to 24: the car shows again on the next frame.
    ticks = 2;
    // 26 is the last hidden value, and the step to 24 jumps over 25, so the show call cannot
    // depend on meeting one exact number.
    wb.invisible_timer() = 26;
    g_wr32(OBJECT + 8, 0);
    update();
    EXPECT_EQ(g_rd32(OBJECT + 8), 0u);
    EXPECT_TRUE(log.starting("show(").empty());
    update();
    EXPECT_EQ(g_rd32(OBJECT + 8), 1u);
    EXPECT_EQ(log.starting("show("), std::vector<std::string>{call_line("show", {48})});
}

// The sparkle's sound is placed at the object with the listener call the
// camera variant picks: the one taking -1 for any non-zero variant.
TEST_F(Invisibility, TheSparkleSoundIsPlacedByTheCameraVariant)
{
    const struct {
        uint32_t variant;
        std::string call;
    } cases[] = {{0, call_line("music0", {OBJECT + 232})},
                 {1, call_line("music", {OBJECT + 232, 0xffffffff})},
                 {2, call_line("music", {OBJECT + 232, 0xffffffff})}};
    for (const auto& c : cases) {
        variant = c.variant;
        log.lines.clear();
        wb.invisible() = 1;
        // One tick leaves 9, within the closing sparkle of 25 and below, so each case plays its
        // sound.
        wb.invisible_timer() = 10;
        update();
        // The prefix has no bracket, so it matches music and music0 alike, and one expected line
        // also rules out the other call.
        EXPECT_EQ(log.starting("music"), std::vector<std::string>{c.call}) << c.variant;
    }
}

} // namespace
} // namespace invisibility_test
