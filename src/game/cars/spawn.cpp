#include "game/cars/spawn.h"

#include "game/cars/steering.h"
#include "game/cars/suspension.h"
#include "game/cars/wheels.h"
#include "game/terrain/ground_probes.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

constexpr uint8_t CLEARED_CONTROLS[] = {1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 13, 14, 26, 15, 16, 17, 18,
                                        19, 20, 23, 28, 29, 21, 30, 31, 33, 36, 34, 37, 5,  38, 39, 0};
// Slot 0 takes a new start point while another car stands on its own; a
// crowded arena must not keep it picking for ever.
constexpr int PICKS_MAX = 1000;

uint32_t node_at(const car_spawn_ctx* ctx, int32_t n)
{
    return ctx->nodes + uint32_t(int64_t(n) * ROUTE_NODE_SIZE);
}

void identity(uint32_t m)
{
    for (uint32_t k = 0; k < 9; k++)
        g_put32(m + 4 * k, k % 4 == 0 ? 4095 : 0);
}

bool crowded(const car_spawn_ctx* ctx, uint32_t node)
{
    for (int i = 1; i < ctx->human_count && i < CAR_HUMANS_MAX; i++) {
        const uint32_t pos = car_block_at(car_human_at(i), true, CAR_MOTION) + car_motion::POSITION;
        const int64_t dx = int64_t(g_s32(pos)) - g_s32(node + route_node::X);
        const int64_t dy = int64_t(g_s32(pos + 4)) - g_s32(node + route_node::Y);
        if (rmp_isqrt(i32(dx * dx + dy * dy)) < 400)
            return true;
    }
    return false;
}

int32_t pick(const car_spawn_ctx* ctx)
{
    return ctx->pick ? ctx->pick(ctx->user, ctx->spawn_count) : 0;
}

} // namespace

void car_controls_clear(uint32_t controls)
{
    for (uint8_t b : CLEARED_CONTROLS)
        g_put8(controls + b, 0);
}

void car_probes_clear(uint32_t P)
{
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t W = P + 24 + wheel::SIZE * i;
        for (uint32_t b : {0u, 1u, 2u, 3u, 8u})
            g_put8(W + b, 0);
        for (uint32_t o : {10u, 16u, 18u, 20u, 22u, 24u, 26u, 30u, 34u, 36u, 38u, 44u})
            g_put16(W + o, 0);
        g_put32(W + wheel::Z, 0);
        g_put16(W + wheel::GROUND_TICKS, 15);
    }
    g_put16(P + probe_motion::TILE, -1);
}

void car_probes_floor(uint32_t P, int32_t h)
{
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t W = P + 24 + wheel::SIZE * i;
        g_put16(W + wheel::FLOOR_HEIGHT, h);
        g_put16(W + wheel::GROUND, h);
        g_put16(W + wheel::DEFAULT_GROUND, h);
        g_put32(W + wheel::Z, h);
    }
}

void car_probes_zone(uint32_t P, int32_t zone, uint32_t grp)
{
    for (uint32_t i = 0; i < 4; i++)
        g_put16(P + 24 + wheel::SIZE * i + wheel::ZONE, zone);
    car_probes_floor(P, grp_zone_valid(zone) ? g_s32(grp + grp::floor_at(zone)) : 0);
}

void car_probe_step_height(uint32_t P, int32_t type)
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
    g_put32(P + probe_motion::STEP, h);
}

void car_motion_reset(uint32_t car, bool human)
{
    const car_view c(car, human);
    c.set(car_ctl::HEADING_FREE, 0);
    g_put16(c.M + 20, 0);
    g_put32(c.M + 76, 0);
    g_put32(c.M + 56, g_s32(c.M + 44));
    g_put32(c.M + 60, g_s32(c.M + 48));
    g_put32(c.M + 64, g_s32(c.M + 52));
}

void car_spawn_player(uint32_t car, const car_spawn_ctx* ctx)
{
    const car_view c(car, true);
    const uint32_t M = c.M;
    car_controls_clear(c.ctl);
    g_put32(M + 8, 0);
    g_put16(M + 12, 0);
    g_put16(car + 146, 0);
    g_put16(c.contact + 6, 0);
    g_fill(M + car_motion::POSITION, 0, 8);
    g_fill(M + car_motion::BODY_ANGLES, 0, 8);
    g_put32(M + 52, 0);
    g_put32(c.S + 156, 1);
    g_put8(c.contact + 4, 0);
    g_put16(c.contact + 2, 0);

    int32_t n;
    if (ctx->game_mode < 5) {
        n = pick(ctx);
    } else {
        n = g_s32(car + car_field::SPAWN_POINT);
        if (g_s16(car + car_field::SLOT) == 0)
            for (int tries = 0; tries < PICKS_MAX && crowded(ctx, node_at(ctx, n)); tries++) {
                n = pick(ctx);
                g_put32(car + car_field::SPAWN_POINT, n);
            }
    }
    const uint32_t node = node_at(ctx, n);
    const int32_t nx = g_s32(node + route_node::X), ny = g_s32(node + route_node::Y);
    const int32_t nh = g_s16(node + route_node::HEIGHT);
    g_put32(M + 32, nx);
    g_put32(M + 36, ny);
    g_put32(M + 40, int64_t(g_s16(c.S + car_stats::RIDE_HEIGHT)) + nh);
    const int32_t links = g_s8(node + route_node::LINK_COUNT);
    const int32_t k = links > 0 ? kx5_rand() % links : 0;
    const uint32_t next = node_at(ctx, g_s16(node + route_node::LINKS + 2 * uint32_t(k)));
    const int32_t dy = i32(int64_t(g_s32(next + route_node::Y)) - ny);
    g_put32(M + 52, kx5_atan2(i32(int64_t(g_s32(next + route_node::X)) - nx), dy == 0 ? 1 : dy));

    g_put16(M + 20, 0);
    g_fill(M + 56, 0, 16);
    identity(M + car_motion::BODY_MATRIX);
    identity(M + car_motion::TRAVEL_MATRIX);
    identity(M + car_motion::EXTRA_MATRIX);
    g_put16(M + 16, 0);
    for (uint32_t a = 0; a < 3; a++)
        g_put32(M + car_motion::PREV_POSITION + 4 * a, g_s32(M + 32 + 4 * a));
    g_put32(M + 72, 0);
    g_put32(M + 76, 0);
    g_put16(c.S + car_stats::SPEED_PERCENT, 100);
    g_put16(c.S + 120, 100);

    car_stats_derive(c.S);
    const int32_t slot = g_s16(car + car_field::SLOT);
    const int32_t type = g_rd16(car + car_type_at(true));
    car_stats_init(c.S, slot, type, ctx->network, ctx->rotate, ctx->user);
    g_put16(c.S + car_stats::HEALTH_BASE, g_s16(c.S + car_stats::HEALTH_BASE) + 20);
    g_put32(c.S + car_stats::HEALTH, g_s16(c.S + car_stats::HEALTH_BASE));
    car_probe_step_height(c.P, type);

    car_probes_clear(c.P);
    const int32_t zone = grp_find_zone(ctx->grp, g_s32(M + 32), g_s32(M + 36), g_s32(M + 40));
    for (int i = 0; i < 4; i++)
        g_put16(c.W(i) + wheel::ZONE, zone);
    car_probes_floor(c.P, nh);
    car_drive(car, true, ctx->kinds, ctx->drive);

    c.set(car_ctl::HEADING_FREE, 0);
    g_put16(M + 20, 0);
    g_put32(M + 56, g_s32(M + 44));
    g_put32(M + 60, g_s32(M + 48));
    g_put32(M + 76, 0);
    g_put32(M + 64, g_s32(M + 52));

    if (slot >= 0 && slot < CAR_HUMANS_MAX)
        if (const uint32_t e = g_rd32(CAR_HUMAN_OBJECTS + 4 * uint32_t(slot))) {
            const int32_t half = g_s16(c.S + car_stats::TRACK_WIDTH) / 2;
            const int32_t front = g_s16(c.S + car_stats::FRONT_AXLE), rear = g_s16(c.S + car_stats::REAR_AXLE);
            const int32_t low = 24 - g_s16(c.S + car_stats::RIDE_HEIGHT), roof = g_s16(c.S + car_stats::ROOF_HEIGHT);
            const int32_t points[6][3] = {{-half, front, low}, {half, front, low}, {half, rear, low},
                                          {-half, rear, low},  {0, front, low},    {0, front, roof}};
            g_put32(e + 244, 6);
            for (uint32_t p = 0; p < 6; p++) {
                for (uint32_t a = 0; a < 3; a++)
                    g_put16(e + 248 + 8 * p + 2 * a, points[p][a]);
                g_put16(e + 248 + 8 * p + 6, 0);
            }
        }

    const int32_t shared = g_s16(car + car_field::SHARED_ZONE);
    int32_t best = 0;
    int64_t best_d = INT64_MAX;
    const int count = ctx->node_count < 0 ? 0 : ctx->node_count > ROUTE_NODES_MAX ? ROUTE_NODES_MAX : ctx->node_count;
    for (int i = 0; i < count; i++) {
        const uint32_t nd = node_at(ctx, i);
        if (g_rd8(nd + route_node::ZONE) != shared)
            continue;
        const int64_t d = abs64(int64_t(g_s32(nd + route_node::X)) - g_s32(M + 32)) +
                          abs64(int64_t(g_s32(nd + route_node::Y)) - g_s32(M + 36)) +
                          abs64(int64_t(g_s16(nd + route_node::HEIGHT)) - g_s32(M + 40));
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    g_put16(car + car_field::NEAREST_NODE, best);
    g_put32(car + car_field::CAMERA, 0);
    g_put32(car + 20, g_s32(M + 32));
    g_put32(car + 24, g_s32(M + 36));
    g_put16(car + 16, g_s32(M + 52));
    g_put32(car + 28, g_s32(M + 40));
}
