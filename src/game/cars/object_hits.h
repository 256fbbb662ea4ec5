// A car's physical hit on an object: another car (fire ram, grab, slam start
// or the exchange of momentum by weight) or one of the two platforms.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"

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
constexpr game_fn<0x45b0ec, 3> FIND_BY_OBJECT{};
constexpr uint32_t HUMAN_GET = 0x45afbc;
constexpr uint32_t AI_GET = 0x45b080;
constexpr uint32_t HUMAN_OBJECT = 0x45ae24;
constexpr uint32_t AI_OBJECT = 0x45ae2c;
constexpr game_fn<0x45b154, 2> OBJECT_ID{};
constexpr game_fn<0x45b3dc, 0> DIFFICULTY{};
constexpr game_fn<0x450de4, 2> FLAME{};
constexpr game_fn<0x45c1c4, 2> PAIR_VEC{};
constexpr game_fn<0x449eb4, 1> ENTITY_KINDS{};
constexpr game_fn<0x4210e4, 5> DAMAGE{};
constexpr game_fn<0x421920, 4> SPIN_HIT{};
constexpr game_fn<0x44c81c, 1> SLAM_INIT{};
constexpr game_fn<0x45600c, 1> PLATFORM_POS{};
constexpr game_fn<0x455fe8, 1> PLATFORM_HEADING{};
constexpr game_fn<0x470d3c, 3> TARGET_DAMAGE{};
constexpr game_fn<0x46f8b0, 4> SOUND_PLAY{};
constexpr game_fn<0x46f988, 0> VOLUME{};
constexpr game_fn<0x46f990, 0> PAN{};
constexpr game_fn<0x46f980, 2> MUSIC_CALL{};
constexpr game_fn<0x46f974, 1> MUSIC_CALL0{};
constexpr game_fn<0x46cc54, 0> CAMERA_VARIANT{};
constexpr game_fn<0x4899c2, 0> RAND{};
constexpr game_fn<0x4931d4, 0> TICKS{};
constexpr game_fn<0x4931f4, 0> PARITY{};
} // namespace gp6_call

void gp6_car_object_hit(const rt_callbacks* cb, uint32_t frame, uint32_t motion);
// Places the crash sound at a guest position, as the game positions its sounds.
void rumble_at(const rt_callbacks* cb, uint32_t position);
