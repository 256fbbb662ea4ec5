#include "game/world/bullets.h"

#include "game/cars/record_fields.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"
#include "game/world/weapon_pools.h"
#include "host/gamelib/core_rt.h"

namespace {

using namespace bullet;

// An effect played at a point: the point and a follow flag of 0.
template <class Effect> void effect(const cb_env* e, Effect f, const int32_t at[3])
{
    guest_point p(at);
    cb_call(e, f, p.at, 0);
}

// The world test of a sub-step: the hit code it reports, 0 for a code the bullet passes.
int32_t world_test(const cb_env* e, uint32_t b, int32_t owner, const int32_t p[3], uint32_t* entry)
{
    const uint32_t out = rt_frame_push(16);
    g_put32(out, 0);
    uint32_t at;
    {
        guest_point q(p);
        at = cb_call(e, gf::dpc_collide_entry, uint32_t(owner), uint32_t(-1), q.at, out);
    }
    const int32_t hit = g_s32(out);
    rt_frame_pop(16);
    *entry = at;
    g_put32(b + HIT, hit);
    if (at && bullet_passes(g_s16(at + collide_entry::CODE), owner)) {
        g_put16(at + collide_entry::CODE, 0);
        g_put32(b + HIT, 0);
        return 0;
    }
    return hit > 0 ? hit : 0;
}

void move_one(const cb_env* e, uint32_t b)
{
    g_put32(b + LIFE, g_s32(b + LIFE) - 1);
    int32_t pos[3], step[3];
    for (uint32_t k = 0; k < 3; k++) {
        step[k] = g_s32(b + STEP + 4 * k);
        pos[k] = g_s32(b + POSITION + 4 * k);
        g_put32(b + PREV_POSITION + 4 * k, pos[k]);
        pos[k] = i32(int64_t(pos[k]) + step[k]);
        g_put32(b + POSITION + 4 * k, pos[k]);
    }
    const int32_t owner = g_s32(b + OWNER);
    const uint32_t radius = owner <= 49 ? 10 : 5;
    uint32_t entry = 0;
    int32_t hit = 0, p[3] = {};
    for (int n = 7; n >= 0 && hit <= 0; n--) {
        for (uint32_t k = 0; k < 3; k++)
            p[k] = i32(pos[k] - (i32(int64_t(step[k]) * n) >> 3));
        int32_t h;
        {
            guest_point q(p);
            h = int32_t(cb_call(e, gf::projectile_hit_test, q.at, uint32_t(owner), radius, uint32_t(-1)));
        }
        g_put32(b + HIT, h);
        if (h == owner) {
            g_put32(b + HIT, 0);
            if (n != 1)
                hit = world_test(e, b, owner, p, &entry);
        } else if (n == 1 || h != 0) {
            hit = h > 0 ? h : 0;
        } else {
            hit = world_test(e, b, owner, p, &entry);
        }
    }
    if (hit <= 0)
        return;
    int32_t spark[3];
    for (uint32_t k = 0; k < 3; k++)
        spark[k] = hit == 1 ? p[k] : g_s32(b + PREV_POSITION + 4 * k);
    effect(e, gf::fx_bullet_spark, spark);
    if (kx5_rand() & 1)
        effect(e, gf::fx_bullet_smoke, spark);
    if (g_s32(b + HIT) != 9)
        effect(e, gf::fx_ricochet, spark);
    g_put32(b + LIFE, 0);
    if (kx5_rand() & 1) {
        const uint32_t code = entry ? uint32_t(g_s16(entry + collide_entry::CODE)) : 0;
        const uint32_t word = entry ? g_rd8(entry + collide_entry::WORD) : 0;
        cb_call(e, gf::weapon_apply_hit, g_rd32(b + HIT), code, word, g_rd32(b + POWER), b + STEP, uint32_t(owner));
    }
}

int32_t largest(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

} // namespace

bool bullet_passes(int32_t code, int32_t owner)
{
    return (code >= 401 && code <= 440) || code == 667 || code == 668 || code == 3301 ||
           (code >= 3500 && code <= 3509) || code == -owner;
}

void bullet_spawn(int32_t owner, uint8_t byte, uint32_t direction, uint32_t position, int32_t power)
{
    const int i = bullet_first_free();
    if (i < 0)
        return;
    const uint32_t b = bullet::at(i);
    const int32_t x = g_s32(direction), y = g_s32(direction + 4), z = g_s32(direction + 8);
    int64_t m = largest(int32_t(abs64(z)), int32_t(abs64(y)));
    if (m <= 0)
        m = 1;
    m = largest(int32_t(m), int32_t(abs64(x)));
    const int32_t d[3] = {x, y, z};
    for (uint32_t k = 0; k < 3; k++)
        g_put32(b + STEP + 4 * k, int64_t(d[k]) * STEP_LARGEST / m);
    g_put32(b + LIFE, owner >= 50 ? LIFE_AI : LIFE_HUMAN);
    g_wr8(b + BYTE_53, 0);
    for (uint32_t k = 0; k < 3; k++) {
        const uint32_t v = g_rd32(position + 4 * k);
        g_wr32(b + POSITION + 4 * k, v);
        g_wr32(b + PREV_POSITION + 4 * k, v);
    }
    g_put32(b + HIT, 0);
    g_put32(b + OWNER, owner);
    g_wr8(b + SPAWN_ARG, byte);
    g_put32(b + POWER, power);
}

void bullets_move(const cb_env* e)
{
    for (int i = 0; i < bullet::COUNT; i++)
        if (g_s32(bullet::at(i) + LIFE) > 0)
            move_one(e, bullet::at(i));
}
