#include "game/combat/tornado.h"

#include "game/combat/car_record.h"
#include "game/combat/distances.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace
{

using namespace tornado;

constexpr uint32_t OBJ_ID = 344, OBJ_PITCH = 224, OBJ_HEADING = 228, OBJ_MATRIX = 176;
constexpr uint32_t HUMAN_POSITION = 1764, AI_POSITION = 1832, HUMAN_ANGLES = 1776, AI_ANGLES = 1844;
constexpr uint32_t HUMAN_FROZEN = 167, AI_FROZEN = 117, HUMAN_HOLD = 338, AI_HOLD = 1286, HUMAN_IN_REACH = 176;

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const tornado_context* t, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return t->call(t->user, A, w.count, w.data(), nullptr, 0, 0);
}

// The same with the 12 bytes of a host buffer standing in for word index.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call_with(const tornado_context* t, void* buffer, int index, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return t->call(t->user, A, w.count, w.data(), buffer, 12, index);
}

int64_t chebyshev(const guest_region_table* m, uint32_t a, uint32_t b)
{
    int64_t d = 0;
    for (uint32_t k = 0; k < 12; k += 4)
        d = std::max(d, gp_abs64(int64_t(gp_rd32(m, a + k)) - gp_rd32(m, b + k)));
    return d;
}

uint32_t owner_object(const tornado_context* t) { return uint32_t(gp_rd32(t->mem, t->state + OWNER_OBJECT)); }

} // namespace

void catch_car(const tornado_context* t, uint32_t car, uint32_t object, bool human)
{
    const guest_region_table* m = t->mem;
    const uint32_t o = owner_object(t), op = o + OBJ_POSITION, k = t->caught;
    const uint32_t cp = car + (human ? HUMAN_POSITION : AI_POSITION);
    if (human)
        gp_wr8(m, car + HUMAN_IN_REACH, 1);
    for (uint32_t i = 0; i < 12; i += 4)
        gp_wr32(m, k + K_OFFSET + i, int32_t(uint32_t(gp_rd32(m, cp + i)) - uint32_t(gp_rd32(m, op + i))));
    const uint32_t frozen = car + (human ? HUMAN_FROZEN : AI_FROZEN), hold = car + (human ? HUMAN_HOLD : AI_HOLD);
    if (!gp_rd8(m, frozen)) {
        gp_wr8(m, frozen, 1);
        gp_wr16(m, hold, 60);
        call(t, gf::car_spin_hit, car, human ? 1u : 0u, 3, 1);
        call(t, gf::weapon_apply_hit, uint32_t(gp_rd32(m, object + OBJ_ID)), 0, 0, DAMAGE, k + K_OFFSET,
             uint32_t(gp_rd32(m, o + OBJ_ID)));
    }
    call(t, gf::fx_random_debris_burst, op);
    const uint32_t p = call(t, gf::math_jitter_pos, op, 819, 819, 819);
    gp_wr32(m, k + K_POINT, int32_t(p));
    if (call(t, gf::crt_rand) & 1)
        call(t, gf::fx_smoke_b2, p, 0);
    const kx5_angles step{{gp_rd16(m, t->orbit), gp_rd16(m, t->orbit + 2), gp_rd16(m, t->orbit + 4)}};
    kx5_matrix mat;
    kx5_build_matrix(&step, &mat);
    for (uint32_t i = 0; i < 9; i++)
        gp_wr32(m, k + K_MATRIX + 4 * i, mat.m[i]);
    const kx5_vector offset{{gp_rd32(m, k + K_OFFSET), gp_rd32(m, k + K_OFFSET + 4), gp_rd32(m, k + K_OFFSET + 8)}};
    kx5_vector r;
    kx5_mat_vec_mul_row(&mat, &offset, &r);
    for (uint32_t i = 0; i < 3; i++)
        gp_wr32(m, cp + 4 * i, int32_t(uint32_t(gp_rd32(m, op + 4 * i)) + uint32_t(r.v[i])));
    const uint32_t angles = car + (human ? HUMAN_ANGLES : AI_ANGLES);
    for (uint32_t i = 0; i < 3; i++) {
        const int32_t drop = (!human && i == 2) ? 341 : 113;
        gp_wr32(m, angles + 4 * i, gp_rd32(m, angles + 4 * i) - drop);
    }
    if (gp_rd16(m, hold) <= 0) {
        if (gp_rd32(m, k + K_OFFSET + 4) == 0)
            gp_wr32(m, k + K_OFFSET + 4, 1);
        const int32_t a = kx5_atan2(gp_rd32(m, k + K_OFFSET), gp_rd32(m, k + K_OFFSET + 4));
        call(t, gf::carsys_spin_out_by_id, uint32_t(gp_rd16(m, car + combat_layout(human).type)), uint32_t(a), 0);
    }
}

void tornado_update(const tornado_context* t)
{
    const guest_region_table* m = t->mem;
    const uint32_t s = t->state;
    const int32_t humans = int32_t(call(t, gf::carsys_human_count)), ais = int32_t(call(t, gf::carsys_ai_count));
    const int16_t timer = gp_rd16(m, s + TIMER);
    if (timer <= 0)
        return;
    gp_wr16(m, s + TIMER, int16_t(std::max<int32_t>(0, timer - int32_t(kx5_frame_ticks60()))));
    const uint32_t o = owner_object(t), op = o + OBJ_POSITION;
    // A level without a funnel object leaves its word 0: the funnel is then not drawn or moved.
    const uint32_t f = uint32_t(gp_rd32(m, s + FUNNEL));
    const int16_t spin = int16_t(kx5_angle_interp(gp_rd16(m, s + SPIN), 682, 5));
    gp_wr16(m, s + SPIN, spin);
    if (f) {
        for (uint32_t i = 0; i < 12; i += 4)
            gp_wr32(m, f + OBJ_POSITION + i, gp_rd32(m, op + i));
        const int32_t h = gp_rd32(m, f + OBJ_POSITION + 8);
        gp_wr32(m, f + OBJ_POSITION + 8, kx5_angle_step(h, h + 120, 5));
        gp_wr16(m, f + OBJ_PITCH, int16_t(kx5_angle_interp(gp_rd16(m, f + OBJ_PITCH), 796, 3)));
        gp_wr16(m, f + OBJ_HEADING, int16_t(gp_rd16(m, f + OBJ_HEADING) - spin));
        const kx5_angles angles{{gp_rd16(m, f + OBJ_PITCH), gp_rd16(m, f + OBJ_PITCH + 2), gp_rd16(m, f + OBJ_HEADING)}};
        kx5_matrix mat;
        kx5_build_matrix(&angles, &mat);
        for (uint32_t i = 0; i < 9; i++)
            gp_wr32(m, f + OBJ_MATRIX + 4 * i, mat.m[i]);
    }
    if (call(t, gf::crt_rand) % 10 == 0) {
        const uint32_t p = call(t, gf::math_jitter_pos, op, 819, 819, 819);
        gp_wr32(m, t->caught + K_POINT, int32_t(p));
        call(t, gf::fx_smoke_c2, p, 0);
        call(t, gf::fx_bullet_spark, p, 0);
    }
    for (int32_t i = 0; i < humans; i++) {
        const uint32_t obj = call(t, gf::carsys_human_object, uint32_t(i));
        const uint32_t car = call(t, gf::carsys_human_get, uint32_t(i));
        if (chebyshev(m, op, car + HUMAN_POSITION) <= REACH && obj != o)
            catch_car(t, car, obj, true);
        else
            gp_wr8(m, car + HUMAN_IN_REACH, 0);
    }
    for (int32_t i = 0; i < ais; i++) {
        const uint32_t obj = call(t, gf::ai_car_object, uint32_t(i));
        const uint32_t car = call(t, gf::carsys_ai_get, uint32_t(i));
        if (chebyshev(m, op, car + AI_POSITION) <= REACH && obj != o)
            catch_car(t, car, obj, false);
    }
    if (gp_rd32(m, o + OBJ_ID) < 50) {
        const uint32_t pool = call(t, gf::target_pool_get);
        for (uint32_t i = 0; i < 50; i++) {
            const uint32_t e = pool + 20 * i;
            if (gp_rd16(m, e + 4) > 0 && chebyshev(m, op, e + 8) <= REACH)
                call(t, gf::target_damage, uint32_t(gp_rd16(m, e)), uint32_t(gp_rd16(m, e + 2)), DAMAGE);
        }
    }
    const uint32_t actors = call(t, gf::carsys_target_actors);
    for (uint32_t i = 0; i < 6; i++) {
        const uint32_t a = actors + 76 * i;
        if (gp_rd16(m, a + 4) == -1 || chebyshev(m, op, uint32_t(gp_rd32(m, a + 72)) + OBJ_POSITION) > REACH)
            continue;
        uint8_t push[12];
        memcpy(push, gp_host(m, t->push, 12), 12);
        call_with(t, push, 1, gf::target_actor_hit, i, 0);
    }
    const int32_t health = gp_rd32(m, uint32_t(gp_rd32(m, s + OWNER_HEALTH)));
    const bool held = gp_rd8(m, uint32_t(gp_rd32(m, s + OWNER_CONTROL)) + CTL_FROZEN) != 0;
    if (gp_rd16(m, s + TIMER) > 0 && health > 0 && !held)
        return;
    if (f)
        gp_wr8(m, f + OBJ_VISIBLE, 0);
    gp_wr16(m, s + TIMER, 0);
    if (health > 0)
        gp_wr8(m, o + OBJ_VISIBLE, 1);
    if (health > 0)
        call(t, gf::car_body_object_show, CAR_TYPE);
    else
        call(t, gf::car_body_object_hide, CAR_TYPE);
    call(t, gf::fx_smoke_b3, op, 0);
    for (int32_t i = 0; i < humans; i++)
        gp_wr8(m, call(t, gf::carsys_human_get, uint32_t(i)) + HUMAN_IN_REACH, 0);
}
