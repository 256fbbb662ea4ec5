#include "game/world/track_vehicles.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bytes.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_world_track();

namespace track_vehicles_test {
namespace {

constexpr uint32_t OBJECT0 = 0x100, OBJECT1 = 0x200;
constexpr int32_t GROUND = 100;

// Two vehicle records with their objects, four ramp tiles and one human car,
// in host memory; the math tables come from the data folder.
struct Track : kit::guest_process {
    uint8_t records[2 * TRACK_RECORD_BYTES] = {};
    uint8_t objects[2][368] = {};
    uint8_t tiles[4 * TRACK_TILE_BYTES] = {};
    uint8_t car[2200] = {};
    int32_t cars = 1;
    std::vector<std::string> calls;
    track_ctx c{};

    Track()
    {
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        kx5_set_frame_ticks60(1);
        c = {records, tiles, 4, resolve, ground, count, car_get, place, report, this};
        put_le32(records + track_rec::OBJECT, OBJECT0);
        put_le32(records + TRACK_RECORD_BYTES + track_rec::OBJECT, OBJECT1);
        car_at(1 << 30, 0, 0);
    }
    static Track& of(void* u) { return *static_cast<Track*>(u); }
    static uint8_t* resolve(void* u, uint32_t a, uint32_t)
    {
        return a == OBJECT0 ? of(u).objects[0] : a == OBJECT1 ? of(u).objects[1] : nullptr;
    }
    static int32_t ground(void*, int32_t*) { return GROUND; }
    static int32_t count(void* u) { return of(u).cars; }
    static uint8_t* car_get(void* u, int32_t) { return of(u).car; }
    static void place(void* u, int32_t n) { of(u).calls.push_back("place " + std::to_string(n)); }
    static void report(void* u, int32_t kind, int32_t* p)
    {
        of(u).calls.push_back("report " + std::to_string(kind) + " " + std::to_string(p[0]));
    }

    uint8_t* rec(int n) { return records + TRACK_RECORD_BYTES * uint32_t(n); }
    int32_t r32(const uint8_t* p, uint32_t off) const { return int32_t(le32(p + off)); }
    void car_at(int32_t x, int32_t y, int16_t zone)
    {
        put_le32(car + 1764, uint32_t(x));
        put_le32(car + 1768, uint32_t(y));
        put_le16(car + 198, uint16_t(zone));
    }
    // Vehicle n at (x, y), facing heading, on segment seg, its matrix built.
    void vehicle(int n, int32_t x, int32_t y, int16_t heading, int32_t seg)
    {
        uint8_t* o = objects[n];
        put_le32(o + 232, uint32_t(x));
        put_le32(o + 236, uint32_t(y));
        put_le16(o + 228, uint16_t(heading));
        const kx5_angles a = {{0, 0, heading}};
        kx5_matrix m;
        kx5_build_matrix(&a, &m);
        memcpy(o + 176, m.m, sizeof m.m);
        put_le32(rec(n) + track_rec::SEGMENT, uint32_t(seg));
    }
};

// The vehicle records and the tiles they rewrite, pinned whole.
TEST(TrackLayout, TheRecordsAndTilesWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {TRACK_RECORDS_WORD, 0x502f18}, {TRACK_RECORDS_HOME, 0x502988}, {TRACK_RECORD_BYTES, 56},
        {TRACK_TILES, 0x4fb17c}, {TRACK_TILE_COUNT, 0x4fb174}, {TRACK_TILE_BYTES, 28}, {track_rec::SEGMENT, 0},
        {track_rec::DISTANCE, 4}, {track_rec::TURN, 8}, {track_rec::REQUEST, 12}, {track_rec::FRONT, 16},
        {track_rec::REAR, 28}, {track_rec::MOVED, 40}, {track_rec::OBJECT, 52},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Track, AVehicleMovesFifteenUnitsATickOnItsStraight)
{
    for (uint32_t ticks : {1u, 2u}) {
        kx5_set_frame_ticks60(ticks);
        vehicle(0, 0, 2304, 1024, 2);
        put_le32(rec(1) + track_rec::OBJECT, 0);
        world_track_vehicles_update(&c);
        EXPECT_EQ(r32(rec(0), track_rec::DISTANCE), int32_t(15 * ticks));
        EXPECT_EQ(std::abs(r32(rec(0), track_rec::MOVED)) + std::abs(r32(rec(0), track_rec::MOVED + 4)),
                  int32_t(15 * ticks));
        EXPECT_EQ(r32(objects[0], 236), 2304) << "held on its lane";
        EXPECT_EQ(r32(objects[0], 240), GROUND + 48);
        EXPECT_EQ(le16(objects[0] + 224), 0) << "level ground, no pitch";
        EXPECT_EQ(calls.back(), "report 506 " + std::to_string(r32(objects[0], 232)));
    }
}

// Over several ticks the step is 15.2 units a tick, rounded down once.
TEST_F(Track, AVehicleMovesFifteenPointTwoUnitsATickOverLongFrames)
{
    const struct {
        uint32_t ticks;
        int32_t distance;
    } frames[] = {{3, 45}, {5, 76}, {10, 152}};
    for (const auto& f : frames) {
        kx5_set_frame_ticks60(f.ticks);
        vehicle(0, 0, 2304, 1024, 2);
        put_le32(rec(1) + track_rec::OBJECT, 0);
        world_track_vehicles_update(&c);
        EXPECT_EQ(r32(rec(0), 4), f.distance) << f.ticks;
    }
}

TEST_F(Track, AVehicleRunsItsWholeCourse)
{
    vehicle(0, -11584, -4000, 0, 0);
    put_le32(rec(1) + track_rec::OBJECT, 0);
    std::vector<int32_t> seen;
    for (int frame = 0; frame < 6000 && seen.size() < 9; frame++) {
        world_track_vehicles_update(&c);
        const int32_t seg = r32(rec(0), track_rec::SEGMENT);
        if (seen.empty() || seen.back() != seg)
            seen.push_back(seg);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
}

// Each arc turns about its own centre, (+-8480, -800) or (+-8480, -4000), at radius 3104 (vehicle 0) or 3296
// (vehicle 1): a vehicle standing still where an arc meets its straight stays exactly there.
TEST_F(Track, EachArcTurnsAboutItsCentre)
{
    kx5_set_frame_ticks60(0);
    const struct {
        int n, seg;
        int32_t x, y;
    } rows[] = {{0, 1, -11584, -800}, {0, 3, 11584, -800},   {0, 5, 11584, -4000},  {0, 7, -11584, -4000},
                {1, 1, -11776, -4000}, {1, 3, 11776, -4000}, {1, 5, 11776, -800}, {1, 7, -11776, -800}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.n << " " << r.seg);
        vehicle(r.n, r.x, r.y, 0, r.seg);
        put_le32(rec(1 - r.n) + track_rec::OBJECT, 0);
        world_track_vehicles_update(&c);
        EXPECT_EQ(r32(objects[r.n], 232), r.x);
        EXPECT_EQ(r32(objects[r.n], 236), r.y);
        EXPECT_EQ(r32(rec(r.n), track_rec::SEGMENT), r.seg);
        put_le32(rec(1 - r.n) + track_rec::OBJECT, r.n ? OBJECT0 : OBJECT1);
    }
    kx5_set_frame_ticks60(1);
}

TEST_F(Track, VehicleOneEntersItsArcsFromItsStraights)
{
    const struct {
        int32_t x, y;
        int16_t heading;
        int32_t seg;
    } rows[] = {{-11776, -3990, 2048, 0}, {11776, -805, 0, 4}};
    for (const auto& r : rows) {
        vehicle(1, r.x, r.y, r.heading, r.seg);
        put_le32(rec(0) + track_rec::OBJECT, 0);
        world_track_vehicles_update(&c);
        EXPECT_EQ(r32(rec(1), track_rec::SEGMENT), r.seg + 1);
        EXPECT_EQ(r32(objects[1], 232), r.x) << "held on its lane";
    }
}

TEST_F(Track, TheRampFollowsOnlyWhileAHumanCarIsNear)
{
    const struct {
        int32_t dx, dy;
        bool carried;
    } rows[] = {{500, 299, true}, {-799, 0, true}, {500, 300, false}, {0, -800, false}};
    for (const auto& r : rows) {
        vehicle(0, 1000, 2304, 1024, 2);
        memset(tiles, 0x11, sizeof tiles);
        car_at(1000 + r.dx, 2304 + r.dy, 0);
        world_track_vehicle_ground(&c, 0);
        uint8_t* ramp = tiles + 3 * TRACK_TILE_BYTES;
        EXPECT_EQ(le16(ramp + 12) == GROUND + 152, r.carried) << r.dx << "," << r.dy;
        if (r.carried) {
            EXPECT_EQ(int16_t(le16(ramp + 8)), kx5_sin(1024));
            EXPECT_EQ(le16(ramp + 18), GROUND + 152);
        } else {
            EXPECT_EQ(le32(ramp + 20), 0x11111111u) << "the tile keeps its last pose";
        }
        EXPECT_EQ(le16(tiles + 2 * TRACK_TILE_BYTES + 12), 0x1111) << "vehicle 0 owns the last tile only";
    }
}

TEST_F(Track, VehiclesShowOnlyWhileACarIsOnTheTrack)
{
    vehicle(0, 4000, 2304, 1024, 2);
    vehicle(1, 20000, -7296, 1024, 2);
    car_at(0, 0, 5);
    world_track_vehicles_update(&c);
    EXPECT_EQ(r32(objects[0], 8), 1);
    EXPECT_EQ(r32(objects[0], 232), 6400 + r32(rec(0), track_rec::MOVED)) << "moved out of the band, then run";
    EXPECT_EQ(r32(objects[1], 8), 1);
    car_at(0, 0, 12);
    put_le32(objects[0] + 232, 5000);
    put_le32(rec(1) + track_rec::REQUEST, 1);
    world_track_vehicles_update(&c);
    EXPECT_EQ(r32(objects[0], 8), 1) << "inside a band it stays";
    EXPECT_EQ(r32(rec(1), track_rec::REQUEST), 0);
    EXPECT_EQ(calls[2], "place 1");
    world_track_vehicles_update(&c);
    EXPECT_EQ(r32(objects[1], 8), 0) << "outside both bands it is hidden";
    // A vehicle without an object is neither moved nor shown.
    put_le32(rec(1) + track_rec::OBJECT, 0);
    memset(objects[1], 0, sizeof objects[1]);
    car_at(0, 0, 5);
    world_track_vehicles_update(&c);
    EXPECT_EQ(r32(objects[1], 8), 0);
    EXPECT_EQ(r32(objects[1], 232), 0);
}

TEST_F(Track, OnlyVehicleOneWrapsItsHeadingInSegmentOne)
{
    memset(objects, 0, sizeof objects); // no matrix: the step before the arc is 0
    put_le32(objects[0] + 232, uint32_t(-8480 + 1000));
    put_le32(objects[0] + 236, uint32_t(-800 - 3000));
    put_le32(objects[1] + 232, uint32_t(-8480 - 1000));
    put_le32(objects[1] + 236, uint32_t(-4000 - 3000));
    put_le32(rec(0) + track_rec::SEGMENT, 1);
    put_le32(rec(1) + track_rec::SEGMENT, 1);
    cars = 0;
    world_track_vehicles_update(&c);
    const int32_t a0 = kx5_atan2(1000, -3000), a1 = kx5_atan2(-1000, -3000);
    EXPECT_EQ(int16_t(le16(objects[0] + 228)), a0 + 1024);
    int16_t wrapped = int16_t(a1 - 1024);
    kx5_angle_wrap16(&wrapped);
    EXPECT_EQ(int16_t(le16(objects[1] + 228)), wrapped);
    EXPECT_GT(a0 + 1024, 2047);
    EXPECT_EQ(r32(objects[0], 232), -8480 + int32_t(int64_t(3104) * kx5_sin(a0) / 4095));
}

TEST(TrackZones, MovingSurfacesLieInZones4To11_14_15_17And18)
{
    std::vector<int32_t> moving;
    for (int32_t z = -1; z < 40; z++)
        if (world_section_has_moving_surfaces(z))
            moving.push_back(z);
    EXPECT_EQ(moving, (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 17, 18}));
}

struct TrackTable : kit::guest_process {
    kit::call_log log;
    TrackTable()
    {
        bind({rt_bind_world_track});
        kit::stand_in(log, {0x455ef0});
    }
};

TEST_F(TrackTable, ResetAttachAndSurfaceWorkWhereTheGameKeepsThem)
{
    g_wr32(TRACK_RECORDS_HOME + track_rec::OBJECT, 0x1234);
    rt_call(0x455e94, nullptr, 0);
    EXPECT_EQ(g_rd32(TRACK_RECORDS_WORD), TRACK_RECORDS_HOME);
    EXPECT_EQ(g_rd32(TRACK_RECORDS_HOME + track_rec::OBJECT), 0u);
    const uint32_t attach[2] = {0x600000, 1};
    rt_call(0x455ec0, attach, 2);
    EXPECT_EQ(g_rd32(TRACK_RECORDS_HOME + TRACK_RECORD_BYTES + track_rec::OBJECT), 0x600000u);
    EXPECT_EQ(g_rd32(0x600000 + 344), 101u);
    EXPECT_EQ(log.lines, std::vector<std::string>{kit::call_line("455ef0", {1})});
    const uint32_t none[2] = {0, 0};
    rt_call(0x455ec0, none, 2);
    EXPECT_EQ(log.lines.size(), 1u) << "no object, nothing attached";

    g_wr32(TRACK_TILE_COUNT, 3);
    g_wr32(0x610000, 24000);
    g_wr32(0x610004, 25000);
    g_wr32(0x610008, 7);
    const uint32_t surface[4] = {1, 0x610000, 9, 0};
    rt_call(0x43b440, surface, 4);
    const uint32_t tile = TRACK_TILES + TRACK_TILE_BYTES;
    EXPECT_EQ(g_rd32(tile + 20), 24000u);
    EXPECT_EQ(g_rd32(tile + 24), 25000u);
    EXPECT_EQ(g_rd16(tile + 12), 7);
    EXPECT_EQ(g_rd16(tile + 16), 9);
    // Zones 4 to 11, 14, 15, 17 and 18 have moving surfaces.
    for (const auto& [zone, moving] : {std::pair<uint32_t, uint32_t>{17, 1}, {4, 1}, {3, 0}, {12, 0}, {19, 0}}) {
        const uint32_t w[1] = {zone};
        EXPECT_EQ(rt_call(0x45c300, w, 1), moving) << zone;
    }
}

} // namespace
} // namespace track_vehicles_test
