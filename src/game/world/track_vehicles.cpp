#include "game/world/track_vehicles.h"

#include "host/gamelib/kx5math.h"
#include "host/runtime/bytes.h"

#include <cstdlib>

namespace {

constexpr uint32_t MOVING_ZONES = 0x6cff0; // zones 4..11, 14, 15, 17, 18
constexpr uint32_t CAR_SHARED_ZONE = 198, CAR_X = 1764, CAR_Y = 1768;
// Scene object fields.
constexpr uint32_t OBJ_SHOWN = 8, OBJ_MATRIX = 176, OBJ_PITCH = 224, OBJ_HEADING = 228, OBJ_X = 232, OBJ_Y = 236,
                   OBJ_H = 240, OBJ_TAG = 344, OBJ_BYTES = 368;
// rmp_tile fields.
constexpr uint32_t TILE_SIN = 8, TILE_COS = 10, TILE_H0 = 12, TILE_X = 20, TILE_Y = 24;
constexpr int32_t STEP_PER_100_TICKS = 1520, HALF_LENGTH = 192, LENGTH_SQUARED = 147456, RAMP_RISE = 152;
constexpr int32_t NEAR = 800;

int32_t r32(const uint8_t* p, uint32_t off) { return int32_t(le32(p + off)); }
void w32(uint8_t* p, uint32_t off, int32_t v) { put_le32(p + off, uint32_t(v)); }
int16_t r16(const uint8_t* p, uint32_t off) { return int16_t(le16(p + off)); }
void w16(uint8_t* p, uint32_t off, int32_t v) { put_le16(p + off, uint16_t(v)); }

uint8_t* rec(const track_ctx* c, int32_t n) { return c->records + TRACK_RECORD_BYTES * uint32_t(n); }
uint8_t* object(const track_ctx* c, int32_t n)
{
    return c->records ? c->resolve(c->user, le32(rec(c, n) + track_rec::OBJECT), OBJ_BYTES) : nullptr;
}
// The moving surface of vehicle n: the last tile for vehicle 0, the one before for vehicle 1.
uint8_t* ramp(const track_ctx* c, int32_t n)
{
    const int32_t i = c->tile_count - 1 - n;
    return c->tiles && i >= 0 ? c->tiles + TRACK_TILE_BYTES * uint32_t(i) : nullptr;
}

kx5_matrix matrix(const uint8_t* o)
{
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = r32(o, OBJ_MATRIX + 4 * i);
    return m;
}

// The object's matrix applied to a vector in its own frame.
kx5_vector turned(const uint8_t* o, int32_t x, int32_t y)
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
        const uint8_t* car = c->human_get(c->user, i);
        if (car && world_section_has_moving_surfaces(r16(car, CAR_SHARED_ZONE)))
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

void track_arc(uint8_t* o, const segment& s, int32_t radius, bool wrap)
{
    const int32_t a = kx5_atan2(r32(o, OBJ_X) - s.cx, r32(o, OBJ_Y) - s.cy);
    int16_t heading = int16_t(a + s.offset);
    if (wrap)
        kx5_angle_wrap16(&heading);
    w16(o, OBJ_HEADING, heading);
    w32(o, OBJ_X, s.cx + int32_t(int64_t(radius) * kx5_sin(a) / 4095));
    w32(o, OBJ_Y, s.cy + int32_t(int64_t(radius) * kx5_cos(a) / 4095));
}

void track_run(track_ctx* c, int32_t n)
{
    uint8_t* t = rec(c, n);
    uint8_t* o = object(c, n);
    const int32_t kept[3] = {r32(o, OBJ_X), r32(o, OBJ_Y), r32(o, OBJ_H)};
    const int32_t kept_heading = r16(o, OBJ_HEADING);
    const int32_t distance = int32_t(int64_t(kx5_frame_ticks60()) * STEP_PER_100_TICKS / 100);
    w32(t, track_rec::DISTANCE, distance);
    const kx5_vector step = turned(o, 0, distance);
    w32(o, OBJ_X, kept[0] + step.v[0]);
    w32(o, OBJ_Y, kept[1] + step.v[1]);

    const int32_t seg = r32(t, track_rec::SEGMENT) & 7;
    const segment& s = COURSE[n][seg];
    if (s.kind == segment::X) {
        w32(o, OBJ_X, s.fixed);
        w16(o, OBJ_HEADING, s.heading);
    } else if (s.kind == segment::Y) {
        w32(o, OBJ_Y, s.fixed);
        w16(o, OBJ_HEADING, s.heading);
    } else {
        track_arc(o, s, RADIUS[n], n == 1 && seg == 1);
    }
    if (ended(s, r32(o, OBJ_X), r32(o, OBJ_Y)))
        w32(t, track_rec::SEGMENT, (seg + 1) & 7);

    world_track_vehicle_ground(c, n);
    w32(t, track_rec::TURN, r16(o, OBJ_HEADING) - kept_heading);
    for (uint32_t i = 0; i < 3; i++)
        w32(t, track_rec::MOVED + 4 * i, r32(o, OBJ_X + 4 * i) - kept[i]);
    int32_t position[3] = {r32(o, OBJ_X), r32(o, OBJ_Y), r32(o, OBJ_H)};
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
            uint8_t* o = object(c, n);
            if (!o || r32(rec(c, n), track_rec::REQUEST) != 0 || r32(o, OBJ_SHOWN) != 0)
                continue;
            const int32_t x = r32(o, OBJ_X);
            if (x >= 3201 && x <= 6400)
                w32(o, OBJ_X, r32(rec(c, n), track_rec::SEGMENT) == 2 ? 6400 : 3200);
            w32(o, OBJ_SHOWN, 1);
        }
    } else {
        for (int32_t n = 0; n < 2; n++) {
            uint8_t* o = object(c, n);
            if (!o)
                continue;
            if (r32(rec(c, n), track_rec::REQUEST) != 0) {
                c->place(c->user, n);
                w32(rec(c, n), track_rec::REQUEST, 0);
            } else if (r32(o, OBJ_SHOWN) != 0 && !in_band(r32(o, OBJ_X))) {
                w32(o, OBJ_SHOWN, 0);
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
    uint8_t* t = rec(c, n);
    uint8_t* o = object(c, n);
    if (!o)
        return;
    const kx5_vector d = turned(o, 0, HALF_LENGTH);
    int32_t front[3], rear[3];
    for (uint32_t i = 0; i < 3; i++) {
        front[i] = r32(o, OBJ_X + 4 * i) + d.v[i];
        rear[i] = r32(o, OBJ_X + 4 * i) - d.v[i];
    }
    for (uint32_t i = 0; i < 3; i++) {
        w32(t, track_rec::FRONT + 4 * i, front[i]);
        w32(t, track_rec::REAR + 4 * i, rear[i]);
    }
    const int32_t f = c->ground(c->user, front), r = c->ground(c->user, rear);
    w32(o, OBJ_H, int32_t((int64_t(f) + r) / 2 + 48));
    // A slope steeper than the vehicle is long stands it upright rather than wrapping the root.
    const int64_t rise = int64_t(r) - f, run = LENGTH_SQUARED - rise * rise;
    w16(o, OBJ_PITCH, kx5_atan2(int32_t(rise), int32_t(kx5_isqrt64(uint64_t(run > 0 ? run : 0)))));
    const kx5_angles angles = {{r16(o, OBJ_PITCH), r16(o, OBJ_PITCH + 2), r16(o, OBJ_HEADING)}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    for (uint32_t i = 0; i < 9; i++)
        w32(o, OBJ_MATRIX + 4 * i, m.m[i]);

    const int32_t x = r32(o, OBJ_X), y = r32(o, OBJ_Y);
    bool near = false;
    const int32_t cars = c->human_count(c->user);
    for (int32_t i = 0; i < cars && !near; i++) {
        const uint8_t* car = c->human_get(c->user, i);
        near = car && std::llabs(int64_t(r32(car, CAR_X)) - x) + std::llabs(int64_t(r32(car, CAR_Y)) - y) < NEAR;
    }
    if (!near || r32(t, track_rec::REQUEST) != 0)
        return;
    uint8_t* tile = ramp(c, n);
    if (!tile)
        return;
    const int32_t heading = r16(o, OBJ_HEADING);
    w16(tile, TILE_SIN, kx5_sin(heading));
    w16(tile, TILE_COS, kx5_cos(heading));
    for (uint32_t k = 0; k < 4; k++)
        w16(tile, TILE_H0 + 2 * k, (k < 2 ? r : f) + RAMP_RISE);
    const kx5_vector corner = turned(o, -104, -240);
    w32(tile, TILE_X, x + corner.v[0]);
    w32(tile, TILE_Y, y + corner.v[1]);
}

void world_track_surface_set(track_ctx* c, int32_t n, const int32_t* point, int32_t height2, int32_t angle)
{
    uint8_t* tile = n >= 0 && n <= 1 ? ramp(c, n) : nullptr;
    if (!tile)
        return;
    w16(tile, TILE_SIN, kx5_sin(angle));
    w16(tile, TILE_COS, kx5_cos(angle));
    w32(tile, TILE_X, point[0]);
    w32(tile, TILE_Y, point[1]);
    for (uint32_t k = 0; k < 4; k++)
        w16(tile, TILE_H0 + 2 * k, k < 2 ? point[2] : height2);
}

void world_track_vehicles_reset(uint8_t* records)
{
    for (uint32_t n = 0; n < 2; n++) {
        put_le32(records + TRACK_RECORD_BYTES * n + track_rec::OBJECT, 0);
        put_le32(records + TRACK_RECORD_BYTES * n + track_rec::REQUEST, 0);
    }
}

void world_track_vehicle_attach(track_ctx* c, uint32_t object_address, uint8_t* o, int32_t n)
{
    if (!object_address || !c->records || n < 0 || n > 1)
        return;
    w32(rec(c, n), track_rec::OBJECT, int32_t(object_address));
    w32(o, OBJ_TAG, 100 + n);
    c->place(c->user, n);
}

int32_t world_track_vehicles_should_stop(track_ctx* c) { return car_on_track(c) ? 1 : 0; }
