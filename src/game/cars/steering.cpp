/*
 * Turns a car's input bytes into a steering angle, a heading rate and a speed, and derives the
 * statistics that this work relies on. car_drive_input runs its stages in a fixed order: steering,
 * heading rate, fire, turbo, brake or throttle, cap or coasting, reverse, then the pull of a
 * slope. Earlier stages rewrite input bytes and control flags that later ones test, so moving a
 * stage changes the result. The limits and steps come from car_stats_derive, which works them out
 * for the current frame rate.
 */
#include "game/cars/steering.h"

#include "game/cars/car_record.h"
#include "game/cars/wheels.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

bool analog(int32_t v) { return v < -1 || v > 1; }

// The division drops the fraction before the scaling by 32: 1520 gives 15 * 32 = 480 for one tick,
// and 133 gives 32.
int64_t per_tick(int64_t t, int64_t hundredths) { return ((t * hundredths) / 100) * 32; }

// Stops at zero instead of crossing it, so braking cannot set a car moving the other way: 20 less
// 32 is 0.
void toward_zero(motion_block m, int64_t by)
{
    const int64_t v = m.speed();
    m.speed() = int16_t(v > 0 ? std::max<int64_t>(v - by, 0) : std::min<int64_t>(v + by, 0));
}

void put_out_fire(const car_record& c, const car_fx_sink* fx)
{
    c.controls().burning() = 0;
    const uint32_t flame = c.weapons().burn_sprite();
    if (flame)
        car_effect(fx, 14, c.at, c.human, int32_t(flame));
}

// The steering angle: its limit, analog or digital steering, and its return.
void steer(const car_record& c, int64_t s, int64_t m)
{
    const int64_t t = ticks();
    const stats_block st = c.stats();
    const input_bytes inp = c.inputs();
    const control_bytes ctl = c.controls();
    const int64_t u = st.lock(), boost = st.steering_multiplier();
    const bool air = ctl.a_wheel_airborne();
    int64_t L;
    // m is at least s, so the speed share adds at most twice L: with both inputs held, a car at s
    // = m gets three times the limit it has at rest. In the air the limit shrinks instead.
    if (inp.fast_turn()) {
        L = boost * u;
        if (air)
            L /= 4;
        else if (inp.steering_boost())
            L += quot(2 * L * s, m);
    } else {
        L = inp.steering_boost() ? boost * u : u;
        if (air)
            L = inp.steering_boost() ? L / 4 : u / 2;
    }
    const auto A = c.motion().steering();
    const int64_t half = st.lock_half();
    const int32_t right = inp.steer_right(), left = inp.steer_left();
    // A timed car loses its steering input and goes on to the return to centre below.
    if (ctl.timed()) {
        inp.steer_left() = 0;
        inp.steer_right() = 0;
    } else if (analog(right) || analog(left)) {
        const int64_t v = analog(right) ? right : left;
        // An analog position sets the angle outright. With half 100 and lock 200, position 64
        // gives 50; from 117 on the speed share comes in, up to 200 at s = m. Right wins if both
        // sides are analog.
        int64_t a = v < 117 ? half * v / 127 : half + quot((u - half) * s, m);
        if (!analog(right))
            a = -a;
        if (inp.fast_turn())
            a *= 3;
        A = int16_t(a);
        return;
    } else if (right || left) {
        const int64_t rate = st.turn_rate(), scaled = st.turn_rate_scaled();
        const int64_t T = per_tick(t, 1520);
        // The step shrinks evenly with speed up to T. With rate 19, scaled 133 and T 480 it is 133
        // at rest, 76 at 240 and 19 from 480 on.
        int64_t k = s <= T ? scaled - quot((scaled - rate) * s, T) : rate;
        const int64_t a = A;
        // Steering from the centre or against the present angle takes a double step, unless a
        // tumble has freed the heading.
        const bool back = right ? (a < 1 || left) : a >= 0;
        if (back && !ctl.heading_free())
            k *= 2;
        if (s > st.acceleration_10()) {
            if (inp.fast_turn())
                k = k * boost + (inp.steering_boost() ? rate : 0);
            else if (inp.steering_boost())
                k *= boost;
        }
        // Only the side being steered to is limited here, as the step moves away from the other.
        A = int16_t(right ? std::min(a + k, L) : std::max(a - k, -L));
        return;
    }
    // Let go, the wheel returns: by the frame's ticks on the ground.
    const int64_t a = A;
    if (a == 0)
        return;
    // Without this snap a small angle would stay for ever in the air: 15 / 16 is 0, so nothing
    // would come off it.
    if (std::abs(a) < st.turn_rate_scaled())
        A = 0;
    else if (!air)
        A = int16_t(quot(a, t));
    else
        A = int16_t(a - a / 16);
}

// A human puts the fire out with turbo, which needs a reserve above 50 but costs it in slot 0
// only. A computer car draws its limit anew on each call, so past the lower one it has an even
// chance each time and past the upper one the fire goes out.
void burn(const car_record& c, const car_drive_env* env)
{
    const car_fx_sink* fx = env ? &env->fx : nullptr;
    const auto energy = c.weapons().reserve();
    if (!c.human) {
        const bool odd = kx5_rand() & 1;
        const int32_t limit = (env ? env->difficulty : 0) <= 0 ? (odd ? 240 : 120) : (odd ? 120 : 60);
        if (c.stats().burn_time() > limit)
            put_out_fire(c, fx);
    } else if (c.inputs().turbo()) {
        const bool slot0 = c.number() == 0;
        if (energy > 50) {
            if (slot0)
                energy -= 50;
            put_out_fire(c, fx);
            car_effect(fx, 10, c.at, c.human, 0);
            car_effect(fx, 11, c.at, c.human, 0);
        } else if (slot0) {
            car_effect(fx, 15, c.at, c.human, 63);
        }
    }
    // Burning is tested again because the branches above may already have put the fire out, and
    // the flame must not be ended twice.
    if (c.controls().shielded() && c.controls().burning())
        put_out_fire(c, fx);
}

} // namespace

void car_drive_input(uint32_t car, bool human, const car_drive_env* env)
{
    const car_record c{car, human};
    const motion_block mb = c.motion();
    const stats_block st = c.stats();
    const control_bytes ctl = c.controls();
    const input_bytes inp = c.inputs();
    const car_fx_sink* fx = env ? &env->fx : nullptr;
    const int64_t t = ticks();
    // V refers to the field in the record, so writing it changes the car's speed and later reads
    // see the change; s stays the size of the speed on entry. turn and energy below work the same
    // way.
    const auto V = mb.speed();
    const int64_t s = std::abs(int32_t(V));
    const int64_t top = st.top_speed_tick();
    // Never below s, so the shares s / m stay at or under one even for a car above its top speed.
    const int64_t m = std::max(top, s);
    const int64_t e = st.acceleration(), drag = st.drag();
    const int32_t id = c.number();
    const bool slot0 = human && id == 0;

    steer(c, s, m);
    const int64_t a = mb.steering();
    const auto turn = mb.rates()[2];
    if (s > e) {
        const int64_t turn_speed = st.turn_speed();
        const int64_t v = V;
        // The heading rate grows with speed until v / 32 reaches the turn speed, then equals the
        // steering angle. Angle 100, speed 320 and turn speed 20 give 50. Going backward reverses
        // the sign.
        turn = int16_t(s / 32 < turn_speed ? quot(a * (v / 32), turn_speed) : v < 0 ? -a : a);
    } else {
        turn = int16_t(ctl.steered() ? kx5_angle_interp(turn, i32(a / 2), 3) : 0);
    }
    // Turbo may set accelerate again further down, but brake is tested first, so the stop holds.
    if (ctl.timed()) { // a forced stop
        inp.accelerate() = 0;
        inp.brake() = 1;
    }
    if (ctl.burning())
        burn(c, env);

    int64_t mm = m, ee = e;
    const auto energy = c.weapons().reserve();
    if (inp.turbo()) {
        inp.accelerate() = 127;
        if (energy < 1) {
            if (top < V)
                inp.accelerate() = 0;
            if (slot0) {
                if (env && env->rumble[0])
                    car_effect(fx, 12, car, human, 0);
                car_effect(fx, 15, car, human, 63);
            }
        } else {
            // Turbo aims at four thirds of the top speed, held between about 140 and 180 percent
            // of 19 units a tick. For one tick and a top of 480, 640 is only 105 percent, so it
            // becomes 26 * 32 = 832.
            mm = 4 * top / 3;
            if (quot((4 * top / 96) * 100, 19 * t) < 140)
                mm = per_tick(t, 2660);
            if (quot(mm / 32 * 100, 19 * t) > 180)
                mm = per_tick(t, 3420);
            ee = 4 * e;
            // Human cars outside slot 0 use turbo here without their reserve being drained.
            if (!human || slot0)
                energy -= 1;
            if (slot0) {
                car_effect(fx, 13, car, human, id);
                const bool against = inp.reverse() ? V >= 0 : V <= 0;
                if (against && !ctl.on_burning_ground() && !ctl.in_water() && !ctl.a_wheel_airborne())
                    car_effect(fx, 15, car, human, 1);
            }
        }
    } else {
        if (top < V)
            inp.accelerate() = 0;
        if (slot0 && env && env->rumble[0])
            car_effect(fx, 12, car, human, 0);
    }

    const bool free = ctl.heading_free();
    if (inp.brake()) {
        const int64_t v = V;
        if (v != 0 && !ctl.all_wheels_airborne()) {
            // Braking is halved while the input for the present direction of travel is still held.
            const bool soft = (inp.reverse() && v < 0) || (inp.accelerator_held() && v > 0);
            const int64_t brake = st.braking();
            toward_zero(mb, soft ? brake / 2 : brake);
        }
        ctl.brake_state() = 0;
        ctl.throttle() = 0;
        ctl.backward() = V < 0;
    } else if (inp.accelerate()) {
        ctl.throttle() = 1;
        ctl.brake_state() = 0;
        const int64_t v = V;
        if (!inp.reverse() || v > 0) {
            ctl.backward() = 0;
            // The gain falls from the full acceleration at rest to the drag at the limit: 40 and 8
            // give 24 at half the limit. A car still rolling backward gets the full gain. During a
            // tumble heading_free blocks throttle altogether.
            if (v < mm && !free)
                V = int16_t(v + (v > 0 ? ee - quot((ee - drag) * s, mm) : ee));
        } else {
            ctl.backward() = 1;
            if (v > -st.reverse_limit_tick() && !free)
                V = int16_t(v - (v < 0 ? ee - quot((ee - drag) * s, mm) : ee));
        }
    } else {
        ctl.throttle() = 0;
    }

    const int32_t cap = inp.speed_cap();
    if (analog(cap)) {
        // The cap is a percentage of m, and speed eases down to it faster the larger the excess.
        // For one tick the bounds are 288, 160 and 32, so an excess of 200 uses rate 3 and one of
        // 32 or less is left. While a cap is set the coasting branch is skipped.
        const int64_t target = m * cap / 100, v = V;
        if (v > target) {
            const int64_t excess = v - target;
            const int rate = excess > per_tick(t, 950) ? 5 : excess > per_tick(t, 570) ? 3
                                                         : excess > per_tick(t, 133) ? 1 : 0;
            if (rate)
                V = int16_t(kx5_angle_step(i32(v), i32(target), rate));
        }
    } else if (V != 0 && !ctl.throttle() && !ctl.brake_state() && !ctl.a_wheel_airborne()) {
        const int64_t brake = st.braking();
        // Coasting loses at least the drag, and more at speed: braking 100 and drag 20 lose 40 at
        // s = m and 20 at a quarter of it. The brake branch leaves both flags clear, so on the
        // ground this loss comes on top of braking.
        toward_zero(mb, std::max(drag, quot((brake - drag) * s, m) / 2));
    }

    const int32_t reverse = inp.reverse();
    if (reverse && V <= 0) {
        ctl.backward() = 1;
        if (V > -st.reverse_limit_tick()) {
            ctl.brake_state() = 0;
            ctl.throttle() = 0;
        }
        if (analog(reverse)) {
            // An analog reverse position sets its own limit: 10 or less allows no backward speed,
            // 127 allows the full top speed.
            const int64_t limit = reverse < 10 ? 0 : -((reverse - 10) * top) / 117;
            if (V < limit)
                V = int16_t(kx5_angle_step(V, i32(limit), inp.fast_turn() ? 1 : 5));
        }
    } else if (!reverse) {
        ctl.backward() = 0;
    }

    // A computer car is pulled by the slope only once wrecked. A human car is held back from it at
    // low speed while grip is set.
    const bool no_pull = human ? (ctl.rolling() || ctl.a_wheel_airborne() || ctl.on_moving_surface() ||
                                  (s < st.acceleration_10() && inp.grip()))
                               : (ctl.rolling() || ctl.on_moving_surface() || !ctl.wrecked());
    if (!no_pull) {
        const int64_t k = t * st.speed_class();
        // The pull follows the pitch of travel up to a bound: with two ticks and class 6, k is 12,
        // and an angle of 170 asks for 24 but gets 16.
        const int64_t pull = std::clamp<int64_t>(2 * k * mb.travel_angles()[0] / 170, -(7 * k) / 5, (7 * k) / 5);
        V += pull;
    }
}

void car_stats_derive(uint32_t stats)
{
    const stats_block S(stats);
    const int64_t P = S.speed_percent(), U = S.speed_class();
    const int64_t t = ticks(), f = kx5_frame_fps();
    const bool player = S.player_car() != 0;
    S.drag() = i32(P * U * 5 / 100);
    S.braking() = i32(S.acceleration_factor() * U);
    if (!player)
        S.acceleration() = i32(P * U * 5 / 200);
    const int16_t turn = S.turn_factor();
    S.turn_rate() = turn;
    S.turn_rate_scaled() = int16_t(turn * int64_t(S.word_at(108)) * P / 100);
    if (player) {
        // A player car's acceleration comes from its table once, not from
        // this derivation: taking it by 60 / f on every call would compound
        // it frame after frame. It follows each change of the frame rate
        // instead, from the rate it was last set for (fps, 60 after set-up).
        const int64_t was = S.fps();
        if (f != 0 && was != 0 && was != f)
            S.acceleration() = i32(int64_t(S.acceleration()) * was / f);
    }
    // The figures so far are steps for 60 frames a second, so at 30 each is doubled to give the
    // same change over a second.
    if (f != 0 && f != 60) {
        for (const auto& field : {S.drag(), S.braking()})
            field = i32(int64_t(field) * 60 / f);
        if (!player)
            S.acceleration() = i32(int64_t(S.acceleration()) * 60 / f);
        for (const auto& field : {S.turn_rate(), S.turn_rate_scaled()})
            field = int16_t(int64_t(field) * 60 / f);
    }
    // The multiples and the lock are built from the scaled rates, so they must follow the frame
    // rate step.
    const int64_t scaled = S.turn_rate_scaled();
    S.acceleration_10() = i32(10 * int64_t(S.acceleration()));
    S.turn_rate_5() = int16_t(5 * scaled);
    S.turn_rate_2() = int16_t(2 * scaled);
    S.word_at(116) = int16_t(int64_t(S.word_at(106)) * 682 / 100);
    int64_t lock = int64_t(S.lock_factor()) * S.turn_rate();
    if (!player)
        lock *= 10;
    S.lock() = int16_t(lock);
    S.lock_half() = int16_t(S.lock() / 2);
    const int64_t k = 32 * P;
    // With P at 100 and one tick, a speed of 100 becomes 19 * 3200 / 100 = 608. The fraction lost
    // in the first division is not made up later.
    auto speed = [&](int16_t from) { return i32((int64_t(from) * 19 * t) / 100 * k / 100); };
    S.top_speed_tick() = speed(S.top_speed());
    S.reverse_limit_tick() = speed(S.three_quarter_speed());
    S.speed_step_ticks()[0] = speed(S.speed_steps()[0]);
    S.speed_step_ticks()[1] = speed(S.speed_steps()[1]);
    S.two_thirds_tick() = speed(S.two_thirds_speed());
}
