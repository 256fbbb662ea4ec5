// A car's physical hit on an object: another car (fire ram, grab, slam start
// or the exchange of momentum by weight) or one of the two platforms.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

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
constexpr auto FIND_BY_OBJECT = gf::carsys_find_by_object;
constexpr auto HUMAN_GET = gf::carsys_human_get;
constexpr auto AI_GET = gf::carsys_ai_get;
constexpr auto HUMAN_OBJECT = gf::carsys_human_object;
constexpr auto AI_OBJECT = gf::ai_car_object;
constexpr auto OBJECT_ID = gf::carsys_object_id;
constexpr auto DIFFICULTY = gf::carsys_ai_difficulty;
constexpr auto FLAME = gf::fx_flame5;
constexpr auto PAIR_VEC = gf::car_pair_vec;
constexpr auto ENTITY_KINDS = gf::levelEntityKinds;
constexpr auto DAMAGE = gf::car_damage;
constexpr auto SPIN_HIT = gf::car_spin_hit;
constexpr auto SLAM_INIT = gf::slam_state_init;
constexpr auto PLATFORM_POS = gf::platform_target_pos;
constexpr auto PLATFORM_HEADING = gf::platformHeight;
constexpr auto TARGET_DAMAGE = gf::targetDamage;
constexpr auto SOUND_PLAY = gf::sound_play;
constexpr auto VOLUME = gf::get_c8500c;
constexpr auto PAN = gf::get_c85058;
constexpr auto MUSIC_CALL = gf::music_call;
constexpr auto MUSIC_CALL0 = gf::music_call0;
constexpr auto CAMERA_VARIANT = gf::get_flag_520e90;
constexpr auto RAND = gf::crt_rand;
constexpr auto TICKS = gf::en2_frame_get_ticks60;
constexpr auto PARITY = gf::en2_frame_parity;
} // namespace gp6_call

void gp6_car_object_hit(const rt_callbacks* cb, uint32_t frame, uint32_t motion);
// Places the crash sound at a guest position, as the game positions its sounds.
void rumble_at(const rt_callbacks* cb, uint32_t position);
