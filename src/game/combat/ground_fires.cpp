#include "game/combat/ground_fires.h"

#include "game/cars/record_fields.h"
#include "game/combat/flame.h"
#include "game/cars/weapon_block.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"

using namespace cbg;

namespace {

bool within(const int32_t p[3], uint32_t b, int32_t reach)
{
    for (uint32_t k = 0; k < 3; k++)
        if (abs64(int64_t(p[k]) - g_s32(b + 4 * k)) > reach)
            return false;
    return true;
}

void end_sprite(uint32_t sprite)
{
    if (sprite != 0)
        g_wr16(sprite + SPRITE_LIFE, 0);
}

void burn_near(const cb_env* e, const int32_t p[3])
{
    for (const bool human : {true, false}) {
        const int32_t n = int32_t((human ? cb_call(e, gf::carsys_human_count) : cb_call(e, gf::carsys_ai_count)));
        for (int32_t i = 0; i < n; i++) {
            const uint32_t object = (human ? cb_call(e, gf::carsys_human_object, uint32_t(i))
                : cb_call(e, gf::ai_car_object, uint32_t(i)));
            if (!within(p, object + OBJ_POS, human ? HUMAN_REACH : AI_REACH))
                continue;
            const uint32_t car =
                (human ? cb_call(e, gf::carsys_human_get, uint32_t(i)) : cb_call(e, gf::carsys_ai_get, uint32_t(i)));
            if (!cb_fire_spares(car, human, human))
                cb_car_ignite(e, car, human);
        }
    }
    const uint32_t actors = cb_call(e, gf::carsys_target_actors);
    for (uint32_t a = 0; a < uint32_t(ACTORS); a++) {
        const uint32_t actor = actors + ACTOR_SIZE * a;
        if (g_s16(actor + ACTOR_ID) == -1 || !within(p, g_rd32(actor + ACTOR_OBJECT) + OBJ_POS, REACH))
            continue;
        const int32_t hit[3] = {g_s32(HIT_VECTOR), g_s32(HIT_VECTOR + 4), g_s32(HIT_VECTOR + 8)};
        const guest_point copy(hit);
        cb_call(e, gf::target_actor_hit, a, copy.at);
    }
    for (int marker = 1; marker <= 3; marker++)
        cb_flame_marker_near(e, marker, p);
}

void burn_cars(const cb_env* e, bool human, int32_t ticks)
{
    const int32_t n = int32_t((human ? cb_call(e, gf::carsys_human_count) : cb_call(e, gf::carsys_ai_count)));
    for (int32_t i = 0; i < n; i++) {
        const uint32_t car =
            (human ? cb_call(e, gf::carsys_human_get, uint32_t(i)) : cb_call(e, gf::carsys_ai_get, uint32_t(i)));
        const car_view c(car, human);
        if (!c.on(CTL_BURNING))
            continue;
        const uint32_t health = car + (human ? HUMAN_HEALTH : AI_HEALTH);
        // A human car draws its number only while its word +476 is 1; a computer car always does.
        if (!human || g_s32(car + HUMAN_BURNS) == 1) {
            const uint32_t r = cb_call(e, gf::crt_rand);
            if ((r & 3) == 0 && g_s32(health) > LOWEST_HEALTH && (human || g_rd8(car + AI_IN_RANGE) != 0))
                g_put32(health, g_s32(health) - 1);
        }
        const int32_t burnt = g_s16(c.S + cbf::ST_BURN_TIME) + ticks;
        g_put16(c.S + cbf::ST_BURN_TIME, burnt);
        if (int16_t(burnt) > BURN_TIME) {
            c.set(CTL_BURNING, 0);
            end_sprite(g_rd32(c.weapons() + weapon_fields::BURN_SPRITE));
        }
    }
}

} // namespace

void ground_fires_update(const cb_env* e)
{
    const int32_t ticks = int32_t(cb_call(e, gf::frame_ticks));
    for (int i = 0; i < COUNT; i++) {
        const uint32_t f = FIRES + FIRE_SIZE * uint32_t(i);
        if (g_rd8(f + ACTIVE) == 0)
            continue;
        const int32_t age = g_s16(f + AGE) + ticks;
        g_put16(f + AGE, age);
        if (int16_t(age) > LIFE) {
            g_wr8(f + ACTIVE, 0);
            for (uint32_t k = 0; k < uint32_t(SPRITES); k++)
                end_sprite(g_rd32(f + SPRITE + 4 * k));
            continue;
        }
        if (int16_t(age) <= FRESH)
            continue;
        const int32_t p[3] = {g_s32(f + POS), g_s32(f + POS + 4), g_s32(f + POS + 8)};
        burn_near(e, p);
    }
    burn_cars(e, true, ticks);
    burn_cars(e, false, ticks);
}
