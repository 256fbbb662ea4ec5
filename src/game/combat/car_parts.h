// Car parts that turn with the car's speed (rotors, blades, rollers), and the
// switch rows of the other car types stepped by the distance driven.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace car_parts {
struct spinner {
    uint32_t type, angle, parts;
    int count;
};
constexpr spinner SPINNERS[] = {
    {32, 0x502820, 0x502834, 4}, {176, 0x502830, 0x502844, 2}, {192, 0x502828, 0x50284c, 4},
    {224, 0x502824, 0x50285c, 6}, {240, 0x50282c, 0x502874, 4},
};
constexpr uint32_t MOVEMENT = 0x502884, LAST_STEPPING_TYPE = 240;
// The distance each car type drove since its parts last stepped, by type >> 4.
constexpr guest::array<int32_t, 15> movement{MOVEMENT};
constexpr int32_t SPEED_PER_ANGLE = 7, STEP_DISTANCE = 320;
constexpr uint32_t MATRIX_FRAME = 48;
} // namespace car_parts

void cb_car_parts_spin(const cb_env* e, uint32_t type, int32_t speed);
