// The human and computer car records where the game keeps them in guest
// memory. Both hold the same blocks at different offsets; every car operation
// takes (car, is_human) and finds its blocks through the layout descriptor.
#pragma once
#include <cstdint>

constexpr uint32_t CAR_HUMANS = 0x5030a8;
constexpr uint32_t CAR_HUMAN_SIZE = 2200;
constexpr int CAR_HUMANS_MAX = 8;
constexpr uint32_t CAR_HUMAN_COUNT = 0x5075e0;
constexpr uint32_t CAR_AIS = 0x50760c;
constexpr uint32_t CAR_AI_SIZE = 2176;
constexpr int CAR_AIS_MAX = 9;
constexpr uint32_t CAR_AI_COUNT = 0x50c2b0;
// Per human slot, the guest address of the car's scene object (0: none).
constexpr uint32_t CAR_HUMAN_OBJECTS = 0x503088;

constexpr uint32_t car_human_at(int slot) { return CAR_HUMANS + CAR_HUMAN_SIZE * uint32_t(slot); }
constexpr uint32_t car_ai_at(int index) { return CAR_AIS + CAR_AI_SIZE * uint32_t(index); }
constexpr uint32_t car_record_size(bool is_human) { return is_human ? CAR_HUMAN_SIZE : CAR_AI_SIZE; }

// The blocks whose place differs between the two layouts, in the game's order.
enum car_block : int {
    CAR_MOTION,       // motion block M
    CAR_CONTROLS,     // control bytes ctl
    CAR_STATS,        // car stats block
    CAR_PROBES,       // probe header and four wheel probes
    CAR_FLOOR_BIAS,   // int16 floor turn bias
    CAR_FREE_HEADING, // uint8
    CAR_INPUTS,       // input bytes inp
    CAR_CONTACT,      // contact block of the hit code
    CAR_BLOCKS
};
struct car_layout {
    uint32_t at[CAR_BLOCKS];
};
constexpr car_layout CAR_PLAYER = {{1732, 154, 312, 1420, 2028, 155, 204, 540}};
constexpr car_layout CAR_AI = {{1800, 104, 1260, 1488, 2096, 1094, 64, 204}};

constexpr const car_layout& car_layout_of(bool is_human) { return is_human ? CAR_PLAYER : CAR_AI; }
// Guest address of a block of the car at guest address car.
constexpr uint32_t car_block_at(uint32_t car, bool is_human, car_block b) { return car + car_layout_of(is_human).at[b]; }

// Blocks at fixed offsets of each layout.
constexpr uint32_t car_shake_at(bool is_human) { return is_human ? 264 : 152; }
constexpr uint32_t car_weapons_at(bool is_human) { return is_human ? 2120 : 2100; }
constexpr uint32_t car_type_at(bool is_human) { return is_human ? 144 : 48; }
constexpr uint32_t CAR_SHAKE_SIZE = 48;
constexpr uint32_t CAR_WEAPONS_SIZE = 72;
// The weapon block's int32 guest address of the car's running fire (its flame sprite), 0 none.
constexpr uint32_t WEAPON_FLAME = 68;
constexpr uint32_t CAR_COMBO = 2032; // human only, 88 bytes
constexpr uint32_t CAR_COMBO_SIZE = 88;
constexpr uint32_t CAR_PROBES_SIZE = 312;
constexpr uint32_t CAR_MOTION_SIZE = 296;
constexpr uint32_t CAR_STATS_SIZE = 228;
constexpr uint32_t CAR_CONTACT_SIZE = 880;

// Human record fields outside the blocks.
namespace car_field {
constexpr uint32_t SLOT = 0;         // int16
constexpr uint32_t OBJECT_SLOT = 2;  // int16
constexpr uint32_t AI_INDEX = 4;     // int16, computer
constexpr uint32_t AI_OBJECT_SLOT = 6;
constexpr uint32_t AI_TARGET_DISTANCE = 40; // int32, computer
constexpr uint32_t CAMERA = 12;      // 128 bytes of the chase camera
constexpr uint32_t SPEED_CHANGE = 140;
constexpr uint32_t NEAREST_NODE = 196;
constexpr uint32_t SHARED_ZONE = 198;
constexpr uint32_t AI_WHEEL_ZONE = 1118;
constexpr uint32_t VIEW_MODE = 262;
constexpr uint32_t VIEW_MODE_RETURN = 263;
constexpr uint32_t SPAWN_POINT = 520;
constexpr uint32_t SLAM_STATE = 2192;
constexpr uint32_t NET_PLAYER = 2196;
} // namespace car_field

// Offsets in the motion block.
namespace car_motion {
constexpr uint32_t STEERING = 0;
constexpr uint32_t VELOCITY = 8;    // 3 x int16: sideways, forward, vertical
constexpr uint32_t RATES = 16;      // 3 x int16: pitch, roll, heading per frame
constexpr uint32_t PREV_VELOCITY = 24;
constexpr uint32_t POSITION = 32;   // 3 x int32: x, y, height
constexpr uint32_t BODY_ANGLES = 44;
constexpr uint32_t TRAVEL_ANGLES = 56;
constexpr uint32_t TRAVEL_RATES = 68;
constexpr uint32_t BODY_MATRIX = 80;
constexpr uint32_t DISPLAY_MATRIX = 128;
constexpr uint32_t TRAVEL_MATRIX = 176;
constexpr uint32_t PREV_POSITION = 224;
constexpr uint32_t SAVED_HEADING = 244;
constexpr uint32_t EXTRA_MATRIX = 248;
} // namespace car_motion

// Offsets in the car stats block.
namespace car_stats {
constexpr uint32_t PLAYER_CAR = 0;
constexpr uint32_t HEAL_USED = 1;
constexpr uint32_t GRAB_CAPABLE = 2;
constexpr uint32_t SURFACE_COUNTER = 6;
constexpr uint32_t FPS = 20;
constexpr uint32_t TIMED_COUNT = 26;
constexpr uint32_t ROLL_COUNT = 32;
constexpr uint32_t BURN_TIME = 34;
constexpr uint32_t BOUNCE_LIMIT = 52;
constexpr uint32_t HEALTH_BASE = 58;
constexpr uint32_t CLIMB_LIMIT = 62;
constexpr uint32_t RIDE_HEIGHT = 66;
constexpr uint32_t ROOF_HEIGHT = 70;
constexpr uint32_t TRACK_WIDTH = 72;
constexpr uint32_t WHEEL_BASE = 74;
constexpr uint32_t TURN_SPEED = 76;
constexpr uint32_t FRONT_AXLE = 78;
constexpr uint32_t REAR_AXLE = 80;
constexpr uint32_t TOP_SPEED = 82;
constexpr uint32_t TURN_RATE = 96;
constexpr uint32_t TURN_RATE_SCALED = 98;
constexpr uint32_t LOCK = 100;
constexpr uint32_t LOCK_HALF = 102;
constexpr uint32_t BOOST = 110;
constexpr uint32_t TURN_RATE_5 = 112;
constexpr uint32_t SPEED_PERCENT = 118;
constexpr uint32_t FOLLOW_DAMPING = 122;
constexpr uint32_t SETUP_REQUEST = 152;
constexpr uint32_t HEALTH = 160;
constexpr uint32_t TOP_UP = 164;
constexpr uint32_t SPEED_CLASS = 168;
constexpr uint32_t DRAG = 172;
constexpr uint32_t ACCEL = 176;
constexpr uint32_t TOP_SPEED_TICK = 180;
constexpr uint32_t ACCEL_10 = 184;
constexpr uint32_t SPEED_STEP_TICK = 188;
constexpr uint32_t REVERSE_TICK = 196;
constexpr uint32_t BRAKE = 200;
constexpr uint32_t TWO_THIRDS_TICK = 204;
} // namespace car_stats

// Offsets in the combo record; the entry after the last tap holds -1.
namespace car_combo {
constexpr uint32_t PLAYER = 0;
constexpr uint32_t TAP_COUNT = 44;
constexpr uint32_t TAPS = 48; // up to eight 4-byte entries
constexpr uint32_t ACTIVE = 84;
} // namespace car_combo
