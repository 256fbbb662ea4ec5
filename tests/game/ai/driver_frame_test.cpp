#include "game/ai/driver_frame.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/route.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

void rt_bind_ai();

namespace driver_frame_test {
namespace
{

constexpr uint32_t CAR_UPDATE = 0x422e08, AIS = 0x50760c, HUMANS = 0x5030a8, TARGETS = 0x502fb4,
                   HUMAN_COUNT = 0x5075e0, AI_COUNT = 0x50c2b0, DIFFICULTY = 0x502f98;
constexpr uint32_t CAR = AIS, HUMAN = HUMANS;

const char* const SLOT_NAMES[AIC_SLOTS] = {
    "car_nearest_node", "ai_place_on_route_node", "car_stats_derive", "carsys_freeze_set_state", "ai_target_car",
    "ai_goal_bearing", "carsys_ai_difficulty", "game_get_event_type", "car_has_melee_special", "ai_roll_take_route",
    "crt_rand", "ai_weapon_fire_decide", "car_clear_controls", "ai_replan_route", "ai_set_pass_lane",
    "ai_near_zone_edge", "car_snapshot", "ai_goal2_bearing", "ai_choose_next_node", "ai_update_stuck",
    "ai_set_segment_speed", "ai_set_route_aim_point", "is_singleplayer", "aiRouteSpeedLimit", "ai_boss_jump_check",
    "aiMorrowGastBossUpdate", "trackVehiclesShouldStop", "car_spin_hit", "ai_route_lateral_offset",
    "ai_should_chase_direct", "ai_advance_route_node", "car_type_top_speed", "objRegistrySetStep", "car_drive_input",
    "car_wheels_place", "car_terrain_step", "car_probe_latch", "car_crush_contact", "car_body_sway", "car_drive",
    "car_wreck_update", "car_stats_set_top_speed", "carPartsSpin", "carsys_spin_out_by_id", "weaponSlamGrabUpdate",
    "weaponSlamSwingUpdate", "car_orient", "car_move", "car_oob_low", "car_oob_back", "carsys_body_pose_update",
    "ai_car_start", "car_slide_check", "carsys_skid_smoke"};

// The arena of the route tests: three zones (0, 5 and 24) of eight nodes.
const std::vector<kit::route_point> GRAPH = {
    {0, 0, 0, 0, {{1, 1}, {2, 0}}},          {1000, 0, 0, 0, {{0, 0}, {2, 0}, {3, 2}}},
    {1000, 1000, 0, 0, {{0, 0}, {1, 0}, {4, 0}}}, {3000, 0, 0, 5, {{1, 0}, {4, 0}, {5, 0}}},
    {3000, 1000, 500, 5, {{2, 0}, {3, 0}}},   {4000, 0, 0, 5, {{3, 0}, {6, 0}}},
    {6000, 0, 0, 24, {{5, 0}, {7, 0}}},       {6000, 1000, 0, 24, {{6, 0}, {6, 0}}},
};

// One computer car updated through its binding: the route functions are the
// real ones (watched), every other slot a logging double.
struct AiUpdate : kit::guest_process {
    kit::call_log log;
    std::deque<uint32_t> draws;

    AiUpdate()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_ai});
        for (int s = 0; s < AIC_SLOTS; s++) {
            if (s == aic::LATERAL_OFFSET || s == aic::WEAPON_CHOICE || s == aic::BOSS_UPDATE)
                log.stand_in_over(aic_guest[s], SLOT_NAMES[s]);
            else if (!rt_fn(aic_guest[s]))
                log.stand_in(aic_guest[s], SLOT_NAMES[s]);
            else
                log.watch(aic_guest[s], SLOT_NAMES[s]);
        }
        for (auto [a, name] : {std::pair{0x4543f8u, "worldWarpStart"}, {0x4300e8u, "car_probes_clear"}})
            log.stand_in(a, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "crt_rand") {
                const uint32_t r = draws.empty() ? 0 : draws.front();
                if (!draws.empty())
                    draws.pop_front();
                return r;
            }
            if (name == "carsys_ai_difficulty")
                return uint32_t(difficulty);
            if (name == "ai_route_lateral_offset" && w.size() == 3) {
                for (uint32_t i = 0; i < 3; i++)
                    g_wr32(w[1] + 4 * i, i == 0 ? uint32_t(lateral) : 0x7777u);
            }
            return 0;
        };
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
        g_wr32(DIFFICULTY, 1);
        kit::write_route(GRAPH);
        kit::fill_zone_pairs(kit::ZONE_GATEWAY, -1);
        kit::fill_zone_pairs(kit::ZONE_NEXT, -1);
        g_wr32(AI_COUNT, 1);
        g_wr32(HUMAN_COUNT, 1);
        g_wr32(TARGETS, uint32_t(-1));
        g_wr32(HUMAN + 472, 100);
        // A started car on node 1 in zone 0, heading 0, at 60 frames a second.
        g_wr8(CAR + 0, 1);
        g_wr8(CAR + 1, 1);
        g_wr16(CAR + 1112, 1);
        g_wr16(CAR + 1110, 0);
        g_wr16(CAR + 1114, 2);
        g_wr16(CAR + 1280, 60);
        g_wr16(CAR + 1318, 100);
        g_wr32(CAR + 1420, 100);
        g_wr16(CAR + 18, 30000);
        g_wr16(CAR + 1360, 100);
        const uint16_t steps[5] = {320, 160, 600, 1000, 2000};
        for (uint32_t i = 0; i < 5; i++)
            g_wr16(CAR + 22 + 2 * i, steps[i]);
    }

    int32_t lateral = 0;
    int32_t difficulty = 0;

    static void run() { rt_call(CAR_UPDATE, &CAR, 1); }
    static void target_at(int32_t x, int32_t z, int32_t heading = 0)
    {
        g_wr32(HUMAN + 1764, uint32_t(x));
        g_wr32(HUMAN + 1768, uint32_t(z));
        g_wr16(HUMAN + 1732 + 52, uint16_t(heading));
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            out.push_back(l.substr(0, l.find('(')));
        return out;
    }
    std::vector<std::string> physics() const
    {
        std::vector<std::string> out;
        for (const std::string& n : names())
            for (int s = aic::WHEELS_PLACE; s < AIC_SLOTS; s++)
                if (n == SLOT_NAMES[s] && s != aic::CAR_START)
                    out.push_back(n);
        return out;
    }
};

struct chain_case {
    const char* what;
    uint8_t wrecked, crush;
    std::vector<std::string> slots;
};

class PhysicsChain : public AiUpdate, public testing::WithParamInterface<chain_case>
{
};

TEST_P(PhysicsChain, RunsItsSlotsInOrder)
{
    const chain_case& c = GetParam();
    target_at(0, 5000);
    g_wr8(CAR + 104, c.wrecked);
    g_wr8(CAR + 124, c.crush);
    g_wr8(CAR + 1265, 3);
    run();
    EXPECT_EQ(physics(), c.slots) << c.what;
    if (c.wrecked) {
        EXPECT_EQ(int32_t(g_rd32(CAR + 40)), 0);
        EXPECT_TRUE(log.starting("ai_target_car").empty());
    }
}

const std::vector<std::string> TAIL = {"carPartsSpin", "car_orient", "car_move", "car_oob_low",
                                       "carsys_body_pose_update", "car_slide_check", "carsys_skid_smoke"};
std::vector<std::string> chain(std::initializer_list<const char*> head)
{
    std::vector<std::string> v(head.begin(), head.end());
    v.insert(v.end(), TAIL.begin(), TAIL.end());
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Ai, PhysicsChain,
    testing::Values(
        chain_case{"plain", 0, 0,
                   chain({"car_wheels_place", "car_terrain_step", "car_probe_latch", "car_body_sway", "car_drive"})},
        chain_case{"crush contact", 0, 1,
                   chain({"car_wheels_place", "car_terrain_step", "car_probe_latch", "car_crush_contact",
                          "car_body_sway", "car_drive"})},
        chain_case{"burning wreck", 1, 0,
                   chain({"car_wheels_place", "car_terrain_step", "car_probe_latch", "car_body_sway", "car_drive",
                          "car_wreck_update"})}));

TEST_F(AiUpdate, BlownApartWreckIsUntouched)
{
    g_wr8(CAR + 104, 1);
    g_wr8(CAR + 1265, 4);
    g_wr8(CAR + 1263, 1);
    std::vector<uint8_t> before(2176);
    g_read(CAR, before.data(), 2176);
    run();
    std::vector<uint8_t> after(2176);
    g_read(CAR, after.data(), 2176);
    EXPECT_EQ(before, after);
    EXPECT_TRUE(log.lines.empty());
}

struct range_case {
    int32_t distance;
    uint8_t flags[7];
};

class RangeFlags : public AiUpdate, public testing::WithParamInterface<range_case>
{
};

TEST_P(RangeFlags, FollowTheSteps)
{
    const range_case& c = GetParam();
    target_at(0, c.distance);
    run();
    EXPECT_EQ(int32_t(g_rd32(CAR + 40)), c.distance);
    for (uint32_t i = 0; i < 7; i++)
        EXPECT_EQ(g_rd8(CAR + 50 + i), c.flags[i]) << "distance " << c.distance << " flag +" << 50 + i;
}

INSTANTIATE_TEST_SUITE_P(Ai, RangeFlags,
                         testing::Values(range_case{159, {1, 1, 1, 1, 1, 1, 1}}, range_case{160, {1, 1, 1, 0, 1, 1, 1}},
                                         range_case{320, {1, 1, 0, 0, 1, 1, 1}},
                                         range_case{12320, {0, 0, 0, 0, 0, 0, 0}}));

TEST_F(AiUpdate, ForcedRouteKeepsRangeFlagsFarAway)
{
    target_at(0, 12320);
    g_wr8(CAR + 1097, 1);
    g_wr16(CAR + 1116, 3);
    run();
    EXPECT_EQ(g_rd8(CAR + 50), 1);
    EXPECT_EQ(g_rd8(CAR + 56), 0);
}

// A forced route holds while the zone table's forced node from the car's zone
// (0, node 1) to the target's zone is the car's forced node (3 here); another
// entry drops it, for target zone 0 as for any other. A zone outside the
// table leaves the route alone.
TEST_F(AiUpdate, AForcedRouteHoldsWhileTheZoneTableNamesItsNode)
{
    const struct {
        int16_t target_zone;
        int8_t entry;
        uint8_t forced;
    } cases[] = {{0, 3, 1}, {0, 6, 0}, {5, 3, 1}, {5, 6, 0}, {-1, 6, 1}, {35, 6, 1}};
    for (const auto& c : cases) {
        target_at(0, 12320);
        g_wr16(HUMAN + 198, uint16_t(c.target_zone));
        kit::fill_zone_pairs(kit::ZONE_FORCED, 9);
        if (c.target_zone >= 0 && c.target_zone < 35)
            kit::write_zone_pair(kit::ZONE_FORCED, 0, c.target_zone, c.entry);
        g_wr8(CAR + 1097, 1);
        g_wr16(CAR + 1116, 3);
        run();
        EXPECT_EQ(g_rd8(CAR + 1097), c.forced) << c.target_zone << " " << int(c.entry);
    }
}

struct rate_case {
    int32_t fps;
    int16_t speed, turn, drift, stored;
};

class FrameRate : public AiUpdate, public testing::WithParamInterface<rate_case>
{
};

// An inactive car, so only the rescale moves its motion values.
TEST_P(FrameRate, RescalesMotionValues)
{
    const rate_case& c = GetParam();
    g_wr8(CAR + 0, 0);
    g_wr16(CAR + 1810, 100);
    g_wr16(CAR + 1800, 10);
    g_wr16(CAR + 1820, -4);
    g_wr32(GAME_FPS, uint32_t(c.fps));
    run();
    EXPECT_EQ(int16_t(g_rd16(CAR + 1810)), c.speed);
    EXPECT_EQ(int16_t(g_rd16(CAR + 1800)), c.turn);
    EXPECT_EQ(int16_t(g_rd16(CAR + 1820)), c.drift);
    EXPECT_EQ(int16_t(g_rd16(CAR + 1280)), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Ai, FrameRate,
                         testing::Values(rate_case{30, 200, 20, -8, 30}, rate_case{60, 100, 10, -4, 60},
                                         rate_case{0, 100, 10, -4, 60}));

TEST_F(AiUpdate, AlignedChaseRequestExpiresInItsHundredFiftyFirstFrame)
{
    target_at(0, 5000);
    g_wr8(CAR + 1100, 1);
    for (int frame = 1; frame <= 150; frame++)
        run();
    EXPECT_EQ(g_rd8(CAR + 1100), 1);
    EXPECT_EQ(int16_t(g_rd16(CAR + 1126)), 300);
    EXPECT_TRUE(log.starting("ai_replan_route").empty());
    run();
    EXPECT_EQ(g_rd8(CAR + 1100), 0);
    EXPECT_EQ(log.starting("ai_replan_route").size(), 1u);
}

class PassStart : public AiUpdate, public testing::WithParamInterface<std::pair<int32_t, uint32_t>>
{
};

// The target ahead of it and facing away, the car facing away from the target:
// a pass starts to the side that the lateral offset's first word gives.
TEST_P(PassStart, TakesTheSideOfTheFirstWord)
{
    lateral = GetParam().first;
    target_at(0, 5000, -2048);
    g_wr32(CAR + 1852, 2048);
    g_wr16(CAR + 1404, 100);
    g_wr32(CAR + 1204, 100000);
    g_wr32(CAR + 1208, 100000);
    g_wr16(CAR + 1146, 100);
    run();
    const auto lanes = log.starting("ai_set_pass_lane");
    ASSERT_FALSE(lanes.empty());
    EXPECT_EQ(lanes.back(), kit::call_line("ai_set_pass_lane", {CAR, GetParam().second}));
    EXPECT_EQ(g_rd8(CAR + 1102), 1);
}

INSTANTIATE_TEST_SUITE_P(Ai, PassStart, testing::Values(std::pair{-5, 2u}, std::pair{0, 2u}, std::pair{5, 1u}));

} // namespace

namespace
{

class BossSpeedCheck : public AiUpdate, public testing::WithParamInterface<std::pair<uint16_t, size_t>>
{
};

// A boss car stuck against a slower target throws itself free; with no
// ticks in the frame the check is skipped rather than divided by zero.
TEST_P(BossSpeedCheck, SpinsFreeOnlyWithTicks)
{
    g_wr16(GAME_TICKS60, GetParam().first);
    g_wr16(CAR + 48, 240);
    g_wr32(CAR + 1444, 10);
    for (uint32_t probe : {1552u, 1624u, 1696u, 1768u})
        g_wr16(CAR + probe, 100);
    target_at(0, 100);
    run();
    EXPECT_EQ(g_rd8(CAR + 55), 1);
    EXPECT_EQ(log.starting(kit::call_line("car_spin_hit", {CAR, 0, 11, 1})).size(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Ai, BossSpeedCheck, testing::Values(std::pair<uint16_t, size_t>{1, 1}, std::pair<uint16_t, size_t>{0, 0}));

// A reversing car in its unstick manoeuvre moves its speed toward
// (ticks x -760 / 100) x 32 by 3 percent a tick; ticks 10 and 23 tell 760 from 759 and 761.
TEST_F(AiUpdate, ReversingSpeedStepsTowardMinus760Hundredths)
{
    const struct {
        uint16_t ticks;
        int16_t speed, after;
    } cases[] = {{10, 0, -729}, {23, 0, -3841}, {10, 1000, -29}};
    for (auto c : cases) {
        g_wr16(GAME_TICKS60, c.ticks);
        g_wr8(CAR + 1095, 1); // unstick
        g_wr8(CAR + 63, 1);   // reversing
        g_wr16(CAR + 1130, 0);
        g_wr16(CAR + 1810, uint16_t(c.speed));
        run();
        EXPECT_EQ(int16_t(g_rd16(CAR + 1810)), c.after) << c.ticks << " " << c.speed;
        EXPECT_EQ(g_rd8(CAR + 63), 1) << "still reversing";
    }
}

// A chasing car paces itself by v, how far it still is from where it wants to
// be: the target distance less the first range step (320 here), less 120 for
// car type 192, the distance itself while ramming. At v of 0 or less it brakes
// with the target ahead, and gives up the chase at full throttle otherwise.
// Above its per-frame segment speed (500 here) it brakes when k = (v x 32 /
// speed) x a is below the excess, a being the deceleration step (800 here) /
// 8 up to difficulty 0 and / 2 at difficulty 1, and throttles while k / 2 is
// above it.
struct chase_case {
    const char* what;
    int16_t type;
    uint8_t ram;
    int32_t x, z;
    int16_t speed;
    int32_t difficulty;
    uint8_t throttle, brake;
};

class ChaseSpeed : public AiUpdate, public testing::WithParamInterface<chase_case>
{
};

TEST_P(ChaseSpeed, BrakesOrThrottles)
{
    const chase_case& c = GetParam();
    difficulty = c.difficulty;
    g_wr32(DIFFICULTY, uint32_t(c.difficulty));
    target_at(c.x, c.z);
    g_wr16(CAR + 48, uint16_t(c.type));
    g_wr8(CAR + 57, 1); // chasing
    g_wr8(CAR + 58, c.ram);
    g_wr16(CAR + 1810, uint16_t(c.speed));
    g_wr32(CAR + 1452, 500);
    g_wr32(CAR + 1460, 800);
    run();
    EXPECT_EQ(g_rd8(CAR + 64 + 18), c.throttle) << c.what;
    EXPECT_EQ(g_rd8(CAR + 64 + 19), c.brake) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Ai, ChaseSpeed,
    testing::Values(chase_case{"v 0 ahead", 0, 0, 0, 320, 0, 0, 0, 1},
                    chase_case{"v -1 ahead", 0, 0, 0, 319, 0, 0, 0, 1},
                    chase_case{"v 1, slow", 0, 0, 0, 321, 0, 0, 1, 0},
                    chase_case{"v 0 off to the side", 0, 0, 320, 0, 0, 0, 1, 0},
                    chase_case{"type 192, v 0", 192, 0, 0, 120, 0, 0, 0, 1},
                    chase_case{"type 192, v 1", 192, 0, 0, 121, 0, 0, 1, 0},
                    chase_case{"ramming, v 320", 0, 1, 0, 320, 0, 0, 1, 0},
                    chase_case{"difficulty 0, k 400 < 500", 0, 0, 0, 450, 1000, 0, 0, 1},
                    chase_case{"difficulty -1, k 400 < 500", 0, 0, 0, 450, 1000, -1, 0, 1},
                    chase_case{"difficulty 0, k 600", 0, 0, 0, 510, 1000, 0, 0, 0},
                    chase_case{"difficulty 1, k 400 < 500", 0, 0, 0, 360, 1000, 1, 0, 1},
                    chase_case{"difficulty 1, k 800", 0, 0, 0, 390, 1000, 1, 0, 0},
                    chase_case{"difficulty 2, k 800", 0, 0, 0, 360, 1000, 2, 0, 0},
                    chase_case{"difficulty 2, k 1600", 0, 0, 0, 390, 1000, 2, 1, 0},
                    chase_case{"below the segment speed", 0, 0, 0, 450, 400, 0, 1, 0}));

// Entering a zone (its node's zone 0 is not the car's zone 5) the chasing car
// keeps to the route's speed limit lim between the two zones (400 here): it
// throttles below lim, with turbo while its top speed is below lim, and brakes
// above lim + lim / 4.
TEST_F(AiUpdate, AZoneSpeedLimitThrottlesBelowAndBrakesAQuarterAbove)
{
    auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        return name == "aiRouteSpeedLimit" ? 400 : answer(name, w);
    };
    const struct {
        int16_t speed;
        int32_t top;
        uint8_t throttle, turbo, brake;
    } cases[] = {{399, 399, 1, 1, 0}, {399, 400, 1, 0, 0}, {400, 0, 0, 0, 0}, {500, 0, 0, 0, 0}, {501, 0, 0, 0, 1}};
    for (const auto& c : cases) {
        target_at(0, 1000);
        g_wr16(CAR + 1118, 5);
        g_wr8(CAR + 57, 1);
        g_wr16(CAR + 1810, uint16_t(c.speed));
        g_wr32(CAR + 1440, uint32_t(c.top));
        for (uint32_t in : {3u, 18u, 19u})
            g_wr8(CAR + 64 + in, 0);
        log.lines.clear();
        run();
        EXPECT_EQ(log.starting("aiRouteSpeedLimit"),
                  std::vector<std::string>{kit::call_line("aiRouteSpeedLimit", {0, 0})})
            << c.speed;
        EXPECT_EQ(g_rd8(CAR + 64 + 18), c.throttle) << c.speed << " " << c.top;
        EXPECT_EQ(g_rd8(CAR + 64 + 3), c.turbo) << c.speed << " " << c.top;
        EXPECT_EQ(g_rd8(CAR + 64 + 19), c.brake) << c.speed << " " << c.top;
    }
}

// The exhaust (control byte [28]) runs while turbo is pressed, or without it
// above three quarters of the frame's top speed when the difficulty is above 0.
TEST_F(AiUpdate, TheExhaustRunsWithTurboOrFastAboveDifficultyZero)
{
    const struct {
        int32_t difficulty;
        uint8_t turbo;
        int16_t speed;
        uint8_t exhaust;
    } cases[] = {{0, 1, 0, 1}, {1, 0, 201, 1}, {1, 0, 200, 0}, {0, 0, 201, 0}, {-1, 0, 201, 0}};
    for (const auto& c : cases) {
        difficulty = c.difficulty;
        target_at(0, 30000);
        g_wr16(CAR + 1810, uint16_t(c.speed));
        g_wr32(CAR + 1456, 200);
        g_wr16(CAR + 1342, 200); // three quarters of it above the type's top speed
        g_wr8(CAR + 64 + 3, c.turbo);
        g_wr8(CAR + 104 + 28, 0);
        run();
        EXPECT_EQ(g_rd8(CAR + 104 + 28), c.exhaust) << c.difficulty << " " << int(c.turbo) << " " << c.speed;
    }
}

// The car turns back on its route when the target lies behind it (quadrant 1)
// and low (height below 160), it has been receding longer than its turn-back
// time, it is in mode 0 or 1 and on a segment of class 1 or more: the only
// segment speed it sets with full flag 0.
struct turn_back_case {
    const char* what;
    uint8_t mode;
    int32_t x, z, y;
    int16_t receding, cls;
    size_t turns;
};

class TurnBack : public AiUpdate, public testing::WithParamInterface<turn_back_case>
{
};

TEST_P(TurnBack, ByModeBearingHeightAndTime)
{
    const turn_back_case& c = GetParam();
    target_at(c.x, c.z);
    g_wr32(HUMAN + 1772, uint32_t(c.y));
    g_wr8(CAR + 1, c.mode);
    g_wr16(CAR + 1120, uint16_t(c.receding)); // one tick more this frame
    g_wr16(CAR + 1296, 100);
    g_wr16(CAR + 1134, uint16_t(c.cls));
    run();
    EXPECT_EQ(log.starting(kit::call_line("ai_set_segment_speed", {CAR, 0})).size(), c.turns) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Ai, TurnBack,
                         testing::Values(turn_back_case{"mode 0", 0, 0, -5000, 0, 100, 1, 1},
                                         turn_back_case{"mode 1", 1, 0, -5000, 0, 100, 1, 1},
                                         turn_back_case{"mode 2", 2, 0, -5000, 0, 100, 1, 0},
                                         turn_back_case{"mode 3", 3, 0, -5000, 0, 100, 1, 0},
                                         turn_back_case{"receding 100, not above", 1, 0, -5000, 0, 99, 1, 0},
                                         turn_back_case{"class 0", 1, 0, -5000, 0, 100, 0, 0},
                                         turn_back_case{"target to the side", 1, 5000, 0, 0, 100, 1, 0},
                                         turn_back_case{"target 159 above", 1, 0, -5000, 159, 100, 1, 1},
                                         turn_back_case{"target 160 above", 1, 0, -5000, 160, 100, 1, 0}));

// The control bytes have the last word on the inputs: [11] drops the steering
// (and control byte [6] follows it), [13] brakes and drops throttle and
// reverse, [18] drops throttle and reverse, [29] drops turbo and throttle
// before the exhaust is decided. The car chases a target 321 away at speed 0,
// so its throttle is set; reverse, turbo and left are set beforehand.
struct final_case {
    int control;
    uint8_t throttle, brake, reverse, turbo, left, steering, exhaust;
};

class FinalInputs : public AiUpdate, public testing::WithParamInterface<final_case>
{
};

TEST_P(FinalInputs, FollowTheControlBytes)
{
    const final_case& c = GetParam();
    target_at(0, 321);
    g_wr8(CAR + 57, 1);
    g_wr16(CAR + 1342, 200); // three quarters of it above the type's top speed
    g_wr16(CAR + 1286, 100); // freeze countdown
    for (uint32_t in : {14u, 3u, 15u})
        g_wr8(CAR + 64 + in, 1);
    if (c.control >= 0)
        g_wr8(CAR + 104 + uint32_t(c.control), 1);
    run();
    const uint8_t got[7] = {g_rd8(CAR + 64 + 18), g_rd8(CAR + 64 + 19), g_rd8(CAR + 64 + 14), g_rd8(CAR + 64 + 3),
                            g_rd8(CAR + 64 + 15), g_rd8(CAR + 104 + 6), g_rd8(CAR + 104 + 28)};
    const uint8_t want[7] = {c.throttle, c.brake, c.reverse, c.turbo, c.left, c.steering, c.exhaust};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(got[i], want[i]) << "control byte " << c.control << ", value " << i;
}

INSTANTIATE_TEST_SUITE_P(Ai, FinalInputs,
                         testing::Values(final_case{-1, 1, 0, 1, 1, 1, 1, 1}, final_case{13, 0, 1, 0, 1, 1, 1, 1},
                                         final_case{18, 0, 0, 0, 1, 1, 1, 1}, final_case{17, 1, 0, 1, 1, 1, 1, 1},
                                         final_case{29, 0, 0, 1, 0, 1, 1, 0}, final_case{11, 1, 0, 1, 1, 0, 0, 1}));

// A re-aiming car that steers at its aim point turns by the bearing from its
// own position (x +1832, z +1836) to the aim point: next bearing 0, heading
// copy -100 and span 1000 make the turn rate -51 for an aim point 45 degrees
// to the left and +51 for one to the right. The record's word at +5 holds an
// x that would put the aim point on the other side.
struct aim_case {
    const char* what;
    int32_t word5, aim_x;
    int16_t turn_rate;
};

class AimPointSteering : public AiUpdate, public testing::WithParamInterface<aim_case>
{
};

TEST_P(AimPointSteering, TakesTheBearingFromTheCarsPosition)
{
    const aim_case& c = GetParam();
    target_at(0, 30000);
    g_wr32(CAR + 5, uint32_t(c.word5));
    g_wr32(CAR + 1832, 2000);
    g_wr32(CAR + 1836, 0);
    g_wr32(CAR + 1852, 0);
    g_wr32(CAR + 1244, 3000); // the next node straight to the right: a turn of 1024 to make
    g_wr32(CAR + 1248, 0);
    g_wr8(CAR + 1084, 1);
    g_wr8(CAR + 1099, 1);
    g_wr16(CAR + 1150, 0);
    g_wr16(CAR + 1140, -100);
    g_wr16(CAR + 1142, 1000);
    g_wr32(CAR + 1252, uint32_t(c.aim_x));
    g_wr32(CAR + 1256, 1000);
    run();
    EXPECT_EQ(g_rd8(CAR + 1099), 1) << c.what;
    EXPECT_EQ(int16_t(g_rd16(CAR + 1800)), c.turn_rate) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Ai, AimPointSteering,
                         testing::Values(aim_case{"aim point to the left", 0, 1000, -51},
                                         aim_case{"aim point to the right", 4096, 3000, 51}));

// A re-aiming car in a sharp turn, still a quarter turn off its next node,
// brakes into it: input 2 and, with the right key, input 0; the motion byte
// at +1876 is cleared. The car without the sharp turn leaves all three alone.
TEST_F(AiUpdate, ASharpTurnBrakesIntoTheTurnAndClearsTheMotionByte)
{
    for (uint8_t sharp : {1, 0}) {
        target_at(0, 30000);
        g_wr32(CAR + 1832, 2000);
        g_wr32(CAR + 1836, 0);
        g_wr32(CAR + 1852, 0);
        g_wr32(CAR + 1244, 3000); // the next node straight to the right
        g_wr32(CAR + 1248, 0);
        g_wr8(CAR + 1084, 1);
        g_wr8(CAR + 1094, sharp);
        g_wr8(CAR + 1098, 0);
        g_wr16(CAR + 1126, 0);
        g_wr16(CAR + 1138, 0);
        for (uint32_t in : {0u, 2u, 15u, 16u})
            g_wr8(CAR + 64 + in, 0);
        g_wr8(CAR + 1876, 1);
        run();
        EXPECT_EQ(g_rd8(CAR + 64 + 2), sharp) << int(sharp);
        EXPECT_EQ(g_rd8(CAR + 64 + 16), 1) << int(sharp);
        EXPECT_EQ(g_rd8(CAR + 64 + 0), sharp) << int(sharp);
        EXPECT_EQ(g_rd8(CAR + 1876), sharp ? 0 : 1) << int(sharp);
    }
}

// A boss car that lands from its jump away from nodes 112 and 117 fires once
// its fire timer is above 120: weapon 6, or 2 when the target is nearer than
// 4000 and the draw is odd; fire input 1, both timers cleared, the boss
// weapon update run.
struct landing_case {
    const char* what;
    int32_t distance;
    uint32_t draw;
    int16_t fire_timer;
    uint8_t fires, choice;
};

class BossLanding : public AiUpdate, public testing::WithParamInterface<landing_case>
{
};

TEST_P(BossLanding, FiresByDistanceAndDraw)
{
    const landing_case& c = GetParam();
    g_wr16(CAR + 48, 240);
    g_wr8(CAR + 1106, 1); // jump running, on the ground
    target_at(0, c.distance);
    draws = {c.draw};
    g_wr16(CAR + 2154, uint16_t(c.fire_timer));
    g_wr16(CAR + 2138, 50);
    g_wr8(CAR + 2113, 9);
    run();
    EXPECT_EQ(g_rd8(CAR + 64 + 27), c.fires) << c.what;
    EXPECT_EQ(g_rd8(CAR + 2113), c.choice) << c.what;
    EXPECT_EQ(int16_t(g_rd16(CAR + 2138)), c.fires ? 0 : 50) << c.what;
    EXPECT_EQ(int16_t(g_rd16(CAR + 2154)), c.fires ? 0 : c.fire_timer + 1) << c.what;
    EXPECT_EQ(log.starting(kit::call_line("aiMorrowGastBossUpdate", {CAR, 0})).size(), c.fires) << c.what;
    EXPECT_EQ(g_rd8(CAR + 1107), 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Ai, BossLanding,
                         testing::Values(landing_case{"3999, odd draw", 3999, 1, 121, 1, 2},
                                         landing_case{"4000, odd draw", 4000, 1, 121, 1, 6},
                                         landing_case{"3999, even draw", 3999, 0, 121, 1, 6},
                                         landing_case{"fire timer 120", 3999, 1, 120, 0, 9}));

// The boss car waiting to jump takes off when its goal lies 3201 to 3599
// away: jump A with spin-hit kind 12 at (ticks x 1805 / 100) x 32, jump B
// with kind 13 at (ticks x 570 / 100) x 32, now jumping. Ticks 3 here.
struct take_off_case {
    const char* what;
    uint32_t flag;
    int32_t goal_z;
    std::vector<std::string> spins;
    int16_t speed;
    uint8_t jumping;
};

class BossTakeOff : public AiUpdate, public testing::WithParamInterface<take_off_case>
{
};

TEST_P(BossTakeOff, InsideTheGoalWindowOnly)
{
    const take_off_case& c = GetParam();
    g_wr16(GAME_TICKS60, 3);
    g_wr16(CAR + 48, 240);
    target_at(0, 30000);
    g_wr16(HUMAN + 198, c.flag == 1104 ? 24 : 9); // the target's zone picks the jump
    g_wr16(CAR + 1112, 2);                         // on a jump node, inside its band
    g_wr32(CAR + 1832, -5000);
    g_wr32(CAR + 1836, -7000);
    g_wr32(CAR + 1236, -5000);
    g_wr32(CAR + 1240, -7000 + c.goal_z);
    g_wr16(CAR + 1810, 100);
    run();
    EXPECT_EQ(log.starting("car_spin_hit"), c.spins) << c.what;
    EXPECT_EQ(int16_t(g_rd16(CAR + 1810)), c.speed) << c.what;
    EXPECT_EQ(g_rd8(CAR + c.flag), c.spins.empty() ? 1 : 0) << c.what;
    EXPECT_EQ(g_rd8(CAR + 1106), c.jumping) << c.what;
}

const std::vector<std::string> SPIN_A = {kit::call_line("car_spin_hit", {CAR, 0, 12, 0})},
                               SPIN_B = {kit::call_line("car_spin_hit", {CAR, 0, 13, 0})};

INSTANTIATE_TEST_SUITE_P(Ai, BossTakeOff,
                         testing::Values(take_off_case{"jump A at 3201", 1104, 3201, SPIN_A, 1728, 0},
                                         take_off_case{"jump A at 3599", 1104, 3599, SPIN_A, 1728, 0},
                                         take_off_case{"jump A at 3200", 1104, 3200, {}, 100, 0},
                                         take_off_case{"jump B at 3400", 1105, 3400, SPIN_B, 544, 1},
                                         take_off_case{"jump B at 3600", 1105, 3600, {}, 100, 0}));

// The boss car held against a slower target spins itself free when
// (speed / 32) x 100 / (ticks x 19) is below 30.
struct stuck_case {
    uint16_t ticks;
    int16_t speed;
    size_t spins;
};

class BossStuckSpeed : public AiUpdate, public testing::WithParamInterface<stuck_case>
{
};

TEST_P(BossStuckSpeed, SpinsFreeBelowThirty)
{
    const stuck_case& c = GetParam();
    g_wr16(GAME_TICKS60, c.ticks);
    g_wr16(CAR + 48, 240);
    g_wr32(CAR + 1444, 10);
    for (uint32_t probe : {1552u, 1624u, 1696u, 1768u})
        g_wr16(CAR + probe, 100);
    g_wr16(CAR + 1810, uint16_t(c.speed));
    target_at(0, 100);
    run();
    EXPECT_EQ(log.starting(kit::call_line("car_spin_hit", {CAR, 0, 11, 1})).size(), c.spins)
        << c.ticks << " ticks, speed " << c.speed;
}

INSTANTIATE_TEST_SUITE_P(Ai, BossStuckSpeed,
                         testing::Values(stuck_case{1, 191, 1}, stuck_case{1, 192, 0}, stuck_case{2, 383, 1},
                                         stuck_case{2, 384, 0}, stuck_case{1, -192, 1}));

} // namespace
} // namespace driver_frame_test
