/*
 * Drops the arena's floor one section at a time. Model nodes register first, each filling its
 * section's record; the update then drives everything from one shared clock and control block.
 * While nothing is collapsing it rests, then picks a section from the current progress group by
 * where the human cars stand or head. That section shakes while its timer climbs from -480 to 0,
 * then falls with growing speed until its floor height is below zero, which adds its weight to the
 * progress and restarts the rest. Tiles, rerouting and effects go through the context's callbacks.
 */
#include "game/world/collapsing_floor.h"

#include "game/cars/car_record.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/terrain/ground_probes.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

namespace {

constexpr int32_t SHAKE_TICKS = 480, REST_TICKS = 360, LAST_PROGRESS = 28;
constexpr int32_t MARKER_STEP = 3103;

constexpr grp_data zones{COLLAPSE_GRP};
zone_origin zone(int32_t z) { return zones.origin(z); }
collapse_record rec(int32_t s) { return collapse_record_at(s); }
constexpr collapse_control ctl = the_collapse;

bool valid(int32_t s) { return s >= 0 && s < COLLAPSE_SECTIONS; }

// The zones whose floors ride on a section's record speeds.
struct carried {
    int32_t section, zones[2], count;
};
// The count says how many of the two zones are real, so the 0 in the one-zone entries is filler
// and not zone 0.
constexpr carried CARRIED[] = {{6, {7, 8}, 2}, {13, {14, 0}, 1}, {19, {20, 0}, 1}, {22, {23, 0}, 1}, {26, {27, 0}, 1}};

const carried* carried_by(int32_t s)
{
    for (const carried& k : CARRIED)
        if (k.section == s)
            return &k;
    return nullptr;
}

// A section's node: an offset or a transform node, whose height word and
// child count the collapse moves and clears.
struct section_node {
    uint32_t at = 0;
    uint8_t kind = 0;
    explicit operator bool() const { return at != 0; }
    guest::ref<int32_t> height() const
    {
        return kind == DK_OFFSET ? dpc_offset(at).offset()[2] : dpc_transform(at).offset()[2];
    }
    guest::ref<uint8_t> children() const { return kind == DK_OFFSET ? dpc_offset(at).count() : dpc_transform(at).count(); }
};

// height() and children() treat every kind but DK_OFFSET as a transform, so other kinds must leave
// here as an empty node.
section_node node_of(uint32_t at)
{
    const uint8_t kind = at ? dpc_node(at).kind().get() : 0;
    return at && (kind == DK_OFFSET || kind == DK_TRANSFORM) ? section_node{at, kind} : section_node{};
}
section_node section_node_of(int32_t s) { return node_of(rec(s).node()); }

int32_t ticks() { return int32_t(kx5_frame_ticks60()); }

// Up to clock 780 all four wheels must be on the section. After that the wheels no longer matter:
// the car must head within 227 angle units of the section's centre, or, past 1080, win a random
// draw of one in four.
bool car_qualifies(const human_car& car, int32_t s, int32_t clock)
{
    const car_record cr = car;
    if (clock <= 780) {
        for (int w = 0; w < 4; w++)
            if (cr.wheel(w).zone() != s)
                return false;
        return true;
    }
    const int32_t cx = zone(s).x() + zones.widths()[size_t(s)] / 2, cy = zone(s).y() + zones.depths()[size_t(s)] / 2;
    const motion_block m = cr.motion();
    int32_t d = kx5_atan2(cx - m.x(), cy - m.y()) - m.heading();
    kx5_angle_wrap32(&d);
    if (d > -227 && d < 227)
        return true;
    return clock > 1080 && (kx5_rand() & 3) == 1;
}

void start(collapse_ctx* c, int32_t s)
{
    const collapse_record r = rec(s);
    ctl.collapsing() = 1;
    ctl.index() = s;
    ctl.clock() = 0;
    r.shaking() = 1;
    ctl.blasts() = 0;
    r.timer() = -SHAKE_TICKS;
    c->section_start(c->user, s);
    c->reroute(c->user, s, r.reroute());
    // This clears the neighbours' edges to the section, while its own edges to them stay for the
    // explosions.
    world_collapse_unlink(c, s);
}

// The first active candidate of the progress's group that some human car qualifies for; -1 none.
int32_t choose(const collapse_ctx* c)
{
    // Progress 0 to 5 offers sections 0 to 5, progress 6 opens 6 to 17, and above 28 nothing more
    // is chosen.
    const int32_t progress = ctl.progress(), clock = ctl.clock();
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
        if (!rec(s).active())
            continue;
        for (int32_t i = 0; i < cars; i++) {
            const human_car car{c->human_get(c->user, i)};
            if (car && car_qualifies(car, s, clock))
                return s;
        }
    }
    return -1;
}

void shake(collapse_ctx* c, int32_t s)
{
    const collapse_record r = rec(s);
    const int32_t timer = r.timer();
    // The target speed is random, up or down: 17 - (0 to 31) gives -14 to 17 in the first 120
    // ticks, and later draws reach about twice as far.
    int32_t target = timer < -360 ? 17 - (kx5_rand() & 31)
                     : timer < -240 ? 30 - (kx5_rand() & 63)
                     : timer < -120 ? 34 - (kx5_rand() & 63)
                                    : 31 - (kx5_rand() & 63);
    // The floor is held near its resting height whatever the draw.
    const int32_t floor = zone(s).floor_height();
    if (floor > 4920)
        target = -40;
    else if (floor < 4752)
        target = 40;
    const int32_t speed = kx5_angle_step(r.speed(), target, 11);
    r.speed() = speed;
    world_collapse_move_section(c, s);
    c->raise_tiles(c->user, s, speed);
    world_collapse_explosions(c, s);
    const int32_t next = timer + ticks();
    // The overshoot carries into the fall as its start time: -3 plus 4 ticks enters it at 1.
    r.timer() = next;
    if (next >= 0) {
        r.speed() = 0;
        r.falling() = 1;
        r.shaking() = 0;
    }
}

void sink(collapse_ctx* c, int32_t z)
{
    zone(z).floor_height() = -1;
    c->set_tiles(c->user, z, -80);
}

void fall(collapse_ctx* c, int32_t s)
{
    const collapse_record r = rec(s);
    if (ctl.clock() < 600)
        world_collapse_explosions(c, s);
    const int64_t t = r.timer(), k = ticks();
    // Speed grows with the square of the time. At one tick a frame, t = 16 gives -512 / 512 - 1 =
    // -2; at t = 90 it reaches -32 and the timer stops, which holds it there.
    const int32_t speed = t > 0 ? int32_t((-2 * k * t * t) / 512 - 1) : 0;
    if (speed > -32 * k)
        r.timer() = int32_t(t + k);
    r.speed() = speed;
    world_collapse_move_section(c, s);
    c->raise_tiles(c->user, s, speed);
    if (zone(s).floor_height() >= 0)
        return;
    ctl.progress() = ctl.progress() + r.weight();
    ctl.clock() = 0;
    ctl.blasts() = 0;
    r.active() = 0;
    ctl.collapsing() = 0;
    if (const section_node n = section_node_of(s))
        n.children() = 0;
    sink(c, s);
    if (const carried* k = carried_by(s))
        for (int32_t i = 0; i < k->count; i++)
            sink(c, k->zones[i]);
    // Moving the section turned the marker on earlier in this call, so it has to be hidden after
    // that.
    if (const scene_object m{c->marker}) {
        m.draw() = 0;
        c->set_step(c->user, MARKER_STEP, 0, 0);
    }
}

} // namespace

// Returns the weight taken on, or 0 for a node that is refused. Each accepted call adds to the
// total, so a section registered twice counts twice.
int32_t world_collapse_register(collapse_ctx*, uint32_t node_address)
{
    // The game reads the node's kind whatever the address, 0 included.
    const uint8_t kind = dpc_node(node_address).kind();
    if (kind != DK_OFFSET && kind != DK_TRANSFORM)
        return 0;
    // The section is the node's collision code, read as the game's signed word.
    const int32_t s = int16_t(kind == DK_OFFSET ? dpc_offset(node_address).collision_code().get()
                                                : dpc_transform(node_address).collision_code().get());
    // The attribute comes from the model file: only the 35 records take one.
    if (!valid(s))
        return 0;
    const collapse_record r = rec(s);
    r.node() = node_address;
    r.active() = 1;
    const int32_t weight = r.weight();
    ctl.total() = ctl.total() + weight;
    return weight;
}

// 255 marks an edge the explosions skip, so a border with a section that has started to collapse
// throws no blasts when its neighbour's turn comes.
void world_collapse_unlink(collapse_ctx*, int32_t section)
{
    for (int32_t s = 0; s < COLLAPSE_SECTIONS; s++)
        for (uint32_t e = 0; e < 6; e++)
            if (rec(s).edges()[e] == uint8_t(section))
                rec(s).edges()[e] = 255;
}

// Sections numbered below the progress count as done: progress 6 clears 0 to 5, the whole first
// group.
void world_collapse_clear_done(collapse_ctx* c)
{
    const int32_t progress = ctl.progress();
    for (int32_t s = 0; s < progress && s < COLLAPSE_SECTIONS; s++) {
        world_collapse_unlink(c, s);
        rec(s).active() = 0;
        c->section_disable(c->user, s);
    }
}

void world_collapse_move_section(collapse_ctx* c, int32_t b)
{
    if (!valid(b))
        return;
    const int32_t s = rec(b).speed();
    if (const section_node n = section_node_of(b))
        n.height() = n.height() + s;
    zone(b).floor_height() = zone(b).floor_height() + s;
    if (const carried* k = carried_by(b))
        for (int32_t i = 0; i < k->count; i++) {
            const zone_origin z = zone(k->zones[i]);
            z.floor_height() = z.floor_height() + rec(k->zones[i]).speed();
        }
    if (const scene_object m{c->marker}) {
        m.draw() = 1;
        m.position()[0] = zone(b).x() + zones.widths()[size_t(b)] / 2;
        m.position()[1] = zone(b).y() + zones.depths()[size_t(b)] / 2;
        m.position()[2] = zone(b).floor_height();
        c->set_step(c->user, MARKER_STEP, 0, 1);
    }
}

void world_collapse_explosions(collapse_ctx* c, int32_t b)
{
    if (!valid(b))
        return;
    const int64_t w = zones.widths()[size_t(b)], d = zones.depths()[size_t(b)];
    const int64_t x0 = zone(b).x(), y0 = zone(b).y();
    const int64_t q = w / 4, h = d / 2, half = w / 2;
    const int32_t clock = ctl.clock();
    // One more pass for each 60 ticks: clock 130 gives 130 / 60 + 1 = 3, 299 gives 5, and from 300
    // on it is 1 again.
    const int32_t passes = clock < 300 ? clock / 60 + 1 : 1;
    for (int32_t p = 0; p < passes; p++) {
        for (uint32_t e = 0; e < 6; e++) {
            if (rec(b).edges()[e] == 255)
                continue;
            // A zone narrower or shallower than 2 units has no edge to pick a point on.
            const bool across = e == 0 || e == 3;
            if ((across && half == 0) || (!across && h == 0))
                continue;
            // The zone is a six-sided shape inside its w by d box, with edges 0 and 3 flat. For w
            // = 400 and d = 200, relative to the origin, edge 0 lies at y = 200 from x = 100 to
            // 299, and edge 1 slants from (400, 100) at r = 0 towards (300, 200).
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
    const int32_t clock = ctl.clock();
    // Allows one more blast for each 30 ticks: at clock 90 a fifth is refused, since 4 <= 3 fails.
    // When the pool gives none, the point stays lowered and the debris steps below go on with it.
    if (ctl.blasts() <= clock / 30 && (kx5_rand() & 7) == 1) {
        p[2] -= kx5_rand() % 120;
        if (c->pooled_blast(c->user, p)) {
            ctl.blasts() = ctl.blasts() + 1;
            return;
        }
    }
    const int32_t mode = c->game_mode(c->user);
    if (mode == 2 || mode > 3)
        return;
    const int32_t debris = ctl.debris();
    if (debris > 0) {
        // Every call that gets here shortens the delay, and the explosions call once per edge and
        // pass, so more edges mean shorter gaps.
        ctl.debris() = debris - ticks();
        return;
    }
    ctl.debris() = clock < 120 ? 120 : clock < 240 ? 60 : 20;
    int32_t kind;
    // The draws are chained: kind 0 has 1 chance in 4, kind 1 has 3 in 16, and kinds 2 and 3 share
    // the other 9 in 16.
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
    // One clock serves as the rest between collapses and as the age of the current one; the start
    // and the end of a collapse both set it to 0.
    ctl.clock() = ctl.clock() + ticks();
    if (!ctl.collapsing()) {
        if (ctl.clock() <= REST_TICKS)
            return;
        const int32_t s = choose(c);
        if (s < 0)
            return;
        start(c, s);
    }
    const int32_t b = ctl.index();
    if (!valid(b))
        return;
    // Shaking comes first, so a shake that ends now begins its fall in the same call.
    if (rec(b).shaking())
        shake(c, b);
    if (rec(b).falling())
        fall(c, b);
}
