/*
 * Starts a car's special by filling guest state records from the special_launch of the firing car.
 * Leap, arc, flame, tornado and strike use records at fixed addresses, the slam uses one reached
 * through the car, and the freeze blast applies its hits at once. Records often keep addresses of
 * positions or health instead of copies, so they refer to live values. The leap and arc searches
 * try human cars before computer cars with one shared best distance, so on a tie the earlier
 * candidate stays. A busy or missing record makes a launcher return early.
 */
#include "game/ai/signature_moves.h"

#include "game/cars/ai_car.h"
#include "game/combat/distances.h"
#include "game/combat/projectile_hits.h" // the target pool and actor records the blasts read
#include "game/combat/slam_arm.h"
#include "game/combat/weapon_arcs.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

namespace
{

using namespace fn;

// The hit vector every freeze-blasted actor gets.
constexpr guest::array<int32_t, 3> actor_hit_vector{0x4e6a44};
// The weapon arc's target car record.
constexpr guest::ref<uint32_t> arc_target_car{ARC_TARGET_CAR};

car_record firing_car(const special_launch* c) { return {c->car, c->is_human != 0}; }
uint32_t position(const special_launch* c) { return motion_block(c->motion).position().address(); }

// A car's number counts within its own group, so human and computer cars need different lookups:
// the same number names two different objects.
uint32_t own_object(const weapon_context* e, const special_launch* c)
{
    const uint32_t number = uint32_t(firing_car(c).number());
    return c->is_human ? weapon_call(e, gf::carsys_human_object, number) : weapon_call(e, gf::ai_car_object, number);
}

// Acts only for a computer car in mode 1. special_slam sets the same flag itself, without the mode
// test.
void chase_request(const weapon_context*, const special_launch* c)
{
    if (!c->is_human && ai_car(c->car).mode() == 1)
        ai_car(c->car).chase_request() = 1;
}

// The weapon fire's decrement then leaves the count unchanged.
void refund(const weapon_context*, const special_launch* c)
{
    const weapon_block wb{c->weapons};
    wb.special_cooldown() = 1;
    wb.slot_ammo()[0] += 1;
}

uint32_t human_position(uint32_t car) { return car_record{car, true}.motion().position().address(); }

} // namespace

// Tests one candidate and, if it passes, activates the leap and lowers *best. The caller learns of
// success only by seeing *best change. Distances are in eighths, so the limit of 400 means 3200
// world units.
void type60_pick(const weapon_context* e, uint32_t motion, uint32_t obj, int32_t* best, int32_t own)
{
    const weapon_context* m = e;
    const motion_block mo{motion};
    const int32_t d = dist_to(m, mo.position().address(), scene_object(obj).position().address()) >> 3;
    int32_t dy = scene_object(obj).position()[1] - mo.y();
    // Keeps the second argument of the arctangent from being zero when both share the same second
    // coordinate.
    if (dy == 0)
        dy = 1;
    const int32_t angle = kx5_atan2(scene_object(obj).position()[0] - mo.x(), dy);
    const int32_t code = scene_object(obj).kind();
    // Drops the firing car itself, told by its object kind, and anything not strictly nearer than
    // the best so far.
    if (code == own || d >= 400 || d >= *best)
        return;
    // The heading difference is taken on the plain values, as the game does.
    if (gp_abs64(int64_t(mo.heading()) - angle) > 511)
        return;
    // In event type 8, a car within 3200 of the origin on both axes can't pick a target whose
    // third coordinate is below 1065.
    if (weapon_call(e, gf::game_get_event_type) == 8 && gp_abs64(mo.x()) < 3200 && gp_abs64(mo.y()) < 3200 &&
        scene_object(obj).position()[2] < 1065)
        return;
    const leap_record leap{LEAP_STATE};
    // Written for each accepted candidate, so a later, nearer one simply replaces the victim. The
    // victim is stored as an object kind, not as a car index.
    leap.active() = 1;
    leap.flight() = 0;
    *best = d;
    leap.victim() = int16_t(code);
}

// Fills in the attacker's side of the leap first and then searches for a victim. Only type60_pick
// sets the leap active, so without a victim the fields are filled but the leap isn't started here.
void type60(const weapon_context* e, const special_launch* c)
{
    const leap_record s{LEAP_STATE};
    const uint32_t car = c->car;
    const bool h = c->is_human;
    weapon_call(e, gf::car_spin_hit, car, h ? 1u : 0u, 7, 1);
    const uint32_t own = own_object(e, c);
    const car_record rec = firing_car(c);
    s.attacker() = rec.object_slot();
    // The division comes first and drops the remainder, so the result is even: 1000 / 32 = 31,
    // times 2 gives 62.
    s.cruise() = rec.stats().top_speed_tick() / 32 * 2;
    // Keeps the address of the health beside its value at launch, so a later loss can be found by
    // comparing the two.
    s.watched() = rec.stats().health().address();
    s.watched_start() = rec.stats().health();
    s.body_position() = rec.motion().position().address();
    s.body_angles() = rec.motion().body_angles().address();
    s.guard() = rec.contact().frames_since_hit().address();
    const int32_t humans = int32_t(weapon_call(e, gf::carsys_human_count)),
                  ais = int32_t(weapon_call(e, gf::carsys_ai_count));
    const int32_t own_code = scene_object(own).kind();
    for (size_t k = 0; k < 3; k++)
        s.velocity()[k] = 0;
    // Matches the fixed limit in type60_pick, so the first accepted candidate always lowers it and
    // is noticed below.
    int32_t best = 400;
    s.human() = h ? 1 : 0;
    for (int32_t i = 0; i < humans; i++) {
        const uint32_t obj = weapon_call(e, gf::carsys_human_object, uint32_t(i));
        const int32_t before = best;
        type60_pick(e, c->motion, obj, &best, own_code);
        // A changed best means this car was accepted. With a human at 250 and then a computer car
        // at 180, the target position is written twice and the computer car's stays.
        if (best != before) {
            s.target_position() = human_position(weapon_call(e, gf::carsys_human_get, uint32_t(i)));
            weapon_call(e, gf::light_flicker_start, own, 60);
        }
    }
    for (int32_t i = 0; i < ais; i++) {
        // Computer cars without health are passed over before their object is looked up.
        if (car_record{weapon_call(e, gf::carsys_ai_get, uint32_t(i)), false}.stats().health() <= 0)
            continue;
        const uint32_t obj = weapon_call(e, gf::ai_car_object, uint32_t(i));
        const int32_t before = best;
        type60_pick(e, c->motion, obj, &best, own_code);
        if (best != before) {
            s.target_position() =
                car_record{weapon_call(e, gf::carsys_ai_get, uint32_t(i)), false}.motion().position().address();
            weapon_call(e, gf::light_flicker_start, own, 60);
        }
    }
    launch_sound(e, c, 45, position(c));
}

// Finds the nearest car in reach and ties the arc to it. The index found for the owner also
// selects the arc record; a negative index ends the launch before anything is written.
void special_arc(const weapon_context* e, const special_launch* c)
{
    const weapon_context* m = e;
    const int32_t own_code = scene_object(own_object(e, c)).kind();
    const int32_t k = link_find(e, c->owner);
    if (k < 0)
        return;
    const uint32_t source = position(c);
    int32_t best = 80, found = -1;
    uint32_t target = 0, target_human = 0;
    const auto search = [&](bool humans) {
        const int32_t n =
            int32_t((humans ? weapon_call(e, gf::carsys_human_count) : weapon_call(e, gf::carsys_ai_count)));
        for (int32_t i = 0; i < n; i++) {
            const uint32_t car = (humans ? weapon_call(e, gf::carsys_human_get, uint32_t(i))
                : weapon_call(e, gf::carsys_ai_get, uint32_t(i)));
            if (!humans && car_record{car, false}.stats().health() <= 0)
                continue;
            const uint32_t obj = (humans ? weapon_call(e, gf::carsys_human_object, uint32_t(i))
                : weapon_call(e, gf::ai_car_object, uint32_t(i)));
            if (scene_object(obj).kind() == own_code)
                continue;
            const int32_t d = dist_to(m, source, scene_object(obj).position().address());
            // Both limits agree: 639 >> 3 is 79, just under the starting best of 80, while 640
            // would give 80. Distances such as 400 and 407 both become 50, and the first one found
            // is kept.
            if (d <= 639 && (d >> 3) < best) {
                found = scene_object(obj).kind();
                target = car_record{car, humans}.motion().position().address();
                // Written only on a hit, so after a failed search it still holds its earlier
                // value. The code below reads it only when found is not negative.
                arc_target_car = car;
                target_human = humans ? 1 : 0;
                best = d >> 3;
            }
        }
    };
    search(true);
    search(false);
    const arc_record arc = guest::element<arc_record>(WEAPON_ARCS, k);
    // The arc gets its life of 120 even without a victim; the -1 fields and the zero end then mark
    // it as unattached.
    arc.life() = 120;
    if (found < 0) {
        arc.attacker() = -1;
        arc.victim_word() = -1;
        arc.key() = -1;
        arc.end() = 0;
    } else {
        arc.key() = c->owner;
        arc.attacker() = int16_t(c->body_slot);
        weapon_call(e, gf::car_spin_hit, arc_target_car, target_human, 6, 0);
        arc.victim_word() = found;
        arc.end() = target;
    }
    arc.source() = source;
    arc.colour() = 0;
    launch_sound(e, c, 39, position(c));
    chase_request(e, c);
}

// Uses the first of two flame slots whose life is below 1. If both are burning, it returns without
// changing either.
void special_flame(const weapon_context* e, const special_launch* c)
{
    const uint32_t own = own_object(e, c);
    flame_record slot{FLAME_SLOTS};
    if (slot.life() >= 1) {
        slot = slot.next();
        if (slot.life() >= 1)
            return;
    }
    slot.object() = own;
    for (size_t k = 0; k < 3; k++)
        slot.direction()[k] = c->work[k];
    slot.life() = 180;
    // The work vector serves as direction and as offset from the car. The sum is unsigned so that
    // an overflow wraps instead of being undefined.
    for (uint32_t k = 0; k < 3; k++)
        slot.position()[k] = int32_t(uint32_t(c->work[k]) + uint32_t(scene_object(own).position()[k]));
    // The sound takes the slot's own position, so that must be filled in first.
    launch_sound(e, c, 47, slot.position().address());
    slot.steps() = 0;
}

// Only one tornado can run at a time. The timer is both its duration and its busy mark, so a
// second launch while it is at least 1 only gives the shot back.
void special_tornado(const weapon_context* e, const special_launch* c)
{
    const tornado_state s{TORNADO_STATE_AT};
    if (s.timer() >= 1) {
        refund(e, c);
        return;
    }
    scene_object(c->body).draw() = 0;
    // A level without a tornado object leaves the word 0: its fields are then left alone.
    const uint32_t funnel = s.funnel();
    // An invisible owner doesn't switch the funnel's drawing on, though the tornado still starts.
    if (funnel && weapon_block(c->weapons).invisible() == 0)
        scene_object(funnel).draw() = 1;
    s.spin() = 2;
    s.owner_controls() = c->controls;
    s.owner_object() = c->body;
    s.owner_health() = stats_block(c->stats).health().address();
    if (funnel)
        for (size_t k = 0; k < 3; k++)
            scene_object(funnel).position()[k] = scene_object(c->body).position()[k];
    s.timer() = 300;
    if (funnel)
        // The angles with the word after them, as two int32.
        for (size_t k = 0; k < 2; k++)
            guest::array<int32_t, 2>(scene_object(funnel).angles().address())[k] =
                guest::array<int32_t, 2>(scene_object(c->body).angles().address())[k];
    weapon_call(e, gf::car_body_object_hide, 160);
    launch_sound(e, c, 53, position(c));
    chase_request(e, c);
}

// Hits cars, then pool targets if a human fired, then target actors. All three use the same reach,
// below 800, but only cars are also checked for height.
void special_freeze_blast(const weapon_context* e, const special_launch* c)
{
    const weapon_context* m = e;
    weapon_call(e, gf::obj_registry_set_step, 2324, 0, 1);
    weapon_call(e, gf::fx_freeze_burst, position(c), 0);
    const guest::ref<uint8_t> flag = scratch_of(e).target_human();
    for (int32_t i = 0; i < int32_t(weapon_call(e, gf::carsys_object_count)); i++) {
        if (i == c->body_slot)
            continue;
        const uint32_t rec = weapon_call(e, gf::carsys_from_slot, uint32_t(i), flag.address());
        if (!rec)
            continue;
        // The slot lookup reports human or computer through a shared scratch byte; this copy keeps
        // the answer for the calls that follow.
        const uint8_t human = flag;
        const car_record other{rec, human != 0};
        const uint32_t pos = other.motion().position().address();
        const int16_t slot = other.object_slot();
        const uint32_t object = human ? weapon_call(e, gf::carsys_human_object, uint32_t(other.number()))
                                      : weapon_call(e, gf::ai_car_object, uint32_t(other.number()));
        // A car must be nearer than 800, not wrecked and at most 199 away in height. The height
        // difference is taken in 64 bits so it can't overflow.
        if (int32_t(weapon_call(e, gf::car_pair_distance, uint32_t(c->body_slot), uint32_t(slot))) >= 800 ||
            other.controls().wrecked() ||
            gp_abs64(int64_t(other.motion().height()) - motion_block(c->motion).height()) > 199)
            continue;
        weapon_call(e, gf::fx_explosion16, pos, 0);
        weapon_call(e, gf::car_spin_hit, rec, human, 7, 1);
        weapon_call(e, gf::car_damage, uint32_t(scene_object(object).kind()), 15, 0, 2,
                    uint32_t(int32_t(c->body_slot)));
    }
    if (c->is_human) {
        const uint32_t pool = weapon_call(e, gf::target_pool_get);
        for (uint32_t i = 0; i < 50; i++) {
            const target_entry t = guest::element<target_entry>(pool, int32_t(i));
            if (t.hit_points() >= 1 && dist_to(m, position(c), t.position().address()) <= 799)
                weapon_call(e, gf::target_damage, uint32_t(int32_t(t.kind())), uint32_t(int32_t(t.object_index())), 15);
        }
    }
    const uint32_t actors = weapon_call(e, gf::carsys_target_actors);
    for (uint32_t k = 0; k < 6; k++) {
        const target_actor a = guest::element<target_actor>(actors, int32_t(k));
        // A kind of -1 marks an unused actor entry.
        if (a.kind() == -1)
            continue;
        const guest::array<int32_t, 3> hit = scratch_of(e).hit();
        // The vector is rewritten for each actor, so changes made to the scratch copy during one
        // hit don't carry over to the next.
        for (size_t j = 0; j < 3; j++)
            hit[j] = actor_hit_vector[j];
        if (dist_to(m, position(c), scene_object(a.object()).position().address()) <= 799)
            weapon_call(e, gf::target_actor_hit, k, hit.address());
    }
    launch_sound(e, c, 55, position(c));
}

void special_slam(const weapon_context*, const special_launch* c)
{
    const slam_record s{firing_car(c).slam_state()};
    // A car without a slam record, or one already slamming, is left as it is, so firing again
    // can't restart the swing.
    if (!s || s.active())
        return;
    s.active() = 0;
    s.swing() = 1;
    s.grab() = 0;
    s.held() = 0;
    s.retract() = 1;
    s.hold_ticks() = 0;
    s.halved() = 0;
    // Raised last, once every other field has its starting value.
    s.active() = 1;
    if (!c->is_human)
        ai_car(c->car).chase_request() = 1;
}

// Works in two steps for a human: the first shot arms the strike and sends its object out, the
// next one sets it off where the object then is. A computer car always takes the arming branch,
// even when already armed.
void special_strike(const weapon_context* e, const special_launch* c)
{
    const strike_state s{STRIKE_STATE};
    const uint32_t object = s.object();
    if (!object)
        return;
    s.human() = c->is_human ? 1 : 0;
    if (s.armed() == 0 || !c->is_human) {
        s.owner_weapons() = c->weapons;
        s.armed() = 1;
        s.owner() = c->owner;
        s.countdown() = 240;
        weapon_call(e, gf::obj_registry_set_step, 2325, 0, 1);
        // Arming costs nothing; the shot that sets the strike off is not refunded.
        refund(e, c);
        scene_object(object).draw() = 1;
        scene_object(object).solid() = 0;
        const motion_block mo{c->motion};
        const int32_t pitch = mo.body_angles()[0], roll = mo.body_angles()[1], heading = mo.heading();
        if (weapon_block(c->weapons).rear_fire() == 0) {
            scene_object(object).angles()[0] = int16_t(pitch);
            scene_object(object).angles()[1] = int16_t(roll);
            scene_object(object).angles()[2] = int16_t(heading);
        } else {
            // Adds half of a 4096-unit turn and wraps: a heading of 3000 becomes 5048, then 952.
            scene_object(object).angles()[0] = int16_t((pitch + 2048) & 4095);
            scene_object(object).angles()[1] = 0;
            scene_object(object).angles()[2] = int16_t((heading + 2048) & 4095);
        }
        s.step() = 10;
        for (uint32_t k = 0; k < 3; k++)
            scene_object(object).position()[k] = mo.position()[k];
        launch_sound(e, c, 59, position(c));
        return;
    }
    // Disarmed before the blast, so the next shot arms again. Hiding the object leaves its
    // position intact for the explosion and the damage below.
    s.armed() = 0;
    s.countdown() = 0;
    weapon_call(e, gf::obj_registry_set_step, 2325, 0, 0);
    scene_object(object).draw() = 0;
    weapon_call(e, gf::fx_explosion24, scene_object(object).position().address(), 0);
    weapon_call(e, gf::area_damage, scene_object(object).position().address(), uint32_t(int32_t(c->body_slot)), 0);
}
