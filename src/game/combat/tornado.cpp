#include "game/combat/tornado.h"

#include "game/combat/car_record.h"
#include "game/combat/distances.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <initializer_list>

namespace
{

using namespace tornado;

constexpr uint32_t CARSYS_HUMAN_COUNT = 0x45afb4, CARSYS_AI_COUNT = 0x45b078, CARSYS_HUMAN_OBJECT = 0x45ae24,
                   CARSYS_HUMAN_GET = 0x45afbc, AI_CAR_OBJECT = 0x45ae2c, CARSYS_AI_GET = 0x45b080,
                   CARSYS_TARGET_ACTORS = 0x471aec, SPIN_OUT_BY_ID = 0x432340, CRT_RAND = 0x4899c2,
                   MATH_JITTER_POS = 0x44a40c, FX_SMOKE_C2 = 0x451274, FX_BULLET_SPARK = 0x450718,
                   FX_SMOKE_B2 = 0x451164, FX_SMOKE_B3 = 0x4511a8, FX_DEBRIS_BURST = 0x430b5c,
                   WEAPON_APPLY_HIT = 0x415d1c, TARGET_POOL_GET = 0x470d08, TARGET_DAMAGE = 0x470d3c,
                   TARGET_ACTOR_HIT = 0x4723bc, CAR_BODY_SHOW = 0x453c00, CAR_BODY_HIDE = 0x453c38,
                   CAR_SPIN_HIT = 0x421920;

constexpr uint32_t OBJ_ID = 344, OBJ_PITCH = 224, OBJ_HEADING = 228, OBJ_MATRIX = 176;
constexpr uint32_t HUMAN_POSITION = 1764, AI_POSITION = 1832, HUMAN_ANGLES = 1776, AI_ANGLES = 1844;
constexpr uint32_t HUMAN_FROZEN = 167, AI_FROZEN = 117, HUMAN_HOLD = 338, AI_HOLD = 1286, HUMAN_IN_REACH = 176;

uint32_t call(const tornado_context* t, uint32_t function, std::initializer_list<uint32_t> words,
              void* buffer = nullptr, int index = 0)
{
    uint32_t w[8] = {};
    int n = 0;
    for (uint32_t v : words)
        w[n++] = v;
    return t->call(t->user, function, n, w, buffer, buffer ? 12 : 0, index);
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
        call(t, CAR_SPIN_HIT, {car, human ? 1u : 0u, 3, 1});
        call(t, WEAPON_APPLY_HIT,
             {uint32_t(gp_rd32(m, object + OBJ_ID)), 0, 0, DAMAGE, k + K_OFFSET, uint32_t(gp_rd32(m, o + OBJ_ID))});
    }
    call(t, FX_DEBRIS_BURST, {op});
    const uint32_t p = call(t, MATH_JITTER_POS, {op, 819, 819, 819});
    gp_wr32(m, k + K_POINT, int32_t(p));
    if (call(t, CRT_RAND, {}) & 1)
        call(t, FX_SMOKE_B2, {p, 0});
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
        call(t, SPIN_OUT_BY_ID, {uint32_t(gp_rd16(m, car + combat_layout(human).type)), uint32_t(a), 0});
    }
}

void gp3_tornado_update(const tornado_context* t)
{
    const guest_region_table* m = t->mem;
    const uint32_t s = t->state;
    const int32_t humans = int32_t(call(t, CARSYS_HUMAN_COUNT, {})), ais = int32_t(call(t, CARSYS_AI_COUNT, {}));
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
    if (call(t, CRT_RAND, {}) % 10 == 0) {
        const uint32_t p = call(t, MATH_JITTER_POS, {op, 819, 819, 819});
        gp_wr32(m, t->caught + K_POINT, int32_t(p));
        call(t, FX_SMOKE_C2, {p, 0});
        call(t, FX_BULLET_SPARK, {p, 0});
    }
    for (int32_t i = 0; i < humans; i++) {
        const uint32_t obj = call(t, CARSYS_HUMAN_OBJECT, {uint32_t(i)});
        const uint32_t car = call(t, CARSYS_HUMAN_GET, {uint32_t(i)});
        if (chebyshev(m, op, car + HUMAN_POSITION) <= REACH && obj != o)
            catch_car(t, car, obj, true);
        else
            gp_wr8(m, car + HUMAN_IN_REACH, 0);
    }
    for (int32_t i = 0; i < ais; i++) {
        const uint32_t obj = call(t, AI_CAR_OBJECT, {uint32_t(i)});
        const uint32_t car = call(t, CARSYS_AI_GET, {uint32_t(i)});
        if (chebyshev(m, op, car + AI_POSITION) <= REACH && obj != o)
            catch_car(t, car, obj, false);
    }
    if (gp_rd32(m, o + OBJ_ID) < 50) {
        const uint32_t pool = call(t, TARGET_POOL_GET, {});
        for (uint32_t i = 0; i < 50; i++) {
            const uint32_t e = pool + 20 * i;
            if (gp_rd16(m, e + 4) > 0 && chebyshev(m, op, e + 8) <= REACH)
                call(t, TARGET_DAMAGE, {uint32_t(gp_rd16(m, e)), uint32_t(gp_rd16(m, e + 2)), DAMAGE});
        }
    }
    const uint32_t actors = call(t, CARSYS_TARGET_ACTORS, {});
    for (uint32_t i = 0; i < 6; i++) {
        const uint32_t a = actors + 76 * i;
        if (gp_rd16(m, a + 4) == -1 || chebyshev(m, op, uint32_t(gp_rd32(m, a + 72)) + OBJ_POSITION) > REACH)
            continue;
        uint8_t push[12];
        memcpy(push, gp_host(m, t->push, 12), 12);
        call(t, TARGET_ACTOR_HIT, {i, 0}, push, 1);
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
    call(t, health > 0 ? CAR_BODY_SHOW : CAR_BODY_HIDE, {CAR_TYPE});
    call(t, FX_SMOKE_B3, {op, 0});
    for (int32_t i = 0; i < humans; i++)
        gp_wr8(m, call(t, CARSYS_HUMAN_GET, {uint32_t(i)}) + HUMAN_IN_REACH, 0);
}
