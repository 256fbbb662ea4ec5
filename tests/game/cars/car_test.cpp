/*
 * Pins where car data sits in guest memory, for two record layouts: human cars and computer cars.
 * Addresses come from an array base plus index times record size, then a block offset chosen by
 * the human flag, then a field offset inside the block. Each expectation sets what the helpers and
 * views compute against a literal number, so a shifted constant shows up as a failed row. The
 * tests share no results. The first one writes guest memory and reads it back, while the others
 * compare computed addresses, sizes and offsets.
 */
#include "game/cars/ai_car.h"
#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/object_hits.h"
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
    // Indexes above 0 bring the record size into the sum: human 2 is 0x5030a8 + 2 * 2200 =
    // 0x5041d8 and computer car 3 is 0x50760c + 3 * 2176 = 0x508f8c.
    const uint32_t human = car_human_at(2), ai = car_ai_at(3);
    // Offset 160 of the stats block is the field the view calls health(). With stats at 312 in a
    // human record, the write lands at record offset 472.
    g_wr32(car_block_at(human, true, CAR_STATS) + 160, 120);
    // The flag must match the record the address came from. Here stats begin at 1260, so the same
    // field lands at record offset 1420.
    g_wr32(car_block_at(ai, false, CAR_STATS) + 160, 120);
    // The read spells the address out in plain numbers instead of calling the helpers again. An
    // error in the base, record size or block offset then makes write and read miss each other.
    EXPECT_EQ(g_rd32(0x5030a8 + 2 * 2200 + 312 + 160), 120u);
    EXPECT_EQ(g_rd32(0x50760c + 3 * 2176 + 1260 + 160), 120u);
    // Each view carries its address together with its human flag, and stats() needs both to find
    // the block. The outer parentheses of the call also shield the braces' comma from the macro.
    EXPECT_EQ(car_record({human, true}).stats().health().get(), car_record({ai, false}).stats().health().get());
    // Every block sits at a place of its own in each layout.
    for (int b = 0; b < CAR_BLOCKS; b++)
        EXPECT_NE(CAR_PLAYER.at[b], CAR_AI.at[b]) << b;
}

// The records' places and both layout tables, every row.
TEST_F(CarRecords, TheRecordArraysAndLayoutTablesWhole)
{
    // The last record, index 7, starts at 0x5030a8 + 15400 = 0x506cd0.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(car_human_at(i), 0x5030a8u + 2200u * uint32_t(i)) << i;
    // There is one more computer car than human cars, so this loop has its own bound. Index 8
    // starts at 0x50760c + 17408 = 0x50ba0c.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(car_ai_at(i), 0x50760cu + 2176u * uint32_t(i)) << i;
    // motion, control bytes, stats, probes, floor turn bias, free heading, inputs, contact
    const uint32_t human[8] = {1732, 154, 312, 1420, 2028, 155, 204, 540};
    // The position in these rows is the block number, so both must keep the order of the block
    // constants. The same offset can mean different blocks: 204 is the inputs of a human car but
    // the contact block of a computer car, which is why an address without its flag is not enough.
    const uint32_t ai[8] = {1800, 104, 1260, 1488, 2096, 1094, 64, 204};
    const uint32_t h = car_human_at(1), a = car_ai_at(2);
    for (int b = 0; b < 8; b++) {
        // The loop number is cast to the block constant. For b = 2 the stats of human car 1 are
        // expected at h + 312.
        EXPECT_EQ(car_block_at(h, true, car_block(b)), h + human[b]) << b;
        EXPECT_EQ(car_block_at(a, false, car_block(b)), a + ai[b]) << b;
    }
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the initializer would otherwise split the macro's arguments.
    EXPECT_EQ((car_record{h, true}.weapons().address()), h + 2120u);
    EXPECT_EQ((car_record{a, false}.weapons().address()), a + 2100u);
    EXPECT_EQ((car_record{h, true}.shake().address()), h + 264u);
    EXPECT_EQ((car_record{a, false}.shake().address()), a + 152u);
    // The combo record is reached through the human view. It is 88 bytes long, so from 2032 it
    // ends at 2120, exactly where the weapons block of a human car starts.
    EXPECT_EQ(human_car(h).combo().address(), h + 2032u);
}

// The arrays, the record fields outside the blocks, the motion block, the
// stats block and the combo record, pinned whole (the fields through the views).
TEST(CarRecordLayout, TheArraysFieldsMotionStatsAndComboWhole)
{
    // Both sides are widened to int64_t so that addresses, sizes and counts of different integer
    // types fit one table and compare without sign trouble.
    const std::pair<int64_t, int64_t> fields[] = {
        {CAR_HUMANS, 0x5030a8}, {CAR_HUMAN_SIZE, 2200}, {CAR_HUMANS_MAX, 8}, {CAR_HUMAN_COUNT, 0x5075e0},
        {CAR_AIS, 0x50760c}, {CAR_AI_SIZE, 2176}, {CAR_AIS_MAX, 9}, {CAR_AI_COUNT, 0x50c2b0},
        {CAR_HUMAN_OBJECTS, 0x503088}, {car_type_at(true), 144}, {car_type_at(false), 48}, {shake_block::size, 48},
        {weapon_block::size, 72}, {combo_record::size, 88}, {probe_block::size, 312},
        {human_car::size, 2200}, {ai_car::size, 2176},
    };
    // A failure prints the row number counted from 0, so 8 means CAR_HUMAN_OBJECTS. EXPECT rather
    // than ASSERT lets the remaining rows run after a mismatch.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
    const human_car h = human_car_at(1);
    const ai_car a(car_ai_at(2));
    // The general view keeps the address of the human car, which is why slam_state() taken from c
    // can be measured against h below.
    const car_record c = h;
    // Fields of this block are measured from the block's own start. Moving the whole block within
    // the record would not fail these rows; the layout table test covers that.
    const motion_block m = c.motion();
    const stats_block st = c.stats();
    const combo_record cm = h.combo();
    // Subtracting as signed 64-bit values makes a field placed before its base show up as a small
    // negative number instead of a huge wrapped one.
    const auto at = [](auto field, auto base) { return int64_t(field.address()) - int64_t(base.address()); };
    // Many offsets follow from the sizes before them. In the motion block, position at 32 and the
    // three triples after it are 12 bytes apart (44, 56, 68), then matrices of 48 bytes start at
    // 80, 128 and 176 and end at previous_position, 224.
    const std::pair<int64_t, int64_t> views[] = {
        {at(h.slot(), h), 0}, {at(h.object_slot(), h), 2}, {at(a.index(), a), 4}, {at(a.object_slot(), a), 6},
        {at(a.target_distance(), a), 40}, {at(h.camera_state(), h), 12}, {at(h.speed_change(), h), 140},
        {at(h.nearest_node(), h), 196}, {at(h.shared_zone(), h), 198}, {at(a.wheel_zone(), a), 1118},
        {at(h.view_mode(), h), 262}, {at(h.view_mode_return(), h), 263}, {at(h.spawn_point(), h), 520},
        {at(c.slam_state(), h), 2192}, {at(h.net_player(), h), 2196},
        {at(m.steering(), m), 0}, {at(m.velocity(), m), 8}, {at(m.rates(), m), 16}, {at(m.previous_velocity(), m), 24},
        {at(m.position(), m), 32}, {at(m.body_angles(), m), 44}, {at(m.travel_angles(), m), 56},
        {at(m.travel_rates(), m), 68}, {at(m.body_matrix(), m), 80}, {at(m.display_matrix(), m), 128},
        {at(m.travel_matrix(), m), 176}, {at(m.previous_position(), m), 224}, {at(m.saved_travel_heading(), m), 244},
        {at(m.extra_matrix(), m), 248},
        {at(st.player_car(), st), 0}, {at(st.heal_used(), st), 1}, {at(st.grab_capable(), st), 2},
        {at(st.surface_counter(), st), 6}, {at(st.fps(), st), 20}, {at(st.timed_countdown(), st), 26},
        {at(st.roll_count(), st), 32},
        {at(st.burn_time(), st), 34}, {at(st.bounce_limit(), st), 52}, {at(st.health_base(), st), 58},
        {at(st.climb_limit(), st), 62}, {at(st.ride_height(), st), 66}, {at(st.roof_height(), st), 70},
        {at(st.track_width(), st), 72}, {at(st.wheel_base(), st), 74}, {at(st.turn_speed(), st), 76},
        {at(st.front_axle(), st), 78}, {at(st.rear_axle(), st), 80}, {at(st.top_speed(), st), 82},
        {at(st.turn_rate(), st), 96}, {at(st.turn_rate_scaled(), st), 98}, {at(st.lock(), st), 100},
        {at(st.lock_half(), st), 102}, {at(st.steering_multiplier(), st), 110},
        {at(st.turn_rate_5(), st), 112}, {at(st.speed_percent(), st), 118}, {at(st.follow_damping(), st), 122},
        {at(st.setup_request(), st), 152}, {at(st.health(), st), 160}, {at(st.health_top_up(), st), 164},
        {at(st.speed_class(), st), 168}, {at(st.drag(), st), 172}, {at(st.acceleration(), st), 176},
        {at(st.top_speed_tick(), st), 180},
        {at(st.acceleration_10(), st), 184}, {at(st.speed_step_ticks(), st), 188}, {at(st.reverse_limit_tick(), st), 196},
        {at(st.braking(), st), 200}, {at(st.two_thirds_tick(), st), 204},
        {at(cm.player(), cm), 0}, {at(cm.tap_count(), cm), 44}, {at(cm.taps(), cm), 48}, {at(cm.active(), cm), 84},
    };
    for (size_t i = 0; i < std::size(views); i++)
        EXPECT_EQ(views[i].first, views[i].second) << i;
}

// The views' fields, each at its offset from its block or record.
TEST(CarRecordLayout, TheViewsFieldsWhole)
{
    // One car of each kind is used because several fields differ by layout: surface_object() is at
    // 200 in a human record and at 148 in a computer car's.
    const car_record h{car_human_at(1), true}, a{car_ai_at(2), false};
    const probe_block p = h.probes();
    // A 24-byte header precedes the wheels and each wheel takes 72 bytes, so wheel 2 starts at 24
    // + 144 = 168. Four wheels fill the block exactly: 24 + 288 = 312.
    const wheel_probe w = p.wheel(2);
    const contact_block cb = a.contact();
    // Slots are 32 bytes apart, yet parameter and code sit at 32 and 34, inside the first four
    // bytes of the next slot's span. Clearing 32 bytes from a slot's start therefore wipes the
    // previous slot's parameter and code and leaves its own.
    const hit_slot sl = cb.slot(3);
    // The three kinds share one 36-byte record form. Six slot records run from 412 to 628, six
    // contact records from there to 844, and the merged one ends the block at 880.
    const hit_record r = cb.slot_record(4), cr = cb.contact_record(1), g = cb.merged();
    const stats_block st = h.stats();
    // The address is arbitrary, since the rows subtract it again and nothing is read from there.
    const object_hit_frame f(0x1000);
    // Two names may share a place: impact() and ground_event() are both at 14 of the contact
    // block, and ground_ticks_word() and default_ground() both at 38 of a wheel, so storing
    // through one changes what the other reads.
    const std::pair<int64_t, int64_t> fields[] = {
        {p.address() - h.at, 1420}, {p.header().tile().address() - p.address(), 0},
        {p.header().landing_spread().address() - p.address(), 2}, {p.header().contact_height().address() - p.address(), 4},
        {p.header().step_limit().address() - p.address(), 8}, {p.header().movement().address() - p.address(), 12},
        {w.address() - p.address(), 24 + 2 * 72}, {w.landing_spark().address() - w.address(), 2},
        {w.on_floor().address() - w.address(), 3}, {w.tile_found_flag().address() - w.address(), 5},
        {w.bounce_rising().address() - w.address(), 6}, {w.bottomed().address() - w.address(), 7},
        {w.on_moving_surface().address() - w.address(), 8}, {w.no_dust().address() - w.address(), 9},
        {w.tile().address() - w.address(), 10}, {w.tile_found().address() - w.address(), 12},
        {w.moving_surface().address() - w.address(), 14}, {w.zone().address() - w.address(), 16},
        {w.air_ticks().address() - w.address(), 18}, {w.vertical_speed().address() - w.address(), 20},
        {w.height().address() - w.address(), 22}, {w.height_terms().address() - w.address(), 24},
        {w.floor_height().address() - w.address(), 28}, {w.bounce_up().address() - w.address(), 30},
        {w.bounce_down().address() - w.address(), 32}, {w.bounce_offset().address() - w.address(), 34},
        {w.ground().address() - w.address(), 36}, {w.ground_ticks_word().address() - w.address(), 38},
        {w.default_ground().address() - w.address(), 38}, {w.ground_ticks().address() - w.address(), 40},
        {w.flight_height().address() - w.address(), 42}, {w.gravity().address() - w.address(), 44},
        {w.body_offset().address() - w.address(), 48}, {w.x().address() - w.address(), 60},
        {w.y().address() - w.address(), 64}, {w.z().address() - w.address(), 68},
        {cb.address() - a.at, 204}, {cb.round_flag().address() - cb.address(), 1}, {cb.hit().address() - cb.address(), 2},
        {cb.turn_set().address() - cb.address(), 3}, {cb.slow_turn().address() - cb.address(), 4},
        {cb.soft_push().address() - cb.address(), 5}, {cb.timer().address() - cb.address(), 6},
        {cb.turn_target().address() - cb.address(), 8}, {cb.push_age().address() - cb.address(), 10},
        {cb.last_met().address() - cb.address(), 12}, {cb.impact().address() - cb.address(), 14},
        {cb.ground_event().address() - cb.address(), 14}, {cb.frames_since_hit().address() - cb.address(), 16},
        {cb.knock_force().address() - cb.address(), 18}, {cb.knock_slot().address() - cb.address(), 20},
        {sl.address() - cb.address(), 24 + 3 * 32}, {sl.state().address() - sl.address(), 4},
        {sl.normal().address() - sl.address(), 8}, {sl.depth().address() - sl.address(), 20},
        {sl.object().address() - sl.address(), 24}, {sl.parameter().address() - sl.address(), 32},
        {sl.code().address() - sl.address(), 34}, {r.address() - cb.address(), 412 + 4 * 36},
        {cr.address() - cb.address(), 628 + 36}, {g.address() - cb.address(), 844},
        {r.solid().address() - r.address(), 1}, {r.handled_elsewhere().address() - r.address(), 2},
        {r.point().address() - r.address(), 3}, {r.force().address() - r.address(), 4},
        {r.speed().address() - r.address(), 6}, {r.heading().address() - r.address(), 8},
        {r.direction().address() - r.address(), 10}, {r.turn().address() - r.address(), 12},
        {r.depth().address() - r.address(), 14}, {r.heading_offset().address() - r.address(), 16},
        {r.knock_force().address() - r.address(), 18}, {r.other_slot().address() - r.address(), 20},
        {r.push().address() - r.address(), 24},
        {st.crush_radius().address() - st.address(), 48}, {st.crush_lift().address() - st.address(), 50},
        {st.three_quarter_speed().address() - st.address(), 84}, {st.speed_steps().address() - st.address(), 86},
        {st.two_thirds_speed().address() - st.address(), 90}, {st.acceleration_factor().address() - st.address(), 92},
        {st.turn_factor().address() - st.address(), 94}, {st.lock_factor().address() - st.address(), 104},
        {st.turn_rate_2().address() - st.address(), 114}, {st.ridden_owner().address() - st.address(), 150},
        {st.spawn_flag().address() - st.address(), 156}, {st.speed_step_ticks().address() - st.address(), 188},
        {st.two_thirds_tick().address() - st.address(), 204},
        {h.surface_object().address() - h.at, 200}, {a.surface_object().address() - a.at, 148},
        {h.heard().address() - h.at, 50}, {h.inputs().burn_limit_switch().address() - h.at, 207},
        {a.inputs().watch_latch().address() - a.at, 76}, {a.inputs().sharp_left().address() - a.at, 65},
        {a.controls().sliding().address() - a.at, 106}, {a.controls().brake_state().address() - a.at, 112},
        {h.shake().shake_offset().address() - h.at, 278}, {a.shake().sway_offset().address() - a.at, 192},
        {f.slot().address() - 0x1000, 108}, {f.car().address() - 0x1000, 112}, {f.ai_distance().address() - 0x1000, 120},
        {f.direction().address() - 0x1000, 124}, {f.turn().address() - 0x1000, 132},
        {f.number().address() - 0x1000, 136}, {f.controls().address() - 0x1000, 140},
        {f.stats().address() - 0x1000, 144}, {f.special().address() - 0x1000, 148},
        {f.slot_state().address() - 0x1000, 152}, {f.record_at().address() - 0x1000, 156},
        {f.type().address() - 0x1000, 368}, {f.human().address() - 0x1000, 436}, {f.result().address() - 0x1000, 440},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// Checks containment, not separation, because blocks may overlap: the free heading byte of a human
// car, at 155, lies within its control bytes, which run from 154 to 194.
TEST_F(CarRecords, EveryBlockLiesInsideItsRecord)
{
    // Sizes in bytes, in block order. The first is the motion block, whose last matrix starts at
    // 248 and ends at 296. A block that grows needs its number raised here, or the check passes on
    // the old size.
    const uint32_t sizes[CAR_BLOCKS] = {296, 41, 228, 312, 2, 1, 37, 880};
    for (bool human : {true, false})
        for (int b = 0; b < CAR_BLOCKS; b++)
            EXPECT_LE(car_layout_of(human).at[b] + sizes[b], car_record_size(human)) << human << " " << b;
    EXPECT_LE(2032u + combo_record::size, CAR_HUMAN_SIZE);
    EXPECT_LE(weapon_block_offset(true) + weapon_block::size, CAR_HUMAN_SIZE);
    // The tightest fit of these: 2100 + 72 = 2172 of 2176 bytes, leaving 4 to spare.
    EXPECT_LE(weapon_block_offset(false) + weapon_block::size, CAR_AI_SIZE);
    // The eight human cars end before their count, the nine computer cars before theirs.
    EXPECT_LE(car_human_at(CAR_HUMANS_MAX), CAR_HUMAN_COUNT);
    // Passing the maximum as index gives the address just past the last record, not a car:
    // 0x50c28c, 36 bytes before the count at 0x50c2b0.
    EXPECT_LE(car_ai_at(CAR_AIS_MAX), CAR_AI_COUNT);
}

} // namespace
} // namespace car_test
