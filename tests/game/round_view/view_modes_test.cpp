#include "game/round_view/view_modes.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_gameplay2();

namespace view_modes_test {
namespace
{

constexpr uint32_t CAR = 0x5030a8, WATCHED = 0x50760c;

// Returns seven numbers: the 32-bit position x, y, z, then the four 16-bit angles with their sign
// kept.
std::vector<int32_t> camera()
{
    std::vector<int32_t> v;
    for (uint32_t i = 0; i < 3; i++)
        v.push_back(int32_t(g_rd32(CAR + HC_CAM_POSITION + 4 * i)));
    for (uint32_t i = 0; i < 4; i++)
        v.push_back(int16_t(g_rd16(CAR + HC_CAM_ANGLES + 2 * i)));
    return v;
}

// car_set_view_mode through its binding on a car in slot 3 at (100, 200, 300)
// heading 777, its camera at (1, 2, 3) with angles (11, 22, 33, 44).
struct ViewMode : kit::guest_process {
    kit::call_log log;
    // Zero stands for no computer car being watched; a test sets it before the call.
    uint32_t watched = WATCHED;

    ViewMode()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay2});
        const std::pair<uint32_t, const char*> doubles[] = {{0x45b1e8, "spawn_point_set"},
                                                            {0x45b0a0, "carsys_ai_watched"},
                                                            {0x494d34, "view_set_cam_pos"},
                                                            {0x494cdc, "view_set_cam_angles"}};
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "spawn_point_set") {
                // The origin and level angles, each in a frame of its own.
                for (uint32_t i = 0; i < 12; i++)
                    EXPECT_EQ(g_rd8(w[1] + i), 0);
                for (uint32_t i = 0; i < 6; i++)
                    EXPECT_EQ(g_rd8(w[2] + i), 0);
            }
            return name == "carsys_ai_watched" ? watched : 0;
        };
        g_wr16(CAR + HC_SLOT, 3);
        const int32_t at[3] = {100, 200, 300}, watched_at[3] = {-5, -6, -7};
        g_write(CAR + HC_POSITION, at, 12);
        g_write(WATCHED + AC_POSITION, watched_at, 12);
        g_wr16(CAR + HC_HEADING, 777);
    }
    void set(uint8_t current, int8_t mode)
    {
        const int32_t cam[3] = {1, 2, 3};
        const int16_t angles[4] = {11, 22, 33, 44};
        g_write(CAR + HC_CAM_POSITION, cam, 12);
        g_write(CAR + HC_CAM_ANGLES, angles, 8);
        g_wr8(CAR + HC_VIEW_MODE, current);
        // 0x55 is a marker: finding it afterwards means the request byte was not written.
        g_wr8(CAR + HC_VIEW_REQUEST, 0x55);
        log.lines.clear();
        // The mode is the low byte of the argument, and 0x77 above it shows that the upper bits
        // are ignored. Mode -1, for example, is passed as 0x77ff.
        const uint32_t w[2] = {CAR, uint32_t(uint8_t(mode)) | 0x7700};
        rt_call(0x4225a0, w, 2);
    }
};

// The car fields of the camera and the view, pinned whole.
TEST(ViewModeLayout, TheCarFieldsWhole)
{
    // The four angles of two bytes each start at 12 and end at 20, exactly where the camera
    // position begins.
    const std::pair<int64_t, int64_t> fields[] = {
        {HC_SLOT, 0}, {HC_CAM_ANGLES, 12}, {HC_CAM_POSITION, 20}, {HC_VIEW_MODE, 262}, {HC_VIEW_REQUEST, 263},
        {HC_POSITION, 1764}, {HC_HEADING, 1784}, {AC_POSITION, 1832},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(ViewMode, EachModeReseedsTheCamera)
{
    // The four possible outcomes. A reset moves the camera to the car and sets the first three
    // angles to 0, 0 and the car's heading, but leaves the fourth at 44. The two others that move
    // it change the position and no angle.
    const std::vector<int32_t> stays = {1, 2, 3, 11, 22, 33, 44}, on_car = {100, 200, 300, 11, 22, 33, 44},
                               reset = {100, 200, 300, 0, 0, 777, 44}, on_watched = {-5, -6, -7, 11, 22, 33, 44};
    // Modes 2, 3 and 4 move the camera when requested again while already current; coming from the
    // other modes listed, they leave it alone. Out-of-range modes such as 100 and -1 reset it like
    // mode 1.
    const struct {
        uint8_t current;
        int8_t mode;
        uint32_t watched;
        const std::vector<int32_t>& camera;
    } cases[] = {
        {2, 2, WATCHED, reset},      {1, 2, WATCHED, stays},
        {0, 1, WATCHED, reset},      {5, 0, WATCHED, reset},
        {3, 3, WATCHED, on_car},     {1, 3, WATCHED, stays},
        {4, 4, WATCHED, on_car},     {3, 4, WATCHED, stays},
        {0, 5, WATCHED, reset},      {0, 6, WATCHED, reset},
        {0, 7, WATCHED, on_watched}, {7, 7, 0, stays}, // no computer car watched: the camera stays where it is
        {0, 8, WATCHED, reset},      {1, 100, WATCHED, reset},
        {3, -1, WATCHED, reset},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " to " + std::to_string(c.mode));
        watched = c.watched;
        set(c.current, c.mode);
        EXPECT_EQ(camera(), c.camera);
        EXPECT_EQ(int8_t(g_rd8(CAR + HC_VIEW_MODE)), c.mode);
        // The comparison is signed, so -1 counts as at most 4 and is stored as 0xff, while 5 and
        // above leave the marker.
        EXPECT_EQ(g_rd8(CAR + HC_VIEW_REQUEST), c.mode <= 4 ? uint8_t(c.mode) : 0x55);
        // The spawn point is set for modes up to 7, -1 included, and not for 8 or 100.
        EXPECT_EQ(log.starting("spawn_point_set(0,").size(), c.mode <= 7 ? 1u : 0u);
        // The engine's view of the car's slot gets the camera where it lies.
        const std::vector<std::string> out = {kit::call_line("view_set_cam_pos", {CAR + HC_CAM_POSITION, 3}),
                                              kit::call_line("view_set_cam_angles", {CAR + HC_CAM_ANGLES, 3})};
        // The last two calls are compared, position before angles, so a spawn point or watched car
        // call may come earlier in the log.
        EXPECT_EQ(std::vector<std::string>(log.lines.end() - 2, log.lines.end()), out);
    }
}

} // namespace
} // namespace view_modes_test
