#include "game/cars/car.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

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
