// Hit resolution: each taken hit slot is an event (pickup, target, fire, warp,
// a surface to ignore) or a physical hit that bounces the car off.
#include "game/cars/hits.h"

#include "game/cars/car.h"
#include "game/cars/record_fields.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Car-record fields of the hit code (human, computer).
uint32_t burning_at(bool h) { return h ? 180 : 130; }
uint32_t no_fire_at(bool h) { return h ? 168 : 118; }
uint32_t burn_limit_at(bool h) { return h ? 207 : 67; }
uint32_t burn_count_at(bool h) { return h ? 2170 : 2150; }
uint32_t flame_at(bool h) { return h ? 2188 : 2168; }

constexpr uint32_t SB_SURFACE_TIMER = 34, SB_WEIGHT = 122, SB_TOP_SPEED = 180;
constexpr uint32_t MB_SPEED = 10, MB_SAVED_FORWARD = 26, MB_HEADING = 52, MB_TRAVEL = 64, MB_SAVED_TRAVEL = 244;
constexpr int16_t BOSS = 240, TYPE_224 = 224;

// The force of a bounce at speed v and contact angle b; 0 for a car without a top speed.
int32_t bounce_force(int32_t v, int32_t b, int32_t top)
{
    if (top == 0)
        return 0;
    const int64_t s = std::llabs(int64_t(v) * kx5_sin(b / 4)) * 6 / top;
    return int32_t(s / 4095);
}

enum slot_end { EVENT_DONE, PHYSICAL, PASS_ENDS };

// One car's pass over its six hit slots.
struct resolver {
    uint32_t car;
    bool is_human, suppress;
    const hit_resolve_ops* ops;
    uint32_t cb, mb, sb;
    int16_t type;
    int32_t saved_travel;
    int human_flag;
    bool first;

    resolver(uint32_t c, bool h, bool s, const hit_resolve_ops* o)
        : car(c), is_human(h), suppress(s), ops(o), cb(car_block_at(c, h, CAR_CONTACT)),
          mb(car_block_at(c, h, CAR_MOTION)), sb(car_block_at(c, h, CAR_STATS)), type(g_s16(c + car_type_at(h))),
          saved_travel(g_s32(mb + MB_SAVED_TRAVEL)), human_flag(h ? 1 : 0), first(true)
    {
    }
    void* user() const { return ops->user; }
    uint32_t slot_of(int i) const { return cb + car_contact::SLOTS + car_contact::SLOT_SIZE * uint32_t(i); }
    uint32_t record_of(int i) const { return cb + car_contact::RECORDS + car_contact::RECORD_SIZE * uint32_t(i); }
    bool taken(int i) const { return g_rd32(slot_of(i) + 4) != 0; }
    void free_slot(int i) const { g_wr32(slot_of(i) + 4, 0); }
    // An event took the slot: its record is marked as handled elsewhere, and
    // only the first event of the pass acts.
    void handled(int i)
    {
        g_wr8(record_of(i) + hit_rec::SOLID, 0);
        g_wr8(record_of(i) + hit_rec::ELSEWHERE, 1);
        first = false;
    }
    void catch_fire() const;
    slot_end event(int i, int32_t code, int32_t param);
    slot_end boss_hit(int i, int32_t code);
    int32_t bounce_geometry(int i, bool* inside) const;
    bool object_takes(int i, bool inside, int32_t* kind) const;
    void wall_bounce(int i, int32_t kind, int32_t code, int32_t param, int32_t turn) const;
};

// A fire surface sets a car alight that is not burning and may burn (not
// fire-proof, and below its burn limit where it has one).
void resolver::catch_fire() const
{
    const bool may_burn = g_rd8(car + no_fire_at(is_human)) == 0 &&
                          (g_rd8(car + burn_limit_at(is_human)) == 0 || g_s16(car + burn_count_at(is_human)) <= 49);
    if (first && g_rd8(car + burning_at(is_human)) == 0 && may_burn) {
        g_wr8(car + burning_at(is_human), 1);
        g_wr16(sb + SB_SURFACE_TIMER, 0);
        g_wr32(car + flame_at(is_human), ops->effect(user(), mb + car_motion::POSITION));
    }
}

// What the slot's code makes of the hit: an event (a surface to ignore, a
// special, fire, a target, a pickup) handled here, or a physical hit.
slot_end resolver::event(int i, int32_t code, int32_t param)
{
    if (code == 3002) {
        free_slot(i);
        handled(i);
    } else if (code >= 401 && code <= 480) {
        free_slot(i);
        if (!suppress && first)
            ops->special(user(), car, human_flag, code, param);
        handled(i);
    } else if (code == 666) {
        free_slot(i);
        catch_fire();
        handled(i);
    } else if (code >= 694 && code <= 697) {
        // A target counts for a human car only when all four records are marked
        // (a type 224 car at once), for a computer car with any of them.
        int marked = 0;
        for (int k = 0; k < 4; k++)
            marked += g_rd8(record_of(k) + hit_rec::ELSEWHERE) != 0;
        const bool ready = is_human ? (marked == 4 || type == TYPE_224) : marked > 0;
        if (first && ready) {
            ops->event(user(), code - 694, car, human_flag);
            for (int k = 0; k < 4; k++)
                g_wr8(record_of(k) + hit_rec::ELSEWHERE, 0);
        }
        handled(i);
    } else if (code == 500 || code == 520) {
        free_slot(i);
        if (first)
            ops->pickup(user(), code, param, 1);
        handled(i);
    } else if (code == 3600) {
        if (is_human) {
            g_wr8(record_of(i) + hit_rec::ELSEWHERE, 0);
            return PHYSICAL;
        }
        free_slot(i);
        handled(i);
    } else if (type == BOSS) {
        return boss_hit(i, code);
    } else {
        return PHYSICAL;
    }
    return EVENT_DONE;
}

// The boss: hit in all four slots at once, the event that ends it (unless the
// check refuses); in slots 0 and 2, or 1 and 3, its travel turns half round;
// slot 5 alone ends the pass.
slot_end resolver::boss_hit(int i, int32_t code)
{
    const bool all = taken(0) && taken(1) && taken(2) && taken(3);
    const int turn = taken(0) && taken(2) ? 1024 : taken(1) && taken(3) ? -1024 : 0;
    if (all) {
        if (!ops->check(user(), code))
            ops->event(user(), 2, car, 0);
        free_slot(i);
        g_wr16(cb + car_contact::HIT_FREE, 0);
        handled(i);
        return EVENT_DONE;
    }
    if (turn) {
        if (!ops->check(user(), code)) {
            ops->set_state(user(), car, 0, 4, 1);
            g_wr32(mb + MB_TRAVEL, uint32_t(kx5_angle_wrapped(g_s32(mb + MB_HEADING) + turn)));
        }
        g_wr16(cb + car_contact::HIT_FREE, 0);
        return PHYSICAL;
    }
    if (i == 5) {
        free_slot(i);
        g_wr16(cb + car_contact::HIT_FREE, 0);
        g_wr8(record_of(i) + hit_rec::SOLID, 0);
        g_wr8(record_of(i) + hit_rec::ELSEWHERE, 1);
        return PASS_ENDS;
    }
    g_wr16(cb + car_contact::HIT_FREE, 0);
    return PHYSICAL;
}

// The hit's direction (from the push, or the car's own travel when the point
// lies inside the car; slot 5 the travel mirrored) and the turn it gives,
// written to the record with the push; *inside: the point lay inside.
int32_t resolver::bounce_geometry(int i, bool* inside) const
{
    const uint32_t slot = slot_of(i), rec = record_of(i);
    g_wr8(rec + hit_rec::ELSEWHERE, 0);
    const int32_t x = g_s32(slot + 8), z = g_s32(slot + 16);
    int32_t y = g_s32(slot + 12);
    if (y == 0) {
        y = 1;
        g_wr32(slot + 12, 1);
    }
    int32_t a = kx5_atan2(x, y);
    *inside = z < 0 && int64_t(z) * z > int64_t(x) * x + int64_t(y) * y;
    if (*inside)
        a = saved_travel;
    if (i == 5)
        a = 2048 - saved_travel;
    a = kx5_angle_wrapped(a);
    g_wr16(rec + hit_rec::DIRECTION, uint16_t(a));
    int32_t rel = saved_travel - a;
    if (g_s16(mb + MB_SAVED_FORWARD) < 0)
        rel += 2048;
    rel = kx5_angle_wrapped(rel);
    const int32_t b = kx5_angle_wrapped((1024 - rel) * 2);
    g_wr8(rec + hit_rec::POINT, uint8_t(i));
    g_wr16(rec + hit_rec::TURN, uint16_t(b));
    g_wr32(rec + hit_rec::PUSH, uint32_t(x));
    g_wr32(rec + hit_rec::PUSH + 4, uint32_t(y));
    g_wr32(rec + hit_rec::PUSH + 8, uint32_t(z));
    g_wr16(rec + hit_rec::DEPTH, g_rd16(slot + 20));
    return b;
}

// An object that is not a wall (kind below 6000 and not 9) is the object
// hit's to handle: true then. *kind: the object's kind, 0 without one.
bool resolver::object_takes(int i, bool inside, int32_t* kind) const
{
    const uint32_t object = g_rd32(slot_of(i) + 24);
    if (!object)
        return false;
    *kind = int32_t(ops->entity_type(user(), object));
    if (*kind > 5999 || *kind == 9)
        return false;
    const uint32_t rec = record_of(i);
    g_wr8(rec + hit_rec::VALID, 0);
    g_wr8(rec + hit_rec::SOLID, 0);
    if (ops->hit_entity(user(), car, human_flag, i) || inside)
        free_slot(i);
    return true;
}

// A wall bounces the car back: the push reversed, a force from the speed and
// the turn, and damage for a hit hard enough (a human car's only above a speed).
void resolver::wall_bounce(int i, int32_t kind, int32_t code, int32_t param, int32_t turn) const
{
    const uint32_t rec = record_of(i);
    g_wr8(rec + hit_rec::VALID, 1);
    g_wr8(rec + hit_rec::SOLID, 1);
    g_wr16(rec + hit_rec::FORCE, 0);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(rec + hit_rec::PUSH + 4 * k, uint32_t(0) - g_rd32(rec + hit_rec::PUSH + 4 * k));
    const int32_t v = std::abs(int32_t(g_s16(mb + MB_SPEED)));
    const int32_t ticks = int32_t(kx5_frame_ticks60());
    const int32_t weight = g_s16(sb + SB_WEIGHT), top = g_s32(sb + SB_TOP_SPEED);
    const uint32_t travel_angles = mb + car_motion::TRAVEL_ANGLES;
    if (is_human) {
        if (v > ticks * 760 / 100 * 32) {
            const int32_t f = bounce_force(v, turn, top);
            g_wr16(rec + hit_rec::FORCE, uint16_t(f));
            const int32_t d = f * weight;
            if (d > 32)
                ops->wall_damage(user(), kind, code, param, d / 33, travel_angles);
        }
    } else if (v != 0) {
        const int32_t f = bounce_force(v, turn, top);
        g_wr16(rec + hit_rec::FORCE, uint16_t(f));
        const int32_t j = f * weight / 33 + 4;
        ops->pickup(user(), code, param, j);
        if (j > 0)
            ops->wall_damage(user(), kind, code, param, j, travel_angles);
    }
}

} // namespace

void car_hits_resolve(uint32_t car, bool is_human, bool suppress, const hit_resolve_ops* ops)
{
    resolver r(car, is_human, suppress, ops);
    for (int i = 0; i < 6; i++) {
        if (!r.taken(i))
            continue;
        const uint32_t slot = r.slot_of(i);
        const int32_t code = g_s16(slot + 34), param = g_s16(slot + 32);
        const slot_end end = r.event(i, code, param);
        if (end == PASS_ENDS)
            return;
        if (end == EVENT_DONE)
            continue;
        bool inside = false;
        const int32_t turn = r.bounce_geometry(i, &inside);
        int32_t kind = 0;
        if (r.object_takes(i, inside, &kind))
            continue;
        r.wall_bounce(i, kind, code, param, turn);
        if (inside)
            r.free_slot(i);
    }
}

namespace {

constexpr uint32_t CTL_FREE = 1, CTL_SLOW = 6, CTL_SIDE = 7, CTL_AIRBORNE = 11, CTL_ROLL = 18, CTL_FLIP = 32;
constexpr uint32_t INP_TURN = 14, INP_SIDE = 15;
constexpr uint32_t MB_LAND = 2, MB_SETTLE = 4, MB_ROLL = 18, MB_RATE = 20, MB_SAVED_V = 24, MB_TRAVEL_RATE = 76;
constexpr uint32_t SB_ROLLS = 32, SB_RIDE = 66, SB_ROOF = 70, SB_TRACK = 72, SB_FRONT = 78, SB_REAR = 80,
                   SB_LOW = 176, SB_REVERSE = 196;

int32_t ticks()
{
    return int32_t(kx5_frame_ticks60());
}
int16_t wrap16(int32_t a)
{
    int16_t v = int16_t(a);
    kx5_angle_wrap16(&v);
    return v;
}
uint32_t merged(uint32_t cb)
{
    return cb + car_contact::MERGED;
}
int16_t angle_average(int16_t a, int16_t b)
{
    return int16_t(std::abs(a - b) <= 2048 ? (a + b) / 2 : (b - a) / 2);
}
// The wheel probe j of the car.
uint32_t wheel(uint32_t car, bool h, int j)
{
    return car_block_at(car, h, CAR_PROBES) + 24 + 72 * uint32_t(j);
}

} // namespace

void car_collision_points(uint32_t car, bool is_human, uint32_t body)
{
    const uint32_t sb = car_block_at(car, is_human, CAR_STATS);
    const int16_t w = int16_t(-g_s16(sb + SB_TRACK) / 2), f = g_s16(sb + SB_FRONT), r = g_s16(sb + SB_REAR);
    const int16_t b = int16_t(24 - g_s16(sb + SB_RIDE)), t = g_s16(sb + SB_ROOF);
    const int16_t points[6][3] = {{w, f, b}, {int16_t(-w), f, b}, {int16_t(-w), r, b}, {w, r, b}, {0, f, b}, {0, f, t}};
    g_wr32(body + 244, 6);
    for (uint32_t i = 0; i < 6; i++)
        for (uint32_t a = 0; a < 3; a++)
            g_wr16(body + 248 + 8 * i + 2 * a, uint16_t(points[i][a]));
}

void car_hits_gather(uint32_t car, bool is_human, int32_t points, const hit_apply_ops* ops)
{
    const uint32_t cb = car_block_at(car, is_human, CAR_CONTACT), g = merged(cb);
    const uint32_t mb = car_block_at(car, is_human, CAR_MOTION);
    g_wr8(g + hit_rec::VALID, 0);
    const auto count_free = [&] { g_wr16(cb + car_contact::HIT_FREE, uint16_t(g_s16(cb + car_contact::HIT_FREE) + 1)); };
    if (points < 1) {
        g_wr8(cb + car_contact::HIT, 0);
        count_free();
        return;
    }
    bool taken = false, any = false;
    for (int i = 0; i < points && i < 6; i++) {
        const uint32_t r = cb + car_contact::RECORDS + car_contact::RECORD_SIZE * uint32_t(i);
        const uint32_t slot = cb + car_contact::SLOTS + car_contact::SLOT_SIZE * uint32_t(i);
        if (g_rd32(slot + 4) == 0 || g_rd8(r + hit_rec::ELSEWHERE) || !g_rd8(r + hit_rec::SOLID))
            continue;
        if (!any || g_rd8(g + hit_rec::ELSEWHERE)) {
            g_move(g, r, car_contact::RECORD_SIZE);
            g_wr8(g + hit_rec::VALID, 1);
            taken = true;
        } else if (!g_rd8(g + hit_rec::SOLID)) {
            ops->pass(ops->user, g, r);
            g_move(g, r, car_contact::RECORD_SIZE);
            taken = g_rd8(g + hit_rec::VALID) != 0;
        } else {
            g_wr8(g + hit_rec::POINT, uint8_t(std::max(int8_t(g_rd8(g + hit_rec::POINT)), int8_t(g_rd8(r + hit_rec::POINT)))));
            for (uint32_t f : {hit_rec::FORCE, hit_rec::SPEED})
                g_wr16(g + f, uint16_t((g_s16(g + f) + g_s16(r + f)) / 2));
            for (uint32_t f : {hit_rec::HEADING, hit_rec::TURN})
                g_wr16(g + f, uint16_t(angle_average(g_s16(g + f), g_s16(r + f))));
            g_wr16(g + hit_rec::DEPTH, uint16_t(std::max(g_s16(g + hit_rec::DEPTH), g_s16(r + hit_rec::DEPTH))));
            for (uint32_t k = 0; k < 3; k++) {
                const uint32_t f = hit_rec::PUSH + 4 * k;
                g_wr32(g + f, uint32_t((int64_t(g_s32(g + f)) + g_s32(r + f)) / 2));
            }
        }
        any = true;
    }
    if (taken) {
        int32_t s = 0;
        for (uint32_t k = 0; k < 3; k++)
            s += std::abs(int32_t(g_s16(mb + MB_SAVED_V + 2 * k)));
        const int32_t a = s >= 1000 && s <= 1999 ? s * 48 / 2000 + 51 : 99;
        const int32_t b = s < 1000 ? s * 49 / 1000 + 50 : 99;
        const uint32_t ctl = car_block_at(car, is_human, CAR_CONTROLS);
        ops->crash(ops->user, mb + car_motion::POSITION, g_rd8(ctl) == 0, a, b);
        if (g_rd8(g + hit_rec::VALID) && !g_rd8(g + hit_rec::ELSEWHERE)) {
            g_wr8(cb + car_contact::HIT, g_rd8(g + hit_rec::VALID));
            g_wr16(cb + car_contact::HIT_FREE, 0);
            return;
        }
    }
    if (g_rd8(cb + car_contact::CONTACTS))
        ops->contacts(ops->user, car, is_human ? 1 : 0);
    g_wr8(cb + car_contact::HIT, g_rd8(g + hit_rec::VALID));
    if (g_rd8(g + hit_rec::VALID))
        g_wr16(cb + car_contact::HIT_FREE, 0);
    else
        count_free();
}

void car_contacts(uint32_t car, bool is_human, int32_t points, const hit_contact_ops* ops)
{
    const uint32_t cb = car_block_at(car, is_human, CAR_CONTACT), g = merged(cb);
    const uint32_t mb = car_block_at(car, is_human, CAR_MOTION), sb = car_block_at(car, is_human, CAR_STATS);
    const uint32_t ctl = car_block_at(car, is_human, CAR_CONTROLS);
    for (int k = 0; k < points && k < 6; k++) {
        const uint32_t q = cb + car_contact::CONTACTS + car_contact::RECORD_SIZE * uint32_t(k);
        if (g_rd8(q) == 0)
            return;
        if (!g_rd8(g + hit_rec::VALID) || g_rd8(g + hit_rec::ELSEWHERE)) {
            g_move(g, q, car_contact::RECORD_SIZE);
            g_move(cb + car_contact::KNOCK_FORCE, g + hit_rec::KNOCK_FORCE, 4);
            bool other_human = false;
            const uint32_t other = ops->car_by_slot(ops->user, g_s16(g + hit_rec::OTHER_SLOT), &other_human);
            if (!other)
                continue;
            const uint32_t osb = car_block_at(other, other_human, CAR_STATS);
            const uint32_t omb = car_block_at(other, other_human, CAR_MOTION);
            const int32_t d = kx5_angle_wrapped(g_s32(mb + MB_HEADING) - g_s32(omb + MB_HEADING));
            if (g_s16(mb + MB_SPEED) > g_s32(sb + SB_REVERSE) && g_s16(osb + SB_WEIGHT) > g_s16(sb + SB_WEIGHT) &&
                g_s16(sb + SB_WEIGHT) <= 29 && std::abs(d) >= 1480) {
                const int32_t travel = g_s32(mb + MB_TRAVEL);
                g_wr8(ctl + CTL_FREE, 1);
                g_wr8(ctl + CTL_FLIP, 1);
                g_wr32(mb + MB_TRAVEL_RATE, 0);
                const int32_t turn = g_s16(g + hit_rec::TURN) < 1 ? -170 : 170;
                g_wr16(g + hit_rec::HEADING, uint16_t(travel + turn));
                g_wr16(g + hit_rec::TURN, uint16_t(turn));
                g_wr16(g + hit_rec::KNOCK_FORCE, 0);
                g_wr16(g + hit_rec::SPEED, g_rd16(sb + SB_REVERSE));
                g_wr16(mb + MB_LAND, uint16_t(travel));
                g_wr16(sb + SB_ROLLS, 0);
                g_wr16(mb + MB_ROLL, uint16_t(d < 1 ? -1 : 1));
                g_wr16(mb + MB_SETTLE, uint16_t(travel + (d < 1 ? -1024 : 1024)));
                ops->set_state(ops->user, car, is_human ? 1 : 0, 10, 1);
            }
        } else if (!g_rd8(g + hit_rec::SOLID)) {
            if (g_s16(q + hit_rec::DEPTH) > g_s16(g + hit_rec::DEPTH))
                g_move(g, q, car_contact::RECORD_SIZE);
        } else {
            ops->pass(ops->user, q, g);
        }
    }
}

int32_t carsys_hit_pass(uint32_t source, uint32_t receiver, bool human)
{
    if (!receiver)
        return 0;
    const uint32_t m2 = car_block_at(receiver, human, CAR_MOTION), cb = car_block_at(receiver, human, CAR_CONTACT);
    int32_t diff = g_s32(m2 + MB_SAVED_TRAVEL) - g_s16(source + hit_rec::DIRECTION);
    if (g_s16(m2 + MB_SAVED_FORWARD) < 0)
        diff += 2048;
    diff = kx5_angle_wrapped(diff);
    const int32_t e1 = kx5_angle_wrapped(2048 - 2 * diff), c = kx5_angle_wrapped(g_s32(m2 + MB_HEADING) - e1);
    const uint32_t n = c > 1024 ? 1 : c < -1024 ? 0 : c > 0 ? 2 : 3;
    const uint32_t r = cb + car_contact::RECORDS + car_contact::RECORD_SIZE * n;
    g_move(r, source, car_contact::RECORD_SIZE);
    g_wr8(r + hit_rec::POINT, uint8_t(n));
    g_wr8(r + hit_rec::SOLID, 1);
    g_wr16(r + hit_rec::SPEED, uint16_t(std::max<int32_t>(g_s16(m2 + MB_SPEED), ticks() * 760 / 100 * 32)));
    g_wr16(r + hit_rec::TURN, uint16_t(e1));
    return e1;
}

void car_hit_turn(uint32_t car, bool is_human, bool roll_test, int32_t delta, int32_t mode, const hit_apply_ops* ops)
{
    const uint32_t cb = car_block_at(car, is_human, CAR_CONTACT), g = merged(cb);
    const uint32_t mb = car_block_at(car, is_human, CAR_MOTION), sb = car_block_at(car, is_human, CAR_STATS);
    const uint32_t ctl = car_block_at(car, is_human, CAR_CONTROLS), inp = car_block_at(car, is_human, CAR_INPUTS);
    if (!is_human)
        g_wr8(car + 1095, 1);
    g_wr32(mb + MB_TRAVEL, uint32_t(kx5_angle_wrapped(g_s32(mb + MB_TRAVEL) + delta)));
    g_wr8(ctl + CTL_FREE, 1);
    g_wr32(mb + MB_TRAVEL_RATE, 0);
    const int32_t mag = std::abs(delta);
    ops->crash_state(ops->user, car, mag <= 226 ? 1 : mag <= 511 ? 2 : mag <= 1535 ? 3 : 5, is_human ? 1 : 0);
    const bool short_mode = uint32_t(mode) <= 1 || mode == 4;
    const bool slow = is_human && g_rd8(ctl + CTL_SLOW) && g_s16(mb + MB_SPEED) < ticks() * 570 / 100 * 32;
    const auto target = [&](int32_t v) {
        g_wr16(cb + car_contact::TURN_TARGET, uint16_t(wrap16(v)));
        g_wr8(cb + car_contact::TURN_SET, 1);
    };
    const auto third_back = [&] {
        g_wr32(mb + MB_TRAVEL, uint32_t(g_s32(mb + MB_TRAVEL) - delta / 3));
        target(int16_t(g_s32(mb + MB_TRAVEL)));
    };
    bool to_target;
    if (slow && short_mode) {
        g_wr8(cb + car_contact::SLOW_TURN, 1);
        third_back();
        to_target = false;
    } else {
        g_wr8(cb + car_contact::SLOW_TURN, 0);
        to_target = slow ? g_rd8(inp + INP_TURN) != 0 : short_mode || g_rd8(inp + INP_TURN);
    }
    if (to_target) {
        const int16_t travel = int16_t(g_s32(mb + MB_TRAVEL));
        if (mag <= 681)
            third_back();
        else if (mag <= 1364)
            target(travel - delta / 2);
        else
            target(travel - 2048);
    }
    const int32_t rel = kx5_angle_wrapped(g_s32(mb + MB_HEADING) - g_s32(mb + MB_TRAVEL));
    if (is_human && g_rd8(ctl + CTL_SLOW)) {
        const bool same = (g_rd8(ctl + CTL_SIDE) != 0) == (g_rd8(inp + INP_SIDE) != 0);
        target(g_s32(mb + MB_HEADING) + (same ? 512 : -512));
    }
    if (roll_test && g_s16(g + hit_rec::FORCE) > g_s16(sb + SB_WEIGHT) * 3 / 35 + 3) {
        const int32_t travel = g_s32(mb + MB_TRAVEL);
        const int side = rel >= 342 && rel <= 1706 ? 1 : rel >= -1706 && rel <= -342 ? -1 : 0;
        if (side) {
            g_wr8(ctl + CTL_ROLL, 1);
            g_wr16(mb + MB_LAND, uint16_t(travel));
            g_wr16(sb + SB_ROLLS, 0);
            g_wr16(mb + MB_ROLL, uint16_t(side));
            g_wr16(mb + MB_SETTLE, uint16_t(travel + 1024 * side));
        }
    }
    const int32_t speed = g_s16(mb + MB_SPEED);
    if (std::abs(speed) >= ticks() * 760 / 100 * 32)
        g_wr16(mb + MB_SPEED, uint16_t(speed - speed / (mag <= 511 ? 4 : mag <= 1023 ? 3 : 2)));
    if (g_s16(cb + car_contact::TIMER) <= 0)
        g_wr16(cb + car_contact::TIMER, 180);
    if (g_rd8(g + hit_rec::SOLID))
        g_wr16(cb + car_contact::KNOCK_FORCE, 0);
}

void car_hit_push(uint32_t car, bool is_human, const hit_apply_ops* ops)
{
    const uint32_t cb = car_block_at(car, is_human, CAR_CONTACT), g = merged(cb);
    const uint32_t mb = car_block_at(car, is_human, CAR_MOTION), sb = car_block_at(car, is_human, CAR_STATS);
    const uint32_t ctl = car_block_at(car, is_human, CAR_CONTROLS);
    if (!g_rd8(g + hit_rec::VALID))
        return;
    if (g_rd8(g + hit_rec::ELSEWHERE)) {
        g_wr8(g + hit_rec::VALID, 0);
        return;
    }
    const uint32_t push = g + hit_rec::PUSH;
    const int16_t number = g_s16(car + (is_human ? car_field::SLOT : car_field::AI_INDEX));
    const int h = is_human ? 1 : 0;
    if (!g_rd8(g + hit_rec::SOLID)) {
        g_wr8(cb + car_contact::SOFT_PUSH, 1);
        g_wr32(mb + MB_TRAVEL, uint32_t(int32_t(g_s16(g + hit_rec::HEADING))));
        g_wr16(mb + MB_SPEED, g_rd16(g + hit_rec::SPEED));
        car_hit_turn(car, is_human, true, g_s16(g + hit_rec::TURN), -1, ops);
        ops->damage(ops->user, number, h, g_s16(g + hit_rec::FORCE), push, g_s16(g + hit_rec::OTHER_SLOT));
        g_wr16(cb + car_contact::TURN_TARGET, uint16_t(wrap16(g_s32(mb + MB_HEADING) + g_s16(g + hit_rec::HEADING_OFFSET))));
        g_wr8(cb + car_contact::TURN_SET, 1);
        g_wr16(cb + car_contact::PUSH_AGE, uint16_t(30 - g_s16(g + hit_rec::FORCE) * 30 / 12));
    } else {
        g_wr8(cb + car_contact::SOFT_PUSH, 0);
        int32_t a = g_s16(g + hit_rec::TURN);
        if (!is_human) {
            const int16_t bounces = int16_t(g_s16(car + 1128) + 1);
            g_wr16(car + 1128, uint16_t(bounces));
            if (bounces > 3)
                g_wr8(car + 59, 1);
            if (g_rd8(car + 63))
                g_wr16(car + 1130, 30);
            a = std::clamp(a, -1706, 1706);
            g_wr16(g + hit_rec::TURN, uint16_t(a));
        } else if (g_s16(g + hit_rec::FORCE) >= 1) {
            ops->damage(ops->user, number, h, g_s16(g + hit_rec::FORCE), push, -1);
        }
        car_hit_turn(car, is_human, false, a, int8_t(g_rd8(g + hit_rec::POINT)), ops);
    }
    const int32_t top = g_s32(sb + SB_TOP_SPEED);
    const int32_t k = top ? g_s16(mb + MB_SAVED_FORWARD) * 4 / top : 0;
    kx5_angles angles = {{0, 0, int16_t(g_s16(g + hit_rec::DIRECTION))}};
    kx5_matrix r;
    kx5_build_matrix(&angles, &r);
    const auto add_row = [&](const kx5_matrix& m, kx5_vector v) {
        kx5_vector out;
        kx5_mat_vec_mul_row(&m, &v, &out);
        for (uint32_t a = 0; a < 3; a++)
            g_wr32(mb + car_motion::POSITION + 4 * a, uint32_t(g_s32(mb + car_motion::POSITION + 4 * a) + out.v[a]));
    };
    add_row(r, {{0, -(g_s16(g + hit_rec::DEPTH) + k + 2), 0}});
    const int32_t k2 = k + 2;
    const uint8_t point = g_rd8(g + hit_rec::POINT);
    kx5_vector nudge{};
    int32_t p[3];
    const auto at_wheel = [&](int j) {
        const uint32_t w = wheel(car, is_human, j);
        p[0] = g_s32(w + 60);
        p[1] = g_s32(w + 64);
        p[2] = g_s16(sb + SB_RIDE) + g_s32(w + 68);
        return g_rd8(w + 7) != 0;
    };
    switch (point) {
    case 0:
        nudge.v[0] = at_wheel(0) ? -k2 : k2;
        break;
    case 1:
        nudge.v[0] = at_wheel(1) ? k2 : -k2;
        break;
    case 2:
        nudge.v[0] = at_wheel(3) ? k2 : -k2;
        break;
    case 3:
        nudge.v[0] = at_wheel(2) ? -k2 : k2;
        break;
    case 4: {
        const uint32_t w0 = wheel(car, is_human, 0), w1 = wheel(car, is_human, 1);
        for (uint32_t a = 0; a < 3; a++)
            p[a] = (g_s32(w0 + 60 + 4 * a) + g_s32(w1 + 60 + 4 * a)) / 2;
        p[2] += g_s16(sb + SB_RIDE);
        break;
    }
    default:
        // A roof or car-against-car point has no wheel: the spark goes to the car's own x and y.
        nudge.v[1] = -2 * k2;
        p[0] = g_s32(mb + car_motion::POSITION);
        p[1] = g_s32(mb + car_motion::POSITION + 4);
        p[2] = g_s32(mb + car_motion::POSITION + 8) + g_s16(sb + SB_ROOF);
        if (g_rd8(ctl + CTL_AIRBORNE)) {
            for (int j = 0; j < 4; j++)
                g_wr16(wheel(car, is_human, j) + 20, uint16_t(-640 / std::max(ticks(), 1)));
            g_wr16(mb + MB_SPEED, uint16_t(g_s16(mb + MB_SPEED) / 2));
        }
        break;
    }
    const int32_t speed = std::abs(int32_t(g_s16(mb + MB_SPEED)));
    const int32_t larger = std::max(speed, top);
    g_wr16(cb + car_contact::IMPACT, uint16_t(larger ? speed * 99 / larger : 0));
    kx5_matrix body;
    for (uint32_t i = 0; i < 9; i++)
        body.m[i] = g_s32(mb + car_motion::BODY_MATRIX + 4 * i);
    add_row(body, nudge);
    if (g_s16(mb + MB_SAVED_FORWARD) > ticks() * 380 / 100 * 32)
        ops->sparks(ops->user, p);
}

void car_hit_recover(uint32_t car, bool is_human, const hit_recover_ops* ops)
{
    const uint32_t cb = car_block_at(car, is_human, CAR_CONTACT), g = merged(cb);
    const uint32_t mb = car_block_at(car, is_human, CAR_MOTION), sb = car_block_at(car, is_human, CAR_STATS);
    const uint32_t ctl = car_block_at(car, is_human, CAR_CONTROLS), probes = car_block_at(car, is_human, CAR_PROBES);
    const int32_t t = ticks();
    if (g_s16(cb + car_contact::TIMER) != 0) {
        const int16_t force = g_s16(cb + car_contact::KNOCK_FORCE);
        const bool soft = g_rd8(cb + car_contact::SOFT_PUSH) != 0;
        int32_t d = t * force * 7 / 100;
        bool slide = true;
        if (d == 0) {
            if (force != 0 || (soft && g_s16(cb + car_contact::PUSH_AGE) < 10))
                d = 2;
            else
                slide = false;
        }
        if (slide) {
            int32_t x, y;
            if (soft) {
                const uint32_t e = ops->pair_vectors + 180 * uint32_t(g_s16(cb + car_contact::KNOCK_SLOT)) +
                                   12 * uint32_t(g_s16(car + (is_human ? car_field::OBJECT_SLOT : car_field::AI_OBJECT_SLOT)));
                x = g_s32(e);
                y = g_s32(e + 4);
            } else {
                x = g_s32(g + hit_rec::PUSH);
                y = g_s32(g + hit_rec::PUSH + 4);
            }
            const int32_t mx = g_s32(probes + 12), my = g_s32(probes + 16);
            int32_t dx = int32_t(int64_t(x) * d / 4095), dy = int32_t(int64_t(y) * d / 4095);
            const int32_t nx = dx + mx, ny = dy + my, cap = t * 2660 / 100;
            if (nx > cap) {
                dx = cap - mx;
                d = cap;
            } else if (nx < -cap) {
                dx = -cap - mx;
                d = cap;
            }
            if (ny > cap) {
                dy = cap - my;
                d = cap;
            } else if (ny < -cap) {
                dy = -cap - my;
                d = cap;
            }
            g_wr32(mb + car_motion::POSITION, uint32_t(g_s32(mb + car_motion::POSITION) + dx));
            g_wr32(mb + car_motion::POSITION + 4, uint32_t(g_s32(mb + car_motion::POSITION + 4) + dy));
            g_wr16(cb + car_contact::KNOCK_FORCE, uint16_t(force - d));
            if (d > t * 760 / 100) {
                g_wr8(ctl + CTL_FREE, 1);
                g_wr32(mb + MB_TRAVEL_RATE, 0);
                g_wr32(mb + MB_TRAVEL, uint32_t(kx5_atan2(nx, ny == 0 ? 1 : ny)));
            } else if (!g_rd8(ctl + CTL_FREE)) {
                g_wr16(cb + car_contact::KNOCK_FORCE, 0);
            }
            const int32_t at[3] = {g_s32(mb + car_motion::POSITION), g_s32(mb + car_motion::POSITION + 4),
                                   g_s32(mb + car_motion::POSITION + 8) + d / 2};
            const int32_t rise = ops->ground(ops->user, at) - g_s32(mb + car_motion::POSITION + 8);
            if (rise > 0) {
                g_wr32(mb + car_motion::POSITION + 8, uint32_t(g_s32(mb + car_motion::POSITION + 8) + rise));
                for (int j = 0; j < 4; j++)
                    g_wr32(wheel(car, is_human, j) + 68, uint32_t(g_s32(wheel(car, is_human, j) + 68) + rise));
            }
        }
        bool ended = false;
        if (is_human && g_rd8(ctl + CTL_SLOW)) {
            if (g_s16(cb + car_contact::TIMER) <= 119) {
                g_wr8(cb + car_contact::SLOW_TURN, 0);
                g_wr16(cb + car_contact::TIMER, 0);
                g_wr8(cb + car_contact::HIT, 0);
                ended = true;
            } else {
                g_wr16(mb + MB_RATE, 0);
            }
        }
        if (!ended) {
            const int32_t heading = g_s32(mb + MB_HEADING), target = g_s16(cb + car_contact::TURN_TARGET);
            if (g_rd8(cb + car_contact::SLOW_TURN)) {
                g_wr32(mb + MB_HEADING, uint32_t(kx5_angle_interp(heading, target, 9)));
            } else if (g_rd8(cb + car_contact::TURN_SET)) {
                const int32_t a = std::abs(kx5_angle_wrapped(g_s32(mb + MB_TRAVEL) - heading));
                const int32_t rate = g_rd8(cb + car_contact::SOFT_PUSH) ? (a <= 1251 ? 5 : a <= 1649 ? 3 : 1)
                                                                        : (a <= 340 ? 9 : a <= 567 ? 5 : a <= 909 ? 3 : 1);
                g_wr32(mb + MB_HEADING, uint32_t(kx5_angle_interp(heading, target, rate)));
            }
            const int16_t timer = int16_t(g_s16(cb + car_contact::TIMER) - t);
            g_wr16(cb + car_contact::TIMER, uint16_t(timer));
            const bool still = !g_rd8(cb + car_contact::SOFT_PUSH) && g_s16(cb + car_contact::KNOCK_FORCE) == 0 &&
                               (std::abs(int32_t(g_s16(mb + MB_SPEED))) < g_s32(sb + SB_LOW) ||
                                std::abs(g_s16(cb + car_contact::TURN_TARGET) - g_s32(mb + MB_HEADING)) <= 55);
            if (timer <= 0 || still) {
                g_wr8(cb + car_contact::SLOW_TURN, 0);
                g_wr16(cb + car_contact::TIMER, 0);
                g_wr8(cb + car_contact::HIT, 0);
            }
        }
    }
    if (g_s16(cb + car_contact::PUSH_AGE) <= 32000)
        g_wr16(cb + car_contact::PUSH_AGE, uint16_t(g_s16(cb + car_contact::PUSH_AGE) + t));
}
