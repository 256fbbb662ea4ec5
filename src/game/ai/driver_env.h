// What the computer drivers see of the game: the environment record that the
// adapters refill before each call, and the hooks of the car start and of the
// model slots. Guest records are passed as guest addresses.
#pragma once
#include "game/guest/regions.h"

#include <cstdint>

struct ai_env {
    const guest_region_table* mem;
    uint32_t nodes; // route_node array
    uint32_t zones; // the ground-zone block with the route tables
    uint8_t event;  // 8 is the boss event
    uint32_t frame;
    int32_t difficulty;
    uint32_t ai_cars;
    uint32_t human_cars;
    int32_t human_count;
    uint32_t targets; // nine 32-bit entries: an AI index, or -1 for the nearest human car
    void (*warp)(void* user, int32_t number, uint32_t car);
    void* user;
    uint32_t node_count;
    int32_t ai_count;
    void (*flash)(void* user, uint32_t position);
    void (*smoke)(void* user, uint32_t position);
    void (*drive)(void* user, uint32_t car);
    int32_t game_mode;
    uint8_t free_chase;
    uint8_t short_chase;
    // Not in the game's record: game functions of the car simulation.
    void (*stats_derive)(void* user, uint32_t stats);
    void (*probes_clear)(void* user, uint32_t probes);
};

struct ai_car_hooks {
    uint32_t start_transform; // twelve 32-bit words
    void (*stats_init)(void* user, uint32_t stats, int16_t car_type);
    void (*box)(void* user, uint32_t car);
    void (*weapons)(void* user, uint32_t car, uint32_t weapon_block);
    void (*slam)(void* user, uint32_t weapon_block);
    void (*hit_state)(void* user, uint32_t car);
    uint32_t spawn_table;
    int8_t spawn_count;
    void* user;
};

struct car_model_slots {
    uint32_t types;  // fifteen 16-bit car-type ids
    uint32_t models; // fifteen 32-bit models
    uint32_t states; // fifteen bytes, 2 = registered
    uint32_t count;  // 32-bit
    uint32_t ai_count;
    void (*model_ref)(void* user, uint32_t model);
    void (*slot_bind)(void* user, int32_t ai_slot, int32_t model_slot, int16_t car_type);
    void* user;
};

// Guest places the records are filled from.
namespace ai_guest {
constexpr uint32_t NODES = 0x4fe1e4, NODE_COUNT = 0x4fe1b0, ZONES = 0x4fca18, EVENT = 0x624ec7,
                   DIFFICULTY = 0x502f98, TARGETS = 0x502fb4, GAME_MODE = 0x502fa4, FREE_CHASE = 0x502f7c,
                   SHORT_CHASE = 0x50c2c4, START_TRANSFORM = 0x4e69a4, SPAWN_TABLE = 0x4fe1b4, SPAWN_COUNT = 0x4fe1e1,
                   SLOT_TYPES = 0x503028, SLOT_MODELS = 0x503048, SLOT_STATES = 0x502fdc, SLOT_COUNT = 0x503084,
                   JITTER_OUT = 0x4fef70;
}

// The offsets below serve readers outside the computer drivers until they
// take the typed views of ai_car.h and car_record.h.
// Fields of the computer car record.
namespace ai_field {
constexpr uint32_t ACTIVE = 0, MODE = 1, INDEX = 4, GIVE_UP_TIMER = 8, MOOD_LENGTH = 18, RANGE_STEPS = 22,
                   RANGE_STEP5 = 30, TARGET_ASPECT = 36, TARGET_HEIGHT = 38, TARGET_DISTANCE = 40, CAR_TYPE = 48,
                   CHASING = 57, GIVING_UP = 59, ZONE_ROUTING = 62, INPUTS = 64, CONTROLS = 104;
constexpr uint32_t REAIM = 1084, PASS_ACTIVE = 1085, CUR_SHAPE = 1086, NEXT_SHAPE = 1089, LANE_EVEN = 1092,
                   LANE_ODD = 1093, SHARP_TURN = 1094, ZONE_CHANGE = 1096, FORCED = 1097, TURNING = 1098,
                   AIM_STEERING = 1099, PASS_REACHED = 1101, PASS_TRIED = 1102, GOAL_PASSED = 1103, BOSS_JUMP_A = 1104,
                   BOSS_JUMP_B = 1105, BOSS_JUMPING = 1106;
constexpr uint32_t PREV_NODE = 1110, CUR_NODE = 1112, NEXT_NODE = 1114, FORCED_NODE = 1116, ZONE = 1118,
                   RECEDING = 1120, CLOSING = 1122, REPEATS = 1124, SEGMENT_TIMER = 1126, STUCK = 1128,
                   LANE_OFFSET = 1132, CUR_CLASS = 1134, NEXT_CLASS = 1136, TURN_SUM = 1138, HEADING_COPY = 1140,
                   AIM_SPAN = 1142, NEXT_LOOK = 1144, CUR_LOOK = 1146, CUR_BEARING = 1148, NEXT_BEARING = 1150,
                   TURN = 1152, NEXT_NODE_BEARING = 1154, BEST_ERROR = 1156, BEST_GUARD = 1158, GOAL_BEARING = 1160,
                   PASS_SIDE = 1162;
constexpr uint32_t CUR_DX = 1164, CUR_DZ = 1168, NEXT_DX = 1172, NEXT_DZ = 1176, PASS_OFFSET = 1180,
                   PASS_START = 1184, CUR_REF = 1188, NEXT_REF = 1196, GOAL_DISTANCE = 1204, PREV_GOAL_DISTANCE = 1208,
                   NEXT_NODE_DISTANCE = 1212, CUR_LENGTH = 1216, NEXT_LENGTH = 1220, LOOK_LEFT = 1224,
                   PREV_POINT = 1228, GOAL_POINT = 1236, NEXT_POINT = 1244, AIM_POINT = 1252;
constexpr uint32_t STATS = 1260, TURN_BACK = 1296, STUCK_COUNT = 1300, BASE_LOOK = 1302, MAX_HEALTH = 1318,
                   LINK_CURSOR = 1324, RIDE_HEIGHT = 1326, TOP_SPEED = 1342, SEGMENT_SPEED = 1348,
                   SPEED_PERCENT = 1378, SPEED_PERCENT_DEFAULT = 1380, WORLD_MARK = 1416, HEALTH = 1420,
                   FRAME_TOP_SPEED = 1440, FRAME_SEGMENT_SPEED = 1452, PLACEMENT_NODE = 1468;
constexpr uint32_t PROBES = 1488, BODY_SIZE = 1496, MOTION = 1800, SPEED = 1810, X = 1832, Z = 1836, Y = 1840,
                   HEADING = 1852, ORIENTATION = 1880, WEAPONS = 2100;
constexpr uint32_t PROBE_ZONES[4] = {1528, 1600, 1672, 1744};
} // namespace ai_field

// Fields of the human car record that the computer drivers read.
namespace ai_human {
constexpr uint32_t ZONE = 198, HEALTH = 472, MOTION = 1732, STATS = 312, X = 1764, Z = 1768, Y = 1772;
}

// Offsets in a car's stats block and motion block shared by both layouts.
constexpr uint32_t STATS_FRAME_TOP = 180, STATS_RECEDE_SPEED = 184, MOTION_SPEED = 10, MOTION_X = 32, MOTION_Z = 36,
                   MOTION_Y = 40, MOTION_ORIENTATION = 80;

constexpr int16_t AI_BOSS_TYPE = 240;

// The AI car of an index, as a guest address.
inline uint32_t ai_car_at(const ai_env* env, int32_t index) { return env->ai_cars + 2176 * uint32_t(index); }
inline uint32_t ai_human_at(const ai_env* env, int32_t index) { return env->human_cars + 2200 * uint32_t(index); }
