#include "game/combat/car_spin.h"

#include "game/cars/car.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// Control bytes.
constexpr uint32_t CB_SPUN = 1, CB_SPINNING = 11, CB_NO_SWAY = 12, CB_TUMBLING = 39, CB_SECOND_TUMBLE = 40;
// Stats block.
constexpr uint32_t S_PITCH_A = 52, S_TUMBLES_TWICE = 60, S_PITCH_B = 74, S_KICK = 98, S_ROLL_DIV = 100,
                   S_SWING = 112, S_ROLL = 116, S_WEIGHT = 122, S_TOP = 180, S_ROLL_SPEED = 196;
// Motion block.
constexpr uint32_t M_TURN = 0, M_VELOCITY = 8, M_SPEED = 10, M_HEADING = 64, M_SPIN = 296;
constexpr uint32_t PROBE = 72; // one wheel probe
constexpr uint32_t HUMAN_PITCH_CLAMP = 140;

int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// A remainder by a field a car not yet set up holds as 0 is no step.
int32_t rem(int32_t a, int32_t b) { return b ? a % b : 0; }

struct car_at {
    const guest_region_table* mem;
    uint32_t car;
    bool human;

    uint32_t ctl(uint32_t n) const { return car_block_at(car, human, CAR_CONTROLS) + n; }
    uint32_t stat(uint32_t n) const { return car_block_at(car, human, CAR_STATS) + n; }
    uint32_t probe(uint32_t n) const { return car_block_at(car, human, CAR_PROBES) + n; }
    uint32_t motion(uint32_t n) const { return car_block_at(car, human, CAR_MOTION) + n; }
    uint32_t shake(uint32_t n) const { return car + car_shake_at(human) + n; }

    bool ctl_set(uint32_t n) const { return gp_rd8(mem, ctl(n)) != 0; }
    void set_ctl(uint32_t n, uint8_t v) const { gp_wr8(mem, ctl(n), v); }
    int16_t s16(uint32_t n) const { return gp_rd16(mem, stat(n)); }
    void probe_add(uint32_t n, int32_t d) const { gp_wr16(mem, probe(n), int16_t(add(gp_rd16(mem, probe(n)), d))); }
};

// The size the probes take for a spin of this kind; sets or clears the tumble.
int32_t spin_size(const spin_hit_record* r, const car_at& c, int kind)
{
    const int32_t t = r->ticks60;
    c.set_ctl(CB_TUMBLING, 0);
    const int32_t e = 288 - rem(288, t);
    const int32_t cc = 96 - rem(96, t);
    const int32_t d = std::max(mul(100 - c.s16(S_WEIGHT), e) / 100, cc);
    switch (kind) {
    case 1:
    case 8:
        return cc / 2;
    case 4:
        return d / 3;
    case 5:
        c.set_ctl(CB_TUMBLING, 1);
        return 2 * d;
    case 10: {
        const int32_t m = c.s16(S_SWING);
        const int32_t draw = kx5_rand();
        const int32_t turn = (r->frame & 1) ? add(m, rem(draw, m)) : add(-m, -rem(draw, m));
        gp_wr16(c.mem, c.motion(M_TURN), int16_t(turn));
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

int32_t tumble_size(const spin_hit_record* r, const car_at& c)
{
    c.set_ctl(CB_TUMBLING, 1);
    return 2 * (448 - rem(448, r->ticks60)) / 3;
}

// The probes and motion of kinds 5, 7, 12 and 13: rolled over, never turned.
void roll_kick(const car_at& c, int32_t e)
{
    c.probe_add(186, e);
    c.probe_add(258, e);
    if (kx5_rand() & 1) {
        c.probe_add(186, e);
        if (kx5_rand() & 1) {
            c.probe_add(186, e);
            c.probe_add(114, -e);
        }
    } else {
        c.probe_add(258, e);
        if (kx5_rand() & 1) {
            c.probe_add(258, e);
            c.probe_add(42, -e);
        }
    }
}

// One row of the kick table: two probe changes, the heading change, the speed's divisor (0: kept) and the spin.
struct kick_row {
    uint32_t probe_a;
    int16_t delta_a;
    uint32_t probe_b;
    int16_t delta_b;
    int32_t heading;
    int32_t speed_div;
    int32_t spin_num, spin_den;
};
constexpr kick_row KICKS[8] = {
    {42, -6, 0, 0, -512, 4, -1, 1},      {258, -5, 186, -6, -341, 2, -1, 4}, {114, -7, 0, 0, 512, 4, 1, 1},
    {114, -7, 258, -4, 1024, 2, 2, 1},   {258, -9, 0, 0, 1536, 4, 1, 1},     {258, -5, 186, -7, 341, 0, 1, 4},
    {186, -6, 0, 0, -1536, 4, -1, 1},    {42, -6, 0, 0, -512, 4, -1, 1},
};

int32_t kick(const car_at& c, int extra)
{
    const int32_t m = c.s16(S_KICK);
    const kick_row& k = KICKS[kx5_rand() & 7];
    c.probe_add(k.probe_a, k.delta_a);
    if (k.delta_b)
        c.probe_add(k.probe_b, k.delta_b);
    if (extra == 0) {
        gp_wr32(c.mem, c.motion(M_HEADING), add(gp_rd32(c.mem, c.motion(M_HEADING)), k.heading));
        if (k.speed_div) {
            const int16_t speed = gp_rd16(c.mem, c.motion(M_SPEED));
            gp_wr16(c.mem, c.motion(M_SPEED), int16_t(speed - speed / k.speed_div));
        }
    }
    return mul(m, k.spin_num) / k.spin_den;
}

} // namespace

void gp_car_spin_hit(const spin_hit_record* r, uint32_t car, bool human, int kind, int extra)
{
    const car_at c{r->mem, car, human};
    bool tumble = kind == 7;
    bool renewed = false;
    if (human && c.s16(S_TUMBLES_TWICE) != 0 && kind == 7 && c.ctl_set(CB_TUMBLING) && !c.ctl_set(CB_SECOND_TUMBLE)) {
        c.set_ctl(CB_SECOND_TUMBLE, 1);
        c.set_ctl(CB_SPINNING, 0);
        for (uint32_t n : {42u, 114u, 186u, 258u})
            gp_wr16(r->mem, c.probe(n), 0);
        renewed = true;
    }
    if (!renewed && c.ctl_set(CB_SPINNING))
        return;
    const int32_t size = tumble ? tumble_size(r, c) : spin_size(r, c, kind);

    for (uint32_t k = 0; k < 4; k++) {
        gp_wr16(r->mem, c.probe(44 + PROBE * k), int16_t(size));
        // The flight height takes the low half of the wheel's height; the gravity term beside it stays.
        gp_wr16(r->mem, c.probe(66 + PROBE * k), gp_rd16(r->mem, c.probe(92 + PROBE * k)));
    }

    const int32_t e = gp_rd16(r->mem, c.motion(M_SPEED)) < 0 ? 1 : -1;
    int32_t v = 0;
    if (kind == 5 || kind == 7 || kind == 12 || kind == 13)
        roll_kick(c, e);
    else
        v = kick(c, extra);

    gp_wr32(r->mem, c.motion(M_SPIN), v);
    for (uint32_t k = 0; k < 4; k++) {
        gp_wr8(r->mem, c.probe(25 + PROBE * k), 1);
        gp_wr8(r->mem, c.probe(27 + PROBE * k), 1);
    }
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t p = PROBE * k;
        if (gp_rd8(r->mem, c.probe(p + 24)) != 0)
            continue;
        gp_wr16(r->mem, c.probe(p + 36), gp_rd16(r->mem, c.probe(p + 34)));
        gp_wr16(r->mem, c.probe(p + 46), int16_t(gp_rd16(r->mem, c.probe(p + 92)) + 1));
    }
    for (uint32_t k = 0; k < 4; k++)
        gp_wr8(r->mem, c.probe(24 + PROBE * k), 1);
    c.set_ctl(CB_SPINNING, 1);
    c.set_ctl(CB_SPUN, 1);

    int32_t spin = gp_rd32(r->mem, c.motion(M_SPIN));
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
    gp_wr32(r->mem, c.motion(M_SPIN), spin);

    if (!human) {
        gp_wr32(r->mem, c.motion(M_SPIN), 0);
        c.set_ctl(CB_SPUN, 0);
        const uint8_t event = r->event(r->user);
        if (event == 5 || event == 6)
            gp_wr32(r->mem, c.motion(M_VELOCITY), 0);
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
    const car_at c{r->mem, car, human != 0};
    if (kind) {
        r->spin(r->user, car, human, kind, 0);
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t p = PROBE * k;
            gp_wr16(r->mem, c.probe(p + 46), int16_t(gp_rd16(r->mem, c.probe(p + 46)) + gp_rd16(r->mem, c.probe(p + 50))));
        }
    }
    if (!effects)
        return;
    int32_t point[3];
    const int32_t dx = kx5_rand() & 63;
    point[0] = add(gp_rd32(r->mem, c.motion(car_motion::POSITION)), dx - 32);
    const int32_t dz = kx5_rand() & 63;
    point[1] = add(gp_rd32(r->mem, c.motion(car_motion::POSITION + 4)), dz - 32);
    const int32_t dy = kx5_rand() & 31;
    point[2] = std::max(add(gp_rd32(r->mem, c.motion(car_motion::POSITION + 8)), -32 - dy), 1);
    const int32_t count = kx5_rand() & 3;
    r->debris(r->user, count, point);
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
    const int32_t draw = kx5_rand();
    return int16_t(x > 0 ? x - rem(draw, x / 2) : x + rem(draw, x / 2));
}

} // namespace

void gp_car_shake_start(const guest_region_table* mem, uint32_t car, int kind, int mode, int16_t cycles, bool human)
{
    const car_at c{mem, car, human};
    using namespace car_shake;
    gp_wr16(mem, c.shake(CYCLES), cycles);
    gp_wr8(mem, c.shake(KIND), uint8_t(kind));
    if (cycles <= 0) {
        gp_wr8(mem, c.shake(BASE), uint8_t(kind));
        gp_wr8(mem, c.shake(MODE), uint8_t(mode));
        gp_wr16(mem, c.shake(CYCLES), int16_t(~kx5_rand() & 3));
    }
    gp_wr16(mem, c.shake(PHASE), int16_t(kx5_rand() % 11));
    const int16_t a = kind == 2 ? 22 : kind == 3 ? 45 : kind == 4 ? 68 : kind == 5 ? 113 : 5;
    int16_t start_a = 0, start_b = 0;
    if (mode == 0 || mode == 2)
        start_a = (kx5_rand() & 1) ? int16_t(-a) : a;
    if (mode == 1 || mode == 2) {
        const int16_t sign = (mode == 2 && start_a < 0) ? -1 : 1;
        start_b = int16_t((kx5_rand() & 1) ? -sign * a : sign * a);
    }
    gp_wr16(mem, c.shake(START_A), start_a);
    gp_wr16(mem, c.shake(START_B), start_b);
    gp_wr16(mem, c.shake(STEP_A), 341);
    gp_wr16(mem, c.shake(STEP), 341);
    if (start_a)
        gp_wr16(mem, c.shake(AMP_A), shrink(start_a));
    if (start_b)
        gp_wr16(mem, c.shake(AMP_B), shrink(start_b));
}

void gp_car_body_sway(const guest_region_table* mem, uint32_t car, bool human)
{
    const car_at c{mem, car, human};
    using namespace car_shake;
    if (c.ctl_set(CB_NO_SWAY))
        return;
    const int32_t speed = gp_rd16(mem, c.motion(M_SPEED));
    const int32_t roll = c.s16(S_ROLL);
    const int32_t b = human ? c.s16(S_ROLL_DIV) : c.s16(S_ROLL_DIV) / 10;
    const int32_t roll_speed = gp_rd32(mem, c.stat(S_ROLL_SPEED));
    if (b != 0 && roll_speed != 0) {
        int32_t f = mul(roll, gp_rd16(mem, c.motion(M_TURN))) / b;
        f = mul(f, std::abs(speed)) / roll_speed;
        if (std::abs(f) > std::abs(roll))
            f = f < 0 ? -std::abs(roll) : std::abs(roll);
        gp_wr16(mem, c.shake(ROLL), int16_t(kx5_angle_step(gp_rd16(mem, c.shake(ROLL)), f, 5)));
    }

    const int32_t g = kx5_atan2(c.s16(S_PITCH_A), c.s16(S_PITCH_B));
    const int32_t clamp = human ? gp_rd32(mem, car + HUMAN_PITCH_CLAMP) : 0;
    const int32_t pitch = clamp > 0 ? -std::min(g, clamp) : -std::max(-g, clamp);
    gp_wr16(mem, c.shake(PITCH), int16_t(kx5_angle_step(gp_rd16(mem, c.shake(PITCH)), pitch, 5)));

    const uint8_t base = gp_rd8(mem, c.shake(BASE));
    if (gp_rd8(mem, c.shake(KIND)) == 0) {
        if (base)
            gp_car_shake_start(mem, car, base, gp_rd8(mem, c.shake(MODE)), 0, human);
        return;
    }
    int32_t phase = gp_rd16(mem, c.shake(PHASE)) + gp_rd16(mem, c.shake(STEP));
    if (phase < 4096) {
        gp_wr16(mem, c.shake(PHASE), int16_t(phase));
        int32_t amp_a = gp_rd16(mem, c.shake(AMP_A)), amp_b = gp_rd16(mem, c.shake(AMP_B));
        const int32_t limit = gp_rd32(mem, c.stat(S_TOP)) / 8;
        if (limit >= std::abs(speed) && limit != 0) {
            amp_a = mul(amp_a, speed) / limit;
            amp_b = mul(amp_b, speed) / limit;
        }
        const int32_t sine = kx5_sin(phase);
        gp_wr16(mem, c.shake(OUT_A), int16_t(mul(amp_a, sine) / 4096));
        gp_wr16(mem, c.shake(OUT_B), int16_t(mul(amp_b, sine) / 4096));
        return;
    }
    gp_wr16(mem, c.shake(PHASE), int16_t(phase - 4096));
    const int16_t left = gp_rd16(mem, c.shake(CYCLES));
    if (left > 0) {
        gp_wr16(mem, c.shake(CYCLES), int16_t(left - 1));
        gp_wr16(mem, c.shake(AMP_A), int16_t(gp_rd16(mem, c.shake(AMP_A)) / 2));
        gp_wr16(mem, c.shake(AMP_B), int16_t(gp_rd16(mem, c.shake(AMP_B)) / 2));
    } else if (base) {
        gp_car_shake_start(mem, car, base, gp_rd8(mem, c.shake(MODE)), 0, human);
    }
    // With neither cycles nor a base kind the shake runs on at its last
    // amplitudes, as the game's does, until a new shake starts.
}
