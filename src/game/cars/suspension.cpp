#include "game/cars/suspension.h"

#include "game/cars/wheels.h"
#include "game/terrain/ground_probes.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

uint32_t W34(uint32_t W) { return W + 34; } // the bounce offset of a wheel

int32_t height(uint32_t W) { return g_s32(W + wheel::Z); }

// The angle of a rise c over a span: atan2 of the rise and the other side.
int32_t tilt(int64_t c, int64_t span)
{
    return kx5_atan2(i32(c), rmp_isqrt(i32(span * span - c * c)));
}

int32_t interp_k(const car_view& c, int32_t s)
{
    return std::abs(g_s16(c.M + 20)) > g_s16(c.S + car_stats::TURN_RATE) || s >= g_s32(c.S + car_stats::ACCEL) ? 9
                                                                                                               : 5;
}

void bottom_out(uint32_t W, int32_t floor)
{
    const bool air = g_rd8(W + wheel::AIRBORNE) != 0;
    if (height(W) < floor) {
        g_put8(W + 7, 1);
        g_put32(W + wheel::Z, floor);
        if (air) {
            g_put16(W + wheel::HEIGHT, int64_t(floor) - g_s16(W + 24) - g_s16(W + 26) - g_s16(W34(W)));
            g_put16(W + wheel::AIR_TICKS, g_s16(W + wheel::AIR_TICKS) - ticks());
        }
    } else if (!air) {
        g_put8(W + 7, 0);
    }
}

// The turn step of a roll or flip, at least 45 a tick with the speed's sign.
int64_t turn_step(int32_t v)
{
    const int64_t t = ticks();
    int64_t w = quot(int64_t(v) * t * 91, std::max<int64_t>(std::abs(v), ((t * 2850) / 100) * 32));
    return w < 0 ? std::min(w, -45 * t) : std::max(w, 45 * t);
}

bool slow(const car_view& c)
{
    const int64_t t = ticks(), s = std::abs(g_s16(c.M + 10));
    return s < ((t * 190) / 100) * 32 || (g_s16(c.S + car_stats::ROLL_COUNT) > 0 && s < ((t * 950) / 100) * 32);
}

// Debris, smoke, the crash sound and the spin as two random bits pick them.
void tumble_effects(const car_view& c, const car_fx_sink* fx, bool with_sound)
{
    if (c.on(car_ctl::SOME_AIRBORNE))
        return;
    const bool first = kx5_rand() & 1, second = kx5_rand() & 1;
    if (first)
        car_effect(fx, 1, c.car, c.human, 0);
    if (!second)
        car_effect(fx, 2, c.car, c.human, 0);
    if (with_sound && ((c.human && g_s16(c.car + car_field::SLOT) == 0) || g_rd8(c.car + 50)))
        car_effect(fx, 3, c.car, c.human, 99);
    car_effect(fx, 4, c.car, c.human, 0);
}

void turn_angle(const car_view& c, uint32_t angle, int64_t w, bool forward)
{
    const int64_t a = g_s32(c.M + angle);
    const int64_t to = forward ? a + w : a - w;
    g_put32(c.M + angle, to);
    const bool past = forward ? (a <= 1705 && to >= 1706) : (a >= 1707 && to <= 1706);
    if (past)
        g_put16(c.S + car_stats::ROLL_COUNT, g_s16(c.S + car_stats::ROLL_COUNT) + 1);
}

// The wheels lifted with the body's tilt, the speed bled and the heading
// turned toward the side the car goes over.
void tumble_carry(const car_view& c, int32_t span, uint32_t angle)
{
    const int64_t d = int64_t(span) * kx5_sin(g_s32(c.M + angle)) / 4096;
    for (int i = 0; i < 4; i++)
        g_put32(c.W(i) + wheel::Z, height(c.W(i)) + d);
    const int32_t v = g_s16(c.M + 10);
    const int32_t bleed = g_s32(c.S + car_stats::BRAKE) / 3;
    if (v != 0)
        g_put16(c.M + 10, v < 0 ? int64_t(v) + bleed : int64_t(v) - bleed);
    g_put32(c.M + 64, g_s16(c.M + 2));
    c.set(car_ctl::HEADING_FREE, 1);
    g_put32(c.M + 52, kx5_angle_interp(g_s32(c.M + 52), g_s16(c.M + 4), 3));
}

void end_tumble(const car_view& c, uint32_t flag, uint32_t angle)
{
    c.set(flag, 0);
    g_put16(c.M + 18, 0);
    g_put32(c.M + angle, 0);
    g_put16(c.S + car_stats::ROLL_COUNT, 0);
}

void move_toward_zero(uint32_t a, int32_t by)
{
    const int32_t v = g_s16(a);
    g_put16(a, v > 0 ? std::max(v - by, 0) : std::min(v + by, 0));
}

} // namespace

void car_suspension_limit(uint32_t car, bool human)
{
    const car_view c(car, human);
    int32_t h[4];
    for (int i = 0; i < 4; i++) {
        const uint32_t W = c.W(i);
        int64_t v = int64_t(g_s16(W + wheel::HEIGHT)) + g_s16(W + 24) + g_s16(W + 26) + g_s16(W34(W));
        if (!g_rd8(W + wheel::ON_GROUND))
            v += g_s16(W + wheel::DEFAULT_GROUND);
        h[i] = i32(v);
        g_put32(W + wheel::Z, h[i]);
    }
    const int64_t front = std::max(h[0], h[1]);
    const int32_t F = i32(front - (7 * int64_t(g_s16(c.S + car_stats::TRACK_WIDTH))) / 8);
    bottom_out(c.W(0), F);
    bottom_out(c.W(1), F);
    const int64_t base = g_s16(c.S + car_stats::WHEEL_BASE);
    const int32_t R = i32(std::max<int64_t>({int64_t(h[2]), int64_t(h[3]), front}) - (7 * base) / 8);
    bottom_out(c.W(2), R);
    bottom_out(c.W(3), R);
    if (c.on(car_ctl::ALL_AIRBORNE))
        return;
    auto bottomed = [&](int i) { return g_rd8(c.W(i) + 7) != 0; };
    const bool A = bottomed(0) || height(c.W(2)) - int64_t(height(c.W(0))) > base;
    const bool B = bottomed(1) || height(c.W(3)) - int64_t(height(c.W(1))) > base;
    int32_t x = A && B ? 0 : A ? -2 : B ? 2 : 0;
    int32_t y = A && B ? 4 : A || B ? 2 : 0;
    if (bottomed(2))
        x -= 2, y -= 2;
    if (bottomed(3))
        x += 2, y -= 2;
    if (x == 0 && y == 0)
        return;
    const kx5_angles heading = {{0, 0, int16_t(g_s32(c.M + 52))}};
    kx5_matrix m;
    kx5_build_matrix(&heading, &m);
    const kx5_vector push = {{x, y, 0}};
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &push, &out);
    for (uint32_t k = 0; k < 3; k++)
        g_put32(c.M + car_motion::POSITION + 4 * k, int64_t(g_s32(c.M + car_motion::POSITION + 4 * k)) + out.v[k]);
}

car_roll_out car_roll_spin(uint32_t car, bool human, const car_fx_sink* fx)
{
    const car_view c(car, human);
    int32_t h[4];
    for (int i = 0; i < 4; i++)
        h[i] = height(c.W(i));
    const int64_t track = g_s16(c.S + car_stats::TRACK_WIDTH);
    int32_t g = tilt((int64_t(h[3]) - h[2] + int64_t(h[1]) - h[0]) / 2, track);
    const int32_t s = std::abs(g_s16(c.M + 10));
    const int32_t m = std::max(g_s32(c.S + car_stats::TOP_SPEED_TICK), s);
    bool u = true;
    bool settled = !c.on(car_ctl::GRABBING) && !c.on(car_ctl::GRABBED) && s <= g_s32(c.S + car_stats::ACCEL_10);
    for (int i = 0; i < 4; i++)
        settled &= g_s16(c.W(i) + wheel::GROUND_TICKS) > 14;
    if (settled)
        u = std::abs(g_s16(c.M + 0)) > g_s16(c.S + car_stats::TURN_RATE_5);
    const car_roll_out out = {u, m};
    if (!c.on(car_ctl::ROLLING)) {
        if (c.on(car_ctl::FLIPPING) || c.on(car_ctl::WRECK))
            return out;
        if (!u)
            g = kx5_angle_interp(g_s32(c.M + 48), g, interp_k(c, s));
        const int64_t q = int64_t(s) * 426 / (m ? m : 1);
        g_put32(c.M + 48, std::clamp<int64_t>(g, q - 853, 853 - q));
        if (s <= g_s32(c.S + car_stats::TWO_THIRDS_TICK) || g_rd8(c.W(0) + wheel::AIRBORNE) ||
            g_rd8(c.W(1) + wheel::AIRBORNE))
            return out;
        const int64_t e = int64_t(h[0]) - h[1], limit = g_s16(c.S + car_stats::CLIMB_LIMIT);
        int dir;
        if (e > limit)
            dir = -1;
        else if (e < -limit)
            dir = 1;
        else
            return out;
        c.set(car_ctl::ROLLING, 1);
        g_put16(c.M + 18, dir);
        g_put16(c.M + 2, g_s32(c.M + 64));
        g_put16(c.M + 4, int64_t(g_s16(c.M + 2)) + 1024 * dir);
        g_put16(c.S + car_stats::ROLL_COUNT, 0);
        return out;
    }
    if (!human && g_s16(c.S + car_stats::FOLLOW_DAMPING) > 50)
        c.set(car_ctl::ROLLING, 0);
    int64_t w = turn_step(g_s16(c.M + 10));
    tumble_effects(c, fx, true);
    w += std::abs(kx5_sin(g_s32(c.M + 48))) * w / 4096;
    turn_angle(c, 48, w, g_s16(c.M + 18) > 0);
    if (slow(c) && std::abs(int64_t(g_s32(c.M + 48))) < std::abs(3 * w)) {
        end_tumble(c, car_ctl::ROLLING, 48);
        return out;
    }
    tumble_carry(c, i32(track), 48);
    return out;
}

void car_pitch_land(uint32_t car, bool human, uint32_t kinds, const car_drive_env* env, car_roll_out out)
{
    const car_view c(car, human);
    const car_fx_sink* fx = env ? &env->fx : nullptr;
    const int64_t base = g_s16(c.S + car_stats::WHEEL_BASE), track = g_s16(c.S + car_stats::TRACK_WIDTH);
    if (c.on(car_ctl::FLIPPING)) {
        if (!human && g_s16(c.S + car_stats::FOLLOW_DAMPING) > 50)
            c.set(car_ctl::FLIPPING, 0);
        int64_t w = turn_step(g_s16(c.M + 10));
        tumble_effects(c, fx, false);
        w += std::abs(kx5_sin(g_s32(c.M + 44))) * w / 4096;
        turn_angle(c, 44, w, true);
        const int64_t w2 = w + std::abs(kx5_sin(g_s32(c.M + 48))) * w / 4096;
        turn_angle(c, 48, w2, g_s16(c.M + 18) > 0);
        if (slow(c) && std::abs(int64_t(g_s32(c.M + 44))) < std::abs(3 * w2))
            end_tumble(c, car_ctl::FLIPPING, 44);
        else
            tumble_carry(c, i32(base), 44);
    } else if (!c.on(car_ctl::WRECK) || c.on(car_ctl::ON_RAMP)) {
        const int64_t cdiff = (int64_t(height(c.W(2))) - height(c.W(0)) + height(c.W(3)) - height(c.W(1))) / 2;
        int32_t g = tilt(cdiff, base);
        if (!out.unstable)
            g = kx5_angle_interp(g_s32(c.M + 44), g, interp_k(c, std::abs(g_s16(c.M + 10))));
        const int64_t q = int64_t(std::abs(g_s16(c.M + 10))) * 426 / (out.speed_ref ? out.speed_ref : 1);
        // Nose up to half as far as nose down.
        const int64_t lo = q - 853, hi = (853 - q) / 2;
        g_put32(c.M + 44, g < lo ? lo : g > hi ? hi : g);
    } else {
        g_put32(c.M + 44, kx5_angle_interp(g_s32(c.M + 44), 0, 1));
    }
    int64_t sum = 0;
    for (int i = 0; i < 4; i++)
        sum += height(c.W(i));
    g_put32(c.M + car_motion::POSITION + 8, sum / 4);
    const int32_t limit = g_rd8(c.S + car_stats::BOUNCE_LIMIT);
    if (human)
        for (int i = 0; i < 4; i++)
            car_wheel_bounce(c.W(i), limit);
    auto b = [&](int i) { return int64_t(g_s16(W34(c.W(i)))); };
    const uint32_t sh = c.shake();
    g_put16(sh + 20, tilt(((b(3) - b(1)) + (b(2) - b(0))) / 2, base));
    g_put16(sh + 22, tilt(((b(1) - b(0)) + (b(3) - b(2))) / 2, track));
    bool dusty = !c.on(car_ctl::FALLEN);
    for (int i = 0; i < 4; i++)
        dusty &= !g_rd8(c.W(i) + 9);
    if (dusty)
        for (int i = 0; i < 4; i++)
            car_wheel_dust(c.W(i), limit, fx, human);
    if (!c.on(car_ctl::ALL_LANDED) || c.on(car_ctl::ALL_AIRBORNE))
        return;
    c.set(car_ctl::ALL_LANDED, 0);
    int64_t drop = INT64_MIN;
    for (int i = 0; i < 4; i++) {
        drop = std::max<int64_t>(drop, int64_t(g_s16(c.W(i) + wheel::FLIGHT)) - height(c.W(i)));
        g_put16(c.W(i) + wheel::FLIGHT, height(c.W(i)));
    }
    if (drop < 1)
        return;
    car_effect(fx, 5, car, human, env && env->camera_variant ? -1 : 0);
    const int32_t zone = g_s16(c.W(0) + wheel::ZONE);
    const int kind = grp_zone_valid(zone) ? g_rd8(kinds + uint32_t(zone)) : 0;
    if (kind != 2 && kind != 3 && !c.on(car_ctl::WRECK)) {
        if (drop >= 1000) {
            car_effect(fx, 6, car, human, 99);
            car_effect(fx, 7, car, human, 99);
        } else if (drop >= 450) {
            car_effect(fx, 6, car, human, i32(drop * 67 / 549 + 5));
            car_effect(fx, 7, car, human, 99);
        } else if (drop >= 90) {
            car_effect(fx, 7, car, human, i32(drop * 67 / 359 + 43));
        }
    }
    g_put16(c.P + 2, 0);
    if (c.on(car_ctl::LAND_TURN)) {
        c.set(car_ctl::ROLLING, 1);
        const int32_t travel = g_s32(c.M + 64);
        g_put16(c.M + 2, travel);
        int32_t d = i32(int64_t(travel) - g_s32(c.M + 52));
        kx5_angle_wrap32(&d);
        const int dir = d < 0 ? 1 : -1;
        g_put16(c.M + 18, dir);
        g_put16(c.M + 4, int64_t(travel) + 1024 * dir);
        g_put16(c.S + car_stats::ROLL_COUNT, 0);
        c.set(car_ctl::LAND_TURN, 0);
    }
}

void car_drive(uint32_t car, bool human, uint32_t kinds, const car_drive_env* env)
{
    car_suspension_limit(car, human);
    const car_roll_out out = car_roll_spin(car, human, env ? &env->fx : nullptr);
    car_pitch_land(car, human, kinds, env, out);
}

void car_wheel_bounce(uint32_t W, int32_t limit)
{
    const int32_t t = ticks();
    const int64_t v = quot(int64_t(height(W)) - g_s16(W + wheel::FLOOR_HEIGHT), t) / 8;
    if (v > g_s16(W + 30)) {
        g_put8(W + 6, 0);
        g_put16(W + 30, std::min<int64_t>(limit, v));
        g_put16(W + 32, -g_s16(W + 30));
        return;
    }
    if (g_rd8(W + wheel::AIRBORNE)) {
        const int32_t air = g_s16(W + wheel::AIR_TICKS);
        const int32_t l = air <= 60 ? air * limit / 60 : limit;
        g_put8(W + 6, 0);
        g_put16(W + 30, l);
        g_put16(W + 32, -l);
        move_toward_zero(W34(W), t);
        return;
    }
    const int32_t up = g_s16(W + 30);
    if (up == 0) {
        move_toward_zero(W34(W), t);
        return;
    }
    const int32_t step = std::abs(up) > 3 ? std::abs(up) / 2 : 2;
    if (!g_rd8(W + 6)) {
        g_put16(W34(W), g_s16(W34(W)) - step);
        const int32_t down = g_s16(W + 32);
        if (g_s16(W34(W)) < down) {
            g_put16(W + 32, down / 2);
            if (down < -5) {
                g_put8(W + 6, 1);
            } else {
                g_put16(W34(W), 0);
                g_put16(W + 30, 0);
            }
        }
    } else {
        g_put16(W34(W), g_s16(W34(W)) + step);
        if (g_s16(W34(W)) > up) {
            g_put16(W + 30, up / 2);
            if (up > 5) {
                g_put8(W + 6, 0);
            } else {
                g_put16(W34(W), 0);
                g_put16(W + 30, 0);
            }
        }
    }
}

void car_wheel_dust(uint32_t W, int32_t limit, const car_fx_sink* fx, bool human)
{
    if (g_rd8(W + wheel::AIRBORNE)) {
        if (g_s16(W + wheel::AIR_TICKS) > 60)
            g_put8(W + 2, 1); // a landing spark is due
        return;
    }
    if (quot(int64_t(height(W)) - g_s16(W + wheel::FLOOR_HEIGHT), ticks()) > limit)
        car_effect(fx, 8, W, human, 0);
    if (g_rd8(W + 2)) {
        car_effect(fx, 8, W, human, 0);
        g_put8(W + 2, 0);
    }
}
