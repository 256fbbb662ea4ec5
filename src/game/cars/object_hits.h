// A car's physical hit on an object: another car (fire ram, grab, slam start
// or the exchange of momentum by weight) or one of the two platforms.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// The guest working record the hit runs on (448 bytes).
namespace hit_frame {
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
} // namespace hit_frame

void car_object_hit(const rt_callbacks* cb, uint32_t frame, uint32_t motion);
// Places the crash sound at a guest position, as the game positions its sounds.
void rumble_at(const rt_callbacks* cb, uint32_t position);
