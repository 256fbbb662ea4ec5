#include "game/ai/route_following.h"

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

using namespace ai_field;

constexpr uint32_t CB_NO_SNAPSHOT = 1, CB_PINNED = 5, CB_AIRBORNE = 12, CB_REPLACE = 23, CB_SNAPPED = 25;
constexpr uint32_t KEEP_REVERSING = 61;

int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

int32_t length(int32_t dx, int32_t dz) { return int32_t(kx5_isqrt64(uint64_t(int64_t(dx) * dx) + uint64_t(int64_t(dz) * dz))); }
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
    uint32_t car;

    const guest_region_table* mem() const { return env->mem; }
    int8_t b8(uint32_t f) const { return int8_t(gp_rd8(env->mem, car + f)); }
    int16_t r16(uint32_t f) const { return gp_rd16(env->mem, car + f); }
    int32_t r32(uint32_t f) const { return gp_rd32(env->mem, car + f); }
    void w8(uint32_t f, int32_t v) const { gp_wr8(env->mem, car + f, uint8_t(v)); }
    void w16(uint32_t f, int32_t v) const { gp_wr16(env->mem, car + f, int16_t(v)); }
    void w32(uint32_t f, int32_t v) const { gp_wr32(env->mem, car + f, v); }

    bool node_ok(int32_t n) const { return n >= 0 && uint32_t(n) < env->node_count; }
    uint32_t node(int32_t n) const { return env->nodes + route_node::SIZE * uint32_t(n); }
    int32_t nx(int32_t n) const { return node_ok(n) ? gp_rd32(mem(), node(n) + route_node::X) : 0; }
    int32_t nz(int32_t n) const { return node_ok(n) ? gp_rd32(mem(), node(n) + route_node::Z) : 0; }
    int16_t ny(int32_t n) const { return node_ok(n) ? gp_rd16(mem(), node(n) + route_node::Y) : 0; }
    // A count above four (or below 0) counts as no links.
    int links(int32_t n) const
    {
        if (!node_ok(n))
            return 0;
        const int8_t c = int8_t(gp_rd8(mem(), node(n) + route_node::LINK_COUNT));
        return c < 0 || c > route_node::MAX_LINKS ? 0 : c;
    }
    // Link i of node n as stored (the game reads link[0] of a node without links), -1 when out of range.
    int32_t link(int32_t n, int i) const
    {
        if (!node_ok(n))
            return -1;
        const int16_t l = gp_rd16(mem(), node(n) + route_node::LINKS + 2 * uint32_t(i));
        return node_ok(l) ? l : -1;
    }
    int8_t link_class(int32_t n, int i) const
    {
        return node_ok(n) ? int8_t(gp_rd8(mem(), node(n) + route_node::CLASSES + uint32_t(i))) : 0;
    }
    static bool zone_ok(int32_t z) { return z >= 0 && z < zone_table::ZONES; }
    int32_t node_zone(int32_t n) const
    {
        if (!node_ok(n))
            return -1;
        const int8_t z = int8_t(gp_rd8(mem(), node(n) + route_node::ZONE));
        return zone_ok(z) ? z : -1;
    }
    // An entry of a zone-to-zone table; `none` when either zone is out of range.
    int8_t zone_pair(uint32_t table, int32_t from, int32_t to, int8_t none) const
    {
        if (!zone_ok(from) || !zone_ok(to))
            return none;
        return int8_t(gp_rd8(mem(), env->zones + table + uint32_t(from * zone_table::ZONES + to)));
    }
    int32_t zone_byte(uint32_t table, int32_t z) const
    {
        return zone_ok(z) ? int8_t(gp_rd8(mem(), env->zones + table + uint32_t(z))) : 0;
    }
    int32_t zone_word(uint32_t table, int32_t z, uint32_t word) const
    {
        return zone_ok(z) ? gp_rd32(mem(), env->zones + table + (table == zone_table::RECORDS ? 12 : 4) * uint32_t(z) + 4 * word)
                          : 0;
    }
    int32_t zone_floor(int32_t z) const { return zone_word(zone_table::RECORDS, z, 2); }
    bool boss() const { return r16(CAR_TYPE) == AI_BOSS_TYPE; }
};

// A segment's dx, dz, shape flags and reference point, from node a to node b.
void segment_shape(const route& r, int32_t a, int32_t b, uint32_t d, uint32_t shape, uint32_t ref)
{
    const int32_t dx = sub(r.nx(b), r.nx(a)), dz = sub(r.nz(b), r.nz(a));
    r.w32(d, dx);
    r.w32(d + 4, dz);
    const bool flat_x = std::abs(int64_t(dx)) < 40, flat_z = std::abs(int64_t(dz)) < 40;
    r.w8(shape + 1, flat_x);
    r.w8(shape + 2, flat_z);
    if (flat_x) {
        r.w8(shape, 0);
        r.w32(ref, r.nx(a));
    } else if (flat_z) {
        r.w8(shape, 0);
        r.w32(ref + 4, r.nz(a));
    } else {
        r.w8(shape, 1);
        r.w32(ref, add(r.nx(a), dx / 2));
        r.w32(ref + 4, add(r.nz(a), dz / 2));
    }
}

// (0, a, 0) turned by the heading angle, added to the point.
void add_turned(int32_t* x, int32_t* z, int32_t a, int32_t angle)
{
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
    const int32_t distance = r.r32(TARGET_DISTANCE);
    int32_t look = distance / 2;
    if ((mode == 0 || mode == 1) && distance < r.r16(RANGE_STEP5)) {
        const int32_t speed = gp_rd16(r.mem(), t.motion() + MOTION_SPEED);
        const int32_t top = std::max(speed, gp_rd32(r.mem(), t.stats() + STATS_FRAME_TOP));
        if (top != 0)
            look = add(look, mul(std::abs(speed), 1600) / top);
    }
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = gp_rd32(r.mem(), t.motion() + MOTION_ORIENTATION + 4 * i);
    const kx5_vector v{{0, look, 0}};
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &v, &out);
    *ax = add(gp_rd32(r.mem(), t.motion() + MOTION_X), out.v[0]);
    *az = add(gp_rd32(r.mem(), t.motion() + MOTION_Z), out.v[1]);
}

int32_t choose_tail(const route& r, int32_t next)
{
    const int32_t cur = r.r16(CUR_NODE);
    const int32_t dx = sub(r.nx(next), r.nx(cur)), dz = sub(r.nz(next), r.nz(cur));
    r.w32(NEXT_LENGTH, length(dx, dz));
    const int32_t next_bearing = bearing(dx, dz);
    r.w16(NEXT_BEARING, next_bearing);
    int32_t px = r.nx(next), pz = r.nz(next);
    const int32_t lane = r.r16(LANE_OFFSET);
    if (r.b8(LANE_ODD)) {
        px = add(px, lane);
        pz = add(pz, lane);
    }
    if (r.b8(LANE_EVEN)) {
        px = sub(px, lane);
        pz = sub(pz, lane);
    }
    r.w32(NEXT_POINT, px);
    r.w32(NEXT_POINT + 4, pz);
    const int16_t turn = wrap(int16_t(next_bearing) - r.r16(CUR_BEARING));
    r.w16(TURN, turn);
    r.w8(SHARP_TURN, std::abs(turn) > 1592);
    return std::abs(turn);
}

// Roam: a random link other than the previous node; the first link when every link is.
int32_t roam_pick(const route& r, int32_t cur, int* pick)
{
    const int count = r.links(cur);
    const int32_t prev = r.r16(PREV_NODE);
    bool any = false;
    for (int i = 0; i < count; i++)
        any = any || (r.link(cur, i) >= 0 && r.link(cur, i) != prev);
    if (count < 2 || !any) {
        *pick = 0;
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

int32_t ai_nearest_node_at(const ai_env* env, int32_t x, int32_t z, int32_t y, int32_t zone)
{
    const route r{env, 0};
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
    const route r{env, car};
    return ai_nearest_node_at(env, r.r32(X), r.r32(Z), r.r32(Y), r.r16(ZONE));
}

int32_t ai_choose_next_node(uint32_t car, int32_t node, const ai_env* env)
{
    const route r{env, car};
    if (node != -1) {
        r.w16(NEXT_NODE, node);
        r.w16(NEXT_CLASS, 0);
        return choose_tail(r, node);
    }
    const int32_t cur = r.r16(CUR_NODE);
    const int8_t mode = r.b8(MODE);
    if (mode == 3) {
        int pick = 0;
        const int32_t next = roam_pick(r, cur, &pick);
        const int32_t chosen = next >= 0 ? next : cur;
        r.w16(NEXT_NODE, chosen);
        r.w16(NEXT_CLASS, next >= 0 ? r.link_class(cur, pick) : 0);
        return choose_tail(r, chosen);
    }

    const ai_target_ref t = ai_target_of(env, car);
    const int32_t tz = gp_rd16(env->mem, t.zone());
    const int32_t h = r.node_zone(cur);
    const int32_t g = r.zone_pair(zone_table::GATEWAY, h, tz, -1);
    const int32_t next_zone = r.zone_pair(zone_table::NEXT_ZONE, h, tz, -1);
    int32_t ax = 0, az = 0;
    int32_t restrict_zone = -1;
    int32_t heading_for = -1;
    bool forced = false;

    const int32_t f = r.r16(FORCED_NODE);
    bool aimed = false;
    if (r.b8(FORCED) && f > 0) {
        if (f == r.zone_pair(zone_table::FORCED, h, tz, 0)) {
            const int32_t fz = r.node_zone(f);
            if (fz != h && tz != h) {
                heading_for = f;
                forced = true;
            } else {
                r.w8(ZONE_ROUTING, 0);
                ax = r.nx(f);
                az = r.nz(f);
                aimed = true;
            }
        } else {
            r.w8(FORCED, 0);
        }
    }
    if (!aimed && heading_for < 0) {
        if (tz == h) {
            r.w8(ZONE_ROUTING, 0);
            aim_ahead(r, t, mode, &ax, &az);
        } else if (g >= 0) {
            heading_for = g;
        } else {
            r.w8(ZONE_ROUTING, 0);
            if (r.boss() && tz > 4 && h <= 3 && (cur == 66 || cur == 68 || cur == 70 || cur == 72))
                env->warp(env->user, 1, car);
            aim_ahead(r, t, mode, &ax, &az);
        }
    }
    if (heading_for >= 0) {
        const int32_t l = heading_for;
        r.w8(ZONE_ROUTING, 1);
        if (r.boss() && tz <= 3 && h > 3 && cur == 0) {
            env->warp(env->user, 2, car);
            r.w8(ZONE_ROUTING, 0);
            if (forced) {
                ax = r.nx(l);
                az = r.nz(l);
            } else {
                aim_ahead(r, t, mode, &ax, &az);
            }
        } else if (mode == 0 || mode == 1) {
            int32_t aim_node = l;
            int32_t m = h;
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
            if (r.zone_byte(zone_table::KEEP_IN, m))
                restrict_zone = m;
        } else {
            ax = gp_rd32(env->mem, t.motion() + MOTION_X);
            az = gp_rd32(env->mem, t.motion() + MOTION_Z);
        }
    }

    // The nearest link to the aim, or in evade mode the farthest.
    const int count = r.links(cur);
    const int32_t prev = r.r16(PREV_NODE);
    const int16_t repeats = r.r16(REPEATS);
    int32_t choice = r.link(cur, 0) >= 0 ? r.link(cur, 0) : cur;
    int8_t choice_class = r.link(cur, 0) >= 0 ? r.link_class(cur, 0) : 0;
    uint64_t best = 0;
    bool found = false;
    for (int i = 0; i < count; i++) {
        const int32_t k = r.link(cur, i);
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
        if (mode != 2 && k == prev)
            d = d > UINT64_MAX - 80 ? UINT64_MAX : d + 80;
        if (!found || (mode == 2 ? d > best : d < best)) {
            found = true;
            best = d;
            choice = k;
            choice_class = r.link_class(cur, i);
        }
    }
    r.w16(REPEATS, choice == prev ? repeats + 1 : 0);
    r.w16(NEXT_NODE, choice);
    r.w16(NEXT_CLASS, choice_class);
    return choose_tail(r, choice);
}

void ai_set_segment_speed(uint32_t car, bool full, const ai_env* env)
{
    const route r{env, car};
    const int32_t b = r.r16(BASE_LOOK);
    const int32_t t = car_type_top_speed(r.r16(CAR_TYPE));
    int32_t look, speed;
    if (!full) {
        look = 2 * b;
        speed = r.r16(TOP_SPEED);
    } else {
        const int32_t next_class = r.r16(NEXT_CLASS), cur_class = r.r16(CUR_CLASS);
        const int32_t u = std::abs(r.r16(TURN));
        if (r.b8(SHARP_TURN)) {
            look = next_class <= 0 ? b : 2 * b;
            speed = next_class <= 0 ? t / 3 : t * 2 / 3;
        } else if (u <= 454) {
            look = b / 2;
            speed = r.r16(TOP_SPEED);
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
        look = std::max(look, 160);
        if (env->difficulty == 0)
            look = look * 2 / 3;
        else if (env->difficulty == 2)
            look = look * 6 / 5;
    }
    r.w16(NEXT_LOOK, look);
    const int32_t percent = r.r16(SPEED_PERCENT);
    if (percent != 0 && speed < 2000 / percent)
        speed = 2000 / percent;
    r.w16(SEGMENT_SPEED, speed);
    const int32_t ticks = int32_t(kx5_frame_ticks60());
    r.w32(FRAME_SEGMENT_SPEED, mul(mul(mul(speed, ticks), 19) / 100, 32) * percent / 100);
    segment_shape(r, r.r16(CUR_NODE), r.r16(NEXT_NODE), NEXT_DX, NEXT_SHAPE, NEXT_REF);
    r.w16(CUR_LOOK, r.r16(NEXT_LOOK));
}

void ai_advance_route_node(uint32_t car, const ai_env* env)
{
    const route r{env, car};
    r.w16(PREV_NODE, r.r16(CUR_NODE));
    r.w16(CUR_NODE, r.r16(NEXT_NODE));
    r.w16(CUR_BEARING, r.r16(NEXT_BEARING));
    r.w32(CUR_LENGTH, r.r32(NEXT_LENGTH));
    const int32_t cls = r.r16(NEXT_CLASS);
    r.w16(CUR_CLASS, cls);
    if (!r.b8(CONTROLS + CB_PINNED)) {
        const int32_t t = car_type_top_speed(r.r16(CAR_TYPE));
        const int32_t v = cls == 0 ? t / 2 : cls == 1 ? t * 2 / 3 : cls == -1 ? t / 3 : cls == -2 ? t / 4 : t;
        car_stats_set_top_speed(env, car + STATS, int16_t(v));
    }
    if (cls >= 1) {
        r.w16(LANE_OFFSET, cls == 3 && !r.boss() ? 72 : 0);
        r.w8(LANE_OFFSET + 1, 0);
        r.w8((r.r16(INDEX) & 1) ? LANE_ODD : LANE_EVEN, 1);
    } else {
        r.w8(LANE_EVEN, 0);
        r.w8(LANE_ODD, 0);
    }
    r.w32(PREV_POINT, r.r32(GOAL_POINT));
    r.w32(PREV_POINT + 4, r.r32(GOAL_POINT + 4));
    r.w32(GOAL_POINT, r.r32(NEXT_POINT));
    r.w32(GOAL_POINT + 4, r.r32(NEXT_POINT + 4));
    r.w8(ZONE_CHANGE, r.node_zone(r.r16(PREV_NODE)) != r.node_zone(r.r16(CUR_NODE)));
    ai_set_segment_speed(car, false, env);
    r.w32(LOOK_LEFT, r.r16(NEXT_LOOK));
    segment_shape(r, r.r16(PREV_NODE), r.r16(CUR_NODE), CUR_DX, CUR_SHAPE, CUR_REF);
    ai_set_pass_lane(env->mem, car, 0);
    r.w16(SEGMENT_TIMER, 0);
    r.w8(REAIM, 0);
    r.w16(TURN_SUM, 0);
    r.w16(NEXT_NODE, r.r16(PREV_NODE));
    if (r.boss())
        ai_boss_jump_check(car, env);
}

void ai_route_lateral_offset(const guest_region_table* mem, uint32_t car, int32_t* out, bool current)
{
    const auto r32 = [&](uint32_t f) { return gp_rd32(mem, car + f); };
    const uint32_t shape = current ? CUR_SHAPE : NEXT_SHAPE;
    const uint32_t d = current ? CUR_DX : NEXT_DX;
    const uint32_t start = current ? PREV_POINT : GOAL_POINT;
    const uint32_t ref = current ? CUR_REF : NEXT_REF;
    const int32_t dx = r32(d), dz = r32(d + 4);
    const int32_t px = sub(r32(X), r32(start)), pz = sub(r32(Z), r32(start + 4));
    int32_t ox, oz;
    if (gp_rd8(mem, car + shape)) {
        ox = dz ? sub(px, mul(pz, dx) / dz) : 0;
        oz = 0;
        if (dx) {
            oz = sub(pz, mul(px, dz) / dx);
            if (std::abs(int64_t(ox)) <= std::abs(int64_t(oz)))
                oz = 0;
            else
                ox = 0;
        }
    } else if (gp_rd8(mem, car + shape + 1)) {
        ox = sub(r32(X), r32(ref));
        oz = 0;
    } else {
        ox = 0;
        oz = sub(r32(Z), r32(ref + 4));
    }
    const kx5_angles angles{{0, 0, int16_t(-gp_rd16(mem, car + CUR_BEARING))}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    const kx5_vector v{{ox, oz, 0}};
    kx5_vector o;
    kx5_mat_vec_mul_row(&m, &v, &o);
    for (int i = 0; i < 3; i++)
        out[i] = o.v[i];
}

void ai_set_pass_lane(const guest_region_table* mem, uint32_t car, int side)
{
    int32_t out[3];
    ai_route_lateral_offset(mem, car, out, true);
    gp_wr32(mem, car + PASS_START, out[0]);
    gp_wr32(mem, car + PASS_OFFSET, 0);
    gp_wr8(mem, car + PASS_SIDE, 0);
    gp_wr8(mem, car + PASS_ACTIVE, 0);
    gp_wr8(mem, car + PASS_REACHED, 0);
    const int32_t cls = gp_rd16(mem, car + CUR_CLASS);
    if ((side != 1 && side != 2) || cls <= 0)
        return;
    int32_t offset = cls == 1 ? 72 : 144;
    if (side == 1)
        offset = -offset;
    const int32_t d = sub(gp_rd32(mem, car + GOAL_DISTANCE), gp_rd16(mem, car + CUR_LOOK) + 400);
    if (d < 0)
        return;
    if (d < 800)
        offset = offset * d / 800;
    gp_wr32(mem, car + PASS_OFFSET, offset);
    gp_wr8(mem, car + PASS_ACTIVE, 1);
    gp_wr8(mem, car + PASS_SIDE, uint8_t(side));
}

void ai_set_route_aim_point(uint32_t car, const ai_env* env)
{
    const route r{env, car};
    r.w8(AIM_STEERING, 1);
    const int32_t cur = r.r16(CUR_NODE);
    int32_t x = r.nx(cur), z = r.nz(cur);
    if (r.boss()) {
        const int32_t cls = r.r16(CUR_CLASS);
        const int32_t a = cls >= -2 && cls <= 1 ? -40 * cls - 80 : -160;
        add_turned(&x, &z, a, r.r16(GOAL_BEARING));
    }
    const int32_t top = r.r32(FRAME_TOP_SPEED);
    const int32_t ahead = add(top ? mul(r.r16(SPEED), 400) / top : 0, 200);
    add_turned(&x, &z, ahead, r.r16(NEXT_BEARING));
    r.w32(AIM_POINT, x);
    r.w32(AIM_POINT + 4, z);
    r.w16(AIM_SPAN, wrap(r.r16(NEXT_BEARING) - bearing(sub(x, r.r32(X)), sub(z, r.r32(Z)))));
    int16_t heading = int16_t(r.r32(HEADING));
    kx5_angle_wrap16(&heading);
    r.w16(HEADING_COPY, heading);
}

int32_t ai_goal_bearing(const guest_region_table* mem, uint32_t car)
{
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = gp_rd32(mem, car + ORIENTATION + 4 * i);
    const kx5_vector v{{gp_rd32(mem, car + PASS_OFFSET), 0, 0}};
    kx5_vector o;
    kx5_mat_vec_mul_row(&m, &v, &o);
    const int32_t dx = sub(add(gp_rd32(mem, car + GOAL_POINT), o.v[0]), gp_rd32(mem, car + X));
    const int32_t dz = sub(add(gp_rd32(mem, car + GOAL_POINT + 4), o.v[1]), gp_rd32(mem, car + Z));
    gp_wr32(mem, car + PREV_GOAL_DISTANCE, gp_rd32(mem, car + GOAL_DISTANCE));
    const int32_t distance = length(dx, dz);
    gp_wr32(mem, car + GOAL_DISTANCE, distance);
    gp_wr16(mem, car + GOAL_BEARING, int16_t(bearing(dx, dz)));
    if (gp_rd8(mem, car + CHASING) || gp_rd16(mem, car + SEGMENT_TIMER) <= 9) {
        gp_wr8(mem, car + GOAL_PASSED, 0);
        gp_wr32(mem, car + PREV_GOAL_DISTANCE, distance);
    }
    return distance;
}

void ai_goal2_bearing(const guest_region_table* mem, uint32_t car)
{
    const int32_t dx = sub(gp_rd32(mem, car + NEXT_POINT), gp_rd32(mem, car + X));
    const int32_t dz = sub(gp_rd32(mem, car + NEXT_POINT + 4), gp_rd32(mem, car + Z));
    gp_wr32(mem, car + NEXT_NODE_DISTANCE, length(dx, dz));
    gp_wr16(mem, car + NEXT_NODE_BEARING, int16_t(bearing(dx, dz)));
}

void ai_update_stuck(uint32_t car, const ai_env* env)
{
    const route r{env, car};
    r.w8(CONTROLS + CB_REPLACE, 0);
    if (r.r16(STUCK) == 0) {
        r.w8(PASS_TRIED, 0);
        r.w16(STUCK_COUNT, 0);
    } else {
        const int32_t count = r.r16(STUCK_COUNT) + 1;
        r.w16(STUCK_COUNT, count);
        if (count >= 7 && count <= 24)
            r.w8(CONTROLS + CB_REPLACE, 1);
        else if (count > 24 && (env->frame & 5) == 1)
            r.w32(HEALTH, sub(r.r32(HEALTH), 1));
    }
    r.w16(STUCK, 0);
    if (r.b8(GIVING_UP)) {
        r.w8(GIVING_UP, 0);
        r.w16(GIVE_UP_TIMER, 0);
        r.w16(SPEED_PERCENT, r.r16(SPEED_PERCENT_DEFAULT));
        env->stats_derive(env->user, car + STATS);
    }
    r.w16(RECEDING, 0);
    r.w16(CLOSING, 0);
    if (r.r16(SEGMENT_TIMER) > 600)
        r.w16(STUCK_COUNT, r.r16(STUCK_COUNT) + 1);
    else
        r.w16(SEGMENT_TIMER, 0);
}

void ai_route_step(uint32_t car, int32_t node, const ai_env* env)
{
    ai_choose_next_node(car, node, env);
    ai_update_stuck(car, env);
    ai_set_segment_speed(car, false, env);
    ai_advance_route_node(car, env);
}

void probes_floor(const guest_region_table* mem, uint32_t probes, int32_t height)
{
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t p = probes + 72 * k;
        gp_wr16(mem, p + 52, int16_t(height));
        gp_wr16(mem, p + 60, int16_t(height));
        gp_wr16(mem, p + 62, int16_t(height));
        gp_wr32(mem, p + 92, height);
    }
}

void ai_place_on_route_node(uint32_t car, const ai_env* env)
{
    const route r{env, car};
    const int32_t n = r.r32(PLACEMENT_NODE);
    const int count = r.links(n);
    int32_t first = count > 0 ? r.link(n, kx5_rand() % count) : r.link(n, 0);
    if (first < 0) // a link out of range: the car stays on its node
        first = n;
    ai_route_step(car, first, env);
    ai_route_step(car, n, env);

    const int32_t cursor = r.r16(LINK_CURSOR);
    int k = 1;
    int32_t step = r.link(n, 0) >= 0 ? r.link(n, 0) : n;
    bool found = false;
    for (int i = 0; i < count && !found; i++)
        if (r.link(n, i) == cursor && cursor >= 0) {
            found = true;
            k = i + 1;
            step = cursor;
        }
    r.w16(LINK_CURSOR, step);
    ai_route_step(car, step, env);
    r.w16(LINK_CURSOR, k < count ? r.link(n, k) : r.link(n, 0));

    r.w32(X, r.nx(n));
    r.w32(Z, r.nz(n));
    r.w16(SPEED, 0);
    r.w8(CONTROLS + CB_NO_SNAPSHOT, 0);
    r.w8(BOSS_JUMPING, 0);
    const int32_t zone = r.node_zone(n);
    r.w32(Y, r.zone_floor(zone));
    r.w32(HEADING, r.r16(CUR_BEARING));
    env->probes_clear(env->user, car + PROBES);
    for (uint32_t z : PROBE_ZONES)
        r.w16(z, zone);
    probes_floor(env->mem, car + PROBES, r.zone_floor(zone));
    probes_floor(env->mem, car + PROBES, r.ny(n));
    env->drive(env->user, car);
}

void ai_replan_route(uint32_t car, const ai_env* env)
{
    const route r{env, car};
    ai_choose_next_node(car, ai_nearest_node(car, env), env);
    ai_update_stuck(car, env);
    ai_set_segment_speed(car, false, env);
    if (r.b8(CONTROLS + CB_REPLACE)) {
        r.w32(PLACEMENT_NODE, ai_nearest_node(car, env));
        ai_place_on_route_node(car, env);
        env->flash(env->user, car + X);
        env->smoke(env->user, car + X);
    }
    ai_advance_route_node(car, env);
    ai_goal_bearing(env->mem, car);
    r.w8(GOAL_PASSED, 1);
    r.w16(BEST_ERROR, 2048);
    r.w16(BEST_GUARD, 32767);
    r.w16(TURN_SUM, 0);
    for (uint32_t f : {TURNING, AIM_STEERING, REAIM, PASS_ACTIVE, PASS_SIDE, CHASING, BOSS_JUMPING, BOSS_JUMPING + 1,
                       KEEP_REVERSING})
        r.w8(f, 0);
    if (!r.b8(CONTROLS + CB_NO_SNAPSHOT)) {
        // The motion snapshot: travel angles and rates take the body's.
        r.w8(CONTROLS + CB_SNAPPED, 1);
        r.w8(CONTROLS + CB_NO_SNAPSHOT, 0);
        const uint32_t m = MOTION;
        if (!r.b8(CONTROLS + CB_AIRBORNE)) {
            for (uint32_t i = 0; i < 3; i++) {
                r.w32(m + 56 + 4 * i, r.r32(m + 44 + 4 * i));
                r.w32(m + 68 + 4 * i, r.r16(m + 16 + 2 * i));
            }
        } else {
            r.w32(m + 76, 0);
        }
    }
}

void ai_reroute_zone(int32_t zone, int32_t node, const ai_env* env)
{
    for (int32_t i = 0; i < env->ai_count; i++) {
        const uint32_t car = ai_car_at(env, i > 8 ? 0 : i);
        const route r{env, car};
        if (r.r16(ZONE) != zone && r.node_zone(r.r16(CUR_NODE)) != zone && r.node_zone(r.r16(NEXT_NODE)) != zone)
            continue;
        ai_roll_take_route(car, env);
        ai_choose_next_node(car, node, env);
        ai_update_stuck(car, env);
        ai_set_segment_speed(car, false, env);
    }
}

void ai_roll_take_route(uint32_t car, const ai_env* env)
{
    const route r{env, car};
    r.w16(BEST_ERROR, 2048);
    r.w16(BEST_GUARD, 32767);
    r.w16(TURN_SUM, 0);
    for (uint32_t f : {TURNING, AIM_STEERING, PASS_SIDE, BOSS_JUMPING + 1})
        r.w8(f, 0);
    r.w8(REAIM, 1);
    r.w8(PASS_ACTIVE, 0);
    if (r.b8(FORCED) || r.b8(MODE) != 1 || r.r16(SEGMENT_TIMER) > 599)
        return;
    const ai_target_ref t = ai_target_of(env, car);
    const int32_t tz = gp_rd16(env->mem, t.zone());
    const int32_t own = r.r16(ZONE);
    int32_t limit = tz == own ? r.zone_byte(zone_table::AMBUSH, own) * 64 : 16800;
    int32_t f = r.zone_pair(zone_table::FORCED, own, tz, 0);
    if (gp_rd16(env->mem, t.motion() + MOTION_SPEED) > gp_rd32(env->mem, t.stats() + STATS_RECEDE_SPEED) &&
        r.r16(TURN_BACK) < r.r16(RECEDING))
        limit /= 3;
    if (r.r32(TARGET_DISTANCE) >= limit || f == 0)
        return;
    bool take = false;
    if (env->event == 8) {
        take = true;
    } else if (car_has_melee_special(r.r16(CAR_TYPE))) {
        r.w8(FORCED, 0);
    } else if (env->event == 5) {
        const int32_t m = env->difficulty <= 0 ? 15 : env->difficulty == 1 ? 7 : 3;
        take = (kx5_rand() & m) == 1;
    } else if (env->event == 3) {
        take = r.r32(Y) > 400 && std::abs(r.r16(TARGET_HEIGHT)) <= 399 && (kx5_rand() & 1);
    } else {
        r.w8(FORCED, 0);
    }
    if (!take)
        return;
    r.w8(FORCED, 1);
    if (f < 0)
        f = r.r16(CUR_NODE);
    r.w16(FORCED_NODE, f);
    if (f == 81)
        kx5_rand();
}

int ai_near_zone_edge(uint32_t car, const ai_env* env)
{
    const route r{env, car};
    const int32_t zone = r.r16(ZONE);
    if ((env->event != 5 && env->event != 6) || !route::zone_ok(zone))
        return 0;
    if (gp_rd8(env->mem, env->zones + zone_table::EDGE_CLASS + uint32_t(zone)) > 1 ||
        gp_rd8(env->mem, env->zones + zone_table::ROTATED + uint32_t(zone)) != 0)
        return 0;
    const int64_t zx = r.zone_word(zone_table::RECORDS, zone, 0), zz = r.zone_word(zone_table::RECORDS, zone, 1);
    const int64_t w = r.zone_word(zone_table::WIDTH, zone, 0), d = r.zone_word(zone_table::DEPTH, zone, 0);
    const int64_t x = r.r32(X), z = r.r32(Z);
    int64_t bx = x - zx;
    if (bx >= w / 2)
        bx = w + zx - x;
    const int64_t bz = z - zz;
    if (bz < d / 2)
        return std::min(bx, bz) < 480;
    return bx > bz ? (d + zz - z) < 480 : bx < 480;
}
