// Car parts turned by speed and switch rows stepped by distance, through the
// binding, the rotation and the choice step recording stand-ins.
#include "game/combat/car_parts.h"

#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_a();

namespace car_parts_test {
namespace {

using namespace car_parts;
using lines = std::vector<std::string>;
using kit::call_line;
constexpr uint32_t SPIN = 0x453538, PART = 0x600000;

void spin(uint32_t type, int32_t speed)
{
    const uint32_t w[2] = {type, uint32_t(speed)};
    rt_call(SPIN, w, 2);
}

struct CarParts : kit::guest_process {
    kit::call_log log;
    CarParts()
    {
        bind({rt_bind_combat_a});
        // Called as the car update calls it, from below a frame of its own, so a
        // write past the matrix's 48 bytes stops the test build at its pop.
        rt_frame_push(16);
        kit::stand_in(log, {gf::x_rotation_matrix, gf::scene_choice_step});
        // The rotation writes a recognisable matrix over the identity it is given.
        log.answer = [](const std::string& name, const std::vector<uint32_t>& w) {
            if (name == "48c50c") {
                const uint32_t identity[12] = {4095, 0, 0, 0, 4095, 0, 0, 0, 4095, 0, 0, 0};
                for (uint32_t k = 0; k < 12; k++)
                    EXPECT_EQ(g_rd32(w[1] + 4 * k), identity[k]) << k;
                for (uint32_t k = 0; k < 9; k++)
                    g_wr32(w[1] + 4 * k, 100 + k);
            }
            return 0u;
        };
    }
};

// The five part tables, the movement accumulators, the step rules and the
// game calls, pinned whole.
TEST(CarPartsLayout, TheTablesAndStepsWhole)
{
    const spinner rows[] = {
        {32, 0x502820, 0x502834, 4}, {176, 0x502830, 0x502844, 2}, {192, 0x502828, 0x50284c, 4},
        {224, 0x502824, 0x50285c, 6}, {240, 0x50282c, 0x502874, 4},
    };
    ASSERT_EQ(std::size(SPINNERS), std::size(rows));
    for (size_t i = 0; i < std::size(rows); i++) {
        EXPECT_EQ(SPINNERS[i].type, rows[i].type) << i;
        EXPECT_EQ(SPINNERS[i].angle, rows[i].angle) << i;
        EXPECT_EQ(SPINNERS[i].parts, rows[i].parts) << i;
        EXPECT_EQ(SPINNERS[i].count, rows[i].count) << i;
    }
    const std::pair<int64_t, int64_t> fields[] = {
        {MOVEMENT, 0x502884}, {LAST_STEPPING_TYPE, 240}, {SPEED_PER_ANGLE, 7}, {STEP_DISTANCE, 320},
        {gf::x_rotation_matrix, 0x48c50c}, {gf::scene_choice_step, 0x47070c}, {MATRIX_FRAME, 48},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(CarParts, RegisteredPartsTurnBySpeedOverSeven)
{
    g_wr32(0x50285c, PART + 128);
    g_wr32(0x50285c + 4, PART);
    g_wr32(0x50285c + 20, PART + 64);
    spin(224, 6);
    spin(224, -6);
    EXPECT_EQ(g_rd32(0x502824), 0u);
    EXPECT_EQ(log.starting("48c50c(0,").size(), 2u);
    log.lines.clear();
    spin(224, -15);
    spin(224, 70);
    EXPECT_EQ(int32_t(g_rd32(0x502824)), 8);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].rfind("48c50c(2,", 0), 0u);
    EXPECT_EQ(log.lines[1].rfind("48c50c(fffffff8,", 0), 0u);
    for (uint32_t part : {PART + 128, PART, PART + 64}) {
        EXPECT_EQ(g_rd32(part + 4), 100u);
        EXPECT_EQ(g_rd32(part + 36), 108u);
        EXPECT_EQ(g_rd32(part + 40), 0u);
    }
    EXPECT_TRUE(log.starting("47070c").empty());
}

TEST_F(CarParts, OtherTypesStepTheirRowPastThreeHundredTwenty)
{
    spin(48, 300);
    spin(48, -20);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(g_rd32(MOVEMENT + 4 * 3), 320u);
    spin(48, -1);
    EXPECT_EQ(log.lines, lines{call_line("47070c", {3, uint32_t(-1)})});
    EXPECT_EQ(g_rd32(MOVEMENT + 4 * 3), 0u);
    spin(48, 321);
    EXPECT_EQ(log.lines.back(), call_line("47070c", {3, 321}));
    // Types above the boss's do nothing.
    log.lines.clear();
    spin(241, 1000);
    spin(256, 1000);
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
} // namespace car_parts_test
