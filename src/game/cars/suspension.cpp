/*
 * Takes the heights of a car's four wheels and works out its roll, pitch and height, along with
 * rolls, flips, springs and landings. car_drive runs the three stages in order:
 * car_suspension_limit sets each wheel's z, car_roll_spin turns those into roll, and
 * car_pitch_land adds pitch, averages the car's height and handles the landing. The wheels' z is
 * the state they share, and a tumble lifts it before the average is taken. Wheels 0 and 1 are the
 * front pair, 2 and 3 the rear.
 */
#include "game/cars/suspension.h"

#include "game/cars/car_record.h"
#include "game/cars/wheels.h"
#include "game/terrain/ground_probes.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

// The angle of a rise c over a span: atan2 of the rise and the other side.
int32_t tilt(int64_t c, int64_t span)
{
    // The span is the sloping side, not the level one: a rise of 60 over a span of 100 has 80 as
    // its other side.
    return kx5_atan2(i32(c), rmp_isqrt(i32(span * span - c * c)));
}

// Only a car that is both slower than its acceleration value and within its turn rate gets 5.
int32_t interp_k(const car_record& c, int32_t s)
{
    return std::abs(c.motion().rates()[2]) > c.stats().turn_rate() || s >= c.stats().acceleration() ? 9 : 5;
}

void bottom_out(wheel_probe W, int32_t floor)
{
    const bool air = W.airborne() != 0;
    if (W.z() < floor) {
        W.bottomed() = 1;
        W.z() = floor;
        if (air) {
            // The height is rewritten so that, with its two terms and the bounce offset, it adds
            // up to the floor: floor -50 and other parts of 10 give -60.
            W.height() =
                int16_t(int64_t(floor) - W.height_terms()[0] - W.height_terms()[1] - W.bounce_offset());
            W.air_ticks() -= ticks();
        }
    } else if (!air) {
        // A wheel still in the air keeps its bottomed mark even above the floor; it is cleared
        // once the wheel is down.
        W.bottomed() = 0;
    }
}

// The turn step of a roll or flip, at least 45 a tick with the speed's sign.
int64_t turn_step(int32_t v)
{
    const int64_t t = ticks();
    // For one tick the divisor is at least 896, so speed 448 gives 45 and any speed from 896 up
    // gives the full 91. A standing car turns by +45.
    int64_t w = quot(int64_t(v) * t * 91, std::max<int64_t>(std::abs(v), ((t * 2850) / 100) * 32));
    return w < 0 ? std::min(w, -45 * t) : std::max(w, 45 * t);
}

bool slow(const car_record& c)
{
    const int64_t t = ticks(), s = std::abs(int32_t(c.motion().speed()));
    // For one tick the bound is 32, but 288 once the car has gone over at least once, so a tumble
    // already counted can end at a much higher speed.
    return s < ((t * 190) / 100) * 32 || (c.stats().roll_count() > 0 && s < ((t * 950) / 100) * 32);
}

// Debris, smoke, the crash sound and the spin as two random bits pick them.
void tumble_effects(const car_record& c, const car_fx_sink* fx, bool with_sound)
{
    if (c.controls().a_wheel_airborne())
        return;
    const bool first = kx5_rand() & 1, second = kx5_rand() & 1;
    if (first)
        car_effect(fx, 1, c.at, c.human, 0);
    if (!second)
        car_effect(fx, 2, c.at, c.human, 0);
    if (with_sound && ((c.human && c.number() == 0) || c.heard()))
        car_effect(fx, 3, c.at, c.human, 99);
    car_effect(fx, 4, c.at, c.human, 0);
}

void turn_angle(const car_record& c, const guest::ref<int32_t>& angle, int64_t w, bool forward)
{
    const int64_t a = angle;
    const int64_t to = forward ? a + w : a - w;
    angle = i32(to);
    // A turn is counted on the one step that passes 1706: forward from 1700 by 91 lands on 1791
    // and counts, and the next step starts beyond it.
    const bool past = forward ? (a <= 1705 && to >= 1706) : (a >= 1707 && to <= 1706);
    if (past)
        c.stats().roll_count() += 1;
}

// The wheels lifted with the body's tilt, the speed bled and the heading
// turned toward the side the car goes over.
void tumble_carry(const car_record& c, int32_t span, const guest::ref<int32_t>& angle)
{
    const motion_block m = c.motion();
    // All four wheels rise by the same amount, so the average in car_pitch_land lifts the whole
    // car as it goes over: span 120 at a sine of 2048 gives 60.
    const int64_t d = int64_t(span) * kx5_sin(angle) / 4096;
    for (int i = 0; i < 4; i++)
        c.wheel(i).z() += d;
    const int32_t v = m.speed();
    const int32_t bleed = c.stats().braking() / 3;
    if (v != 0)
        m.speed() = int16_t(v < 0 ? int64_t(v) + bleed : int64_t(v) - bleed);
    // Travel holds the direction stored when the tumble began while the body turns to the side.
    // heading_free also keeps car_drive_input from adding throttle speed meanwhile.
    m.travel_heading() = m.landing_heading();
    c.controls().heading_free() = 1;
    m.heading() = kx5_angle_interp(m.heading(), m.settle_heading(), 3);
}

// The count must return to zero with the flag, or slow() would use its higher bound from the start
// of the next tumble.
void end_tumble(const car_record& c, const guest::ref<uint8_t>& flag, const guest::ref<int32_t>& angle)
{
    flag = 0;
    c.motion().rates()[1] = 0;
    angle = 0;
    c.stats().roll_count() = 0;
}

void move_toward_zero(const guest::ref<int16_t>& a, int32_t by)
{
    const int32_t v = a;
    a = int16_t(v > 0 ? std::max(v - by, 0) : std::min(v + by, 0));
}

} // namespace

void car_suspension_limit(uint32_t car, bool human)
{
    const car_record c{car, human};
    const stats_block st = c.stats();
    int32_t h[4];
    for (int i = 0; i < 4; i++) {
        const wheel_probe W = c.wheel(i);
        int64_t v = int64_t(W.height()) + W.height_terms()[0] + W.height_terms()[1] + W.bounce_offset();
        // On the ground a wheel's height is already complete; otherwise it is measured from
        // default_ground.
        if (!W.on_ground())
            v += W.default_ground();
        h[i] = i32(v);
        W.z() = h[i];
    }
    const int64_t front = std::max(h[0], h[1]);
    // A front wheel may hang at most seven eighths of the track below the higher one: at 200 with
    // a track of 120 the floor is 95. The rear pair is held the same way by the wheel base, below
    // the highest of all four.
    const int32_t F = i32(front - (7 * int64_t(st.track_width())) / 8);
    bottom_out(c.wheel(0), F);
    bottom_out(c.wheel(1), F);
    const int64_t base = st.wheel_base();
    const int32_t R = i32(std::max<int64_t>({int64_t(h[2]), int64_t(h[3]), front}) - (7 * base) / 8);
    bottom_out(c.wheel(2), R);
    bottom_out(c.wheel(3), R);
    if (c.controls().all_wheels_airborne())
        return;
    auto bottomed = [&](int i) { return c.wheel(i).bottomed() != 0; };
    auto height = [&](int i) { return int64_t(c.wheel(i).z()); };
    const bool A = bottomed(0) || height(2) - height(0) > base;
    const bool B = bottomed(1) || height(3) - height(1) > base;
    // The push adds up per wheel: wheel 0 alone gives (-2, 2), 0 and 1 together (0, 4), 0 and 2
    // bottomed together (-4, 0), and all four bottomed cancel out.
    int32_t x = A && B ? 0 : A ? -2 : B ? 2 : 0;
    int32_t y = A && B ? 4 : A || B ? 2 : 0;
    if (bottomed(2))
        x -= 2, y -= 2;
    if (bottomed(3))
        x += 2, y -= 2;
    if (x == 0 && y == 0)
        return;
    const motion_block mb = c.motion();
    // Only the heading goes into the matrix, so the push stays level however the body is tilted.
    const kx5_angles heading = {{0, 0, int16_t(mb.heading())}};
    kx5_matrix m;
    kx5_build_matrix(&heading, &m);
    const kx5_vector push = {{x, y, 0}};
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &push, &out);
    for (size_t k = 0; k < 3; k++)
        mb.position()[k] += int64_t(out.v[k]);
}

car_roll_out car_roll_spin(uint32_t car, bool human, const car_fx_sink* fx)
{
    const car_record c{car, human};
    const motion_block mb = c.motion();
    const stats_block st = c.stats();
    const control_bytes ctl = c.controls();
    int32_t h[4];
    for (int i = 0; i < 4; i++)
        h[i] = c.wheel(i).z();
    const int64_t track = st.track_width();
    int32_t g = tilt((int64_t(h[3]) - h[2] + int64_t(h[1]) - h[0]) / 2, track);
    const int32_t s = std::abs(int32_t(mb.speed()));
    const int32_t m = std::max(int32_t(st.top_speed_tick()), s);
    // u stays true unless the car is slow, free of any grab, on its wheels for more than 14 ticks
    // and hardly steering. When true the measured tilt is taken at once, here and in
    // car_pitch_land; otherwise it is eased in.
    bool u = true;
    bool settled = !ctl.grabbing() && !ctl.grabbed() && s <= st.acceleration_10();
    for (int i = 0; i < 4; i++)
        settled &= c.wheel(i).ground_ticks() > 14;
    if (settled)
        u = std::abs(int32_t(mb.steering())) > st.turn_rate_5();
    const car_roll_out out = {u, m};
    const auto roll = mb.body_angles()[1];
    if (!ctl.rolling()) {
        if (ctl.pitch_flip() || ctl.wrecked())
            return out;
        if (!u)
            g = kx5_angle_interp(roll, g, interp_k(c, s));
        // Speed narrows the roll allowed: 853 either way at rest, 427 at s = m. The fallback to 1
        // avoids dividing by zero.
        const int64_t q = int64_t(s) * 426 / (m ? m : 1);
        roll = i32(std::clamp<int64_t>(g, q - 853, 853 - q));
        // A roll begins only above two thirds speed with both front wheels down and their heights
        // further apart than the climb limit; it goes toward -1 when wheel 0 is the higher.
        if (s <= st.two_thirds_tick() || c.wheel(0).airborne() || c.wheel(1).airborne())
            return out;
        const int64_t e = int64_t(h[0]) - h[1], limit = st.climb_limit();
        int dir;
        if (e > limit)
            dir = -1;
        else if (e < -limit)
            dir = 1;
        else
            return out;
        ctl.rolling() = 1;
        mb.rates()[1] = int16_t(dir);
        mb.landing_heading() = int16_t(mb.travel_heading());
        mb.settle_heading() = int16_t(int64_t(mb.landing_heading()) + 1024 * dir);
        st.roll_count() = 0;
        return out;
    }
    // Even with its flag cleared here, the car still makes this call's turn step.
    if (!human && st.follow_damping() > 50)
        ctl.rolling() = 0;
    int64_t w = turn_step(mb.speed());
    tumble_effects(c, fx, true);
    // The step grows with the tilt, up to double at a full sine: 60 becomes 90 at 2048.
    w += std::abs(kx5_sin(roll)) * w / 4096;
    turn_angle(c, roll, w, mb.rates()[1] > 0);
    // Ending waits until the angle is within three steps of level, so setting it to zero makes no
    // large jump.
    if (slow(c) && std::abs(int64_t(roll)) < std::abs(3 * w)) {
        end_tumble(c, ctl.rolling(), roll);
        return out;
    }
    tumble_carry(c, i32(track), roll);
    return out;
}

void car_pitch_land(uint32_t car, bool human, uint32_t kinds, const car_drive_env* env, car_roll_out out)
{
    const car_record c{car, human};
    const motion_block mb = c.motion();
    const stats_block st = c.stats();
    const control_bytes ctl = c.controls();
    const car_fx_sink* fx = env ? &env->fx : nullptr;
    const int64_t base = st.wheel_base(), track = st.track_width();
    const auto pitch = mb.body_angles()[0], roll = mb.body_angles()[1];
    auto height = [&](int i) { return int64_t(c.wheel(i).z()); };
    if (ctl.pitch_flip()) {
        if (!human && st.follow_damping() > 50)
            ctl.pitch_flip() = 0;
        int64_t w = turn_step(mb.speed());
        tumble_effects(c, fx, false);
        w += std::abs(kx5_sin(pitch)) * w / 4096;
        turn_angle(c, pitch, w, true);
        // A flip turns the roll as well, by a step enlarged once more by the roll's own sine, and
        // the larger step also sets the ending window.
        const int64_t w2 = w + std::abs(kx5_sin(roll)) * w / 4096;
        turn_angle(c, roll, w2, mb.rates()[1] > 0);
        if (slow(c) && std::abs(int64_t(pitch)) < std::abs(3 * w2))
            end_tumble(c, ctl.pitch_flip(), pitch);
        else
            tumble_carry(c, i32(base), pitch);
    } else if (!ctl.wrecked() || ctl.was_on_ramp()) {
        const int64_t cdiff = (height(2) - height(0) + height(3) - height(1)) / 2;
        int32_t g = tilt(cdiff, base);
        if (!out.unstable)
            g = kx5_angle_interp(pitch, g, interp_k(c, std::abs(int32_t(mb.speed()))));
        // At rest the pitch may run from -853 to 426, at the reference speed from -427 to 213.
        const int64_t q = int64_t(std::abs(int32_t(mb.speed()))) * 426 / (out.speed_ref ? out.speed_ref : 1);
        // Nose up to half as far as nose down.
        const int64_t lo = q - 853, hi = (853 - q) / 2;
        pitch = i32(g < lo ? lo : g > hi ? hi : g);
    } else {
        // A wrecked car that was not on a ramp levels out instead of following its wheels.
        pitch = kx5_angle_interp(pitch, 0, 1);
    }
    int64_t sum = 0;
    for (int i = 0; i < 4; i++)
        sum += height(i);
    mb.height() = i32(sum / 4);
    const int32_t limit = st.bounce_limit();
    // The springs run after the height is set, so a new bounce offset reaches the wheel heights in
    // the next call's car_suspension_limit.
    if (human)
        for (int i = 0; i < 4; i++)
            car_wheel_bounce(c.wheel(i).address(), limit);
    auto b = [&](int i) { return int64_t(c.wheel(i).bounce_offset()); };
    const shake_block sh = c.shake();
    sh.suspension_tilt()[0] = int16_t(tilt(((b(3) - b(1)) + (b(2) - b(0))) / 2, base));
    sh.suspension_tilt()[1] = int16_t(tilt(((b(1) - b(0)) + (b(3) - b(2))) / 2, track));
    // One wheel marked no_dust stops the dust for all four.
    bool dusty = !ctl.below_floor();
    for (int i = 0; i < 4; i++)
        dusty &= !c.wheel(i).no_dust();
    if (dusty)
        for (int i = 0; i < 4; i++)
            car_wheel_dust(c.wheel(i).address(), limit, fx, human);
    // The flag waits while the car is wholly in the air, and is cleared once so that a landing is
    // handled a single time.
    if (!ctl.landed_together() || ctl.all_wheels_airborne())
        return;
    ctl.landed_together() = 0;
    int64_t drop = INT64_MIN;
    for (int i = 0; i < 4; i++) {
        const wheel_probe w = c.wheel(i);
        // The deepest fall of any wheel decides the landing. Each flight height is then reset to
        // the present z, or the next landing would measure from the old one.
        drop = std::max<int64_t>(drop, int64_t(w.flight_height()) - w.z());
        w.flight_height() = int16_t(w.z());
    }
    if (drop < 1)
        return;
    car_effect(fx, 5, car, human, env && env->camera_variant ? -1 : 0);
    const int32_t zone = c.wheel(0).zone();
    const int kind = grp_zone_valid(zone) ? guest::array<uint8_t, grp_data::zones>(kinds)[uint32_t(zone)] : 0;
    if (kind != 2 && kind != 3 && !ctl.wrecked()) {
        // Both lower bands run from 59 to 126: a drop of 90 gives 16 + 43 and 449 gives 83 + 43,
        // while 450 gives 54 + 5 and 999 gives 121 + 5. Effect 6 joins from 450 up.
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
    c.probes().header().landing_spread() = 0;
    // This roll starts turning in the next call, since car_roll_spin has already run. With travel
    // at 100 and heading at 400 the difference is -300, so the direction is 1 and the body settles
    // toward 1124.
    if (ctl.landing_turn()) {
        ctl.rolling() = 1;
        const int32_t travel = mb.travel_heading();
        mb.landing_heading() = int16_t(travel);
        int32_t d = i32(int64_t(travel) - mb.heading());
        kx5_angle_wrap32(&d);
        const int dir = d < 0 ? 1 : -1;
        mb.rates()[1] = int16_t(dir);
        mb.settle_heading() = int16_t(int64_t(travel) + 1024 * dir);
        st.roll_count() = 0;
        ctl.landing_turn() = 0;
    }
}

void car_drive(uint32_t car, bool human, uint32_t kinds, const car_drive_env* env)
{
    car_suspension_limit(car, human);
    const car_roll_out out = car_roll_spin(car, human, env ? &env->fx : nullptr);
    car_pitch_land(car, human, kinds, env, out);
}

void car_wheel_bounce(uint32_t probe, int32_t limit)
{
    const wheel_probe W(probe);
    const int32_t t = ticks();
    // The wheel's rise over the floor per tick, divided by 8: 64 above it over two ticks gives 4.
    // Only a value above the present swing starts a new one, so a smaller knock does not restart
    // it.
    const int64_t v = quot(int64_t(W.z()) - W.floor_height(), t) / 8;
    if (v > W.bounce_up()) {
        W.bounce_rising() = 0;
        W.bounce_up() = int16_t(std::min<int64_t>(limit, v));
        W.bounce_down() = int16_t(-W.bounce_up());
        return;
    }
    if (W.airborne()) {
        const int32_t air = W.air_ticks();
        // Time in the air prepares the swing for touchdown: 30 ticks at a limit of 12 give 6, and
        // the full limit comes at 60.
        const int32_t l = air <= 60 ? air * limit / 60 : limit;
        W.bounce_rising() = 0;
        W.bounce_up() = int16_t(l);
        W.bounce_down() = int16_t(-l);
        move_toward_zero(W.bounce_offset(), t);
        return;
    }
    const int32_t up = W.bounce_up();
    if (up == 0) {
        move_toward_zero(W.bounce_offset(), t);
        return;
    }
    // The step follows the swing's size but is at least 2, so small swings still reach their ends.
    const int32_t step = std::abs(up) > 3 ? std::abs(up) / 2 : 2;
    const auto offset = W.bounce_offset();
    if (!W.bounce_rising()) {
        offset -= step;
        const int32_t down = W.bounce_down();
        // Passing an end halves that end and turns the swing round, until an end of 5 or less
        // stops it. From 12 the offset goes -6, -12, -18, the lower end becomes -6, and it climbs
        // to 18 before the upper end becomes 6.
        if (offset < down) {
            W.bounce_down() = int16_t(down / 2);
            if (down < -5) {
                W.bounce_rising() = 1;
            } else {
                offset = 0;
                W.bounce_up() = 0;
            }
        }
    } else {
        offset += step;
        if (offset > up) {
            W.bounce_up() = int16_t(up / 2);
            if (up > 5) {
                W.bounce_rising() = 0;
            } else {
                offset = 0;
                W.bounce_up() = 0;
            }
        }
    }
}

void car_wheel_dust(uint32_t probe, int32_t limit, const car_fx_sink* fx, bool human)
{
    const wheel_probe W(probe);
    if (W.airborne()) {
        // More than 60 ticks in the air arms the mark, which is spent at touchdown, so one long
        // flight gives one such effect.
        if (W.air_ticks() > 60)
            W.landing_spark() = 1;
        return;
    }
    if (quot(int64_t(W.z()) - W.floor_height(), ticks()) > limit)
        car_effect(fx, 8, probe, human, 0);
    if (W.landing_spark()) {
        car_effect(fx, 8, probe, human, 0);
        W.landing_spark() = 0;
    }
}
