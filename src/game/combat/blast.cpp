/*
 * Hurts what stands near a point in three passes: human then AI cars, the target pool, and the
 * actor slots. Cars take damage that shrinks with distance, while targets and actors take a fixed
 * hit inside a smaller radius. The game's functions are reached by address through area_env, and a
 * vector pushed for a call has to be popped after it.
 */
#include "game/combat/blast.h"

#include "game/cars/car_record.h"
#include "game/combat/projectile_hits.h"
#include "game/render/scene_objects.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"

namespace {

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const area_env* e, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return e->call(e->user, A, w.data(), w.count);
}

// Widened before subtracting, so coordinates at opposite ends of the 32-bit range do not overflow.
int64_t span(int32_t a, int32_t b) { return a > b ? int64_t(a) - b : int64_t(b) - a; }

// The blast's distance unit is 8 world units, measured along the widest axis.
int64_t dist(const int32_t a[3], uint32_t b)
{
    const guest::array<int32_t, 3> q(b);
    // Offsets of 80, 400 and 24 give 400 >> 3 = 50.
    int64_t d = 0;
    for (size_t k = 0; k < 3; k++) {
        const int64_t s = span(a[k], q[k]);
        d = s > d ? s : d;
    }
    return d >> 3;
}

} // namespace

void cb_area_damage(const area_env* e, uint32_t position, uint32_t attacker, uint32_t wide)
{
    // Only the low 16 bits of wide count, so 0x10000 picks the small radius.
    const int32_t r = (wide & 0xffff) != 0 ? cba::WIDE_RADIUS : cba::RADIUS;
    const guest::array<int32_t, 3> at(position);
    const int32_t p[3] = {at[0], at[1], at[2]};
    for (const bool human : {true, false}) {
        const int32_t n = int32_t(human ? call(e, gf::carsys_human_count) : call(e, gf::carsys_ai_count));
        for (int32_t i = 0; i < n; i++) {
            const uint32_t c =
                human ? call(e, gf::carsys_human_get, uint32_t(i)) : call(e, gf::carsys_ai_get, uint32_t(i));
            const car_record car{c, human};
            const auto pos = car.motion().position();
            const int64_t f = dist(p, pos.address());
            if (f >= r || car.stats().state() == cba::DESTROYED)
                continue;
            call(e, gf::car_spin_hit, c, human ? 1u : 0u, 5, 0);
            // Control byte 10 set doubles the blast.
            const int32_t amount = (car.controls().was_on_ramp() ? 50 : 25) - int32_t(f >> 2);
            // One point is lost per four units of distance: at 40 units 25 becomes 15, and 50
            // becomes 40. Even at 99, the farthest a wide blast reaches, 25 - 24 leaves 1.
            const uint32_t id = call(e, gf::carsys_object_id, uint32_t(i), human ? 1u : 0u);
            // The attacker's low half is sign-extended, so 0xffff arrives as -1.
            call(e, gf::car_damage, id, uint32_t(amount), cba::DIRECTION, 2, uint32_t(int32_t(int16_t(attacker))));
            const int32_t above[3] = {pos[0], pos[1], int32_t(uint32_t(pos[2].get()) + 200)};
            call(e, gf::fx_explosion16, e->vec_push(e->user, above), 0);
            e->vec_pop(e->user);
        }
    }
    const uint32_t pool = call(e, gf::target_pool_get);
    for (int32_t t = 0; t < cba::TARGETS; t++) {
        const target_entry entry = guest::element<target_entry>(pool, t);
        // Targets without hit points are skipped; a distance of 49 still hits.
        if (entry.hit_points() <= 0 || dist(p, entry.position().address()) > cba::NEAR_RADIUS)
            continue;
        call(e, gf::target_damage, uint32_t(int32_t(entry.kind())), uint32_t(int32_t(entry.object_index())), 25);
    }
    const uint32_t actors = call(e, gf::carsys_target_actors);
    for (uint32_t a = 0; a < uint32_t(cba::ACTORS); a++) {
        const target_actor actor = guest::element<target_actor>(actors, int32_t(a));
        // A slot of kind -1 is skipped before its object is read.
        if (actor.kind() == -1 || dist(p, scene_object(actor.object()).position().address()) > cba::NEAR_RADIUS)
            continue;
        const guest::array<int32_t, 3> push(cba::HIT_VECTOR);
        const int32_t hit[3] = {push[0], push[1], push[2]};
        call(e, gf::target_actor_hit, a, e->vec_push(e->user, hit));
        e->vec_pop(e->user);
    }
}
