#include "game/combat/car_parts.h"

#include "host/runtime/guest_mem.h"

#include <cstdlib>

using namespace car_parts;

void cb_car_parts_spin(const cb_env* e, uint32_t type, int32_t speed)
{
    for (const spinner& p : SPINNERS) {
        if (p.type != type)
            continue;
        const uint32_t angle = g_rd32(p.angle) + uint32_t(speed / SPEED_PER_ANGLE);
        g_wr32(p.angle, angle);
        const uint32_t m = rt_frame_push(MATRIX_FRAME);
        g_fill(m, 0, MATRIX_FRAME);
        for (uint32_t k = 0; k < 3; k++)
            g_wr32(m + 16 * k, 4095);
        cb_call(e, gf::x_rotation_matrix, 0u - angle, m);
        for (int i = 0; i < p.count; i++)
            if (const uint32_t part = g_rd32(p.parts + 4 * uint32_t(i)))
                g_move(part + 4, m, 36);
        rt_frame_pop(MATRIX_FRAME);
        return;
    }
    if (type >= LAST_STEPPING_TYPE)
        return;
    const uint32_t moved = MOVEMENT + 4 * (type >> 4);
    const int64_t total = int64_t(int32_t(g_rd32(moved))) + std::abs(int64_t(speed));
    if (total > STEP_DISTANCE) {
        cb_call(e, gf::scene_choice_step, type >> 4, uint32_t(speed));
        g_wr32(moved, 0);
        return;
    }
    g_wr32(moved, uint32_t(total));
}
