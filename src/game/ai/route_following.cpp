/*
 * Steers computer cars over a graph of route nodes. Results pass between the functions through the
 * car's record: choosing a node fills the next-segment fields, the speed step turns them into a
 * look-ahead and a speed, and advancing moves them into the current-segment fields. Those steps
 * must therefore run in that order, as the route step does. Other functions measure the car
 * against its segment or goal, count how long it has been stuck, or put it back on a node. In the
 * motion block x and y are the ground plane and height is separate, so y is paired with a node's
 * z.
 */
#include "game/ai/route_following.h"

#include "game/cars/ai_car.h"
#include "game/ai/car_start.h"
#include "game/ai/targeting.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace
{

// Arithmetic goes through unsigned so that an overflow wraps round instead of being undefined; the
// result is signed again before any division.
int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// Each square is at most 2^62, so their unsigned 64-bit sum cannot overflow.
int32_t length(int32_t dx, int32_t dz) { return int32_t(kx5_isqrt64(uint64_t(int64_t(dx) * dx) + uint64_t(int64_t(dz) * dz))); }
// A dz of 0 becomes 1, so the second argument of kx5_atan2 is never zero, even when both points
// coincide.
int32_t bearing(int32_t dx, int32_t dz) { return kx5_atan2(dx, dz ? dz : 1); }
int16_t wrap(int32_t a)
{
    int32_t v = a;
    kx5_angle_wrap32(&v);
    return int16_t(v);
}

// The car's record and the arena's route data, read with their bounds.
struct route {
    const ai_env* env;
    ai_car ai;
    // These initialisers run in declaration order: rec is built from ai, and the three blocks from
    // rec, so the members must keep this order.
    car_record rec = ai;
    motion_block mo = rec.motion();
    control_bytes controls = rec.controls();
    stats_block st = rec.stats();


    bool node_ok(int32_t n) const { return n >= 0 && uint32_t(n) < env->node_count; }
    route_graph_node node(int32_t n) const { return guest::element<route_graph_node>(env->nodes, n); }
    zone_routes zones() const { return zone_routes(env->zones); }
    // A bad node reads as coordinate 0, the same as a real node at the origin; a caller that must
    // tell them apart checks node_ok or the -1 from link first.
    int32_t nx(int32_t n) const { return node_ok(n) ? int32_t(node(n).x()) : 0; }
    int32_t nz(int32_t n) const { return node_ok(n) ? int32_t(node(n).z()) : 0; }
    int16_t ny(int32_t n) const { return node_ok(n) ? int16_t(node(n).y()) : 0; }
    // A count above four (or below 0) counts as no links.
    int links(int32_t n) const
    {
        if (!node_ok(n))
            return 0;
        const int8_t c = node(n).link_count();
        return c < 0 || c > route_graph_node::MAX_LINKS ? 0 : c;
    }
    // Link i of node n as stored (the game reads link[0] of a node without links), -1 when out of range.
    int32_t link(int32_t n, int i) const
    {
        if (!node_ok(n))
            return -1;
        // Only the node and the stored value are checked, not i: callers pass 0 or an index below
        // links(n).
        const int16_t l = node(n).links()[size_t(i)];
        return node_ok(l) ? l : -1;
    }
    int8_t link_class(int32_t n, int i) const
    {
        return node_ok(n) ? int8_t(node(n).link_classes()[size_t(i)]) : 0;
    }
    static bool zone_ok(int32_t z) { return z >= 0 && z < zone_routes::ZONES; }
    int32_t node_zone(int32_t n) const
    {
        if (!node_ok(n))
            return -1;
        const int8_t z = node(n).zone();
        return zone_ok(z) ? z : -1;
    }
    // An entry of a zone-to-zone table; `none` when either zone is out of range.
    static int8_t zone_pair(guest::array<int8_t, 1225> table, int32_t from, int32_t to, int8_t none)
    {
        if (!zone_ok(from) || !zone_ok(to))
            return none;
        // The table is stored row by row with the starting zone as the row: at 35 zones a row,
        // from 2 to 5 is entry 75.
        return table[size_t(from * zone_routes::ZONES + to)];
    }
    template <class T> static int32_t zone_byte(guest::array<T, 35> table, int32_t z)
    {
        return zone_ok(z) ? int32_t(table[size_t(z)]) : 0;
    }
    // Word w (x, z, floor height) of a zone's record.
    int32_t zone_record(int32_t z, int32_t w) const
    {
        // Three words per zone, so the floor height of zone 4 is word 14.
        return zone_ok(z) ? int32_t(zones().zone_records()[size_t(3 * z + w)]) : 0;
    }
    int32_t zone_floor(int32_t z) const { return zone_record(z, 2); }
    bool boss() const { return ai.type() == AI_BOSS_TYPE; }
};

// A segment's dx, dz, shape flags and reference point, from node a to node b.
void segment_shape(const route& r, int32_t a, int32_t b, guest::array<int32_t, 2> d, guest::array<uint8_t, 3> shape,
                   guest::array<int32_t, 2> ref)
{
    const int32_t dx = sub(r.nx(b), r.nx(a)), dz = sub(r.nz(b), r.nz(a));
    d[0] = dx;
    d[1] = dz;
    // Widened to 64 bits because abs of the smallest 32-bit value is undefined. A difference of 39
    // counts as straight, 40 does not.
    const bool flat_x = std::abs(int64_t(dx)) < 40, flat_z = std::abs(int64_t(dz)) < 40;
    shape[1] = flat_x;
    shape[2] = flat_z;
    // A straight segment writes only one reference word and leaves the other as it was.
    // ai_route_lateral_offset tests the flags in the same order, x first, and so reads just the
    // word written here; a segment flat both ways is treated as flat in x.
    if (flat_x) {
        shape[0] = 0;
        ref[0] = r.nx(a);
    } else if (flat_z) {
        shape[0] = 0;
        ref[1] = r.nz(a);
    } else {
        shape[0] = 1;
        ref[0] = add(r.nx(a), dx / 2);
        ref[1] = add(r.nz(a), dz / 2);
    }
}

// (0, a, 0) turned by the heading angle, added to the point.
void add_turned(int32_t* x, int32_t* z, int32_t a, int32_t angle)
{
    // The distance sits in the second component, the forward axis, so a negative one moves the
    // point backwards along the heading. The angle is cut to 16 bits.
    const kx5_angles angles{{0, 0, int16_t(angle)}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    const kx5_vector v{{0, a, 0}};
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &v, &out);
    *x = add(*x, out.v[0]);
    *z = add(*z, out.v[1]);
}

// A point ahead of the target along its heading, farther the faster it closes.
void aim_ahead(const route& r, const ai_target_ref& t, int8_t mode, int32_t* ax, int32_t* az)
{
    const int32_t distance = r.ai.target_distance();
    // For example, a target 1000 away, inside the last range step, at speed 50 with top speed 100
    // gives 500 + 50 * 1600 / 100 = 1300. Outside that range, or in another mode, the 500 stands
    // alone.
    int32_t look = distance / 2;
    if ((mode == 0 || mode == 1) && distance < r.ai.range_steps()[4]) {
        const int32_t speed = t.motion().speed();
        // Dividing by the larger of the two keeps the speed share of a target driving forward at
        // 1600 or less, even when it exceeds its rated top speed.
        const int32_t top = std::max(speed, int32_t(t.stats().top_speed_tick()));
        if (top != 0)
            look = add(look, mul(std::abs(speed), 1600) / top);
    }
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = t.motion().body_matrix()[i];
    const kx5_vector v{{0, look, 0}};
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &v, &out);
    *ax = add(t.motion().x(), out.v[0]);
    *az = add(t.motion().y(), out.v[1]);
}

// Shared ending of every choice. It measures the segment from the current node to the next and
// stores what the speed and advance steps read later; the size of the turn is returned and becomes
// the result of ai_choose_next_node.
int32_t choose_tail(const route& r, int32_t next)
{
    const int32_t cur = r.ai.current_node();
    const int32_t dx = sub(r.nx(next), r.nx(cur)), dz = sub(r.nz(next), r.nz(cur));
    r.ai.next_length() = length(dx, dz);
    const int32_t next_bearing = bearing(dx, dz);
    r.ai.next_bearing() = next_bearing;
    int32_t px = r.nx(next), pz = r.nz(next);
    const int32_t lane = r.ai.lane_offset();
    // The lane shift moves only the point to drive to; length and bearing above stay those of the
    // bare nodes. With both flags set the two shifts cancel.
    if (r.ai.lane_side()[1]) {
        px = add(px, lane);
        pz = add(pz, lane);
    }
    if (r.ai.lane_side()[0]) {
        px = sub(px, lane);
        pz = sub(pz, lane);
    }
    r.ai.next_point()[0] = px;
    r.ai.next_point()[1] = pz;
    // The difference is wrapped before its size is taken, so two bearings on either side of the
    // wrap point do not look like a huge turn.
    const int16_t turn = wrap(int16_t(next_bearing) - r.ai.current_bearing());
    r.ai.turn() = turn;
    r.ai.sharp_turn() = std::abs(turn) > 1592;
    return std::abs(turn);
}

// Roam: a random link other than the previous node; the first link when every link is.
int32_t roam_pick(const route& r, int32_t cur, int* pick)
{
    const int count = r.links(cur);
    const int32_t prev = r.ai.previous_node();
    // This pass guarantees that the random loop below ends: it draws until a link qualifies, so at
    // least one must exist.
    bool any = false;
    for (int i = 0; i < count; i++)
        any = any || (r.link(cur, i) >= 0 && r.link(cur, i) != prev);
    if (count < 2 || !any) {
        *pick = 0;
        // May be -1 when even link 0 is unusable; the caller then stays on the current node.
        return r.link(cur, 0);
    }
    for (;;) {
        const int i = kx5_rand() % count;
        if (r.link(cur, i) >= 0 && r.link(cur, i) != prev) {
            *pick = i;
            return r.link(cur, i);
        }
    }
}

} // namespace

// Scans the nodes of one zone and keeps the smallest sum of x, z and height differences. Ties go
// to the lower node number. A zone that is out of range or has no nodes gives node 0, which the
// caller cannot tell from a real match.
int32_t ai_nearest_node_at(const ai_env* env, int32_t x, int32_t z, int32_t y, int32_t zone)
{
    // The car address is 0 because only the node helpers are used here, and they read through env.
    const route r{env, ai_car(0)};
    // In event 8, zones 4 to 7 are searched as zone 24.
    if (env->event == 8 && zone >= 4 && zone <= 7)
        zone = 24;
    int64_t best = -1;
    int32_t found = 0;
    for (uint32_t n = 0; n < env->node_count && route::zone_ok(zone); n++) {
        if (r.node_zone(int32_t(n)) != zone)
            continue;
        const int64_t d = std::llabs(int64_t(x) - r.nx(int32_t(n))) + std::llabs(int64_t(z) - r.nz(int32_t(n))) +
                          std::llabs(int64_t(y) - r.ny(int32_t(n)));
        if (best < 0 || d < best) {
            best = d;
            found = int32_t(n);
        }
    }
    return found;
}

int32_t ai_nearest_node(uint32_t car, const ai_env* env)
{
    const route r{env, ai_car(car)};
    // The zone comes from the car's wheels, not from its current node, so the search still works
    // for a car that has left its route.
    return ai_nearest_node_at(env, r.mo.x(), r.mo.y(), r.mo.height(), r.ai.wheel_zone());
}

// Works in two stages: first it settles an aim point from the forced node, the gateway towards the
// target's zone or the target itself, then it takes the link of the current node that lies best
// for that point. A given node or roam mode skips both stages. Every path ends in choose_tail.
int32_t ai_choose_next_node(uint32_t car, int32_t node, const ai_env* env)
{
    const route r{env, ai_car(car)};
    // A given node is taken as it is, with link class 0, whether or not the current node links to
    // it; -1 asks for a free choice.
    if (node != -1) {
        r.ai.next_node() = node;
        r.ai.next_class() = 0;
        return choose_tail(r, node);
    }
    const int32_t cur = r.ai.current_node();
    const int8_t mode = r.ai.mode();
    if (mode == 3) {
        int pick = 0;
        const int32_t next = roam_pick(r, cur, &pick);
        // With no usable link the car's next node is its current one, a segment of length zero.
        const int32_t chosen = next >= 0 ? next : cur;
        r.ai.next_node() = chosen;
        r.ai.next_class() = next >= 0 ? r.link_class(cur, pick) : 0;
        return choose_tail(r, chosen);
    }

    const ai_target_ref t = ai_target_of(env, car);
    const int32_t tz = t.zone();
    const int32_t h = r.node_zone(cur);
    // Gateway node and following zone on the way from the current node's zone to the target's.
    // Both are -1 when either zone is out of range, which the code below treats as no way by
    // zones.
    const int32_t g = r.zone_pair(r.zones().gateways(), h, tz, -1);
    const int32_t next_zone = r.zone_pair(r.zones().next_zones(), h, tz, -1);
    int32_t ax = 0, az = 0;
    int32_t restrict_zone = -1;
    int32_t heading_for = -1;
    bool forced = false;

    const int32_t f = r.ai.forced_node();
    bool aimed = false;
    // A forced node holds only while the table still names it for this pair of zones. Once car or
    // target has changed zone so that the entry differs, the forced route is dropped and the
    // normal aim below applies. Node 0 cannot be forced, since 0 is the table's value for none.
    if (r.ai.forced_route() && f > 0) {
        if (f == r.zone_pair(r.zones().forced_nodes(), h, tz, 0)) {
            const int32_t fz = r.node_zone(f);
            // If the node lies in another zone and the target does too, it is approached like a
            // gateway; otherwise it becomes the aim point itself.
            if (fz != h && tz != h) {
                heading_for = f;
                forced = true;
            } else {
                r.ai.zone_routing() = 0;
                ax = r.nx(f);
                az = r.nz(f);
                aimed = true;
            }
        } else {
            r.ai.forced_route() = 0;
        }
    }
    if (!aimed && heading_for < 0) {
        if (tz == h) {
            r.ai.zone_routing() = 0;
            aim_ahead(r, t, mode, &ax, &az);
        } else if (g >= 0) {
            heading_for = g;
        } else {
            r.ai.zone_routing() = 0;
            // After this warp call the function carries on and still chooses a node by the
            // target's position.
            if (r.boss() && tz > 4 && h <= 3 && (cur == 66 || cur == 68 || cur == 70 || cur == 72))
                env->warp(env->user, 1, car);
            aim_ahead(r, t, mode, &ax, &az);
        }
    }
    if (heading_for >= 0) {
        const int32_t l = heading_for;
        r.ai.zone_routing() = 1;
        // The opposite case to the warp above: the boss is on node 0 and the target in zone 3 or
        // lower. Zone routing, switched on just before, is switched off again.
        if (r.boss() && tz <= 3 && h > 3 && cur == 0) {
            env->warp(env->user, 2, car);
            r.ai.zone_routing() = 0;
            if (forced) {
                ax = r.nx(l);
                az = r.nz(l);
            } else {
                aim_ahead(r, t, mode, &ax, &az);
            }
        } else if (mode == 0 || mode == 1) {
            int32_t aim_node = l;
            int32_t m = h;
            // Already on the gateway, the aim moves to a linked node in the following zone, since
            // the gateway itself is no longer ahead. With link zones 3, 7, 7 and following zone 7,
            // odd frames aim at the second link and even frames at the third.
            if (cur == l) {
                const int count = r.links(cur);
                int32_t first = -1, last = -1;
                for (int i = 0; i < count; i++) {
                    const int32_t k = r.link(cur, i);
                    if (k < 0 || r.node_zone(k) != next_zone || next_zone < 0)
                        continue;
                    if (first < 0)
                        first = k;
                    last = k;
                }
                if (first >= 0) {
                    aim_node = (env->frame & 1) ? first : last;
                    m = next_zone;
                } else {
                    aim_node = r.link(cur, 0) >= 0 ? r.link(cur, 0) : cur;
                }
            }
            ax = r.nx(aim_node);
            az = r.nz(aim_node);
            // For a zone marked in this table the links are limited to that zone: the car's own
            // until it reaches the gateway, the following one when it stands on it.
            if (r.zone_byte(r.zones().keep_in(), m))
                restrict_zone = m;
        } else {
            ax = t.motion().x();
            az = t.motion().y();
        }
    }

    // The nearest link to the aim, or in evade mode the farthest.
    const int count = r.links(cur);
    const int32_t prev = r.ai.previous_node();
    const int16_t repeats = r.ai.repeat_count();
    // Stays the answer when the loop below rejects every link. It can be the previous node, even
    // when the loop bars that node.
    int32_t choice = r.link(cur, 0) >= 0 ? r.link(cur, 0) : cur;
    int8_t choice_class = r.link(cur, 0) >= 0 ? r.link_class(cur, 0) : 0;
    uint64_t best = 0;
    bool found = false;
    for (int i = 0; i < count; i++) {
        const int32_t k = r.link(cur, i);
        // Turning straight back is allowed until three such choices have been made in a row; after
        // that the previous node is barred.
        if (k < 0 || (k == prev && repeats > 2))
            continue;
        if (mode != 2 && restrict_zone >= 0 && r.node_zone(k) != restrict_zone)
            continue;
        // Squares of 32-bit differences need 64 bits unsigned; their sum is
        // held at the top rather than wrapped, so a far node stays far.
        const int64_t dx = int64_t(r.nx(k)) - ax, dz = int64_t(r.nz(k)) - az;
        const uint64_t sx = uint64_t(dx < 0 ? -dx : dx), sz = uint64_t(dz < 0 ? -dz : dz);
        const uint64_t x2 = sx * sx, z2 = sz * sz;
        uint64_t d = x2 > UINT64_MAX - z2 ? UINT64_MAX : x2 + z2;
        // The 80 is added to a squared distance, so it decides only near ties: a previous node at
        // 10000 counts as 10080, losing to a link at 10050 but beating one at 10100.
        if (mode != 2 && k == prev)
            d = d > UINT64_MAX - 80 ? UINT64_MAX : d + 80;
        // The found flag lets the first accepted link in whatever its distance, as in evade mode a
        // distance of 0 would not beat the starting 0. Later ties keep the earlier link.
        if (!found || (mode == 2 ? d > best : d < best)) {
            found = true;
            best = d;
            choice = k;
            choice_class = r.link_class(cur, i);
        }
    }
    r.ai.repeat_count() = choice == prev ? repeats + 1 : 0;
    r.ai.next_node() = choice;
    r.ai.next_class() = choice_class;
    return choose_tail(r, choice);
}

// Must follow a node choice, because it reads the turn and link class stored there. Without full
// it takes twice the base look-ahead and the car's top speed; with full both come from the turn
// and the classes.
void ai_set_segment_speed(uint32_t car, bool full, const ai_env* env)
{
    const route r{env, ai_car(car)};
    const int32_t b = r.ai.base_look();
    const int32_t t = car_type_top_speed(r.ai.type());
    int32_t look, speed;
    if (!full) {
        look = 2 * b;
        speed = r.st.top_speed();
    } else {
        const int32_t next_class = r.ai.next_class(), cur_class = r.ai.current_class();
        const int32_t u = std::abs(r.ai.turn());
        // The tests run in order: sharp turn, then up to 454, then 1285 and over, and the classes
        // matter only in between. With t and b both 300, turn 900, next class 0 and current class
        // 1, speed is 150 and look 200, which difficulty 2 raises to 240.
        if (r.ai.sharp_turn()) {
            look = next_class <= 0 ? b : 2 * b;
            speed = next_class <= 0 ? t / 3 : t * 2 / 3;
        } else if (u <= 454) {
            look = b / 2;
            speed = r.st.top_speed();
        } else if (u >= 1285) {
            look = b * 3 / 2;
            speed = t / 3;
        } else if (next_class < 0) {
            speed = t / 4;
            look = b / 2;
        } else if (cur_class == 0) {
            speed = t / 3;
            look = b / 2;
        } else if (cur_class == 1) {
            speed = t / 2;
            look = b * 2 / 3;
        } else {
            speed = t * 3 / 4;
            look = b;
        }
        // The floor comes before the difficulty scaling, so at difficulty 0 the look can still
        // fall to 160 * 2 / 3 = 106.
        look = std::max(look, 160);
        if (env->difficulty == 0)
            look = look * 2 / 3;
        else if (env->difficulty == 2)
            look = look * 6 / 5;
    }
    r.ai.next_look() = look;
    const int32_t percent = r.st.speed_percent();
    // Keeps speed times percent near 2000 or above: at 50 percent the lowest speed is 40. A
    // percent of 0 skips the division.
    if (percent != 0 && speed < 2000 / percent)
        speed = 2000 / percent;
    r.ai.segment_speed() = speed;
    const int32_t ticks = int32_t(kx5_frame_ticks60());
    // Each division truncates, so the order of the factors affects the result. Speed 100 for one
    // tick at 100 percent gives 1900 / 100 = 19, then 19 * 32 = 608.
    r.ai.frame_segment_speed() = mul(mul(mul(speed, ticks), 19) / 100, 32) * percent / 100;
    segment_shape(r, r.ai.current_node(), r.ai.next_node(), r.ai.next_delta(), r.ai.next_shape(),
                  r.ai.next_reference());
    // The new look-ahead also applies at once to the segment the car is still driving.
    r.ai.current_look() = r.ai.next_look();
}

// Moves the chosen segment into the current fields, so a choice must have been made first.
// Afterwards the current node is the one the car drives towards and the previous node the one it
// left.
void ai_advance_route_node(uint32_t car, const ai_env* env)
{
    const route r{env, ai_car(car)};
    r.ai.previous_node() = r.ai.current_node();
    r.ai.current_node() = r.ai.next_node();
    r.ai.current_bearing() = r.ai.next_bearing();
    r.ai.current_length() = r.ai.next_length();
    const int32_t cls = r.ai.next_class();
    r.ai.current_class() = cls;
    if (!r.controls.top_speed_pinned()) {
        const int32_t t = car_type_top_speed(r.ai.type());
        // With a type top speed of 300, class 0 gives 150, class 1 gives 200, -1 gives 100, -2
        // gives 75 and other classes 300. A pinned top speed is left alone.
        const int32_t v = cls == 0 ? t / 2 : cls == 1 ? t * 2 / 3 : cls == -1 ? t / 3 : cls == -2 ? t / 4 : t;
        car_stats_set_top_speed(env, r.st.address(), int16_t(v));
    }
    if (cls >= 1) {
        // The offset takes effect in the next choose_tail, on the side given by whether the car's
        // index is odd. The lower classes clear both side flags, so an old offset left in the
        // field does nothing.
        r.ai.lane_offset() = cls == 3 && !r.boss() ? 72 : 0;
        r.ai.lane_side()[(r.ai.index() & 1) ? 1 : 0] = 1;
    } else {
        r.ai.lane_side()[0] = 0;
        r.ai.lane_side()[1] = 0;
    }
    // The old goal has to be saved before the next point replaces it; ai_route_lateral_offset
    // measures from this previous point.
    r.ai.previous_point()[0] = r.ai.goal_point()[0];
    r.ai.previous_point()[1] = r.ai.goal_point()[1];
    r.ai.goal_point()[0] = r.ai.next_point()[0];
    r.ai.goal_point()[1] = r.ai.next_point()[1];
    r.ai.zone_change() = r.node_zone(r.ai.previous_node()) != r.node_zone(r.ai.current_node());
    ai_set_segment_speed(car, false, env);
    r.ai.look_ahead_left() = r.ai.next_look();
    segment_shape(r, r.ai.previous_node(), r.ai.current_node(), r.ai.current_delta(), r.ai.current_shape(),
                  r.ai.current_reference());
    // Side 0 cancels any pass and records the car's starting offset. It needs the current shape,
    // delta and previous point, so it comes after they are set.
    ai_set_pass_lane(car, 0);
    r.ai.segment_timer() = 0;
    r.ai.reaim() = 0;
    r.ai.turn_sum() = 0;
    // Until the next choice the next node points back to where the car came from.
    r.ai.next_node() = r.ai.previous_node();
    if (r.boss())
        ai_boss_jump_check(car, env);
}

// Fills three words with the car's offset from the segment, turned by minus the current bearing,
// so that the first word is the sideways part. The turn uses the current bearing for the next
// segment too.
void ai_route_lateral_offset(uint32_t car, int32_t* out, bool current)
{
    const ai_car ai{car};
    const motion_block mo = car_record(ai).motion();
    const guest::array<uint8_t, 3> shape = current ? ai.current_shape() : ai.next_shape();
    const guest::array<int32_t, 2> d = current ? ai.current_delta() : ai.next_delta();
    const guest::array<int32_t, 2> start = current ? ai.previous_point() : ai.goal_point();
    const guest::array<int32_t, 2> ref = current ? ai.current_reference() : ai.next_reference();
    const int32_t dx = d[0], dz = d[1];
    const int32_t px = sub(mo.x(), start[0]), pz = sub(mo.y(), start[1]);
    int32_t ox, oz;
    if (shape[0]) {
        // On a diagonal the gap to the line is taken along x and along z, and only the smaller is
        // kept, x on a tie. With dx = dz = 100 and the car at (50, 30) from the start, the gaps
        // are 20 and -20, leaving (20, 0).
        ox = dz ? sub(px, mul(pz, dx) / dz) : 0;
        oz = 0;
        if (dx) {
            oz = sub(pz, mul(px, dz) / dx);
            if (std::abs(int64_t(ox)) <= std::abs(int64_t(oz)))
                oz = 0;
            else
                ox = 0;
        }
    } else if (shape[1]) {
        ox = sub(mo.x(), ref[0]);
        oz = 0;
    } else {
        ox = 0;
        oz = sub(mo.y(), ref[1]);
    }
    const kx5_angles angles{{0, 0, int16_t(-ai.current_bearing())}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    const kx5_vector v{{ox, oz, 0}};
    kx5_vector o;
    kx5_mat_vec_mul_row(&m, &v, &o);
    for (int i = 0; i < 3; i++)
        out[i] = o.v[i];
}

// The pass state is cleared before any test, so a side other than 1 or 2, a class of 0 or less, or
// too little room all end with no pass active.
void ai_set_pass_lane(uint32_t car, int side)
{
    const ai_car ai{car};
    int32_t out[3];
    ai_route_lateral_offset(car, out, true);
    ai.pass_start() = out[0];
    ai.pass_offset() = 0;
    ai.pass_side() = 0;
    ai.pass_active() = 0;
    ai.pass_reached() = 0;
    const int32_t cls = ai.current_class();
    if ((side != 1 && side != 2) || cls <= 0)
        return;
    int32_t offset = cls == 1 ? 72 : 144;
    if (side == 1)
        offset = -offset;
    // Room left before the goal beyond the look-ahead and a margin of 400. Under 800 the offset
    // shrinks in proportion: goal 1200 and look 400 leave 400, so 72 on side 1 becomes -36.
    const int32_t d = sub(ai.goal_distance(), ai.current_look() + 400);
    if (d < 0)
        return;
    if (d < 800)
        offset = offset * d / 800;
    ai.pass_offset() = offset;
    ai.pass_active() = 1;
    ai.pass_side() = uint8_t(side);
}

void ai_set_route_aim_point(uint32_t car, const ai_env* env)
{
    const route r{env, ai_car(car)};
    r.ai.aim_steering() = 1;
    const int32_t cur = r.ai.current_node();
    int32_t x = r.nx(cur), z = r.nz(cur);
    if (r.boss()) {
        const int32_t cls = r.ai.current_class();
        // The boss's point is first pulled back along the goal bearing: 0 for class -2, 40 for -1,
        // 80 for 0, 120 for 1 and 160 for the rest.
        const int32_t a = cls >= -2 && cls <= 1 ? -40 * cls - 80 : -160;
        add_turned(&x, &z, a, r.ai.goal_bearing());
    }
    const int32_t top = r.st.top_speed_tick();
    // Standing still aims 200 past the node along the next segment, full speed 600. A zero top
    // speed also gives 200 and avoids the division.
    const int32_t ahead = add(top ? mul(r.mo.speed(), 400) / top : 0, 200);
    add_turned(&x, &z, ahead, r.ai.next_bearing());
    r.ai.aim_point()[0] = x;
    r.ai.aim_point()[1] = z;
    r.ai.aim_span() = wrap(r.ai.next_bearing() - bearing(sub(x, r.mo.x()), sub(z, r.mo.y())));
    int16_t heading = int16_t(r.mo.heading());
    kx5_angle_wrap16(&heading);
    r.ai.heading_copy() = heading;
}

// The pass offset is turned by the car's own body matrix, so the goal shifts sideways as the car
// sees it, not as the segment lies.
int32_t ai_goal_bearing(uint32_t car)
{
    const ai_car ai{car};
    const motion_block mo = car_record(ai).motion();
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = mo.body_matrix()[i];
    const kx5_vector v{{ai.pass_offset(), 0, 0}};
    kx5_vector o;
    kx5_mat_vec_mul_row(&m, &v, &o);
    const int32_t dx = sub(add(ai.goal_point()[0], o.v[0]), mo.x());
    const int32_t dz = sub(add(ai.goal_point()[1], o.v[1]), mo.y());
    ai.previous_goal_distance() = ai.goal_distance();
    const int32_t distance = length(dx, dz);
    ai.goal_distance() = distance;
    ai.goal_bearing() = int16_t(bearing(dx, dz));
    // While chasing, or up to timer value 9, the old distance is made equal to the new one, so
    // comparing them shows no movement away from the goal.
    if (ai.chasing() || ai.segment_timer() <= 9) {
        ai.goal_passed() = 0;
        ai.previous_goal_distance() = distance;
    }
    return distance;
}

void ai_goal2_bearing(uint32_t car)
{
    const ai_car ai{car};
    const motion_block mo = car_record(ai).motion();
    const int32_t dx = sub(ai.next_point()[0], mo.x());
    const int32_t dz = sub(ai.next_point()[1], mo.y());
    ai.next_node_distance() = length(dx, dz);
    ai.next_node_bearing() = int16_t(bearing(dx, dz));
}

// Reads and clears the stuck flag, so the count grows only if the flag is set again before each
// call; one call without it starts again from zero.
void ai_update_stuck(uint32_t car, const ai_env* env)
{
    const route r{env, ai_car(car)};
    // The request lasts only until the next call, so ai_replan_route must read it straight after
    // this one.
    r.controls.replace_request() = 0;
    if (r.ai.stuck() == 0) {
        r.ai.pass_tried() = 0;
        r.ai.stuck_count() = 0;
    } else {
        const int32_t count = r.ai.stuck_count() + 1;
        r.ai.stuck_count() = count;
        // Counts 7 to 24 ask for the car to be replaced. Beyond that it loses one health on calls
        // in frames 1 and 3 of each eight, as frame & 5 is 1 only there.
        if (count >= 7 && count <= 24)
            r.controls.replace_request() = 1;
        else if (count > 24 && (env->frame & 5) == 1)
            r.st.health() = sub(r.st.health(), 1);
    }
    r.ai.stuck() = 0;
    if (r.ai.giving_up()) {
        r.ai.giving_up() = 0;
        r.ai.give_up_timer() = 0;
        // The default percent must be back in place before the stats are derived again.
        r.st.speed_percent() = r.ai.speed_percent_default();
        env->stats_derive(env->user, r.st.address());
    }
    r.ai.receding_time() = 0;
    r.ai.closing_time() = 0;
    // A segment that took over 600 adds to the count even without the flag, and its timer is left
    // running here.
    if (r.ai.segment_timer() > 600)
        r.ai.stuck_count() = r.ai.stuck_count() + 1;
    else
        r.ai.segment_timer() = 0;
}

// One complete step: the speed call needs the turn and class from the choice, and the advance
// consumes both.
void ai_route_step(uint32_t car, int32_t node, const ai_env* env)
{
    ai_choose_next_node(car, node, env);
    ai_update_stuck(car, env);
    ai_set_segment_speed(car, false, env);
    ai_advance_route_node(car, env);
}

// The car's four wheels set on a floor height (the car start's own copy of
// the car code's floor set-up).
static void probes_floor(probe_block probes, int32_t height)
{
    for (int k = 0; k < 4; k++) {
        const wheel_probe w = probes.wheel(k);
        w.floor_height() = int16_t(height);
        w.ground() = int16_t(height);
        w.default_ground() = int16_t(height);
        w.z() = height;
    }
}

// Builds a consistent route history with three steps: to a neighbour, back to the node, then on to
// the departure link. This leaves the node as previous and the departure link as current, with the
// bearing between them, which becomes the car's heading.
void ai_place_on_route_node(uint32_t car, const ai_env* env)
{
    const route r{env, ai_car(car)};
    const int32_t n = r.ai.placement_node();
    const int count = r.links(n);
    int32_t first = count > 0 ? r.link(n, kx5_rand() % count) : r.link(n, 0);
    if (first < 0) // a link out of range: the car stays on its node
        first = n;
    ai_route_step(car, first, env);
    ai_route_step(car, n, env);

    // The cursor makes repeated placements leave by successive links. With links 5, 8, 9 and
    // cursor 8 the car leaves for 8 and the cursor moves to 9; after 9 it returns to 5. A cursor
    // that matches no link starts at the first.
    const int32_t cursor = r.ai.link_cursor();
    int k = 1;
    int32_t step = r.link(n, 0) >= 0 ? r.link(n, 0) : n;
    bool found = false;
    for (int i = 0; i < count && !found; i++)
        if (r.link(n, i) == cursor && cursor >= 0) {
            found = true;
            k = i + 1;
            step = cursor;
        }
    r.ai.link_cursor() = step;
    ai_route_step(car, step, env);
    r.ai.link_cursor() = k < count ? r.link(n, k) : r.link(n, 0);

    r.mo.x() = r.nx(n);
    r.mo.y() = r.nz(n);
    r.mo.speed() = 0;
    r.controls.heading_free() = 0;
    r.ai.boss_jumping() = 0;
    const int32_t zone = r.node_zone(n);
    r.mo.height() = r.zone_floor(zone);
    r.mo.heading() = r.ai.current_bearing();
    env->probes_clear(env->user, r.rec.probes().address());
    for (int w = 0; w < 4; w++)
        r.ai.probe_zone(w) = zone;
    probes_floor(r.rec.probes(), r.zone_floor(zone));
    probes_floor(r.rec.probes(), r.ny(n));
    // Driving comes last because it works on the position, heading and wheel floors set above.
    env->drive(env->user, car);
}

// A route step towards the nearest node, written out because the car may have to be put back on
// the route between the stuck update and the advance.
void ai_replan_route(uint32_t car, const ai_env* env)
{
    const route r{env, ai_car(car)};
    ai_choose_next_node(car, ai_nearest_node(car, env), env);
    ai_update_stuck(car, env);
    ai_set_segment_speed(car, false, env);
    if (r.controls.replace_request()) {
        r.ai.placement_node() = ai_nearest_node(car, env);
        ai_place_on_route_node(car, env);
        env->flash(env->user, r.mo.x().address());
        env->smoke(env->user, r.mo.x().address());
    }
    ai_advance_route_node(car, env);
    ai_goal_bearing(car);
    // Set after ai_goal_bearing on purpose: the advance has just zeroed the segment timer, and
    // with a timer that low the call clears this flag.
    r.ai.goal_passed() = 1;
    r.ai.best_error() = 2048;
    r.ai.best_guard() = 32767;
    r.ai.turn_sum() = 0;
    for (const guest::ref<uint8_t>& f : {r.ai.turning_in_place(), r.ai.aim_steering(), r.ai.reaim(), r.ai.pass_active(),
                                         r.ai.pass_side(), r.ai.chasing(), r.ai.boss_jumping(), r.ai.landed_byte(),
                                         r.ai.keep_reversing()})
        f = 0;
    if (!r.controls.heading_free()) {
        // The motion snapshot: travel angles and rates take the body's.
        r.controls.heading_snapshot() = 1;
        r.controls.heading_free() = 0;
        // If not every wheel is in the air, the car's travel follows its body. With all wheels off
        // the ground the travel angles and the first two rates are kept.
        if (!r.controls.all_wheels_airborne()) {
            for (size_t i = 0; i < 3; i++) {
                r.mo.travel_angles()[i] = r.mo.body_angles()[i];
                r.mo.travel_rates()[i] = r.mo.rates()[i];
            }
        } else {
            r.mo.travel_rates()[2] = 0;
        }
    }
}

// Gives a new next node to each car whose wheels, current node or next node are in the zone. There
// is no advance, so the segment being driven stays. A node of -1 lets each car choose for itself.
void ai_reroute_zone(int32_t zone, int32_t node, const ai_env* env)
{
    for (int32_t i = 0; i < env->ai_count; i++) {
        const uint32_t car = ai_car_at(env, i > 8 ? 0 : i).address();
        const route r{env, ai_car(car)};
        if (r.ai.wheel_zone() != zone && r.node_zone(r.ai.current_node()) != zone &&
            r.node_zone(r.ai.next_node()) != zone)
            continue;
        // Comes before the choice, which reads the forced-route flag and node this may set.
        ai_roll_take_route(car, env);
        ai_choose_next_node(car, node, env);
        ai_update_stuck(car, env);
        ai_set_segment_speed(car, false, env);
    }
}

// Clears the steering state in every case, then decides whether the car takes the forced route to
// its target. Only mode 1 cars without a forced route and with a segment timer below 600 get that
// far.
void ai_roll_take_route(uint32_t car, const ai_env* env)
{
    const route r{env, ai_car(car)};
    r.ai.best_error() = 2048;
    r.ai.best_guard() = 32767;
    r.ai.turn_sum() = 0;
    for (const guest::ref<uint8_t>& f :
         {r.ai.turning_in_place(), r.ai.aim_steering(), r.ai.pass_side(), r.ai.landed_byte()})
        f = 0;
    r.ai.reaim() = 1;
    r.ai.pass_active() = 0;
    if (r.ai.forced_route() || r.ai.mode() != 1 || r.ai.segment_timer() > 599)
        return;
    const ai_target_ref t = ai_target_of(env, car);
    const int32_t tz = t.zone();
    const int32_t own = r.ai.wheel_zone();
    // Inside one zone the reach comes from the table, so an entry of 50 means 3200; across zones
    // it is 16800. The condition below cuts it to a third, for example to 5600.
    int32_t limit = tz == own ? r.zone_byte(r.zones().ambush_ranges(), own) * 64 : 16800;
    int32_t f = r.zone_pair(r.zones().forced_nodes(), own, tz, 0);
    if (t.motion().speed() > t.stats().acceleration_10() &&
        r.ai.turn_back_time() < r.ai.receding_time())
        limit /= 3;
    if (r.ai.target_distance() >= limit || f == 0)
        return;
    bool take = false;
    if (env->event == 8) {
        take = true;
    } else if (car_has_melee_special(r.ai.type())) {
        r.ai.forced_route() = 0;
    } else if (env->event == 5) {
        // The mask sets the odds: one draw value in 16 at difficulty 0 or below, one in 8 at 1 and
        // one in 4 above.
        const int32_t m = env->difficulty <= 0 ? 15 : env->difficulty == 1 ? 7 : 3;
        take = (kx5_rand() & m) == 1;
    } else if (env->event == 3) {
        // The random number is drawn only after both height tests pass, so those tests also affect
        // the shared random sequence.
        take = r.mo.height() > 400 && std::abs(r.ai.target_height()) <= 399 && (kx5_rand() & 1);
    } else {
        r.ai.forced_route() = 0;
    }
    if (!take)
        return;
    r.ai.forced_route() = 1;
    // A negative table entry stands for the node the car is on.
    if (f < 0)
        f = r.ai.current_node();
    r.ai.forced_node() = f;
    // The value is dropped, but the draw moves the random sequence on, and later draws depend on
    // it.
    if (f == 81)
        kx5_rand();
}

int ai_near_zone_edge(uint32_t car, const ai_env* env)
{
    const route r{env, ai_car(car)};
    const int32_t zone = r.ai.wheel_zone();
    if ((env->event != 5 && env->event != 6) || !route::zone_ok(zone))
        return 0;
    // The test below treats the zone as a box along the axes, so rotated zones and edge classes
    // above 1 answer 0.
    if (r.zones().edge_classes()[size_t(zone)] > 1 || r.zones().rotated()[size_t(zone)] != 0)
        return 0;
    const int64_t zx = r.zone_record(zone, 0), zz = r.zone_record(zone, 1);
    const int64_t w = r.zones().widths()[size_t(zone)], d = r.zones().depths()[size_t(zone)];
    const int64_t x = r.mo.x(), z = r.mo.y();
    // Distance to the nearer x side. In a zone 2000 wide starting at 1000, a car at 2700 is 1700
    // in, past the middle, so it is 3000 - 2700 = 300 from the far side. Beyond either side the
    // value is negative and counts as near.
    int64_t bx = x - zx;
    if (bx >= w / 2)
        bx = w + zx - x;
    const int64_t bz = z - zz;
    if (bz < d / 2)
        return std::min(bx, bz) < 480;
    return bx > bz ? (d + zz - z) < 480 : bx < 480;
}
