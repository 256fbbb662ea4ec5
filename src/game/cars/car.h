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
constexpr uint32_t car_type_at(bool is_human) { return is_human ? 144 : 48; }
