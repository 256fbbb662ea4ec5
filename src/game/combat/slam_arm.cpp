/*
 * Runs a car's slam arm as two linked state machines whose flags live in the car's slam record.
 * slam_swing_update draws the arm back, waits while fire is held, swings over and opens up again;
 * if a car is held by then, it hands over to slam_grab_update, which closes the claw, squeezes,
 * releases and parks. Each call carries out one step and returns, so the order of the tests
 * decides which flag wins. gp_slam_find_target picks the victim, and the callbacks supply the
 * angles, sounds, damage and car look-ups.
 */
#include "game/combat/slam_arm.h"

#include "game/cars/car_record.h"
#include "game/combat/distances.h"
#include "game/combat/projectile_hits.h"
#include "game/guest/fields.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <initializer_list>

namespace
{

using namespace slam;

constexpr int32_t SND_MOVE = 57, SND_MISS = 5, SND_TOP = 2;

// A view of the slam car that reads guest memory on each use. record() follows the address in
// slam_state, which cb_car_tables_clear sets to 0, so a record must be bound before any slam
// function runs.
struct slam_car {
    car_record car;
    stats_block s() const { return car.stats(); }
    motion_block mo() const { return car.motion(); }
    uint32_t position() const { return mo().position().address(); }
    int16_t slot() const { return car.number(); }
    int16_t object_slot() const { return car.object_slot(); }
    slam_record record() const { return slam_record(car.slam_state()); }

    // A point on the arm: the position plus (0, length, 0) turned by the car's orientation.
    void arm_point(int32_t* out, int32_t extra) const
    {
        const motion_block m = mo();
        kx5_matrix mat;
        for (size_t k = 0; k < 9; k++)
            mat.m[k] = m.body_matrix()[k];
        // The arm reaches as far as the front axle.
        const kx5_vector v{{0, s().front_axle() + extra, 0}};
        kx5_vector turned;
        kx5_mat_vec_mul_row(&mat, &v, &turned);
        for (size_t k = 0; k < 3; k++)
            out[k] = int32_t(uint32_t(m.position()[k].get()) + uint32_t(turned.v[k]));
    }
};

// The sum of the three axis distances, not the straight line: offsets 30, 20 and 10 give 60. The
// thresholds in gp_slam_find_target are in this measure.
int64_t sum_distance(const int32_t* p, guest::array<int32_t, 3> q)
{
    int64_t d = 0;
    for (size_t k = 0; k < 3; k++)
        d += gp_abs64(int64_t(p[k]) - q[k]);
    return d;
}

// What one update call needs, bundled. held() and target() read the record afresh because find()
// can change both in the middle of a step.
struct move {
    const slam_callbacks* cb;
    slam_car c;
    slam_record r;
    int32_t t;

    bool held() const { return r.held() != 0; }
    int16_t target() const { return r.target(); }

    void sound(int32_t n) const
    {
        // The first human car's own sounds skip the positioning and play with volume and pan
        // arguments of 0.
        if (c.car.human && c.slot() == 0) {
            cb->snd_play(cb->user, n, 0, 0, 99);
            return;
        }
        // The position is given first because the volume and pan queries take none themselves.
        if (cb->snd_mode(cb->user))
            cb->snd_loc1(cb->user, c.position(), -1);
        else
            cb->snd_loc0(cb->user, c.position());
        const int32_t volume = cb->snd_vol(cb->user);
        const int32_t pan = cb->snd_pan(cb->user);
        cb->snd_play(cb->user, n, volume, pan, 99);
    }

    void carry(int32_t a, int32_t b) const
    {
        cb->carry(cb->user, target(), c.s().address(), c.mo().address(), a, b);
    }
    void debris() const { cb->spinout(cb->user, target(), 0, 1); }
    uint8_t find() const { return cb->find(cb->user, c.car.address(), c.car.human ? 1 : 0); }

    // The target is kept as a type id, so the car is looked up through its entity. If that fails,
    // no damage is done.
    void hit_held(int32_t amount) const
    {
        const uint32_t object = cb->entity(cb->user, target());
        uint8_t human = 0;
        int32_t index = 0;
        if (!object || !cb->entity_car(cb->user, object, &human, &index))
            return;
        const car_record held_car{human ? cb->human_car(cb->user, index) : cb->ai_car(cb->user, index), human != 0};
        const uint32_t direction = held_car.motion().travel_angles().address();
        cb->damage(cb->user, cb->object_id(cb->user, index, human), amount, direction, 2, c.object_slot());
    }

    // The arm's tip strikes the registered targets and actors around it.
    void strike_world() const
    {
        int32_t tip[3];
        c.arm_point(tip, 120);
        const auto near_tip = [&](guest::array<int32_t, 3> q) {
            int64_t d = 0;
            // The largest axis offset counts here, so the tip strikes within a cube: offsets of
            // 100 on all three axes still hit, though their sum is 300.
            for (size_t k = 0; k < 3; k++)
                d = std::max(d, gp_abs64(int64_t(tip[k]) - q[k]));
            return d < 120;
        };
        const uint32_t pool = cb->pool_get(cb->user);
        for (int32_t i = 0; i < 50; i++) {
            const target_entry e = guest::element<target_entry>(pool, i);
            if (e.hit_points() > 0 && near_tip(e.position()))
                cb->pool_hit(cb->user, e.kind(), e.object_index(), 25);
        }
        const uint32_t actors = cb->actors_get(cb->user);
        static const int32_t up[3] = {0, 0, 4095};
        for (int32_t i = 0; i < 6; i++) {
            const target_actor a = guest::element<target_actor>(actors, i);
            // The kind is tested first so that an empty entry's object address is never followed.
            if (a.kind() != -1 && near_tip(scene_object(a.object()).position()))
                cb->actor_hit(cb->user, i, up);
        }
    }

    void grab_release(int32_t spin_flag) const
    {
        r.lifted() = 0;
        r.released() = 1;
        // Must come before the target is cleared, because the call still needs to name the car
        // being let go.
        cb->release(cb->user, target(), int16_t(c.mo().heading().get()), spin_flag);
        r.target() = -1;
        r.held() = 0;
    }

    // The claw opens and the arm lowers; true once both are home.
    bool open_up(bool shed) const
    {
        int32_t claw = cb->claw_get(cb->user), arm = cb->arm_get(cb->user);
        // Claw and arm move independently and may overshoot. At one tick a call an arm at 910
        // needs 31 calls and ends at -144, which is why callers follow with park() to set the
        // exact rest angles.
        if (claw <= 738) {
            claw = kx5_angle_wrapped(claw + 45 * t);
            cb->claw_set(cb->user, claw);
        }
        if (arm >= -112) {
            if (shed && held() && arm > 568)
                debris();
            arm = kx5_angle_wrapped(arm - 34 * t);
            cb->arm_set(cb->user, arm);
        }
        return claw > 738 && arm < -112;
    }
    void park() const
    {
        cb->claw_set(cb->user, 739);
        cb->arm_set(cb->user, -113);
    }
};

} // namespace

// Catches the nearest car in reach of the arm. Returns 1 when the victim is stopped but not held;
// 0 means either that nothing was in reach or that the car is now held, so callers must look at
// held() to tell these apart.
uint8_t gp_slam_find_target(const slam_find_callbacks* cb, uint32_t car, bool human)
{
    const slam_car c{car_record{car, human}};
    int32_t tip[3], mid[3];
    c.arm_point(tip, 120);
    c.arm_point(mid, 60);
    int64_t best = 32767;
    uint32_t chosen = 0;
    bool chosen_human = false;
    const auto search = [&](bool humans) {
        const int32_t n = humans ? cb->human_count(cb->user) : cb->ai_count(cb->user);
        for (int32_t i = 0; i < n; i++) {
            // Slot numbers repeat between human and computer cars, so the car skips itself only
            // among its own kind.
            if (humans == human && i == c.slot())
                continue;
            const uint32_t other = humans ? cb->human_car(cb->user, i) : cb->ai_car(cb->user, i);
            const auto p = car_record{other, humans}.motion().position();
            for (const int32_t* from : {tip, mid}) {
                const int64_t d = sum_distance(from, p);
                if (d < best) {
                    best = d;
                    chosen = other;
                    chosen_human = humans;
                }
            }
        }
    };
    // Human cars come first: one within reach is taken even if a computer car is nearer.
    search(true);
    if (best > REACH)
        search(false);
    if (best > REACH || !chosen)
        return 0;
    const car_record target{chosen, chosen_human};
    // The victim is stopped and its input blocked in both outcomes, before it is decided whether
    // the claw holds it.
    target.stats().timed_countdown() = 60;
    target.motion().speed() = 0;
    target.controls().timed() = 1;
    target.controls().inputs_blocked() = 1;
    target.controls().grabbed() = 1;
    const slam_record r = c.record();
    uint8_t result;
    if (c.s().follow_damping() > target.stats().follow_damping()) {
        r.held() = 1;
        // A closer catch earns more squeezes: a distance of 63 gives 3, 100 gives 2 and 136 gives
        // 1.
        r.squeezes() = int16_t(best <= 63 ? 3 : best < 136 ? 2 : 1);
        result = 0;
    } else {
        r.squeezes() = 0;
        result = 1;
    }
    r.target() = int16_t(target.type());
    return result;
}

void slam_swing_update(const slam_callbacks* cb, uint32_t car, bool human, int16_t ticks60)
{
    const slam_car c{car_record{car, human}};
    const move mv{cb, c, c.record(), ticks60};
    const slam_record& r = mv.r;
    if (!r.swing())
        return;
    // gp_slam_find_target sets this flag on a caught car, so a slam car that is itself caught
    // pauses its swing but keeps carrying its victim.
    if (c.car.controls().timed()) {
        if (mv.held())
            mv.carry(0, 0);
        return;
    }
    if (r.retract()) {
        mv.sound(SND_MOVE);
        const int32_t claw = cb->claw_get(cb->user);
        if (claw < -681) {
            r.cocked() = 1;
            r.retract() = 0;
        } else {
            // The clamp at -682 lies just past the -681 test, so the call after the claw arrives
            // switches to cocked. From 739 that is 42 ticks of 34.
            cb->claw_set(cb->user, std::max(kx5_angle_wrapped(claw - 34 * mv.t), -682));
            cb->arm_set(cb->user, kx5_angle_wrapped(cb->arm_get(cb->user) - 5 * mv.t));
        }
        return;
    }
    if (r.cocked()) {
        const bool fire = c.car.inputs().slam_fire() != 0;
        if (fire)
            r.hold_ticks() += mv.t;
        // Letting go of fire starts the swing, and so does holding it for more than 600 ticks, ten
        // seconds at 60 a second. If fire is not held at all, the arm swings on the first cocked
        // call.
        if (!fire || r.hold_ticks() > 600) {
            // The game stores one 16-bit word here: swinging on, cocked off.
            r.swinging() = 1;
            r.cocked() = 0;
        }
        return;
    }
    if (r.swinging()) {
        int32_t arm = kx5_angle_wrapped(cb->arm_get(cb->user) + 79 * mv.t);
        // The end of the swing. A held car takes 12, or 6 when halved, and the tip strikes the
        // world whether or not a car was caught.
        if (arm > 910) {
            r.swinging() = 0;
            if (mv.held()) {
                cb->spinout(cb->user, mv.target(), 1, 1);
                mv.hit_held(r.halved() ? 6 : 12);
                cb->spinout(cb->user, SLAM_CAR_TYPE, 1, 1);
            } else {
                mv.sound(SND_MISS);
                cb->spinout(cb->user, SLAM_CAR_TYPE, 1, 0);
            }
            mv.strike_world();
            arm = 910;
        } else if (arm > 568) {
            // Between 568 and 910 the arm can catch. A car that is struck but not held takes 25,
            // or 12 when halved, and ends the swing at once; a held one is carried on to the top.
            if (mv.held()) {
                mv.carry(0, 0);
            } else if (mv.find() == 1) {
                r.swinging() = 0;
                cb->spinout(cb->user, mv.target(), 1, 1);
                mv.hit_held(r.halved() ? 12 : 25);
                cb->spinout(cb->user, SLAM_CAR_TYPE, 1, 1);
            }
        }
        if (mv.held())
            mv.debris();
        cb->arm_set(cb->user, arm);
        return;
    }
    const bool home = mv.open_up(false);
    // The lowered arm gets another chance to catch. This precedes the home test so that a car held
    // now still goes on to the grab.
    if (!mv.held() && cb->arm_get(cb->user) < -112 && mv.find() == 1)
        mv.debris();
    if (!home)
        return;
    mv.park();
    r.swing() = 0;
    // The hand-over: closing and grab start slam_grab_update. With nothing held the slam ends
    // here, and any car that was only struck is released before its id is dropped.
    if (mv.held()) {
        r.closing() = 1;
        r.grab() = 1;
    } else {
        r.active() = 0;
        cb->release(cb->user, mv.target(), int16_t(c.mo().heading().get()), 0);
        r.target() = -1;
    }
}

void slam_grab_update(const slam_callbacks* cb, uint32_t car, bool human, int16_t ticks60)
{
    const slam_car c{car_record{car, human}};
    const move mv{cb, c, c.record(), ticks60};
    const slam_record& r = mv.r;
    if (!r.grab())
        return;
    mv.sound(SND_MOVE);
    const int32_t t = mv.t;
    if (r.closing()) {
        // An empty claw keeps searching as it closes. The result is ignored because only held()
        // decides what follows.
        if (mv.held())
            mv.carry(0, 0);
        else
            mv.find();
        int32_t claw = cb->claw_get(cb->user), arm = cb->arm_get(cb->user);
        if (claw >= -681) {
            claw = std::max(kx5_angle_wrapped(claw - 68 * t), -682);
            cb->claw_set(cb->user, claw);
        }
        if (arm <= 909) {
            arm = std::min(kx5_angle_wrapped(arm + 56 * t), 910);
            cb->arm_set(cb->user, arm);
        }
        // Both limits must be reached. From rest at one tick a call the arm needs 19 calls and the
        // claw 21, so the claw finishes last.
        if (claw < -681 && arm > 909) {
            r.closing() = 0;
            // With a car the squeezing starts; without one lifted stays 0, which leads straight to
            // the opening step at the end.
            if (mv.held()) {
                r.squeeze() = 1;
                r.tossing() = 0;
                r.lifted() = 1;
                r.released() = 0;
            } else {
                r.lifted() = 0;
                r.released() = 1;
            }
        }
        return;
    }
    if (r.lifted() && !r.squeeze() && !r.tossing()) {
        int32_t arm = cb->arm_get(cb->user);
        if (arm > 568 && mv.held())
            mv.debris();
        // Damage falls each time the arm is back at the top, so 3 squeezes cost 30 in all, or 15
        // when halved. After the last one the car is released, and an odd random number adds the
        // tossing step.
        if (arm > 909) {
            mv.hit_held(r.halved() ? 5 : 10);
            r.squeezes() -= 1;
            if (r.squeezes() > 0) {
                r.squeeze() = 1;
            } else {
                mv.grab_release(0);
                if (cb->rand(cb->user) & 1)
                    r.tossing() = 1;
            }
            return;
        }
        mv.carry(1, 0);
        arm = kx5_angle_wrapped(arm + 68 * t);
        if (arm > 910) {
            arm = 910;
            mv.sound(SND_TOP);
            if (mv.held())
                mv.debris();
        }
        cb->arm_set(cb->user, arm);
        return;
    }
    if (r.squeeze()) {
        const int32_t arm = cb->arm_get(cb->user);
        // Only the flag changes in this call; the next one starts raising the arm again.
        if (arm <= 113) {
            r.squeeze() = 0;
            return;
        }
        if (mv.held() && arm > 568)
            mv.debris();
        cb->arm_set(cb->user, std::max(kx5_angle_wrapped(arm - 34 * t), 113));
        mv.carry(1, 1);
        return;
    }
    if (r.tossing() && cb->arm_get(cb->user) > 113) {
        const int32_t arm = cb->arm_get(cb->user);
        if (mv.held() && arm > 568)
            mv.debris();
        mv.carry(1, 1);
        const int32_t lowered = kx5_angle_wrapped(arm - 34 * t);
        // tossing stays set, but an arm at 113 no longer passes the test above, so the next call
        // goes on to open up.
        if (lowered <= 112) {
            mv.grab_release(1);
            cb->arm_set(cb->user, 113);
        } else {
            cb->arm_set(cb->user, lowered);
        }
        return;
    }
    // The last step of the grab. Clearing active along with grab marks the whole slam as finished.
    if (!r.lifted() && mv.open_up(true)) {
        mv.park();
        r.grab() = 0;
        r.active() = 0;
    }
}
