// One frame of one computer car: perception, mood, weapon choice, chase or
// route following, unsticking, the input bytes, then the car physics. Every
// step it does not compute itself is a slot that runs one game function.
#pragma once
#include "game/guest/regions.h"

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

// A slot's arguments are guest words, except the out-pointers of slot 4 (a flag
// byte) and slot 28 (a 32-bit word), which are host pointers.
using aic_fn = uint32_t (*)(void* user, uint64_t a, uint64_t b, uint64_t c, uint64_t d);

struct ai_car_callbacks {
    const guest_region_table* mem;
    uint32_t zones; // the ground-zone block
    uint32_t nodes; // route_node array
    aic_fn slot[AIC_SLOTS];
    void* user;
};

// The guest address of each slot's game function, in slot order.
extern const uint32_t aic_guest[AIC_SLOTS];

void gp3_ai_car_update(const ai_car_callbacks* cb, uint32_t car);
