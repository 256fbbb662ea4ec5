#include "game/cars/steering.h"

#include "game/cars/wheels.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

// Input bytes the drive reads.
constexpr uint32_t IN_BOOST = 2, IN_TURBO = 3, IN_FAST_TURN = 6, IN_CAP = 13, IN_REVERSE = 14, IN_LEFT = 15,
                   IN_RIGHT = 16, IN_HELD = 17, IN_GAS = 18, IN_BRAKE = 19, IN_GRIP = 20;

int32_t in(const car_view& c, uint32_t byte) { return int8_t(g_rd8(c.inp + byte)); }
bool analog(int32_t v) { return v < -1 || v > 1; }

int64_t per_tick(int64_t t, int64_t hundredths) { return ((t * hundredths) / 100) * 32; }

void toward_zero(const car_view& c, int64_t by)
{
    const int64_t v = g_s16(c.M + 10);
    g_put16(c.M + 10, v > 0 ? std::max<int64_t>(v - by, 0) : std::min<int64_t>(v + by, 0));
}

void put_out_fire(const car_view& c, const car_fx_sink* fx)
{
    c.set(car_ctl::BURNING, 0);
    const int32_t flame = g_s32(c.weapons() + WEAPON_FLAME);
    if (flame)
        car_effect(fx, 14, c.car, c.human, flame);
}

// The steering angle: its limit, analog or digital steering, and its return.
void steer(const car_view& c, int64_t s, int64_t m)
{
    const int64_t t = ticks();
    const int64_t u = g_s16(c.S + car_stats::LOCK), boost = g_s16(c.S + car_stats::BOOST);
    const bool air = c.on(car_ctl::SOME_AIRBORNE);
    int64_t L;
    if (c.pressed(IN_FAST_TURN)) {
        L = boost * u;
        if (air)
            L /= 4;
        else if (c.pressed(IN_BOOST))
            L += quot(2 * L * s, m);
    } else {
        L = c.pressed(IN_BOOST) ? boost * u : u;
        if (air)
            L = c.pressed(IN_BOOST) ? L / 4 : u / 2;
    }
    const uint32_t A = c.M + car_motion::STEERING;
    const int64_t half = g_s16(c.S + car_stats::LOCK_HALF);
    const int32_t right = in(c, IN_RIGHT), left = in(c, IN_LEFT);
    if (c.on(car_ctl::TIMED)) {
        g_wr8(c.inp + IN_LEFT, 0);
        g_wr8(c.inp + IN_RIGHT, 0);
    } else if (analog(right) || analog(left)) {
        const int64_t v = analog(right) ? right : left;
        int64_t a = v < 117 ? half * v / 127 : half + quot((u - half) * s, m);
        if (!analog(right))
            a = -a;
        if (c.pressed(IN_FAST_TURN))
            a *= 3;
        g_put16(A, a);
        return;
    } else if (right || left) {
        const int64_t rate = g_s16(c.S + car_stats::TURN_RATE), scaled = g_s16(c.S + car_stats::TURN_RATE_SCALED);
        const int64_t T = per_tick(t, 1520);
        int64_t k = s <= T ? scaled - quot((scaled - rate) * s, T) : rate;
        const int64_t a = g_s16(A);
        const bool back = right ? (a < 1 || left) : a >= 0;
        if (back && !c.on(car_ctl::HEADING_FREE))
            k *= 2;
        if (s > g_s32(c.S + car_stats::ACCEL_10)) {
            if (c.pressed(IN_FAST_TURN))
                k = k * boost + (c.pressed(IN_BOOST) ? rate : 0);
            else if (c.pressed(IN_BOOST))
                k *= boost;
        }
        g_put16(A, right ? std::min(a + k, L) : std::max(a - k, -L));
        return;
    }
    // Let go, the wheel returns: by the frame's ticks on the ground.
    const int64_t a = g_s16(A);
    if (a == 0)
        return;
    if (std::abs(a) < g_s16(c.S + car_stats::TURN_RATE_SCALED))
        g_put16(A, 0);
    else if (!air)
        g_put16(A, quot(a, t));
    else
        g_put16(A, a - a / 16);
}

void burn(const car_view& c, const car_drive_env* env)
{
    const car_fx_sink* fx = env ? &env->fx : nullptr;
    const uint32_t energy = c.weapons() + WEAPON_ENERGY;
    if (!c.human) {
        const bool odd = kx5_rand() & 1;
        const int32_t limit = (env ? env->difficulty : 0) <= 0 ? (odd ? 240 : 120) : (odd ? 120 : 60);
        if (g_s16(c.S + car_stats::BURN_TIME) > limit)
            put_out_fire(c, fx);
    } else if (c.pressed(IN_TURBO)) {
        const bool slot0 = g_s16(c.car + car_field::SLOT) == 0;
        if (g_s16(energy) > 50) {
            if (slot0)
                g_put16(energy, g_s16(energy) - 50);
            put_out_fire(c, fx);
            car_effect(fx, 10, c.car, c.human, 0);
            car_effect(fx, 11, c.car, c.human, 0);
        } else if (slot0) {
            car_effect(fx, 15, c.car, c.human, 63);
        }
    }
    if (c.on(car_ctl::NO_FIRE) && c.on(car_ctl::BURNING))
        put_out_fire(c, fx);
}

} // namespace

void car_drive_input(uint32_t car, bool human, const car_drive_env* env)
{
    const car_view c(car, human);
    const car_fx_sink* fx = env ? &env->fx : nullptr;
    const int64_t t = ticks();
    const uint32_t V = c.M + 10;
    const int64_t s = std::abs(g_s16(V));
    const int64_t top = g_s32(c.S + car_stats::TOP_SPEED_TICK);
    const int64_t m = std::max(top, s);
    const int64_t e = g_s32(c.S + car_stats::ACCEL), drag = g_s32(c.S + car_stats::DRAG);
    const int32_t id = g_s16(car + (human ? car_field::SLOT : car_field::AI_INDEX));
    const bool slot0 = human && id == 0;

    steer(c, s, m);
    const int64_t a = g_s16(c.M + car_motion::STEERING);
    if (s > e) {
        const int64_t turn_speed = g_s16(c.S + car_stats::TURN_SPEED);
        const int64_t v = g_s16(V);
        g_put16(c.M + 20, s / 32 < turn_speed ? quot(a * (v / 32), turn_speed) : v < 0 ? -a : a);
    } else {
        g_put16(c.M + 20, c.on(car_ctl::TURNING) ? kx5_angle_interp(g_s16(c.M + 20), i32(a / 2), 3) : 0);
    }
    if (c.on(car_ctl::TIMED)) { // a forced stop
        g_wr8(c.inp + IN_GAS, 0);
        g_wr8(c.inp + IN_BRAKE, 1);
    }
    if (c.on(car_ctl::BURNING))
        burn(c, env);

    int64_t mm = m, ee = e;
    const uint32_t energy = c.weapons() + WEAPON_ENERGY;
    if (c.pressed(IN_TURBO)) {
        g_wr8(c.inp + IN_GAS, 127);
        if (g_s16(energy) < 1) {
            if (top < g_s16(V))
                g_wr8(c.inp + IN_GAS, 0);
            if (slot0) {
                if (env && env->rumble[0])
                    car_effect(fx, 12, car, human, 0);
                car_effect(fx, 15, car, human, 63);
            }
        } else {
            mm = 4 * top / 3;
            if (quot((4 * top / 96) * 100, 19 * t) < 140)
                mm = per_tick(t, 2660);
            if (quot(mm / 32 * 100, 19 * t) > 180)
                mm = per_tick(t, 3420);
            ee = 4 * e;
            if (!human || slot0)
                g_put16(energy, g_s16(energy) - 1);
            if (slot0) {
                car_effect(fx, 13, car, human, id);
                const bool against = c.pressed(IN_REVERSE) ? g_s16(V) >= 0 : g_s16(V) <= 0;
                if (against && !c.on(car_ctl::ON_FIRE_GROUND) && !c.on(car_ctl::IN_WATER) &&
                    !c.on(car_ctl::SOME_AIRBORNE))
                    car_effect(fx, 15, car, human, 1);
            }
        }
    } else {
        if (top < g_s16(V))
            g_wr8(c.inp + IN_GAS, 0);
        if (slot0 && env && env->rumble[0])
            car_effect(fx, 12, car, human, 0);
    }

    const bool free = c.on(car_ctl::HEADING_FREE);
    if (c.pressed(IN_BRAKE)) {
        const int64_t v = g_s16(V);
        if (v != 0 && !c.on(car_ctl::ALL_AIRBORNE)) {
            const bool soft = (c.pressed(IN_REVERSE) && v < 0) || (c.pressed(IN_HELD) && v > 0);
            const int64_t brake = g_s32(c.S + car_stats::BRAKE);
            toward_zero(c, soft ? brake / 2 : brake);
        }
        c.set(car_ctl::BRAKE_STATE, 0);
        c.set(car_ctl::THROTTLE, 0);
        c.set(car_ctl::BACKWARD, g_s16(V) < 0);
    } else if (c.pressed(IN_GAS)) {
        c.set(car_ctl::THROTTLE, 1);
        c.set(car_ctl::BRAKE_STATE, 0);
        const int64_t v = g_s16(V);
        if (!c.pressed(IN_REVERSE) || v > 0) {
            c.set(car_ctl::BACKWARD, 0);
            if (v < mm && !free)
                g_put16(V, v + (v > 0 ? ee - quot((ee - drag) * s, mm) : ee));
        } else {
            c.set(car_ctl::BACKWARD, 1);
            if (v > -g_s32(c.S + car_stats::REVERSE_TICK) && !free)
                g_put16(V, v - (v < 0 ? ee - quot((ee - drag) * s, mm) : ee));
        }
    } else {
        c.set(car_ctl::THROTTLE, 0);
    }

    const int32_t cap = in(c, IN_CAP);
    if (analog(cap)) {
        const int64_t target = m * cap / 100, v = g_s16(V);
        if (v > target) {
            const int64_t excess = v - target;
            const int rate = excess > per_tick(t, 950) ? 5 : excess > per_tick(t, 570) ? 3
                                                         : excess > per_tick(t, 133) ? 1 : 0;
            if (rate)
                g_put16(V, kx5_angle_step(i32(v), i32(target), rate));
        }
    } else if (g_s16(V) != 0 && !c.on(car_ctl::THROTTLE) && !c.on(car_ctl::BRAKE_STATE) &&
               !c.on(car_ctl::SOME_AIRBORNE)) {
        const int64_t brake = g_s32(c.S + car_stats::BRAKE);
        toward_zero(c, std::max(drag, quot((brake - drag) * s, m) / 2));
    }

    const int32_t reverse = in(c, IN_REVERSE);
    if (reverse && g_s16(V) <= 0) {
        c.set(car_ctl::BACKWARD, 1);
        if (g_s16(V) > -g_s32(c.S + car_stats::REVERSE_TICK)) {
            c.set(car_ctl::BRAKE_STATE, 0);
            c.set(car_ctl::THROTTLE, 0);
        }
        if (analog(reverse)) {
            const int64_t limit = reverse < 10 ? 0 : -((reverse - 10) * top) / 117;
            if (g_s16(V) < limit)
                g_put16(V, kx5_angle_step(g_s16(V), i32(limit), c.pressed(IN_FAST_TURN) ? 1 : 5));
        }
    } else if (!reverse) {
        c.set(car_ctl::BACKWARD, 0);
    }

    const bool no_pull = human ? (c.on(car_ctl::ROLLING) || c.on(car_ctl::SOME_AIRBORNE) || c.on(car_ctl::ON_MOVING) ||
                                  (s < g_s32(c.S + car_stats::ACCEL_10) && c.pressed(IN_GRIP)))
                               : (c.on(car_ctl::ROLLING) || c.on(car_ctl::ON_MOVING) || !c.on(car_ctl::WRECK));
    if (!no_pull) {
        const int64_t k = t * g_s32(c.S + car_stats::SPEED_CLASS);
        const int64_t pull = std::clamp<int64_t>(2 * k * g_s32(c.M + 56) / 170, -(7 * k) / 5, (7 * k) / 5);
        g_put16(V, g_s16(V) + pull);
    }
}

void car_stats_derive(uint32_t S)
{
    const int64_t P = g_s16(S + car_stats::SPEED_PERCENT), U = g_s32(S + car_stats::SPEED_CLASS);
    const int64_t t = ticks(), f = kx5_frame_fps();
    const bool player = g_rd8(S + car_stats::PLAYER_CAR) != 0;
    g_put32(S + car_stats::DRAG, P * U * 5 / 100);
    g_put32(S + car_stats::BRAKE, g_s16(S + 92) * U);
    if (!player)
        g_put32(S + car_stats::ACCEL, P * U * 5 / 200);
    const int64_t turn = g_s16(S + 94);
    g_put16(S + car_stats::TURN_RATE, turn);
    g_put16(S + car_stats::TURN_RATE_SCALED, turn * g_s16(S + 108) * P / 100);
    if (player) {
        // A player car's acceleration comes from its table once, not from
        // this derivation: taking it by 60 / f on every call would compound
        // it frame after frame. It follows each change of the frame rate
        // instead, from the rate it was last set for (S+20, 60 after set-up).
        const int64_t was = g_s16(S + car_stats::FPS);
        if (f != 0 && was != 0 && was != f)
            g_put32(S + car_stats::ACCEL, int64_t(g_s32(S + car_stats::ACCEL)) * was / f);
    }
    if (f != 0 && f != 60) {
        for (uint32_t o : {car_stats::DRAG, car_stats::BRAKE})
            g_put32(S + o, int64_t(g_s32(S + o)) * 60 / f);
        if (!player)
            g_put32(S + car_stats::ACCEL, int64_t(g_s32(S + car_stats::ACCEL)) * 60 / f);
        for (uint32_t o : {car_stats::TURN_RATE, car_stats::TURN_RATE_SCALED})
            g_put16(S + o, int64_t(g_s16(S + o)) * 60 / f);
    }
    const int64_t scaled = g_s16(S + car_stats::TURN_RATE_SCALED);
    g_put32(S + car_stats::ACCEL_10, 10 * int64_t(g_s32(S + car_stats::ACCEL)));
    g_put16(S + car_stats::TURN_RATE_5, 5 * scaled);
    g_put16(S + 114, 2 * scaled);
    g_put16(S + 116, int64_t(g_s16(S + 106)) * 682 / 100);
    int64_t lock = int64_t(g_s16(S + 104)) * g_s16(S + car_stats::TURN_RATE);
    if (!player)
        lock *= 10;
    g_put16(S + car_stats::LOCK, lock);
    g_put16(S + car_stats::LOCK_HALF, int64_t(g_s16(S + car_stats::LOCK)) / 2);
    const int64_t k = 32 * P;
    auto speed = [&](uint32_t from) { return (int64_t(g_s16(S + from)) * 19 * t) / 100 * k / 100; };
    g_put32(S + car_stats::TOP_SPEED_TICK, speed(car_stats::TOP_SPEED));
    g_put32(S + car_stats::REVERSE_TICK, speed(84));
    g_put32(S + car_stats::SPEED_STEP_TICK, speed(86));
    g_put32(S + 192, speed(88));
    g_put32(S + car_stats::TWO_THIRDS_TICK, speed(90));
}
