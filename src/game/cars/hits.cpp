// Hit resolution: each taken hit slot is an event (pickup, target, fire, warp,
// a surface to ignore) or a physical hit that bounces the car off.
#include "game/cars/hits.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/guest/fields.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int16_t BOSS = 240, TYPE_224 = 224;

// The force of a bounce at speed v and contact angle b; 0 for a car without a top speed.
int32_t bounce_force(int32_t v, int32_t b, int32_t top)
{
    // The guard keeps the division below from dividing by zero. The product is taken in 64 bits,
    // and 4095 is divided out last so that less is lost to rounding. Callers pass the wrapped
    // turn, at most 2048 either way, so b / 4 stays within 512, an eighth of the 4096-unit circle.
    if (top == 0)
        return 0;
    const int64_t s = std::llabs(int64_t(v) * kx5_sin(b / 4)) * 6 / top;
    return int32_t(s / 4095);
}

// EVENT_DONE moves on to the next slot, PHYSICAL goes on to the bounce for this slot, and
// PASS_ENDS leaves the loop with no bounce.
enum slot_end { EVENT_DONE, PHYSICAL, PASS_ENDS };

// One car's pass over its six hit slots.
struct resolver {
    // Members are initialised in the order they are declared: c has to stay ahead of cb, mb and
    // sb, and mb ahead of saved_travel, because each is built from the earlier one.
    car_record c;
    bool is_human, suppress;
    const hit_resolve_ops* ops;
    contact_block cb;
    motion_block mb;
    stats_block sb;
    int16_t type;
    int32_t saved_travel;
    int human_flag;
    bool first;

    resolver(uint32_t car, bool h, bool s, const hit_resolve_ops* o)
        : c{car, h}, is_human(h), suppress(s), ops(o), cb(c.contact()), mb(c.motion()), sb(c.stats()),
          type(int16_t(c.type())), saved_travel(mb.saved_travel_heading()), human_flag(h ? 1 : 0), first(true)
    {
    }
    void* user() const { return ops->user; }
    hit_slot slot_of(int i) const { return cb.slot(i); }
    hit_record record_of(int i) const { return cb.slot_record(i); }
    bool taken(int i) const { return slot_of(i).state() != 0; }
    void free_slot(int i) const { slot_of(i).state() = 0; }
    // An event took the slot: its record is marked as handled elsewhere, and
    // only the first event of the pass acts.
    void handled(int i)
    {
        // With solid at 0 and handled_elsewhere at 1, car_hits_gather passes over this record, so
        // an event does not push the car.
        record_of(i).solid() = 0;
        record_of(i).handled_elsewhere() = 1;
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
    // The reserve matters only while the burn-limit switch is on: then a reserve of 49 may burn
    // and one of 50 may not.
    const control_bytes ctl = c.controls();
    const weapon_block wb = c.weapons();
    const bool may_burn = ctl.shielded() == 0 && (c.inputs().burn_limit_switch() == 0 || wb.reserve() <= 49);
    if (first && ctl.burning() == 0 && may_burn) {
        ctl.burning() = 1;
        sb.burn_time() = 0;
        wb.burn_sprite() = ops->effect(user(), mb.position().address());
    }
}

// What the slot's code makes of the hit: an event (a surface to ignore, a
// special, fire, a target, a pickup) handled here, or a physical hit.
slot_end resolver::event(int i, int32_t code, int32_t param)
{
    const uint32_t car = c.at;
    if (code == 3002) {
        free_slot(i);
        // An ignored surface also uses up the pass's first event: if slot 0 is on this code, a
        // pickup in slot 1 is still freed and marked but has no effect.
        handled(i);
    } else if (code >= 401 && code <= 480) {
        free_slot(i);
        if (!suppress && first)
            ops->special(user(), car, human_flag, code, param);
        handled(i);
    } else if (code == 666) {
        free_slot(i);
        // catch_fire tests first, which handled() clears, so it has to run before handled().
        catch_fire();
        handled(i);
    } else if (code >= 694 && code <= 697) {
        // A target counts for a human car only when all four records are marked
        // (a type 224 car at once), for a computer car with any of them.
        int marked = 0;
        // The slot marks its own record only after this count, and that same step clears first.
        // The event can therefore act only on marks that were there before this pass's first
        // event, not on marks made during the pass. Unlike the other event codes, this one leaves
        // the slot taken.
        for (int k = 0; k < 4; k++)
            marked += record_of(k).handled_elsewhere() != 0;
        const bool ready = is_human ? (marked == 4 || type == TYPE_224) : marked > 0;
        if (first && ready) {
            ops->event(user(), code - 694, car, human_flag);
            for (int k = 0; k < 4; k++)
                record_of(k).handled_elsewhere() = 0;
        }
        handled(i);
    } else if (code == 500 || code == 520) {
        free_slot(i);
        if (first)
            ops->pickup(user(), code, param, 1);
        handled(i);
    } else if (code == 3600) {
        // This surface is a wall for human cars only. A computer car, the boss type included, goes
        // past it as an ignored event, because this test comes before the boss test.
        if (is_human) {
            record_of(i).handled_elsewhere() = 0;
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
    // The slot states are read afresh for each slot, and slots freed earlier in the pass no longer
    // count. Freeing slot 0 therefore changes what slots 1 to 5 find here.
    const bool all = taken(0) && taken(1) && taken(2) && taken(3);
    const int turn = taken(0) && taken(2) ? 1024 : taken(1) && taken(3) ? -1024 : 0;
    if (all) {
        // A non-zero answer from check refuses the event, but the slot is freed and marked as
        // handled all the same.
        if (!ops->check(user(), code))
            ops->event(user(), 2, c.at, 0);
        free_slot(i);
        cb.frames_since_hit() = 0;
        handled(i);
        return EVENT_DONE;
    }
    if (turn) {
        if (!ops->check(user(), code)) {
            ops->set_state(user(), c.at, 0, 4, 1);
            // The new travel is a quarter turn (1024 of 4096) to one side of the heading.
            // bounce_geometry still works from saved_travel, read when the pass began, so this
            // change does not affect the bounce that follows.
            mb.travel_heading() = kx5_angle_wrapped(mb.heading() + turn);
        }
        cb.frames_since_hit() = 0;
        return PHYSICAL;
    }
    if (i == 5) {
        free_slot(i);
        cb.frames_since_hit() = 0;
        record_of(i).solid() = 0;
        record_of(i).handled_elsewhere() = 1;
        return PASS_ENDS;
    }
    cb.frames_since_hit() = 0;
    return PHYSICAL;
}

// The hit's direction (from the push, or the car's own travel when the point
// lies inside the car; slot 5 the travel mirrored) and the turn it gives,
// written to the record with the push; *inside: the point lay inside.
int32_t resolver::bounce_geometry(int i, bool* inside) const
{
    const hit_slot slot = slot_of(i);
    const hit_record rec = record_of(i);
    rec.handled_elsewhere() = 0;
    const int32_t x = slot.normal()[0], z = slot.normal()[2];
    int32_t y = slot.normal()[1];
    // A y of 0 becomes 1, in the slot as well, so that the arctangent does not get two zeros and
    // the stored push has a y part.
    if (y == 0) {
        y = 1;
        slot.normal()[1] = 1;
    }
    int32_t a = kx5_atan2(x, y);
    *inside = z < 0 && int64_t(z) * z > int64_t(x) * x + int64_t(y) * y;
    // Inside means the push points down more than sideways: (300, 400, -600) qualifies, as 360000
    // is more than 90000 + 160000. Such a push says little about the horizontal direction, so the
    // travel stands in for it. Slot 5 overrides either choice.
    if (*inside)
        a = saved_travel;
    if (i == 5)
        a = 2048 - saved_travel;
    a = kx5_angle_wrapped(a);
    rec.direction() = int16_t(a);
    // This gives a mirror reflection. Travel straight along the direction (rel 0) gives b = 2048,
    // a half turn; travel across it (rel 1024) gives 0; rel 512 gives 1024. A car that was moving
    // backwards has its travel turned half round first. Doubling can leave the range, so the
    // result is wrapped: rel -1500 gives 5048, which becomes 952.
    int32_t rel = saved_travel - a;
    if (mb.previous_velocity()[1] < 0)
        rel += 2048;
    rel = kx5_angle_wrapped(rel);
    const int32_t b = kx5_angle_wrapped((1024 - rel) * 2);
    // The slot number becomes the hit point, which car_hit_push later uses to choose the wheel and
    // the nudge.
    rec.point() = int8_t(i);
    rec.turn() = int16_t(b);
    rec.push()[0] = x;
    rec.push()[1] = y;
    rec.push()[2] = z;
    rec.depth() = int16_t(slot.depth());
    return b;
}

// An object that is not a wall (kind below 6000 and not 9) is the object
// hit's to handle: true then. *kind: the object's kind, 0 without one.
bool resolver::object_takes(int i, bool inside, int32_t* kind) const
{
    const uint32_t object = slot_of(i).object();
    if (!object)
        return false;
    *kind = int32_t(ops->entity_type(user(), object));
    if (*kind > 5999 || *kind == 9)
        return false;
    const hit_record rec = record_of(i);
    rec.valid() = 0;
    rec.solid() = 0;
    // hit_entity stands first in the condition so that it runs even when the point lies inside.
    // The slot is freed if it answers non-zero or the point was inside, and otherwise stays taken.
    if (ops->hit_entity(user(), c.at, human_flag, i) || inside)
        free_slot(i);
    return true;
}

// A wall bounces the car back: the push reversed, a force from the speed and
// the turn, and damage for a hit hard enough (a human car's only above a speed).
void resolver::wall_bounce(int i, int32_t kind, int32_t code, int32_t param, int32_t turn) const
{
    const hit_record rec = record_of(i);
    rec.valid() = 1;
    rec.solid() = 1;
    rec.force() = 0;
    // bounce_geometry stored the push as it came from the slot, so this has to run after it, and
    // once per hit. Negating in unsigned arithmetic avoids signed overflow on the lowest 32-bit
    // value.
    for (size_t k = 0; k < 3; k++)
        rec.push()[k] = int32_t(uint32_t(0) - uint32_t(int32_t(rec.push()[k])));
    const int32_t v = std::abs(int32_t(mb.speed()));
    const int32_t ticks = int32_t(kx5_frame_ticks60());
    const int32_t weight = sb.follow_damping(), top = sb.top_speed_tick();
    const uint32_t travel_angles = mb.travel_angles().address();
    if (is_human) {
        // The threshold grows with the frame's ticks, and the division truncates before the
        // scaling by 32: 1 tick gives 7 * 32 = 224, and 2 ticks give 15 * 32 = 480.
        if (v > ticks * 760 / 100 * 32) {
            const int32_t f = bounce_force(v, turn, top);
            rec.force() = int16_t(f);
            // The test for more than 32 means the damage sent is at least 1. A force of 4 and a
            // weight of 30 give 120, so 3 is sent.
            const int32_t d = f * weight;
            if (d > 32)
                ops->wall_damage(user(), kind, code, param, d / 33, travel_angles);
        }
    } else if (v != 0) {
        const int32_t f = bounce_force(v, turn, top);
        rec.force() = int16_t(f);
        // A computer car has no speed threshold, and 4 is added to its damage: a force of 4 and a
        // weight of 30 give 3 + 4 = 7. The pickup call gets the same amount.
        const int32_t j = f * weight / 33 + 4;
        ops->pickup(user(), code, param, j);
        if (j > 0)
            ops->wall_damage(user(), kind, code, param, j, travel_angles);
    }
}

} // namespace

// Works through the six slots in order. Each is first offered to event(); what remains physical
// gets its direction and turn, then goes either to the object it hit or to the wall bounce. The
// records this leaves are what car_hits_gather merges, so it has to run before that.
void car_hits_resolve(uint32_t car, bool is_human, bool suppress, const hit_resolve_ops* ops)
{
    resolver r(car, is_human, suppress, ops);
    for (int i = 0; i < 6; i++) {
        if (!r.taken(i))
            continue;
        const hit_slot slot = r.slot_of(i);
        const int32_t code = slot.code(), param = slot.parameter();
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
        // The slot is freed last because the steps above still read it. car_hits_gather passes
        // over free slots, so a wall hit with its point inside does its damage here but is not
        // merged into the car's push.
        if (inside)
            r.free_slot(i);
    }
}

namespace {

int32_t ticks()
{
    return int32_t(kx5_frame_ticks60());
}
int16_t wrap16(int32_t a)
{
    // Cutting to 16 bits before wrapping does no harm, as 65536 is exactly 16 full turns of 4096.
    int16_t v = int16_t(a);
    kx5_angle_wrap16(&v);
    return v;
}
int16_t angle_average(int16_t a, int16_t b)
{
    return int16_t(std::abs(a - b) <= 2048 ? (a + b) / 2 : (b - a) / 2);
}
void copy(hit_record to, hit_record from)
{
    g_move(to.address(), from.address(), hit_record::size);
}
// side is 1 or -1 and picks the way the car rolls. It lands on its travel heading and settles a
// quarter turn to that side: travel 300 with side -1 settles at -724.
void start_roll(const car_record& c, int32_t travel, int side)
{
    const motion_block mb = c.motion();
    c.controls().rolling() = 1;
    mb.landing_heading() = int16_t(travel);
    c.stats().roll_count() = 0;
    mb.rates()[1] = int16_t(side);
    mb.settle_heading() = int16_t(travel + 1024 * side);
}

} // namespace

void car_collision_points(uint32_t car, bool is_human, uint32_t body)
{
    const stats_block sb = car_record{car, is_human}.stats();
    const int16_t w = int16_t(-sb.track_width() / 2), f = sb.front_axle(), r = sb.rear_axle();
    const int16_t b = int16_t(24 - sb.ride_height()), t = sb.roof_height();
    // The order matters, because car_hit_push reads points by number: 0 to 3 are the corners going
    // round the car, 4 is the front middle low down, and 5 the front middle at roof height.
    const int16_t points[6][3] = {{w, f, b}, {int16_t(-w), f, b}, {int16_t(-w), r, b}, {w, r, b}, {0, f, b}, {0, f, t}};
    const scene_object o(body);
    o.contact_count() = 6;
    for (uint32_t i = 0; i < 6; i++)
        for (uint32_t a = 0; a < 3; a++)
            o.contact_point(i).xyz()[a] = points[i][a];
}

// Folds the solid slot records into the one merged record that car_hit_push acts on. Contacts with
// other cars are looked at only when no solid hit was merged. Either way it updates the hit flag,
// and it restarts or advances the count of frames since the last hit.
void car_hits_gather(uint32_t car, bool is_human, int32_t points, const hit_apply_ops* ops)
{
    const car_record c{car, is_human};
    const contact_block cb = c.contact();
    const hit_record g = cb.merged();
    const motion_block mb = c.motion();
    g.valid() = 0;
    const auto count_free = [&] { cb.frames_since_hit() += 1; };
    if (points < 1) {
        cb.hit() = 0;
        count_free();
        return;
    }
    bool taken = false, any = false;
    for (int i = 0; i < points && i < 6; i++) {
        const hit_record r = cb.slot_record(i);
        if (cb.slot(i).state() == 0 || r.handled_elsewhere() || !r.solid())
            continue;
        if (!any || g.handled_elsewhere()) {
            copy(g, r);
            g.valid() = 1;
            taken = true;
        } else if (!g.solid()) {
            ops->pass(ops->user, g.address(), r.address());
            copy(g, r);
            taken = g.valid() != 0;
        } else {
            // The highest point number and the greatest depth win. The other values are running
            // halves, so later slots weigh more: forces 10, 2 and 2 give 6 and then 4, where a
            // plain mean would give 4.67.
            g.point() = std::max(int8_t(g.point()), int8_t(r.point()));
            g.force() = int16_t((g.force() + r.force()) / 2);
            g.speed() = int16_t((g.speed() + r.speed()) / 2);
            g.heading() = angle_average(g.heading(), r.heading());
            g.turn() = angle_average(g.turn(), r.turn());
            g.depth() = std::max(int16_t(g.depth()), int16_t(r.depth()));
            for (size_t k = 0; k < 3; k++)
                g.push()[k] = i32((int64_t(g.push()[k]) + r.push()[k]) / 2);
        }
        any = true;
    }
    if (taken) {
        // The summed speed sets the two crash values. Below 1000, a is 99 and b climbs from 50 to
        // 98; from 1000 to 1999, a climbs from 75 to 98 and b is 99; from 2000 up both are 99.
        int32_t s = 0;
        for (size_t k = 0; k < 3; k++)
            s += std::abs(int32_t(mb.previous_velocity()[k]));
        const int32_t a = s >= 1000 && s <= 1999 ? s * 48 / 2000 + 51 : 99;
        const int32_t b = s < 1000 ? s * 49 / 1000 + 50 : 99;
        ops->crash(ops->user, mb.position().address(), c.controls().wrecked() == 0, a, b);
        if (g.valid() && !g.handled_elsewhere()) {
            cb.hit() = g.valid();
            cb.frames_since_hit() = 0;
            return;
        }
    }
    if (cb.contact_record(0).valid())
        ops->contacts(ops->user, car, is_human ? 1 : 0);
    // Read only after the contacts call, which may have filled the merged record as car_contacts
    // does.
    cb.hit() = g.valid();
    if (g.valid())
        cb.frames_since_hit() = 0;
    else
        count_free();
}

// Merges the car-against-car contact records into the merged record. They are packed from the
// front, so the first one that is not valid ends the list. A solid merged hit keeps its place and
// the contact is handed to the pass call.
void car_contacts(uint32_t car, bool is_human, int32_t points, const hit_contact_ops* ops)
{
    const car_record c{car, is_human};
    const contact_block cb = c.contact();
    const hit_record g = cb.merged();
    const motion_block mb = c.motion();
    const stats_block sb = c.stats();
    const control_bytes ctl = c.controls();
    for (int k = 0; k < points && k < 6; k++) {
        const hit_record q = cb.contact_record(k);
        if (q.valid() == 0)
            return;
        if (!g.valid() || g.handled_elsewhere()) {
            copy(g, q);
            // The knock-back force and the other car's slot go to the block's own words.
            g_move(cb.knock_force().address(), g.knock_force().address(), 4);
            bool other_human = false;
            const uint32_t other = ops->car_by_slot(ops->user, g.other_slot(), &other_human);
            if (!other)
                continue;
            const car_record o{other, other_human};
            const int32_t d = kx5_angle_wrapped(mb.heading() - o.motion().heading());
            // The car is thrown into a roll when it is moving faster than its reverse limit, is
            // lighter than the other car with a weight of at most 29, and the two headings differ
            // by at least 1480, about 130 degrees, so they met nearly head-on.
            if (mb.speed() > sb.reverse_limit_tick() && o.stats().follow_damping() > sb.follow_damping() &&
                sb.follow_damping() <= 29 && std::abs(d) >= 1480) {
                const int32_t travel = mb.travel_heading();
                ctl.heading_free() = 1;
                ctl.pitch_flip() = 1;
                mb.travel_rates()[2] = 0;
                const int32_t turn = g.turn() < 1 ? -170 : 170;
                g.heading() = int16_t(travel + turn);
                g.turn() = int16_t(turn);
                // This clears the force in the merged record only; the block's own copy was taken
                // above and keeps its value.
                g.knock_force() = 0;
                g.speed() = int16_t(sb.reverse_limit_tick());
                mb.landing_heading() = int16_t(travel);
                sb.roll_count() = 0;
                mb.rates()[1] = int16_t(d < 1 ? -1 : 1);
                mb.settle_heading() = int16_t(travel + (d < 1 ? -1024 : 1024));
                ops->set_state(ops->user, car, is_human ? 1 : 0, 10, 1);
            }
        } else if (!g.solid()) {
            // The merged record holds one contact, so of two soft ones the deeper is kept, and on
            // equal depth the earlier.
            if (q.depth() > g.depth())
                copy(g, q);
        } else {
            ops->pass(ops->user, q.address(), g.address());
        }
    }
}

// Turns a hit on one car into a solid hit on the receiver. The turn is the same reflection as in
// bounce_geometry, worked out from the receiver's own travel, and is also the return value. The
// receiver's heading less that turn picks slot record 0 to 3: a difference of -700 picks 3, and
// 1500 picks 1. The speed is raised to the hard-hit threshold if it is lower.
int32_t carsys_hit_pass(uint32_t source, uint32_t receiver, bool human)
{
    if (!receiver)
        return 0;
    const car_record c{receiver, human};
    const motion_block m2 = c.motion();
    const hit_record from(source);
    int32_t diff = m2.saved_travel_heading() - from.direction();
    if (m2.previous_velocity()[1] < 0)
        diff += 2048;
    diff = kx5_angle_wrapped(diff);
    const int32_t e1 = kx5_angle_wrapped(2048 - 2 * diff), h = kx5_angle_wrapped(m2.heading() - e1);
    const int n = h > 1024 ? 1 : h < -1024 ? 0 : h > 0 ? 2 : 3;
    const hit_record r = c.contact().slot_record(n);
    copy(r, from);
    r.point() = int8_t(n);
    r.solid() = 1;
    r.speed() = int16_t(std::max<int32_t>(m2.speed(), ticks() * 760 / 100 * 32));
    r.turn() = int16_t(e1);
    return e1;
}

// Turns the travel by delta, then sets the heading the body should swing to, a possible roll, the
// speed loss and the recovery timer. car_hit_recover carries out the swing over later frames. mode
// is the hit point, or -1 for a soft push.
void car_hit_turn(uint32_t car, bool is_human, bool roll_test, int32_t delta, int32_t mode, const hit_apply_ops* ops)
{
    const car_record c{car, is_human};
    const contact_block cb = c.contact();
    const hit_record g = cb.merged();
    const motion_block mb = c.motion();
    const stats_block sb = c.stats();
    const control_bytes ctl = c.controls();
    const input_bytes inp = c.inputs();
    if (!is_human)
        ai_car(car).unstick_request() = 1;
    mb.travel_heading() = kx5_angle_wrapped(mb.travel_heading() + delta);
    ctl.heading_free() = 1;
    mb.travel_rates()[2] = 0;
    const int32_t mag = std::abs(delta);
    ops->crash_state(ops->user, car, mag <= 226 ? 1 : mag <= 511 ? 2 : mag <= 1535 ? 3 : 5, is_human ? 1 : 0);
    // The unsigned cast makes -1 a huge number, so only the front points 0, 1 and 4 count as
    // short.
    const bool short_mode = uint32_t(mode) <= 1 || mode == 4;
    const bool slow = is_human && ctl.steered() && mb.speed() < ticks() * 570 / 100 * 32;
    const auto target = [&](int32_t v) {
        cb.turn_target() = wrap16(v);
        cb.turn_set() = 1;
    };
    const auto third_back = [&] {
        // Gives back a third of the turn just made and aims the body along the result: travel 1000
        // with delta 600 went to 1600 and comes back to 1400.
        mb.travel_heading() = int32_t(uint32_t(int32_t(mb.travel_heading())) - uint32_t(delta / 3));
        target(int16_t(mb.travel_heading()));
    };
    bool to_target;
    if (slow && short_mode) {
        cb.slow_turn() = 1;
        third_back();
        to_target = false;
    } else {
        cb.slow_turn() = 0;
        to_target = slow ? inp.reverse() != 0 : short_mode || inp.reverse();
    }
    if (to_target) {
        const int16_t travel = int16_t(mb.travel_heading());
        if (mag <= 681)
            third_back();
        else if (mag <= 1364)
            target(travel - delta / 2);
        else
            target(travel - 2048);
    }
    // Taken after the travel has had its final change, because the roll test needs the angle
    // between the body and the real direction of travel.
    const int32_t rel = kx5_angle_wrapped(mb.heading() - mb.travel_heading());
    // For a steered human car this replaces any target set above with one an eighth of a turn from
    // the present heading. The travel given back by third_back stays changed.
    if (is_human && ctl.steered()) {
        const bool same = (ctl.backward() != 0) == (inp.steer_left() != 0);
        target(mb.heading() + (same ? 512 : -512));
    }
    // Heavier cars need a harder hit: a weight of 30 gives a limit of 90 / 35 + 3 = 5, so the
    // force has to be 6 or more. The car rolls only when it travels sideways, between about 30 and
    // 150 degrees off its heading.
    if (roll_test && g.force() > sb.follow_damping() * 3 / 35 + 3) {
        const int32_t travel = mb.travel_heading();
        const int side = rel >= 342 && rel <= 1706 ? 1 : rel >= -1706 && rel <= -342 ? -1 : 0;
        if (side)
            start_roll(c, travel, side);
    }
    const int32_t speed = mb.speed();
    // A sharper turn costs more speed: a quarter up to 511, a third up to 1023, and half beyond.
    // Speed 800 with a delta of 600 drops to 534. Slower cars keep all of theirs.
    if (std::abs(speed) >= ticks() * 760 / 100 * 32)
        mb.speed() = int16_t(speed - speed / (mag <= 511 ? 4 : mag <= 1023 ? 3 : 2));
    // A timer already running is left alone, so repeated hits do not prolong the recovery.
    if (cb.timer() <= 0)
        cb.timer() = 180;
    if (g.solid())
        cb.knock_force() = 0;
}

// Applies the merged record to the car: the turn and damage first, then the shift out of the
// contact, a small nudge at the hit point, the impact strength and the sparks. It needs
// car_hits_gather to have filled the record.
void car_hit_push(uint32_t car, bool is_human, const hit_apply_ops* ops)
{
    const car_record c{car, is_human};
    const contact_block cb = c.contact();
    const hit_record g = cb.merged();
    const motion_block mb = c.motion();
    const stats_block sb = c.stats();
    if (!g.valid())
        return;
    if (g.handled_elsewhere()) {
        g.valid() = 0;
        return;
    }
    const uint32_t push = g.push().address();
    const int16_t number = c.number();
    const int h = is_human ? 1 : 0;
    if (!g.solid()) {
        cb.soft_push() = 1;
        mb.travel_heading() = g.heading();
        mb.speed() = g.speed();
        car_hit_turn(car, is_human, true, g.turn(), -1, ops);
        ops->damage(ops->user, number, h, g.force(), push, g.other_slot());
        // Set after car_hit_turn because that call may write a target of its own, which this one
        // has to replace.
        cb.turn_target() = wrap16(mb.heading() + g.heading_offset());
        cb.turn_set() = 1;
        // Harder pushes start younger and so slide longer in car_hit_recover: a force of 4 starts
        // at 20, and a force of 12 at 0.
        cb.push_age() = int16_t(30 - g.force() * 30 / 12);
    } else {
        cb.soft_push() = 0;
        int32_t a = g.turn();
        if (!is_human) {
            const ai_car ai(car);
            const int16_t bounces = int16_t(ai.stuck() + 1);
            ai.stuck() = bounces;
            if (bounces > 3)
                ai.giving_up() = 1;
            if (ai.reversing())
                ai.reverse_timer() = 30;
            // Limits a computer car's turn to about 150 degrees, in the record too, so a wall does
            // not send it straight back the way it came.
            a = std::clamp(a, -1706, 1706);
            g.turn() = int16_t(a);
        } else if (g.force() >= 1) {
            ops->damage(ops->user, number, h, g.force(), push, -1);
        }
        car_hit_turn(car, is_human, false, a, g.point(), ops);
    }
    const int32_t top = sb.top_speed_tick();
    // Adds up to about 4 units at top speed to the push, and takes some away when the car was
    // reversing: a velocity of 600 with a top speed of 800 gives 3.
    const int32_t k = top ? mb.previous_velocity()[1] * 4 / top : 0;
    kx5_angles angles = {{0, 0, g.direction()}};
    kx5_matrix r;
    kx5_build_matrix(&angles, &r);
    const auto add_row = [&](const kx5_matrix& m, kx5_vector v) {
        kx5_vector out;
        kx5_mat_vec_mul_row(&m, &v, &out);
        for (size_t a = 0; a < 3; a++)
            mb.position()[a] = int32_t(uint32_t(int32_t(mb.position()[a])) + uint32_t(out.v[a]));
    };
    add_row(r, {{0, -(g.depth() + k + 2), 0}});
    const int32_t k2 = k + 2;
    const uint8_t point = uint8_t(g.point());
    kx5_vector nudge{};
    int32_t p[3];
    // Besides telling whether the wheel has bottomed, which flips the nudge's sign, this fills p
    // with the spark position. Points 2 and 3 use wheels 3 and 2, since points run round the car
    // and wheels do not.
    const auto at_wheel = [&](int j) {
        const wheel_probe w = c.wheel(j);
        p[0] = w.x();
        p[1] = w.y();
        p[2] = sb.ride_height() + w.z();
        return w.bottomed() != 0;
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
        const wheel_probe w0 = c.wheel(0), w1 = c.wheel(1);
        for (size_t a = 0; a < 3; a++)
            p[a] = (w0.point()[a] + w1.point()[a]) / 2;
        p[2] += sb.ride_height();
        break;
    }
    default:
        // A roof or car-against-car point has no wheel: the spark goes to the car's own x and y.
        nudge.v[1] = -2 * k2;
        p[0] = mb.x();
        p[1] = mb.y();
        p[2] = mb.height() + sb.roof_height();
        if (c.controls().a_wheel_airborne()) {
            for (int j = 0; j < 4; j++)
                c.wheel(j).vertical_speed() = int16_t(-640 / std::max(ticks(), 1));
            mb.speed() = int16_t(mb.speed() / 2);
        }
        break;
    }
    const int32_t speed = std::abs(int32_t(mb.speed()));
    const int32_t larger = std::max(speed, top);
    // Dividing by the larger of speed and top speed keeps the impact within 99: 400 against a top
    // speed of 800 gives 49.
    cb.impact() = int16_t(larger ? speed * 99 / larger : 0);
    kx5_matrix body;
    for (size_t i = 0; i < 9; i++)
        body.m[i] = mb.body_matrix()[i];
    add_row(body, nudge);
    if (mb.previous_velocity()[1] > ticks() * 380 / 100 * 32)
        ops->sparks(ops->user, p);
}

// Runs the recovery while the timer is not 0: it slides the car by what is left of the knock
// force, lifts it onto the ground, swings the heading toward the target and ends early once the
// car has settled. The push age is counted whether or not the timer runs.
void car_hit_recover(uint32_t car, bool is_human, const hit_recover_ops* ops)
{
    const car_record c{car, is_human};
    const contact_block cb = c.contact();
    const hit_record g = cb.merged();
    const motion_block mb = c.motion();
    const stats_block sb = c.stats();
    const control_bytes ctl = c.controls();
    const probe_motion_block probes = c.probes().header();
    const int32_t t = ticks();
    if (cb.timer() != 0) {
        const int16_t force = cb.knock_force();
        const bool soft = cb.soft_push() != 0;
        // The slide step is 7 percent of the force per tick: 2 ticks at a force of 50 give 7. When
        // that truncates to 0, a remaining force or a young soft push still moves the car by 2.
        int32_t d = t * force * 7 / 100;
        bool slide = true;
        if (d == 0) {
            if (force != 0 || (soft && cb.push_age() < 10))
                d = 2;
            else
                slide = false;
        }
        if (slide) {
            int32_t x, y;
            if (soft) {
                // The car-pair table's unit vector, row the knock-back's source, column this car.
                const guest::array<int32_t, 3> e{ops->pair_vectors + 180 * uint32_t(int32_t(cb.knock_slot())) +
                                                 12 * uint32_t(int32_t(c.object_slot()))};
                x = e[0];
                y = e[1];
            } else {
                x = g.push()[0];
                y = g.push()[1];
            }
            // The cap applies to the knock and the car's own movement together. With 2 ticks it is
            // 53, so a movement of 30 and a knock of 40 leave only 23 for the knock. d becomes the
            // cap, so the whole cap is taken from the force.
            const int32_t mx = probes.movement()[0], my = probes.movement()[1];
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
            mb.x() = int32_t(uint32_t(int32_t(mb.x())) + uint32_t(dx));
            mb.y() = int32_t(uint32_t(int32_t(mb.y())) + uint32_t(dy));
            cb.knock_force() = int16_t(force - d);
            if (d > t * 760 / 100) {
                ctl.heading_free() = 1;
                mb.travel_rates()[2] = 0;
                mb.travel_heading() = kx5_atan2(nx, ny == 0 ? 1 : ny);
            } else if (!ctl.heading_free()) {
                cb.knock_force() = 0;
            }
            const int32_t at[3] = {mb.x(), mb.y(), mb.height() + d / 2};
            const int32_t rise = ops->ground(ops->user, at) - mb.height();
            // The car is only raised here, not lowered, and the wheels go up by the same amount to
            // keep their place under the body.
            if (rise > 0) {
                mb.height() = int32_t(uint32_t(int32_t(mb.height())) + uint32_t(rise));
                for (int j = 0; j < 4; j++)
                    c.wheel(j).z() = int32_t(uint32_t(int32_t(c.wheel(j).z())) + uint32_t(rise));
            }
        }
        bool ended = false;
        if (is_human && ctl.steered()) {
            // A steered human car gets control back once the timer is at 119 or less, 61 ticks
            // after a start at 180, and skips the heading swing in that frame.
            if (cb.timer() <= 119) {
                cb.slow_turn() = 0;
                cb.timer() = 0;
                cb.hit() = 0;
                ended = true;
            } else {
                mb.rates()[2] = 0;
            }
        }
        if (!ended) {
            const int32_t heading = mb.heading(), target = cb.turn_target();
            if (cb.slow_turn()) {
                mb.heading() = kx5_angle_interp(heading, target, 9);
            } else if (cb.turn_set()) {
                const int32_t a = std::abs(kx5_angle_wrapped(mb.travel_heading() - heading));
                const int32_t rate = cb.soft_push() ? (a <= 1251 ? 5 : a <= 1649 ? 3 : 1)
                                                    : (a <= 340 ? 9 : a <= 567 ? 5 : a <= 909 ? 3 : 1);
                mb.heading() = kx5_angle_interp(heading, target, rate);
            }
            const int16_t timer = int16_t(cb.timer() - t);
            cb.timer() = timer;
            // Tested after the heading has moved, so a swing that gets within 55 units of its
            // target ends the recovery in the same frame.
            const bool still = !cb.soft_push() && cb.knock_force() == 0 &&
                               (std::abs(int32_t(mb.speed())) < sb.acceleration() ||
                                std::abs(cb.turn_target() - mb.heading()) <= 55);
            if (timer <= 0 || still) {
                cb.slow_turn() = 0;
                cb.timer() = 0;
                cb.hit() = 0;
            }
        }
    }
    // Stopping the count above 32000 keeps the 16-bit age from overflowing to a negative value,
    // which would look like a fresh push.
    if (cb.push_age() <= 32000)
        cb.push_age() = int16_t(cb.push_age() + t);
}
