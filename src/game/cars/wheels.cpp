#include "game/cars/wheels.h"

#include "game/cars/motion.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

kx5_matrix matrix_at(uint32_t a)
{
    kx5_matrix m;
    for (int k = 0; k < 9; k++)
        m.m[k] = g_s32(a + 4 * uint32_t(k));
    return m;
}

// A zone's floor where the crossing compares floors; no zone has none.
int32_t zone_floor(uint32_t grp, int32_t zone)
{
    if (!grp_zone_valid(zone) || !g_rd8(grp + grp::FINAL + uint32_t(zone)))
        return 0;
    return g_s32(grp + grp::floor_at(zone));
}

} // namespace

void car_wheels_place(uint32_t car, bool human, uint32_t grp, const car_fx_sink* fx)
{
    const car_view c(car, human);
    const kx5_matrix body = matrix_at(c.M + car_motion::BODY_MATRIX);
    const int32_t track = g_s16(c.S + car_stats::TRACK_WIDTH);
    for (int i = 0; i < 4; i++) {
        const kx5_vector local = {{(i & 1 ? track : -track) / 2,
                                   g_s16(c.S + (i < 2 ? car_stats::FRONT_AXLE : car_stats::REAR_AXLE)),
                                   -g_s16(c.S + car_stats::RIDE_HEIGHT)}};
        kx5_vector world;
        kx5_mat_vec_mul_row(&body, &local, &world);
        for (uint32_t k = 0; k < 3; k++) {
            g_put32(c.W(i) + 48 + 4 * k, world.v[k]);
            g_put32(c.W(i) + wheel::X + 4 * k, int64_t(world.v[k]) + g_s32(c.M + car_motion::POSITION + 4 * k));
        }
    }
    const kx5_matrix travel = matrix_at(c.M + car_motion::TRAVEL_MATRIX);
    const kx5_vector velocity = {{g_s16(c.M + car_motion::VELOCITY) / 32, g_s16(c.M + car_motion::VELOCITY + 2) / 32,
                                  g_s16(c.M + car_motion::VELOCITY + 4) / 32}};
    kx5_vector move;
    kx5_mat_vec_mul_row(&travel, &velocity, &move);
    for (uint32_t k = 0; k < 3; k++)
        g_put32(c.P + probe_motion::MOVE + 4 * k, move.v[k]);
    int32_t zone[4];
    for (int i = 0; i < 4; i++) {
        for (uint32_t k = 0; k < 3; k++)
            g_put32(c.W(i) + wheel::X + 4 * k, int64_t(g_s32(c.W(i) + wheel::X + 4 * k)) + move.v[k]);
        g_put16(c.W(i) + wheel::FLOOR_HEIGHT, g_s32(c.W(i) + wheel::Z));
        zone[i] = grp_find_zone(grp, g_s32(c.W(i) + wheel::X), g_s32(c.W(i) + wheel::Y),
                                g_s32(c.M + car_motion::POSITION + 8));
    }
    const int32_t climb = g_s16(c.S + car_stats::CLIMB_LIMIT);
    for (int i = 0; i < 4; i++) {
        // Wheels crossed earlier in this call count with their new zone.
        bool shared = false;
        for (int j = 0; j < 4; j++)
            shared |= j != i && g_s16(c.W(j) + wheel::ZONE) == zone[i];
        car_zone_cross(c.W(i), zone[i], climb, shared, grp);
    }
    if (!human) {
        g_put16(car + car_field::AI_WHEEL_ZONE, zone[0]);
        return;
    }
    if (zone[0] == zone[1] && zone[0] == zone[2] && zone[0] == zone[3] && grp_zone_valid(zone[0]))
        g_put16(car + car_field::SHARED_ZONE, zone[0]);
    const int view = g_rd8(car + car_field::VIEW_MODE);
    if (grp_zone_valid(zone[0]) && g_rd8(grp + grp::GROUND_KIND + uint32_t(zone[0])) == 1 && (view == 3 || view == 4))
        car_effect(fx, 9, car, human, 2);
}

void car_zone_cross(uint32_t W, int32_t z, int32_t climb_limit, bool shared, uint32_t grp)
{
    // A lookup over no zones gives -1: no floor and nothing to cross into.
    if (!grp_zone_valid(z))
        return;
    const int32_t old_zone = g_s16(W + wheel::ZONE);
    const int32_t f_new = zone_floor(grp, z);
    if (z == old_zone) {
        g_put16(W + wheel::DEFAULT_GROUND, f_new);
        return;
    }
    int64_t diff = int64_t(f_new) - zone_floor(grp, old_zone);
    const int32_t tile = g_s16(W + wheel::TILE);
    const bool out = tile < g_rd8(grp + grp::FIRST_TILE + uint32_t(z)) || tile > g_rd8(grp + grp::LAST_TILE + uint32_t(z));
    const bool may_drop = grp_zone_valid(old_zone) && g_rd8(grp + grp::CROSS_FLAG + uint32_t(old_zone));
    if (!may_drop) {
        diff = diff < 0 ? 0 : diff;
    } else if (diff < 0) {
        g_put16(W + wheel::DEFAULT_GROUND, f_new);
        g_put16(W + wheel::ZONE, z);
        if (!g_rd8(W + wheel::ON_GROUND)) {
            if (!g_rd8(W + wheel::AIRBORNE)) {
                g_put8(W + wheel::AIRBORNE, 1);
                g_put16(W + wheel::AIR_TICKS, 0);
                g_put16(W + wheel::FLIGHT, g_s32(W + wheel::Z));
            }
            g_put8(W + wheel::ON_GROUND, 1);
            g_put16(W + wheel::GROUND_TICKS, 0);
            g_put16(W + wheel::VSPEED, quot(-32, ticks()));
            g_put16(W + wheel::HEIGHT, g_s32(W + wheel::Z));
            g_put16(W + wheel::GROUND, g_s16(W + wheel::DEFAULT_GROUND));
        } else if (out) {
            g_put16(W + wheel::GROUND, f_new);
        }
        return;
    }
    if (diff == 0) {
        g_put16(W + wheel::DEFAULT_GROUND, f_new);
        g_put16(W + wheel::ZONE, z);
        if (g_rd8(W + wheel::ON_GROUND) && out)
            g_put16(W + wheel::GROUND, f_new);
        return;
    }
    // A rise: crossed only within the climb limit, or into a zone another wheel holds.
    if (int64_t(g_s32(W + wheel::Z)) - f_new > -int64_t(climb_limit) || shared) {
        g_put16(W + wheel::DEFAULT_GROUND, f_new);
        g_put16(W + wheel::ZONE, z);
        if (g_rd8(W + wheel::AIRBORNE)) {
            g_put16(W + wheel::HEIGHT, g_s32(W + wheel::Z));
            g_put16(W + wheel::GROUND, f_new);
        }
    }
}

void car_ground_contact(uint32_t car, bool human, const car_ground_ctx* ctx)
{
    const car_view c(car, human);
    bool all_air = true, any_air = false, any_on = false, any_moving = false, all_moving = true;
    for (int i = 0; i < 4; i++) {
        const int r = rmp_probe_update(&ctx->terrain, c.P, c.W(i));
        rmp_probe_finish(g_s16(c.M + car_motion::VELOCITY + 2), g_s32(c.S + car_stats::TOP_SPEED_TICK), c.W(i), r != 0);
    }
    for (int i = 0; i < 4; i++) {
        const bool air = g_rd8(c.W(i) + wheel::AIRBORNE) != 0;
        all_air &= air;
        any_air |= air;
        any_on |= g_rd8(c.W(i) + wheel::ON_GROUND) != 0;
        any_moving |= g_rd8(c.W(i) + wheel::ON_MOVING) != 0;
        all_moving &= g_rd8(c.W(i) + wheel::ON_MOVING) != 0;
    }
    c.set(car_ctl::ALL_AIRBORNE, all_air);
    c.set(car_ctl::SOME_AIRBORNE, any_air);
    if (all_air) {
        c.set(car_ctl::ALL_LANDED, 1);
        const int32_t spread = std::abs(g_s32(c.W(0) + wheel::Z) - g_s32(c.W(1) + wheel::Z));
        if (spread > g_s16(c.P + 2))
            g_put16(c.P + 2, spread);
    }
    if (any_air)
        g_put32(c.M + car_motion::TRAVEL_RATES + 8, 0);
    // The tile the car stands on: the highest probe of the wheels that touch one.
    g_put16(c.P + probe_motion::TILE, -1);
    for (int i = 0; i < 4; i++) {
        const uint32_t W = c.W(i);
        if (!g_rd8(W + wheel::ON_GROUND))
            continue;
        if (g_rd8(W + wheel::AIRBORNE) && !(g_s16(W + wheel::GROUND) + 10 < g_s32(W + wheel::Z)))
            continue;
        if (i == 0 || g_s16(c.P + probe_motion::TILE) < 0 || g_s32(c.P + 4) < g_s16(W + wheel::HEIGHT)) {
            g_put16(c.P + probe_motion::TILE, g_s16(W + wheel::TILE));
            g_put32(c.P + 4, g_s16(W + wheel::HEIGHT));
        }
    }
    if (any_on) {
        if (!c.on(car_ctl::ON_RAMP))
            g_put16(c.contact + CONTACT_GROUND_EVENT, 14);
        c.set(car_ctl::ON_RAMP, 1);
    } else {
        if (c.on(car_ctl::ON_RAMP)) {
            if (ctx->left_ramp)
                ctx->left_ramp(ctx->user, car, human);
            g_put16(c.contact + CONTACT_GROUND_EVENT, 39);
        }
        c.set(car_ctl::ON_RAMP, 0);
    }
    if (!any_moving) {
        c.set(car_ctl::ON_MOVING, 0);
    } else if (!c.on(car_ctl::ON_MOVING)) {
        // Boarding: stopped once all four wheels are down.
        if (!any_air) {
            g_put16(c.M + car_motion::VELOCITY + 2, 0);
            c.set(car_ctl::ON_MOVING, 1);
        }
    } else {
        const int32_t k = g_s16(c.W(0) + wheel::MOVING_NUMBER);
        const uint32_t R = ctx->surfaces + 56 * uint32_t(k);
        const uint32_t pos = c.M + car_motion::POSITION;
        for (uint32_t a = 0; a < 3; a++)
            g_put32(pos + 4 * a, int64_t(g_s32(pos + 4 * a)) + g_s32(R + 40 + 4 * a));
        g_put32(c.M + car_motion::BODY_ANGLES + 8, int64_t(g_s32(c.M + car_motion::BODY_ANGLES + 8)) + g_s32(R + 8));
        int32_t s = c.pressed(19) ? 2 : 1;
        if (!all_moving)
            s = -s;
        if (ctx->target) {
            const uint32_t t = ctx->target(ctx->user, k);
            for (uint32_t a = 0; a < 2; a++) {
                const int32_t p = g_s32(pos + 4 * a);
                g_put32(pos + 4 * a, g_s32(t + 4 * a) > p ? int64_t(p) + s : int64_t(p) - s);
            }
        }
    }
    const int32_t roll = g_s32(c.M + car_motion::BODY_ANGLES + 4);
    const int32_t top = g_s32(c.S + car_stats::TOP_SPEED_TICK);
    if (human && std::abs(roll) > 56 && !any_air && top != 0) {
        const int64_t turn = quot(quot(int64_t(g_s16(c.S + car_stats::TURN_RATE)) * roll, 341) *
                                      g_s16(c.M + car_motion::VELOCITY + 2), top);
        g_put16(c.M + car_motion::RATES + 4, g_s16(c.M + car_motion::RATES + 4) - turn);
    }
}

void car_probe_latch(uint32_t car, bool human)
{
    const car_view c(car, human);
    const bool was = c.on(car_ctl::ON_FLOOR);
    c.set(car_ctl::ON_FLOOR, 0);
    for (int i = 0; i < 4; i++) {
        if (!g_rd8(c.W(i) + wheel::FLOOR))
            continue;
        if (!g_rd8(c.W(i) + wheel::AIRBORNE))
            g_put8(c.W(i) + wheel::FLOOR, 0);
        c.set(car_ctl::ON_FLOOR, 1);
    }
    if (!c.on(car_ctl::ON_FLOOR)) {
        g_put16(c.ctl + car_ctl::FLOOR_LATCH, 0);
        return;
    }
    const uint32_t bias = car + car_layout_of(human).at[CAR_FLOOR_BIAS];
    g_put16(c.M + car_motion::RATES + 4, g_s16(c.M + car_motion::RATES + 4) + g_s16(bias));
    int32_t d = i32(int64_t(g_s32(c.M + car_motion::BODY_ANGLES + 8)) - g_s32(c.M + car_motion::TRAVEL_ANGLES + 8));
    kx5_angle_wrap32(&d);
    if (was && std::abs(d) <= 226 && c.on(car_ctl::FLOOR_LATCH))
        car_snapshot(c.M, c.ctl);
}
