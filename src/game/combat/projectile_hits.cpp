/*
 * Tests one point against the human cars, then the AI cars, then the target entries, then the
 * actors, and answers with a code for the first one in reach, so this order decides between
 * overlapping bodies. For three kinds a car hit also brings a freeze, fire or spin before the id
 * is returned; targets and actors are only reported to the caller.
 */
#include "game/combat/projectile_hits.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/combat/distances.h"
#include "game/render/scene_objects.h"

#include <algorithm>

namespace
{

// Scene object: its shown word, its position and its object id.
constexpr uint16_t BOSS_CAR_TYPE = 240;
constexpr int32_t KIND_FREEZE = 14, KIND_FIRE = 15, KIND_FIRE_B = 47, KIND_SPIN = 20, KIND_RETURNING = 51;

// Box distance in eighths of world units; differences in 64 bits so far points do not wrap.
int32_t dist8(uint32_t a, uint32_t b)
{
    const guest::array<int32_t, 3> p(a), q(b);
    int64_t d = 0;
    for (size_t k = 0; k < 3; k++)
        d = std::max(d, gp_abs64(int64_t(p[k]) - q[k]));
    // The shift drops the remainder, so raw distances 800 to 807 all count as 100.
    return int32_t(std::min<int64_t>(d >> 3, INT32_MAX));
}

// A car is passed over only when its object is not drawn and it is also wrecked; a drawn wreck can
// still be hit.
bool counts(uint32_t object, const car_record& car)
{
    return scene_object(object).draw() != 0 || car.controls().wrecked() == 0;
}

void set_fire(const phit_callbacks* cb, const car_record& car)
{
    const control_bytes c = car.controls();
    const bool spared = c.burning() || (car.human && c.shielded()) || c.in_water() || c.in_event_water();
    if (!spared) {
        c.burning() = 1;
        car.weapons().burn_sprite() = cb->flame(cb->user, car.motion().position().address(), 1);
    }
    // Runs for spared cars too: a second fire hit on a burning car restarts its burn time without
    // adding another flame.
    car.stats().burn_time() = 0;
}

// A freeze hit; a frozen (or, for a human, shielded) car only has its clock restarted.
void set_freeze(const phit_callbacks* cb, const car_record& car)
{
    const control_bytes c = car.controls();
    const bool held = c.timed() || (car.human && c.shielded());
    car.stats().timed_countdown() = 300;
    if (held)
        return;
    c.timed() = 1;
    car.stats().pending_state() = 1;
    // The human record's word is its invisibility count.
    if (car.human)
        car.weapons().invisible_timer() = 0;
    else
        ai_car(car.address()).freeze_cleared() = 0;
    cb->freeze(cb->user, int16_t(car.type()), 1);
}

int32_t car_hit(const phit_callbacks* cb, const car_record& car, uint32_t object, int32_t kind)
{
    if (kind == KIND_FREEZE) {
        // In a multi game the human car numbered 0 is not frozen here, yet its id is still
        // returned as the hit.
        if (!car.human || !cb->multi(cb->user) || car.number() == 0)
            set_freeze(cb, car);
    } else if (kind == KIND_FIRE || kind == KIND_FIRE_B) {
        set_fire(cb, car);
    } else if (kind == KIND_SPIN) {
        cb->spin_hit(cb->user, car.address(), car.human ? 1 : 0, 0, 1);
    }
    return scene_object(object).kind();
}

} // namespace

int32_t projectile_hit_test(const phit_callbacks* cb, uint32_t position, int32_t owner, int32_t radius,
                                int32_t kind)
{
    // With the strict comparisons below, a radius of 10 gives 11, so distances up to and including
    // 10 touch.
    const int32_t r = radius + 1;
    for (int32_t i = 0, n = cb->human_count(cb->user); i < n; i++) {
        const uint32_t object = cb->human_obj(cb->user, i);
        const car_record car{cb->human_car(cb->user, i), true};
        if (!counts(object, car) || dist8(position, scene_object(object).position().address()) >= r)
            continue;
        const int32_t id = scene_object(object).kind();
        // A projectile passes through its own car, except the returning kind, which reports the
        // owner's id without any effect.
        if (id == owner) {
            if (kind == KIND_RETURNING)
                return id;
            continue;
        }
        return car_hit(cb, car, object, kind);
    }
    for (int32_t i = 0, n = cb->ai_count(cb->user); i < n; i++) {
        const uint32_t object = cb->ai_obj(cb->user, i);
        if (!object)
            continue;
        const car_record car{cb->ai_car(cb->user, i), false};
        // This one type is easier to hit: a radius of 10 reaches out to 35 for it.
        const int32_t limit = car.type() == BOSS_CAR_TYPE ? r + 25 : r;
        const scene_object body{object};
        if (!counts(object, car) || body.kind() == owner || dist8(position, body.position().address()) >= limit)
            continue;
        return car_hit(cb, car, object, kind);
    }
    // Only owners below 50 can hit target entries. An entry whose kind is the negated owner code
    // is skipped, so owner 3 passes through entries of kind -3.
    if (owner < 50) {
        const uint32_t pool = cb->pool_get(cb->user);
        for (int i = 0; i < PHIT_TARGETS; i++) {
            const target_entry e = guest::element<target_entry>(pool, i);
            if (e.hit_points() > 0 && e.kind() != -owner && dist8(position, e.position().address()) < r)
                return PHIT_TARGET_BASE + i;
        }
    }
    const uint32_t actors = cb->actors_get(cb->user);
    for (int i = 0; i < PHIT_ACTORS; i++) {
        const target_actor a = guest::element<target_actor>(actors, i);
        // Tested before the actor's object address is used for the distance.
        if (a.kind() == -1 || a.state() == 2)
            continue;
        if (dist8(position, scene_object(a.object()).position().address()) < r)
            return PHIT_ACTOR_BASE + i;
    }
    return 0;
}
