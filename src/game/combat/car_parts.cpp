/*
 * Turns the listed spinner parts to an angle that grows with speed, by writing one rotation matrix
 * into each part present. Car types below 240 without a spinner row add up distance in movement
 * instead and step a scene switch.
 */
#include "game/combat/car_parts.h"

#include "host/runtime/guest_mem.h"

#include <cstdlib>

using namespace car_parts;

void cb_car_parts_spin(const cb_env* e, uint32_t type, int32_t speed)
{
    for (const spinner& p : SPINNERS) {
        if (p.type != type)
            continue;
        const guest::ref<uint32_t> angle_word{p.angle};
        const uint32_t angle = angle_word + uint32_t(speed / SPEED_PER_ANGLE);
        angle_word = angle;
        const uint32_t m = rt_frame_push(MATRIX_FRAME);
        const guest::array<int32_t, MATRIX_FRAME / 4> matrix{m};
        for (size_t k = 0; k < matrix.size(); k++)
            matrix[k] = 0;
        for (size_t k = 0; k < 3; k++)
            matrix[4 * k] = 4095;
        cb_call(e, gf::x_rotation_matrix, 0u - angle, m);
        const guest::array<uint32_t, 6> parts{p.parts};
        for (int i = 0; i < p.count; i++)
            if (const uint32_t part = parts[size_t(i)])
                g_move(part + 4, m, 36);
        rt_frame_pop(MATRIX_FRAME);
        return;
    }
    if (type >= LAST_STEPPING_TYPE)
        return;
    const guest::ref<int32_t> moved = movement[type >> 4];
    // Summed in 64 bits, as the magnitude of the lowest 32-bit speed does not fit in 32. From 300,
    // a speed of 20 only stores 320; 21 steps and restarts at 0.
    const int64_t total = int64_t(moved) + std::abs(int64_t(speed));
    if (total > STEP_DISTANCE) {
        cb_call(e, gf::scene_choice_step, type >> 4, uint32_t(speed));
        moved = 0;
        return;
    }
    moved = int32_t(total);
}
