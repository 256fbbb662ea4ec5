/*
 * Advances the one tornado by a frame. tornado_update lowers the timer, moves the funnel to its
 * owner, then tests cars, targets and actors against the owner's position and passes each car in
 * reach to catch_car. That function freezes and hits a car on first contact and turns it about the
 * owner on every call. The ending comes last, so the frame in which the timer runs out still
 * catches and damages.
 */
#include "game/combat/tornado.h"

#include "game/cars/car_record.h"
#include "game/combat/distances.h"
#include "game/combat/projectile_hits.h"
#include "game/render/scene_objects.h"
#include "host/runtime/guest_mem.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace
{

using namespace tornado;


// The function's address travels in the type of f, and the constraint ties the number of words to
// its signature at compile time.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const tornado_context* t, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return t->call(t->user, A, w.count, w.data(), nullptr, 0, 0);
}

// The same with the 12 bytes of a host buffer standing in for word index.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call_with(const tornado_context* t, void* buffer, int index, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return t->call(t->user, A, w.count, w.data(), buffer, 12, index);
}

// The largest of the three axis differences, so the reach is a cube and not a sphere: an offset of
// (100, -250, 40) gives 250, inside 279. 64 bits keep the subtraction from overflowing.
int64_t chebyshev(uint32_t a, uint32_t b)
{
    const guest::array<int32_t, 3> p(a), q(b);
    int64_t d = 0;
    for (size_t k = 0; k < 3; k++)
        d = std::max(d, gp_abs64(int64_t(p[k]) - q[k]));
    return d;
}

uint32_t owner_object(const tornado_context* t) { return tornado_state(t->state).owner_object(); }

} // namespace

// Takes the car's offset from the owner, turns it by the orbit step and writes the position back.
// The next call measures from that new position, so the small turns add up to a circling motion.
void catch_car(const tornado_context* t, uint32_t car_at, uint32_t object, bool human)
{
    const car_record car{car_at, human};
    const uint32_t o = owner_object(t), op = scene_object(o).position().address();
    const catch_record k(t->caught);
    const guest::array<int32_t, 3> owner_at(op);
    const auto cp = car.motion().position();
    if (human)
        car.controls().in_tornado() = 1;
    for (size_t i = 0; i < 3; i++)
        k.offset()[i] = int32_t(uint32_t(cp[i].get()) - uint32_t(owner_at[i].get()));
    // Both are references into the guest records, so the assignments below write to the car
    // itself.
    const auto frozen = car.controls().timed();
    const auto hold = car.stats().timed_countdown();
    // The spin and the damage come once per freeze; while the timed flag stays set, later calls
    // only whirl the car.
    if (!frozen) {
        frozen = 1;
        hold = 60;
        call(t, gf::car_spin_hit, car_at, human ? 1u : 0u, 3, 1);
        call(t, gf::weapon_apply_hit, uint32_t(scene_object(object).kind()), 0, 0, DAMAGE, k.offset().address(),
             uint32_t(scene_object(o).kind()));
    }
    call(t, gf::fx_random_debris_burst, op);
    const uint32_t p = call(t, gf::math_jitter_pos, op, 819, 819, 819);
    k.point() = p;
    // Smoke follows odd draws only, about every second call.
    if (call(t, gf::crt_rand) & 1)
        call(t, gf::fx_smoke_b2, p, 0);
    const guest::array<int16_t, 3> orbit(t->orbit);
    const kx5_angles step{{orbit[0], orbit[1], orbit[2]}};
    kx5_matrix mat;
    kx5_build_matrix(&step, &mat);
    for (size_t i = 0; i < 9; i++)
        k.orbit_matrix()[i] = mat.m[i];
    const kx5_vector offset{{k.offset()[0], k.offset()[1], k.offset()[2]}};
    kx5_vector r;
    kx5_mat_vec_mul_row(&mat, &offset, &r);
    for (size_t i = 0; i < 3; i++)
        cp[i] = int32_t(uint32_t(owner_at[i].get()) + uint32_t(r.v[i]));
    const auto angles = car.motion().body_angles();
    for (size_t i = 0; i < 3; i++) {
        // The third angle of a computer car falls by 341 a call; the other angles, and all three
        // of a human car, by 113.
        const int32_t drop = (!human && i == 2) ? 341 : 113;
        angles[i] = angles[i] - drop;
    }
    // Reached with the hold used up: the car is thrown out along its offset from before this
    // call's turn. A car frozen just above has a hold of 60.
    if (hold <= 0) {
        // Keeps the second argument of the arctangent from being 0, even for a car exactly at the
        // owner's position.
        if (k.offset()[1] == 0)
            k.offset()[1] = 1;
        const int32_t a = kx5_atan2(k.offset()[0], k.offset()[1]);
        call(t, gf::carsys_spin_out_by_id, uint32_t(int16_t(car.type())), uint32_t(a), 0);
    }
}

void tornado_update(const tornado_context* t)
{
    const tornado_state s(t->state);
    const int32_t humans = int32_t(call(t, gf::carsys_human_count)), ais = int32_t(call(t, gf::carsys_ai_count));
    const int16_t timer = s.timer();
    if (timer <= 0)
        return;
    // The old value was tested above, so a timer of 3 with 4 ticks gone becomes 0 and this frame
    // still runs through to the ending.
    s.timer() = int16_t(std::max<int32_t>(0, timer - int32_t(kx5_frame_ticks60())));
    const uint32_t o = owner_object(t), op = scene_object(o).position().address();
    // A level without a funnel object leaves its word 0: the funnel is then not drawn or moved.
    const uint32_t f = s.funnel();
    const int16_t spin = int16_t(kx5_angle_interp(s.spin(), 682, 5));
    s.spin() = spin;
    if (f) {
        const scene_object funnel{f};
        const guest::array<int32_t, 3> owner_at{op};
        for (size_t i = 0; i < 3; i++)
            funnel.position()[i] = owner_at[i];
        // The position was just overwritten with the owner's, so the lift starts afresh from the
        // owner's height each frame and does not pile up.
        const int32_t h = funnel.position()[2];
        funnel.position()[2] = kx5_angle_step(h, h + 120, 5);
        funnel.angles()[0] = int16_t(kx5_angle_interp(funnel.angles()[0], 796, 3));
        funnel.angles()[2] = int16_t(funnel.angles()[2] - spin);
        // The matrix is rebuilt after both angle changes; otherwise the stored rotation would lag
        // behind the angles.
        const kx5_angles angles{{funnel.angles()[0], funnel.angles()[1], funnel.angles()[2]}};
        kx5_matrix mat;
        kx5_build_matrix(&angles, &mat);
        for (size_t i = 0; i < 9; i++)
            funnel.rotation()[i] = mat.m[i];
    }
    // One draw in ten gives a puff of smoke and a spark near the owner.
    if (call(t, gf::crt_rand) % 10 == 0) {
        const uint32_t p = call(t, gf::math_jitter_pos, op, 819, 819, 819);
        catch_record(t->caught).point() = p;
        call(t, gf::fx_smoke_c2, p, 0);
        call(t, gf::fx_bullet_spark, p, 0);
    }
    for (int32_t i = 0; i < humans; i++) {
        const uint32_t obj = call(t, gf::carsys_human_object, uint32_t(i));
        const uint32_t car = call(t, gf::carsys_human_get, uint32_t(i));
        // The owner is never caught by its own tornado. It takes the other branch, like a car out
        // of reach, which clears the flag that catch_car sets.
        if (chebyshev(op, car_record{car, true}.motion().position().address()) <= REACH && obj != o)
            catch_car(t, car, obj, true);
        else
            car_record{car, true}.controls().in_tornado() = 0;
    }
    for (int32_t i = 0; i < ais; i++) {
        const uint32_t obj = call(t, gf::ai_car_object, uint32_t(i));
        const uint32_t car = call(t, gf::carsys_ai_get, uint32_t(i));
        // No flag to clear here, as catch_car marks human cars only.
        if (chebyshev(op, car_record{car, false}.motion().position().address()) <= REACH && obj != o)
            catch_car(t, car, obj, false);
    }
    if (scene_object(o).kind() < 50) {
        const uint32_t pool = call(t, gf::target_pool_get);
        for (int32_t i = 0; i < 50; i++) {
            const target_entry e = guest::element<target_entry>(pool, i);
            // Entries without hit points left are passed over; the others in reach are hit on
            // every frame, with no freeze to space the damage.
            if (e.hit_points() > 0 && chebyshev(op, e.position().address()) <= REACH)
                call(t, gf::target_damage, uint32_t(int32_t(e.kind())), uint32_t(int32_t(e.object_index())), DAMAGE);
        }
    }
    const uint32_t actors = call(t, gf::carsys_target_actors);
    for (uint32_t i = 0; i < 6; i++) {
        const target_actor a = guest::element<target_actor>(actors, int32_t(i));
        if (a.kind() == -1 || chebyshev(op, scene_object(a.object()).position().address()) > REACH)
            continue;
        // Copied anew for each actor, so every call starts from the stored vector. The buffer
        // stands in for word 1, the 0 in the call.
        uint8_t push[12];
        g_read(t->push, push, 12);
        call_with(t, push, 1, gf::target_actor_hit, i, 0);
    }
    // Read after the hits above. The tornado goes on only while time is left and its owner has
    // health and is not frozen.
    const int32_t health = guest::ref<int32_t>(s.owner_health());
    const bool held = control_bytes(s.owner_controls()).timed() != 0;
    if (s.timer() > 0 && health > 0 && !held)
        return;
    if (f)
        scene_object(f).draw_enable() = 0;
    // An early ending must also zero the timer, or the next update would carry on with the
    // tornado.
    s.timer() = 0;
    // An owner without health is not made visible again, and its body objects are hidden instead
    // of shown.
    if (health > 0)
        scene_object(o).draw_enable() = 1;
    if (health > 0)
        call(t, gf::car_body_object_show, CAR_TYPE);
    else
        call(t, gf::car_body_object_hide, CAR_TYPE);
    call(t, gf::fx_smoke_b3, op, 0);
    // Once the timer is 0 the update returns before its car loop, so flags still set have to be
    // cleared here.
    for (int32_t i = 0; i < humans; i++)
        car_record{call(t, gf::carsys_human_get, uint32_t(i)), true}.controls().in_tornado() = 0;
}
