/*
 * Puts a human car at a route node and brings its records to a known starting state; the small
 * functions ahead of it each clear or set one part of a car. car_spawn_player zeroes the motion,
 * chooses a node, places and points the car, builds its statistics, prepares the wheel probes and
 * then runs car_drive once to settle it. That order matters, as the suspension reads the
 * statistics and probes, and the nearest node and camera are taken from the settled position.
 */
#include "game/cars/spawn.h"

#include "game/cars/car_record.h"
#include "game/cars/steering.h"
#include "game/cars/suspension.h"
#include "game/cars/wheels.h"
#include "game/render/scene_objects.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/route_node.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

// Byte offsets into the control block, not a full range: 12, 22, 24, 25, 27, 32 and 35 are left
// out, so those bytes keep their values through a clear.
constexpr uint8_t CLEARED_CONTROLS[] = {1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 13, 14, 26, 15, 16, 17, 18,
                                        19, 20, 23, 28, 29, 21, 30, 31, 33, 36, 34, 37, 5,  38, 39, 0};
// Slot 0 takes a new start point while another car stands on its own; a
// crowded arena must not keep it picking for ever.
constexpr int PICKS_MAX = 1000;

route_node_record node_at(const car_spawn_ctx* ctx, int32_t n)
{
    return guest::element<route_node_record>(ctx->nodes, n);
}

void identity(guest::array<int32_t, 9> m)
{
    // Indices 0, 4 and 8 are the diagonal of the 3 by 3 matrix, and 4095 stands for one in its
    // fixed-point entries.
    for (size_t k = 0; k < 9; k++)
        m[k] = k % 4 == 0 ? 4095 : 0;
}

// The loop starts at 1 because slot 0 is the car that asks. Height is ignored: a car 300 and 200
// away is at 360 and crowds the node, one 300 and 300 away is at 424 and does not.
bool crowded(const car_spawn_ctx* ctx, route_node_record node)
{
    for (int i = 1; i < ctx->human_count && i < CAR_HUMANS_MAX; i++) {
        const motion_block m = car_record(human_car_at(i)).motion();
        const int64_t dx = int64_t(m.x()) - node.x();
        const int64_t dy = int64_t(m.y()) - node.y();
        if (rmp_isqrt(i32(dx * dx + dy * dy)) < 400)
            return true;
    }
    return false;
}

// With no callback the answer is node 0.
int32_t pick(const car_spawn_ctx* ctx)
{
    return ctx->pick ? ctx->pick(ctx->user, ctx->spawn_count) : 0;
}

} // namespace

void car_controls_clear(uint32_t controls)
{
    const control_bytes ctl(controls);
    for (uint8_t b : CLEARED_CONTROLS)
        ctl.byte(b) = 0;
}

// Zone, ground and z go to zero here too, so a caller must write the zone and the floor height
// after this call, not before it.
void car_probes_clear(uint32_t probes)
{
    const probe_block P(probes);
    for (int i = 0; i < 4; i++) {
        const wheel_probe W = P.wheel(i);
        W.on_ground() = 0;
        W.airborne() = 0;
        W.landing_spark() = 0;
        W.on_floor() = 0;
        W.on_moving_surface() = 0;
        W.tile() = 0;
        W.zone() = 0;
        W.air_ticks() = 0;
        W.vertical_speed() = 0;
        W.height() = 0;
        W.height_terms()[0] = 0;
        W.height_terms()[1] = 0;
        W.bounce_up() = 0;
        W.bounce_offset() = 0;
        W.ground() = 0;
        W.default_ground() = 0;
        W.gravity() = 0;
        W.z() = 0;
        // car_roll_spin counts a wheel as settled once its ground_ticks exceed 14, so starting at
        // 15 lets a fresh car pass that test on its first drive.
        W.ground_ticks() = 15;
    }
    P.header().tile() = -1;
}

void car_probes_floor(uint32_t probes, int32_t h)
{
    const probe_block P(probes);
    for (int i = 0; i < 4; i++) {
        const wheel_probe W = P.wheel(i);
        W.floor_height() = int16_t(h);
        W.ground() = int16_t(h);
        W.default_ground() = int16_t(h);
        W.z() = h;
    }
}

// An invalid zone is still stored in the wheels, but its floor counts as 0 so that no ground
// record is read for it.
void car_probes_zone(uint32_t probes, int32_t zone, uint32_t grp)
{
    for (int i = 0; i < 4; i++)
        probe_block(probes).wheel(i).zone() = int16_t(zone);
    car_probes_floor(probes, grp_zone_valid(zone) ? int32_t(grp_data(grp).origin(zone).floor_height()) : 0);
}

void car_probe_step_height(uint32_t probes, int32_t type)
{
    int32_t h;
    switch (type) {
    case 16: case 64: case 176: h = 64; break;
    case 32: h = 80; break;
    case 80: h = 40; break;
    case 144: case 192: h = 56; break;
    case 224: h = 88; break;
    case 240: h = 160; break;
    default: h = 48;
    }
    probe_block(probes).header().step_limit() = h;
}

// Travel takes over the body's three angles and both heading rates stop, so the car moves the way
// it faces. Speed and position are left alone.
void car_motion_reset(uint32_t car, bool human)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    c.controls().heading_free() = 0;
    m.rates()[2] = 0;
    m.travel_rates()[2] = 0;
    for (size_t k = 0; k < 3; k++)
        m.travel_angles()[k] = m.body_angles()[k];
}

void car_spawn_player(uint32_t car, const car_spawn_ctx* ctx)
{
    const human_car h(car);
    const car_record c = h;
    const motion_block M = c.motion();
    const stats_block st = c.stats();
    car_controls_clear(c.controls().address());
    M.velocity()[0] = 0;
    M.velocity()[1] = 0;
    M.velocity()[2] = 0;
    h.spawn_cleared() = 0;
    c.contact().timer() = 0;
    M.x() = 0;
    M.y() = 0;
    M.body_angles()[0] = 0;
    M.body_angles()[1] = 0;
    M.heading() = 0;
    st.spawn_flag() = 1;
    c.contact().slow_turn() = 0;
    c.contact().hit() = 0;
    c.contact().turn_set() = 0;

    int32_t n;
    // Modes below 5 draw a start point at each spawn and leave the stored one alone. From 5 on the
    // stored point is used, and slot 0 writes each new draw back to it; when the tries run out it
    // keeps the last draw, crowded or not.
    if (ctx->game_mode < 5) {
        n = pick(ctx);
    } else {
        n = h.spawn_point();
        if (h.slot() == 0)
            for (int tries = 0; tries < PICKS_MAX && crowded(ctx, node_at(ctx, n)); tries++) {
                n = pick(ctx);
                h.spawn_point() = n;
            }
    }
    const route_node_record node = node_at(ctx, n);
    const int32_t nx = node.x(), ny = node.y();
    const int32_t nh = node.floor_height();
    M.x() = nx;
    M.y() = ny;
    M.height() = i32(int64_t(st.ride_height()) + nh);
    const int32_t links = node.link_count();
    // The test keeps the remainder from dividing by zero; a node without links uses its first link
    // entry.
    const int32_t k = links > 0 ? kx5_rand() % links : 0;
    const route_node_record next = node_at(ctx, node.links()[uint32_t(k)]);
    const int32_t dy = i32(int64_t(next.y()) - ny);
    // The x difference goes first, so heading 0 points along increasing y. A y difference of 0 is
    // passed as 1, which barely turns the angle at any real node distance.
    M.heading() = kx5_atan2(i32(int64_t(next.x()) - nx), dy == 0 ? 1 : dy);

    M.rates()[2] = 0;
    for (size_t a = 0; a < 3; a++)
        M.travel_angles()[a] = 0;
    M.travel_rates()[0] = 0;
    identity(M.body_matrix());
    identity(M.travel_matrix());
    identity(M.extra_matrix());
    M.rates()[0] = 0;
    for (size_t a = 0; a < 3; a++)
        M.previous_position()[a] = M.position()[a];
    M.travel_rates()[1] = 0;
    M.travel_rates()[2] = 0;
    // car_stats_derive multiplies by this percentage, so it is set before the statistics calls
    // below; 100 leaves the figures unscaled.
    st.speed_percent() = 100;
    st.word_at(120) = 100;

    car_stats_derive(st.address());
    const int32_t slot = h.slot();
    const int32_t type = h.type();
    car_stats_init(st.address(), slot, type, ctx->network, ctx->rotate, ctx->user);
    // Added after car_stats_init, so word 140, which that call works out from health_base, does
    // not include these 20.
    st.health_base() += 20;
    st.health() = st.health_base();
    car_probe_step_height(c.probes().address(), type);

    car_probes_clear(c.probes().address());
    // The search uses the height with the ride height still in it. The zone is written after
    // car_probes_clear, which would wipe it.
    const int32_t zone = grp_find_zone(ctx->grp, M.x(), M.y(), M.height());
    for (int i = 0; i < 4; i++)
        c.wheel(i).zone() = int16_t(zone);
    car_probes_floor(c.probes().address(), nh);
    // The wheels all start at the node's floor, so for a car that is not tumbling car_pitch_land's
    // average replaces the height set above: with floor 200 and ride height 24 it goes from 224 to
    // 200.
    car_drive(car, true, ctx->kinds, ctx->drive);

    c.controls().heading_free() = 0;
    M.rates()[2] = 0;
    // car_drive has just rewritten roll and pitch, so travel copies them only now; copied earlier,
    // the two would start apart.
    M.travel_angles()[0] = M.body_angles()[0];
    M.travel_angles()[1] = M.body_angles()[1];
    M.travel_rates()[2] = 0;
    M.travel_heading() = M.heading();

    if (slot >= 0 && slot < CAR_HUMANS_MAX)
        if (const uint32_t e = car_human_objects[size_t(slot)]) {
            // Four low corners, then the front centre low and at roof height, relative to the car.
            // A track width of 119 gives a half of 59, and a ride height of 64 puts the low points
            // at -40.
            const int32_t half = st.track_width() / 2;
            const int32_t front = st.front_axle(), rear = st.rear_axle();
            const int32_t low = 24 - st.ride_height(), roof = st.roof_height();
            const int32_t points[6][3] = {{-half, front, low}, {half, front, low}, {half, rear, low},
                                          {-half, rear, low},  {0, front, low},    {0, front, roof}};
            const scene_object o(e);
            o.contact_count() = 6;
            for (uint32_t p = 0; p < 6; p++) {
                for (uint32_t a = 0; a < 3; a++)
                    o.contact_point(p).xyz()[a] = int16_t(points[p][a]);
                o.contact_point(p).spare() = 0;
            }
        }

    // The nearest node is sought among those in the car's shared zone, by the sum of the x, y and
    // height distances. The first of equals wins, and node 0 stands if no node matches.
    const int32_t shared = h.shared_zone();
    int32_t best = 0;
    int64_t best_d = INT64_MAX;
    const int count = ctx->node_count < 0 ? 0 : ctx->node_count > ROUTE_NODES_MAX ? ROUTE_NODES_MAX : ctx->node_count;
    for (int i = 0; i < count; i++) {
        const route_node_record nd = node_at(ctx, i);
        if (nd.zone() != shared)
            continue;
        const int64_t d = abs64(int64_t(nd.x()) - M.x()) + abs64(int64_t(nd.y()) - M.y()) +
                          abs64(int64_t(nd.floor_height()) - M.height());
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    h.nearest_node() = int16_t(best);
    h.camera_state() = 0;
    h.camera_position()[0] = M.x();
    h.camera_position()[1] = M.y();
    h.camera_heading() = int16_t(M.heading());
    h.camera_position()[2] = M.height();
}
