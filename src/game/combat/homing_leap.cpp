#include "game/combat/homing_leap.h"

#include "game/cars/record_fields.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"
#include "host/gamelib/kx5math.h"

using namespace cbl;

namespace {

void set_step(const cb_env* e, uint32_t moving)
{
    cb_call(e, gf::obj_registry_set_step, uint32_t(REGISTRY_ROW), 0, moving);
}

int32_t diff(uint32_t target, uint32_t body, uint32_t k) { return i32(int64_t(g_s32(target + 4 * k)) - g_s32(body + 4 * k)); }

} // namespace

void cb_homing_leap_update(const cb_env* e)
{
    const uint32_t r = RECORD;
    if (g_rd8(r + ACTIVE) == 0)
        return;
    const uint32_t body = g_rd32(r + BODY_POS), angles = g_rd32(r + BODY_ANGLES), target = g_rd32(r + TARGET_POS);
    const bool broken = g_s16(g_rd32(r + GUARD)) <= 1;
    if (g_s16(r + FLIGHT) > MAX_FLIGHT || broken ||
        int64_t(g_s32(r + WATCHED_START)) - g_s32(g_rd32(r + WATCHED)) > 5) {
        g_wr8(r + ACTIVE, 0);
        set_step(e, 0);
        if (broken) {
            cb_call(e, gf::fx_explosion12, body, 0);
            cb_call(e, gf::fx_smoke_small, body, 0);
        }
        return;
    }
    const int32_t dx = diff(target, body, 0), dy = diff(target, body, 1), dz = diff(target, body, 2);
    const int32_t h = int32_t(kx5_isqrt64(uint64_t(int64_t(dx) * dx + int64_t(dy) * dy)));
    const int32_t yaw = kx5_atan2(dx, dy == 0 ? 1 : dy);
    const int32_t pitch = kx5_atan2(dz, h == 0 ? 1 : h);
    g_put32(angles + 8, kx5_angle_interp(g_s32(angles + 8), yaw, 11));
    g_put16(r + FLIGHT, g_s16(r + FLIGHT) + int32_t(cb_call(e, gf::frame_ticks)));
    kx5_vector step = {{0, 0, 0}};
    if (g_s16(r + FLIGHT) > STILL_UNTIL) {
        g_put32(r + FORWARD, kx5_angle_step(g_s32(r + FORWARD), g_s32(r + CRUISE), 5));
        const kx5_angles a = {{int16_t(-pitch), 0, int16_t(yaw)}};
        kx5_matrix m;
        kx5_build_matrix(&a, &m);
        const kx5_vector v = {{g_s32(r + VELOCITY), g_s32(r + VELOCITY + 4), g_s32(r + VELOCITY + 8)}};
        kx5_mat_vec_mul_row(&m, &v, &step);
        for (uint32_t k = 0; k < 3; k++)
            g_put32(body + 4 * k, int64_t(g_s32(body + 4 * k)) + step.v[k]);
        set_step(e, 1);
    }
    for (uint32_t k = 0; k < 3; k++)
        if (abs64(diff(target, body, k)) > REACH)
            return;
    g_wr8(r + ACTIVE, 0);
    cb_call(e, gf::fx_explosion12, target, 0);
    cb_call(e, gf::fx_smoke_small, target, 0);
    const guest_point push(step.v);
    cb_call(e, gf::car_damage, cb_word(g_s16(r + VICTIM)), uint32_t(DAMAGE), push.at, 2, cb_word(g_s16(r + ATTACKER)));
    set_step(e, 0);
}
