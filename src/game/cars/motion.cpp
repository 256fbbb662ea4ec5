#include "game/cars/motion.h"

#include "game/cars/record_fields.h"
#include "game/cars/wheels.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

int32_t wrap(int64_t a)
{
    int32_t v = i32(a);
    kx5_angle_wrap32(&v);
    return v;
}

void build(uint32_t out, int64_t a, int64_t b, int64_t c)
{
    const kx5_angles angles = {{int16_t(a), int16_t(b), int16_t(c)}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    for (uint32_t k = 0; k < 9; k++)
        g_put32(out + 4 * k, m.m[k]);
}

} // namespace

void wrap32x3_at(uint32_t motion, uint32_t offset)
{
    int32_t a[3] = {g_s32(motion + offset), g_s32(motion + offset + 4), g_s32(motion + offset + 8)};
    kx5_angle_wrap32x3(a);
    for (uint32_t k = 0; k < 3; k++)
        g_put32(motion + offset + 4 * k, a[k]);
}

void car_orient(uint32_t car, bool human)
{
    const car_view c(car, human);
    const uint32_t M = c.M;
    for (uint32_t k = 0; k < 3; k++) {
        const uint32_t body = M + car_motion::BODY_ANGLES + 4 * k, travel = M + car_motion::TRAVEL_ANGLES + 4 * k;
        g_put32(body, int64_t(g_s32(body)) + g_s16(M + car_motion::RATES + 2 * k));
        g_put32(travel, int64_t(g_s32(travel)) + g_s32(M + car_motion::TRAVEL_RATES + 4 * k));
    }
    int16_t steering = int16_t(g_s16(M + car_motion::STEERING));
    kx5_angle_wrap16(&steering);
    g_put16(M + car_motion::STEERING, steering);
    wrap32x3_at(M, car_motion::BODY_ANGLES);
    wrap32x3_at(M, car_motion::TRAVEL_ANGLES);
    auto at = [&](uint32_t o) { return g_s32(M + o); };
    build(M + car_motion::TRAVEL_MATRIX, at(56), at(60), at(64));
    build(M + car_motion::BODY_MATRIX, at(44), at(48), at(52));
    const uint32_t sh = c.shake();
    build(M + car_motion::DISPLAY_MATRIX, at(44) + g_s16(sh + 14) + g_s16(sh + 20) + g_s16(sh + 40),
          at(48) + g_s16(sh + 16) + g_s16(sh + 22) + g_s16(sh + 42), at(52));
}

void car_move(uint32_t car, bool human)
{
    const car_view c(car, human);
    kx5_matrix travel;
    for (uint32_t k = 0; k < 9; k++)
        travel.m[k] = g_s32(c.M + car_motion::TRAVEL_MATRIX + 4 * k);
    const kx5_vector v = {{g_s16(c.M + 8) / 32, g_s16(c.M + 10) / 32, g_s16(c.M + 12) / 32}};
    kx5_vector d;
    kx5_mat_vec_mul_row(&travel, &v, &d);
    const uint32_t pos = c.M + car_motion::POSITION;
    g_put32(pos, int64_t(g_s32(pos)) + d.v[0]);
    g_put32(pos + 4, int64_t(g_s32(pos + 4)) + d.v[1]);
    // Upright the body rides its ride height above the wheels, on its side
    // half the track plus 16, upside down its roof height.
    const int64_t r = wrap(std::abs(int64_t(g_s32(c.M + car_motion::BODY_ANGLES + 4))));
    const int64_t ride = g_s16(c.S + car_stats::RIDE_HEIGHT), roof = g_s16(c.S + car_stats::ROOF_HEIGHT);
    const int64_t side = g_s16(c.S + car_stats::TRACK_WIDTH) / 2 + 16;
    int64_t e;
    if (r < 1024) {
        e = ride - r * ride / 1024 + r * side / 1024;
    } else {
        const int64_t q = r - 1024;
        e = side - q * side / 1024 + q * roof / 1024;
    }
    g_put32(pos + 8, g_s32(pos + 8) + e);
}

void car_snapshot(uint32_t M, uint32_t ctl)
{
    g_put8(ctl + car_ctl::SNAPSHOT, 1);
    g_put8(ctl + car_ctl::HEADING_FREE, 0);
    if (g_rd8(ctl + car_ctl::ALL_AIRBORNE)) {
        g_put32(M + car_motion::TRAVEL_RATES + 8, 0);
        return;
    }
    for (uint32_t k = 0; k < 3; k++) {
        g_put32(M + car_motion::TRAVEL_ANGLES + 4 * k, g_s32(M + car_motion::BODY_ANGLES + 4 * k));
        g_put32(M + car_motion::TRAVEL_RATES + 4 * k, g_s16(M + car_motion::RATES + 2 * k));
    }
}

void car_heading_follow(uint32_t car, bool human)
{
    const car_view c(car, human);
    const int32_t t = ticks();
    const int32_t v = g_s16(c.M + 10);
    const int32_t s = std::abs(v);
    if (s < g_s32(c.S + car_stats::ACCEL)) {
        car_snapshot(c.M, c.ctl);
        return;
    }
    const int32_t heading = g_s32(c.M + 52);
    const int32_t d = wrap(int64_t(heading) - g_s32(c.M + 64));
    if (std::abs(d) >= 1423 && v > ((t * 380) / 100) * 32)
        return; // too fast to recover a large drift
    int32_t h;
    if (c.pressed(16))
        h = d <= 0 ? 5 * t : 0;
    else if (c.pressed(15))
        h = d > 0 ? 5 * t : 0;
    else
        h = 2 * t;
    int32_t l = 0;
    const int32_t step = g_s32(c.S + car_stats::SPEED_STEP_TICK);
    if (h > 0)
        l = s <= step / 2 ? 5 * t : s <= step ? 2 * t : 0;
    if (g_rd8(c.contact + 3)) {
        h /= 2;
        l /= 2;
    }
    int64_t o = int64_t((h + l) / 2) * 4096 / 360;
    if (c.pressed(3))
        o *= 3;
    else if (c.on(car_ctl::THROTTLE))
        o *= 2;
    if (human && c.on(car_ctl::TURBO_LIGHT) && c.on(car_ctl::SOME_AIRBORNE))
        o = 5 * t;
    const int64_t k = int64_t(g_s16(c.S + car_stats::FOLLOW_DAMPING)) * o / 200;
    const int32_t travel = wrap(int64_t(g_s32(c.M + 64)) + (d > 0 ? o - k : k - o));
    g_put32(c.M + 64, travel);
    const int32_t d2 = wrap(int64_t(heading) - travel);
    if ((d > 0 && d2 < 0) || (d <= 0 && d2 > 0))
        car_snapshot(c.M, c.ctl);
}

void car_slide_check(uint32_t car, bool human)
{
    const car_view c(car, human);
    const int32_t t = ticks();
    const bool free = g_rd8(car + car_layout_of(human).at[CAR_FREE_HEADING]) != 0;
    const int32_t drift = wrap(int64_t(g_s32(c.M + 64)) - g_s32(c.M + 52));
    c.set(car_ctl::SLIDING, free && g_s16(c.M + 10) > ((t * 760) / 100) * 32 && std::abs(drift) > 512);
}
