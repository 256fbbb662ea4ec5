// One frame of one computer car: perception, mood, weapon choice, chase or
// route following, unsticking, the input bytes, then the car physics. Every
// step it does not compute itself is a slot that runs one game function.
#pragma once
#include "host/runtime/game_functions.h"

#include <cstdint>

constexpr int AIC_SLOTS = 54;

// Slot numbers of the calls the update makes.
namespace aic {
enum : int {
    NEAREST_NODE = 0, PLACE_ON_NODE = 1, STATS_DERIVE = 2, FREEZE_STATE = 3, TARGET = 4, GOAL_BEARING = 5,
    DIFFICULTY = 6, EVENT_TYPE = 7, MELEE_SPECIAL = 8, ROLL_ROUTE = 9, RAND = 10, WEAPON_CHOICE = 11,
    CLEAR_CONTROLS = 12, REPLAN = 13, PASS_LANE = 14, NEAR_ZONE_EDGE = 15, SNAPSHOT = 16, GOAL2_BEARING = 17,
    CHOOSE_NEXT = 18, UPDATE_STUCK = 19, SEGMENT_SPEED = 20, AIM_POINT = 21, SINGLEPLAYER = 22, ZONE_SPEED = 23,
    BOSS_JUMP_CHECK = 24, BOSS_UPDATE = 25, VEHICLES_STOP = 26, SPIN_HIT = 27, LATERAL_OFFSET = 28,
    CHASE_DIRECT = 29, ADVANCE_NODE = 30, TYPE_TOP_SPEED = 31, REGISTRY_STEP = 32, DRIVE_INPUT = 33,
    WHEELS_PLACE = 34, TERRAIN_STEP = 35, PROBE_LATCH = 36, CRUSH_CONTACT = 37, BODY_SWAY = 38, DRIVE = 39,
    WRECK_UPDATE = 40, SET_TOP_SPEED = 41, PARTS_SPIN = 42, SPIN_OUT_BY_ID = 43, SLAM_GRAB = 44, SLAM_SWING = 45,
    ORIENT = 46, MOVE = 47, OOB_LOW = 48, OOB_BACK = 49, BODY_POSE = 50, CAR_START = 51, SLIDE_CHECK = 52,
    SKID_SMOKE = 53
};
}

// The game function of each slot, in slot order; a slot is called with
// exactly the words of its declaration.
using aic_callees = game_fn_table<
    gf::car_nearest_node, gf::ai_place_on_route_node, gf::car_stats_derive, gf::carsys_freeze_set_state,
    gf::ai_target_car, gf::ai_goal_bearing, gf::carsys_ai_difficulty, gf::game_get_event_type,
    gf::car_has_melee_special, gf::ai_roll_take_route, gf::crt_rand, gf::ai_weapon_fire_decide, gf::car_clear_controls,
    gf::ai_replan_route, gf::ai_set_pass_lane, gf::ai_near_zone_edge, gf::car_snapshot, gf::ai_goal2_bearing,
    gf::ai_choose_next_node, gf::ai_update_stuck, gf::ai_set_segment_speed, gf::ai_set_route_aim_point,
    gf::is_singleplayer, gf::ai_route_speed_limit, gf::ai_boss_jump_check, gf::ai_weapon_handler,
    gf::track_vehicles_should_stop, gf::car_spin_hit, gf::ai_route_lateral_offset, gf::ai_should_chase_direct,
    gf::ai_advance_route_node, gf::car_type_top_speed, gf::obj_registry_set_step, gf::car_drive_input,
    gf::car_wheels_place, gf::car_terrain_step, gf::car_probe_latch, gf::car_crush_contact, gf::car_body_sway,
    gf::car_drive, gf::car_wreck_update, gf::car_stats_set_top_speed, gf::car_parts_spin, gf::carsys_spin_out_by_id,
    gf::weapon_slam_grab_update, gf::weapon_slam_swing_update, gf::car_orient, gf::car_move, gf::car_oob_low,
    gf::car_oob_back, gf::carsys_body_pose_update, gf::ai_car_start, gf::car_slide_check, gf::carsys_skid_smoke>;
static_assert(aic_callees::size == AIC_SLOTS);

// The guest address of each slot's game function, in slot order.
inline constexpr const uint32_t (&aic_guest)[AIC_SLOTS] = aic_callees::addresses;

// A slot's words are guest words, except the out-pointers of slot 4 (a flag
// byte) and slot 28 (a 32-bit word), which are host pointers.
using aic_fn = uint32_t (*)(void* user, const uint64_t* words, int count);

struct ai_car_callbacks {
    uint32_t zones; // the ground-zone block
    uint32_t nodes; // route_node array
    aic_fn slot[AIC_SLOTS];
    void* user;
};

void ai_car_update(const ai_car_callbacks* cb, uint32_t car);
