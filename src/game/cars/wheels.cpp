/*
 * Moves a car's four wheel probes to where the coming move puts them, then settles what they stand
 * on. car_wheels_place passes the probes to car_zone_cross, which decides whether a wheel takes
 * the zone found under it. car_ground_contact runs them over the terrain and folds their flags
 * into the control bytes, the contact tile and the ride on a moving surface; car_probe_latch does
 * the same for floor contact. Probes and control bytes in guest memory carry state between calls.
 */
#include "game/cars/wheels.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/cars/motion.h"
#include "game/cars/track_vehicle_record.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

kx5_matrix matrix_of(guest::array<int32_t, 9> a)
{
    kx5_matrix m;
    for (size_t k = 0; k < 9; k++)
        m.m[k] = a[k];
    return m;
}

// A zone's floor where the crossing compares floors; no zone has none.
int32_t zone_floor(uint32_t grp, int32_t zone)
{
    if (!grp_zone_valid(zone) || !grp_data(grp).final_zone()[uint32_t(zone)])
        return 0;
    return grp_data(grp).origin(zone).floor_height();
}

} // namespace

void car_wheels_place(uint32_t car, bool human, uint32_t grp, const car_fx_sink* fx)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    const stats_block st = c.stats();
    const kx5_matrix body = matrix_of(m.body_matrix());
    const int32_t track = st.track_width();
    for (int i = 0; i < 4; i++) {
        // Bit 0 of the index picks the side, and wheels 0 and 1 take the front axle. The division
        // truncates toward zero, so a track of 101 gives -50 and 50.
        const kx5_vector local = {{(i & 1 ? track : -track) / 2, i < 2 ? st.front_axle() : st.rear_axle(),
                                   -st.ride_height()}};
        kx5_vector world;
        kx5_mat_vec_mul_row(&body, &local, &world);
        const wheel_probe w = c.wheel(i);
        for (size_t k = 0; k < 3; k++) {
            w.body_offset()[k] = world.v[k];
            w.point()[k] = i32(int64_t(world.v[k]) + m.position()[k]);
        }
    }
    const kx5_matrix travel = matrix_of(m.travel_matrix());
    // Division truncates toward zero, so a velocity part from -31 to 31 gives no movement.
    const kx5_vector velocity = {{m.velocity()[0] / 32, m.velocity()[1] / 32, m.velocity()[2] / 32}};
    kx5_vector move;
    kx5_mat_vec_mul_row(&travel, &velocity, &move);
    for (size_t k = 0; k < 3; k++)
        c.probes().header().movement()[k] = move.v[k];
    int32_t zone[4];
    for (int i = 0; i < 4; i++) {
        const wheel_probe w = c.wheel(i);
        for (size_t k = 0; k < 3; k++)
            w.point()[k] += int64_t(move.v[k]);
        w.floor_height() = int16_t(w.z());
        zone[i] = grp_find_zone(grp, w.x(), w.y(), m.height());
    }
    const int32_t climb = st.climb_limit();
    for (int i = 0; i < 4; i++) {
        // Wheels crossed earlier in this call count with their new zone.
        bool shared = false;
        // A shared zone lets a wheel follow the others over a rise beyond the climb limit; its own
        // stored zone is left out of the test.
        for (int j = 0; j < 4; j++)
            shared |= j != i && c.wheel(j).zone() == zone[i];
        car_zone_cross(c.wheel(i).address(), zone[i], climb, shared, grp);
    }
    if (!human) {
        ai_car(car).wheel_zone() = int16_t(zone[0]);
        return;
    }
    const human_car h(car);
    // A car straddling two zones, or with a wheel over none, keeps the shared zone of an earlier
    // call.
    if (zone[0] == zone[1] && zone[0] == zone[2] && zone[0] == zone[3] && grp_zone_valid(zone[0]))
        h.shared_zone() = int16_t(zone[0]);
    const int view = h.view_mode();
    if (grp_zone_valid(zone[0]) && grp_data(grp).ground_kinds()[uint32_t(zone[0])] == 1 && (view == 3 || view == 4))
        car_effect(fx, 9, car, human, 2);
}

void car_zone_cross(uint32_t probe, int32_t z, int32_t climb_limit, bool shared, uint32_t grp)
{
    const wheel_probe W(probe);
    // A lookup over no zones gives -1: no floor and nothing to cross into.
    if (!grp_zone_valid(z))
        return;
    const int32_t old_zone = W.zone();
    const int32_t f_new = zone_floor(grp, z);
    if (z == old_zone) {
        W.default_ground() = int16_t(f_new);
        return;
    }
    int64_t diff = int64_t(f_new) - zone_floor(grp, old_zone);
    const int32_t tile = W.tile();
    const bool out = tile < grp_data(grp).first_tiles()[uint32_t(z)] || tile > grp_data(grp).last_tiles()[uint32_t(z)];
    const bool may_drop = grp_zone_valid(old_zone) && grp_data(grp).cross_flags()[uint32_t(old_zone)] != 0;
    // Without the old zone's cross flag a drop counts as level: floors 200 and 120 give -80,
    // raised to 0, and the wheel takes the new zone without starting a fall.
    if (!may_drop) {
        diff = diff < 0 ? 0 : diff;
    } else if (diff < 0) {
        W.default_ground() = int16_t(f_new);
        W.zone() = int16_t(z);
        // A wheel already airborne keeps its air time and flight height. on_ground is set along
        // with airborne, so the contact step has to check the height as well. At 2 ticks the
        // starting speed is -32 / 2 = -16.
        if (!W.on_ground()) {
            if (!W.airborne()) {
                W.airborne() = 1;
                W.air_ticks() = 0;
                W.flight_height() = int16_t(W.z());
            }
            W.on_ground() = 1;
            W.ground_ticks() = 0;
            W.vertical_speed() = int16_t(quot(-32, ticks()));
            W.height() = int16_t(W.z());
            W.ground() = W.default_ground();
        } else if (out) {
            W.ground() = int16_t(f_new);
        }
        return;
    }
    if (diff == 0) {
        W.default_ground() = int16_t(f_new);
        W.zone() = int16_t(z);
        if (W.on_ground() && out)
            W.ground() = int16_t(f_new);
        return;
    }
    // A rise: crossed only within the climb limit, or into a zone another wheel holds.
    if (int64_t(W.z()) - f_new > -int64_t(climb_limit) || shared) {
        // With a floor at 100 and a limit of 30, a wheel at 71 crosses and one at 70 does not,
        // unless shared is set. A refused wheel keeps its old zone.
        W.default_ground() = int16_t(f_new);
        W.zone() = int16_t(z);
        if (W.airborne()) {
            W.height() = int16_t(W.z());
            W.ground() = int16_t(f_new);
        }
    }
}

void car_ground_contact(uint32_t car, bool human, const car_ground_ctx* ctx)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    const stats_block st = c.stats();
    const control_bytes ctl = c.controls();
    const probe_motion_block P = c.probes().header();
    bool all_air = true, any_air = false, any_on = false, any_moving = false, all_moving = true;
    // The header passed to each update holds the movement car_wheels_place stored, so placing has
    // to come first.
    for (int i = 0; i < 4; i++) {
        const int r = rmp_probe_update(&ctx->terrain, P.address(), c.wheel(i).address());
        rmp_probe_finish(m.speed(), st.top_speed_tick(), c.wheel(i).address(), r != 0);
    }
    for (int i = 0; i < 4; i++) {
        const wheel_probe w = c.wheel(i);
        const bool air = w.airborne() != 0;
        all_air &= air;
        any_air |= air;
        any_on |= w.on_ground() != 0;
        any_moving |= w.on_moving_surface() != 0;
        all_moving &= w.on_moving_surface() != 0;
    }
    ctl.all_wheels_airborne() = all_air;
    ctl.a_wheel_airborne() = any_air;
    // Wheels 0 and 1 are the front pair. The largest height difference is kept, and nothing in
    // this step lowers it.
    if (all_air) {
        ctl.landed_together() = 1;
        const int32_t spread = std::abs(c.wheel(0).z() - c.wheel(1).z());
        if (spread > P.landing_spread())
            P.landing_spread() = int16_t(spread);
    }
    if (any_air)
        m.travel_rates()[2] = 0;
    // The tile the car stands on: the highest probe of the wheels that touch one.
    P.tile() = -1;
    for (int i = 0; i < 4; i++) {
        const wheel_probe W = c.wheel(i);
        if (!W.on_ground())
            continue;
        // An airborne wheel still counts when at most 10 above its ground: with ground at 100,
        // height 110 counts and 111 does not.
        if (W.airborne() && !(W.ground() + 10 < W.z()))
            continue;
        // contact_height holds an older value until a wheel writes it, so the tile test has to let
        // the first candidate in. On equal heights the earlier wheel wins.
        if (i == 0 || P.tile() < 0 || P.contact_height() < W.height()) {
            P.tile() = W.tile();
            P.contact_height() = W.height();
        }
    }
    const contact_block cb = c.contact();
    if (any_on) {
        if (!ctl.was_on_ramp())
            cb.ground_event() = 14;
        ctl.was_on_ramp() = 1;
    } else {
        if (ctl.was_on_ramp()) {
            if (ctx->left_ramp)
                ctx->left_ramp(ctx->user, car, human);
            cb.ground_event() = 39;
        }
        ctl.was_on_ramp() = 0;
    }
    if (!any_moving) {
        ctl.on_moving_surface() = 0;
    } else if (!ctl.on_moving_surface()) {
        // Boarding: stopped once all four wheels are down.
        if (!any_air) {
            m.speed() = 0;
            ctl.on_moving_surface() = 1;
        }
    } else {
        const int32_t k = c.wheel(0).moving_surface();
        const track_vehicle_record R = guest::element<track_vehicle_record>(ctx->surfaces, k);
        for (size_t a = 0; a < 3; a++)
            m.position()[a] += int64_t(R.movement()[a]);
        m.heading() += int64_t(R.heading_change());
        // The pull towards the target turns into a push once a wheel is off the surface. From 100
        // with the target at 150, braking gives 102, or 98 with a wheel off.
        int32_t s = c.inputs().brake() ? 2 : 1;
        if (!all_moving)
            s = -s;
        if (ctx->target) {
            const guest::array<int32_t, 3> t{ctx->target(ctx->user, k)};
            for (size_t a = 0; a < 2; a++) {
                const int32_t p = m.position()[a];
                m.position()[a] = i32(t[a] > p ? int64_t(p) + s : int64_t(p) - s);
            }
        }
    }
    const int32_t roll = m.body_angles()[1];
    const int32_t top = st.top_speed_tick();
    // top is a divisor below, so zero must be ruled out. With turn rate 100, roll 341 and half the
    // top speed, 100 * 341 / 341 = 100 becomes 50.
    if (human && std::abs(roll) > 56 && !any_air && top != 0) {
        const int64_t turn = quot(quot(int64_t(st.turn_rate()) * roll, 341) * m.speed(), top);
        m.rates()[2] -= turn;
    }
}

void car_probe_latch(uint32_t car, bool human)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    const control_bytes ctl = c.controls();
    // The old flag is saved before it is cleared, because the snapshot below needs floor contact
    // in two calls running.
    const bool was = ctl.on_floor();
    ctl.on_floor() = 0;
    for (int i = 0; i < 4; i++) {
        const wheel_probe w = c.wheel(i);
        if (!w.on_floor())
            continue;
        // An airborne wheel keeps its flag, so it can still count as floor contact in later calls.
        if (!w.airborne())
            w.on_floor() = 0;
        ctl.on_floor() = 1;
    }
    if (!ctl.on_floor()) {
        ctl.floor_latch_word() = 0;
        return;
    }
    m.rates()[2] += int64_t(c.floor_bias());
    int32_t d = i32(int64_t(m.heading()) - m.travel_heading());
    kx5_angle_wrap32(&d);
    if (was && std::abs(d) <= 226 && ctl.floor_latch())
        car_snapshot(m.address(), ctl.address());
}
