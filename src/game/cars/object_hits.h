// A car's physical hit on an object: another car (fire ram, grab, slam start
// or the exchange of momentum by weight) or one of the two platforms.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The guest working record the hit runs on (448 bytes).
namespace gp6_frame {
constexpr uint32_t SIZE = 448;
constexpr uint32_t SLOT = 108;        // int32 hit slot index
constexpr uint32_t CAR = 112;         // the car record
constexpr uint32_t AI_DISTANCE = 120; // int32: 0 for a human car
constexpr uint32_t DIRECTION = 124;   // int32: the hit record's contact direction
constexpr uint32_t TURN = 132;        // int32: its turn delta
constexpr uint32_t NUMBER = 136;      // int32: car number
constexpr uint32_t CONTROLS = 140;
constexpr uint32_t STATS = 144;
constexpr uint32_t SPECIAL = 148;
constexpr uint32_t SLOT_STATE = 152; // address of the hit slot's state word
constexpr uint32_t RECORD = 156;     // address of the hit record
constexpr uint32_t TYPE = 368;       // int16 car-type id
constexpr uint32_t HUMAN = 436;      // byte
constexpr uint32_t RESULT = 440;     // byte: 1 when the hit slot is consumed
} // namespace gp6_frame

// Game functions the hit calls.
namespace gp6_call {
constexpr uint32_t FIND_BY_OBJECT = 0x45b0ec, HUMAN_GET = 0x45afbc, AI_GET = 0x45b080;
constexpr uint32_t HUMAN_OBJECT = 0x45ae24, AI_OBJECT = 0x45ae2c, OBJECT_ID = 0x45b154, DIFFICULTY = 0x45b3dc;
constexpr uint32_t FLAME = 0x450de4, PAIR_VEC = 0x45c1c4, ENTITY_KINDS = 0x449eb4, DAMAGE = 0x4210e4;
constexpr uint32_t SPIN_HIT = 0x421920, SLAM_INIT = 0x44c81c, PLATFORM_POS = 0x45600c, PLATFORM_HEADING = 0x455fe8;
constexpr uint32_t TARGET_DAMAGE = 0x470d3c, SOUND_PLAY = 0x46f8b0, VOLUME = 0x46f988, PAN = 0x46f990;
constexpr uint32_t MUSIC_CALL = 0x46f980, MUSIC_CALL0 = 0x46f974, CAMERA_VARIANT = 0x46cc54;
constexpr uint32_t RAND = 0x4899c2, TICKS = 0x4931d4, PARITY = 0x4931f4;
} // namespace gp6_call

void gp6_car_object_hit(const rt_callbacks* cb, uint32_t frame, uint32_t motion);
// Places the crash sound at a guest position, as the game positions its sounds.
void rumble_at(const rt_callbacks* cb, uint32_t position);
