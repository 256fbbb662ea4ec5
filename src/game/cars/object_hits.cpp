// Two cars that meet share a direction, a speed and a knock-back weighed by
// their weights; each gets a contact record that gathering applies. A car
// that meets a platform bounces, slides or is thrown back.
#include "host/runtime/game_fn.h"
#include "game/cars/object_hits.h"

#include "game/cars/car.h"
#include "game/cars/hits.h"
#include "game/cars/record_fields.h"
#include "game/terrain/car_contacts.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const rt_callbacks* cb, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return uint32_t(cb->call(cb->user, A, w.data(), w.count));
}

constexpr uint32_t MB_STEER = 0, MB_LAND = 2, MB_SETTLE = 4, MB_SPEED = 10, MB_ROLL = 18, MB_V = 24, MB_FWD = 26,
                   MB_HEADING = 52, MB_TRAVEL = 64, MB_SAVED_TRAVEL = 244;
constexpr uint32_t SB_GRAB = 2, SB_TIMED = 26, SB_ROLLS = 32, SB_SURFACE = 34, SB_HOLD_X = 48, SB_HOLD_Z = 50,
                   SB_RIDE = 66, SB_ROOF = 70, SB_BASE = 74, SB_FRONT = 78, SB_REAR = 80, SB_LOCK = 100,
                   SB_WEIGHT = 122, SB_HELD_TYPE = 150, SB_HEALTH = 160, SB_LOW = 176, SB_TOP = 180;
constexpr uint32_t CTL_FREE = 1, CTL_TIMED = 13, CTL_ROLL = 18, CTL_GRABBING = 20, CTL_HELD = 21, CTL_SNAP = 25,
                   CTL_FIRE_RAM = 26;

// One car of the meeting.
struct side {
    uint32_t car;
    bool human;
    uint32_t mb, sb, ctl, cb, probes;
    int16_t type, number, slot;
    side(uint32_t c, bool h) : car(c), human(h)
    {
        mb = car_block_at(c, h, CAR_MOTION);
        sb = car_block_at(c, h, CAR_STATS);
        ctl = car_block_at(c, h, CAR_CONTROLS);
        cb = car_block_at(c, h, CAR_CONTACT);
        probes = car_block_at(c, h, CAR_PROBES);
        type = g_s16(c + car_type_at(h));
        number = g_s16(c + (h ? car_field::SLOT : car_field::AI_INDEX));
        slot = g_s16(c + (h ? car_field::OBJECT_SLOT : car_field::AI_OBJECT_SLOT));
    }
    uint32_t position() const { return mb + car_motion::POSITION; }
    int32_t move(int axis) const { return g_s32(probes + 12 + 4 * uint32_t(axis)); }
    uint32_t wheel(int j) const { return probes + 24 + 72 * uint32_t(j); }
    uint32_t body(const rt_callbacks* cb_) const
    {
        return human ? call(cb_, gf::carsys_human_object, uint32_t(number))
                     : call(cb_, gf::ai_car_object, uint32_t(number));
    }
};

uint32_t free_contact(uint32_t cb)
{
    for (uint32_t k = 0; k < 6; k++) {
        const uint32_t r = cb + car_contact::CONTACTS + car_contact::RECORD_SIZE * k;
        if (g_rd8(r) == 0)
            return r;
    }
    return cb + car_contact::CONTACTS + car_contact::RECORD_SIZE * 5;
}

void sound(const rt_callbacks* cb, uint32_t id, uint32_t value)
{
    const uint32_t volume = call(cb, gf::listener_volume), pan = call(cb, gf::listener_pan);
    call(cb, gf::sound_play, id, volume, pan, value);
}

void contact_turn(uint32_t cr, uint32_t m, int32_t e, int32_t f, uint32_t m2, uint32_t s2)
{
    int32_t t16 = kx5_angle_wrapped(g_s16(cr + hit_rec::HEADING) - g_s32(m + MB_HEADING));
    if (int64_t(e) * t16 > 0) {
        if (t16 < -511)
            t16 += 2048;
        else if (t16 < 0)
            t16 += 1024;
        else if (t16 <= 511)
            t16 -= 1024;
        else
            t16 += 2048;
        t16 = kx5_angle_wrapped(t16);
    }
    const int32_t top = g_s32(s2 + SB_TOP);
    int32_t t = top ? int32_t(int64_t(std::abs(int32_t(g_s16(m2 + MB_SPEED)))) * f * 2 / top) : 0;
    if (t > 100) {
        t = 100;
        g_wr16(cr + hit_rec::KNOCK_FORCE, uint16_t(g_s16(cr + hit_rec::KNOCK_FORCE) * 2));
    }
    g_wr16(cr + hit_rec::HEADING_OFFSET, uint16_t(t16 * t / 100));
}

int32_t gain(uint32_t cr, int sign)
{
    const int32_t s = g_s16(cr + hit_rec::SPEED);
    g_wr16(cr + hit_rec::SPEED, uint16_t(s + sign * (s / 20)));
    return s;
}

// The force a contact record's new velocity takes against the car's own movement.
void contact_force(uint32_t cr, const side& mover, int32_t top)
{
    kx5_angles a = {{0, 0, int16_t(g_s16(cr + hit_rec::HEADING))}};
    kx5_matrix r;
    kx5_build_matrix(&a, &r);
    const kx5_vector v = {{0, g_s16(cr + hit_rec::SPEED) / 32, 0}};
    kx5_vector u;
    kx5_mat_vec_mul_row(&r, &v, &u);
    const int64_t dx = int64_t(mover.move(0)) - u.v[0], dy = int64_t(mover.move(1)) - u.v[1];
    const uint32_t n = collide_isqrt(uint32_t(std::min<int64_t>(dx * dx + dy * dy, 0xffffffff)));
    g_wr16(cr + hit_rec::FORCE, uint16_t(top ? int32_t(int64_t(384) * n / top) : 0));
}

void start_roll(const side& s, int32_t travel, bool turn_left)
{
    g_wr8(s.ctl + CTL_ROLL, 1);
    g_wr16(s.mb + MB_LAND, uint16_t(travel));
    g_wr16(s.sb + SB_ROLLS, 0);
    g_wr16(s.mb + MB_ROLL, uint16_t(turn_left ? 1 : -1));
    g_wr16(s.mb + MB_SETTLE, uint16_t(travel + (turn_left ? 1024 : -1024)));
}

void platform(const rt_callbacks* cb, uint32_t frame, const side& own, uint32_t object, uint32_t rec)
{
    const uint32_t kind = g_rd32(object + 344);
    if ((kind != 100 && kind != 101) || g_s32(frame + hit_frame::AI_DISTANCE) > 4000) {
        g_wr8(frame + hit_frame::RESULT, 1);
        return;
    }
    const uint32_t k = kind - 100;
    const uint32_t at = call(cb, gf::platform_target_pos, k);
    const int32_t a = kx5_atan2(g_s32(own.mb + car_motion::POSITION) - g_s32(at),
                                g_s32(own.mb + car_motion::POSITION + 4) - g_s32(at + 4));
    const int32_t hp = int32_t(call(cb, gf::platform_height, k));
    const int32_t d = kx5_angle_wrapped(hp - a);
    const int32_t ticks = int32_t(call(cb, gf::frame_ticks));
    const int32_t lock = g_s16(own.sb + SB_LOCK);
    const auto thrown = [&] {
        const int32_t r = int32_t(call(cb, gf::crt_rand)) % 682;
        const bool left = d < 1;
        g_wr32(own.mb + MB_TRAVEL, uint32_t(left ? hp + r : hp - r));
        g_wr16(own.mb + MB_STEER, uint16_t(left ? lock / 2 : -(lock / 2)));
        g_wr8(frame + hit_frame::RESULT, 1);
        g_wr8(own.ctl + CTL_FREE, 1);
    };
    int32_t value;
    if (own.type == 240) {
        value = 25;
    } else if (std::abs(d) > 1706) {
        g_wr16(rec + hit_rec::FORCE, 1);
        const int32_t cap = ticks * 1140 / 100 * 32;
        if (g_s16(own.mb + MB_SPEED) > cap)
            g_wr16(own.mb + MB_SPEED, uint16_t(cap));
        thrown();
        value = 1;
    } else if (std::abs(d) > 340) {
        const int32_t top = g_s32(own.sb + SB_TOP), turn = g_s16(rec + hit_rec::TURN);
        const int64_t f = top ? std::llabs(int64_t(kx5_sin(turn / 4)) * g_s16(own.mb + MB_SPEED)) * 3 / top / 4095 : 0;
        g_wr16(rec + hit_rec::FORCE, uint16_t(f));
        g_wr32(own.mb + MB_HEADING, uint32_t(g_s32(own.mb + MB_HEADING) + (turn > 0 ? 113 : -113)));
        g_wr8(rec + hit_rec::VALID, 1);
        g_wr8(rec + hit_rec::SOLID, 1);
        value = 2;
    } else {
        g_wr16(rec + hit_rec::FORCE, 3);
        g_wr16(own.mb + MB_SPEED, uint16_t(ticks * 1900 / 100 * 32));
        thrown();
        const int32_t travel = g_s32(own.mb + MB_TRAVEL);
        const int32_t d2 = kx5_angle_wrapped(hp - g_s32(own.mb + MB_HEADING));
        if (std::abs(d2) >= 456 && std::abs(d2) <= 1478)
            start_roll(own, travel, d2 < 0);
        call(cb, gf::car_spin_hit, own.car, uint32_t(own.human), 10, 1);
        value = 4;
    }
    if (own.human)
        call(cb, gf::car_damage, call(cb, gf::carsys_object_id, uint32_t(own.number), 1),
             uint32_t(g_s16(rec + hit_rec::FORCE)), 0, 2, uint32_t(-1));
    if (own.type == 240 || (call(cb, gf::frame_parity) & 5) == 1)
        call(cb, gf::target_damage, k == 0 ? 506u : 507u, k == 0 ? 4u : 5u, uint32_t(value));
}

} // namespace

void rumble_at(const rt_callbacks* cb, uint32_t position)
{
    if (call(cb, gf::camera_variant))
        call(cb, gf::listener_locate_with, position, uint32_t(-1));
    else
        call(cb, gf::listener_locate, position);
}

namespace {

// A fire ram that touches a car not yet burning, and allowed to burn, sets it alight.
void fire_ram(const rt_callbacks* cb, const side& own, const side& other, uint32_t special)
{
    const bool other_burns = g_rd8(other.car + (other.human ? 180 : 130)) != 0;
    const bool may_burn = other.human ? g_rd8(other.car + 168) == 0 : other.type != 240;
    if (!g_rd8(own.ctl + CTL_FIRE_RAM) || g_s32(own.sb + SB_HEALTH) < 1 || other_burns || !may_burn)
        return;
    g_wr8(other.car + (other.human ? 180 : 130), 1);
    g_wr16(other.sb + SB_SURFACE, 0);
    g_wr32(other.car + (other.human ? 2188 : 2168), call(cb, gf::fx_flame5, other.position(), 1));
    g_wr8(own.ctl + CTL_FIRE_RAM, 0);
    if (const uint32_t r = g_rd32(special + 68))
        g_wr16(r + 12, 0);
}

// The arm takes hold of the other car: it is held for a time (the boss's arm
// holds without the timer), both cars shake and the other takes damage.
void take_hold(const rt_callbacks* cb, const side& own, const side& other, bool* held)
{
    if (own.type == 32) {
        if (own.human || other.human) {
            call(cb, gf::sound_play, 37, 0, 0, 99);
        } else {
            rumble_at(cb, own.position());
            sound(cb, 37, 99);
        }
    }
    if (own.type != 240) {
        g_wr8(other.ctl + CTL_TIMED, 1);
        g_wr16(other.sb + SB_TIMED, 30);
        call(cb, gf::car_spin_hit, own.car, uint32_t(own.human), 8, 0);
        g_wr8(other.ctl + CTL_HELD, 1);
    } else {
        *held = true;
    }
    g_wr8(own.ctl + CTL_GRABBING, 1);
    g_wr16(own.sb + SB_HELD_TYPE, uint16_t(other.type));
    g_wr16(own.sb + SB_HOLD_X,
           uint16_t(g_s16(own.sb + SB_BASE) / 2 + std::max(g_s16(other.sb + SB_FRONT), g_s16(other.sb + SB_REAR))));
    g_wr16(own.sb + SB_HOLD_Z, uint16_t(std::min(g_s16(other.sb + SB_RIDE) + g_s16(other.sb + SB_ROOF) + 24, 104)));
    const int32_t ride = g_s16(other.sb + SB_RIDE), ticks = int32_t(call(cb, gf::frame_ticks));
    for (int n = 0; n < 8; n++) {
        const int32_t r = ride == 0 || ride == -1 ? 0 : int32_t(call(cb, gf::crt_rand)) % ride;
        const side& s = n < 4 ? own : other;
        g_wr16(s.wheel(n & 3) + 30, uint16_t(r * ticks));
    }
    const uint32_t victim = g_rd32(other.body(cb) + 344);
    const uint32_t amount = call(cb, gf::level_entity_kinds, uint32_t(own.slot));
    const uint32_t direction = call(cb, gf::car_pair_vec, uint32_t(own.slot), uint32_t(other.slot));
    call(cb, gf::car_damage, victim, amount, direction, 0, uint32_t(own.slot));
}

// Whether the meeting ends with the cars held together: a car without an arm
// when the other is held already, one whose arm holds already, or an arm that
// takes hold now (met at its end, moving that way, with a charge left).
bool held_by_arm(const rt_callbacks* cb, const side& own, const side& other, uint32_t special, int point,
                 int32_t own_fwd)
{
    if (!g_rd8(own.sb + SB_GRAB))
        return g_rd8(other.ctl + CTL_HELD) != 0;
    if (g_rd8(own.ctl + CTL_GRABBING))
        return true;
    const bool front = point == 0 || point == 1 || point == 4;
    if (!((front && own_fwd > 0) || ((point == 2 || point == 3) && own_fwd < 0)))
        return false;
    if (own.type == 32 && own.human) {
        const int16_t charges = g_s16(special + 14);
        if (charges < 1)
            return false;
        g_wr16(special + 14, uint16_t(charges - 1));
    }
    bool held = false;
    take_hold(cb, own, other, &held);
    return held;
}

// A human slam car meeting a car with its front, moving forward, starts its
// slam while the difficulty word is below 1.
void slam_start(const rt_callbacks* cb, const side& own, uint32_t special, bool front, int32_t own_fwd)
{
    const uint32_t slam = special ? g_rd32(special + 72) : 0;
    if (int32_t(call(cb, gf::carsys_ai_difficulty)) < 1 && own.human && own.type == 192 && front && own_fwd > 0 &&
        slam && g_rd8(slam) == 0) {
        call(cb, gf::slam_state_init, special);
        g_wr8(slam + 11, 1);
        g_wr8(slam, 1);
    }
}

// The two cars of a meeting and their contact records.
struct meeting {
    const rt_callbacks* cb;
    const side &own, &other;
    uint32_t cro, crx;
};

// The crash sounds, louder the faster the two cars close.
void crash_sounds(const meeting& m)
{
    int32_t s = 0;
    for (uint32_t a = 0; a < 3; a++)
        s += std::abs(g_s16(m.own.mb + MB_V + 2 * a) + g_s16(m.other.mb + MB_V + 2 * a));
    rumble_at(m.cb, m.own.position());
    sound(m.cb, 5, uint32_t(s >= 1000 && s <= 1999 ? s * 48 / 2000 + 51 : 99));
    sound(m.cb, 3, uint32_t(s <= 999 ? s * 49 / 1000 + 50 : 99));
}

// Each car's share of the shared movement, in percent: the heavier car keeps
// 100 and the lighter one its weight's ratio to the heavier.
void weight_shares(const meeting& m, int32_t* f_o, int32_t* f_x)
{
    const int32_t w_o = g_s16(m.own.sb + SB_WEIGHT), w_x = g_s16(m.other.sb + SB_WEIGHT);
    if (w_o + w_x == 0) {
        *f_o = 0;
        *f_x = 100;
        return;
    }
    const int32_t p = w_o * 100 / (w_o + w_x), q = 100 - p;
    if (q < p) {
        *f_x = q * 100 / p;
        *f_o = 100;
    } else {
        *f_o = q ? p * 100 / q : 0;
        *f_x = 100;
    }
}

// The direction and speed both cars take, weighed by their shares; the
// lighter car is thrown faster; the knock-back; each speed held to its car's top.
void shared_motion(const meeting& m, int32_t f_o, int32_t f_x)
{
    const int32_t vx = (f_x * m.other.move(0) + f_o * m.own.move(0)) / 200;
    const int32_t vy = (f_x * m.other.move(1) + f_o * m.own.move(1)) / 200;
    const int32_t dir = kx5_atan2(vx, vy);
    const int32_t ticks = int32_t(call(m.cb, gf::frame_ticks));
    const int64_t sq = int64_t(vx) * vx + int64_t(vy) * vy;
    const int32_t v = std::max(int32_t(collide_isqrt(uint32_t(std::min<int64_t>(sq, 0xffffffff)))) * 32,
                               ticks * 190 / 100 * 32);
    for (uint32_t cr : {m.cro, m.crx}) {
        g_wr16(cr + hit_rec::HEADING, uint16_t(dir));
        g_wr16(cr + hit_rec::SPEED, uint16_t(v));
    }
    if (f_x + 10 < f_o)
        g_wr16(m.crx + hit_rec::SPEED, uint16_t(std::min(f_x ? f_o * v / f_x : 0, 2 * v)));
    if (f_o + 10 < f_x)
        g_wr16(m.cro + hit_rec::SPEED, uint16_t(std::min(f_o ? f_x * v / f_o : 0, 2 * v)));
    const int32_t top_o = g_s32(m.own.sb + SB_TOP), top_x = g_s32(m.other.sb + SB_TOP);
    const int32_t top = std::max(top_o, top_x);
    const int32_t k = top ? v * 120 / top + 40 : 40;
    g_wr16(m.cro + hit_rec::KNOCK_FORCE, uint16_t(k));
    g_wr16(m.crx + hit_rec::KNOCK_FORCE, uint16_t(k));
    const auto clamp = [](uint32_t cr, int32_t lim) {
        lim = std::abs(lim);
        g_wr16(cr + hit_rec::SPEED, uint16_t(std::clamp(int32_t(g_s16(cr + hit_rec::SPEED)), -lim, lim)));
        g_wr16(cr + hit_rec::HEADING_OFFSET, 0);
    };
    clamp(m.cro, top_o);
    clamp(m.crx, top_x);
}

// The car that met the other less squarely turns away: well off its way
// (227 or more) it loses speed to the other, else it turns in proportion and gains.
void side_on_turn(const meeting& m, bool own_head_on, int32_t e_o, int32_t e_x, int32_t f_o, int32_t f_x)
{
    if (own_head_on) {
        contact_turn(m.crx, m.other.mb, e_x, f_o, m.own.mb, m.own.sb);
        if (std::abs(e_x) > 226) {
            gain(m.crx, -1);
            gain(m.cro, 1);
        } else {
            g_wr16(m.crx + hit_rec::HEADING_OFFSET,
                   uint16_t(std::abs(e_x) * g_s16(m.crx + hit_rec::HEADING_OFFSET) / 227));
            gain(m.crx, 1);
        }
    } else {
        contact_turn(m.cro, m.own.mb, e_o, f_x, m.other.mb, m.other.sb);
        if (std::abs(e_o) < 227) {
            g_wr16(m.cro + hit_rec::HEADING_OFFSET,
                   uint16_t(std::abs(e_o) * g_s16(m.cro + hit_rec::HEADING_OFFSET) / 227));
            gain(m.cro, 1);
        } else {
            gain(m.cro, -1);
            gain(m.crx, 1);
        }
    }
}

// The same two cars meeting again within ten frames stay together (their
// knock-back raised to 80) instead of being pushed apart once more.
bool met_again(const meeting& m)
{
    if (g_s16(m.own.cb + car_contact::LAST_MET) != m.other.number ||
        g_s16(m.other.cb + car_contact::LAST_MET) != m.own.number || g_s16(m.own.cb + car_contact::PUSH_AGE) > 9)
        return false;
    if (g_s16(m.own.cb + car_contact::KNOCK_FORCE) <= 79) {
        g_wr16(m.own.cb + car_contact::KNOCK_FORCE, 80);
        g_wr16(m.other.cb + car_contact::KNOCK_FORCE, 80);
    }
    return true;
}

// The push each car takes: half for the one met head-on, double for the
// other, less the more squarely each was met; the pair is remembered.
void push_apart(const meeting& m, bool own_head_on, int32_t e_o, int32_t e_x)
{
    contact_force(m.cro, m.own, g_s32(m.other.sb + SB_TOP));
    contact_force(m.crx, m.other, g_s32(m.own.sb + SB_TOP));
    const uint32_t head = own_head_on ? m.cro : m.crx, tail = own_head_on ? m.crx : m.cro;
    g_wr16(head + hit_rec::FORCE, uint16_t(g_s16(head + hit_rec::FORCE) / 2));
    g_wr16(tail + hit_rec::FORCE, uint16_t(g_s16(tail + hit_rec::FORCE) * 2));
    if (std::abs(e_o) <= 1023)
        g_wr16(m.cro + hit_rec::FORCE, uint16_t(std::abs(e_o) * g_s16(m.cro + hit_rec::FORCE) / 1024));
    if (std::abs(e_x) <= 1023)
        g_wr16(m.crx + hit_rec::FORCE, uint16_t(std::abs(e_x) * g_s16(m.crx + hit_rec::FORCE) / 1024));
    g_wr16(m.own.cb + car_contact::LAST_MET, uint16_t(m.other.number));
    g_wr16(m.other.cb + car_contact::LAST_MET, uint16_t(m.own.number));
}

// Two free cars knock each other: the shared motion, the turn of the one met
// side-on and the push apart. True when they meet again and stay together.
bool knock(const meeting& m)
{
    g_wr16(m.cro + hit_rec::TURN, 0);
    g_wr16(m.crx + hit_rec::TURN, 0);
    const auto heading = [](const side& s) {
        return std::abs(int32_t(g_s16(s.mb + MB_FWD))) > g_s32(s.sb + SB_LOW) ? g_s32(s.mb + MB_SAVED_TRAVEL)
                                                                            : g_s32(s.mb + MB_HEADING);
    };
    const int32_t h_o = heading(m.own), h_x = heading(m.other);
    crash_sounds(m);

    const uint32_t p1 = call(m.cb, gf::car_pair_vec, uint32_t(m.own.slot), uint32_t(m.other.slot));
    const uint32_t p2 = call(m.cb, gf::car_pair_vec, uint32_t(m.other.slot), uint32_t(m.own.slot));
    if (g_s32(p1 + 4) == 0)
        g_wr32(p1 + 4, 1);
    const int32_t a_o = kx5_atan2(g_s32(p1), g_s32(p1 + 4)), a_x = kx5_atan2(g_s32(p2), g_s32(p2 + 4));
    g_wr16(m.cro + hit_rec::DIRECTION, uint16_t(a_o));
    g_wr16(m.crx + hit_rec::DIRECTION, uint16_t(a_x));
    g_wr16(m.crx + hit_rec::OTHER_SLOT, uint16_t(m.own.slot));
    g_wr16(m.cro + hit_rec::OTHER_SLOT, uint16_t(m.other.slot));
    const int32_t e_o = h_o - a_o, e_x = h_x - a_x;
    const bool own_head_on = std::abs(e_o) < std::abs(e_x);

    int32_t f_o, f_x;
    weight_shares(m, &f_o, &f_x);
    shared_motion(m, f_o, f_x);
    side_on_turn(m, own_head_on, e_o, e_x, f_o, f_x);
    const bool held = met_again(m);
    if (!held)
        push_apart(m, own_head_on, e_o, e_x);
    // A computer car thrown well off its way notes it.
    for (const side* s : {&m.own, &m.other}) {
        const uint32_t cr = s == &m.own ? m.cro : m.crx;
        if (!s->human && std::abs(kx5_angle_wrapped(g_s32(s->mb + MB_TRAVEL) - g_s16(cr + hit_rec::HEADING))) > 512)
            g_wr8(s->car + 61, 1);
    }
    return held;
}

// Held cars keep their own travel and speed and no contact; free ones apply theirs.
void settle_contacts(const meeting& m, bool held)
{
    for (const side* s : {&m.own, &m.other}) {
        const uint32_t cr = s == &m.own ? m.cro : m.crx;
        if (held) {
            g_wr8(cr + hit_rec::VALID, 0);
            g_wr16(cr + hit_rec::TURN, 0);
            g_wr16(cr + hit_rec::HEADING, uint16_t(g_s32(s->mb + MB_TRAVEL)));
            g_wr16(cr + hit_rec::SPEED, g_rd16(s->mb + MB_SPEED));
        } else {
            g_wr8(s->ctl + CTL_SNAP, 0);
            g_wr8(cr + hit_rec::VALID, 1);
            g_wr8(cr + hit_rec::SOLID, 0);
            g_wr8(cr + hit_rec::POINT, 255);
        }
    }
}

} // namespace

void car_object_hit(const rt_callbacks* cb, uint32_t frame, uint32_t)
{
    const int point = g_s32(frame + hit_frame::SLOT);
    const side own(g_rd32(frame + hit_frame::CAR), g_rd8(frame + hit_frame::HUMAN) != 0);
    const uint32_t rec = g_rd32(frame + hit_frame::RECORD);
    const uint32_t slot = g_rd32(frame + hit_frame::SLOT_STATE) - 4;
    const uint32_t special = g_rd32(frame + hit_frame::SPECIAL);
    g_wr8(rec + hit_rec::VALID, 0);
    g_wr8(rec + hit_rec::SOLID, 0);
    const uint32_t object = g_rd32(slot + 24);
    const uint32_t outs = cb->frame;
    g_wr32(outs, 0);
    g_wr32(outs + 4, 0);
    if (!call(cb, gf::carsys_find_by_object, object, outs, outs + 4)) {
        platform(cb, frame, own, object, rec);
        return;
    }
    const bool other_human = g_rd8(outs) != 0;
    const uint32_t number = g_rd32(outs + 4);
    const side other(other_human ? call(cb, gf::carsys_human_get, number) : call(cb, gf::carsys_ai_get, number),
                     other_human);
    const bool front = point == 0 || point == 1 || point == 4;
    const int32_t own_fwd = g_s16(own.mb + MB_FWD);

    fire_ram(cb, own, other, special);
    const meeting m{cb, own, other, free_contact(own.cb), free_contact(other.cb)};
    bool held = held_by_arm(cb, own, other, special, point, own_fwd);
    slam_start(cb, own, special, front, own_fwd);
    if (!held)
        held = knock(m);
    settle_contacts(m, held);
    g_wr8(frame + hit_frame::RESULT, held ? 1 : 0);
}
