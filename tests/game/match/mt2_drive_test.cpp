// A human car driven by scripted keys through the real match loop, world
// update and car frame on a flat synthetic arena, and in one round paused and
// left through the real pause menu; collision, weapons and the other later
// subsystems are recording stand-ins.
#include "game/cars/car.h"
#include "game/cars/car_spawn.h"
#include "game/engine/en_input.h"
#include "game/match/mt2_rt.h"
#include "game/match/mt2_world.h"
#include "game/match/mt_pause.h"
#include "game/world/terrain_probe.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/win32_keys.h"
#include "kit/cars.h"
#include "kit/input.h"
#include "kit/match.h"
#include "kit/terrain.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MAIN_LOOP = 0x46c6fc, SCHEDULE = 0x46ca68, EVENTS_RESET = 0x46cb44, BUFFERS_INIT = 0x46cbfc;
constexpr uint32_t INPUT_SETUP = 0x493444, INPUT_MODE_SET = 0x49e0c0, PAIR_SET = 0x4a1ff8, PAIR_COMMIT = 0x4a2018;
constexpr uint32_t ACTION_THROTTLE = 36, ACTION_LEFT = 34, KEY_UP = 0xc8, KEY_LEFT = 0xcb;
// The pause menu's open, down and select actions and their keys: P, Down, Return.
constexpr uint32_t ACTION_PAUSE = 20, ACTION_DOWN = 1, ACTION_SELECT = 18, KEY_P = 0x19, KEY_DOWN = 0xd0,
                   KEY_RETURN = 0x1c;
constexpr uint32_t BODY_OBJECT = 0x600000;
constexpr int FRAMES = 60;

// Crush, slam, wreck, weapons, parts, body pose, skid smoke, sparks and
// sounds, view modes, messages, spins and freezes.
constexpr uint32_t LATER[] = {0x4305fc, 0x430bb4, 0x4316b4, 0x422704, 0x43e6e0, 0x453538, 0x453c78,
                              0x417640, 0x420e48, 0x4516bc, 0x4512b4, 0x46f8b0, 0x421920, 0x4b8010,
                              0x46f988, 0x46f990, 0x450718, 0x4225a0, 0x436040, 0x470320, 0x432340,
                              0x470940, 0x437850};

using frame_pose = std::array<int32_t, 5>; // x, y, height, heading, speed

struct DrivenRound : en_test::input_process, kit::match_frames {
    kit::call_log log;
    std::vector<frame_pose> path;
    int frame = 0;
    uint8_t code = 0;   // what the round ended with
    int next_draw = 0;  // the random sequence's next number after the round
    bool pause = false; // the real pause menu in the loop

    void SetUp() override
    {
        kit::pe_builder image = en_test::input_image();
        kit::add_car_stats(image);
        ASSERT_NO_FATAL_FAILURE(start(image));
        ticks = 1;
        if (pause)
            stand_in_callees_but(log, {mt2::INPUT_POLL, mt2::CARS_UPDATE_ALL, mt2::PAUSE_KEYS, mt2::PAUSE_MENU,
                                       mt2::PAUSE_OPEN});
        else
            stand_in_callees_but(log, {mt2::INPUT_POLL, mt2::CARS_UPDATE_ALL});
        kit::stand_in_world_callees_but(log, {"car_read_input", "car_player_update", "rtScheduleEvent"});
        for (uint32_t a : LATER)
            kit::stand_in_anyway(log, a, "later");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "table_clear") { // the first step of a frame
                log.lines.clear();
                win32_keys_frame(++frame);
                if (frame == FRAMES) // the round ends at the next frame's event step
                    call(SCHEDULE, {1, 0});
            }
            if (name == "clut") // the step after the world update
                path.push_back(pose());
            if (name == "en2_frame_get_ticks60")
                return 1;
            return reply(name);
        };
        ASSERT_EQ(call(INPUT_SETUP), uint32_t(INPUT_KEYBOARD));
        call(INPUT_MODE_SET, {1});
        g_wr32(EN_KEYBOARD_MODE, 3);
        for (const auto& [action, key] : {std::pair{ACTION_THROTTLE, KEY_UP}, std::pair{ACTION_LEFT, KEY_LEFT},
                                          std::pair{ACTION_PAUSE, KEY_P}, std::pair{ACTION_DOWN, KEY_DOWN},
                                          std::pair{ACTION_SELECT, KEY_RETURN}}) {
            call(PAIR_SET, {action, key, 0});
            call(PAIR_SET, {action, key, 1});
        }
        call(PAIR_COMMIT);
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
    }
    void TearDown() override { win32_keys_reset(); }
    static frame_pose pose()
    {
        const uint32_t M = car_block_at(car_human_at(0), true, CAR_MOTION);
        return {g_s32(M + 32), g_s32(M + 36), g_s32(M + 40), g_s32(M + 52), g_s16(M + 10)};
    }
    // A fresh arena and car, then one round of FRAMES frames under the script.
    std::vector<frame_pose> drive(const char* keys)
    {
        env.set("KX5_KEYS", keys);
        restart_key_script();
        frame = 0;
        path.clear();
        kit::terrain terrain;
        terrain.zone(0, {.x = -20000, .y = -20000, .width = 40000, .depth = 40000, .final = true});
        const uint32_t car = car_human_at(0);
        g_fill(car, 0, CAR_HUMAN_SIZE);
        for (uint32_t n = 0; n < 2; n++) { // a start point at the origin facing +y
            const uint32_t a = ROUTE_NODES + ROUTE_NODE_SIZE * n;
            g_put32(a + route_node::Y, int32_t(1000 * n));
            g_put16(a + route_node::LINKS, int16_t(1 - n));
            g_put8(a + route_node::LINK_COUNT, 1);
        }
        g_put32(world::MODE, 1);
        g_put32(CAR_HUMAN_COUNT, 1);
        g_put32(CAR_AI_COUNT, 0);
        g_put32(world::HUMAN_OBJECTS, BODY_OBJECT);
        g_put32(world::SLOT_COUNT, 1);
        const car_drive_env quiet{};
        car_spawn_ctx ctx{};
        ctx.nodes = ROUTE_NODES;
        ctx.node_count = 2;
        ctx.spawn = SPAWN_TABLE;
        ctx.grp = TERRAIN_GRP;
        ctx.kinds = TERRAIN_GRP + grp::GROUND_KIND;
        ctx.drive = &quiet;
        ctx.human_count = 1;
        ctx.pick = [](void*, int32_t) { return 0; };
        car_spawn_player(car, &ctx);
        call(BUFFERS_INIT);
        call(EVENTS_RESET);
        // The menu as its set-up leaves it: closed, four lines on the first page.
        for (uint32_t a : {mtp::HELD, mtp::PAGE, mtp::LINE, mtp::FIRST, mtp::OPEN, mtp::RELEASED})
            g_wr32(a, 0);
        g_wr32(mtp::LAST, 3);
        g_wr32(mtp::MAY_CLOSE, 1);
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
