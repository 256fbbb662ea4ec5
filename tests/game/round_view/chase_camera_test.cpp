#include "bind/host_sync.h"
#include "game/cars/car_record.h"
#include "game/round_view/chase_camera.h"
#include "host/runtime/guest_mem.h"
#include "host/gamelib/kx5math.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace chase_camera_test {
namespace
{

int32_t get32(uint32_t a) { return int32_t(g_rd32(a)); }
int16_t get16(uint32_t a) { return int16_t(g_rd16(a)); }
void set32(uint32_t a, int32_t v) { g_wr32(a, uint32_t(v)); }
void set16(uint32_t a, int32_t v) { g_wr16(a, uint16_t(v)); }

std::vector<uint8_t> bytes(uint32_t a, uint32_t n)
{
    std::vector<uint8_t> v(n);
    g_read(a, v.data(), n);
    return v;
}

int32_t angle_gap(int32_t a, int32_t b)
{
    int32_t d = a - b;
    kx5_angle_wrap32(&d);
    return std::abs(d);
}

constexpr uint32_t MOTION = 1732, AI_MOTION = 1800;
// A human car and a watched computer car in guest memory, and the camera's words.
constexpr uint32_t CAR = 0x2000000, AI = 0x2001000, COUNTER = 0x2002000, PREVIOUS = 0x2002010, MOUNT = 0x2002020,
                   MOUNT_ANGLES = 0x2002030;
// Fields of the human car's camera block.
constexpr uint32_t SMOOTHING = 4, PITCH = 12, YAW = 16, POSITION = 20, TARGET = 44, LOOK_AT = 56, STOP_A = 183,
                   VIEW_MODE = 262;

// The chase camera on a human car and a watched computer car, the car at
// (1000, 2000, 0) facing along y with an upright orientation.
struct ChaseCamera : kit::guest_process {
    int outs = 0, view_sets = 0;
    std::vector<int16_t> out_angles;
    std::vector<int32_t> out_position;
    camera_env env{AI, 0, 0, COUNTER, PREVIOUS, MOUNT, MOUNT_ANGLES, view_set, view_out, this};

    ChaseCamera()
    {
        write_data(mkgame::game_image());
        host_sync(GAMEPLAY_TABLES_STOP); // the sine and arctangent tables
        for (uint32_t motion : {CAR + MOTION, AI + AI_MOTION}) {
            set32(motion + 32, 1000);
            set32(motion + 36, 2000);
            for (int i = 0; i < 3; i++)
                set32(motion + 80 + 16 * uint32_t(i), 4096);
        }
        set16(CAR + 144, 16);
        car_camera_init(CAR);
        set16(CAR + SMOOTHING, 20);
    }
    static void view_set(void* user, uint32_t, uint32_t) { static_cast<ChaseCamera*>(user)->view_sets++; }
    static void view_out(void* user, uint32_t angles, const int32_t* position)
    {
        ChaseCamera* c = static_cast<ChaseCamera*>(user);
        c->outs++;
        c->out_angles = {get16(angles), get16(angles + 2), get16(angles + 4)};
        c->out_position.assign(position, position + 3);
    }
    void camera_at(int32_t x, int32_t y, int32_t z)
    {
        set32(CAR + POSITION, x);
        set32(CAR + POSITION + 4, y);
        set32(CAR + POSITION + 8, z);
    }
    std::vector<int32_t> camera() const
    {
        return {get32(CAR + POSITION), get32(CAR + POSITION + 4),
                get32(CAR + POSITION + 8)};
    }
    int16_t yaw() const { return get16(CAR + YAW); }
    int16_t pitch() const { return get16(CAR + PITCH); }
    // The angles toward the look-at point stored by the last step.
    void aimed(int16_t* yaw, int16_t* pitch) const
    {
        const int32_t look[3] = {get32(CAR + LOOK_AT), get32(CAR + LOOK_AT + 4),
                                 get32(CAR + LOOK_AT + 8)};
        const std::vector<int32_t> cam = camera();
        aim(look, cam.data(), yaw, pitch);
    }
};

// The camera block of the human car record, pinned whole.
TEST(CameraLayout, TheCameraBlockWhole)
{
    const human_car h{0};
    const car_record c = h;
    const std::pair<int64_t, int64_t> fields[] = {
        {h.camera_smoothing().address(), 4}, {h.camera_pitch().address(), 12}, {h.camera_roll().address(), 14},
        {h.camera_heading().address(), 16}, {h.camera_position().address(), 20}, {h.camera_target().address(), 44},
        {h.camera_look_at().address(), 56}, {h.camera_offsets().address(), 68},
        {h.camera_offset_modes_2_7().address(), 68}, {h.camera_offset_mode_3().address(), 80},
        {h.camera_offset_modes_1_4().address(), 92}, {h.camera_offset_variant_1().address(), 104},
        {h.camera_offset_variant_2().address(), 116}, {h.camera_look_offset().address(), 128},
        {c.controls().steered().address(), 160}, {c.controls().inputs_blocked().address(), 183},
        {c.controls().below_floor().address(), 185}, {c.controls().pitch_flip().address(), 186},
        {c.controls().all_wheels_airborne().address(), 166}, {h.view_mode().address(), 262},
        {c.stats().lock().address(), 412},
        // The watched computer car's state byte and the stats words its offset takes.
        {car_record{0, false}.controls().below_floor().address(), 135},
        {car_record{0, false}.stats().ride_height().address(), 1326},
        {car_record{0, false}.stats().roof_height().address(), 1330},
        {car_record{0, false}.stats().rear_axle().address(), 1340},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(ChaseCamera, ModesThatLeaveTheCameraAlone)
{
    const struct {
        uint8_t mode;
        int32_t network;
        bool watched;
    } cases[] = {{0, 0, true}, {8, 0, true}, {200, 0, true}, {4, 1, true}, {5, 0, false}, {7, 0, false}};
    camera_at(1000, 1000, 300);
    set16(CAR + YAW, 123);
    for (auto c : cases) {
        SCOPED_TRACE(int(c.mode));
        g_wr8(CAR + VIEW_MODE, c.mode);
        env.network = c.network;
        env.watched = c.watched ? AI : 0;
        const std::vector<uint8_t> before = bytes(CAR, 2200);
        outs = view_sets = 0;
        car_chase_camera(CAR, &env);
        EXPECT_EQ(bytes(CAR, 2200), before);
        EXPECT_EQ(view_sets, 0);
        EXPECT_EQ(outs, 1);
        EXPECT_EQ(out_position, (std::vector<int32_t>{1000, 1000, 300}));
        EXPECT_EQ(out_angles, (std::vector<int16_t>{0, 0, 123}));
    }
    // Mode 4 outside a network game follows.
    g_wr8(CAR + VIEW_MODE, 4);
    env.network = 0;
    car_chase_camera(CAR, &env);
    EXPECT_NE(camera(), (std::vector<int32_t>{1000, 1000, 300}));
    EXPECT_EQ(get16(CAR + SMOOTHING), 5);
}

TEST_F(ChaseCamera, MountedModesJumpBeyond512AndBlendWithin)
{
    // The camera 1000 behind the car looks straight at it: aimed yaw and pitch 0.
    const struct {
        uint8_t mode;
        int16_t yaw, pitch;
        int16_t yaw_after, pitch_after;
    } cases[] = {{6, 600, 100, 0, 0},      {6, -513, 100, 0, 0}, {6, 500, 100, 45, 9},
                 {6, -512, -100, -46, -9}, {5, 600, 100, 0, 0},  {5, 300, 50, 27, 4}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.yaw));
        g_wr8(CAR + VIEW_MODE, c.mode);
        camera_at(1000, 1000, 0);
        set16(CAR + YAW, c.yaw);
        set16(CAR + PITCH, c.pitch);
        view_sets = 0;
        car_chase_camera(CAR, &env);
        int16_t yaw, pitch;
        aimed(&yaw, &pitch);
        ASSERT_EQ(yaw, 0);
        ASSERT_EQ(pitch, 0);
        EXPECT_EQ(this->yaw(), c.yaw_after);
        EXPECT_EQ(this->pitch(), c.pitch_after);
        EXPECT_EQ(camera(), (std::vector<int32_t>{1000, 1000, 0}));
        EXPECT_EQ(view_sets, 1);
    }
}

// The car turned about, the camera ahead of it on the +y side, looking back
// across the seam of the yaw.
TEST_F(ChaseCamera, YawAcrossTheSeamBlendsTheShortWay)
{
    set16(CAR + MOTION + 52, 2048);
    for (int i = 0; i < 2; i++)
        set32(CAR + MOTION + 80 + 16 * uint32_t(i), -4096);
    g_wr8(CAR + VIEW_MODE, 1);
    g_wr8(CAR + STOP_A, 1); // stopped: the target stays where the test puts it
    for (int32_t side : {30, -30}) {
        SCOPED_TRACE(side);
        camera_at(1000 - side, 3000, 200);
        g_move(CAR + TARGET, CAR + POSITION, 12);
        int16_t start_yaw, start_pitch;
        {
            const int32_t look[3] = {1000, 2000 - 40, 0}, cam[3] = {1000 - side, 3000, 200};
            aim(look, cam, &start_yaw, &start_pitch);
        }
        // The camera's yaw just across the seam from the target.
        ASSERT_GT(std::abs(start_yaw), 1900);
        set16(CAR + YAW, start_yaw > 0 ? -2040 : 2040);
        car_chase_camera(CAR, &env);
        EXPECT_EQ(camera(), (std::vector<int32_t>{1000 - side, 3000, 200}));
        int16_t yaw, pitch;
        aimed(&yaw, &pitch);
        EXPECT_EQ(yaw, start_yaw);
        EXPECT_LE(angle_gap(this->yaw(), yaw), 30);
        EXPECT_GT(std::abs(this->yaw()), 1900);
    }
}

// Straight above or below the car, the pitch target near a quarter turn: the
// current pitch is taken a turn nearer only when the two lie beyond +-1023.
TEST_F(ChaseCamera, MountedPitchCrossesTheSeamOnlyBeyond1023)
{
    g_wr8(CAR + VIEW_MODE, 6);
    const struct {
        int16_t target, current, after;
    } cases[] = {{1024, -1024, 1208}, {1024, -1023, 839},  {1023, -1500, 795},
                 {-1024, 1024, -1208}, {-1024, 1023, -839}, {-1023, 1500, -795}};
    const int32_t look[3] = {1000, 2000, 0};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " " + std::to_string(c.current));
        const int32_t up = c.target > 0 ? 5000 : -5000;
        int32_t back = 0;
        for (; back < 400; back++) {
            const int32_t cam[3] = {1000, 2000 - back, up};
            int16_t yaw, pitch;
            aim(look, cam, &yaw, &pitch);
            if (-pitch == c.target)
                break;
        }
        ASSERT_LT(back, 400);
        camera_at(1000, 2000 - back, up);
        set16(CAR + YAW, 0);
        set16(CAR + PITCH, c.current);
        car_chase_camera(CAR, &env);
        EXPECT_EQ(pitch(), c.after);
        EXPECT_EQ(yaw(), 0);
    }
}

// With the slow-follow flag (+160) set and the car's first motion word small against the speed divisor
// (+412), the smoothing settles at 1 at once; else it stays at 20. The bytes and words beside them are set
// so that a read one off or of another width shows.
TEST_F(ChaseCamera, SlowFollowTakesTheFirstMotionWordAgainstTheDivisor)
{
    const struct {
        uint8_t flag;
        int16_t word, divisor, g;
    } cases[] = {{0, 0, 100, 20},  {1, 0, 100, 1},  {1, 39, 100, 1}, {1, -39, 100, 1},
                 {1, 40, 100, 20}, {1, -40, 100, 20}, {1, 0, 0, 20},  {1, 11, 30, 1}};
    g_wr8(CAR + 159, 1);
    g_wr8(CAR + 161, 1);
    set16(CAR + MOTION + 2, 0x7777);
    set16(CAR + 410, 0x5555);
    set16(CAR + 414, 0x5555);
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.flag) + " " + std::to_string(c.word) + " " + std::to_string(c.divisor));
        g_wr8(CAR + VIEW_MODE, 1);
        g_wr8(CAR + 160, c.flag);
        set16(CAR + MOTION, c.word);
        set16(CAR + 412, c.divisor);
        set16(CAR + SMOOTHING, 20);
        car_chase_camera(CAR, &env);
        EXPECT_EQ(get16(CAR + SMOOTHING), c.g);
    }
}

// Stopped (the target stays where the test puts it) behind the car, looking straight at its look-at point
// (0, 40, 0) ahead of it: yaw target 0, pitch target -227. The yaw blends at 95 %, the pitch at 99 %, and
// the roll is cleared.
TEST_F(ChaseCamera, AStoppedCameraBlendsItsAnglesAndClearsTheRoll)
{
    g_wr8(CAR + VIEW_MODE, 1);
    g_wr8(CAR + STOP_A, 1);
    camera_at(1000, 1040, 0);
    g_move(CAR + TARGET, CAR + POSITION, 12);
    set16(CAR + YAW, 1000);
    set16(CAR + PITCH, 0);
    set16(CAR + 14, 77);
    car_chase_camera(CAR, &env);
    EXPECT_EQ(camera(), (std::vector<int32_t>{1000, 1040, 0}));
    EXPECT_EQ(yaw(), 50);     // (0 x 95 + 1000 x 5) / 100
    EXPECT_EQ(pitch(), -224); // (-227 x 99 + 0) / 100
    EXPECT_EQ(get16(CAR + 14), 0);
}

// A camera that would sit less than 40 in front of the car's tail is put 40 behind it, along the car.
TEST_F(ChaseCamera, TheCameraNeverSitsAheadOfTheTail)
{
    g_wr8(CAR + VIEW_MODE, 1);
    g_wr8(CAR + STOP_A, 1);
    camera_at(1000, 2100, 0);
    g_move(CAR + TARGET, CAR + POSITION, 12);
    car_chase_camera(CAR, &env);
    EXPECT_EQ(camera(), (std::vector<int32_t>{1000, 1960, 0}));
}

// Following, the camera is first carried by the car's speed / 32 along the car (32767 / 32 = 1023), then
// smoothed toward the target (1000, 800, 800) it starts on: 800 + 1023 x 20 / 100.
TEST_F(ChaseCamera, TheCameraIsCarriedByTheCarsSpeed)
{
    g_wr8(CAR + VIEW_MODE, 1);
    set16(CAR + MOTION + 10, 32767);
    camera_at(1000, 800, 800);
    car_chase_camera(CAR, &env);
    EXPECT_EQ(camera(), (std::vector<int32_t>{1000, 1004, 800}));
}

// Each step writes the camera's triples and the previous position, three words each, and nothing after them.
TEST_F(ChaseCamera, OnlyTheThreeWordsOfEachPositionAreWritten)
{
    g_wr8(CAR + VIEW_MODE, 1);
    set32(PREVIOUS + 12, 0x5a5a5a5a);
    set32(CAR + 32, 0x5a5a5a5a);
    camera_at(1000, 1000, 300);
    car_chase_camera(CAR, &env);
    EXPECT_EQ((std::vector<int32_t>{get32(PREVIOUS), get32(PREVIOUS + 4), get32(PREVIOUS + 8)}),
              (std::vector<int32_t>{1000, 1000, 300}));
    EXPECT_EQ(uint32_t(get32(PREVIOUS + 12)), 0x5a5a5a5au);
    EXPECT_EQ(uint32_t(get32(CAR + 32)), 0x5a5a5a5au);
}

TEST_F(ChaseCamera, ACameraOneUnitFromItsTargetSnapsToIt)
{
    g_wr8(CAR + VIEW_MODE, 2);
    g_wr8(CAR + STOP_A, 1);
    camera_at(5, -1000, 300);
    const int32_t target[3] = {6, -1000, 299};
    g_write(CAR + TARGET, target, 12);
    car_chase_camera(CAR, &env);
    // Stopped: g starts again from 1, so it is 19 for the step, and the follow counter is cleared.
    EXPECT_EQ(get16(CAR + SMOOTHING), 19);
    // x: 19 x 5 + 81 x 6 rounds back to 5, so it snaps; z: 19 x 300 + 81 x 299 moves by itself.
    EXPECT_EQ(camera(), (std::vector<int32_t>{6, -1000, 299}));
    EXPECT_EQ(get16(COUNTER), 0);
    camera_at(6, -1000, 299);
    g_wr8(CAR + STOP_A, 0);
    car_chase_camera(CAR, &env);
    EXPECT_EQ(get16(COUNTER), 1);
}

TEST_F(ChaseCamera, WatchedCarModeFollowsTheComputerCar)
{
    g_wr8(CAR + VIEW_MODE, 7);
    set32(AI + AI_MOTION + 32, -5000);
    camera_at(0, 0, 0);
    for (int i = 0; i < 40; i++)
        car_chase_camera(CAR, &env);
    // Behind and above the computer car by its mode-7 offset.
    const std::vector<int32_t> cam = camera();
    EXPECT_NEAR(cam[0], -5000, 300);
    EXPECT_LT(cam[1], 2000);
    EXPECT_GT(cam[2], 0);
}

// Mode 7 adds the watched car's stats words to its offset (0, -280, 112): +1340 to the forward part, +1330
// and +1326 to the height; the words beside them are set so that another word read shows.
TEST_F(ChaseCamera, WatchedCarModeAddsTheComputerCarsStatsToTheOffset)
{
    g_wr8(CAR + VIEW_MODE, 7);
    for (uint32_t at : {1324u, 1328u, 1332u, 1338u, 1342u})
        set16(AI + at, 0x4000);
    set16(AI + 1326, 10);
    set16(AI + 1330, 20);
    set16(AI + 1340, 30);
    car_chase_camera(CAR, &env);
    EXPECT_EQ((std::vector<int32_t>{get32(CAR + TARGET), get32(CAR + TARGET + 4), get32(CAR + TARGET + 8)}),
              (std::vector<int32_t>{1000, 2000 - 280 + 30, 112 + 20 + 10}));
}

// The chase target turns the mode's table offset (modes 1 and 4: 0, -1200, 800) by the car's heading and a
// pitch of a third of its motion word +44, then adds the car's position (1000, 2000, 0).
TEST_F(ChaseCamera, TheTargetTiltsByAThirdOfTheMotionWord44)
{
    const struct {
        int16_t word44;
        int32_t x, y, z;
    } cases[] = {{0, 1000, 800, 800}, {3072, 1000, 2800, 1200}, {-3072, 1000, 1200, -1200}};
    for (auto c : cases) {
        SCOPED_TRACE(c.word44);
        g_wr8(CAR + VIEW_MODE, 1);
        set16(CAR + MOTION + 44, c.word44);
        set16(CAR + MOTION + 46, 0x5555);
        car_chase_camera(CAR, &env);
        EXPECT_EQ((std::vector<int32_t>{get32(CAR + TARGET), get32(CAR + TARGET + 4),
                                        get32(CAR + TARGET + 8)}),
                  (std::vector<int32_t>{c.x, c.y, c.z}));
    }
}

TEST_F(ChaseCamera, InitOffsetsByCarType)
{
    const struct {
        int16_t type;
        int32_t v1y, v1z, v2y, v2z;
    } cases[] = {{16, -176, 80, -240, 80}, {176, -192, 160, -400, 120}, {224, -192, 160, -400, 120},
                 {32, -176, 80, -224, 72}, {96, -176, 80, -224, 72},    {192, -176, 80, -224, 72},
                 {240, -176, 80, -240, 80}};
    for (auto c : cases) {
        set16(CAR + 144, c.type);
        car_camera_init(CAR);
        EXPECT_EQ((std::vector<int32_t>{get32(CAR + 108), get32(CAR + 112), get32(CAR + 120),
                                        get32(CAR + 124)}),
                  (std::vector<int32_t>{c.v1y, c.v1z, c.v2y, c.v2z}))
            << c.type;
    }
    const int32_t fixed[] = {0, -280, 112, 0, -480, 168, 0, -1200, 800, 0};
    for (uint32_t i = 0; i < 10; i++)
        EXPECT_EQ(get32(CAR + 68 + 4 * i), fixed[i]) << i;
    EXPECT_EQ(get32(CAR + 132), 40);
}

} // namespace
} // namespace chase_camera_test
