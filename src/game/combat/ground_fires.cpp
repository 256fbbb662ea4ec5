/*
 * Ages the ground fires, lets them burn what lies near, and then works through the cars that are
 * alight. Fires and cars are linked only by the burning byte: a fire sets it through
 * cb_car_ignite, and burn_cars drains health and clears it when the time is up. A car therefore
 * goes on burning after it has left the fire, and cars lit by the flame weapon are handled by the
 * same pass.
 */
#include "game/combat/ground_fires.h"

#include "game/cars/ai_car.h"
#include "game/cars/weapon_pools.h"
#include "game/combat/flame.h"
#include "game/combat/projectile_hits.h"
#include "game/guest/fields.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"
#include "game/render/scene_objects.h"

using namespace cbg;

namespace {

bool within(const int32_t p[3], uint32_t b, int32_t reach)
{
    const guest::array<int32_t, 3> point(b);
    for (size_t k = 0; k < 3; k++)
        if (abs64(int64_t(p[k]) - point[k]) > reach)
            return false;
    return true;
}

// Setting the passes to 0 is how a flame sprite is told to end; an address of 0 means there is
// none.
void end_sprite(uint32_t sprite)
{
    if (sprite != 0)
        fx_sprite_record(sprite).passes() = 0;
}

void burn_near(const cb_env* e, const int32_t p[3])
{
    for (const bool human : {true, false}) {
        const int32_t n = int32_t((human ? cb_call(e, gf::carsys_human_count) : cb_call(e, gf::carsys_ai_count)));
        for (int32_t i = 0; i < n; i++) {
            const uint32_t object = (human ? cb_call(e, gf::carsys_human_object, uint32_t(i))
                : cb_call(e, gf::ai_car_object, uint32_t(i)));
            if (!within(p, scene_object(object).position().address(), human ? HUMAN_REACH : AI_REACH))
                continue;
            const uint32_t car =
                (human ? cb_call(e, gf::carsys_human_get, uint32_t(i)) : cb_call(e, gf::carsys_ai_get, uint32_t(i)));
            // The last argument is false for a computer car, so its shield, turbo and reserve are
            // not consulted here, whereas the flame jet passes true for both kinds of car.
            if (!cb_fire_spares(car, human, human))
                cb_car_ignite(e, car, human);
        }
    }
    const uint32_t actors = cb_call(e, gf::carsys_target_actors);
    for (uint32_t a = 0; a < uint32_t(ACTORS); a++) {
        const target_actor actor = guest::element<target_actor>(actors, int32_t(a));
        // A kind of -1 marks an unused actor slot, which is skipped before its object is looked
        // up.
        if (actor.kind() == -1 || !within(p, scene_object(actor.object()).position().address(), REACH))
            continue;
        const int32_t hit[3] = {hit_vector[0], hit_vector[1], hit_vector[2]};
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
        const car_record c{car, human};
        if (c.controls().burning() == 0)
            continue;
        // This is a reference into the car's record, as is burnt below, so changing it writes the
        // record.
        const auto health = c.stats().health();
        // A human car draws its number only while its top-up word is 1; a computer car always does.
        if (!human || c.stats().health_top_up() == 1) {
            const uint32_t r = cb_call(e, gf::crt_rand);
            // The loss is 1 point on a one-in-four draw per update, whatever the tick count, and
            // stops at 5, so burning alone does not wreck a car. The number is drawn before the
            // other conditions are tested, so it is used up even when no health is lost.
            if ((r & 3) == 0 && health > LOWEST_HEALTH && (human || ai_car(car).in_range() != 0))
                health -= 1;
        }
        const auto burnt = c.stats().burn_time();
        burnt += ticks;
        if (burnt > BURN_TIME) {
            c.controls().burning() = 0;
            end_sprite(c.weapons().burn_sprite());
        }
    }
}

} // namespace

void ground_fires_update(const cb_env* e)
{
    const int32_t ticks = int32_t(cb_call(e, gf::frame_ticks));
    for (int i = 0; i < COUNT; i++) {
        const ground_fire f = guest::element<ground_fire>(FIRES, i);
        if (f.active() == 0)
            continue;
        f.age() += ticks;
        const int16_t age = f.age();
        // At 2 ticks a frame from age 0, a fire first burns at age 22, burns for the last time at
        // 298 and is put out at 300.
        if (age > LIFE) {
            f.active() = 0;
            for (size_t k = 0; k < size_t(SPRITES); k++)
                end_sprite(f.sprites()[k]);
            continue;
        }
        if (age <= FRESH)
            continue;
        const int32_t p[3] = {f.position()[0], f.position()[1], f.position()[2]};
        burn_near(e, p);
    }
    // The cars come after the fires, so a car lit in the loop above already counts this frame's
    // ticks toward its burn time.
    burn_cars(e, true, ticks);
    burn_cars(e, false, ticks);
}
