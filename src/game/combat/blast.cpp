#include "game/combat/blast.h"

#include "game/cars/car.h"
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

int64_t span(int32_t a, int32_t b) { return a > b ? int64_t(a) - b : int64_t(b) - a; }

// The blast's distance unit is 8 world units, measured along the widest axis.
int64_t dist(const int32_t a[3], uint32_t b)
{
    int64_t d = 0;
    for (uint32_t k = 0; k < 3; k++) {
        const int64_t s = span(a[k], int32_t(g_rd32(b + 4 * k)));
        d = s > d ? s : d;
    }
    return d >> 3;
}

constexpr uint32_t M_POSITION = 32, ST_STATE = 5, CTL_10 = 10;

} // namespace

void cb_area_damage(const area_env* e, uint32_t position, uint32_t attacker, uint32_t wide)
{
    const int32_t r = (wide & 0xffff) != 0 ? cba::WIDE_RADIUS : cba::RADIUS;
    int32_t p[3];
    for (uint32_t k = 0; k < 3; k++)
        p[k] = int32_t(g_rd32(position + 4 * k));
    for (const bool human : {true, false}) {
        const int32_t n = int32_t(human ? call(e, gf::carsys_human_count) : call(e, gf::carsys_ai_count));
        for (int32_t i = 0; i < n; i++) {
            const uint32_t c =
                human ? call(e, gf::carsys_human_get, uint32_t(i)) : call(e, gf::carsys_ai_get, uint32_t(i));
            const uint32_t pos = car_block_at(c, human, CAR_MOTION) + M_POSITION;
            const int64_t f = dist(p, pos);
            if (f >= r || g_rd8(car_block_at(c, human, CAR_STATS) + ST_STATE) == cba::DESTROYED)
                continue;
            call(e, gf::car_spin_hit, c, human ? 1u : 0u, 5, 0);
            const int32_t amount = (g_rd8(car_block_at(c, human, CAR_CONTROLS) + CTL_10) ? 50 : 25) - int32_t(f >> 2);
            const uint32_t id = call(e, gf::carsys_object_id, uint32_t(i), human ? 1u : 0u);
            call(e, gf::car_damage, id, uint32_t(amount), cba::DIRECTION, 2, uint32_t(int32_t(int16_t(attacker))));
            const int32_t at[3] = {int32_t(g_rd32(pos)), int32_t(g_rd32(pos + 4)), int32_t(g_rd32(pos + 8) + 200)};
            call(e, gf::fx_explosion16, e->vec_push(e->user, at), 0);
            e->vec_pop(e->user);
        }
    }
    const uint32_t pool = call(e, gf::target_pool_get);
    for (uint32_t t = 0; t < uint32_t(cba::TARGETS); t++) {
        const uint32_t entry = pool + cba::TARGET_SIZE * t;
        if (int16_t(g_rd16(entry + 4)) <= 0 || dist(p, entry + 8) > cba::NEAR_RADIUS)
            continue;
        call(e, gf::target_damage, uint32_t(int32_t(int16_t(g_rd16(entry)))),
                                       uint32_t(int32_t(int16_t(g_rd16(entry + 2)))), 25);
    }
    const uint32_t actors = call(e, gf::carsys_target_actors);
    for (uint32_t a = 0; a < uint32_t(cba::ACTORS); a++) {
        const uint32_t actor = actors + cba::ACTOR_SIZE * a;
        if (int16_t(g_rd16(actor + 4)) == -1 || dist(p, g_rd32(actor + 72) + 232) > cba::NEAR_RADIUS)
            continue;
        const int32_t hit[3] = {int32_t(g_rd32(cba::HIT_VECTOR)), int32_t(g_rd32(cba::HIT_VECTOR + 4)),
                                int32_t(g_rd32(cba::HIT_VECTOR + 8))};
        call(e, gf::target_actor_hit, a, e->vec_push(e->user, hit));
        e->vec_pop(e->user);
    }
}
