/*
 * Advances the missile records once per call, using life as the state: positive is flight, and -1
 * down to -11 steps only the trail after the turning and steering. A tick turns and steers the
 * missile, moves it, then tests two points along the step against objects and, at the first point,
 * the world. A hit leads to impact(), a life that reaches 0 without one to run_out(), and both
 * release the body. The tick structure carries the movement, tested point and collision result
 * between these steps.
 */
#include "game/world/projectile_flight.h"

#include "game/cars/car_record.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"
#include "game/platform/sound_listener.h"
#include "game/round_view/chase_camera.h"
#include "game/render/scene_objects.h"
#include "game/world/projectile_launch.h"
#include "game/terrain/model_collide.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

using namespace proj_fn;

// World codes that do not stop a missile: world_test() clears the recorded hit and returns 0, so
// the second pass still runs.
bool passes_through(int32_t code)
{
    return code == 2 || (code >= 401 && code <= 440) || code == 667 || code == 668 || code == 3301 ||
           (code >= 3500 && code <= 3509);
}

// Working state of one missile for one tick. d is the movement, later passed to weapon_apply_hit,
// and tp the point being tested, where point effects are played. entry and world_ran are set by
// world_test(), so an object hit in the first pass leaves them empty. proj_tick fills the leading
// fields by position, so their order matters.
struct tick {
    const cb_env* e;
    missile_record rec;
    uint32_t o;
    int32_t kind, owner;
    int32_t d[3];
    int32_t tp[3];
    collide_result_record entry{};
    bool world_ran = false;

    scene_object body() const { return scene_object(o); }
    uint32_t opos() const { return body().position().address(); }
    // An effect played at a point: the point and a follow flag of 0.
    template <class Effect> void fx_at_point(Effect effect) const
    {
        // tp is a host array, while the effect takes a guest address, so the point is given one
        // for the call.
        guest_point p(tp);
        cb_call(e, effect, p.at, 0);
    }
    template <class Effect> void fx_at_object(Effect effect) const { cb_call(e, effect, opos(), 0); }
    void impact_sound() const
    {
        // With a nonzero camera variant the listener lookup gets -1 and the sound is played with 0
        // in place of the lateral value.
        const bool variant = camera_variant_word != 0;
        {
            guest_point p(tp);
            cb_call(e, gf::sound_listener_locate, p.at, variant ? uint32_t(-1) : 0);
        }
        cb_call(e, gf::sound_play, 8, uint32_t(THE_LISTENER.distance().get()), variant ? 0 : uint32_t(THE_LISTENER.lateral().get()),
                75);
    }
    void boss_smoke() const
    {
        fx_at_point(gf::fx_smoke_burst);
        for (int k = 0; k < 3; k++) {
            uint32_t j;
            {
                guest_point p(tp);
                j = cb_call(e, gf::math_jitter_pos, p.at, 164, 164, 164);
            }
            cb_call(e, gf::fx_puff, j, 0);
        }
    }
    // The sum is made in 64 bits and then narrowed, which avoids signed overflow.
    void raise(int32_t by) const { body().position()[2] = int32_t(int64_t(body().position()[2]) + by); }
    void to_ground() const { body().position()[2] = int32_t(cb_call(e, gf::grp_ground_height, opos())); }
    // Hides the body but not the trail: from -1 the record still gets ticks that step the trail
    // until life falls below -11.
    void release() const
    {
        rec.life() = -1;
        body().draw() = 0;
    }
    void stop_sound(bool with_15) const
    {
        if ((kind >= 10 && kind <= 12) || (with_15 && kind == missile_kind::TYPE0F))
            cb_call(e, gf::sound_stop_instance, uint32_t(kind), rec.slot() + 1u);
    }

    // Hit 9 shows its effects whatever the power; other hits show none when the power is negative.
    // Either way the missile is released, the hit is applied and the sound is stopped. The hit
    // sent on is the one in the record, so whichever test reports a hit must also leave it there.
    void impact(int32_t h) const
    {
        const bool shown = rec.power() >= 0;
        if (h != 9) {
            if (shown) {
                if (kind == missile_kind::FREEZE) {
                    impact_sound();
                    fx_at_point(gf::fx_freeze_burst);
                } else if (kind == missile_kind::BOSS) {
                    boss_smoke();
                } else {
                    fx_at_point(gf::fx_explosion12);
                    fx_at_point(gf::fx_smoke_small);
                }
                if (kind == missile_kind::TYPE0F) {
                    // The body is raised before to_ground(), because the ground height is asked
                    // for at the body's current position. The object effects that follow read that
                    // same position.
                    raise(120);
                    if (h >= 500 && h <= 5999)
                        to_ground();
                    fx_at_object(gf::fx_explosion24);
                    fx_at_point(gf::fx_smoke);
                    fx_at_object(gf::ground_fire_spawn);
                }
            }
        } else {
            if (kind == missile_kind::FREEZE) {
                impact_sound();
                fx_at_point(gf::fx_freeze_burst);
                fx_at_point(gf::fx_freeze_glow);
            } else if (kind == missile_kind::BOSS) {
                boss_smoke();
            } else {
                fx_at_point(gf::fx_explosion12);
            }
            if (kind == missile_kind::TYPE0F) {
                const int32_t code = entry ? entry.attribute_a().get() : 0;
                raise(120);
                if (code >= 500 && code <= 520 && code != 508)
                    to_ground();
                fx_at_object(gf::fx_explosion24);
                fx_at_object(gf::fx_smoke);
                if (code != 3005 && code != 508)
                    fx_at_object(gf::ground_fire_spawn);
            }
        }
        release();
        // The collision codes are passed on only if the world was tested and gave an entry;
        // otherwise both are 0.
        const uint32_t code = world_ran && entry ? uint32_t(int32_t(entry.attribute_a())) : 0;
        const uint32_t word = world_ran && entry ? uint32_t(int32_t(entry.code_word())) : 0;
        {
            guest_point v(d);
            cb_call(e, gf::weapon_apply_hit, uint32_t(rec.hit().get()), code, word, uint32_t(int32_t(rec.power())),
                    v.at,
                    uint32_t(owner));
        }
        stop_sound(true);
    }

    // True when the target's first two coordinates equal those of the return object; height is
    // ignored. The target's memory is read only after the check for 0.
    bool returning() const
    {
        const uint32_t target = rec.target();
        const guest::array<int32_t, 3> back = scene_object(rec.return_object()).position(), at{target};
        return target && at[0] == back[0] && at[1] == back[1];
    }
    // Credits one round to the first human car of type 144 and looks no further. release() leaves
    // life at -1, so the run-out branch at the end of the tick is not taken.
    void caught_back() const
    {
        release();
        const int32_t humans = int32_t(cb_call(e, gf::carsys_human_count));
        for (int32_t i = 0; i < humans; i++) {
            cb_call(e, gf::carsys_human_object, uint32_t(i));
            const human_car car{cb_call(e, gf::carsys_human_get, uint32_t(i))};
            if (car.type() == 144) {
                car_record(car).weapons().slot_ammo()[0] += 1;
                break;
            }
        }
    }

    // The world test of pass 1: the hit to take, or 0 to go on to pass 2.
    int32_t world_test()
    {
        const uint32_t out = rt_frame_push(16);
        const guest::ref<int32_t> found{out};
        // Cleared first, so that no hit is read if the call writes nothing.
        found = 0;
        {
            guest_point p(tp);
            entry = collide_result_record(
                cb_call(e, gf::dpc_collide_entry, uint32_t(owner), uint32_t(body().kind()), p.at, out));
        }
        world_ran = true;
        // Must be read before the pop gives the 16 bytes of guest stack back.
        int32_t hit = found;
        rt_frame_pop(16);
        rec.hit() = hit;
        const int32_t code = entry ? entry.attribute_a().get() : 0;
        // A code equal to the negated owner means the missile met its own owner, as with owner 20
        // and code -20, so the hit is dropped.
        if (hit == 9 && code == -owner) {
            hit = 0;
            rec.hit() = 0;
        }
        if (passes_through(code)) {
            rec.hit() = 0;
            return 0;
        }
        // This kind flies on through everything but codes 500 to 510.
        if (kind == missile_kind::GHOST) {
            if (code >= 500 && code <= 510 && hit > 0) {
                tp[2] += 24;
                return hit;
            }
            rec.hit() = 0;
            return 0;
        }
        // With a target set, a missile whose target shares the return object's first coordinate
        // flies on; any other target lets the hit stand, without the lift of 24 given to the
        // tested point elsewhere.
        if (kind == missile_kind::TYPE33 && hit == 9) {
            const uint32_t target = rec.target();
            if (target) {
                if (guest::ref<int32_t>(target) == scene_object(rec.return_object()).position()[0]) {
                    rec.hit() = 0;
                    return 0;
                }
                return 9;
            }
            tp[2] += 24;
            return 9;
        }
        if (hit > 0) {
            tp[2] += 24;
            return hit;
        }
        return 0;
    }

    // Ends a flight that hit nothing. The body is lifted to height 0 first if it is below, so
    // effects played at the object start no lower.
    void run_out() const
    {
        if (body().position()[2] < 0)
            body().position()[2] = 0;
        if (kind == missile_kind::FREEZE) {
            impact_sound();
            fx_at_point(gf::fx_freeze_burst);
            fx_at_point(gf::fx_freeze_glow);
        } else if (kind == missile_kind::BOSS) {
            boss_smoke();
        } else {
            fx_at_object(gf::fx_explosion12);
        }
        if (kind == missile_kind::TYPE0F) {
            raise(120);
            fx_at_object(gf::fx_explosion24);
            // Undoes the raise made for the explosion, so the ground fire starts at the body's own
            // height.
            raise(-120);
            fx_at_object(gf::ground_fire_spawn);
        }
        release();
        stop_sound(false);
    }
};

void turn_special(const tick& t)
{
    const uint32_t o = t.o;
    const guest::array<int16_t, 3> angles = t.body().angles();
    const missile_record rec = t.rec;
    if (t.kind == missile_kind::TYPE0F) {
        // The nose turns by 32 a tick, or 12 for owner 3503, up to 1024. The matrix is rebuilt
        // here only without a target; with one, proj_steer runs next.
        int16_t pitch = int16_t(angles[0] + (t.owner == 3503 ? 12 : 32));
        kx5_angle_wrap16(&pitch);
        angles[0] = pitch > 1024 ? int16_t(1024) : pitch;
        if (!rec.target())
            proj_obj_build_matrix(o);
    }
    if (t.kind == missile_kind::BOSS) {
        angles[1] = 0;
        // The swing's phase comes from the remaining life, so none is stored: life 10 gives 3000.
        // The first angle is set outright from it, while changes to the third add up from tick to
        // tick.
        const int32_t time = int32_t(int64_t(rec.life()) * 300);
        if (rec.turn_rate() == 99) {
            angles[0] = int16_t(int64_t(-284) * kx5_sin(time) / 4095);
            angles[2] = int16_t(angles[2] + int64_t(-170) * kx5_sin(time) / 4095);
        } else {
            angles[0] = int16_t(int64_t(284) * kx5_cos(2648 - time) / 4095);
            if (cb_call(t.e, gf::game_get_event_type) == 8) {
                const uint32_t boss = cb_call(t.e, gf::carsys_object_from_owner, 240);
                if (boss && scene_object(boss).kind() == t.owner)
                    angles[2] = int16_t(angles[2] + int64_t(170) * kx5_sin(time) / 4095);
            }
        }
        proj_obj_build_matrix(o);
        for (int k = 0; k < 2; k++) {
            const uint32_t j = cb_call(t.e, gf::math_jitter_pos, t.opos(), 1365, 1365, 1365);
            cb_call(t.e, gf::fx_puff, j, 0);
        }
    }
}

void steer_or_return(const tick& t)
{
    const missile_record rec = t.rec;
    if (rec.target()) {
        cb_call(t.e, gf::proj_steer, rec.address());
        return;
    }
    if (t.kind != missile_kind::TYPE33)
        return;
    // Without a target this kind flies out until its largest gap from the launch point on one axis
    // passes RETURN_RANGE. It then turns back with four times the power. The target becomes the
    // address of the return object's position, so later moves of that object are followed, and
    // being nonzero it keeps this branch from running again.
    int64_t far = 0;
    for (uint32_t k = 0; k < 3; k++) {
        const int64_t gap = std::abs(int64_t(rec.launch()[k]) - t.body().position()[k]);
        far = gap > far ? gap : far;
    }
    if (far <= RETURN_RANGE)
        return;
    rec.speed() = 50;
    rec.turn_rate() = 30;
    rec.zero_byte() = 0;
    rec.power() = rec.power() * 4;
    rec.target() = scene_object(rec.return_object()).position().address();
}

} // namespace

void proj_tick(const cb_env* e, uint32_t address)
{
    const missile_record rec{address};
    tick t{e, rec, rec.object(), rec.kind(), rec.owner(), {}, {}, {}};
    turn_special(t);
    steer_or_return(t);
    if (rec.life() <= 0) {
        rec.life() = rec.life() - 1;
        proj_trail_step(rec.address());
        return;
    }
    // The movement uses the speed from before this tick's gain of 5.
    const int32_t speed = rec.speed();
    rec.speed() = speed > 149 ? 150 : speed + 5;
    const int32_t fps = kx5_frame_fps();
    // Scales the step to the frame rate: speed 90 at 30 frames gives 60. A rate of 0 gives no
    // movement rather than a division by zero.
    const int32_t step = fps ? int32_t(int64_t(speed) * 20 / fps) : 0;
    kx5_matrix m;
    for (uint32_t k = 0; k < 9; k++)
        m.m[k] = t.body().rotation()[k];
    // The step lies along the body's second axis; the rotation turns it into world directions.
    const kx5_vector ahead = {{0, step, 0}};
    kx5_vector d;
    kx5_mat_vec_mul_row(&m, &ahead, &d);
    int32_t pos[3];
    for (uint32_t k = 0; k < 3; k++) {
        t.d[k] = d.v[k];
        pos[k] = int32_t(int64_t(t.body().position()[k]) + d.v[k]);
        t.body().position()[k] = pos[k];
    }
    // Counted down before the hit tests, so a missile that reaches 0 runs out in this same tick.
    rec.life() = rec.life() - 1;
    if (t.kind == missile_kind::BOSS && rec.speed() > 75)
        rec.speed() = 75;
    const int32_t descent = rec.descent();
    // Takes the remaining descent off the height at most 16 at a time: 40 is spent as 16, 16 and
    // 8. It is not part of d.
    if (descent > 15) {
        pos[2] -= 16;
        rec.descent() = descent - 16;
    } else if (descent > 0) {
        pos[2] -= descent;
        rec.descent() = 0;
    }
    t.body().position()[2] = pos[2];

    const uint32_t radius = t.owner <= 49 ? 15 : 8;
    int32_t hit = 0;
    // Pass 1 tests a point half a step back and pass 2 the end of the step, so a fast missile is
    // less likely to skip a thin object. With a movement of 60 the first point lies 30 behind.
    for (int pass = 1; pass <= 2 && hit <= 0; pass++) {
        for (uint32_t k = 0; k < 3; k++)
            t.tp[k] = pass == 1 ? pos[k] - (t.d[k] >> 1) : pos[k];
        int32_t h;
        {
            guest_point p(t.tp);
            h = int32_t(cb_call(e, gf::projectile_hit_test, p.at, uint32_t(t.owner), radius, uint32_t(t.kind)));
        }
        rec.hit() = h;
        if (h == t.owner && t.kind == missile_kind::TYPE33 && t.returning())
            t.caught_back();
        // A hit on the missile's own owner does not count here.
        if (h > 0 && h != t.owner) {
            t.tp[2] += 24;
            hit = h;
            break;
        }
        // Cleared before the world test, which writes its own result to the record.
        rec.hit() = 0;
        if (pass == 1)
            hit = t.world_test();
    }
    // A hit comes before running out, so a missile that strikes on its last tick takes the impact
    // path.
    if (hit > 0)
        t.impact(hit);
    else if (rec.life() == 0)
        t.run_out();
    proj_trail_step(rec.address());
}

void proj_update_all(const cb_env* e)
{
    for (int i = 0; i < missile_record::count; i++) {
        const missile_record rec = missile_record::at(i);
        const int32_t life = rec.life();
        // A record found at 0 is hidden and set to -1 here, and proj_tick below takes it on to -2
        // in the same call. At -12 the trail is hidden as well and the record gets no more ticks.
        if (life == 0) {
            rec.life() = -1;
            scene_object(rec.object()).draw() = 0;
        } else if (life < -11) {
            scene_object(rec.trail_object()).draw() = 0;
            continue;
        }
        proj_tick(e, rec.address());
    }
}
