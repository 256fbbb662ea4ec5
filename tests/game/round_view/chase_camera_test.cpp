#include "bind/host_sync.h"
#include "game/round_view/chase_camera.h"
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

int32_t get32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

int16_t get16(const uint8_t* p)
{
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}

void set32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }
void set16(uint8_t* p, int32_t v)
{
    const int16_t w = int16_t(v);
    memcpy(p, &w, 2);
}

int32_t angle_gap(int32_t a, int32_t b)
{
    int32_t d = a - b;
    kx5_angle_wrap32(&d);
    return std::abs(d);
}

constexpr uint32_t MOTION = 1732, AI_MOTION = 1800;

// The chase camera on host copies of a human car and a watched computer car,
// the car at (1000, 2000, 0) facing along y with an upright orientation.
struct ChaseCamera : kit::guest_process {
    std::vector<uint8_t> car = std::vector<uint8_t>(2200), ai = std::vector<uint8_t>(2176);
    uint8_t counter[2] = {}, previous[12] = {}, mount[12] = {}, mount_angles[8] = {};
    int outs = 0, view_sets = 0;
    std::vector<int16_t> out_angles;
    std::vector<int32_t> out_position;
    camera_env env{ai.data(), 0, 0, counter, previous, mount, mount_angles, view_set, view_out, this};

    ChaseCamera()
    {
        write_data(mkgame::game_image());
        host_sync(GAMEPLAY_TABLES_STOP); // the sine and arctangent tables
        for (std::vector<uint8_t>* r : {&car, &ai}) {
            const uint32_t motion = r == &car ? MOTION : AI_MOTION;
            set32(r->data() + motion + 32, 1000);
            set32(r->data() + motion + 36, 2000);
            for (int i = 0; i < 3; i++)
                set32(r->data() + motion + 80 + 16 * uint32_t(i), 4096);
        }
        set16(car.data() + 144, 16);
        car_camera_init(car.data());
        set16(car.data() + CAM_SMOOTHING, 20);
    }
    static void view_set(void* user, const uint8_t*, const uint8_t*) { static_cast<ChaseCamera*>(user)->view_sets++; }
    static void view_out(void* user, const int16_t* angles, const int32_t* position)
    {
        ChaseCamera* c = static_cast<ChaseCamera*>(user);
        c->outs++;
        c->out_angles.assign(angles, angles + 3);
        c->out_position.assign(position, position + 3);
    }
    void camera_at(int32_t x, int32_t y, int32_t z)
    {
        set32(car.data() + CAM_POSITION, x);
        set32(car.data() + CAM_POSITION + 4, y);
        set32(car.data() + CAM_POSITION + 8, z);
    }
    std::vector<int32_t> camera() const
    {
        return {get32(car.data() + CAM_POSITION), get32(car.data() + CAM_POSITION + 4),
                get32(car.data() + CAM_POSITION + 8)};
    }
    int16_t yaw() const { return get16(car.data() + CAM_YAW); }
    int16_t pitch() const { return get16(car.data() + CAM_PITCH); }
    // The angles toward the look-at point stored by the last step.
    void aimed(int16_t* yaw, int16_t* pitch) const
    {
        const int32_t look[3] = {get32(car.data() + CAM_LOOK_AT), get32(car.data() + CAM_LOOK_AT + 4),
                                 get32(car.data() + CAM_LOOK_AT + 8)};
        const std::vector<int32_t> cam = camera();
        aim(look, cam.data(), yaw, pitch);
    }
};

// The camera block of the human car record, pinned whole.
TEST(CameraLayout, TheCameraBlockWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {CAM_SMOOTHING, 4}, {CAM_PITCH, 12}, {CAM_ROLL, 14}, {CAM_YAW, 16}, {CAM_POSITION, 20}, {CAM_TARGET, 44},
        {CAM_LOOK_AT, 56}, {CAM_OFFSET_2, 68}, {CAM_OFFSET_3, 80}, {CAM_OFFSET_1, 92}, {CAM_VARIANT_1, 104},
        {CAM_VARIANT_2, 116}, {CAM_LOOK_OFFSET, 128}, {CAM_SLOW_FOLLOW, 160}, {CAM_STOP_A, 183}, {CAM_STOP_B, 185},
        {CAM_STOP_C, 186}, {CAM_FLOOR_OFF, 166}, {CAM_MODE, 262}, {CAM_SPEED_DIVISOR, 412},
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
    set16(car.data() + CAM_YAW, 123);
    for (auto c : cases) {
        SCOPED_TRACE(int(c.mode));
        car[CAM_MODE] = c.mode;
        env.network = c.network;
        env.watched = c.watched ? ai.data() : nullptr;
        const std::vector<uint8_t> before = car;
        outs = view_sets = 0;
        car_chase_camera(car.data(), &env);
        EXPECT_EQ(car, before);
        EXPECT_EQ(view_sets, 0);
        EXPECT_EQ(outs, 1);
        EXPECT_EQ(out_position, (std::vector<int32_t>{1000, 1000, 300}));
        EXPECT_EQ(out_angles, (std::vector<int16_t>{0, 0, 123}));
    }
    // Mode 4 outside a network game follows.
    car[CAM_MODE] = 4;
    env.network = 0;
    car_chase_camera(car.data(), &env);
    EXPECT_NE(camera(), (std::vector<int32_t>{1000, 1000, 300}));
    EXPECT_EQ(get16(car.data() + CAM_SMOOTHING), 5);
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
        car[CAM_MODE] = c.mode;
        camera_at(1000, 1000, 0);
        set16(car.data() + CAM_YAW, c.yaw);
        set16(car.data() + CAM_PITCH, c.pitch);
        view_sets = 0;
        car_chase_camera(car.data(), &env);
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
    set16(car.data() + MOTION + 52, 2048);
    for (int i = 0; i < 2; i++)
        set32(car.data() + MOTION + 80 + 16 * uint32_t(i), -4096);
    car[CAM_MODE] = 1;
    car[CAM_STOP_A] = 1; // stopped: the target stays where the test puts it
    for (int32_t side : {30, -30}) {
        SCOPED_TRACE(side);
        camera_at(1000 - side, 3000, 200);
        memcpy(car.data() + CAM_TARGET, car.data() + CAM_POSITION, 12);
        int16_t start_yaw, start_pitch;
        {
            const int32_t look[3] = {1000, 2000 - 40, 0}, cam[3] = {1000 - side, 3000, 200};
            aim(look, cam, &start_yaw, &start_pitch);
        }
        // The camera's yaw just across the seam from the target.
        ASSERT_GT(std::abs(start_yaw), 1900);
        set16(car.data() + CAM_YAW, start_yaw > 0 ? -2040 : 2040);
        car_chase_camera(car.data(), &env);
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
    car[CAM_MODE] = 6;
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
        set16(car.data() + CAM_YAW, 0);
        set16(car.data() + CAM_PITCH, c.current);
        car_chase_camera(car.data(), &env);
        EXPECT_EQ(pitch(), c.after);
        EXPECT_EQ(yaw(), 0);
    }
}

TEST_F(ChaseCamera, ACameraOneUnitFromItsTargetSnapsToIt)
{
    car[CAM_MODE] = 2;
    car[CAM_STOP_A] = 1;
    camera_at(5, -1000, 300);
    const int32_t target[3] = {6, -1000, 299};
    memcpy(car.data() + CAM_TARGET, target, 12);
    car_chase_camera(car.data(), &env);
    // Stopped: g starts again from 1, so it is 19 for the step, and the follow counter is cleared.
    EXPECT_EQ(get16(car.data() + CAM_SMOOTHING), 19);
    // x: 19 x 5 + 81 x 6 rounds back to 5, so it snaps; z: 19 x 300 + 81 x 299 moves by itself.
    EXPECT_EQ(camera(), (std::vector<int32_t>{6, -1000, 299}));
    EXPECT_EQ(get16(counter), 0);
    camera_at(6, -1000, 299);
    car[CAM_STOP_A] = 0;
    car_chase_camera(car.data(), &env);
    EXPECT_EQ(get16(counter), 1);
}

TEST_F(ChaseCamera, WatchedCarModeFollowsTheComputerCar)
{
    car[CAM_MODE] = 7;
    set32(ai.data() + AI_MOTION + 32, -5000);
    camera_at(0, 0, 0);
    for (int i = 0; i < 40; i++)
        car_chase_camera(car.data(), &env);
    // Behind and above the computer car by its mode-7 offset.
    const std::vector<int32_t> cam = camera();
    EXPECT_NEAR(cam[0], -5000, 300);
    EXPECT_LT(cam[1], 2000);
    EXPECT_GT(cam[2], 0);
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
        car[CAM_MODE] = 1;
        set16(car.data() + MOTION + 44, c.word44);
        set16(car.data() + MOTION + 46, 0x5555);
        car_chase_camera(car.data(), &env);
        EXPECT_EQ((std::vector<int32_t>{get32(car.data() + CAM_TARGET), get32(car.data() + CAM_TARGET + 4),
                                        get32(car.data() + CAM_TARGET + 8)}),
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
        set16(car.data() + 144, c.type);
        car_camera_init(car.data());
        EXPECT_EQ((std::vector<int32_t>{get32(car.data() + 108), get32(car.data() + 112), get32(car.data() + 120),
                                        get32(car.data() + 124)}),
                  (std::vector<int32_t>{c.v1y, c.v1z, c.v2y, c.v2z}))
            << c.type;
    }
    const int32_t fixed[] = {0, -280, 112, 0, -480, 168, 0, -1200, 800, 0};
    for (uint32_t i = 0; i < 10; i++)
        EXPECT_EQ(get32(car.data() + 68 + 4 * i), fixed[i]) << i;
    EXPECT_EQ(get32(car.data() + 132), 40);
}

} // namespace
} // namespace chase_camera_test
