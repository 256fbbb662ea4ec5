#include "game/terrain/ground_probes.h"

#include "game/guest/fields.h"
#include "host/gamelib/kx5math.h"

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

// The zones the lookup walks: the block's own count, never past its 35 slots.
int zone_count(uint32_t grp)
{
    const int n = g_rd8(grp + grp::COUNT);
    return n > grp::ZONES ? grp::ZONES : n;
}

bool zone_holds(uint32_t grp, int z, int32_t x, int32_t y)
{
    const uint32_t o = grp + grp::ORIGIN + 12 * uint32_t(z);
    int64_t a = i32(int64_t(x) - g_s32(o));
    int64_t b = i32(int64_t(y) - g_s32(o + 4));
    if (g_rd8(grp + grp::ROTATED + z)) {
        const int64_t s = g_s16(grp + grp::SIN + 2 * z), c = g_s16(grp + grp::COS + 2 * z);
        const int64_t ra = i32((a * c - b * s) / 4096), rb = i32((b * c + a * s) / 4096);
        a = ra;
        b = rb;
    }
    const int64_t w = g_s32(grp + grp::WIDTH + 4 * z), d = g_s32(grp + grp::DEPTH + 4 * z);
    if (a < 0 || b < 0 || a > w || b > d)
        return false;
    switch (g_rd8(grp + grp::SHAPE + z)) {
    case 0:
        return true;
    case 1: { // a hexagon pointed at both ends of its local x
        const int64_t half = d >> 1, q = w >> 2;
        if (half == 0)
            return false;
        if (a < q)
            return q * abs64(b - half) / half < a;
        const int64_t p = b < half ? b : 2 * half - b;
        return a < w - q || a - (3 * w) / 4 < q * p / half;
    }
    case 2:
        return w != 0 && a * d / w >= b;
    default:
        return false;
    }
}

// A probe point as the tile test sees it.
struct tile_query {
    int32_t x, y, c;          // point and wheel height
    int32_t mx, my, mz, step; // the frame's movement and the step limit
    int32_t current;          // the car's current tile
    bool found;
    int32_t ground;           // int16 as stored
    int32_t tile_found;
};

int32_t tile_height_at(uint32_t tile, int64_t dx, int64_t dy, bool ring_correction)
{
    if (g_rd8(tile + rmp::KIND) == rmp::KIND_RING) {
        int32_t a = kx5_atan2(i32(dx), i32(dy));
        if (ring_correction && a < 0 && g_s16(tile + rmp::COS) > 2048)
            a += 4096;
        return rmp_height_ring(tile, rmp_isqrt(i32(dx * dx + dy * dy)), a);
    }
    const int64_t s = g_s16(tile + rmp::SIN), c = g_s16(tile + rmp::COS);
    return rmp_height_rect(tile, i32((dx * c - dy * s) / 4096), i32((dx * s + dy * c) / 4096));
}

bool tile_accepts(uint32_t tile, int32_t index, tile_query& q)
{
    const int64_t dx = i32(int64_t(q.x) - g_s32(tile + rmp::ORIGIN_X));
    const int64_t dy = i32(int64_t(q.y) - g_s32(tile + rmp::ORIGIN_Y));
    const int kind = g_rd8(tile + rmp::KIND);
    int32_t s;
    if (kind == rmp::KIND_RING) {
        int32_t a = kx5_atan2(i32(dx), i32(dy));
        if (a < 0 && g_s16(tile + rmp::COS) > 2048)
            a += 4096;
        if (a < g_s16(tile + rmp::SIN) || a > g_s16(tile + rmp::COS))
            return false;
        const int32_t r = rmp_isqrt(i32(dx * dx + dy * dy));
        if (r < g_s16(tile + rmp::WIDTH) || r > g_s16(tile + rmp::DEPTH))
            return false;
        s = rmp_height_ring(tile, r, a);
    } else {
        const int64_t sn = g_s16(tile + rmp::SIN), cs = g_s16(tile + rmp::COS);
        const int64_t lx = i32((dx * cs - dy * sn) / 4096), ly = i32((dx * sn + dy * cs) / 4096);
        const int64_t w = g_s16(tile + rmp::WIDTH), d = g_s16(tile + rmp::DEPTH);
        if (lx < 0 || ly < 0 || lx > w || ly > d)
            return false;
        if (kind == rmp::KIND_TRIANGLE && ly > quot(lx * d, w))
            return false;
        s = rmp_height_rect(tile, i32(lx), i32(ly));
    }
    // Of several tiles the highest wins, of equal ones the last tested.
    if (q.found && s < q.ground)
        return false;
    if (int64_t(s) - q.c >= q.step) {
        // Far above the wheel: taken only when it was driven up onto.
        const int32_t before = tile_height_at(tile, dx - q.mx, dy - q.my, true);
        if (!(int64_t(before) - (int64_t(q.c) - q.mz) < q.step) && index != q.current)
            return false;
    }
    q.found = true;
    q.ground = int16_t(s);
    q.tile_found = index;
    return true;
}

tile_query query_of(uint32_t motion, uint32_t probe)
{
    tile_query q{};
    q.x = g_s32(probe + wheel::X);
    q.y = g_s32(probe + wheel::Y);
    q.c = g_s32(probe + wheel::Z);
    q.mx = g_s32(motion + probe_motion::MOVE);
    q.my = g_s32(motion + probe_motion::MOVE + 4);
    q.mz = g_s32(motion + probe_motion::MOVE + 8);
    q.step = g_s32(motion + probe_motion::STEP);
    q.current = g_s16(motion + probe_motion::TILE);
    q.found = g_rd8(probe + wheel::FOUND) != 0;
    q.ground = g_s16(probe + wheel::GROUND);
    return q;
}

uint32_t tile_at(const terrain_ctx* ctx, int32_t index)
{
    return ctx->tiles + uint32_t(int64_t(index) * RMP_TILE_SIZE);
}

bool flat(uint32_t tile)
{
    const int32_t h = g_s16(tile + rmp::H0);
    return g_s16(tile + rmp::H0 + 2) == h && g_s16(tile + rmp::H0 + 4) == h && g_s16(tile + rmp::H0 + 6) == h;
}

bool ring_interp(uint32_t tile)
{
    return g_rd8(tile + rmp::KIND) == rmp::KIND_RING && g_rd8(tile + rmp::INTERP);
}

// Tests the tiles of a zone in order; none for no zone.
void test_zone_tiles(const terrain_ctx* ctx, uint32_t motion, uint32_t probe, int32_t zone)
{
    if (!grp_zone_valid(zone))
        return;
    const int last = g_rd8(ctx->last_tiles + uint32_t(zone));
    for (int i = g_rd8(ctx->first_tiles + uint32_t(zone)); i <= last; i++)
        rmp_tile_test(motion, probe, tile_at(ctx, i), i);
}

void take_off(const terrain_ctx* ctx, uint32_t motion, uint32_t probe, int32_t tile)
{
    g_put8(probe + wheel::AIRBORNE, 1);
    g_put16(probe + wheel::AIR_TICKS, 0);
    g_put16(probe + wheel::FLIGHT, g_s32(probe + wheel::Z));
    rmp_probe_slope(ctx, motion, probe, tile);
}

// The flight step; true while the probe stays in the air.
bool fly(uint32_t probe, bool supported)
{
    const int32_t t = ticks();
    int32_t air = g_s16(probe + wheel::AIR_TICKS);
    int64_t step = quot(int64_t(g_s16(probe + wheel::VSPEED)) * t, 32);
    if (air > 0) {
        const uint32_t square = uint16_t(uint32_t(air) * uint32_t(air));
        const int16_t gravity = int16_t(quot(-2 * int64_t(square) * t, 16));
        g_put16(probe + wheel::GRAVITY, gravity);
        step += gravity / 32 - 1;
    } else {
        g_put16(probe + wheel::GRAVITY, 0);
    }
    if (step > -32 * int64_t(t)) // the air timer stops at the falling speed
        air += t;
    g_put16(probe + wheel::AIR_TICKS, air);
    const int32_t height = int16_t(g_s16(probe + wheel::HEIGHT) + step);
    g_put16(probe + wheel::HEIGHT, height);
    const int32_t g = g_s16(probe + wheel::GROUND);
    air = int16_t(air);
    if (height >= g || (air < 9 && height + 10 >= g))
        return true;
    g_put8(probe + wheel::AIRBORNE, 0);
    g_put16(probe + wheel::AIR_TICKS, 0);
    if (supported) {
        g_put16(probe + wheel::HEIGHT, g);
    } else {
        g_put8(probe + wheel::ON_GROUND, 0);
        g_put16(probe + wheel::HEIGHT, 0);
    }
    return false;
}

void roll(uint32_t probe, bool supported)
{
    const int32_t t = ticks();
    const int32_t g = g_s16(probe + wheel::GROUND);
    g_put16(probe + wheel::GROUND_TICKS, g_s16(probe + wheel::GROUND_TICKS) + t);
    g_put16(probe + wheel::AIR_TICKS, 0);
    g_put16(probe + wheel::VSPEED, quot((int64_t(g) - g_s16(probe + wheel::HEIGHT)) * 32, t));
    g_put16(probe + wheel::HEIGHT, g);
    if (!supported) {
        g_put8(probe + wheel::ON_GROUND, 0);
        g_put16(probe + wheel::HEIGHT, 0);
    }
}

} // namespace

terrain_ctx terrain_ctx_loaded()
{
    return {TERRAIN_TILES, g_s32(TERRAIN_TILE_COUNT), TERRAIN_GRP + grp::FIRST_TILE, TERRAIN_GRP + grp::LAST_TILE,
            g_rd8(GAME_EVENT_TYPE)};
}

int32_t grp_find_zone(uint32_t grp, int32_t x, int32_t y, int32_t height)
{
    const int count = zone_count(grp);
    int32_t fallback = -1;
    for (int z = 0; z < count; z++) {
        if (!zone_holds(grp, z, x, y))
            continue;
        if (int64_t(height) + 79 >= g_s32(grp + grp::floor_at(z)))
            return z;
        fallback = z;
    }
    return fallback >= 0 ? fallback : count - 1;
}

int32_t grp_ground_height(const terrain_ctx* ctx, uint32_t grp, int32_t x, int32_t y, int32_t height)
{
    int64_t h = height;
    for (;;) {
        const int32_t zone = grp_find_zone(grp, x, y, i32(h));
        tile_query q{};
        q.x = x;
        q.y = y;
        q.c = height;
        q.step = 120;
        q.current = -1;
        q.ground = grp_zone_valid(zone) ? int16_t(g_s32(grp + grp::floor_at(zone))) : 0;
        if (grp_zone_valid(zone)) {
            const int last = g_rd8(ctx->last_tiles + uint32_t(zone));
            for (int i = g_rd8(ctx->first_tiles + uint32_t(zone)); i <= last; i++)
                tile_accepts(tile_at(ctx, i), i, q);
            if (g_rd8(grp + grp::FINAL + uint32_t(zone)))
                return q.ground;
        }
        h -= 40;
        if (q.found || h < 0)
            return q.ground;
    }
}

int rmp_tile_test(uint32_t motion, uint32_t probe, uint32_t tile, int32_t index)
{
    tile_query q = query_of(motion, probe);
    if (!tile_accepts(tile, index, q))
        return 0;
    g_put8(probe + wheel::ON_GROUND, 1);
    g_put8(probe + wheel::FOUND, 1);
    g_put16(probe + wheel::GROUND, q.ground);
    g_put16(probe + wheel::TILE_FOUND, index);
    return 1;
}

int32_t rmp_height_rect(uint32_t tile, int32_t x, int32_t y)
{
    const int64_t w = g_s16(tile + rmp::WIDTH), d = g_s16(tile + rmp::DEPTH);
    const int64_t h0 = g_s16(tile + rmp::H0), h1 = g_s16(tile + rmp::H0 + 2);
    const int64_t h2 = g_s16(tile + rmp::H0 + 4), h3 = g_s16(tile + rmp::H0 + 6);
    if (w == 0 || d == 0)
        return i32(h0);
    if (g_rd8(tile + rmp::INTERP)) {
        const int64_t t = h0 + (h1 - h0) * x / w, u = h2 + (h3 - h2) * x / w;
        return i32(t + (u - t) * y / d);
    }
    if (h0 != h2)
        return i32(h0 + (h2 - h0) * y / d);
    return i32(h0 + (h1 - h0) * x / w);
}

int32_t rmp_height_ring(uint32_t tile, int32_t r, int32_t angle)
{
    const int64_t start = g_s16(tile + rmp::SIN), end = g_s16(tile + rmp::COS);
    const int64_t inner = g_s16(tile + rmp::WIDTH), outer = g_s16(tile + rmp::DEPTH);
    const int64_t h0 = g_s16(tile + rmp::H0), h1 = g_s16(tile + rmp::H0 + 2);
    const int64_t h2 = g_s16(tile + rmp::H0 + 4), h3 = g_s16(tile + rmp::H0 + 6);
    int64_t b = int64_t(angle) - start;
    if (b < 0)
        b = ((b % 4096) + 4096) % 4096;
    // The game's offset runs -3915..180: a sector wider than 180 bends back.
    if (b > 180)
        b -= 4096;
    const int64_t span = end - start, width = outer - inner;
    if (g_rd8(tile + rmp::INTERP)) {
        if (span == 0)
            return i32(h0);
        const int64_t t = h0 + (h1 - h0) * b / span, u = h2 + (h3 - h2) * b / span;
        if (width == 0)
            return i32(t);
        return i32(t + (u - t) * (r - inner) / width);
    }
    if (h0 == h2)
        return i32(span == 0 ? h0 : h0 + (h1 - h0) * b / span);
    return i32(width == 0 ? h0 : h0 + (h2 - h0) * (r - inner) / width);
}

int32_t rmp_isqrt(int32_t value)
{
    return value < 0 ? 0 : int32_t(kx5_isqrt(uint32_t(value)));
}

int32_t rmp_probe_slope(const terrain_ctx* ctx, uint32_t motion, uint32_t probe, int32_t index)
{
    const uint32_t tile = tile_at(ctx, index);
    const int64_t dx = i32(int64_t(g_s32(probe + wheel::X)) - g_s32(tile + rmp::ORIGIN_X));
    const int64_t dy = i32(int64_t(g_s32(probe + wheel::Y)) - g_s32(tile + rmp::ORIGIN_Y));
    const int32_t s = tile_height_at(tile, dx, dy, false);
    const int32_t before = tile_height_at(tile, dx - g_s32(motion + probe_motion::MOVE),
                                          dy - g_s32(motion + probe_motion::MOVE + 4), false);
    const int32_t v = int16_t(quot((int64_t(s) - before) * 32, ticks()));
    g_put16(probe + wheel::VSPEED, v);
    return v;
}

int32_t rmp_extra_tiles(uint8_t event_type, int32_t zone)
{
    return event_type == 8 && zone >= 0 && zone <= 18 && ((0x6cff0 >> zone) & 1) ? 2 : 0;
}

int rmp_probe_update(const terrain_ctx* ctx, uint32_t motion, uint32_t probe)
{
    const int32_t remembered = g_s16(probe + wheel::TILE);
    const bool was_on = g_rd8(probe + wheel::ON_GROUND) != 0;
    g_put8(probe + wheel::FOUND, 0);
    const int32_t zone = g_s16(probe + wheel::ZONE);
    test_zone_tiles(ctx, motion, probe, zone);
    if (rmp_extra_tiles(ctx->event_type, zone)) {
        // The two moving surfaces of the track vehicles.
        g_put8(probe + wheel::ON_MOVING, 0);
        for (int32_t i = ctx->tile_count - 2; i <= ctx->tile_count - 1; i++)
            if (rmp_tile_test(motion, probe, tile_at(ctx, i), i)) {
                g_put8(probe + wheel::ON_MOVING, 1);
                g_put16(probe + wheel::MOVING_NUMBER, ctx->tile_count - 1 - i);
            }
    } else {
        g_put8(probe + wheel::ON_MOVING, 0);
    }
    bool supported = g_rd8(probe + wheel::FOUND) != 0;
    if (!supported) {
        supported = g_rd8(probe + wheel::FLOOR) != 0;
        g_put16(probe + wheel::GROUND, g_s16(probe + wheel::DEFAULT_GROUND));
    }
    const bool airborne = g_rd8(probe + wheel::AIRBORNE) != 0;
    const int32_t found = g_s16(probe + wheel::TILE_FOUND);
    if (!was_on) {
        if (!supported)
            return 0;
        g_put8(probe + wheel::ON_GROUND, 1);
        g_put16(probe + wheel::TILE, found);
        const int32_t z = g_s32(probe + wheel::Z);
        if (g_s16(probe + wheel::GROUND) < z) {
            if (!airborne) {
                g_put8(probe + wheel::AIRBORNE, 1);
                g_put16(probe + wheel::FLIGHT, z);
                g_put16(probe + wheel::AIR_TICKS, 0);
            }
            g_put16(probe + wheel::HEIGHT, z);
            g_put16(probe + wheel::VSPEED, quot(-32, ticks()));
        }
        g_put16(probe + wheel::GROUND_TICKS, 0);
        return 1;
    }
    if (!supported) {
        if (!airborne && g_s16(probe + wheel::GROUND) <= g_s16(probe + wheel::FLOOR_HEIGHT) + 9)
            take_off(ctx, motion, probe, remembered);
        g_put16(probe + wheel::GROUND_TICKS, 0);
        return 0;
    }
    if (found == remembered)
        return 1;
    g_put16(probe + wheel::TILE, found);
    if (!airborne) {
        const uint32_t a = tile_at(ctx, remembered), b = tile_at(ctx, found);
        const bool smooth = (ring_interp(a) && ring_interp(b)) ||
                            (flat(a) && flat(b) && g_s16(a + rmp::H0) == g_s16(b + rmp::H0));
        if (!smooth)
            take_off(ctx, motion, probe, remembered);
    }
    g_put16(probe + wheel::GROUND_TICKS, 0);
    return 1;
}

void rmp_probe_integrate(uint32_t probe, bool supported)
{
    if (g_rd8(probe + wheel::AIRBORNE)) {
        fly(probe, supported);
        g_put16(probe + wheel::GROUND_TICKS, 0);
    } else {
        roll(probe, supported);
    }
}

void rmp_probe_finish(int32_t speed, int32_t reference, uint32_t probe, bool supported)
{
    const int32_t t = ticks();
    const int64_t s = abs64(speed);
    if (!g_rd8(probe + wheel::FLOOR)) {
        const int64_t limit = quot((s >> 6) * 32, t);
        const int64_t v = g_s16(probe + wheel::VSPEED);
        if (v > limit)
            g_put16(probe + wheel::VSPEED, limit);
        else if (v < -limit)
            g_put16(probe + wheel::VSPEED, -limit);
    }
    const bool on = g_rd8(probe + wheel::ON_GROUND) != 0;
    if (g_rd8(probe + wheel::AIRBORNE)) {
        const bool flying = fly(probe, supported);
        g_put16(probe + wheel::GROUND_TICKS, 0);
        if (flying) {
            if (g_s32(probe + wheel::Z) > g_s16(probe + wheel::FLIGHT))
                g_put16(probe + wheel::FLIGHT, g_s32(probe + wheel::Z));
            return;
        }
    } else if (on) {
        roll(probe, supported);
    } else {
        g_put16(probe + wheel::AIR_TICKS, 0);
        g_put16(probe + wheel::VSPEED, quot(-32, t));
        const int32_t ground_ticks = g_s16(probe + wheel::GROUND_TICKS);
        if (ground_ticks < 600)
            g_put16(probe + wheel::GROUND_TICKS, ground_ticks + t);
        return;
    }
    const int64_t half = reference / 2;
    if (s < half)
        g_put16(probe + wheel::VSPEED, int64_t(g_s16(probe + wheel::VSPEED)) * s / half);
}
