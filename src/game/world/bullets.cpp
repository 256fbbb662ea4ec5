/*
 * Bullets live in a fixed table of records, and a life above 0 marks one in flight. A spawn scales
 * the shot's direction so its largest component has a set size and stores that as the step per
 * frame. The frame pass moves each live bullet by its step, then walks that step in eighths,
 * asking the projectile hit test first and the world second. The first positive hit code ends the
 * bullet with effects and, on an odd random draw, a call that applies the hit.
 */
#include "game/world/bullets.h"

#include "game/cars/car_record.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"
#include "game/terrain/model_collide.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/core_rt.h"

#include <cstdlib>

namespace {

// An effect played at a point: the point and a follow flag of 0.
template <class Effect> void effect(const cb_env* e, Effect f, const int32_t at[3])
{
    guest_point p(at);
    cb_call(e, f, p.at, 0);
}

// The world test of a sub-step: the hit code it reports, 0 for a code the bullet passes.
int32_t world_test(const cb_env* e, bullet_record b, int32_t owner, const int32_t p[3], collide_result_record* entry)
{
    const uint32_t out = rt_frame_push(16);
    const guest::ref<int32_t> found{out};
    found = 0;
    uint32_t at;
    {
        guest_point q(p);
        at = cb_call(e, gf::dpc_collide_entry, uint32_t(owner), uint32_t(-1), q.at, out);
    }
    // The word is read before the pop, since it lives in the frame being released.
    const int32_t hit = found;
    rt_frame_pop(16);
    *entry = collide_result_record(at);
    b.hit() = hit;
    // A code the bullet flies through is wiped from both the entry and the record, so the
    // remaining sub-steps carry on.
    if (at && bullet_passes(entry->attribute_a(), owner)) {
        entry->attribute_a() = 0;
        b.hit() = 0;
        return 0;
    }
    return hit > 0 ? hit : 0;
}

void move_one(const cb_env* e, bullet_record b)
{
    b.life() -= 1;
    int32_t pos[3], step[3];
    for (uint32_t k = 0; k < 3; k++) {
        step[k] = b.step()[k];
        pos[k] = b.position()[k];
        b.previous_position()[k] = pos[k];
        pos[k] = int32_t(int64_t(pos[k]) + step[k]);
        b.position()[k] = pos[k];
    }
    const int32_t owner = b.owner();
    const uint32_t radius = owner <= 49 ? 10 : 5;
    collide_result_record entry;
    int32_t hit = 0, p[3] = {};
    for (int n = 7; n >= 0 && hit <= 0; n--) {
        // n counts eighths back from the new position: with a step of 80, n = 7 tests 10 units
        // past the old position and n = 0 the new one.
        for (uint32_t k = 0; k < 3; k++)
            p[k] = int32_t(pos[k] - (int32_t(int64_t(step[k]) * n) >> 3));
        int32_t h;
        {
            guest_point q(p);
            h = int32_t(cb_call(e, gf::projectile_hit_test, q.at, uint32_t(owner), radius, uint32_t(-1)));
        }
        b.hit() = h;
        // The bullet's own shooter does not stop it; that answer is cleared and the world is
        // tested instead, except at n == 1, where no branch tests the world.
        if (h == owner) {
            b.hit() = 0;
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
    // Code 1 sparks at the tested point; other codes use the position before this frame's step.
    for (uint32_t k = 0; k < 3; k++)
        spark[k] = hit == 1 ? p[k] : b.previous_position()[k].get();
    effect(e, gf::fx_bullet_spark, spark);
    if (kx5_rand() & 1)
        effect(e, gf::fx_bullet_smoke, spark);
    if (b.hit() != 9)
        effect(e, gf::fx_ricochet, spark);
    b.life() = 0;
    if (kx5_rand() & 1) {
        const uint32_t code = entry ? uint32_t(int32_t(entry.attribute_a())) : 0;
        const uint32_t word = entry ? entry.attribute_b().get() : 0;
        cb_call(e, gf::weapon_apply_hit, uint32_t(b.hit().get()), code, word, uint32_t(b.power().get()),
                b.step().address(), uint32_t(owner));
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
    // With no free record the shot is dropped.
    const int i = bullet_first_free();
    if (i < 0)
        return;
    const bullet_record b = bullet_record::at(i);
    const guest::array<int32_t, 3> dir{direction};
    const int32_t x = dir[0], y = dir[1], z = dir[2];
    int64_t m = largest(int32_t(std::abs(int64_t(z))), int32_t(std::abs(int64_t(y))));
    // A zero direction would divide by zero below; with 1 here it gives a step of 0.
    if (m <= 0)
        m = 1;
    m = largest(int32_t(m), int32_t(std::abs(int64_t(x))));
    const int32_t d[3] = {x, y, z};
    // A direction of (30, -60, 20) has m = 60, so y gets minus step_largest, x half of it and z a
    // third.
    for (uint32_t k = 0; k < 3; k++)
        b.step()[k] = int32_t(int64_t(d[k]) * bullet_record::step_largest / m);
    b.life() = owner >= 50 ? bullet_record::life_ai : bullet_record::life_human;
    b.zero_byte() = 0;
    const guest::array<int32_t, 3> from{position};
    for (uint32_t k = 0; k < 3; k++) {
        const int32_t v = from[k];
        b.position()[k] = v;
        b.previous_position()[k] = v;
    }
    b.hit() = 0;
    b.owner() = owner;
    b.spawn_arg() = byte;
    b.power() = power;
}

void bullets_move(const cb_env* e)
{
    for (int i = 0; i < bullet_record::count; i++)
        if (bullet_record::at(i).life() > 0)
            move_one(e, bullet_record::at(i));
}
