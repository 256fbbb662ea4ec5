#include "game/world/collapsing_floor.h"

#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bytes.h"

namespace {

constexpr int32_t SHAKE_TICKS = 480, REST_TICKS = 360, LAST_PROGRESS = 28;
constexpr int32_t NODE_OFFSET = 4, NODE_TRANSFORM = 5;
constexpr int32_t MARKER_STEP = 3103;
// Human car record: the four wheel probes' zones, position and heading.
constexpr uint32_t CAR_WHEEL_ZONES[4] = {1460, 1532, 1604, 1676};
constexpr uint32_t CAR_X = 1764, CAR_Y = 1768, CAR_HEADING = 1784;
// Scene object: shown flag and position.
constexpr uint32_t OBJ_SHOWN = 8, OBJ_X = 232, OBJ_Y = 236, OBJ_H = 240;
constexpr uint32_t NODE_BYTES = 56;

// grp_data: zone origin records {x, y, floor}, widths and depths.
uint8_t* zone(const collapse_ctx* c, int32_t z) { return c->grp + 12 + 12 * z; }
int32_t zone_floor(const collapse_ctx* c, int32_t z) { return int32_t(le32(zone(c, z) + 8)); }
void set_floor(const collapse_ctx* c, int32_t z, int32_t v) { put_le32(zone(c, z) + 8, uint32_t(v)); }
int32_t zone_width(const collapse_ctx* c, int32_t z) { return int32_t(le32(c->grp + 432 + 4 * z)); }
int32_t zone_depth(const collapse_ctx* c, int32_t z) { return int32_t(le32(c->grp + 572 + 4 * z)); }

uint8_t* rec(const collapse_ctx* c, int32_t s) { return c->records + COLLAPSE_RECORD_BYTES * uint32_t(s); }
int32_t r32(const uint8_t* p, uint32_t off) { return int32_t(le32(p + off)); }
void w32(uint8_t* p, uint32_t off, int32_t v) { put_le32(p + off, uint32_t(v)); }
int32_t ctl(const collapse_ctx* c, uint32_t off) { return r32(c->control, off); }
void set_ctl(const collapse_ctx* c, uint32_t off, int32_t v) { w32(c->control, off, v); }

bool valid(int32_t s) { return s >= 0 && s < COLLAPSE_SECTIONS; }

// The zones whose floors ride on a section's record speeds.
struct carried {
    int32_t section, zones[2], count;
};
constexpr carried CARRIED[] = {{6, {7, 8}, 2}, {13, {14, 0}, 1}, {19, {20, 0}, 1}, {22, {23, 0}, 1}, {26, {27, 0}, 1}};

const carried* carried_by(int32_t s)
{
    for (const carried& k : CARRIED)
        if (k.section == s)
            return &k;
    return nullptr;
}

// The height word (offset node +12, transform node +48) and child count byte.
uint32_t node_height(uint8_t kind) { return kind == NODE_OFFSET ? 12 : 48; }
uint32_t node_children(uint8_t kind) { return kind == NODE_OFFSET ? 18 : 54; }

uint8_t* section_node(const collapse_ctx* c, int32_t s)
{
    uint8_t* n = c->resolve(c->user, le32(rec(c, s) + collapse_rec::NODE), NODE_BYTES);
    return n && (n[0] == NODE_OFFSET || n[0] == NODE_TRANSFORM) ? n : nullptr;
}

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

bool car_qualifies(const collapse_ctx* c, const uint8_t* car, int32_t s, int32_t clock)
{
    if (clock <= 780) {
        for (uint32_t w : CAR_WHEEL_ZONES)
            if (int16_t(le16(car + w)) != s)
                return false;
        return true;
    }
    const int32_t cx = r32(zone(c, s), 0) + zone_width(c, s) / 2, cy = r32(zone(c, s), 4) + zone_depth(c, s) / 2;
    int32_t d = kx5_atan2(cx - r32(car, CAR_X), cy - r32(car, CAR_Y)) - r32(car, CAR_HEADING);
    kx5_angle_wrap32(&d);
    if (d > -227 && d < 227)
        return true;
    return clock > 1080 && (kx5_rand() & 3) == 1;
}

void start(collapse_ctx* c, int32_t s)
{
    uint8_t* r = rec(c, s);
    c->control[collapse_ctl::COLLAPSING] = 1;
    set_ctl(c, collapse_ctl::INDEX, s);
    set_ctl(c, collapse_ctl::CLOCK, 0);
    r[collapse_rec::SHAKING] = 1;
    set_ctl(c, collapse_ctl::BLASTS, 0);
    w32(r, collapse_rec::TIMER, -SHAKE_TICKS);
    c->section_start(c->user, s);
    c->reroute(c->user, s, le32(r + collapse_rec::REROUTE));
    world_collapse_unlink(c, s);
}

// The first active candidate of the progress's group that some human car qualifies for; -1 none.
int32_t choose(const collapse_ctx* c)
{
    const int32_t progress = ctl(c, collapse_ctl::PROGRESS), clock = ctl(c, collapse_ctl::CLOCK);
    int32_t first, last;
    if (progress <= 5)
        first = 0, last = 5;
    else if (progress <= 17)
        first = 6, last = 17;
    else if (progress <= 24)
        first = 18, last = 24;
    else if (progress <= LAST_PROGRESS)
        first = 25, last = 28;
    else
        return -1;
    const int32_t cars = c->human_count(c->user);
    for (int32_t s = first; s <= last; s++) {
        if (!rec(c, s)[collapse_rec::ACTIVE])
            continue;
        for (int32_t i = 0; i < cars; i++) {
            const uint8_t* car = c->human_get(c->user, i);
            if (car && car_qualifies(c, car, s, clock))
                return s;
        }
    }
    return -1;
}

void shake(collapse_ctx* c, int32_t s)
{
    uint8_t* r = rec(c, s);
    const int32_t timer = r32(r, collapse_rec::TIMER);
    int32_t target = timer < -360 ? 17 - (kx5_rand() & 31)
                     : timer < -240 ? 30 - (kx5_rand() & 63)
                     : timer < -120 ? 34 - (kx5_rand() & 63)
                                    : 31 - (kx5_rand() & 63);
    // The floor is held near its resting height whatever the draw.
    const int32_t floor = zone_floor(c, s);
    if (floor > 4920)
        target = -40;
    else if (floor < 4752)
        target = 40;
    const int32_t speed = kx5_angle_step(r32(r, collapse_rec::SPEED), target, 11);
    w32(r, collapse_rec::SPEED, speed);
    world_collapse_move_section(c, s);
    c->raise_tiles(c->user, s, speed);
    world_collapse_explosions(c, s);
    const int32_t next = timer + ticks();
    w32(r, collapse_rec::TIMER, next);
    if (next >= 0) {
        w32(r, collapse_rec::SPEED, 0);
        r[collapse_rec::FALLING] = 1;
        r[collapse_rec::SHAKING] = 0;
    }
}

void sink(collapse_ctx* c, int32_t z)
{
    set_floor(c, z, -1);
    c->set_tiles(c->user, z, -80);
}

void fall(collapse_ctx* c, int32_t s)
{
    uint8_t* r = rec(c, s);
    if (ctl(c, collapse_ctl::CLOCK) < 600)
        world_collapse_explosions(c, s);
    const int64_t t = r32(r, collapse_rec::TIMER), k = ticks();
    const int32_t speed = t > 0 ? int32_t((-2 * k * t * t) / 512 - 1) : 0;
    if (speed > -32 * k)
        w32(r, collapse_rec::TIMER, int32_t(t + k));
    w32(r, collapse_rec::SPEED, speed);
    world_collapse_move_section(c, s);
    c->raise_tiles(c->user, s, speed);
    if (zone_floor(c, s) >= 0)
        return;
    set_ctl(c, collapse_ctl::PROGRESS, ctl(c, collapse_ctl::PROGRESS) + r32(r, collapse_rec::WEIGHT));
    set_ctl(c, collapse_ctl::CLOCK, 0);
    set_ctl(c, collapse_ctl::BLASTS, 0);
    r[collapse_rec::ACTIVE] = 0;
    c->control[collapse_ctl::COLLAPSING] = 0;
    if (uint8_t* n = section_node(c, s))
        n[node_children(n[0])] = 0;
    sink(c, s);
    if (const carried* k = carried_by(s))
        for (int32_t i = 0; i < k->count; i++)
            sink(c, k->zones[i]);
    if (uint8_t* m = c->marker ? c->resolve(c->user, c->marker, OBJ_H + 4) : nullptr) {
        w32(m, OBJ_SHOWN, 0);
        c->set_step(c->user, MARKER_STEP, 0, 0);
    }
}

} // namespace

int32_t world_collapse_register(collapse_ctx* c, uint32_t node_address, const uint8_t* node)
{
    if (node[0] != NODE_OFFSET && node[0] != NODE_TRANSFORM)
        return 0;
    const int32_t s = int16_t(le16(node + (node[0] == NODE_OFFSET ? 16 : 52)));
    // The attribute comes from the model file: only the 35 records take one.
    if (!valid(s))
        return 0;
    uint8_t* r = rec(c, s);
    put_le32(r + collapse_rec::NODE, node_address);
    r[collapse_rec::ACTIVE] = 1;
    const int32_t weight = r32(r, collapse_rec::WEIGHT);
    set_ctl(c, collapse_ctl::TOTAL, ctl(c, collapse_ctl::TOTAL) + weight);
    return weight;
}

void world_collapse_unlink(collapse_ctx* c, int32_t section)
{
    for (int32_t s = 0; s < COLLAPSE_SECTIONS; s++)
        for (uint32_t e = 0; e < 6; e++)
            if (rec(c, s)[collapse_rec::EDGES + e] == uint8_t(section))
                rec(c, s)[collapse_rec::EDGES + e] = 255;
}

void world_collapse_clear_done(collapse_ctx* c)
{
    const int32_t progress = ctl(c, collapse_ctl::PROGRESS);
    for (int32_t s = 0; s < progress && s < COLLAPSE_SECTIONS; s++) {
        world_collapse_unlink(c, s);
        rec(c, s)[collapse_rec::ACTIVE] = 0;
        c->section_disable(c->user, s);
    }
}

void world_collapse_move_section(collapse_ctx* c, int32_t b)
{
    if (!valid(b))
        return;
    const int32_t s = r32(rec(c, b), collapse_rec::SPEED);
    if (uint8_t* n = section_node(c, b))
        w32(n, node_height(n[0]), r32(n, node_height(n[0])) + s);
    set_floor(c, b, zone_floor(c, b) + s);
    if (const carried* k = carried_by(b))
        for (int32_t i = 0; i < k->count; i++)
            set_floor(c, k->zones[i], zone_floor(c, k->zones[i]) + r32(rec(c, k->zones[i]), collapse_rec::SPEED));
    if (uint8_t* m = c->marker ? c->resolve(c->user, c->marker, OBJ_H + 4) : nullptr) {
        w32(m, OBJ_SHOWN, 1);
        w32(m, OBJ_X, r32(zone(c, b), 0) + zone_width(c, b) / 2);
        w32(m, OBJ_Y, r32(zone(c, b), 4) + zone_depth(c, b) / 2);
        w32(m, OBJ_H, zone_floor(c, b));
        c->set_step(c->user, MARKER_STEP, 0, 1);
    }
}

void world_collapse_explosions(collapse_ctx* c, int32_t b)
{
    if (!valid(b))
        return;
    const int64_t w = zone_width(c, b), d = zone_depth(c, b);
    const int64_t x0 = r32(zone(c, b), 0), y0 = r32(zone(c, b), 4);
    const int64_t q = w / 4, h = d / 2, half = w / 2;
    const int32_t clock = ctl(c, collapse_ctl::CLOCK);
    const int32_t passes = clock < 300 ? clock / 60 + 1 : 1;
    for (int32_t p = 0; p < passes; p++) {
        for (uint32_t e = 0; e < 6; e++) {
            if (rec(c, b)[collapse_rec::EDGES + e] == 255)
                continue;
            // A zone narrower or shallower than 2 units has no edge to pick a point on.
            const bool across = e == 0 || e == 3;
            if ((across && half == 0) || (!across && h == 0))
                continue;
            int64_t x, y;
            if (across) {
                x = x0 + q + kx5_rand() % half;
                y = e == 0 ? y0 + d : y0;
            } else {
                const int64_t r = kx5_rand() % h;
                switch (e) {
                case 1: x = x0 + q + half + q * (h - r) / h, y = y0 + h + r; break;
                case 2: x = x0 + q + half + q * r / h, y = y0 + r; break;
                case 4: x = x0 + q * (h - r) / h, y = y0 + r; break;
                default: x = x0 + q * r / h, y = y0 + h + r; break;
                }
            }
            int32_t point[3] = {int32_t(x), int32_t(y), kx5_rand() % 120 + 4800};
            world_collapse_debris(c, point);
        }
    }
}

void world_collapse_debris(collapse_ctx* c, int32_t* p)
{
    const int32_t clock = ctl(c, collapse_ctl::CLOCK);
    if (ctl(c, collapse_ctl::BLASTS) <= clock / 30 && (kx5_rand() & 7) == 1) {
        p[2] -= kx5_rand() % 120;
        if (c->pooled_blast(c->user, p)) {
            set_ctl(c, collapse_ctl::BLASTS, ctl(c, collapse_ctl::BLASTS) + 1);
            return;
        }
    }
    const int32_t mode = c->game_mode(c->user);
    if (mode == 2 || mode > 3)
        return;
    const int32_t debris = ctl(c, collapse_ctl::DEBRIS);
    if (debris > 0) {
        set_ctl(c, collapse_ctl::DEBRIS, debris - ticks());
        return;
    }
    set_ctl(c, collapse_ctl::DEBRIS, clock < 120 ? 120 : clock < 240 ? 60 : 20);
    int32_t kind;
    if ((kx5_rand() & 3) == 0) {
        p[2] += kx5_rand() % 240;
        kind = 0;
    } else if ((kx5_rand() & 3) == 1) {
        kind = 1;
    } else {
        p[2] += kx5_rand() % 120;
        kind = kx5_rand() & 1 ? 2 : 3;
    }
    c->fx(c->user, kind, p, 0);
}

void world_collapse_update(collapse_ctx* c)
{
    set_ctl(c, collapse_ctl::CLOCK, ctl(c, collapse_ctl::CLOCK) + ticks());
    if (!c->control[collapse_ctl::COLLAPSING]) {
        if (ctl(c, collapse_ctl::CLOCK) <= REST_TICKS)
            return;
        const int32_t s = choose(c);
        if (s < 0)
            return;
        start(c, s);
    }
    const int32_t b = ctl(c, collapse_ctl::INDEX);
    if (!valid(b))
        return;
    if (rec(c, b)[collapse_rec::SHAKING])
        shake(c, b);
    if (rec(c, b)[collapse_rec::FALLING])
        fall(c, b);
}
