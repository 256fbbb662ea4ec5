#include "game/combat/shadow_strike.h"

#include "game/cars/record_fields.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"
#include "host/gamelib/kx5math.h"

using namespace cbs;

namespace {

kx5_matrix rebuild(uint32_t object)
{
    const kx5_angles a = {{int16_t(g_rd16(object + OBJ_ANGLES)), int16_t(g_rd16(object + OBJ_ANGLES + 2)),
                           int16_t(g_rd16(object + OBJ_ANGLES + 4))}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t k = 0; k < 9; k++)
        g_put32(object + OBJ_MATRIX + 4 * k, m.m[k]);
    return m;
}

kx5_vector words(uint32_t a) { return {{g_s32(a), g_s32(a + 4), g_s32(a + 8)}}; }

void end(uint32_t r)
{
    g_put16(r + TIME, 0);
    g_put16(r + WORD_4, 0);
}

} // namespace

void cb_strike_update(const cb_env* e)
{
    const uint32_t r = RECORD;
    if (g_s16(r + TIME) < 1)
        return;
    const uint32_t object = g_rd32(r + OBJECT), pos = object + OBJ_POS;
    const int32_t t = int32_t(cb_call(e, gf::frame_ticks));
    g_put16(r + TIME, g_s16(r + TIME) - t);
    kx5_matrix m = rebuild(object);
    // The forward speed is scaled by the ticks here and again in the move below.
    const kx5_vector v = {{g_s32(r + SIDEWAYS), i32(int64_t(t) * g_s32(r + FORWARD)), g_s32(r + VERTICAL)}};
    kx5_vector w;
    kx5_mat_vec_mul_row(&m, &v, &w);
    for (uint32_t k = 0; k < 3; k++)
        g_put32(r + VELOCITY + 4 * k, w.v[k]);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(r + BEFORE + 4 * k, g_rd32(pos + 4 * k));
    for (uint32_t k = 0; k < 3; k++) {
        const int64_t ticks = int32_t(cb_call(e, gf::frame_ticks));
        g_put32(pos + 4 * k, int64_t(g_s32(pos + 4 * k)) + ticks * w.v[k]);
    }
    int32_t g[4];
    for (uint32_t k = 0; k < 4; k++) {
        const kx5_vector corner = words(r + CORNERS + 12 * k);
        kx5_vector turned;
        kx5_mat_vec_mul_row(&m, &corner, &turned);
        int32_t point[3];
        for (uint32_t j = 0; j < 3; j++)
            point[j] = i32(int64_t(turned.v[j]) + g_s32(pos + 4 * j));
        const guest_point at(point);
        g[k] = int32_t(cb_call(e, gf::grp_ground_height, at.at));
    }
    g_put16(object + OBJ_ANGLES, -kx5_atan2(i32(int64_t(g[0]) - g[1]), CORNER_SPAN));
    g_put16(object + OBJ_ANGLES + 2, kx5_atan2(i32(int64_t(g[3]) - g[2]), CORNER_SPAN));
    m = rebuild(object);
    const int32_t owner = g_s16(r + OWNER);
    const int32_t hit =
        int32_t(cb_call(e, gf::projectile_hit_test, pos, cb_word(owner), uint32_t(HIT_RADIUS), uint32_t(REGISTRY_ROW)));
    if (hit > LAST_CAR_CODE || (hit >= 1 && g_rd8(r + GUARD) == 0)) {
        end(r);
        cb_call(e, gf::obj_registry_set_step, uint32_t(REGISTRY_ROW), 0, 0);
        cb_call(e, gf::fx_explosion16, pos, 0);
        cb_call(e, gf::weapon_apply_hit, cb_word(hit), 0, 0, uint32_t(DAMAGE), r + VELOCITY, cb_word(owner));
    }
    if (g_s16(r + TIME) >= 1)
        return;
    end(r);
    g_wr32(object + OBJ_SHOWN, 0);
    cb_call(e, gf::obj_registry_set_step, uint32_t(REGISTRY_ROW), 0, 0);
    g_put32(pos + 8, int64_t(g_s32(pos + 8)) + END_RAISE);
    cb_call(e, gf::fx_explosion24, pos, 0);
    if (const uint32_t owner_record = g_rd32(r + COUNTER_RECORD); owner_record != 0)
        g_put16(owner_record + COUNTER, g_s16(owner_record + COUNTER) - 1);
}
