/*
 * Drives two vehicles round a closed course and keeps them on the terrain. An update first settles
 * whether they are drawn, from whether a human car is in a moving-surface zone, then steps each
 * attached vehicle: advance, snap to the course segment, take height and pitch from the ground,
 * report the position. State between frames lives in the guest records and scene objects, so a
 * vehicle must be attached before it moves.
 */
#include "game/world/track_vehicles.h"

#include "game/cars/car_record.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

constexpr uint32_t MOVING_ZONES = 0x6cff0; // zones 4..11, 14, 15, 17, 18
// The step is 15.2 units per tick with the fraction cut: 2 ticks give 2 * 1520 / 100 = 30.
// LENGTH_SQUARED is (2 * HALF_LENGTH) squared, 384 * 384, so the two must change together.
constexpr int32_t STEP_PER_100_TICKS = 1520, HALF_LENGTH = 192, LENGTH_SQUARED = 147456, RAMP_RISE = 152;
constexpr int32_t NEAR = 800;

track_vehicle_record rec(const track_ctx* c, int32_t n) { return guest::element<track_vehicle_record>(c->records, n); }
// The scene object of vehicle n; a null view for none.
scene_object object(const track_ctx* c, int32_t n) { return scene_object(c->records ? rec(c, n).object().get() : 0); }
// The moving surface of vehicle n: the last tile for vehicle 0, the one before for vehicle 1.
rmp_tile ramp(const track_ctx* c, int32_t n)
{
    const int32_t i = c->tile_count - 1 - n;
    return i >= 0 ? guest::element<rmp_tile>(TERRAIN_TILES, i) : rmp_tile();
}

kx5_matrix matrix(scene_object o)
{
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = o.rotation()[i];
    return m;
}

// The object's matrix applied to a vector in its own frame.
kx5_vector turned(scene_object o, int32_t x, int32_t y)
{
    const kx5_matrix m = matrix(o);
    const kx5_vector v = {{x, y, 0}};
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &v, &out);
    return out;
}

bool in_band(int32_t x) { return (x >= 3201 && x <= 6400) || (x >= -6400 && x <= -3200); }

bool car_on_track(const track_ctx* c)
{
    const int32_t cars = c->human_count(c->user);
    for (int32_t i = 0; i < cars; i++) {
        const human_car car{c->human_get(c->user, i)};
        if (car && world_section_has_moving_surfaces(car.shared_zone()))
            return true;
    }
    return false;
}

// One segment of the course: a straight on a fixed x or y with a fixed
// heading, or a quarter arc about a centre; and when the next one begins.
struct segment {
    enum { X, Y, ARC } kind;
    int32_t fixed, heading; // straights
    int32_t cx, cy, offset; // arcs
    enum { X_BELOW, X_AT_LEAST, X_ABOVE, X_AT_MOST, Y_BELOW, Y_AT_LEAST } until;
    int32_t limit;
};
constexpr int32_t RADIUS[2] = {3104, 3296};
// Each straight lies one radius from the arc centres, so the pieces meet: -8480 - 3104 = -11584
// for vehicle 0, -8480 - 3296 = -11776 for vehicle 1. Headings 0, 1024, 2048 and -1024 point to
// +y, +x, -y and -x, and the two rows run in opposite directions.
constexpr segment COURSE[2][8] = {
    {{segment::X, -11584, 0, 0, 0, 0, segment::Y_AT_LEAST, -799},
     {segment::ARC, 0, 0, -8480, -800, 1024, segment::X_AT_LEAST, -8479},
     {segment::Y, 2304, 1024, 0, 0, 0, segment::X_ABOVE, 8480},
     {segment::ARC, 0, 0, 8480, -800, 1024, segment::Y_BELOW, -800},
     {segment::X, 11584, 2048, 0, 0, 0, segment::Y_BELOW, -4000},
     {segment::ARC, 0, 0, 8480, -4000, 1024, segment::X_AT_MOST, 8479},
     {segment::Y, -7104, -1024, 0, 0, 0, segment::X_BELOW, -8480},
     {segment::ARC, 0, 0, -8480, -4000, 1024, segment::Y_AT_LEAST, -3999}},
    {{segment::X, -11776, 2048, 0, 0, 0, segment::Y_BELOW, -4000},
     {segment::ARC, 0, 0, -8480, -4000, -1024, segment::X_AT_LEAST, -8479},
     {segment::Y, -7296, 1024, 0, 0, 0, segment::X_ABOVE, 8480},
     {segment::ARC, 0, 0, 8480, -4000, -1024, segment::Y_AT_LEAST, -3999},
     {segment::X, 11776, 0, 0, 0, 0, segment::Y_AT_LEAST, -799},
     {segment::ARC, 0, 0, 8480, -800, -1024, segment::X_AT_MOST, 8479},
     {segment::Y, 2496, -1024, 0, 0, 0, segment::X_BELOW, -8480},
     {segment::ARC, 0, 0, -8480, -800, -1024, segment::Y_BELOW, -800}},
};

bool ended(const segment& s, int32_t x, int32_t y)
{
    switch (s.until) {
    case segment::X_BELOW: return x < s.limit;
    case segment::X_AT_LEAST: return x >= s.limit;
    case segment::X_ABOVE: return x > s.limit;
    case segment::X_AT_MOST: return x <= s.limit;
    case segment::Y_BELOW: return y < s.limit;
    default: return y >= s.limit;
    }
}

void track_arc(scene_object o, const segment& s, int32_t radius, bool wrap)
{
    const auto at = o.position();
    // The arguments are x before y, so the angle counts from +y towards +x and sine goes with x
    // below. Only the angle of the stepped point is kept; the radius is imposed again, so straight
    // steps cannot drift off the circle. The heading is the tangent, a quarter turn of 1024 to
    // either side.
    const int32_t a = kx5_atan2(at[0] - s.cx, at[1] - s.cy);
    int16_t heading = int16_t(a + s.offset);
    if (wrap)
        kx5_angle_wrap16(&heading);
    o.angles()[2] = heading;
    at[0] = s.cx + int32_t(int64_t(radius) * kx5_sin(a) / 4095);
    at[1] = s.cy + int32_t(int64_t(radius) * kx5_cos(a) / 4095);
}

void track_run(track_ctx* c, int32_t n)
{
    const track_vehicle_record t = rec(c, n);
    const scene_object o = object(c, n);
    const auto at = o.position();
    const int32_t kept[3] = {at[0], at[1], at[2]};
    const int32_t kept_heading = o.angles()[2];
    const int32_t distance = int32_t(int64_t(kx5_frame_ticks60()) * STEP_PER_100_TICKS / 100);
    t.distance() = distance;
    // The step follows the matrix already stored in the object, which the ground pass rebuilds
    // each frame; the snap below then corrects the result.
    const kx5_vector step = turned(o, 0, distance);
    at[0] = kept[0] + step.v[0];
    at[1] = kept[1] + step.v[1];

    const int32_t seg = t.segment() & 7;
    const segment& s = COURSE[n][seg];
    if (s.kind == segment::X) {
        at[0] = s.fixed;
        o.angles()[2] = int16_t(s.heading);
    } else if (s.kind == segment::Y) {
        at[1] = s.fixed;
        o.angles()[2] = int16_t(s.heading);
    } else {
        // On vehicle 1's first arc the angle runs from about -1024 to -2048 and the offset takes
        // off another 1024, so the heading would pass below -2048 and is wrapped. The next
        // straight's 1024 is the same direction as -3072.
        track_arc(o, s, RADIUS[n], n == 1 && seg == 1);
    }
    // Tested on the snapped position, so the new segment takes effect on the next frame. The mask
    // turns 7 + 1 back into 0 and closes the loop.
    if (ended(s, at[0], at[1]))
        t.segment() = (seg + 1) & 7;

    // Must follow the snap, since it reads the new position and heading, and precede the movement,
    // whose third component is the height it sets.
    world_track_vehicle_ground(c, n);
    t.heading_change() = o.angles()[2] - kept_heading;
    for (uint32_t i = 0; i < 3; i++)
        t.movement()[i] = at[i] - kept[i];
    int32_t position[3] = {at[0], at[1], at[2]};
    c->report(c->user, 506 + n, position);
}

} // namespace

bool world_section_has_moving_surfaces(int32_t zone) { return zone >= 0 && zone < 19 && (MOVING_ZONES >> zone) & 1; }

void world_track_vehicles_update(track_ctx* c)
{
    if (!c->records)
        return;
    if (car_on_track(c)) {
        for (int32_t n = 0; n < 2; n++) {
            const scene_object o = object(c, n);
            if (!o || rec(c, n).request() != 0 || o.draw() != 0)
                continue;
            const int32_t x = o.position()[0];
            // A vehicle about to appear inside this band is first moved to the end it is heading
            // for: segment 2 runs towards +x in both courses, hence 6400.
            if (x >= 3201 && x <= 6400)
                o.position()[0] = rec(c, n).segment() == 2 ? 6400 : 3200;
            o.draw() = 1;
        }
    } else {
        for (int32_t n = 0; n < 2; n++) {
            const scene_object o = object(c, n);
            if (!o)
                continue;
            // A request waits until no human car is on the track. While it is pending an undrawn
            // vehicle is not shown and the ramp tile is not moved.
            if (rec(c, n).request() != 0) {
                c->place(c->user, n);
                rec(c, n).request() = 0;
            } else if (o.draw() != 0 && !in_band(o.position()[0])) {
                o.draw() = 0;
            }
        }
    }
    for (int32_t n = 0; n < 2; n++)
        if (object(c, n))
            track_run(c, n);
}

void world_track_vehicle_ground(track_ctx* c, int32_t n)
{
    if (!c->records || n < 0 || n > 1)
        return;
    const track_vehicle_record t = rec(c, n);
    const scene_object o = object(c, n);
    if (!o)
        return;
    const auto at = o.position();
    const kx5_vector d = turned(o, 0, HALF_LENGTH);
    int32_t front[3], rear[3];
    for (uint32_t i = 0; i < 3; i++) {
        front[i] = at[i] + d.v[i];
        rear[i] = at[i] - d.v[i];
    }
    for (uint32_t i = 0; i < 3; i++) {
        t.front_point()[i] = front[i];
        t.rear_point()[i] = rear[i];
    }
    const int32_t f = c->ground(c->user, front), r = c->ground(c->user, rear);
    // The height is the mean of both ends plus 48: ends at 100 and 292 give 196 + 48 = 244.
    at[2] = int32_t((int64_t(f) + r) / 2 + 48);
    // A slope steeper than the vehicle is long stands it upright rather than wrapping the root.
    const int64_t rise = int64_t(r) - f, run = LENGTH_SQUARED - rise * rise;
    // The vehicle's length is the slope's long side: a rise of 192 leaves 147456 - 36864 = 110592,
    // a run of 332 and a pitch of about 30 degrees.
    o.angles()[0] = int16_t(kx5_atan2(int32_t(rise), int32_t(kx5_isqrt64(uint64_t(run > 0 ? run : 0)))));
    const kx5_angles angles = {{o.angles()[0], o.angles()[1], o.angles()[2]}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    for (uint32_t i = 0; i < 9; i++)
        o.rotation()[i] = m.m[i];

    const int32_t x = at[0], y = at[1];
    bool near = false;
    const int32_t cars = c->human_count(c->user);
    for (int32_t i = 0; i < cars && !near; i++) {
        const human_car car{c->human_get(c->user, i)};
        const motion_block m = car_record(car).motion();
        near = car && std::llabs(int64_t(m.x()) - x) + std::llabs(int64_t(m.y()) - y) < NEAR;
    }
    if (!near || t.request() != 0)
        return;
    const rmp_tile tile = ramp(c, n);
    if (!tile)
        return;
    const int32_t heading = o.angles()[2];
    tile.sine() = kx5_sin(heading);
    tile.cosine() = kx5_cos(heading);
    // Heights 0 and 1 take the rear ground, 2 and 3 the front, in keeping with an origin corner
    // that lies behind the vehicle's centre.
    for (uint32_t k = 0; k < 4; k++)
        tile.heights()[k] = int16_t((k < 2 ? r : f) + RAMP_RISE);
    const kx5_vector corner = turned(o, -104, -240);
    tile.origin_x() = x + corner.v[0];
    tile.origin_y() = y + corner.v[1];
}

// Places the tile outright, without the RAMP_RISE and corner offset of the ground pass, which can
// overwrite it while a human car is near.
void world_track_surface_set(track_ctx* c, int32_t n, uint32_t point, int32_t height2, int32_t angle)
{
    const rmp_tile tile = n >= 0 && n <= 1 ? ramp(c, n) : rmp_tile();
    if (!tile)
        return;
    const guest::array<int32_t, 3> p{point};
    tile.sine() = kx5_sin(angle);
    tile.cosine() = kx5_cos(angle);
    tile.origin_x() = p[0];
    tile.origin_y() = p[1];
    for (uint32_t k = 0; k < 4; k++)
        tile.heights()[k] = int16_t(k < 2 ? p[2] : height2);
}

void world_track_vehicles_reset(uint32_t records)
{
    for (int32_t n = 0; n < 2; n++) {
        const track_vehicle_record t = guest::element<track_vehicle_record>(records, n);
        t.object() = 0;
        t.request() = 0;
    }
}

void world_track_vehicle_attach(track_ctx* c, uint32_t object_address, int32_t n)
{
    if (!object_address || !c->records || n < 0 || n > 1)
        return;
    // Stored before the place call, which is given only the vehicle's index.
    rec(c, n).object() = object_address;
    scene_object(object_address).kind() = 100 + n;
    c->place(c->user, n);
}

int32_t world_track_vehicles_should_stop(track_ctx* c) { return car_on_track(c) ? 1 : 0; }
