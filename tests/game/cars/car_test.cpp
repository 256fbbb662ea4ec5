#include "game/cars/car.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace car_test {
namespace {

using CarRecords = kit::guest_process;

// The same field of a human and a computer car, each reached through its own
// layout, lands where the game's other modules read it by offset.
TEST_F(CarRecords, AStatsValueReadsBackThroughEitherLayout)
{
    const uint32_t human = car_human_at(2), ai = car_ai_at(3);
    g_wr32(car_block_at(human, true, CAR_STATS) + car_stats::HEALTH, 120);
    g_wr32(car_block_at(ai, false, CAR_STATS) + car_stats::HEALTH, 120);
    EXPECT_EQ(g_rd32(0x5030a8 + 2 * 2200 + 312 + 160), 120u);
    EXPECT_EQ(g_rd32(0x50760c + 3 * 2176 + 1260 + 160), 120u);
    EXPECT_EQ(g_rd32(car_block_at(human, true, CAR_STATS) + car_stats::HEALTH),
              g_rd32(car_block_at(ai, false, CAR_STATS) + car_stats::HEALTH));
    // Every block sits at a place of its own in each layout.
    for (int b = 0; b < CAR_BLOCKS; b++)
        EXPECT_NE(CAR_PLAYER.at[b], CAR_AI.at[b]) << b;
}

// The records' places and both layout tables, every row.
TEST_F(CarRecords, TheRecordArraysAndLayoutTablesWhole)
{
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(car_human_at(i), 0x5030a8u + 2200u * uint32_t(i)) << i;
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(car_ai_at(i), 0x50760cu + 2176u * uint32_t(i)) << i;
    // motion, control bytes, stats, probes, floor turn bias, free heading, inputs, contact
    const uint32_t human[8] = {1732, 154, 312, 1420, 2028, 155, 204, 540};
    const uint32_t ai[8] = {1800, 104, 1260, 1488, 2096, 1094, 64, 204};
    const uint32_t h = car_human_at(1), a = car_ai_at(2);
    for (int b = 0; b < 8; b++) {
        EXPECT_EQ(car_block_at(h, true, car_block(b)), h + human[b]) << b;
        EXPECT_EQ(car_block_at(a, false, car_block(b)), a + ai[b]) << b;
    }
    EXPECT_EQ(car_weapons_at(true), 2120u);
    EXPECT_EQ(car_weapons_at(false), 2100u);
    EXPECT_EQ(car_shake_at(true), 264u);
    EXPECT_EQ(car_shake_at(false), 152u);
    EXPECT_EQ(CAR_COMBO, 2032u);
}

// The arrays, the record fields outside the blocks, the motion block, the
// stats block and the combo record, pinned whole.
TEST(CarRecordLayout, TheArraysFieldsMotionStatsAndComboWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {CAR_HUMANS, 0x5030a8}, {CAR_HUMAN_SIZE, 2200}, {CAR_HUMANS_MAX, 8}, {CAR_HUMAN_COUNT, 0x5075e0},
        {CAR_AIS, 0x50760c}, {CAR_AI_SIZE, 2176}, {CAR_AIS_MAX, 9}, {CAR_AI_COUNT, 0x50c2b0},
        {CAR_HUMAN_OBJECTS, 0x503088}, {car_type_at(true), 144}, {car_type_at(false), 48}, {CAR_SHAKE_SIZE, 48},
        {CAR_WEAPONS_SIZE, 72}, {WEAPON_FLAME, 68}, {CAR_COMBO_SIZE, 88}, {CAR_PROBES_SIZE, 312},
        {car_field::SLOT, 0}, {car_field::OBJECT_SLOT, 2}, {car_field::AI_INDEX, 4}, {car_field::AI_OBJECT_SLOT, 6},
        {car_field::AI_TARGET_DISTANCE, 40}, {car_field::CAMERA, 12}, {car_field::SPEED_CHANGE, 140},
        {car_field::NEAREST_NODE, 196}, {car_field::SHARED_ZONE, 198}, {car_field::AI_WHEEL_ZONE, 1118},
        {car_field::VIEW_MODE, 262}, {car_field::VIEW_MODE_RETURN, 263}, {car_field::SPAWN_POINT, 520},
        {car_field::SLAM_STATE, 2192}, {car_field::NET_PLAYER, 2196},
        {car_motion::STEERING, 0}, {car_motion::VELOCITY, 8}, {car_motion::RATES, 16}, {car_motion::PREV_VELOCITY, 24},
        {car_motion::POSITION, 32}, {car_motion::BODY_ANGLES, 44}, {car_motion::TRAVEL_ANGLES, 56},
        {car_motion::TRAVEL_RATES, 68}, {car_motion::BODY_MATRIX, 80}, {car_motion::DISPLAY_MATRIX, 128},
        {car_motion::TRAVEL_MATRIX, 176}, {car_motion::PREV_POSITION, 224}, {car_motion::SAVED_HEADING, 244},
        {car_motion::EXTRA_MATRIX, 248},
        {car_stats::PLAYER_CAR, 0}, {car_stats::HEAL_USED, 1}, {car_stats::GRAB_CAPABLE, 2},
        {car_stats::SURFACE_COUNTER, 6}, {car_stats::FPS, 20}, {car_stats::TIMED_COUNT, 26},
        {car_stats::ROLL_COUNT, 32},
        {car_stats::BURN_TIME, 34}, {car_stats::BOUNCE_LIMIT, 52}, {car_stats::HEALTH_BASE, 58},
        {car_stats::CLIMB_LIMIT, 62}, {car_stats::RIDE_HEIGHT, 66}, {car_stats::ROOF_HEIGHT, 70},
        {car_stats::TRACK_WIDTH, 72}, {car_stats::WHEEL_BASE, 74}, {car_stats::TURN_SPEED, 76},
        {car_stats::FRONT_AXLE, 78}, {car_stats::REAR_AXLE, 80}, {car_stats::TOP_SPEED, 82}, {car_stats::TURN_RATE, 96},
        {car_stats::TURN_RATE_SCALED, 98}, {car_stats::LOCK, 100}, {car_stats::LOCK_HALF, 102}, {car_stats::BOOST, 110},
        {car_stats::TURN_RATE_5, 112}, {car_stats::SPEED_PERCENT, 118}, {car_stats::FOLLOW_DAMPING, 122},
        {car_stats::SETUP_REQUEST, 152}, {car_stats::HEALTH, 160}, {car_stats::TOP_UP, 164},
        {car_stats::SPEED_CLASS, 168}, {car_stats::DRAG, 172}, {car_stats::ACCEL, 176},
        {car_stats::TOP_SPEED_TICK, 180},
        {car_stats::ACCEL_10, 184}, {car_stats::SPEED_STEP_TICK, 188}, {car_stats::REVERSE_TICK, 196},
        {car_stats::BRAKE, 200}, {car_stats::TWO_THIRDS_TICK, 204},
        {car_combo::PLAYER, 0}, {car_combo::TAP_COUNT, 44}, {car_combo::TAPS, 48}, {car_combo::ACTIVE, 84},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(CarRecords, EveryBlockLiesInsideItsRecord)
{
    const uint32_t sizes[CAR_BLOCKS] = {CAR_MOTION_SIZE, 41, CAR_STATS_SIZE, CAR_PROBES_SIZE, 2, 1, 37, CAR_CONTACT_SIZE};
    for (bool human : {true, false})
        for (int b = 0; b < CAR_BLOCKS; b++)
            EXPECT_LE(car_layout_of(human).at[b] + sizes[b], car_record_size(human)) << human << " " << b;
    EXPECT_LE(CAR_COMBO + CAR_COMBO_SIZE, CAR_HUMAN_SIZE);
    EXPECT_LE(car_weapons_at(true) + CAR_WEAPONS_SIZE, CAR_HUMAN_SIZE);
    EXPECT_LE(car_weapons_at(false) + CAR_WEAPONS_SIZE, CAR_AI_SIZE);
    // The eight human cars end before their count, the nine computer cars before theirs.
    EXPECT_LE(car_human_at(CAR_HUMANS_MAX), CAR_HUMAN_COUNT);
    EXPECT_LE(car_ai_at(CAR_AIS_MAX), CAR_AI_COUNT);
}

} // namespace
} // namespace car_test
