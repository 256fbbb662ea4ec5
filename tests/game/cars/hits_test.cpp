// Car hits through the game's own entries: resolve, gather, push and recover
// on two cars in guest memory, every other game function a recording stand-in.
#include "game/cars/car_record.h"
#include "game/cars/hits.h"
#include "game/cars/steering.h"

#include "game/cars/car.h"
#include "game/terrain/ground_probes.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>

#include <algorithm>
#include <cstdlib>
#include <vector>

void rt_bind_carhit();
void rt_bind_car();

namespace hits_test {
namespace {

constexpr uint32_t RESOLVE = 0x419604, GATHER = 0x41f40c, PUSH = 0x41fc3c, RECOVER = 0x42026c;
constexpr uint32_t OBJ_A = 0x1100000, OBJ_B = 0x1100200, PAIRS = 0x50d0d8;
const uint32_t CAR_A = car_human_at(0), CAR_B = car_human_at(1);

uint32_t mb(uint32_t car) { return car_block_at(car, true, CAR_MOTION); }
uint32_t sb(uint32_t car) { return car_block_at(car, true, CAR_STATS); }
uint32_t cb(uint32_t car) { return car_block_at(car, true, CAR_CONTACT); }
uint32_t probes(uint32_t car) { return car_block_at(car, true, CAR_PROBES); }
int32_t pos(uint32_t car, uint32_t axis) { return int32_t(g_rd32(mb(car) + 32 + 4 * axis)); }

struct CarHits : kit::guest_process {
    kit::call_log log;
    CarHits()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_carhit});
        g_wr16(0x4e8300, 1); // one tick a frame
        g_wr32(0x4e8304, 60);
        kit::stand_in(log, {0x45ae24, 0x45b0ec, 0x45afbc, 0x45c1c4, 0x4931d4, 0x45b3dc, 0x45b028, 0x41fa98,
                            0x45b154, 0x4210e4, 0x420be8, 0x450718, 0x42c2d4, 0x46cc54, 0x46f980, 0x46f974,
                            0x46f8b0, 0x46f988, 0x46f990, 0x421920, 0x415d1c, 0x470d3c, 0x4899c2, 0x4931f4});
        log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "45ae24")
                return w[0] == 0 ? OBJ_A : OBJ_B;
            if (name == "45b0ec") {
                g_wr8(w[1], 1);
                g_wr32(w[2], w[0] == OBJ_B ? 1 : 0);
                return 1;
            }
            if (name == "45afbc" || name == "45b028") {
                if (name == "45b028")
                    g_wr8(w[1], 1);
                return car_human_at(int(w[0]));
            }
            if (name == "45c1c4")
                return PAIRS + 180 * w[0] + 12 * w[1];
            if (name == "4931d4")
                return 1;
            if (name == "45b3dc")
                return 1;
            if (name == "45b154")
                return 100 + w[0];
            if (name == "42c2d4")
                return uint32_t(-100000);
            return 0;
        };
        g_wr32(OBJ_A + 244, 6);
        g_wr32(OBJ_B + 244, 6);
        g_wr32(OBJ_A + 344, 1);
        g_wr32(OBJ_B + 344, 2);
    }
    // A car at y facing its heading, moving by move a frame, of the given weight.
    void car(uint32_t c, int16_t number, int32_t y, int32_t heading, int32_t move, int16_t weight)
    {
        g_fill(c, 0, CAR_HUMAN_SIZE);
        g_wr16(c, uint16_t(number));
        g_wr16(c + 2, uint16_t(number));
        g_wr16(c + 144, 16);
        g_wr16(sb(c) + 122, uint16_t(weight));
        g_wr32(sb(c) + 176, 10);
        g_wr32(sb(c) + 180, 4000);
        g_wr32(mb(c) + 36, uint32_t(y));
        g_wr32(mb(c) + 52, uint32_t(heading));
        g_wr32(mb(c) + 64, uint32_t(heading));
        g_wr32(mb(c) + 244, uint32_t(heading));
        g_wr16(mb(c) + 10, uint16_t(std::abs(move) * 32));
        g_wr16(mb(c) + 26, uint16_t(std::abs(move) * 32));
        for (uint32_t i = 0; i < 9; i += 4)
            g_wr32(mb(c) + 80 + 4 * i, 4096);
        g_wr32(probes(c) + 16, uint32_t(move));
    }
    void meet(int16_t weight_a, int16_t weight_b)
    {
        car(CAR_A, 0, 0, 0, 40, weight_a);
        car(CAR_B, 1, 300, 2048, -20, weight_b);
        g_fill(PAIRS, 0, 15 * 180);
        g_wr32(PAIRS + 12 + 4, 4095);        // (0, 1): from A toward B
        g_wr32(PAIRS + 180 + 4, uint32_t(-4095)); // (1, 0)
        // A's front middle point touches B's body.
        const uint32_t slot = cb(CAR_A) + 24 + 4 * 32;
        g_wr32(slot + 4, 1);
        g_wr32(slot + 12, uint32_t(-4096));
        g_wr32(slot + 20, 12);
        g_wr32(slot + 24, OBJ_B);
    }
    void frame_of(uint32_t address, uint32_t car)
    {
        const uint32_t w[2] = {car, 1};
        rt_call(address, w, 2);
    }
    std::vector<uint8_t> records()
    {
        std::vector<uint8_t> out(2 * CAR_HUMAN_SIZE);
        g_read(CAR_A, out.data(), out.size());
        return out;
    }
    // Resolve and gather both cars, push the hit ones and recover them for frames.
    void run(int frames)
    {
        for (uint32_t c : {CAR_A, CAR_B})
            frame_of(RESOLVE, c);
        for (uint32_t c : {CAR_A, CAR_B})
            frame_of(GATHER, c);
        for (uint32_t c : {CAR_A, CAR_B})
            if (g_rd8(cb(c) + 2))
                frame_of(PUSH, c);
        for (int f = 0; f < frames; f++)
            for (uint32_t c : {CAR_A, CAR_B})
                frame_of(RECOVER, c);
    }
};

int16_t contact(uint32_t car, uint32_t field)
{
    return int16_t(g_rd16(cb(car) + 628 + field));
}

TEST_F(CarHits, EqualWeightsShareOneSpeedAndKnockBack)
{
    meet(30, 30);
    frame_of(RESOLVE, CAR_A);
    // (40 - 20) / 2 a frame along y, times 32.
    const int16_t v = 320;
    for (uint32_t c : {CAR_A, CAR_B}) {
        EXPECT_EQ(g_rd8(cb(c) + 628), 1) << "a contact record for each car";
        EXPECT_NEAR(contact(c, 6), v, v / 20) << "no speed split";
        EXPECT_EQ(contact(c, 18), v * 120 / 4000 + 40);
    }
    EXPECT_EQ(contact(CAR_A, 20), 1);
    EXPECT_EQ(contact(CAR_B, 20), 0);
    meet(60, 20);
    frame_of(RESOLVE, CAR_A);
    // Factors 100 and 33: (33 x -20 + 100 x 40) / 200 = 16 a frame.
    EXPECT_NEAR(contact(CAR_A, 6), 512, 512 / 20);
    EXPECT_NEAR(contact(CAR_B, 6), 1024, 1024 / 20) << "the light car takes twice the speed";
}

TEST_F(CarHits, TheCarsKnockEachOtherApartWithinTheSlideCap)
{
    meet(30, 30);
    run(0);
    const int32_t gap = pos(CAR_B, 1) - pos(CAR_A, 1);
    const int32_t cap = 2660 / 100;
    for (int f = 0; f < 20; f++) {
        const int32_t a[2] = {pos(CAR_A, 0), pos(CAR_A, 1)}, b[2] = {pos(CAR_B, 0), pos(CAR_B, 1)};
        for (uint32_t c : {CAR_A, CAR_B})
            frame_of(RECOVER, c);
        for (uint32_t k = 0; k < 2; k++) {
            EXPECT_LE(std::abs(pos(CAR_A, k) - a[k] + int32_t(g_rd32(probes(CAR_A) + 12 + 4 * k))), cap) << f;
            EXPECT_LE(std::abs(pos(CAR_B, k) - b[k] + int32_t(g_rd32(probes(CAR_B) + 12 + 4 * k))), cap) << f;
        }
    }
    EXPECT_GT(pos(CAR_B, 1) - pos(CAR_A, 1), gap) << "they separate";
}

TEST_F(CarHits, TwoRunsAreIdentical)
{
    meet(30, 45);
    run(30);
    const std::vector<uint8_t> first = records();
    const std::vector<std::string> calls = log.lines;
    log.lines.clear();
    meet(30, 45);
    run(30);
    EXPECT_EQ(records(), first);
    EXPECT_EQ(log.lines, calls);
}

TEST_F(CarHits, ASlowHumanCarBouncesWithoutForceOrDamage)
{
    const struct {
        int16_t speed;
        bool force;
    } cases[] = {{224, false}, {20000, true}};
    for (const auto& c : cases) {
        car(CAR_A, 0, 0, 0, 0, 30);
        g_wr16(mb(CAR_A) + 10, uint16_t(c.speed));
        const uint32_t slot = cb(CAR_A) + 24;
        g_wr32(slot + 4, 1);
        g_wr32(slot + 8, 2896); // an eighth of a turn off the car's heading
        g_wr32(slot + 12, 2896);
        g_wr32(slot + 20, 5);
        log.lines.clear();
        frame_of(RESOLVE, CAR_A);
        const uint32_t rec = cb(CAR_A) + 412;
        EXPECT_EQ(g_rd8(rec), 1) << c.speed;
        EXPECT_EQ(g_rd8(rec + 1), 1) << c.speed;
        EXPECT_EQ(int16_t(g_rd16(rec + 4)) > 0, c.force) << c.speed;
        EXPECT_EQ(int32_t(g_rd32(rec + 24)), -2896) << "the push points away from the wall";
        EXPECT_EQ(log.starting("415d1c").size(), c.force ? 1u : 0u) << c.speed;
    }
}

TEST_F(CarHits, AContactNormalWithoutYIsTakenAsOne)
{
    car(CAR_A, 0, 0, 0, 0, 30);
    const uint32_t slot = cb(CAR_A) + 24;
    g_wr32(slot + 4, 1);
    g_wr32(slot + 8, 4096);
    frame_of(RESOLVE, CAR_A);
    EXPECT_EQ(g_rd32(slot + 12), 1u);
    EXPECT_EQ(int32_t(g_rd32(cb(CAR_A) + 412 + 28)), -1);
}

TEST_F(CarHits, ARoofPushSparksAtTheCarsOwnPlace)
{
    car(CAR_A, 0, 0, 0, 0, 30);
    g_wr32(mb(CAR_A) + 32, 700);
    g_wr32(mb(CAR_A) + 36, 800);
    g_wr32(mb(CAR_A) + 40, 50);
    g_wr16(sb(CAR_A) + 70, 40);
    g_wr16(mb(CAR_A) + 26, 200); // fast enough to spark
    const uint32_t g = cb(CAR_A) + 844;
    g_wr8(g, 1);
    g_wr8(g + 1, 1);
    g_wr8(g + 3, 5);
    std::vector<int32_t> spark;
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "450718")
            for (uint32_t k = 0; k < 3; k++)
                spark.push_back(int32_t(g_rd32(w[0] + 4 * k)));
        return answer(name, w);
    };
    frame_of(PUSH, CAR_A);
    ASSERT_EQ(spark.size(), 3u);
    // Where the push-out of 2 left the car, before the roof's nudge of 4 back.
    EXPECT_EQ(spark, (std::vector<int32_t>{700, 798, 90}));
    EXPECT_EQ(pos(CAR_A, 1), 794);
}

TEST_F(CarHits, TwoSolidHitsOfAFrameAverageIntoOne)
{
    car(CAR_A, 0, 0, 0, 0, 30);
    const struct {
        int8_t point;
        int16_t force, heading, depth;
        int32_t push;
    } hits[2] = {{1, 10, 3000, 4, 100}, {3, 20, 0, 9, 301}};
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t r = cb(CAR_A) + 412 + 36 * (i + 1);
        g_wr32(cb(CAR_A) + 24 + 32 * (i + 1) + 4, 1);
        g_wr8(r, 1);
        g_wr8(r + 1, 1);
        g_wr8(r + 3, uint8_t(hits[i].point));
        g_wr16(r + 4, uint16_t(hits[i].force));
        g_wr16(r + 8, uint16_t(hits[i].heading));
        g_wr16(r + 14, uint16_t(hits[i].depth));
        g_wr32(r + 24, uint32_t(hits[i].push));
    }
    frame_of(GATHER, CAR_A);
    const uint32_t g = cb(CAR_A) + 844;
    EXPECT_EQ(g_rd8(cb(CAR_A) + 2), 1);
    EXPECT_EQ(g_rd8(g + 3), 3) << "the larger point";
    EXPECT_EQ(int16_t(g_rd16(g + 4)), 15);
    EXPECT_EQ(int16_t(g_rd16(g + 8)), -1500) << "3000 apart: (b - a) / 2";
    EXPECT_EQ(int16_t(g_rd16(g + 14)), 9) << "the larger depth";
    EXPECT_EQ(int32_t(g_rd32(g + 24)), 200);
    // The body's point count (its word +244) limits the points looked at: with
    // two, only the first hit is taken. The byte before the count is not part of it.
    g_wr32(OBJ_A + 244, 2);
    g_wr32(OBJ_A + 240, 0x05000000);
    frame_of(GATHER, CAR_A);
    EXPECT_EQ(g_rd8(cb(CAR_A) + 2), 1);
    EXPECT_EQ(g_rd8(g + 3), 1);
    EXPECT_EQ(int16_t(g_rd16(g + 4)), 10);
    EXPECT_EQ(int32_t(g_rd32(g + 24)), 100);
}

// The physics table: each row under its name with the number of words the
// game passes (-1: bound without a count).
TEST_F(CarHits, ThePhysicsRowsCarryTheWordsTheGamePasses)
{
    const kit::bound_row rows[] = {
        {0x41858c, "car_move", 2},         {0x418d38, "car_slide_check", 2},    {0x4220b8, "car_probe_latch", 2},
        {0x42c4d4, "car_wheels_place", 2}, {0x42ca04, "car_zone_cross", 4},     {0x42f06c, "car_wheel_bounce", 2},
        {0x4300e8, "car_probes_clear", 1}, {0x438320, "car_collision_box", -1}, {0x43846c, "car_stats_init", 3},
        {0x43a944, "car_stats_derive", 1},
    };
    bind({rt_bind_car});
    kit::expect_bound_rows(rows);
}

// The bound derive works on the stats block its word names, as the function
// itself does on a copy, and answers 0.
TEST_F(CarHits, TheBoundStatsDeriveWorksOnTheBlockItIsGiven)
{
    car(CAR_A, 0, 0, 0, 0, 30);
    car(CAR_B, 0, 0, 0, 0, 30);
    g_wr16(sb(CAR_A) + 120, 200);
    g_wr16(sb(CAR_B) + 120, 200);
    bind({rt_bind_car});
    const uint32_t w[1] = {sb(CAR_A)};
    EXPECT_EQ(rt_call(0x43a944, w, 1), 0u);
    car_stats_derive(sb(CAR_B));
    std::vector<uint8_t> a(400), b(400);
    g_read(sb(CAR_A), a.data(), a.size());
    g_read(sb(CAR_B), b.data(), b.size());
    EXPECT_EQ(a, b);
    car(CAR_B, 0, 0, 0, 0, 30);
    g_wr16(sb(CAR_B) + 120, 200);
    g_read(sb(CAR_B), b.data(), b.size());
    EXPECT_NE(a, b) << "the derive changed the block";
}

TEST_F(CarHits, TheBodyGetsSixContactPointsFromTheCarsMeasures)
{
    car(CAR_A, 0, 0, 0, 0, 30);
    for (const auto& [at, v] : {std::pair<uint32_t, int16_t>{72, 61}, {78, 120}, {80, -110}, {66, 30}, {70, 45}})
        g_wr16(sb(CAR_A) + at, uint16_t(v));
    bind({rt_bind_car});
    kit::call_log objects;
    kit::stand_in(objects, {0x45ae24, 0x45ae2c});
    objects.answer = [](const std::string&, const std::vector<uint32_t>&) { return OBJ_A; };
    const uint32_t w[2] = {CAR_A, 1};
    EXPECT_EQ(rt_call(0x438320, w, 2), 0u);
    EXPECT_EQ(objects.lines, std::vector<std::string>{"45ae24(0)"});
    // A computer car's body is asked for by its index (+4).
    const uint32_t ai = car_ai_at(2);
    g_wr16(ai, 0x77);
    g_wr16(ai + 4, 2);
    objects.lines.clear();
    const uint32_t wa[2] = {ai, 0};
    rt_call(0x438320, wa, 2);
    EXPECT_EQ(objects.lines, std::vector<std::string>{"45ae2c(2)"});
    rt_call(0x438320, w, 2);
    EXPECT_EQ(g_rd32(OBJ_A + 244), 6u);
    const int16_t want[6][3] = {{-30, 120, -6}, {30, 120, -6}, {30, -110, -6}, {-30, -110, -6}, {0, 120, -6}, {0, 120, 45}};
    for (uint32_t i = 0; i < 6; i++)
        for (uint32_t a = 0; a < 3; a++)
            EXPECT_EQ(int16_t(g_rd16(OBJ_A + 248 + 8 * i + 2 * a)), want[i][a]) << i << " " << a;
}

// Hit slots holding event codes: who gets called, with what, and which slots stay taken.
TEST_F(CarHits, EventCodesGoToTheirOwnersOncePerFrame)
{
    kit::stand_in(log, {0x450de4, 0x4499ac, 0x45a8bc, 0x4543f8});
    const struct {
        const char* name;
        bool human;
        int16_t type;
        std::vector<std::pair<int, int16_t>> slots; // slot, code
        uint8_t elsewhere;                          // records 0..3 already handled elsewhere (bits)
        std::vector<std::string> calls;
        std::vector<int> taken;
    } cases[] = {
        {"two pickups", true, 16, {{0, 401}, {1, 402}}, 0, {"4499ac(5030a8,1,191,7)"}, {}},
        {"fire", true, 16, {{2, 666}}, 0, {"450de4(50378c,1)"}, {}},
        {"a target", false, 16, {{3, 520}}, 0, {"470d3c(208,7,1)"}, {}},
        {"an ignored surface", true, 16, {{4, 3002}}, 0, {}, {}},
        {"a warp, three corners", true, 16, {{4, 695}}, 7, {}, {4}},
        {"a warp, four corners", true, 16, {{4, 695}}, 15, {"4543f8(1,5030a8,1)"}, {4}},
        {"a warp, one corner of a computer car", false, 16, {{4, 696}}, 4, {"4543f8(2,50760c,0)"}, {4}},
        {"a warp for type 224", true, 224, {{4, 697}}, 0, {"4543f8(3,5030a8,1)"}, {4}},
    };
    for (const auto& c : cases) {
        const uint32_t car = c.human ? CAR_A : car_ai_at(0);
        g_fill(car, 0, car_record_size(c.human));
        g_wr16(car + car_type_at(c.human), uint16_t(c.type));
        const uint32_t block = car_block_at(car, c.human, CAR_CONTACT);
        for (const auto& [i, code] : c.slots) {
            const uint32_t slot = block + 24 + 32 * uint32_t(i);
            g_wr32(slot + 4, 1);
            g_wr32(slot + 12, 4096);
            g_wr16(slot + 32, 7);
            g_wr16(slot + 34, uint16_t(code));
        }
        for (uint32_t k = 0; k < 4; k++)
            g_wr8(block + 412 + 36 * k + 2, (c.elsewhere >> k) & 1);
        log.lines.clear();
        const uint32_t w[3] = {car, c.human ? 1u : 0u, 0};
        rt_call(RESOLVE, w, 3);
        EXPECT_EQ(log.lines, c.calls) << c.name;
        for (int i = 0; i < 6; i++) {
            const bool want = std::find(c.taken.begin(), c.taken.end(), i) != c.taken.end();
            EXPECT_EQ(g_rd32(block + 24 + 32 * uint32_t(i) + 4) != 0, want) << c.name << " slot " << i;
        }
    }
    EXPECT_EQ(g_rd8(CAR_A + 180), 0) << "the last car was not set on fire";
}

// A car with its burn limit on catches fire from the ground only while its
// burn count is at most 49; a no-fire car never does.
TEST_F(CarHits, GroundFireSparesACarPastItsBurnLimit)
{
    kit::stand_in(log, {0x450de4});
    const struct {
        bool human;
        uint8_t limit, no_fire;
        int16_t count;
        bool burns;
    } cases[] = {{true, 1, 0, 49, true},  {true, 1, 0, 50, false}, {true, 0, 0, 500, true},
                 {true, 0, 1, 0, false},  {false, 1, 0, 49, true}, {false, 1, 0, 50, false}};
    for (const auto& c : cases) {
        const uint32_t car = c.human ? CAR_A : car_ai_at(0);
        g_fill(car, 0, car_record_size(c.human));
        g_wr16(car + car_type_at(c.human), 16);
        g_wr8(car + (c.human ? 207 : 67), c.limit);
        g_wr8(car + (c.human ? 168 : 118), c.no_fire);
        g_wr16(car + (c.human ? 2170 : 2150), uint16_t(c.count));
        const uint32_t slot = car_block_at(car, c.human, CAR_CONTACT) + 24 + 64;
        g_wr32(slot + 4, 1);
        g_wr32(slot + 12, 4096);
        g_wr16(slot + 32, 7);
        g_wr16(slot + 34, 666);
        log.lines.clear();
        const uint32_t w[3] = {car, c.human ? 1u : 0u, 0};
        rt_call(RESOLVE, w, 3);
        EXPECT_EQ(g_rd8(car + (c.human ? 180 : 130)), c.burns ? 1 : 0) << c.human << " " << c.count;
        EXPECT_EQ(log.lines.size(), c.burns ? 1u : 0u) << c.human << " " << c.count;
    }
}

TEST_F(CarHits, TheHitTurnsShakeByItsSizeAndAComputerCarTurnsAtMost1706)
{
    const struct {
        int32_t delta;
        uint32_t level;
    } turns[] = {{226, 1}, {227, 2}, {-511, 2}, {1535, 3}, {1536, 5}};
    constexpr uint32_t TURN = 0x420738;
    for (const auto& t : turns) {
        car(CAR_A, 0, 0, 0, 0, 30);
        log.lines.clear();
        const uint32_t w[5] = {CAR_A, 1, 0, uint32_t(t.delta), 2}; // a mode that turns no target
        rt_call(TURN, w, 5);
        EXPECT_EQ(log.starting("420be8("), (std::vector<std::string>{kit::call_line("420be8", {CAR_A, t.level, 2, 2, 1})}))
            << t.delta;
        EXPECT_EQ(int32_t(g_rd32(mb(CAR_A) + 64)), t.delta);
        EXPECT_EQ(int16_t(g_rd16(cb(CAR_A) + 6)), 180) << "the hit timer starts";
    }
    const uint32_t ai = car_ai_at(0), aib = car_block_at(ai, false, CAR_CONTACT);
    g_fill(ai, 0, CAR_AI_SIZE);
    g_wr8(aib + 844, 1);
    g_wr8(aib + 845, 1);
    g_wr16(aib + 844 + 12, 2000);
    const uint32_t w[2] = {ai, 0};
    rt_call(PUSH, w, 2);
    EXPECT_EQ(int16_t(g_rd16(aib + 844 + 12)), 1706);
    EXPECT_EQ(int32_t(g_rd32(car_block_at(ai, false, CAR_MOTION) + 64)), 1706);
}

// The roll test is the low byte of the third word alone: a hard hit turning
// the car 1000 off its heading rolls it only with that byte set.
TEST_F(CarHits, AHitTurnRollsTheCarOnlyWithItsRollByte)
{
    constexpr uint32_t TURN = 0x420738;
    const struct {
        uint32_t roll_word;
        uint8_t rolls;
    } cases[] = {{1, 1}, {0, 0}, {0x100, 0}};
    for (const auto& c : cases) {
        car(CAR_A, 0, 0, 0, 0, 30);
        g_wr16(cb(CAR_A) + 844 + 4, 100); // the merged hit's force, above 30 * 3 / 35 + 3
        const uint32_t w[5] = {CAR_A, 1, c.roll_word, uint32_t(-1000), 2};
        rt_call(TURN, w, 5);
        EXPECT_EQ(g_rd8(CAR_A + 154 + 18), c.rolls) << std::hex << c.roll_word;
    }
}

TEST_F(CarHits, MeetingAgainSoonHoldsTheCarsAndRaisesTheirKnockBack)
{
    meet(30, 30);
    g_wr32(PAIRS + 12 + 4, 0); // (0, 1) along x alone
    g_wr32(PAIRS + 12, 4095);
    frame_of(RESOLVE, CAR_A);
    EXPECT_EQ(g_rd32(PAIRS + 12 + 4), 1u) << "a y of 0 becomes 1 in the table";
    EXPECT_EQ(int32_t(g_rd32(PAIRS + 180 + 4)), -4095) << "the reverse entry stays";
    EXPECT_EQ(int16_t(g_rd16(cb(CAR_A) + 12)), 1);
    EXPECT_EQ(int16_t(g_rd16(cb(CAR_B) + 12)), 0);
    // The same two cars again within ten ticks of the last push.
    for (uint32_t c : {CAR_A, CAR_B})
        g_fill(cb(c) + 628, 0, 6 * 36);
    g_wr32(cb(CAR_A) + 24 + 4 * 32 + 4, 1);
    g_wr16(cb(CAR_A) + 10, 9);
    g_wr16(cb(CAR_A) + 18, 79);
    frame_of(RESOLVE, CAR_A);
    EXPECT_EQ(g_rd32(cb(CAR_A) + 24 + 4 * 32 + 4), 0u) << "the held hit's slot is consumed";
    EXPECT_EQ(g_rd8(cb(CAR_A) + 628), 0);
    EXPECT_EQ(g_rd8(cb(CAR_B) + 628), 0);
    EXPECT_EQ(int16_t(g_rd16(cb(CAR_A) + 18)), 80);
    EXPECT_EQ(int16_t(g_rd16(cb(CAR_B) + 18)), 80);
}

TEST_F(CarHits, APlatformThrowsTheCarBackAndTakesDamage)
{
    constexpr uint32_t PLATFORM = 0x1100400, PLATFORM_POS = 0x1100500;
    kit::stand_in(log, {0x45600c, 0x455fe8});
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "45b0ec" && w[0] == PLATFORM)
            return 0;
        if (name == "45600c")
            return PLATFORM_POS;
        if (name == "4931f4")
            return 1;
        return answer(name, w); // the platform faces 0
    };
    g_wr32(PLATFORM + 344, 100);
    g_wr32(PLATFORM_POS + 4, uint32_t(-500)); // the car lies straight ahead of it
    const struct {
        const char* name;
        bool human;
        int16_t type;
        int32_t distance;
        std::vector<std::string> damage;
        bool consumed;
    } cases[] = {
        {"head-on", true, 16, 0, {"4210e4(64,3,0,2,ffffffff)", "470d3c(1fa,4,4)"}, true},
        {"the boss car", true, 240, 0, {"4210e4(64,0,0,2,ffffffff)", "470d3c(1fa,4,19)"}, false},
        {"a computer car far from its target", false, 16, 5000, {}, true},
    };
    for (const auto& c : cases) {
        const uint32_t car = c.human ? CAR_A : car_ai_at(0);
        g_fill(car, 0, car_record_size(c.human));
        g_wr16(car + car_type_at(c.human), uint16_t(c.type));
        g_wr32(car_block_at(car, c.human, CAR_STATS) + 122, 30);
        if (!c.human)
            g_wr32(car + 40, uint32_t(c.distance));
        const uint32_t slot = car_block_at(car, c.human, CAR_CONTACT) + 24;
        g_wr32(slot + 4, 1);
        g_wr32(slot + 12, 4096);
        g_wr32(slot + 24, PLATFORM);
        log.lines.clear();
        const uint32_t w[2] = {car, c.human ? 1u : 0u};
        rt_call(RESOLVE, w, 2);
        std::vector<std::string> damage = log.starting("4210e4(");
        for (const std::string& l : log.starting("470d3c("))
            damage.push_back(l);
        EXPECT_EQ(damage, c.damage) << c.name;
        EXPECT_EQ(g_rd32(slot + 4) == 0, c.consumed) << c.name;
        if (c.type == 240) {
            EXPECT_EQ(g_rd16(car_block_at(car, true, CAR_MOTION) + 10), 0) << "the boss car is not moved";
        }
        if (c.name == std::string("head-on")) {
            EXPECT_EQ(g_rd16(car_block_at(car, true, CAR_MOTION) + 10), 19 * 32);
        }
    }
}

// The two crash sounds of a meeting by s, the summed closing speeds' axes:
// sound 5 at s x 48 / 2000 + 51 for s of 1000 to 1999, else 99; sound 3 at
// s x 49 / 1000 + 50 up to 999, else 99.
TEST_F(CarHits, TheCrashSoundsFollowTheClosingSpeed)
{
    const struct {
        int16_t a[3], b[3];
        uint32_t loud, soft; // sound 5, sound 3
    } rows[] = {
        {{600, 0, 0}, {399, 0, 0}, 99, 98},   {{0, 0, -999}, {0, 0, 0}, 99, 98}, {{1500, 0, 0}, {-500, 0, 0}, 75, 99},
        {{0, 1999, 0}, {0, 0, 0}, 98, 99},    {{0, 1000, 0}, {0, 1000, 0}, 99, 99}, {{0, 0, 0}, {0, 0, 0}, 99, 50},
        {{300, -200, 100}, {0, 0, 0}, 99, 79},
    };
    for (const auto& r : rows) {
        meet(30, 30);
        for (uint32_t k = 0; k < 3; k++) {
            g_wr16(mb(CAR_A) + 24 + 2 * k, uint16_t(r.a[k]));
            g_wr16(mb(CAR_B) + 24 + 2 * k, uint16_t(r.b[k]));
        }
        log.lines.clear();
        frame_of(RESOLVE, CAR_A);
        EXPECT_EQ(log.starting("46f8b0("), (std::vector<std::string>{kit::call_line("46f8b0", {5, 0, 0, r.loud}),
                                                                     kit::call_line("46f8b0", {3, 0, 0, r.soft})}))
            << r.a[0] << " " << r.a[1] << " " << r.a[2];
    }
}

// In a meeting a car counts by its travel heading while it moves faster than
// its low speed (S+176, 10 here), else by its body heading. The car met less
// squarely (A by its travel heading 1000 against B's 500 off) loses a
// twentieth of the shared speed to the other; by its body heading (0) A is met
// head-on and B loses it.
TEST_F(CarHits, AKnockedCarCountsByItsTravelHeadingAboveItsLowSpeed)
{
    for (const auto& [forward, a_slower] : {std::pair<int16_t, bool>{1280, true}, {10, false}}) {
        meet(30, 30);
        g_wr32(mb(CAR_A) + 244, 1000);
        g_wr16(mb(CAR_A) + 26, uint16_t(forward));
        for (uint32_t at : {52u, 64u, 244u})
            g_wr32(mb(CAR_B) + at, 2548);
        frame_of(RESOLVE, CAR_A);
        EXPECT_EQ(contact(CAR_A, 6) < contact(CAR_B, 6), a_slower) << forward;
        EXPECT_NE(contact(CAR_A, 6), contact(CAR_B, 6)) << forward;
    }
}

// A car meeting a platform by the angle d between the platform's heading and
// the car's bearing from it: beyond 1706 it is thrown off (force 1), beyond
// 340 it glances off (force |sin(turn / 4) x speed| x 3 / top / 4095), within
// 340 it is thrown back at 19 x 32 (force 3).
TEST_F(CarHits, APlatformTakesTheCarByItsAngle)
{
    constexpr uint32_t PLATFORM = 0x1100400, PLATFORM_POS = 0x1100500;
    kit::stand_in(log, {0x45600c, 0x455fe8});
    int32_t heading = 0;
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "45b0ec" && w[0] == PLATFORM)
            return 0;
        if (name == "45600c")
            return PLATFORM_POS;
        if (name == "455fe8")
            return uint32_t(heading);
        if (name == "4931f4")
            return 1;
        return answer(name, w);
    };
    g_wr32(PLATFORM + 344, 100);
    g_wr32(PLATFORM_POS + 4, uint32_t(-500)); // the car lies straight ahead of it: bearing 0
    const struct {
        int32_t heading;
        int16_t speed;
        int32_t top;
        uint32_t force, value;
        int16_t after; // the speed: thrown off at most 11 x 32, thrown back at 19 x 32
    } rows[] = {
        {1707, 0, 0, 1, 1, 0},          {-1707, 1000, 0, 1, 1, 352},    {1706, 0, 0, 0, 2, 0},  {-341, 0, 0, 0, 2, 0},
        {1000, 4094, 8670, 0, 2, 4094}, {1000, 4095, 8670, 1, 2, 4095}, {340, 0, 0, 3, 4, 608}, {-340, 0, 0, 3, 4, 608},
    };
    for (const auto& r : rows) {
        heading = r.heading;
        g_fill(CAR_A, 0, CAR_HUMAN_SIZE);
        g_wr16(CAR_A + 144, 16);
        g_wr16(mb(CAR_A) + 10, uint16_t(r.speed));
        g_wr32(sb(CAR_A) + 180, uint32_t(r.top));
        const uint32_t slot = cb(CAR_A) + 24;
        g_wr32(slot + 4, 1);
        g_wr32(slot + 12, 4096); // this hit's |sin(turn / 4)| is 2890: a top of 8670 makes the force speed / 4095
        g_wr32(slot + 24, PLATFORM);
        log.lines.clear();
        frame_of(RESOLVE, CAR_A);
        EXPECT_EQ(log.starting("4210e4("), (std::vector<std::string>{kit::call_line("4210e4", {100, r.force, 0, 2, uint32_t(-1)})}))
            << r.heading << " " << r.speed;
        EXPECT_EQ(log.starting("470d3c("), (std::vector<std::string>{kit::call_line("470d3c", {506, 4, r.value})}))
            << r.heading;
        EXPECT_EQ(int16_t(g_rd16(mb(CAR_A) + 10)), r.after) << r.heading;
    }
}

// A car with an arm (stats +2) takes hold of the car it meets with its front
// moving forward or its rear moving backward; a human type-32 car spends a
// charge for it. The held car is timed for 30 and held at the height of its
// ride plus roof plus 24, at most 104.
TEST_F(CarHits, AnArmTakesHoldAtItsEndMovingThatWay)
{
    kit::stand_in(log, {0x449eb4});
    const struct {
        int16_t type;
        int slot;
        int16_t forward, charges;
        int16_t ride, roof;
        bool held;
        int16_t hold_z, charges_after;
    } rows[] = {
        {16, 4, 100, 0, 30, 40, true, 94, 0},  {16, 0, 100, 0, 50, 40, true, 104, 0}, {16, 2, -100, 0, 30, 40, true, 94, 0},
        {16, 3, 0, 0, 30, 40, false, 0, 0},    {16, 2, 100, 0, 30, 40, false, 0, 0},  {16, 4, -100, 0, 30, 40, false, 0, 0},
        {32, 4, 100, 0, 30, 40, false, 0, 0},  {32, 4, 100, 2, 30, 40, true, 94, 1},
    };
    for (const auto& r : rows) {
        meet(30, 30);
        g_wr16(CAR_A + 144, uint16_t(r.type));
        g_wr8(sb(CAR_A) + 2, 1);
        g_wr16(mb(CAR_A) + 26, uint16_t(r.forward));
        g_wr16(CAR_A + 2120 + 14, uint16_t(r.charges));
        g_wr16(sb(CAR_B) + 66, uint16_t(r.ride));
        g_wr16(sb(CAR_B) + 70, uint16_t(r.roof));
        if (r.slot != 4) { // the hit moves to the given point
            g_move(cb(CAR_A) + 24 + 32 * uint32_t(r.slot), cb(CAR_A) + 24 + 4 * 32, 32);
            g_fill(cb(CAR_A) + 24 + 4 * 32, 0, 32);
        }
        frame_of(RESOLVE, CAR_A);
        const uint32_t held = car_block_at(CAR_B, true, CAR_CONTROLS);
        EXPECT_EQ(g_rd8(held + 21) != 0, r.held) << r.type << " " << r.slot << " " << r.forward;
        EXPECT_EQ(g_rd8(held + 13) != 0, r.held) << r.type << " " << r.slot << " " << r.forward;
        EXPECT_EQ(int16_t(g_rd16(sb(CAR_B) + 26)), r.held ? 30 : 0);
        EXPECT_EQ(int16_t(g_rd16(sb(CAR_A) + 50)), r.hold_z) << r.type << " " << r.slot << " " << r.forward;
        EXPECT_EQ(int16_t(g_rd16(CAR_A + 2120 + 14)), r.charges_after) << r.type;
    }
}

// A solid push damages a human car only with a force of 1 or more; a roof
// hit in the air sends every wheel down at 640 a tick and halves the speed.
TEST_F(CarHits, ASolidPushDamagesByItsForceAndARoofHitInTheAirDropsTheWheels)
{
    const struct {
        int16_t force;
        uint8_t airborne;
        size_t damage;
        int16_t wheel_speed, speed;
    } rows[] = {{0, 0, 0, 0, 450}, {1, 0, 1, 0, 450}, {2, 1, 1, -640, 225}}; // 225: half of the push's 450 on the ground
    for (const auto& r : rows) {
        car(CAR_A, 0, 0, 0, 0, 30);
        g_wr16(mb(CAR_A) + 10, 600);
        g_wr8(car_block_at(CAR_A, true, CAR_CONTROLS) + 11, r.airborne);
        const uint32_t g = cb(CAR_A) + 844;
        g_wr8(g, 1);
        g_wr8(g + 1, 1);
        g_wr8(g + 3, 5);
        g_wr16(g + 4, uint16_t(r.force));
        log.lines.clear();
        frame_of(PUSH, CAR_A);
        EXPECT_EQ(log.starting("4210e4(").size(), r.damage) << r.force;
        for (uint32_t j = 0; j < 4; j++)
            EXPECT_EQ(int16_t(g_rd16(probes(CAR_A) + 24 + 72 * j + 20)), r.wheel_speed) << r.force << " " << j;
        EXPECT_EQ(int16_t(g_rd16(mb(CAR_A) + 10)), r.speed) << r.force;
    }
}

// Gathering a hit plays the crash sounds by the sum of the three speed axes
// (999 here: sound 5 at 99, sound 3 at 98); the word after them is no axis.
TEST_F(CarHits, AGatheredHitsCrashSoundsTakeThreeAxes)
{
    car(CAR_A, 0, 0, 0, 0, 30);
    for (const auto& [at, v] : {std::pair<uint32_t, int16_t>{24, 600}, {26, 0}, {28, -399}, {30, 700}})
        g_wr16(mb(CAR_A) + at, uint16_t(v));
    const uint32_t r = cb(CAR_A) + 412;
    g_wr32(cb(CAR_A) + 24 + 4, 1);
    g_wr8(r, 1);
    g_wr8(r + 1, 1);
    log.lines.clear();
    frame_of(GATHER, CAR_A);
    EXPECT_EQ(log.starting("46f8b0("), (std::vector<std::string>{kit::call_line("46f8b0", {5, 0, 0, 99}),
                                                                 kit::call_line("46f8b0", {3, 0, 0, 98})}));
}

// A car pushed up against rising ground is lifted onto it with its wheels.
TEST_F(CarHits, APushedCarRisesWithItsWheelsOntoTheGround)
{
    car(CAR_A, 0, 0, 0, 0, 30);
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        return name == "42c2d4" ? 50 : answer(name, w);
    };
    g_wr16(cb(CAR_A) + 6, 10);   // the hit's timer runs
    g_wr16(cb(CAR_A) + 18, 100); // a knock force of 100: 7 a tick
    g_wr32(cb(CAR_A) + 844 + 24, 4095);
    for (uint32_t j = 0; j < 4; j++)
        g_wr32(probes(CAR_A) + 24 + 72 * j + 68, 10 * (j + 1));
    frame_of(RECOVER, CAR_A);
    EXPECT_EQ(pos(CAR_A, 2), 50);
    for (uint32_t j = 0; j < 4; j++)
        EXPECT_EQ(int32_t(g_rd32(probes(CAR_A) + 24 + 72 * j + 68)), int32_t(10 * (j + 1) + 50)) << j;
}

// The boss's hits restart its count of frames without a hit: hit in all four
// slots at once (the other three here surfaces to ignore), in two opposite
// slots, or in slot 5 alone.
TEST_F(CarHits, TheBossesHitsRestartItsHitFreeCount)
{
    kit::stand_in(log, {0x45a8bc, 0x4543f8});
    const std::vector<std::vector<std::pair<int, int16_t>>> rows = {
        {{0, 0}, {1, 3002}, {2, 3002}, {3, 3002}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 0}, {2, 0}}, {{5, 0}}};
    for (const auto& slots : rows) {
        car(CAR_A, 0, 0, 0, 0, 30);
        g_wr16(CAR_A + 144, 240);
        g_wr16(cb(CAR_A) + 16, 9);
        for (const auto& [i, code] : slots) {
            const uint32_t slot = cb(CAR_A) + 24 + 32 * uint32_t(i);
            g_wr32(slot + 4, 1);
            g_wr32(slot + 12, 4096);
            g_wr16(slot + 34, uint16_t(code));
        }
        frame_of(RESOLVE, CAR_A);
        EXPECT_EQ(int16_t(g_rd16(cb(CAR_A) + 16)), 0) << slots.size() << " " << slots[1 % slots.size()].second;
    }
}

TEST_F(CarHits, AWheelRisingFasterThanTheLimitSparksAtItsContactPoint)
{
    constexpr uint32_t DUST = 0x42f250, W = 0x1100600;
    std::vector<int32_t> sparks; // x, y, height of each spark's point
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "450718")
            for (uint32_t k = 0; k < 3; k++)
                sparks.push_back(int32_t(g_rd32(w[0] + 4 * k)));
        return answer(name, w);
    };
    const struct {
        const char* name;
        uint8_t airborne;
        int16_t air_ticks;
        int32_t rise;
        uint8_t due;
        int sparks;
        uint8_t due_after;
    } cases[] = {
        {"a rise over the limit", 0, 0, 41, 0, 1, 0},
        {"a rise at the limit", 0, 0, 40, 0, 0, 0},
        {"a landing spark due", 0, 0, 41, 1, 2, 0},
        {"long in the air", 1, 61, 90, 0, 0, 1},
        {"briefly in the air", 1, 60, 90, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const wheel_probe wp(W);
        g_fill(W, 0, wheel_probe::size);
        wp.airborne() = c.airborne;
        wp.air_ticks() = c.air_ticks;
        wp.floor_height() = 100;
        wp.x() = 7;
        wp.y() = -9;
        wp.z() = 100 + c.rise;
        wp.landing_spark() = c.due;
        sparks.clear();
        log.lines.clear();
        const uint32_t w[2] = {W, 40};
        rt_call(DUST, w, 2);
        EXPECT_EQ(log.starting("450718(").size(), size_t(c.sparks)) << c.name;
        for (int i = 0; i < c.sparks; i++)
            EXPECT_EQ(std::vector<int32_t>(sparks.begin() + 3 * i, sparks.begin() + 3 * i + 3),
                      (std::vector<int32_t>{7, -9, 100 + c.rise + 16}))
                << c.name;
        EXPECT_EQ(wp.landing_spark().get(), c.due_after) << c.name;
    }
}

TEST_F(CarHits, TheComboEntryRecordsTapsOfTheInputChecksActions)
{
    constexpr uint32_t COMBO = 0x44efa0, RECORD = 0x1100700;
    log.stand_in(0x4936ac, "input");
    int32_t held = -1; // the action pressed this frame
    const auto answer = log.answer;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "input")
            return int32_t(w[0]) == held && w[1] == 3 ? 1 : 0;
        return answer(name, w);
    };
    const combo_record combo(RECORD);
    g_fill(RECORD, 0, combo_record::size);
    combo.player() = 3;
    const uint32_t w[1] = {RECORD};
    for (int32_t action : {83, -1, 84, -1, 81, -1}) {
        held = action;
        rt_call(COMBO, w, 1);
    }
    EXPECT_EQ(log.starting("input(").size(), 24u) << "four directions a frame";
    EXPECT_EQ(combo.tap_count().get(), 3);
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(combo.taps()[i].get(), (std::vector<int32_t>{2, 3, 0, -1}[i]));
    EXPECT_EQ(combo.active().get(), 1);
}

} // namespace
} // namespace hits_test
