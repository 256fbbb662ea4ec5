/*
 * Drives the floor collapse tick by tick and checks the bytes it leaves in the section records,
 * control block, zone block and nodes. Most tests build a world, which lays this state out at its
 * guest addresses and hands the code a table of logging callbacks; the last ones call the bound
 * routines by address instead. A section goes from waiting to shaking to falling, and its weight
 * then joins the progress that picks the next candidates. Frame ticks and the random seed are
 * shared state, so tests set them before the update, and often draw the expected numbers first and
 * seed again.
 */
#include "game/world/collapsing_floor.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bytes.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_world_collapse();

namespace collapsing_floor_test {
namespace {

// Where the game keeps the records (36 bytes each), the control block (28)
// and the zone block (6036); the section nodes (56 bytes apart), the marker
// and the human car anywhere in guest memory.
constexpr uint32_t RECORDS = 0x502988, CONTROL = 0x502e74, GRP = 0x4fca18;
constexpr uint32_t NODE_BASE = 0x10000, MARKER = 0x20000, CAR = 0x30000;
// The height at which every zone's floor starts, and the mark that shaking keeps it close to.
constexpr int32_t FLOOR = 4800;

// Zeroes the block before handing out its pointer, so a world made inside a loop starts clean of
// the row before. Guest memory must be reserved by then.
uint8_t* host(uint32_t at, uint32_t size)
{
    g_fill(at, 0, size);
    return g_span(at, size).data();
}

// The collapse state in guest memory, seen through host pointers: records,
// control, zones, one human car, section nodes and the marker, with the calls
// the functions make logged.
struct world {
    uint8_t* records = host(RECORDS, 36 * COLLAPSE_SECTIONS);
    uint8_t* control = host(CONTROL, 28);
    uint8_t* grp = host(GRP, 6036);
    uint8_t* car = host(CAR, 2200);
    uint8_t* nodes[COLLAPSE_SECTIONS] = {};
    uint8_t* marker = host(MARKER, 368);
    std::vector<std::string> calls;
    // What the callbacks answer or keep: the game mode, the answer to a blast request, and the
    // height of the latest effect thrown.
    int32_t mode = 0, blasts_placed = 0, fx_height = 0;
    collapse_ctx c{};

    // Starts with every section inactive, no marker, and the one car standing in zone 0. The world
    // passes itself as the last entry, which comes back to each callback as its first argument.
    world()
    {
        c = {0, count, car_get, game_mode, blast, fx, disable, start, reroute, raise, set_tiles, set_step, this};
        for (int32_t s = 0; s < COLLAPSE_SECTIONS; s++) {
            nodes[s] = host(NODE_BASE + 56 * uint32_t(s), 56);
            uint8_t* r = rec(s);
            put_le32(r + 16, 1);
            // 255 in an edge byte means no edge there, so no debris is thrown until a test opens
            // one of the six.
            memset(r + 28, 255, 6);
            zone(s, 1000 * s, 0, 800, 600);
        }
        in_zone(0);
    }
    // Turns the untyped pointer the callbacks receive back into the world that owns them.
    static world& of(void* u) { return *static_cast<world*>(u); }
    static int32_t count(void*) { return 1; }
    static uint32_t car_get(void*, int32_t) { return CAR; }
    static int32_t game_mode(void* u) { return of(u).mode; }
    static int32_t blast(void* u, int32_t*) { return of(u).blasts_placed; }
    // Logs the kind alone and keeps the height apart, since the height hangs on random draws and
    // most tests compare only the calls.
    static void fx(void* u, int32_t kind, int32_t* p, int32_t)
    {
        of(u).fx_height = p[2];
        of(u).log("fx", kind);
    }
    static void disable(void* u, int32_t s) { of(u).log("disable", s); }
    static void start(void* u, int32_t s) { of(u).log("start", s); }
    static void reroute(void* u, int32_t s, uint32_t) { of(u).log("reroute", s); }
    static void raise(void*, int32_t, int32_t) {}
    static void set_tiles(void* u, int32_t z, int32_t h) { of(u).log("set_tiles", z, h); }
    static void set_step(void* u, int32_t id, int32_t, int32_t b) { of(u).log("step", id, b); }
    // Both numbers are always written, so a call with one argument ends in 0: section 0 starting
    // reads "start 0 0".
    void log(const char* what, int32_t a, int32_t b = 0) { calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b)); }

    uint8_t* rec(int32_t s) { return records + 36 * uint32_t(s); }
    int32_t ctl(uint32_t off) const { return int32_t(le32(control + off)); }
    // Offsets in the control block: 0 collapsing, 4 index, 8 total, 12 progress, 16 clock, 20
    // debris clock, 24 blasts.
    void set_ctl(uint32_t off, int32_t v) { put_le32(control + off, uint32_t(v)); }
    int32_t floor(int32_t z) const { return int32_t(le32(grp + 20 + 12 * z)); }
    // The zone block holds 35 triples of x, y and floor from byte 12, then 35 widths from 12 + 35
    // * 12 = 432, then 35 depths from 432 + 35 * 4 = 572. Calling this also puts the floor back to
    // its resting height.
    void zone(int32_t z, int32_t x, int32_t y, int32_t w, int32_t d)
    {
        put_le32(grp + 12 + 12 * z, uint32_t(x));
        put_le32(grp + 16 + 12 * z, uint32_t(y));
        put_le32(grp + 20 + 12 * z, uint32_t(FLOOR));
        put_le32(grp + 432 + 4 * z, uint32_t(w));
        put_le32(grp + 572 + 4 * z, uint32_t(d));
    }
    void in_zone(int16_t z)
    {
        // The car keeps four zone numbers, 72 bytes apart; setting them alike puts the whole car
        // in one zone.
        for (uint32_t o : {1460u, 1532u, 1604u, 1676u})
            put_le16(car + o, uint16_t(z));
    }
    // A section node of kind 4 (offset) for section s, with 3 children.
    void section(int32_t s, int32_t weight)
    {
        // The weight has to be in the record before registering, because registering adds it to
        // the total. It also makes the section active, without which it can't be chosen.
        put_le32(rec(s) + 16, uint32_t(weight));
        nodes[s][0] = 4;
        put_le16(nodes[s] + 16, uint16_t(s));
        nodes[s][18] = 3;
        world_collapse_register(&c, NODE_BASE + 56 * uint32_t(s));
    }
    int starts() const
    {
        int n = 0;
        // A match at position 0 counts only the lines that begin with the start call.
        for (const std::string& s : calls)
            n += s.rfind("start ", 0) == 0;
        return n;
    }
};

// Reserves guest memory before a test body can build a world, and resets the math state on both
// sides so that ticks set by one test don't reach the next.
struct Collapse : testing::Test {
    Collapse()
    {
        kx5_math_reset();
        rt_mem_reserve();
    }
    ~Collapse() override
    {
        rt_mem_release();
        kx5_math_reset();
    }
};

// The section records and the control block, pinned whole.
TEST(CollapseLayout, TheRecordsAndControlWhole)
{
    // Record 1 is used and not record 0, so that the 36-byte stride is checked along with each
    // field's offset.
    const collapse_record r = collapse_record_at(1);
    const collapse_control k = the_collapse;
    const std::pair<int64_t, int64_t> fields[] = {
        {COLLAPSE_RECORDS, 0x502988}, {COLLAPSE_CONTROL, 0x502e74}, {collapse_marker.address(), 0x502f5c},
        {COLLAPSE_GRP, 0x4fca18}, {COLLAPSE_SECTIONS, 35}, {collapse_record::size, 36}, {collapse_control::size, 28},
        {r.node().address(), 0x502988 + 36}, {r.speed().address(), 0x502988 + 36 + 4},
        {r.timer().address(), 0x502988 + 36 + 8}, {r.weight().address(), 0x502988 + 36 + 16},
        {r.reroute().address(), 0x502988 + 36 + 20}, {r.active().address(), 0x502988 + 36 + 24},
        {r.falling().address(), 0x502988 + 36 + 25}, {r.shaking().address(), 0x502988 + 36 + 26},
        {r.edges().address(), 0x502988 + 36 + 28}, {k.collapsing().address(), 0x502e74},
        {k.index().address(), 0x502e74 + 4}, {k.total().address(), 0x502e74 + 8},
        {k.progress().address(), 0x502e74 + 12}, {k.clock().address(), 0x502e74 + 16},
        {k.debris().address(), 0x502e74 + 20}, {k.blasts().address(), 0x502e74 + 24},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Collapse, ASectionShakesFallsAndTheNextStartsAfterTheRest)
{
    // The same run at one and two ticks per frame shows that the waits are counted in ticks and
    // not in frames.
    for (uint32_t ticks : {1u, 2u}) {
        kx5_set_frame_ticks60(ticks);
        kx5_srand(7);
        world w;
        w.section(0, 3);
        w.section(1, 2);
        int frame = 0;
        // The frame count runs on across the calls, so each phase is measured as a difference. The
        // cap of 5000 ends the loop if the awaited state never comes, and the checks after it then
        // fail.
        const auto run_until = [&](auto done) {
            while (!done() && frame < 5000) {
                world_collapse_update(&w.c);
                frame++;
            }
        };
        run_until([&] { return w.starts() == 1; });
        // The wait must exceed 360: at one tick a frame that is frame 361, at two it is frame 181,
        // or 362 ticks.
        EXPECT_EQ(int64_t(frame) * ticks, 361 + ticks - 1) << "starts once more than 360 ticks have passed";
        EXPECT_EQ(w.calls.front(), "start 0 0");
        EXPECT_EQ(w.rec(0)[28], 255);
        const int shaking_from = frame;
        run_until([&] { return w.rec(0)[25] != 0; });
        // The frame that starts the section already counts toward the shaking, hence the + 1: 480
        // frames at one tick each, 240 at two.
        EXPECT_EQ(int64_t(frame - shaking_from + 1) * ticks, 480) << ticks;
        EXPECT_EQ(w.rec(0)[26], 0);
        run_until([&] { return w.floor(0) < 0; });
        // The floor drops past zero and is then set to exactly -1, whatever the last step was.
        EXPECT_EQ(w.floor(0), -1);
        // The progress grows by the weight of the fallen section, which is 3 here, and not by one.
        EXPECT_EQ(w.ctl(12), 3);
        EXPECT_EQ(w.rec(0)[24], 0);
        EXPECT_EQ(w.control[0], 0);
        EXPECT_EQ(w.nodes[0][18], 0) << "the fallen node loses its children";
        // The node began at 0 and took every step of the floor, which fell from 4800 to below
        // zero, so it lies more than 4800 down.
        EXPECT_LT(int32_t(le32(w.nodes[0] + 12)), -FLOOR) << "the node moved with the floor";
        EXPECT_EQ(w.calls.back(), "set_tiles 0 -80");
        const int fallen = frame;
        // The next section waits for a car as well as for the clock, so the car is moved into zone
        // 1 before the second wait.
        w.in_zone(1);
        run_until([&] { return w.starts() == 2; });
        EXPECT_EQ(int64_t(frame - fallen) * ticks, 361 + ticks - 1);
        EXPECT_EQ(w.ctl(4), 1);
    }
}

TEST_F(Collapse, TheProgressChoosesTheGroupAndStopsAt29)
{
    kx5_set_frame_ticks60(1);
    const struct {
        int32_t progress;
        int16_t car_zone;
        int32_t started; // -1 none
    } rows[] = {{5, 5, 5}, {5, 6, -1}, {6, 6, 6}, {17, 17, 17}, {18, 18, 18}, {24, 24, 24},
                {25, 25, 25}, {28, 28, 28}, {29, 28, -1}, {40, 28, -1}};
    // Each row needs a single update: the clock of 400 is past the first wait, and the car stands
    // in the zone being tried. At progress 5 section 5 starts but section 6 doesn't; at 6 it does.
    // From 29 on nothing starts.
    for (const auto& r : rows) {
        world w;
        for (int32_t s = 0; s < 30; s++)
            w.section(s, 1);
        w.set_ctl(12, r.progress);
        w.set_ctl(16, 400);
        w.in_zone(r.car_zone);
        world_collapse_update(&w.c);
        EXPECT_EQ(w.control[0] ? w.ctl(4) : -1, r.started) << r.progress;
    }
    // An inactive section is never chosen, whoever stands in it.
    world w;
    // The car stands in zone 0 and the wait is over, but no section was registered, so the active
    // bytes are still 0.
    w.set_ctl(16, 400);
    world_collapse_update(&w.c);
    EXPECT_EQ(w.starts(), 0);
}

// Later in a stage a car qualifies by heading for the section's centre.
struct CollapseHeading : kit::guest_process {
    // Writes a game image and loads the math tables from it and SINTAB.DAT, which the plain
    // Collapse fixture goes without.
    CollapseHeading()
    {
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        kx5_set_frame_ticks60(1);
    }
};

TEST_F(CollapseHeading, AfterTheFirstWaitACarHeadingForTheSectionStartsIt)
{
    // The heading may miss the bearing by up to 226 either way, and 227 is too far. The last row
    // adds a full turn of 4096 to show that the difference wraps. At clock 700 even a perfect
    // heading doesn't count yet.
    const struct {
        int32_t clock;
        int32_t off; // heading minus the bearing of the centre
        bool starts;
    } rows[] = {{700, 0, false}, {800, 0, true}, {800, 226, true}, {800, -226, true}, {800, 227, false},
                {800, 4096 + 100, true}};
    for (const auto& r : rows) {
        world w;
        w.section(2, 1);
        w.zone(2, 2000, 1000, 800, 600);
        // Zone 7 keeps the car out of section 2, so that it can't start the section merely by
        // standing there.
        w.in_zone(7);
        put_le32(w.car + 1764, 0);
        put_le32(w.car + 1768, 0);
        // The car is at the origin and the zone's centre is (2000 + 800 / 2, 1000 + 600 / 2) =
        // (2400, 1300).
        put_le32(w.car + 1784, uint32_t(kx5_atan2(2400, 1300) + r.off));
        w.set_ctl(16, r.clock);
        world_collapse_update(&w.c);
        EXPECT_EQ(w.starts(), r.starts ? 1 : 0) << r.clock << " " << r.off;
    }
    // After 1080 a draw of (rand & 3) = 1 starts it whatever the heading.
    int started = 0;
    for (uint32_t seed = 1; seed <= 8; seed++) {
        world w;
        w.section(2, 1);
        w.in_zone(7);
        put_le32(w.car + 1784, 2048);
        w.set_ctl(16, 1100);
        kx5_srand(seed);
        // Looks at the first draw and seeds again, so the update meets the same number. This holds
        // while the update draws nothing before its own test.
        const bool one = (kx5_rand() & 3) == 1;
        kx5_srand(seed);
        world_collapse_update(&w.c);
        EXPECT_EQ(w.starts(), one ? 1 : 0) << seed;
        started += one;
    }
    EXPECT_GT(started, 0);
}

TEST_F(Collapse, OnlyOffsetAndTransformNodesOfTheThirtyFiveSectionsRegister)
{
    const struct {
        uint8_t kind;
        int16_t section;
        int32_t weight;
    } rows[] = {{4, 0, 2}, {5, 34, 2}, {3, 1, 0}, {4, 35, 0}, {5, -1, 0}, {4, 0x7fff, 0}};
    for (const auto& r : rows) {
        world w;
        g_fill(0x1234, 0, 56);
        g_wr8(0x1234, r.kind);
        // A kind 5 node keeps its section number at +52, the others at +16.
        g_wr16(0x1234 + (r.kind == 5 ? 52 : 16), uint16_t(r.section));
        // With a weight of 2 everywhere, an answer of 0 can only mean that the node was refused.
        for (int32_t s = 0; s < COLLAPSE_SECTIONS; s++)
            put_le32(w.rec(s) + 16, 2);
        EXPECT_EQ(world_collapse_register(&w.c, 0x1234), r.weight) << r.section;
        EXPECT_EQ(w.ctl(8), r.weight);
        // Refused rows carry section numbers such as -1 or 35, which have no record to look into.
        if (r.weight) {
            EXPECT_EQ(le32(w.rec(r.section)), 0x1234u);
        }
    }
}

TEST_F(Collapse, EdgesOfANarrowOrShallowZoneAreSkipped)
{
    kx5_set_frame_ticks60(1);
    // Edges 0 and 3 run along the width and 1, 2, 4 and 5 along the depth. So a width of 1
    // silences the first two while edge 1 still draws, and a depth of 1 does the reverse.
    const struct {
        int32_t width, depth;
        std::vector<int> edges;
        bool draws;
    } rows[] = {
        {1, 600, {0, 3}, false}, {1, 600, {1}, true},     {800, 1, {1, 2, 4, 5}, false},
        {800, 1, {0}, true},     {0, 0, {0, 1, 2, 3, 4, 5}, false}, {-1, -1, {0, 1, 2, 3, 4, 5}, false},
    };
    for (const auto& r : rows) {
        world w;
        w.zone(0, 0, 0, r.width, r.depth);
        for (int e : r.edges)
            w.rec(0)[28 + e] = 1;
        kx5_srand(3);
        world_collapse_explosions(&w.c, 0);
        // A skipped edge uses up no random numbers, so any draw since the seed shows that an edge
        // was worked on.
        EXPECT_EQ(kit::draws_since(3) != 0, r.draws) << r.width << " x " << r.depth;
    }
}

// An edge's debris starts 4800 up plus a draw below 120; kind 1 adds nothing to it.
TEST_F(Collapse, EdgeDebrisStartsAt4800PlusADrawBelow120)
{
    kx5_set_frame_ticks60(1);
    int checked = 0;
    for (uint32_t seed = 1; seed < 60; seed++) {
        kx5_srand(seed);
        // A braced list is evaluated from left to right, so draws[0] is the first number after the
        // seed.
        const int32_t draws[4] = {kx5_rand(), kx5_rand(), kx5_rand(), kx5_rand()};
        // Keeps only the seeds that end in kind 1. The edge takes the first two draws, so the
        // choice of kind starts at draws[2].
        if ((draws[2] & 3) == 0 || (draws[3] & 3) != 1)
            continue; // another kind raises the height again
        world w;
        w.set_ctl(24, 100); // no pooled blast
        w.rec(0)[28 + 3] = 1;
        kx5_srand(seed);
        world_collapse_explosions(&w.c, 0);
        ASSERT_EQ(w.calls, std::vector<std::string>{"fx 1 0"}) << seed;
        EXPECT_EQ(w.fx_height, 4800 + draws[1] % 120) << seed;
        checked++;
    }
    // Guards against the filter above passing over nearly every seed and leaving the test empty.
    EXPECT_GE(checked, 3);
}

TEST_F(Collapse, ShakingHoldsTheFloorNearItsRestingHeight)
{
    kx5_set_frame_ticks60(1);
    // One floor is too high and one too low. Past these bounds the target is a fixed -40 or 40, so
    // every seed must give the same speed.
    for (int32_t floor : {4921, 4751}) {
        for (uint32_t seed = 1; seed < 20; seed++) {
            world w;
            w.section(0, 1);
            put_le32(w.grp + 20, uint32_t(floor));
            // Sets the collapsing and shaking flags by hand, which spares the test the wait for a
            // start.
            w.control[0] = 1;
            w.rec(0)[26] = 1;
            put_le32(w.rec(0) + 8, uint32_t(-100));
            kx5_srand(seed);
            world_collapse_update(&w.c);
            const int32_t speed = int32_t(le32(w.rec(0) + 4));
            EXPECT_EQ(speed, kx5_angle_step(0, floor > 4920 ? -40 : 40, 11));
        }
    }
}

// Five sections carry neighbouring zones' floors, each zone by its own record speed; the rest carry none.
TEST_F(Collapse, FiveSectionsCarryTheirNeighbouringZones)
{
    const std::vector<int32_t> carried[COLLAPSE_SECTIONS] = {
        {}, {}, {}, {}, {}, {}, {7, 8}, {}, {}, {}, {}, {}, {}, {14}, {}, {}, {}, {}, {}, {20}, {}, {}, {23}, {},
        {}, {}, {27}, {}, {}, {}, {}, {}, {}, {}, {}};
    for (int32_t b = 0; b < COLLAPSE_SECTIONS; b++) {
        SCOPED_TRACE(b);
        world w;
        // Every record gets its own speed, so the floor tells whose was used: moving section 6
        // puts zones 6, 7 and 8 at 4816, 4817 and 4818 and leaves zone 9 at 4800.
        for (int32_t z = 0; z < COLLAPSE_SECTIONS; z++)
            put_le32(w.rec(z) + 4, uint32_t(10 + z));
        world_collapse_move_section(&w.c, b);
        for (int32_t z = 0; z < COLLAPSE_SECTIONS; z++) {
            const bool moves = z == b || std::count(carried[b].begin(), carried[b].end(), z);
            EXPECT_EQ(w.floor(z), FLOOR + (moves ? 10 + (z == b ? b : z) : 0)) << z;
        }
    }
}

// The marker stands at the zone's centre at its floor height, shown, with step 3103 set.
TEST_F(Collapse, TheMarkerStandsAtTheMovingZonesCentre)
{
    world w;
    w.c.marker = MARKER;
    w.zone(3, 3000, 700, 800, 600);
    put_le32(w.rec(3) + 4, uint32_t(-7));
    // The filler shows that only the position is written: the words just before and just after it
    // must keep 0x55555555.
    memset(w.marker, 0x55, 368);
    world_collapse_move_section(&w.c, 3);
    EXPECT_EQ(le32(w.marker + 8), 1u);
    EXPECT_EQ(int32_t(le32(w.marker + 232)), 3400);
    EXPECT_EQ(int32_t(le32(w.marker + 236)), 1000);
    EXPECT_EQ(int32_t(le32(w.marker + 240)), FLOOR - 7);
    EXPECT_EQ(le32(w.marker + 228), 0x55555555u);
    EXPECT_EQ(le32(w.marker + 244), 0x55555555u);
    EXPECT_EQ(w.calls, std::vector<std::string>{"step 3103 1"});
}

// c / 60 + 1 explosion passes while the stage clock c is below 300, then one; each pass throws one debris per
// edge, counted here by the debris clock running down one tick per call.
TEST_F(Collapse, ExplosionPassesByTheStageClock)
{
    kx5_set_frame_ticks60(1);
    const struct {
        int32_t clock, passes;
    } rows[] = {{0, 1}, {59, 1}, {60, 2}, {239, 4}, {240, 5}, {299, 5}, {300, 1}, {1000, 1}};
    for (const auto& r : rows) {
        world w;
        // Two open edges give two debris calls per pass.
        w.rec(5)[28 + 0] = 1;
        w.rec(5)[28 + 4] = 2;
        w.set_ctl(16, r.clock);
        w.set_ctl(24, 1000); // no pooled blast
        w.set_ctl(20, 100);
        world_collapse_explosions(&w.c, 5);
        // At clock 240 there are 240 / 60 + 1 = 5 passes over 2 edges, so the debris clock goes
        // from 100 to 90. Ten is the most any row takes, so the clock never runs out.
        EXPECT_EQ(100 - w.ctl(20), 2 * r.passes) << r.clock;
    }
}

// The shaking target by the stage timer: 17 - (rand & 31) below -360, 30 - (rand & 63) below -240,
// 34 - (rand & 63) below -120, else 31 - (rand & 63); the speed steps 11 % of the way to it from 0.
TEST_F(Collapse, TheShakingTargetByTheStageTimer)
{
    kx5_set_frame_ticks60(1);
    const struct {
        int32_t timer;
        int32_t base, mask;
    } rows[] = {{-361, 17, 31}, {-360, 30, 63}, {-241, 30, 63}, {-240, 34, 63},
                {-121, 34, 63}, {-120, 31, 63}, {-2, 31, 63}};
    for (const auto& r : rows) {
        for (uint32_t seed = 1; seed <= 24; seed++) {
            world w;
            w.section(0, 1);
            w.control[0] = 1;
            w.rec(0)[26] = 1;
            put_le32(w.rec(0) + 8, uint32_t(r.timer));
            kx5_srand(seed);
            // For a timer of -361 the target lies between 17 - 31 = -14 and 17. The floor is at
            // its resting height, so the drawn target isn't replaced by the fixed one.
            const int32_t target = r.base - (kx5_rand() & r.mask);
            kx5_srand(seed);
            world_collapse_update(&w.c);
            EXPECT_EQ(int32_t(le32(w.rec(0) + 4)), kx5_angle_step(0, target, 11))
                << r.timer << " seed " << seed;
        }
    }
}

// Falling: speed = (-2 * ticks * T * T) / 512 - 1 for a fall timer T above 0, else 0; T grows by the ticks
// while the speed is above -32 * ticks.
TEST_F(Collapse, TheFallSpeedByTheFallTimer)
{
    // The division cuts toward zero: T = 89 gives -15842 / 512 = -30, less 1 is -31, and the timer
    // moves on to 90. T = 90 gives -31 - 1 = -32, which is no longer above the limit, so the timer
    // stays at 90.
    const struct {
        uint32_t ticks;
        int32_t timer, speed, next_timer;
    } rows[] = {{1, 0, 0, 1},     {1, -5, 0, -4},    {1, 1, -1, 2},     {1, 16, -2, 17},   {1, 100, -40, 100},
                {1, 87, -30, 88}, {1, 88, -31, 89},  {1, 89, -31, 90},  {1, 90, -32, 90},  {2, 0, 0, 2},
                {2, 16, -3, 18},  {2, 63, -32, 65},  {2, 64, -33, 66},  {2, 90, -64, 90}};
    for (const auto& r : rows) {
        kx5_set_frame_ticks60(r.ticks);
        world w;
        w.section(0, 1);
        w.control[0] = 1;
        w.rec(0)[25] = 1;
        w.set_ctl(16, 1000); // no explosions
        put_le32(w.rec(0) + 8, uint32_t(r.timer));
        world_collapse_update(&w.c);
        EXPECT_EQ(int32_t(le32(w.rec(0) + 4)), r.speed) << r.ticks << " " << r.timer;
        EXPECT_EQ(int32_t(le32(w.rec(0) + 8)), r.next_timer) << r.ticks << " " << r.timer;
        EXPECT_EQ(w.floor(0), FLOOR + r.speed);
    }
}

// The effect kind by the draws: (rand & 3) = 0 kind 0 (height + rand % 240); else a new (rand & 3) = 1 kind 1;
// else height + rand % 120 and kind 2 for an odd draw, 3 for an even one.
TEST_F(Collapse, TheDebrisKindByTheDraws)
{
    kx5_set_frame_ticks60(1);
    int seen[4] = {};
    for (uint32_t seed = 1; seed <= 80; seed++) {
        kx5_srand(seed);
        const int32_t d[4] = {kx5_rand(), kx5_rand(), kx5_rand(), kx5_rand()};
        // Follows the same branches as the code under test, since the number of draws used differs
        // by kind: kind 1 takes two, kinds 2 and 3 take four.
        int32_t kind, height = 1000;
        if ((d[0] & 3) == 0)
            kind = 0, height += d[1] % 240;
        else if ((d[1] & 3) == 1)
            kind = 1;
        else
            height += d[2] % 120, kind = (d[3] & 1) ? 2 : 3;
        world w;
        w.set_ctl(24, 100); // no pooled blast
        int32_t p[3] = {0, 0, 1000};
        kx5_srand(seed);
        world_collapse_debris(&w.c, p);
        ASSERT_EQ(w.calls, std::vector<std::string>{"fx " + std::to_string(kind) + " 0"}) << seed;
        EXPECT_EQ(w.fx_height, height) << seed;
        seen[kind]++;
    }
    // Every kind must come up among the 80 seeds, or its branch would go unchecked.
    for (int k = 0; k < 4; k++)
        EXPECT_GT(seen[k], 0) << k;
}

TEST_F(Collapse, DebrisInGameModeTwoOrAboveThreeThrowsNoEffects)
{
    kx5_set_frame_ticks60(1);
    for (int32_t mode : {0, 1, 2, 3, 4, 5}) {
        world w;
        w.mode = mode;
        w.set_ctl(24, 100); // no pooled blast
        int32_t p[3] = {0, 0, 0};
        world_collapse_debris(&w.c, p);
        EXPECT_EQ(w.calls.size(), mode == 2 || mode > 3 ? 0u : 1u) << mode;
        // Throwing an effect sets the debris clock to 120; in the modes that throw none it stays
        // at 0.
        EXPECT_EQ(w.ctl(20), mode == 2 || mode > 3 ? 0 : 120);
    }
}

TEST_F(Collapse, ClearDoneRemovesTheSectionsCountedInTheProgress)
{
    world w;
    for (int32_t s = 0; s < 4; s++) {
        w.section(s, 1);
        // Links the sections in a ring, 0 to 1, 1 to 2, 2 to 3 and 3 to 0. Clearing 0 and 1 must
        // close the edges that lead to them, in records 3 and 0, and leave record 1's edge to
        // section 2 alone.
        w.rec(s)[28] = uint8_t((s + 1) % 4);
    }
    w.set_ctl(12, 2);
    world_collapse_clear_done(&w.c);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"disable 0 0", "disable 1 0"}));
    EXPECT_EQ(w.rec(0)[24], 0);
    EXPECT_EQ(w.rec(2)[24], 1);
    EXPECT_EQ(w.rec(3)[28], 255) << "its edge to section 0 is gone";
    EXPECT_EQ(w.rec(0)[28], 255);
    EXPECT_EQ(w.rec(1)[28], 2);
}

// The table's adapters work on the records where the game keeps them.
struct CollapseTable : kit::guest_process {
    kit::call_log log;
    CollapseTable()
    {
        bind({rt_bind_world_collapse});
        kit::stand_in(log, {0x470320});
    }
};

TEST_F(CollapseTable, SectionsRegisterAndMoveInGuestMemory)
{
    constexpr uint32_t NODE = 0x600000;
    // A kind 5 node for section 6, with its height at +48. Moving the section by -3 takes that
    // height from 100 to 97.
    g_wr8(NODE, 5);
    g_wr16(NODE + 52, 6);
    g_wr32(NODE + 48, 100);
    g_wr32(COLLAPSE_RECORDS + 36 * 6 + 16, 4);
    g_wr32(COLLAPSE_RECORDS + 36 * 7 + 4, 5);
    // This is zone 7's floor. Its own record's speed of 5 takes it from 10 to 15 when section 6
    // moves.
    g_wr32(COLLAPSE_GRP + 12 + 12 * 7 + 8, 10);
    collapse_marker = 0x610000;
    g_wr32(COLLAPSE_GRP + 12 + 12 * 6, 1000);
    g_wr32(COLLAPSE_GRP + 432 + 4 * 6, 200);
    const uint32_t w[1] = {NODE};
    EXPECT_EQ(rt_call(0x454fb8, w, 1), 0u) << "the adapters return 0";
    EXPECT_EQ(g_rd32(COLLAPSE_RECORDS + 36 * 6), NODE);
    EXPECT_EQ(g_rd32(COLLAPSE_CONTROL + 8), 4u);
    g_wr32(COLLAPSE_RECORDS + 36 * 6 + 4, uint32_t(-3));
    const uint32_t six[1] = {6};
    rt_call(0x455678, six, 1);
    EXPECT_EQ(g_rd32(NODE + 48), 97u);
    EXPECT_EQ(int32_t(g_rd32(COLLAPSE_GRP + 20 + 12 * 6)), -3);
    EXPECT_EQ(g_rd32(COLLAPSE_GRP + 20 + 12 * 7), 15u) << "section 6 carries zone 7 by its own speed";
    EXPECT_EQ(g_rd32(0x610000 + 8), 1u);
    EXPECT_EQ(g_rd32(0x610000 + 232), 1100u);
    // This log shows every word of the step call, including the middle one that world's callback
    // leaves out.
    EXPECT_EQ(log.lines, std::vector<std::string>{kit::call_line("470320", {3103, 0, 1})});
}

// The debris row throws its kind's effect at the point itself: kinds 0 to 3 are
// the 24 and 12 blasts, the freeze glow and the smoke (the seeds draw 0 to 3).
TEST_F(CollapseTable, EachDebrisKindThrowsItsOwnEffect)
{
    constexpr uint32_t POINT = 0x600100;
    kit::call_log fx;
    kit::stand_in_anyway(fx, {0x450be0, 0x450b94, 0x4512f8, 0x4512b4, 0x45c338});
    const struct {
        uint32_t seed;
        const char* effect;
    } cases[] = {{2, "450be0"}, {5, "450b94"}, {1, "4512f8"}, {3, "4512b4"}};
    for (const auto& c : cases) {
        g_wr32(COLLAPSE_CONTROL + 24, 100); // no pooled blast
        // The case before left the debris clock running; it is cleared so that this call throws at
        // once.
        g_wr32(COLLAPSE_CONTROL + 20, 0);
        fx.lines.clear();
        kx5_srand(c.seed);
        const uint32_t w[1] = {POINT};
        EXPECT_EQ(rt_call(0x455d34, w, 1), 0u) << "the adapter answers 0";
        // The effect gets the address of the point it was called with, and not that of a copy.
        EXPECT_EQ(fx.lines, (std::vector<std::string>{kit::call_line("45c338"), kit::call_line(c.effect, {POINT, 0})}))
            << c.seed;
    }
}

// The clear-done row ends the sections the progress counts, in the game's records.
TEST_F(CollapseTable, ClearDoneDisablesTheSectionsTheProgressCounts)
{
    kit::call_log disabled;
    kit::stand_in_anyway(disabled, {0x42f2dc});
    // Three sections are active but the progress is 2, so the third must come through untouched.
    for (uint32_t s = 0; s < 3; s++)
        g_wr8(COLLAPSE_RECORDS + 36 * s + 24, 1);
    g_wr32(COLLAPSE_CONTROL + 12, 2);
    rt_call(0x455014, nullptr, 0);
    EXPECT_EQ(disabled.lines, (std::vector<std::string>{kit::call_line("42f2dc", {0}), kit::call_line("42f2dc", {1})}));
    EXPECT_EQ(g_rd8(COLLAPSE_RECORDS + 24), 0);
    EXPECT_EQ(g_rd8(COLLAPSE_RECORDS + 36 * 2 + 24), 1);
}

} // namespace
} // namespace collapsing_floor_test
