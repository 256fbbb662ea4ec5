/*
 * Throws a car into the air on a hit and sways its body while it drives. gp_car_spin_hit picks a
 * size for the wheels' vertical speed, kicks their air ticks and marks the car airborne, which
 * turns away later hits; gp_car_spin_out_by_object finds the car behind an object, spins it
 * through the record's callback and adds debris and smoke. gp_car_body_sway works on the shake
 * block that gp_car_shake_start fills, and starts the base shake again when a passing one has run
 * out.
 */
#include "game/combat/car_spin.h"

#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Going through unsigned makes an oversized guest value wrap; signed overflow would be undefined
// behaviour.
int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// A remainder by a field a car not yet set up holds as 0 is no step.
int32_t rem(int32_t a, int32_t b) { return b ? a % b : 0; }

// A wheel's count-down word that the spin kicks.
void kick_wheel(const car_record& c, int wheel, int32_t d)
{
    const auto ticks = c.wheel(wheel).air_ticks();
    ticks = int16_t(add(ticks, d));
}

// The size the probes take for a spin of this kind; sets or clears the tumble.
int32_t spin_size(const spin_hit_record* r, const car_record& c, int kind)
{
    const int32_t t = r->ticks60;
    c.controls().floor_latch() = 0;
    // Rounds 288 and 96 down to whole multiples of the tick count: 7 gives 287 and 91, while 0
    // keeps both whole.
    const int32_t e = 288 - rem(288, t);
    const int32_t cc = 96 - rem(96, t);
    // Damping takes its percentage off, but never below the smaller size: with 0 ticks, damping 50
    // gives 144, while damping 80 gives 57 and is raised to 96.
    const int32_t d = std::max(mul(100 - c.stats().follow_damping(), e) / 100, cc);
    switch (kind) {
    case 1:
    case 8:
        return cc / 2;
    case 4:
        return d / 3;
    case 5:
        c.controls().floor_latch() = 1;
        return 2 * d;
    case 10: {
        const int32_t m = c.stats().turn_rate_5();
        const int32_t draw = kx5_rand();
        // The frame's parity picks the side. For a positive rate the steering is at least the rate
        // and less than twice it: rate 100 and draw 230 give 130 or -130.
        const int32_t turn = (r->frame & 1) ? add(m, rem(draw, m)) : add(-m, -rem(draw, m));
        c.motion().steering() = int16_t(turn);
        return d / 2;
    }
    case 11:
        return 2 * cc;
    case 12:
        return 2 * e;
    case 13:
        return 3 * e / 2;
    default:
        return d;
    }
}

int32_t tumble_size(const spin_hit_record* r, const car_record& c)
{
    c.controls().floor_latch() = 1;
    return 2 * (448 - rem(448, r->ticks60)) / 3;
}

// The probes and motion of kinds 5, 7, 12 and 13: rolled over, never turned.
void roll_kick(const car_record& c, int32_t e)
{
    // Both wheels get e, then one of them a second e, and half the time a third, with the opposite
    // e on wheel 1 or 0. For e = -1 that is at most -3 on one wheel.
    kick_wheel(c, 2, e);
    kick_wheel(c, 3, e);
    if (kx5_rand() & 1) {
        kick_wheel(c, 2, e);
        if (kx5_rand() & 1) {
            kick_wheel(c, 2, e);
            kick_wheel(c, 1, -e);
        }
    } else {
        kick_wheel(c, 3, e);
        if (kx5_rand() & 1) {
            kick_wheel(c, 3, e);
            kick_wheel(c, 0, -e);
        }
    }
}

// One row of the kick table: two wheels' changes, the heading change, the speed's divisor (0: kept) and the spin.
struct kick_row {
    int wheel_a;
    int16_t delta_a;
    int wheel_b;
    int16_t delta_b;
    int32_t heading;
    int32_t speed_div;
    int32_t spin_num, spin_den;
};
// A zero delta_b means that only wheel_a is kicked. The first and last rows are equal, so that
// outcome is twice as likely as each other one.
constexpr kick_row KICKS[8] = {
    {0, -6, 0, 0, -512, 4, -1, 1},     {3, -5, 2, -6, -341, 2, -1, 4}, {1, -7, 0, 0, 512, 4, 1, 1},
    {1, -7, 3, -4, 1024, 2, 2, 1},     {3, -9, 0, 0, 1536, 4, 1, 1},   {3, -5, 2, -7, 341, 0, 1, 4},
    {2, -6, 0, 0, -1536, 4, -1, 1},    {0, -6, 0, 0, -512, 4, -1, 1},
};

// Returns the spin as a fraction of the car's scaled turn rate: a rate of 100 with the second row
// gives -25.
int32_t kick(const car_record& c, int extra)
{
    const int32_t m = c.stats().turn_rate_scaled();
    const kick_row& k = KICKS[kx5_rand() & 7];
    kick_wheel(c, k.wheel_a, k.delta_a);
    if (k.delta_b)
        kick_wheel(c, k.wheel_b, k.delta_b);
    // Only a hit with extra 0 bends the course and slows the car; a divisor of 4 takes a speed of
    // 100 to 75.
    if (extra == 0) {
        c.motion().travel_heading() = add(c.motion().travel_heading(), k.heading);
        if (k.speed_div) {
            const int16_t speed = c.motion().speed();
            c.motion().speed() = int16_t(speed - speed / k.speed_div);
        }
    }
    return mul(m, k.spin_num) / k.spin_den;
}

} // namespace

void gp_car_spin_hit(const spin_hit_record* r, uint32_t car, bool human, int kind, int extra)
{
    const car_record c{car, human};
    const control_bytes ctl = c.controls();
    bool tumble = kind == 7;
    bool renewed = false;
    // Control bytes 39 and 40: tumbling, and the one renewed tumble taken.
    const auto tumbling = ctl.floor_latch(), second_tumble = ctl.byte(40);
    // A human car with turbo that is already tumbling may be thrown once more by kind 7. Byte 40
    // records that it was used, and the air ticks restart from 0 because the kicks below add to
    // them.
    if (human && c.stats().turbo_on() != 0 && kind == 7 && tumbling != 0 && second_tumble == 0) {
        second_tumble = 1;
        ctl.a_wheel_airborne() = 0;
        for (int w = 0; w < 4; w++)
            c.wheel(w).air_ticks() = 0;
        renewed = true;
    }
    // A car still in the air ignores the hit, so spins do not pile up; the renewed tumble is the
    // exception.
    if (!renewed && ctl.a_wheel_airborne() != 0)
        return;
    const int32_t size = tumble ? tumble_size(r, c) : spin_size(r, c, kind);

    for (int k = 0; k < 4; k++) {
        const wheel_probe w = c.wheel(k);
        w.vertical_speed() = int16_t(size);
        // The flight height takes the low half of the wheel's height; the gravity term beside it stays.
        w.flight_height() = int16_t(w.z());
    }

    // The roll goes against the direction of travel; a standing car counts as driving forward.
    const int32_t e = c.motion().speed() < 0 ? 1 : -1;
    int32_t v = 0;
    if (kind == 5 || kind == 7 || kind == 12 || kind == 13)
        roll_kick(c, e);
    else
        v = kick(c, extra);

    c.spin_word() = v;
    for (int k = 0; k < 4; k++) {
        c.wheel(k).airborne() = 1;
        c.wheel(k).on_floor() = 1;
    }
    // Must run before on_ground is set for all four wheels below, since it picks out the wheels
    // that were off the ground. Those get their own tile and a height one above their z.
    for (int k = 0; k < 4; k++) {
        const wheel_probe w = c.wheel(k);
        if (w.on_ground() != 0)
            continue;
        w.tile_found() = w.tile();
        w.height() = int16_t(int16_t(w.z()) + 1);
    }
    for (int k = 0; k < 4; k++)
        c.wheel(k).on_ground() = 1;
    ctl.a_wheel_airborne() = 1;
    ctl.heading_free() = 1;

    // Scales the spin by kind, truncating towards zero: -25 becomes -12 for kind 1, -50 for kind 2
    // and -8 for kind 4. Kind 11 keeps its wheel kicks but does not turn.
    int32_t spin = c.spin_word();
    switch (kind) {
    case 1:
        spin /= 2;
        break;
    case 2:
    case 3:
        spin = mul(spin, 2);
        break;
    case 4:
        spin /= 3;
        break;
    case 5:
    case 7:
    case 11:
    case 12:
    case 13:
        spin = 0;
        break;
    default:
        break;
    }
    c.spin_word() = spin;

    // A computer car is thrown up but gets no spin and no free heading, whatever the kind worked
    // out above.
    if (!human) {
        c.spin_word() = 0;
        ctl.heading_free() = 0;
        const uint8_t event = r->event(r->user);
        if (event == 5 || event == 6) {
            // The sideways and forward words as one.
            c.motion().velocity()[0] = 0;
            c.motion().velocity()[1] = 0;
        }
    }
}

void gp_car_spin_out_by_object(const spin_out_record* r, int16_t owner, int kind, bool effects)
{
    const uint32_t object = r->entity(r->user, owner);
    if (!object)
        return;
    uint8_t human = 0;
    int32_t index = 0;
    if (!r->entity_car(r->user, object, &human, &index))
        return;
    const uint32_t car = human ? r->human_car(r->user, index) : r->ai_car(r->user, index);
    if (!car) // no record behind the index: nothing to spin or scatter round
        return;
    const car_record c{car, human != 0};
    // Kind 0 leaves the car's motion alone, so a caller can ask for the effects only.
    if (kind) {
        r->spin(r->user, car, human, kind, 0);
        for (int k = 0; k < 4; k++) {
            const wheel_probe w = c.wheel(k);
            w.height() = int16_t(w.height() + w.height_terms()[1]);
        }
    }
    if (!effects)
        return;
    // The point lies -32 to 31 off the car along each ground axis and 32 to 63 off its height,
    // held at 1 or more: height 40 with dy 20 gives 1.
    int32_t point[3];
    const int32_t dx = kx5_rand() & 63;
    point[0] = add(c.motion().x(), dx - 32);
    const int32_t dz = kx5_rand() & 63;
    point[1] = add(c.motion().y(), dz - 32);
    const int32_t dy = kx5_rand() & 31;
    point[2] = std::max(add(c.motion().height(), -32 - dy), 1);
    const int32_t count = kx5_rand() & 3;
    r->debris(r->user, count, point);
    // Of sixteen draws one gives the first smoke, one the second, four the third and ten none.
    const int32_t smoke = kx5_rand() & 15;
    if (smoke == 0)
        fx_at_point(r, gf::fx_smoke_a2, point);
    else if (smoke == 1)
        fx_at_point(r, gf::fx_smoke_c3, point);
    else if (smoke <= 5)
        fx_at_point(r, gf::fx_smoke_c2, point);
}

namespace
{

// Between half and all of x, by one draw.
int16_t shrink(int16_t x)
{
    // For 45 a draw of 30 leaves 30 % 22 = 8, giving 37; -45 gives -37. At 1 or -1 the half is 0
    // and rem returns 0, so the value stays.
    const int32_t draw = kx5_rand();
    return int16_t(x > 0 ? x - rem(draw, x / 2) : x + rem(draw, x / 2));
}

} // namespace

// Positive cycles start a passing shake and leave the base kind and mode as they were. Zero or
// less makes this kind the base one and draws 0 to 3 cycles.
void gp_car_shake_start(uint32_t car, int kind, int mode, int16_t cycles, bool human)
{
    const shake_block k = car_record{car, human}.shake();
    k.cycles() = cycles;
    k.kind() = uint8_t(kind);
    if (cycles <= 0) {
        k.base_kind() = uint8_t(kind);
        k.mode() = uint8_t(mode);
        k.cycles() = int16_t(~kx5_rand() & 3);
    }
    k.phase() = int16_t(kx5_rand() % 11);
    const int16_t a = kind == 2 ? 22 : kind == 3 ? 45 : kind == 4 ? 68 : kind == 5 ? 113 : 5;
    int16_t start_a = 0, start_b = 0;
    // Mode 0 shakes the first axis, mode 1 the second and mode 2 both, with signs drawn at random.
    if (mode == 0 || mode == 2)
        start_a = (kx5_rand() & 1) ? int16_t(-a) : a;
    if (mode == 1 || mode == 2) {
        const int16_t sign = (mode == 2 && start_a < 0) ? -1 : 1;
        start_b = int16_t((kx5_rand() & 1) ? -sign * a : sign * a);
    }
    k.start_amplitudes()[0] = start_a;
    k.start_amplitudes()[1] = start_b;
    // 341 is about a twelfth of 4096, so a full cycle takes about twelve calls of the sway.
    k.phase_steps()[0] = 341;
    k.phase_steps()[1] = 341;
    if (start_a)
        k.amplitudes()[0] = shrink(start_a);
    if (start_b)
        k.amplitudes()[1] = shrink(start_b);
}

void gp_car_body_sway(uint32_t car, bool human)
{
    const car_record c{car, human};
    const shake_block k = c.shake();
    const stats_block s = c.stats();
    if (c.controls().all_wheels_airborne() != 0)
        return;
    const int32_t speed = c.motion().speed();
    const int32_t roll = s.sway_roll_limit();
    const int32_t b = human ? s.lock() : s.lock() / 10;
    const int32_t roll_speed = s.reverse_limit_tick();
    const auto roll_angle = k.shake_offset()[1], pitch_angle = k.shake_offset()[0];
    // Lock and roll speed are divisors, so a car with either at 0 keeps its roll angle. Limit 60,
    // steering 50, lock 100, speed 80 and roll speed 160 give 30, then 15.
    if (b != 0 && roll_speed != 0) {
        int32_t f = mul(roll, c.motion().steering()) / b;
        f = mul(f, std::abs(speed)) / roll_speed;
        if (std::abs(f) > std::abs(roll))
            f = f < 0 ? -std::abs(roll) : std::abs(roll);
        roll_angle = int16_t(kx5_angle_step(roll_angle, f, 5));
    }

    // The pitch rise is read as a word with the byte after it.
    const int32_t g = kx5_atan2(s.word_at(52), s.wheel_base());
    const int32_t clamp = human ? int32_t(human_car(car).speed_change()) : 0;
    // The speed change limits the pitch in both directions: with g 40, a change of 10 gives -10
    // and one of -60 gives 40. A computer car counts as 0 and, for a positive g, stays level.
    const int32_t pitch = clamp > 0 ? -std::min(g, clamp) : -std::max(-g, clamp);
    pitch_angle = int16_t(kx5_angle_step(pitch_angle, pitch, 5));

    const uint8_t base = k.base_kind();
    if (k.kind() == 0) {
        if (base)
            gp_car_shake_start(car, base, k.mode(), 0, human);
        return;
    }
    int32_t phase = k.phase() + k.phase_steps()[1];
    if (phase < 4096) {
        k.phase() = int16_t(phase);
        int32_t amp_a = k.amplitudes()[0], amp_b = k.amplitudes()[1];
        // Below an eighth of top speed the shake fades with the speed, down to none at standstill:
        // limit 40, amplitude 20 and speed 10 leave 5.
        const int32_t limit = s.top_speed_tick() / 8;
        if (limit >= std::abs(speed) && limit != 0) {
            amp_a = mul(amp_a, speed) / limit;
            amp_b = mul(amp_b, speed) / limit;
        }
        const int32_t sine = kx5_sin(phase);
        k.sway_offset()[0] = int16_t(mul(amp_a, sine) / 4096);
        k.sway_offset()[1] = int16_t(mul(amp_b, sine) / 4096);
        return;
    }
    // Each finished cycle halves the amplitudes while cycles remain: 2 cycles take 22 to 11, then
    // 5, and the next wrap goes back to the base kind.
    k.phase() = int16_t(phase - 4096);
    const int16_t left = k.cycles();
    if (left > 0) {
        k.cycles() = int16_t(left - 1);
        k.amplitudes()[0] = int16_t(k.amplitudes()[0] / 2);
        k.amplitudes()[1] = int16_t(k.amplitudes()[1] / 2);
    } else if (base) {
        gp_car_shake_start(car, base, k.mode(), 0, human);
    }
    // With neither cycles nor a base kind the shake runs on at its last
    // amplitudes, as the game's does, until a new shake starts.
}
