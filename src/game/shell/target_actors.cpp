/*
 * Runs the target actors of an arena through a cycle of standing, flung and down, then places them
 * afresh. Spawning fills the next entry of a guest table and ties it to a scene object; the update
 * then visits the entries once per call. A standing actor is flung by a car that comes near or by
 * sh_target_actor_hit, and both store a matrix and a speed that the update uses to move it. The
 * event type decides where actors are placed and whether walkers have routes. The table, its count
 * and the human hit counter are shared, and sh_target_actors_reset clears them for a new set.
 */
#include "game/shell/target_actors.h"

#include "game/cars/car_record.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/shell/object_registries.h"
#include "game/shell/round_services.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

// Route tables (rows of two points) and place tables (single points) of the game, by event type.
constexpr uint32_t ROUTES_1 = 0x4e7d58, PLACES_1 = 0x4e7da0, ROUTES_3 = 0x4e7cc8, PLACES_3 = 0x4e7d28,
                   FIXED_5 = 0x4e7e48, PLACES_5 = 0x4e7e60, ROUTES_6 = 0x4e7ddc, PLACES_6 = 0x4e7e0c,
                   ROUTES_8 = 0x4e7e9c, PLACES_8 = 0x4e7f14, PLACES_11 = 0x4e7f8c, SPLASH_5 = 0x4e7e54;
constexpr int32_t NEAR = 80, ABOVE_GROUND = 200;

// These two kinds walk between the ends of a route; the others stay where they were placed until
// hit.
bool walker(int16_t kind)
{
    return kind == 514 || kind == 517;
}
// A coordinate moved as the game moves it, wrapping at 32 bits.
void move(guest::ref<int32_t> w, int32_t by)
{
    // Adding as unsigned avoids signed overflow, which C++ leaves undefined.
    w = int32_t(uint32_t(w.get()) + uint32_t(by));
}

void anim(const ShellContext* c, target_actor a, uint32_t step)
{
    // Kind and slot are 16-bit and get sign-extended to full words. The steps used here are 0 well
    // above the ground, 1 once placed and 2 when flung.
    sh_call(c, gf::obj_registry_set_step, uint32_t(int32_t(a.kind())), uint32_t(int32_t(a.slot())), step);
}

void crowd(const ShellContext* c)
{
    // Callers run sh_sound_place for the actor's position first, so the pan and volume read here
    // belong to that actor.
    const uint32_t pan = sh_call(c, gf::listener_pan), volume = sh_call(c, gf::listener_volume);
    sh_call(c, gf::sound_play, 25, 2 * volume, pan, 50);
}

void hit_effect(const ShellContext* c, scene_object s)
{
    // The effect is given the address of the live position, so the object itself is raised by 40
    // for the call and put back afterwards.
    move(s.position()[2], 40);
    sh_call(c, gf::fx_target_hit_at, s.position().address());
    move(s.position()[2], -40);
}

// Compares the car position left in the frame's out vector with the object, as a box and not a
// radius: 79 apart on each axis is near, 80 on any one is not. The 64-bit difference cannot
// overflow.
bool near(target_update_frame f, scene_object s)
{
    for (uint32_t i = 0; i < 3; i++)
        if (std::abs(int64_t(f.out()[i]) - s.position()[i]) >= NEAR)
            return false;
    return true;
}

// Puts the actor's object at point p; a walker heads for the row's second point.
void place_fixed(target_actor a, arena_point p, bool with_target)
{
    const scene_object s{a.object()};
    for (uint32_t i = 0; i < 3; i++) {
        s.position()[i] = p.xyz()[i];
        s.angles()[i] = 0;
    }
    if (with_target)
        for (uint32_t i = 0; i < 3; i++)
            a.target()[i] = p.next().xyz()[i];
}

// Puts the actor near a random entry of n, of rows (a walker's routes) or of single points.
uint32_t place_jitter(target_actor a, uint32_t table, int n, bool rows)
{
    // Returned so that the caller can store it as the actor's route, which later picks the row to
    // turn on.
    const uint32_t k = uint32_t(kx5_rand() % n);
    const arena_point e = rows ? guest::element<route_row>(table, int32_t(k)).from()
                               : guest::element<arena_point>(table, int32_t(k));
    const scene_object s{a.object()};
    // Two separate draws, x before y, keep the random sequence in a fixed order. A draw of 4090
    // moves the point by 10; the height and the walker's target get no shift.
    const int32_t dx = kx5_rand() / 409;
    const int32_t dy = kx5_rand() / 409;
    s.position()[0] = e.xyz()[0] + dx;
    s.position()[1] = e.xyz()[1] + dy;
    s.position()[2] = e.xyz()[2];
    for (uint32_t i = 0; i < 3; i++)
        s.angles()[i] = 0;
    if (rows)
        for (uint32_t i = 0; i < 3; i++)
            a.target()[i] = e.next().xyz()[i];
    return k;
}

// The route table of an event type whose walkers turn at their targets, or 0.
uint32_t routes(uint8_t t)
{
    switch (t) {
    case 1: return ROUTES_1;
    case 3: return ROUTES_3;
    case 6: return ROUTES_6;
    case 8: return ROUTES_8;
    default: return 0;
    }
}

// A car touched standing actor a: it is flung along the car's own matrix.
void flung_by(const ShellContext* c, target_actor a, scene_object s, car_record car, scene_object body)
{
    a.state() = TA_FLUNG;
    a.timer() = 0;
    // A car speed of 3200 gives 100, to which the update adds 5 for each frame's movement.
    a.fling_speed() = int16_t(car.motion().speed() / 32);
    // Copied, so the flight keeps its direction while the car turns away.
    for (uint32_t i = 0; i < 9; i++)
        a.fling_matrix()[i] = body.rotation()[i];
    for (uint32_t i = 0; i < 3; i++)
        a.fling_matrix()[9 + i] = body.rotation_vector()[i];
    anim(c, a, 2);
    hit_effect(c, s);
}

// The human hit counter's tenth contact repairs the car that made it.
void tenth_contact(const ShellContext* c, uint32_t k)
{
    const car_record car{k, true};
    const weapon_block w = car.weapons();
    // Gives up to five rounds: with 3 free places it adds 3, with 20 it adds 5.
    const int32_t room = w.ammo_capacity() - w.ammo_total();
    w.slot_ammo()[2] += int16_t(room < 5 ? room : 5);
    const int32_t base = car.stats().health_base();
    // Adds a third of the base and stops at the base: with a base of 90, health 50 becomes 80 and
    // 70 becomes 90.
    int32_t health = car.stats().health() + base / 3;
    if (health > base)
        health = base;
    car.stats().health() = health;
    sh_call(c, gf::hud_msg_post, 33, 0);
    // The message is posted for any human car, the sound only for the one in slot 0.
    if (human_car{k}.slot() == 0)
        sh_call(c, gf::sound_play, 24, 0, 0, 65);
}

// One actor's frame; false ends the whole update.
bool update_one(const ShellContext* c, target_update_frame f, target_actor a)
{
    const scene_object s{a.object()};
    const int16_t kind = a.kind();
    const int32_t h = int32_t(sh_call(c, gf::grp_ground_height, s.position().address()));
    if (int64_t(s.position()[2]) - h > ABOVE_GROUND)
        anim(c, a, 0);

    if (walker(kind) && a.state() == TA_STANDING) {
        f.vector()[0] = 0;
        f.vector()[1] = 7;
        f.vector()[2] = 0;
        // Turns a step of 7 along the object's own y axis into world axes. It uses the matrix from
        // the previous frame, as the new heading is worked out only after the move.
        sh_call(c, gf::math_mat_vec_mul_row, s.rotation().address(), f.vector().address(), f.out().address());
        for (uint32_t i = 0; i < 3; i++)
            move(s.position()[i], f.out()[i]);
        const int32_t dx = a.target()[0] - s.position()[0];
        int32_t dy = a.target()[1] - s.position()[1];
        // Keeps the second argument of the arctangent from being zero.
        if (dy == 0)
            dy = 1;
        s.angles()[2] = int16_t(sh_call(c, gf::math_atan2, uint32_t(dx), uint32_t(dy)));
        sh_call(c, gf::math_build_matrix, s.angles().address(), s.rotation().address());
        // Arrival looks at x and y only, so a difference in height cannot keep a walker from
        // turning.
        if (std::abs(int64_t(s.position()[0]) - a.target()[0]) < NEAR &&
            std::abs(int64_t(s.position()[1]) - a.target()[1]) < NEAR) {
            const uint8_t end = a.route_end() ^ 1;
            a.route_end() = end;
            const uint8_t t = uint8_t(sh_call(c, gf::game_get_event_type));
            if (const uint32_t table = routes(t)) {
                // The end just toggled picks the point: 0 is the row's first, 1 its second.
                // Placement starts with 1 and the second point as target, so the first arrival
                // sends the walker back to the first.
                const arena_point point = guest::element<route_row>(table, a.route()).from().next(end);
                for (uint32_t i = 0; i < 3; i++)
                    a.target()[i] = point.xyz()[i];
            } else if (t != 2 && t != 4) {
                // An event type without routes, other than 2 and 4, ends the update for the actors
                // after this one too. Types 2 and 4 keep the old target and carry on.
                return false;
            }
            // A half turn: 8 more in the heading's high byte, its low byte kept.
            s.angles()[2] = int16_t(uint16_t(s.angles()[2]) + 0x800);
        }
    }

    if (a.state() == TA_STANDING) {
        f.human() = 0;
        // The counter lives in the guest frame and the car count is read again on each pass. The
        // loop does not stop at the first touch: a later car in reach flings the actor again, and
        // each human contact is counted.
        while (int32_t(f.human().get()) < int32_t(sh_call(c, gf::carsys_human_count))) {
            const uint32_t i = f.human();
            sh_call(c, gf::carsys_human_pos, i, f.out().address());
            if (near(f, s)) {
                sh_sound_place(c, s.position().address());
                if (kind != 517)
                    crowd(c);
                const uint32_t pan = sh_call(c, gf::listener_pan), volume = sh_call(c, gf::listener_volume);
                sh_call(c, gf::sound_play, 3, volume, pan, 45);
                flung_by(c, a, s, {sh_call(c, gf::carsys_human_get, i), true},
                         scene_object{sh_call(c, gf::carsys_human_object, i)});
                const uint32_t n = target_actor_human_hits;
                target_actor_human_hits = n + 1;
                // n is the count before this contact, so 9 means the tenth. The counter keeps
                // climbing, so the repair does not come again at the twentieth.
                if (n == 9)
                    tenth_contact(c, sh_call(c, gf::carsys_human_get, i));
            }
            f.human() = i + 1;
        }
        f.ai() = 0;
        // Computer cars fling actors in the same way but add nothing to the hit counter and play
        // no impact sound. Kind 517 makes no sound at all here.
        while (int32_t(f.ai().get()) < int32_t(sh_call(c, gf::carsys_ai_count))) {
            const uint32_t i = f.ai();
            sh_call(c, gf::carsys_ai_pos, i, f.out().address());
            if (near(f, s)) {
                if (kind != 517) {
                    sh_sound_place(c, s.position().address());
                    crowd(c);
                }
                flung_by(c, a, s, {sh_call(c, gf::carsys_ai_get, i), false}, scene_object{sh_call(c, gf::ai_car_object, i)});
            }
            f.ai() = i + 1;
        }
    }

    if (a.state() == TA_FLUNG) {
        // In event type 5 the actor in slot 1 does not fly; it stays in place and gets a splash
        // instead when its timer reads 10.
        const bool still = uint8_t(sh_call(c, gf::game_get_event_type)) == 5 && a.slot() == 1;
        if (still) {
            for (uint32_t i = 0; i < 3; i++)
                f.out()[i] = 0;
        } else {
            f.vector()[0] = 0;
            f.vector()[1] = a.fling_speed() + 5;
            f.vector()[2] = 0;
            sh_call(c, gf::math_mat_vec_mul_row, a.fling_matrix().address(), f.vector().address(), f.out().address());
        }
        for (uint32_t i = 0; i < 3; i++)
            move(s.position()[i], f.out()[i]);
        const int16_t timer = a.timer();
        if (uint8_t(sh_call(c, gf::game_get_event_type)) == 5 && a.slot() == 1 && timer == 10)
            sh_call(c, gf::fx_splash_at, SPLASH_5, 0);
        a.timer() = int16_t(timer + 1);
        // Tests the value before the increment, so the flight lasts 42 frames, from 0 to 41.
        if (timer > 40)
            a.state() = TA_DOWN;
    }

    if (a.state() == TA_DOWN) {
        const int16_t timer = a.timer();
        a.timer() = int16_t(timer + 1);
        // The timer is not cleared when the flight ends. It goes on from 42, so the actor stays
        // down for the 260 frames in which it reads 42 to 301.
        if (timer > 300) {
            s.draw() = 1;
            a.state() = TA_STANDING;
            sh_call(c, gf::target_actor_place, a.address());
            anim(c, a, 1);
        }
    }
    return true;
}

} // namespace

// Zeroing the count is what takes the entries out of use; their other fields keep old values until
// the next spawn.
void sh_target_actors_reset(const ShellContext*)
{
    for (uint32_t i = 0; i < TA_MAX; i++) {
        target_actor_at(int32_t(i)).kind() = -1;
        target_actor_at(int32_t(i)).object() = 0;
    }
    target_actor_human_hits = 0;
    target_actor_count = 0;
}

void sh_target_actor_spawn(const ShellContext* c, uint32_t kind, int16_t slot, uint32_t node)
{
    const int32_t e = target_actor_count;
    // A full table or a node that is not an animation is ignored, before any object is allocated.
    if (e < 0 || e >= int32_t(TA_MAX) || dpc_node{node}.kind() != NODE_ANIM)
        return;
    const target_actor a = target_actor_at(e);
    const scene_object s{c->cb_entity_alloc ? uint32_t(c->cb_entity_alloc(c->user, 0)) : 0};
    a.object() = s.address();
    // Without an object the count is not raised, so the next spawn takes the same entry.
    if (!s)
        return;
    a.fling_speed() = 0;
    a.kind() = int16_t(kind);
    a.slot() = slot;
    if (c->cb_entity_init)
        c->cb_entity_init(c->user, s.address(), node);
    if (c->cb_entity_insert)
        c->cb_entity_insert(c->user, s.address());
    s.draw() = 1;
    s.solid() = 0;
    // The hit code carries the table index, the same one sh_target_actor_hit expects, so an entry
    // must keep its position while its object is in use.
    s.kind() = int32_t(TA_HIT_CODE + uint32_t(e));
    a.state() = TA_STANDING;
    // Placement reads the kind and slot, so both have to be stored before this call.
    if (c->cb_actor_place)
        c->cb_actor_place(c->user, a.address());
    sh_registry_set_step(c, kind, uint32_t(int32_t(slot)), 1);
    // Raised last, so the update does not visit an entry that is only partly filled.
    target_actor_count = e + 1;
}

// Walkers start exactly on a route's first point in event types 1 and 6, and a little off it in 3
// and 8. An event type not listed returns with the actor unchanged, timer and state included.
void place_target_actor(ShellContext52* c52, uint32_t at)
{
    const ShellContext* c = &c52->base;
    const target_actor a{at};
    const uint8_t t = uint8_t(sh_call(c, gf::game_get_event_type));
    const bool walks = walker(a.kind());
    uint32_t route = 0;
    switch (t) {
    case 1:
        if (walks) {
            route = uint32_t(kx5_rand() % 3);
            place_fixed(a, guest::element<route_row>(ROUTES_1, int32_t(route)).from(), true);
        } else {
            route = place_jitter(a, PLACES_1, 5, false);
        }
        break;
    // Leaves the object where it is but still resets the state, timer and route below.
    case 2:
    case 4:
        break;
    case 3:
        route = walks ? place_jitter(a, ROUTES_3, 4, true) : place_jitter(a, PLACES_3, 4, false);
        break;
    // Slot 1 has a single fixed place, matching the update, which does not move it when it is
    // flung.
    case 5:
        if (a.slot() == 1)
            place_fixed(a, arena_point{FIXED_5}, false);
        else
            route = place_jitter(a, PLACES_5, 5, false);
        break;
    case 6:
        if (walks) {
            route = uint32_t(kx5_rand() & 1);
            place_fixed(a, guest::element<route_row>(ROUTES_6, int32_t(route)).from(), true);
        } else {
            route = place_jitter(a, PLACES_6, 4, false);
        }
        break;
    case 8:
        route = walks ? place_jitter(a, ROUTES_8, 5, true) : place_jitter(a, PLACES_8, 10, false);
        break;
    case 11:
        route = place_jitter(a, PLACES_11, 8, false);
        break;
    default:
        return;
    }
    // A placed walker heads for its row's second point, so this must be 1 for the first toggle to
    // choose the other end.
    a.route_end() = 1;
    a.timer() = 0;
    a.state() = TA_STANDING;
    a.route() = uint8_t(route);
}

void target_actors_update(const ShellContext* c, uint32_t frame)
{
    const target_update_frame f{frame};
    f.actor() = 0;
    if (target_actor_count <= 0)
        return;
    // The record address and the index live in the guest frame and must advance together, one
    // record size for each actor.
    f.record_at() = TARGET_ACTOR_TABLE;
    while (int32_t(f.actor().get()) < target_actor_count && f.actor() < TA_MAX) {
        // False stops the whole pass, so the actors after this one are not updated in this call.
        if (!update_one(c, f, target_actor{f.record_at()}))
            return;
        f.record_at() = f.record_at() + target_actor::size;
        f.actor() = f.actor() + 1;
    }
}

void sh_target_actor_hit(const ShellContext* c, uint32_t index, uint32_t d)
{
    // The weapon code names the actor by its hit code: an index of no actor present is ignored.
    if (int32_t(index) < 0 || int32_t(index) >= target_actor_count || index >= TA_MAX)
        return;
    const target_actor a = target_actor_at(int32_t(index));
    // An actor already flung or down ignores further hits until it stands again.
    if (a.state() != TA_STANDING)
        return;
    // The direction's x and y, as the weapon code passes them.
    const guest::array<int32_t, 2> direction{d};
    // The direction is a view of guest memory, so the 1 that replaces a zero y is written into the
    // caller's own words.
    if (direction[1] == 0)
        direction[1] = 1;
    const int32_t angle = kx5_atan2(direction[0], direction[1]);
    const scene_object s{a.object()};
    if (a.kind() != 517) {
        sh_sound_place(c, s.position().address());
        crowd(c);
    }
    a.state() = TA_FLUNG;
    a.timer() = 0;
    // A weapon hit has no car speed to take over, so the speed is fixed: 25 and the update's 5
    // make 30 a frame.
    a.fling_speed() = 25;
    const kx5_angles angles = {{0, 0, int16_t(angle)}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    // Only the nine rotation words are set; the three after them, which a car's contact also
    // fills, keep their earlier values.
    for (uint32_t i = 0; i < 9; i++)
        a.fling_matrix()[i] = m.m[i];
    sh_registry_set_step(c, uint32_t(int32_t(a.kind())), uint32_t(int32_t(a.slot())), 2);
    hit_effect(c, s);
}
