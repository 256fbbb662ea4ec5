/*
 * Each frame's motion comes from two angle sets, one for where the body points and one for where
 * the velocity carries it, with 4096 units to a full turn. car_orient integrates both and stores
 * their matrices; car_move then reads the travel matrix, so it uses whatever the last car_orient
 * built. car_heading_follow draws the travel heading towards the body's and calls car_snapshot to
 * join them when the car is slow or the gap closes. Such changes reach the movement only once
 * car_orient rebuilds the matrix.
 */
#include "game/cars/motion.h"

#include "game/cars/car_record.h"
#include "game/guest/fields.h"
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

// The angles are narrowed to 16 bits, which drops only whole turns because 65536 is sixteen times
// 4096. Sums passed in need no wrapping first.
void build(guest::array<int32_t, 9> out, int64_t a, int64_t b, int64_t c)
{
    const kx5_angles angles = {{int16_t(a), int16_t(b), int16_t(c)}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    for (size_t k = 0; k < 9; k++)
        out[k] = m.m[k];
}

void wrap3(guest::array<int32_t, 3> angles)
{
    int32_t a[3] = {angles[0], angles[1], angles[2]};
    kx5_angle_wrap32x3(a);
    for (size_t k = 0; k < 3; k++)
        angles[k] = a[k];
}

} // namespace

void wrap32x3_at(uint32_t motion, uint32_t offset) { wrap3(guest::array<int32_t, 3>(motion + offset)); }

void car_orient(uint32_t car, bool human)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    for (size_t k = 0; k < 3; k++) {
        m.body_angles()[k] += int64_t(m.rates()[k]);
        m.travel_angles()[k] += int64_t(m.travel_rates()[k]);
    }
    int16_t steering = m.steering();
    kx5_angle_wrap16(&steering);
    m.steering() = steering;
    wrap3(m.body_angles());
    wrap3(m.travel_angles());
    const auto body = m.body_angles(), travel = m.travel_angles();
    build(m.travel_matrix(), travel[0], travel[1], travel[2]);
    build(m.body_matrix(), body[0], body[1], body[2]);
    const shake_block sh = c.shake();
    // Shake, tilt and sway enter only this matrix, so they never alter the body angles or the path
    // driven.
    build(m.display_matrix(),
          int64_t(body[0]) + sh.shake_offset()[0] + sh.suspension_tilt()[0] + sh.sway_offset()[0],
          int64_t(body[1]) + sh.shake_offset()[1] + sh.suspension_tilt()[1] + sh.sway_offset()[1], body[2]);
}

void car_move(uint32_t car, bool human)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    const stats_block st = c.stats();
    kx5_matrix travel;
    for (size_t k = 0; k < 9; k++)
        travel.m[k] = m.travel_matrix()[k];
    // Velocity is stored at 32 times the distance moved per call. The rotated vertical part is
    // dropped below; height comes from the roll alone.
    const kx5_vector v = {{m.velocity()[0] / 32, m.velocity()[1] / 32, m.velocity()[2] / 32}};
    kx5_vector d;
    kx5_mat_vec_mul_row(&travel, &v, &d);
    m.x() += int64_t(d.v[0]);
    m.y() += int64_t(d.v[1]);
    // Upright the body rides its ride height above the wheels, on its side
    // half the track plus 16, upside down its roof height.
    const int64_t r = wrap(std::abs(int64_t(m.body_angles()[1])));
    const int64_t ride = st.ride_height(), roof = st.roof_height();
    const int64_t side = st.track_width() / 2 + 16;
    int64_t e;
    if (r < 1024) {
        // With ride 40, side 96 and a roll of 512, this gives 40 - 20 + 48 = 68. Both branches
        // give side at 1024, so the height doesn't jump there.
        e = ride - r * ride / 1024 + r * side / 1024;
    } else {
        const int64_t q = r - 1024;
        e = side - q * side / 1024 + q * roof / 1024;
    }
    m.height() += e;
}

void car_snapshot(uint32_t motion, uint32_t controls)
{
    const motion_block m(motion);
    const control_bytes ctl(controls);
    ctl.heading_snapshot() = 1;
    ctl.heading_free() = 0;
    // In the air the travel angles stay as they are, so the car keeps its path however the body
    // spins.
    if (ctl.all_wheels_airborne()) {
        m.travel_rates()[2] = 0;
        return;
    }
    for (size_t k = 0; k < 3; k++) {
        m.travel_angles()[k] = m.body_angles()[k];
        m.travel_rates()[k] = m.rates()[k];
    }
}

void car_heading_follow(uint32_t car, bool human)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    const stats_block st = c.stats();
    const control_bytes ctl = c.controls();
    const input_bytes inp = c.inputs();
    const int32_t t = ticks();
    const int32_t v = m.speed();
    const int32_t s = std::abs(v);
    if (s < st.acceleration()) {
        car_snapshot(m.address(), ctl.address());
        return;
    }
    const int32_t heading = m.heading();
    const int32_t d = wrap(int64_t(heading) - m.travel_heading());
    if (std::abs(d) >= 1423 && v > ((t * 380) / 100) * 32)
        return; // too fast to recover a large drift
    int32_t h;
    if (inp.steer_right())
        h = d <= 0 ? 5 * t : 0;
    else if (inp.steer_left())
        h = d > 0 ? 5 * t : 0;
    else
        h = 2 * t;
    int32_t l = 0;
    const int32_t step = st.speed_step_ticks()[0];
    if (h > 0)
        l = s <= step / 2 ? 5 * t : s <= step ? 2 * t : 0;
    if (c.contact().turn_set()) {
        h /= 2;
        l /= 2;
    }
    // Degrees become angle units: h 4 and l 10 give 7 degrees, so o is 79, or 237 with turbo.
    int64_t o = int64_t((h + l) / 2) * 4096 / 360;
    if (inp.turbo())
        o *= 3;
    else if (ctl.throttle())
        o *= 2;
    if (human && ctl.light_on() && ctl.a_wheel_airborne())
        o = 5 * t;
    // Damping 100 halves the step and 200 cancels it.
    const int64_t k = int64_t(st.follow_damping()) * o / 200;
    const int32_t travel = wrap(int64_t(m.travel_heading()) + (d > 0 ? o - k : k - o));
    m.travel_heading() = travel;
    const int32_t d2 = wrap(int64_t(heading) - travel);
    // A changed sign means the step overshot, so both sets are aligned instead of swinging back
    // and forth.
    if ((d > 0 && d2 < 0) || (d <= 0 && d2 > 0))
        car_snapshot(m.address(), ctl.address());
}

void car_slide_check(uint32_t car, bool human)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    const int32_t t = ticks();
    const bool free = c.free_heading() != 0;
    const int32_t drift = wrap(int64_t(m.travel_heading()) - m.heading());
    // Speed is signed, so reversing never counts as sliding; 512 is 45 degrees.
    c.controls().sliding() = free && m.speed() > ((t * 760) / 100) * 32 && std::abs(drift) > 512;
}
