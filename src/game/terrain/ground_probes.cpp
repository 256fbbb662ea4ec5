/*
 * Finds the ground under a wheel's probe from the arena's zones and ramp tiles, and carries the
 * probe's height along that ground or through the air. A zone names a range of tiles, and the
 * highest tile that accepts the point becomes the ground. rmp_probe_update picks the tile and
 * decides whether the probe takes off; rmp_probe_integrate and rmp_probe_finish then do the
 * rolling or flight step from the ground height and airborne flag left in the probe. The ground
 * lookup for a bare point uses the same tile test without a probe. Sines and cosines are in
 * 4096ths, and a full turn is 4096.
 */
#include "game/terrain/ground_probes.h"

#include "game/guest/fields.h"
#include "host/runtime/guest_record.h"
#include "host/gamelib/kx5math.h"

namespace {

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

// The zones the lookup walks: the block's own count, never past its 35 slots.
int zone_count(grp_data grp)
{
    const int n = grp.zone_count();
    return n > grp_data::zones ? grp_data::zones : n;
}

bool zone_holds(grp_data grp, int z, int32_t x, int32_t y)
{
    const zone_origin o = grp.origin(z);
    int64_t a = i32(int64_t(x) - o.x());
    int64_t b = i32(int64_t(y) - o.y());
    // Turns the offset into the zone's own axes before the bounds test. Sine 4096 and cosine 0
    // turn 10, 0 into 0, 10.
    if (grp.rotated()[z]) {
        const int64_t s = grp.sines()[z], c = grp.cosines()[z];
        const int64_t ra = i32((a * c - b * s) / 4096), rb = i32((b * c + a * s) / 4096);
        a = ra;
        b = rb;
    }
    const int64_t w = grp.widths()[z], d = grp.depths()[z];
    if (a < 0 || b < 0 || a > w || b > d)
        return false;
    switch (grp.shapes()[z]) {
    case 0:
        return true;
    case 1: { // a hexagon pointed at both ends of its local x
        // For w 400 and d 200, both half and q are 100. At a of 50 the left end holds b from 51 to
        // 149, and at a of 350 the right end holds the same range.
        const int64_t half = d >> 1, q = w >> 2;
        if (half == 0)
            return false;
        if (a < q)
            return q * abs64(b - half) / half < a;
        const int64_t p = b < half ? b : 2 * half - b;
        return a < w - q || a - (3 * w) / 4 < q * p / half;
    }
    case 2:
        // The half below the diagonal from the origin: for w 400 and d 200, a of 100 allows b up
        // to 50.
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

int32_t tile_height_at(rmp_tile tile, int64_t dx, int64_t dy, bool ring_correction)
{
    if (tile.kind() == rmp_tile::kind_ring) {
        int32_t a = kx5_atan2(i32(dx), i32(dy));
        if (ring_correction && a < 0 && tile.end_angle() > 2048)
            a += 4096;
        return rmp_height_ring(tile.address(), rmp_isqrt(i32(dx * dx + dy * dy)), a);
    }
    const int64_t s = tile.sine(), c = tile.cosine();
    return rmp_height_rect(tile.address(), i32((dx * c - dy * s) / 4096), i32((dx * s + dy * c) / 4096));
}

bool tile_accepts(rmp_tile tile, int32_t index, tile_query& q)
{
    const int64_t dx = i32(int64_t(q.x) - tile.origin_x());
    const int64_t dy = i32(int64_t(q.y) - tile.origin_y());
    const int kind = tile.kind();
    int32_t s;
    if (kind == rmp_tile::kind_ring) {
        int32_t a = kx5_atan2(i32(dx), i32(dy));
        // The arctangent's negative half is moved up for sectors that end past 2048, so that the
        // range test works: -1500 becomes 2596, inside a sector from 1900 to 3000.
        if (a < 0 && tile.end_angle() > 2048)
            a += 4096;
        if (a < tile.start_angle() || a > tile.end_angle())
            return false;
        const int32_t r = rmp_isqrt(i32(dx * dx + dy * dy));
        if (r < tile.inner_radius() || r > tile.outer_radius())
            return false;
        s = rmp_height_ring(tile.address(), r, a);
    } else {
        const int64_t sn = tile.sine(), cs = tile.cosine();
        const int64_t lx = i32((dx * cs - dy * sn) / 4096), ly = i32((dx * sn + dy * cs) / 4096);
        const int64_t w = tile.width(), d = tile.depth();
        if (lx < 0 || ly < 0 || lx > w || ly > d)
            return false;
        // A triangle keeps only the half of its rectangle below the diagonal.
        if (kind == rmp_tile::kind_triangle && ly > quot(lx * d, w))
            return false;
        s = rmp_height_rect(tile.address(), i32(lx), i32(ly));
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

tile_query query_of(probe_motion_block motion, wheel_probe probe)
{
    tile_query q{};
    q.x = probe.x();
    q.y = probe.y();
    q.c = probe.z();
    q.mx = motion.movement()[0];
    q.my = motion.movement()[1];
    q.mz = motion.movement()[2];
    q.step = motion.step_limit();
    q.current = motion.tile();
    // The best tile so far comes from the probe itself, so the highest wins even across separate
    // rmp_tile_test calls.
    q.found = probe.tile_found_flag() != 0;
    q.ground = probe.ground();
    return q;
}

rmp_tile tile_at(const terrain_ctx* ctx, int32_t index)
{
    return guest::element<rmp_tile>(ctx->tiles, index);
}

bool flat(rmp_tile tile)
{
    const int32_t h = tile.heights()[0];
    return tile.heights()[1] == h && tile.heights()[2] == h && tile.heights()[3] == h;
}

bool ring_interp(rmp_tile tile)
{
    return tile.kind() == rmp_tile::kind_ring && tile.interpolated();
}

// Tests the tiles of a zone in order; none for no zone.
void test_zone_tiles(const terrain_ctx* ctx, probe_motion_block motion, wheel_probe probe, int32_t zone)
{
    if (!grp_zone_valid(zone))
        return;
    // The range includes its last tile; a first above the last tests nothing.
    const int last = guest::ref<uint8_t>(ctx->last_tiles + uint32_t(zone));
    for (int i = guest::ref<uint8_t>(ctx->first_tiles + uint32_t(zone)); i <= last; i++)
        rmp_tile_test(motion.address(), probe.address(), tile_at(ctx, i).address(), i);
}

void take_off(const terrain_ctx* ctx, probe_motion_block motion, wheel_probe probe, int32_t tile)
{
    // The probe leaves with the vertical speed of the slope it was on, so tile is the one being
    // left, not the one ahead.
    probe.airborne() = 1;
    probe.air_ticks() = 0;
    probe.flight_height() = probe.z();
    rmp_probe_slope(ctx, motion.address(), probe.address(), tile);
}

// The flight step; true while the probe stays in the air.
bool fly(wheel_probe probe, bool supported)
{
    const int32_t t = ticks();
    int32_t air = probe.air_ticks();
    // Vertical speed is in 32nds of a height unit per tick: 64 over 2 ticks is a step of 4.
    int64_t step = quot(int64_t(probe.vertical_speed()) * t, 32);
    if (air > 0) {
        // The squared air time wraps at 16 bits, so 256 ticks count as 0. After 8 ticks with t of
        // 2, gravity is -16, which adds -1 to the step.
        const uint32_t square = uint16_t(uint32_t(air) * uint32_t(air));
        const int16_t gravity = int16_t(quot(-2 * int64_t(square) * t, 16));
        probe.gravity() = gravity;
        step += gravity / 32 - 1;
    } else {
        probe.gravity() = 0;
    }
    if (step > -32 * int64_t(t)) // the air timer stops at the falling speed
        air += t;
    probe.air_ticks() = air;
    const int32_t height = int16_t(probe.height() + step);
    probe.height() = height;
    const int32_t g = probe.ground();
    air = int16_t(air);
    // In the first 8 ticks the probe may be up to 10 below the ground and still fly, so a take-off
    // is not ended at once by the ground it leaves.
    if (height >= g || (air < 9 && height + 10 >= g))
        return true;
    probe.airborne() = 0;
    probe.air_ticks() = 0;
    // With nothing to land on, the probe is taken off the ground and its height is cleared.
    if (supported) {
        probe.height() = g;
    } else {
        probe.on_ground() = 0;
        probe.height() = 0;
    }
    return false;
}

void roll(wheel_probe probe, bool supported)
{
    const int32_t t = ticks();
    const int32_t g = probe.ground();
    probe.ground_ticks() = probe.ground_ticks() + t;
    probe.air_ticks() = 0;
    // Worked out before the height is overwritten, from the change it is about to make: a rise of
    // 3 over 2 ticks gives 48.
    probe.vertical_speed() = quot((int64_t(g) - probe.height()) * 32, t);
    probe.height() = g;
    if (!supported) {
        probe.on_ground() = 0;
        probe.height() = 0;
    }
}

} // namespace

terrain_ctx terrain_ctx_loaded()
{
    const grp_data grp{TERRAIN_GRP};
    return {TERRAIN_TILES, terrain_tile_count, grp.first_tiles().address(), grp.last_tiles().address(),
            game_event_type};
}

int32_t grp_find_zone(uint32_t address, int32_t x, int32_t y, int32_t height)
{
    const grp_data grp{address};
    const int count = zone_count(grp);
    int32_t fallback = -1;
    for (int z = 0; z < count; z++) {
        if (!zone_holds(grp, z, x, y))
            continue;
        // The first zone whose floor is at most 79 above the height wins: height 100 accepts
        // floors up to 179. Zones with higher floors are kept only as a fallback, the last one
        // found.
        if (int64_t(height) + 79 >= grp.origin(z).floor_height())
            return z;
        fallback = z;
    }
    // A point in no zone gets the last zone, which is -1 for an empty block.
    return fallback >= 0 ? fallback : count - 1;
}

int32_t grp_ground_height(const terrain_ctx* ctx, uint32_t address, int32_t x, int32_t y, int32_t height)
{
    const grp_data grp{address};
    int64_t h = height;
    // Looks again from 40 lower until a tile is found, a final zone is reached or the height falls
    // below zero. From 100 it tries 100, 60 and 20 at most, and then returns the last zone's
    // floor.
    for (;;) {
        const int32_t zone = grp_find_zone(address, x, y, i32(h));
        tile_query q{};
        q.x = x;
        q.y = y;
        q.c = height;
        // With no movement and no current tile, neither exception to the step limit can apply, so
        // tiles 120 or more above the given height are refused.
        q.step = 120;
        q.current = -1;
        q.ground = grp_zone_valid(zone) ? int16_t(grp.origin(zone).floor_height()) : 0;
        if (grp_zone_valid(zone)) {
            const int last = guest::ref<uint8_t>(ctx->last_tiles + uint32_t(zone));
            for (int i = guest::ref<uint8_t>(ctx->first_tiles + uint32_t(zone)); i <= last; i++)
                tile_accepts(tile_at(ctx, i), i, q);
            if (grp.final_zone()[size_t(zone)])
                return q.ground;
        }
        h -= 40;
        if (q.found || h < 0)
            return q.ground;
    }
}

int rmp_tile_test(uint32_t motion_address, uint32_t probe_address, uint32_t tile_address, int32_t index)
{
    const probe_motion_block motion{motion_address};
    const wheel_probe probe{probe_address};
    const rmp_tile tile{tile_address};
    tile_query q = query_of(motion, probe);
    // A refused tile leaves the probe untouched.
    if (!tile_accepts(tile, index, q))
        return 0;
    probe.on_ground() = 1;
    probe.tile_found_flag() = 1;
    probe.ground() = q.ground;
    probe.tile_found() = index;
    return 1;
}

int32_t rmp_height_rect(uint32_t tile_address, int32_t x, int32_t y)
{
    const rmp_tile tile{tile_address};
    const int64_t w = tile.width(), d = tile.depth();
    const int64_t h0 = tile.heights()[0], h1 = tile.heights()[1];
    const int64_t h2 = tile.heights()[2], h3 = tile.heights()[3];
    if (w == 0 || d == 0)
        return i32(h0);
    // Blends along x on both edges, then along y. Corners 0, 100, 40, 140 at the middle give 50
    // and 90, so 70.
    if (tile.interpolated()) {
        const int64_t t = h0 + (h1 - h0) * x / w, u = h2 + (h3 - h2) * x / w;
        return i32(t + (u - t) * y / d);
    }
    // Otherwise the tile slopes along one axis only: y if the first and third corners differ, else
    // x.
    if (h0 != h2)
        return i32(h0 + (h2 - h0) * y / d);
    return i32(h0 + (h1 - h0) * x / w);
}

int32_t rmp_height_ring(uint32_t tile_address, int32_t r, int32_t angle)
{
    const rmp_tile tile{tile_address};
    const int64_t start = tile.start_angle(), end = tile.end_angle();
    const int64_t inner = tile.inner_radius(), outer = tile.outer_radius();
    const int64_t h0 = tile.heights()[0], h1 = tile.heights()[1];
    const int64_t h2 = tile.heights()[2], h3 = tile.heights()[3];
    int64_t b = int64_t(angle) - start;
    // Angle 50 with start 100 gives -50, wraps to 4046, and the next step makes it -50 again.
    if (b < 0)
        b = ((b % 4096) + 4096) % 4096;
    // The game's offset runs -3915..180: a sector wider than 180 bends back.
    if (b > 180)
        b -= 4096;
    const int64_t span = end - start, width = outer - inner;
    // The same blend as for a rectangle, with the angle in place of x and the radius in place of
    // y. A zero span or width is caught before its division.
    if (tile.interpolated()) {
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
    // A sum of squares that wrapped negative counts as radius 0.
    return value < 0 ? 0 : int32_t(kx5_isqrt(uint32_t(value)));
}

int32_t rmp_probe_slope(const terrain_ctx* ctx, uint32_t motion_address, uint32_t probe_address, int32_t index)
{
    const probe_motion_block motion{motion_address};
    const wheel_probe probe{probe_address};
    const rmp_tile tile = tile_at(ctx, index);
    const int64_t dx = i32(int64_t(probe.x()) - tile.origin_x());
    const int64_t dy = i32(int64_t(probe.y()) - tile.origin_y());
    const int32_t s = tile_height_at(tile, dx, dy, false);
    // The same tile is measured where the probe was a frame ago, even if that lies outside its
    // edges. A rise of 6 over 2 ticks gives a speed of 96.
    const int32_t before = tile_height_at(tile, dx - motion.movement()[0],
                                          dy - motion.movement()[1], false);
    const int32_t v = int16_t(quot((int64_t(s) - before) * 32, ticks()));
    probe.vertical_speed() = v;
    return v;
}

int32_t rmp_extra_tiles(uint8_t event_type, int32_t zone)
{
    // The mask picks zones 4 to 11, 14, 15, 17 and 18, for event type 8 only.
    return event_type == 8 && zone >= 0 && zone <= 18 && ((0x6cff0 >> zone) & 1) ? 2 : 0;
}

int rmp_probe_update(const terrain_ctx* ctx, uint32_t motion_address, uint32_t probe_address)
{
    const probe_motion_block motion{motion_address};
    const wheel_probe probe{probe_address};
    // This tile and the on-ground flag are read before the tests, because a hit sets the flag.
    const int32_t remembered = probe.tile();
    const bool was_on = probe.on_ground() != 0;
    // Cleared so that the first accepted tile does not compete with the ground of an earlier
    // update.
    probe.tile_found_flag() = 0;
    const int32_t zone = probe.zone();
    test_zone_tiles(ctx, motion, probe, zone);
    if (rmp_extra_tiles(ctx->event_type, zone)) {
        // The two moving surfaces of the track vehicles.
        probe.on_moving_surface() = 0;
        // Tested after the zone's tiles, so one of these must be at least as high to win. The last
        // tile is surface 0 and the one before it surface 1.
        for (int32_t i = ctx->tile_count - 2; i <= ctx->tile_count - 1; i++)
            if (rmp_tile_test(motion_address, probe_address, tile_at(ctx, i).address(), i)) {
                probe.on_moving_surface() = 1;
                probe.moving_surface() = ctx->tile_count - 1 - i;
            }
    } else {
        probe.on_moving_surface() = 0;
    }
    bool supported = probe.tile_found_flag() != 0;
    // With no tile hit, the floor may still carry the probe. The found tile number is not cleared
    // and keeps its earlier value.
    if (!supported) {
        supported = probe.on_floor() != 0;
        probe.ground() = probe.default_ground();
    }
    const bool airborne = probe.airborne() != 0;
    const int32_t found = probe.tile_found();
    if (!was_on) {
        if (!supported)
            return 0;
        probe.on_ground() = 1;
        probe.tile() = found;
        const int32_t z = probe.z();
        // Contact was just regained with the ground below the wheel, so the probe starts in the
        // air at the wheel's height and falls onto it.
        if (probe.ground() < z) {
            if (!airborne) {
                probe.airborne() = 1;
                probe.flight_height() = z;
                probe.air_ticks() = 0;
            }
            probe.height() = z;
            probe.vertical_speed() = quot(-32, ticks());
        }
        probe.ground_ticks() = 0;
        return 1;
    }
    if (!supported) {
        // Support is lost: the probe flies off the slope of the tile it was on, unless the ground
        // is more than 9 above the floor.
        if (!airborne && probe.ground() <= probe.floor_height() + 9)
            take_off(ctx, motion, probe, remembered);
        probe.ground_ticks() = 0;
        return 0;
    }
    if (found == remembered)
        return 1;
    probe.tile() = found;
    if (!airborne) {
        const rmp_tile a = tile_at(ctx, remembered), b = tile_at(ctx, found);
        // Passing between two blended rings, or between flat tiles of the same height, keeps the
        // wheel rolling. Any other change of tile launches it with the old tile's slope.
        const bool smooth = (ring_interp(a) && ring_interp(b)) ||
                            (flat(a) && flat(b) && a.heights()[0] == b.heights()[0]);
        if (!smooth)
            take_off(ctx, motion, probe, remembered);
    }
    probe.ground_ticks() = 0;
    return 1;
}

void rmp_probe_integrate(uint32_t probe_address, bool supported)
{
    const wheel_probe probe{probe_address};
    if (probe.airborne()) {
        fly(probe, supported);
        probe.ground_ticks() = 0;
    } else {
        roll(probe, supported);
    }
}

void rmp_probe_finish(int32_t speed, int32_t reference, uint32_t probe_address, bool supported)
{
    const wheel_probe probe{probe_address};
    const int32_t t = ticks();
    const int64_t s = abs64(speed);
    if (!probe.on_floor()) {
        // Ties the vertical speed to the car's speed before the step uses it: 6400 over 2 ticks
        // allows 1600 either way.
        const int64_t limit = quot((s >> 6) * 32, t);
        const int64_t v = probe.vertical_speed();
        if (v > limit)
            probe.vertical_speed() = limit;
        else if (v < -limit)
            probe.vertical_speed() = -limit;
    }
    // Read before the step, which may clear the flag.
    const bool on = probe.on_ground() != 0;
    if (probe.airborne()) {
        const bool flying = fly(probe, supported);
        probe.ground_ticks() = 0;
        if (flying) {
            // Keeps the highest point of the flight. A probe still flying returns here, without
            // the slow-speed scaling below.
            if (probe.z() > probe.flight_height())
                probe.flight_height() = probe.z();
            return;
        }
    } else if (on) {
        roll(probe, supported);
    } else {
        // Neither flying nor on the ground: the speed is reset to a slight fall, and the ground
        // timer stops growing once it reaches 600.
        probe.air_ticks() = 0;
        probe.vertical_speed() = quot(-32, t);
        const int32_t ground_ticks = probe.ground_ticks();
        if (ground_ticks < 600)
            probe.ground_ticks() = ground_ticks + t;
        return;
    }
    const int64_t half = reference / 2;
    // Below half the reference speed the vertical speed shrinks in proportion: speed 25 against
    // reference 100 turns 80 into 40. A half of 0 never gets here, so there is no division by
    // zero.
    if (s < half)
        probe.vertical_speed() = int64_t(probe.vertical_speed()) * s / half;
}
