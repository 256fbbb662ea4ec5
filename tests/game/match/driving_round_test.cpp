// A human car driven by scripted keys through the real match loop, world
// update and car frame on a flat synthetic arena, and in one round paused and
// left through the real pause menu; collision, weapons and the other later
// subsystems are recording stand-ins.
#include "game/match/loop.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/win32_keys.h"
#include "kit/cars.h"
#include "kit/input.h"
#include "kit/match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace driving_round_test {
namespace {

constexpr uint32_t MAIN_LOOP = 0x46c6fc, SCHEDULE = 0x46ca68;
constexpr uint32_t ACTION_THROTTLE = 36, ACTION_LEFT = 34, KEY_UP = 0xc8, KEY_LEFT = 0xcb;
// The pause menu's open, down and select actions and their keys: P, Down, Return.
constexpr uint32_t ACTION_PAUSE = 20, ACTION_DOWN = 1, ACTION_SELECT = 18, KEY_P = 0x19, KEY_DOWN = 0xd0,
                   KEY_RETURN = 0x1c;
constexpr int FRAMES = 60;

using frame_pose = kit::car_pose;

struct DrivenRound : en_test::input_process, kit::match_frames {
    kit::call_log log;
    std::vector<frame_pose> path;
    int frame = 0;
    uint8_t code = 0;   // what the round ended with
    int next_draw = 0;  // the random sequence's next number after the round
    bool pause = false; // the real pause menu in the loop

    void SetUp() override
    {
        mkgame::pe_builder image = en_test::input_image();
        kit::add_car_stats(image);
        ASSERT_NO_FATAL_FAILURE(start(image));
        ticks = 1;
        if (pause)
            stand_in_callees_but(log, {gf::input_poll, gf::cars_update_all, gf::pause_keys, gf::pause_menu,
                                       gf::pause_open});
        else
            stand_in_callees_but(log, {gf::input_poll, gf::cars_update_all});
        kit::stand_in_world_callees_but(log, {"car_read_input", "car_player_update", "rtScheduleEvent"});
        kit::stand_in_driving_later(log);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "table_clear") { // the first step of a frame
                log.lines.clear();
                win32_keys_frame(++frame);
                if (frame == FRAMES) // the round ends at the next frame's event step
                    call(SCHEDULE, {1, 0});
            }
            if (name == "clut") // the step after the world update
                path.push_back(kit::human_pose());
            if (name == "en2_frame_get_ticks60")
                return 1;
            return reply(name);
        };
        kit::bind_play_keys({{ACTION_THROTTLE, KEY_UP},
                             {ACTION_LEFT, KEY_LEFT},
                             {ACTION_PAUSE, KEY_P},
                             {ACTION_DOWN, KEY_DOWN},
                             {ACTION_SELECT, KEY_RETURN}});
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
    }
    void TearDown() override { win32_keys_reset(); }
    // A fresh arena and car, then one round of FRAMES frames under the script.
    std::vector<frame_pose> drive(const char* keys)
    {
        env.set("KX5_KEYS", keys);
        restart_key_script();
        frame = 0;
        path.clear();
        kit::human_on_flat_arena();
        kx5_srand(7);
        code = uint8_t(call(MAIN_LOOP));
        next_draw = kx5_rand();
        return path;
    }
};

size_t first_difference(const std::vector<frame_pose>& a, const std::vector<frame_pose>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        i++;
    return i;
}

TEST_F(DrivenRound, TheSameKeysDriveTheSamePathAndALaterTurnLeavesItThen)
{
    const char* keys = "3:Up:50,20:Left:12";
    const std::vector<frame_pose> first = drive(keys);
    ASSERT_EQ(first.size(), size_t(FRAMES));
    EXPECT_GT(first.back()[4], 0) << "the throttle drove it";
    EXPECT_NE(first.back()[3], first.front()[3]) << "the left key turned it";
    EXPECT_EQ(drive(keys), first);
    const std::vector<frame_pose> later = drive("3:Up:50,26:Left:12");
    const size_t at = first_difference(first, later);
    EXPECT_LT(at, first.size());
    EXPECT_GE(at, 18u) << "the same until the turn";
    EXPECT_LE(at, 22u);
}

struct PausedRound : DrivenRound {
    PausedRound() { pause = true; }
};

TEST_F(PausedRound, ThePauseMenuStopsTheCarAndItsLastPageEndsTheRoundWithCodeTwo)
{
    // Drive (the menu takes the throttle's Up as its own), open the menu at frame 20, down to its fourth line, select (the
    // leave page), down to its second line and select.
    const char* keys = "3:Up:15,20:P:1,23:Down:1,25:Down:1,27:Down:1,29:Return:1,31:Down:1,33:Return:1";
    const std::vector<frame_pose> first = drive(keys);
    EXPECT_EQ(code, 2);
    ASSERT_GE(first.size(), 30u);
    ASSERT_LT(first.size(), size_t(FRAMES)) << "the menu ended the round";
    EXPECT_GT(first[16][4], 0) << "the throttle drove it";
    for (size_t i = 19; i < first.size(); i++) // path[i] is frame i + 1; the menu opens in frame 20
        EXPECT_EQ(first[i], first[18]) << "frame " << i + 1 << ": the world stands still under the menu";
    const int draw = next_draw;
    EXPECT_EQ(drive(keys), first);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(next_draw, draw) << "the same random state";
}

} // namespace
} // namespace driving_round_test
