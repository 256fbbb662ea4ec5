// The computer car record's own fields: those outside the blocks both
// layouts share (those are the car record's), the driver's among them.
#pragma once
#include "game/cars/car_record.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

struct ai_car : guest::record<ai_car, CAR_AI_SIZE> {
    using record::record;
    // 1 once the car has been started.
    auto active() const { return field<uint8_t, 0>(); }
    // 0 start, 1 attack, 2 evade, 3 roam.
    auto mode() const { return field<int8_t, 1>(); }
    auto index() const { return field<int16_t, 4>(); }
    // Also the id a car it hits records as its last attacker.
    auto object_slot() const { return field<int16_t, 6>(); }
    auto give_up_timer() const { return field<int16_t, 8>(); }
    auto rank() const { return field<int16_t, 10>(); }
    // Cleared when the car starts.
    auto start_word() const { return field<int16_t, 12>(); }
    auto frames_outside() const { return field<int16_t, 12>(); }
    // Cleared with the mood timer.
    auto mood_word() const { return field<int16_t, 14>(); }
    auto mood_timer() const { return field<int16_t, 16>(); }
    auto mood_length() const { return field<int16_t, 18>(); }
    // 320, 160, 600, 1000, 2000 after a reset.
    auto range_steps() const { return fields<int16_t, 22, 5>(); }
    // Bearing to the target relative to the own heading.
    auto target_bearing() const { return field<int16_t, 32>(); }
    // Absolute bearing to the target.
    auto target_direction() const { return field<int16_t, 34>(); }
    // Own direction seen from the target, relative to its heading.
    auto target_aspect() const { return field<int16_t, 36>(); }
    // Target height minus own height.
    auto target_height() const { return field<int16_t, 38>(); }
    // The driver's distance to its target.
    auto target_distance() const { return field<int32_t, 40>(); }
    auto previous_target_distance() const { return field<int32_t, 44>(); }
    auto type() const { return field<uint16_t, 48>(); }
    // In range, low height difference, then the five range-step flags.
    auto range_flags() const { return fields<uint8_t, 50, 7>(); }
    // The car's target is within 12320 (the driver frame sets it every
    // frame): a car out of range takes no damage and is not heard.
    auto in_range() const { return field<uint8_t, 50>(); }
    auto low_height() const { return field<uint8_t, 51>(); }
    auto chasing() const { return field<uint8_t, 57>(); }
    auto ram() const { return field<uint8_t, 58>(); }
    auto giving_up() const { return field<uint8_t, 59>(); }
    auto keep_reversing() const { return field<uint8_t, 61>(); }
    // Heading for another zone.
    auto zone_routing() const { return field<uint8_t, 62>(); }
    auto reversing() const { return field<uint8_t, 63>(); }
    // 0 ahead, 1 behind, 2 and 3 the two sides.
    auto target_quadrant() const { return field<uint8_t, 200>(); }
    // Fields of the contact block the driver clears; the last counts the
    // unsticking down.
    auto contact_word() const { return field<int16_t, 206>(); }
    auto contact_byte() const { return field<uint8_t, 208>(); }
    auto unstick_countdown() const { return field<int16_t, 210>(); }
    auto contact_218() const { return field<int16_t, 218>(); }
    // Set by a route roll, cleared on advancing.
    auto reaim() const { return field<uint8_t, 1084>(); }
    auto pass_active() const { return field<uint8_t, 1085>(); }
    // Diagonal, nearly constant x, nearly constant z.
    auto current_shape() const { return fields<uint8_t, 1086, 3>(); }
    auto next_shape() const { return fields<uint8_t, 1089, 3>(); }
    // Even or odd AI index on a class 1 or higher segment.
    auto lane_side() const { return fields<uint8_t, 1092, 2>(); }
    // The next turn exceeds 1592.
    auto sharp_turn() const { return field<uint8_t, 1094>(); }
    auto unstick_request() const { return field<uint8_t, 1095>(); }
    // The current segment crosses zones.
    auto zone_change() const { return field<uint8_t, 1096>(); }
    auto forced_route() const { return field<uint8_t, 1097>(); }
    auto turning_in_place() const { return field<uint8_t, 1098>(); }
    auto aim_steering() const { return field<uint8_t, 1099>(); }
    auto chase_request() const { return field<uint8_t, 1100>(); }
    auto pass_reached() const { return field<uint8_t, 1101>(); }
    auto pass_tried() const { return field<uint8_t, 1102>(); }
    auto goal_passed() const { return field<uint8_t, 1103>(); }
    auto boss_jump_a() const { return field<uint8_t, 1104>(); }
    auto boss_jump_b() const { return field<uint8_t, 1105>(); }
    auto boss_jumping() const { return field<uint8_t, 1106>(); }
    auto landed_byte() const { return field<uint8_t, 1107>(); }
    // A forced route taken by the close-range trigger.
    auto melee_ambush() const { return field<uint8_t, 1108>(); }
    auto previous_node() const { return field<int16_t, 1110>(); }
    auto current_node() const { return field<int16_t, 1112>(); }
    auto next_node() const { return field<int16_t, 1114>(); }
    auto forced_node() const { return field<int16_t, 1116>(); }
    // The zone of the wheels, written at every placement.
    auto wheel_zone() const { return field<int16_t, 1118>(); }
    auto receding_time() const { return field<int16_t, 1120>(); }
    auto closing_time() const { return field<int16_t, 1122>(); }
    // Successive choices of the previous node.
    auto repeat_count() const { return field<int16_t, 1124>(); }
    auto segment_timer() const { return field<int16_t, 1126>(); }
    auto stuck() const { return field<int16_t, 1128>(); }
    auto reverse_timer() const { return field<int16_t, 1130>(); }
    // 0 or 72.
    auto lane_offset() const { return field<int16_t, 1132>(); }
    // Speed class of the current and the next segment.
    auto current_class() const { return field<int16_t, 1134>(); }
    auto next_class() const { return field<int16_t, 1136>(); }
    auto turn_sum() const { return field<int16_t, 1138>(); }
    auto heading_copy() const { return field<int16_t, 1140>(); }
    auto aim_span() const { return field<int16_t, 1142>(); }
    // Look-ahead distance of the next and of the current segment.
    auto next_look() const { return field<int16_t, 1144>(); }
    auto current_look() const { return field<int16_t, 1146>(); }
    auto current_bearing() const { return field<int16_t, 1148>(); }
    auto next_bearing() const { return field<int16_t, 1150>(); }
    // Next bearing minus current bearing.
    auto turn() const { return field<int16_t, 1152>(); }
    auto next_node_bearing() const { return field<int16_t, 1154>(); }
    // The smallest heading error and its guard: 2048 and 32767 after a replan.
    auto best_error() const { return field<int16_t, 1156>(); }
    auto best_guard() const { return field<int16_t, 1158>(); }
    auto goal_bearing() const { return field<int16_t, 1160>(); }
    // 0 none, 1 or 2.
    auto pass_side() const { return field<uint8_t, 1162>(); }
    // dx and dz of the current and the next segment.
    auto current_delta() const { return fields<int32_t, 1164, 2>(); }
    auto next_delta() const { return fields<int32_t, 1172, 2>(); }
    auto pass_offset() const { return field<int32_t, 1180>(); }
    // The lateral offset when the pass started.
    auto pass_start() const { return field<int32_t, 1184>(); }
    // Reference x and z of the current and the next segment.
    auto current_reference() const { return fields<int32_t, 1188, 2>(); }
    auto next_reference() const { return fields<int32_t, 1196, 2>(); }
    auto goal_distance() const { return field<int32_t, 1204>(); }
    auto previous_goal_distance() const { return field<int32_t, 1208>(); }
    auto next_node_distance() const { return field<int32_t, 1212>(); }
    auto current_length() const { return field<int32_t, 1216>(); }
    auto next_length() const { return field<int32_t, 1220>(); }
    auto look_ahead_left() const { return field<int32_t, 1224>(); }
    // x and z of the previous, goal, next and aim points.
    auto previous_point() const { return fields<int32_t, 1228, 2>(); }
    auto goal_point() const { return fields<int32_t, 1236, 2>(); }
    auto next_point() const { return fields<int32_t, 1244, 2>(); }
    auto aim_point() const { return fields<int32_t, 1252, 2>(); }
    // The driver's values inside the stats block (+1260).
    auto replace_request() const { return field<uint8_t, 1263>(); }
    // Receding time after which the car turns back.
    auto turn_back_time() const { return field<int16_t, 1296>(); }
    auto stuck_count() const { return field<int16_t, 1300>(); }
    auto base_look() const { return field<int16_t, 1302>(); }
    auto link_cursor() const { return field<int16_t, 1324>(); }
    auto segment_speed() const { return field<int16_t, 1348>(); }
    // Compared with the motion's drift term.
    auto drift_limit() const { return field<int16_t, 1372>(); }
    // 75, 120 or 140 by difficulty.
    auto speed_percent_default() const { return field<int16_t, 1380>(); }
    // Attack and evade weights at full and at no health, the two shares, the
    // attack, evade and roam lengths, and the value that forces evading when
    // negative.
    auto mood_table() const { return fields<int16_t, 1384, 9>(); }
    auto attack_full() const { return field<int16_t, 1384>(); }
    auto attack_none() const { return field<int16_t, 1386>(); }
    auto evade_full() const { return field<int16_t, 1388>(); }
    auto evade_none() const { return field<int16_t, 1390>(); }
    auto attack_share() const { return field<int16_t, 1392>(); }
    auto attack_length() const { return field<int16_t, 1394>(); }
    auto evade_length() const { return field<int16_t, 1396>(); }
    auto roam_length() const { return field<int16_t, 1398>(); }
    auto evade_force() const { return field<int16_t, 1400>(); }
    // Percent.
    auto pass_chance() const { return field<int16_t, 1404>(); }
    // Set to 1 by the reset and by the world update.
    auto world_mark() const { return field<int32_t, 1416>(); }
    // The per-frame segment speed, derived with the stats.
    auto frame_segment_speed() const { return field<int32_t, 1452>(); }
    auto placement_node() const { return field<int32_t, 1468>(); }
    // By car type, in the probe block's header.
    auto body_size() const { return field<uint8_t, 1496>(); }
    auto body_size_word() const { return field<int16_t, 1497>(); }
    auto body_size_byte() const { return field<uint8_t, 1499>(); }
    // The ground zone of each wheel probe, and a contact value of each that
    // the boss car's speed control reads.
    auto probe_zone(int wheel) const
    {
        return guest::ref<int16_t>(field<int16_t, 1528>().address() + 72 * uint32_t(wheel));
    }
    auto probe_contact(int wheel) const
    {
        return guest::ref<int16_t>(field<int16_t, 1552>().address() + 72 * uint32_t(wheel));
    }
    // The body matrix with the car's position after it, and the travel
    // matrix with a second position: both take the start transform.
    auto body_frame() const { return fields<int32_t, 1880, 12>(); }
    auto travel_frame() const { return fields<int32_t, 1976, 12>(); }
    // The low byte of the motion's heading travel rate, cleared by the brake.
    auto travel_rate_byte() const { return field<uint8_t, 1876>(); }
    auto freeze_cleared() const { return field<int16_t, 1290>(); }
    constexpr operator car_record() const { return {address(), false}; }
};

constexpr ai_car ai_car_at(int index) { return guest::element<ai_car>(CAR_AIS, index); }
