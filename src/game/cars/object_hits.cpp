// Two cars that meet share a direction, a speed and a knock-back weighed by
// their weights; each gets a contact record that gathering applies. A car
// that meets a platform bounces, slides or is thrown back.
#include "host/runtime/game_fn.h"
#include "game/cars/object_hits.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/cars/hits.h"
#include "game/cars/slam_record.h"
#include "game/render/scene_objects.h"
#include "game/terrain/car_contacts.h"
#include "game/cars/weapon_pools.h"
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

// One car of the meeting.
struct side {
    car_record car;
    bool human;
    motion_block mb;
    stats_block sb;
    control_bytes ctl;
    contact_block cb;
    int16_t type, number, slot;
    side(uint32_t c, bool h)
        : car{c, h}, human(h), mb(car.motion()), sb(car.stats()), ctl(car.controls()), cb(car.contact()),
          type(int16_t(car.type())), number(car.number()), slot(car.object_slot())
    {
    }
    uint32_t position() const { return mb.position().address(); }
    int32_t move(int axis) const { return car.probes().header().movement()[size_t(axis)]; }
    uint32_t body(const rt_callbacks* cb_) const
    {
        return human ? call(cb_, gf::carsys_human_object, uint32_t(number))
                     : call(cb_, gf::ai_car_object, uint32_t(number));
    }
};

hit_record free_contact(contact_block cb)
{
    for (int k = 0; k < 6; k++)
        if (cb.contact_record(k).valid() == 0)
            return cb.contact_record(k);
    return cb.contact_record(5);
}

void sound(const rt_callbacks* cb, uint32_t id, uint32_t value)
{
    const uint32_t volume = call(cb, gf::listener_volume), pan = call(cb, gf::listener_pan);
    call(cb, gf::sound_play, id, volume, pan, value);
}

void contact_turn(hit_record cr, motion_block m, int32_t e, int32_t f, motion_block m2, stats_block s2)
{
    int32_t t16 = kx5_angle_wrapped(cr.heading() - m.heading());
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
    const int32_t top = s2.top_speed_tick();
    int32_t t = top ? int32_t(int64_t(std::abs(int32_t(m2.speed()))) * f * 2 / top) : 0;
    if (t > 100) {
        t = 100;
        cr.knock_force() = int16_t(cr.knock_force() * 2);
    }
    cr.heading_offset() = int16_t(t16 * t / 100);
}

int32_t gain(hit_record cr, int sign)
{
    const int32_t s = cr.speed();
    cr.speed() = int16_t(s + sign * (s / 20));
    return s;
}

// The force a contact record's new velocity takes against the car's own movement.
void contact_force(hit_record cr, const side& mover, int32_t top)
{
    kx5_angles a = {{0, 0, cr.heading()}};
    kx5_matrix r;
    kx5_build_matrix(&a, &r);
    const kx5_vector v = {{0, cr.speed() / 32, 0}};
    kx5_vector u;
    kx5_mat_vec_mul_row(&r, &v, &u);
    const int64_t dx = int64_t(mover.move(0)) - u.v[0], dy = int64_t(mover.move(1)) - u.v[1];
    const uint32_t n = collide_isqrt(uint32_t(std::min<int64_t>(dx * dx + dy * dy, 0xffffffff)));
    cr.force() = int16_t(top ? int32_t(int64_t(384) * n / top) : 0);
}

void start_roll(const side& s, int32_t travel, bool turn_left)
{
    s.ctl.rolling() = 1;
    s.mb.landing_heading() = int16_t(travel);
    s.sb.roll_count() = 0;
    s.mb.rates()[1] = int16_t(turn_left ? 1 : -1);
    s.mb.settle_heading() = int16_t(travel + (turn_left ? 1024 : -1024));
}

void platform(const rt_callbacks* cb, object_hit_frame frame, const side& own, uint32_t object, hit_record rec)
{
    const uint32_t kind = uint32_t(scene_object(object).kind());
    if ((kind != 100 && kind != 101) || frame.ai_distance() > 4000) {
        frame.result() = 1;
        return;
    }
    const uint32_t k = kind - 100;
    const guest::array<int32_t, 3> at{call(cb, gf::platform_target_pos, k)};
    const int32_t a = kx5_atan2(own.mb.x() - at[0], own.mb.y() - at[1]);
    const int32_t hp = int32_t(call(cb, gf::platform_height, k));
    const int32_t d = kx5_angle_wrapped(hp - a);
    const int32_t ticks = int32_t(call(cb, gf::frame_ticks));
    const int32_t lock = own.sb.lock();
    const auto thrown = [&] {
        const int32_t r = int32_t(call(cb, gf::crt_rand)) % 682;
        const bool left = d < 1;
        own.mb.travel_heading() = left ? hp + r : hp - r;
        own.mb.steering() = int16_t(left ? lock / 2 : -(lock / 2));
        frame.result() = 1;
        own.ctl.heading_free() = 1;
    };
    int32_t value;
    if (own.type == 240) {
        value = 25;
    } else if (std::abs(d) > 1706) {
        rec.force() = 1;
        const int32_t cap = ticks * 1140 / 100 * 32;
        if (own.mb.speed() > cap)
            own.mb.speed() = int16_t(cap);
        thrown();
        value = 1;
    } else if (std::abs(d) > 340) {
        const int32_t top = own.sb.top_speed_tick(), turn = rec.turn();
        const int64_t f = top ? std::llabs(int64_t(kx5_sin(turn / 4)) * own.mb.speed()) * 3 / top / 4095 : 0;
        rec.force() = int16_t(f);
        own.mb.heading() = int32_t(uint32_t(int32_t(own.mb.heading())) + uint32_t(turn > 0 ? 113 : -113));
        rec.valid() = 1;
        rec.solid() = 1;
        value = 2;
    } else {
        rec.force() = 3;
        own.mb.speed() = int16_t(ticks * 1900 / 100 * 32);
        thrown();
        const int32_t travel = own.mb.travel_heading();
        const int32_t d2 = kx5_angle_wrapped(hp - own.mb.heading());
        if (std::abs(d2) >= 456 && std::abs(d2) <= 1478)
            start_roll(own, travel, d2 < 0);
        call(cb, gf::car_spin_hit, own.car.at, uint32_t(own.human), 10, 1);
        value = 4;
    }
    if (own.human)
        call(cb, gf::car_damage, call(cb, gf::carsys_object_id, uint32_t(own.number), 1),
             uint32_t(int32_t(rec.force())), 0, 2, uint32_t(-1));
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
    const bool other_burns = other.ctl.burning() != 0;
    const bool may_burn = other.human ? other.ctl.shielded() == 0 : other.type != 240;
    // A burning car passes its fire on and stops burning.
    if (!own.ctl.burning() || own.sb.health() < 1 || other_burns || !may_burn)
        return;
    other.ctl.burning() = 1;
    other.sb.burn_time() = 0;
    other.car.weapons().burn_sprite() = call(cb, gf::fx_flame5, other.position(), 1);
    own.ctl.burning() = 0;
    if (const fx_sprite_record r{weapon_block(special).burn_sprite()})
        r.passes() = 0;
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
        other.ctl.timed() = 1;
        other.sb.timed_countdown() = 30;
        call(cb, gf::car_spin_hit, own.car.at, uint32_t(own.human), 8, 0);
        other.ctl.grabbed() = 1;
    } else {
        *held = true;
    }
    own.ctl.grabbing() = 1;
    own.sb.ridden_owner() = other.type;
    own.sb.crush_radius() =
        int16_t(own.sb.wheel_base() / 2 + std::max<int32_t>(other.sb.front_axle(), other.sb.rear_axle()));
    own.sb.crush_lift() = int16_t(std::min(other.sb.ride_height() + other.sb.roof_height() + 24, 104));
    const int32_t ride = other.sb.ride_height(), ticks = int32_t(call(cb, gf::frame_ticks));
    for (int n = 0; n < 8; n++) {
        const int32_t r = ride == 0 || ride == -1 ? 0 : int32_t(call(cb, gf::crt_rand)) % ride;
        const side& s = n < 4 ? own : other;
        s.car.wheel(n & 3).bounce_up() = int16_t(r * ticks);
    }
    const uint32_t victim = uint32_t(scene_object(other.body(cb)).kind());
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
    if (!own.sb.grab_capable())
        return other.ctl.grabbed() != 0;
    if (own.ctl.grabbing())
        return true;
    const bool front = point == 0 || point == 1 || point == 4;
    if (!((front && own_fwd > 0) || ((point == 2 || point == 3) && own_fwd < 0)))
        return false;
    if (own.type == 32 && own.human) {
        const auto charges = weapon_block(special).slot_ammo()[0];
        if (charges < 1)
            return false;
        charges -= 1;
    }
    bool held = false;
    take_hold(cb, own, other, &held);
    return held;
}

// A human slam car meeting a car with its front, moving forward, starts its
// slam while the difficulty word is below 1.
void slam_start(const rt_callbacks* cb, const side& own, uint32_t special, bool front, int32_t own_fwd)
{
    // The slam record's address follows the weapon block.
    const slam_record slam{special ? guest::ref<uint32_t>(special + weapon_block::size).get() : 0};
    if (int32_t(call(cb, gf::carsys_ai_difficulty)) < 1 && own.human && own.type == 192 && front && own_fwd > 0 &&
        slam && slam.active() == 0) {
        call(cb, gf::slam_state_init, special);
        slam.halved() = 1;
        slam.active() = 1;
    }
}

// The two cars of a meeting and their contact records.
struct meeting {
    const rt_callbacks* cb;
    const side &own, &other;
    hit_record cro, crx;
};

// The crash sounds, louder the faster the two cars close.
void crash_sounds(const meeting& m)
{
    int32_t s = 0;
    for (size_t a = 0; a < 3; a++)
        s += std::abs(m.own.mb.previous_velocity()[a] + m.other.mb.previous_velocity()[a]);
    rumble_at(m.cb, m.own.position());
    sound(m.cb, 5, uint32_t(s >= 1000 && s <= 1999 ? s * 48 / 2000 + 51 : 99));
    sound(m.cb, 3, uint32_t(s <= 999 ? s * 49 / 1000 + 50 : 99));
}

// Each car's share of the shared movement, in percent: the heavier car keeps
// 100 and the lighter one its weight's ratio to the heavier.
void weight_shares(const meeting& m, int32_t* f_o, int32_t* f_x)
{
    const int32_t w_o = m.own.sb.follow_damping(), w_x = m.other.sb.follow_damping();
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
    for (hit_record cr : {m.cro, m.crx}) {
        cr.heading() = int16_t(dir);
        cr.speed() = int16_t(v);
    }
    if (f_x + 10 < f_o)
        m.crx.speed() = int16_t(std::min(f_x ? f_o * v / f_x : 0, 2 * v));
    if (f_o + 10 < f_x)
        m.cro.speed() = int16_t(std::min(f_o ? f_x * v / f_o : 0, 2 * v));
    const int32_t top_o = m.own.sb.top_speed_tick(), top_x = m.other.sb.top_speed_tick();
    const int32_t top = std::max(top_o, top_x);
    const int32_t k = top ? v * 120 / top + 40 : 40;
    m.cro.knock_force() = int16_t(k);
    m.crx.knock_force() = int16_t(k);
    const auto clamp = [](hit_record cr, int32_t lim) {
        lim = std::abs(lim);
        cr.speed() = int16_t(std::clamp(int32_t(cr.speed()), -lim, lim));
        cr.heading_offset() = 0;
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
            m.crx.heading_offset() = int16_t(std::abs(e_x) * m.crx.heading_offset() / 227);
            gain(m.crx, 1);
        }
    } else {
        contact_turn(m.cro, m.own.mb, e_o, f_x, m.other.mb, m.other.sb);
        if (std::abs(e_o) < 227) {
            m.cro.heading_offset() = int16_t(std::abs(e_o) * m.cro.heading_offset() / 227);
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
    if (m.own.cb.last_met() != m.other.number || m.other.cb.last_met() != m.own.number || m.own.cb.push_age() > 9)
        return false;
    if (m.own.cb.knock_force() <= 79) {
        m.own.cb.knock_force() = 80;
        m.other.cb.knock_force() = 80;
    }
    return true;
}

// The push each car takes: half for the one met head-on, double for the
// other, less the more squarely each was met; the pair is remembered.
void push_apart(const meeting& m, bool own_head_on, int32_t e_o, int32_t e_x)
{
    contact_force(m.cro, m.own, m.other.sb.top_speed_tick());
    contact_force(m.crx, m.other, m.own.sb.top_speed_tick());
    const hit_record head = own_head_on ? m.cro : m.crx, tail = own_head_on ? m.crx : m.cro;
    head.force() = int16_t(head.force() / 2);
    tail.force() = int16_t(tail.force() * 2);
    if (std::abs(e_o) <= 1023)
        m.cro.force() = int16_t(std::abs(e_o) * m.cro.force() / 1024);
    if (std::abs(e_x) <= 1023)
        m.crx.force() = int16_t(std::abs(e_x) * m.crx.force() / 1024);
    m.own.cb.last_met() = m.other.number;
    m.other.cb.last_met() = m.own.number;
}

// Two free cars knock each other: the shared motion, the turn of the one met
// side-on and the push apart. True when they meet again and stay together.
bool knock(const meeting& m)
{
    m.cro.turn() = 0;
    m.crx.turn() = 0;
    const auto heading = [](const side& s) -> int32_t {
        return std::abs(int32_t(s.mb.previous_velocity()[1])) > s.sb.acceleration() ? s.mb.saved_travel_heading()
                                                                                     : s.mb.heading();
    };
    const int32_t h_o = heading(m.own), h_x = heading(m.other);
    crash_sounds(m);

    // Unit vectors between the two cars, from the car-pair table.
    const guest::array<int32_t, 3> p1{call(m.cb, gf::car_pair_vec, uint32_t(m.own.slot), uint32_t(m.other.slot))};
    const guest::array<int32_t, 3> p2{call(m.cb, gf::car_pair_vec, uint32_t(m.other.slot), uint32_t(m.own.slot))};
    if (p1[1] == 0)
        p1[1] = 1;
    const int32_t a_o = kx5_atan2(p1[0], p1[1]), a_x = kx5_atan2(p2[0], p2[1]);
    m.cro.direction() = int16_t(a_o);
    m.crx.direction() = int16_t(a_x);
    m.crx.other_slot() = m.own.slot;
    m.cro.other_slot() = m.other.slot;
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
        const hit_record cr = s == &m.own ? m.cro : m.crx;
        if (!s->human && std::abs(kx5_angle_wrapped(s->mb.travel_heading() - cr.heading())) > 512)
            ai_car(s->car.at).keep_reversing() = 1;
    }
    return held;
}

// Held cars keep their own travel and speed and no contact; free ones apply theirs.
void settle_contacts(const meeting& m, bool held)
{
    for (const side* s : {&m.own, &m.other}) {
        const hit_record cr = s == &m.own ? m.cro : m.crx;
        if (held) {
            cr.valid() = 0;
            cr.turn() = 0;
            cr.heading() = int16_t(s->mb.travel_heading());
            cr.speed() = s->mb.speed();
        } else {
            s->ctl.heading_snapshot() = 0;
            cr.valid() = 1;
            cr.solid() = 0;
            cr.point() = -1;
        }
    }
}

} // namespace

void car_object_hit(const rt_callbacks* cb, uint32_t frame_at, uint32_t)
{
    const object_hit_frame frame(frame_at);
    const int point = frame.slot();
    const side own(frame.car(), frame.human() != 0);
    const hit_record rec(frame.record_at());
    // The state word lies 4 bytes into its slot.
    const hit_slot slot(frame.slot_state() - 4);
    const uint32_t special = frame.special();
    rec.valid() = 0;
    rec.solid() = 0;
    const uint32_t object = slot.object();
    // Two out-words in the call frame: the human flag and the car's number.
    const guest::ref<uint32_t> human_out{cb->frame}, number_out{cb->frame + 4};
    human_out = 0;
    number_out = 0;
    if (!call(cb, gf::carsys_find_by_object, object, human_out.address(), number_out.address())) {
        platform(cb, frame, own, object, rec);
        return;
    }
    const bool other_human = guest::ref<uint8_t>(human_out.address()) != 0;
    const uint32_t number = number_out;
    const side other(other_human ? call(cb, gf::carsys_human_get, number) : call(cb, gf::carsys_ai_get, number),
                     other_human);
    const bool front = point == 0 || point == 1 || point == 4;
    const int32_t own_fwd = own.mb.previous_velocity()[1];

    fire_ram(cb, own, other, special);
    const meeting m{cb, own, other, free_contact(own.cb), free_contact(other.cb)};
    bool held = held_by_arm(cb, own, other, special, point, own_fwd);
    slam_start(cb, own, special, front, own_fwd);
    if (!held)
        held = knock(m);
    settle_contacts(m, held);
    frame.result() = held ? 1 : 0;
}
