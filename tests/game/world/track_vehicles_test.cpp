/*
 * Checks how two vehicles run round a closed course of straights and arcs, carry a ramp tile with
 * them and are shown or hidden according to the cars' zone. Most tests call the update or ground
 * step directly with a context whose callbacks supply cars and ground height and log what is
 * placed or reported; the last ones go through the bound guest addresses. All vehicle state lives
 * in guest memory, where each record points to its scene object, and a zero there takes that
 * vehicle out of the test. The math tables must be loaded before a vehicle is set up, because its
 * matrix is built from them.
 */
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

// Declared by hand so that the table tests can pass it to bind; the Track tests call the functions
// directly and don't need it.
void rt_bind_world_track();

namespace track_vehicles_test {
namespace {

// The two vehicle records (56 bytes each), their scene objects (368 bytes)
// and one human car in guest memory, four ramp tiles (28 bytes) where the
// game keeps them.
constexpr uint32_t RECORDS = 0x610000, OBJECT0 = 0x620000, OBJECT1 = 0x620400, TILES = 0x4fb17c;
// The address car_get answers for every index, so however many cars are counted, they are all this
// one.
constexpr uint32_t CAR = 0x5030a8;
constexpr int32_t GROUND = 100;

// The math tables come from the data folder.
struct Track : kit::guest_process {
    // What the count callback answers. A test sets it to 0 to run the vehicles with no car at all.
    int32_t cars = 1;
    std::vector<std::string> calls;
    track_ctx c{};

    Track()
    {
        // The image has to be written first, since the table loader is given its path. The check
        // is an EXPECT because a gtest ASSERT cannot be used in a constructor.
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        kx5_set_frame_ticks60(1);
        // The last member is this fixture, which comes back to the callbacks as their first
        // argument. The context must not outlive it.
        c = {RECORDS, 4, ground, count, car_get, place, report, this};
        g_wr32(RECORDS + 52, OBJECT0);
        g_wr32(RECORDS + 56 + 52, OBJECT1);
        // Puts the car far outside every distance the vehicles test for, in zone 0, which has no
        // moving surfaces. A test that wants a car nearby moves it itself.
        car_at(1 << 30, 0, 0);
    }
    static Track& of(void* u) { return *static_cast<Track*>(u); }
    // The same height everywhere means front and rear stand level, so the pitch must come out as
    // 0.
    static int32_t ground(void*, int32_t*) { return GROUND; }
    static int32_t count(void* u) { return of(u).cars; }
    static uint32_t car_get(void*, int32_t) { return CAR; }
    // Both callbacks write to one list, so a test can also check the order between placing and
    // reporting.
    static void place(void* u, int32_t n) { of(u).calls.push_back("place " + std::to_string(n)); }
    static void report(void* u, int32_t kind, int32_t* p)
    {
        of(u).calls.push_back("report " + std::to_string(kind) + " " + std::to_string(p[0]));
    }

    static uint32_t rec(int n) { return RECORDS + 56 * uint32_t(n); }
    static uint32_t object(int n) { return n ? OBJECT1 : OBJECT0; }
    // Read as signed, since much of the course has negative coordinates.
    static int32_t r32(uint32_t at, uint32_t off) { return int32_t(g_rd32(at + off)); }
    void car_at(int32_t x, int32_t y, int16_t zone)
    {
        g_wr32(CAR + 1764, uint32_t(x));
        g_wr32(CAR + 1768, uint32_t(y));
        g_wr16(CAR + 198, uint16_t(zone));
    }
    // Vehicle n at (x, y), facing heading, on segment seg, its matrix built.
    void vehicle(int n, int32_t x, int32_t y, int16_t heading, int32_t seg)
    {
        // Position and heading go into the scene object, while the segment goes into the record.
        // The matrix must be built from the same heading, because the vehicle's step is taken from
        // it: with an empty matrix the vehicle does not advance.
        const uint32_t o = object(n);
        g_wr32(o + 232, uint32_t(x));
        g_wr32(o + 236, uint32_t(y));
        g_wr16(o + 228, uint16_t(heading));
        const kx5_angles a = {{0, 0, heading}};
        kx5_matrix m;
        kx5_build_matrix(&a, &m);
        g_write(o + 176, m.m, sizeof m.m);
        g_wr32(rec(n), uint32_t(seg));
    }
};

// The vehicle records and the tiles they rewrite, pinned whole.
TEST(TrackLayout, TheRecordsAndTilesWhole)
{
    // The record is only a view on an address, so fields can be located without any memory behind
    // them. The three points of 12 bytes run from 16 to 52, and the object's 4 bytes complete the
    // 56.
    const track_vehicle_record t{0x1000};
    const std::pair<int64_t, int64_t> fields[] = {
        {TRACK_RECORDS_WORD, 0x502f18}, {TRACK_RECORDS_HOME, 0x502988}, {track_vehicle_record::size, 56},
        {TERRAIN_TILES, 0x4fb17c}, {terrain_tile_count.address(), 0x4fb174}, {rmp_tile::size, 28},
        {t.segment().address(), 0x1000}, {t.distance().address(), 0x1000 + 4}, {t.heading_change().address(), 0x1000 + 8},
        {t.request().address(), 0x1000 + 12}, {t.front_point().address(), 0x1000 + 16}, {t.rear_point().address(), 0x1000 + 28},
        {t.movement().address(), 0x1000 + 40}, {t.object().address(), 0x1000 + 52},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Track, AVehicleMovesFifteenUnitsATickOnItsStraight)
{
    for (uint32_t ticks : {1u, 2u}) {
        kx5_set_frame_ticks60(ticks);
        vehicle(0, 0, 2304, 1024, 2);
        // Takes the other vehicle out, so that the last logged call belongs to vehicle 0.
        g_wr32(rec(1) + 52, 0);
        world_track_vehicles_update(&c);
        // The distance is that of one frame, not a running total: the second round expects 30, not
        // 15 + 30.
        EXPECT_EQ(r32(rec(0), 4), int32_t(15 * ticks));
        // Heading 1024 runs along x, so one axis holds the whole step and the other is 0. Adding
        // the sizes checks both at once, whichever way it runs.
        EXPECT_EQ(std::abs(r32(rec(0), 40)) + std::abs(r32(rec(0), 40 + 4)),
                  int32_t(15 * ticks));
        EXPECT_EQ(r32(object(0), 236), 2304) << "held on its lane";
        EXPECT_EQ(r32(object(0), 240), GROUND + 48);
        EXPECT_EQ(g_rd16(object(0) + 224), 0) << "level ground, no pitch";
        // The report carries the x after the move, so it has to come after the position is
        // written.
        EXPECT_EQ(calls.back(), "report 506 " + std::to_string(r32(object(0), 232)));
    }
}

// Over several ticks the step is 15.2 units a tick, rounded down once.
TEST_F(Track, AVehicleMovesFifteenPointTwoUnitsATickOverLongFrames)
{
    // Three ticks make 45.6, kept as 45. Five make exactly 76 and ten 152, where rounding every
    // tick would give 75 and 150.
    const struct {
        uint32_t ticks;
        int32_t distance;
    } frames[] = {{3, 45}, {5, 76}, {10, 152}};
    for (const auto& f : frames) {
        kx5_set_frame_ticks60(f.ticks);
        vehicle(0, 0, 2304, 1024, 2);
        g_wr32(rec(1) + 52, 0);
        world_track_vehicles_update(&c);
        EXPECT_EQ(r32(rec(0), 4), f.distance) << f.ticks;
    }
}

TEST_F(Track, AVehicleRunsItsWholeCourse)
{
    // Starts at the foot of the first straight, heading towards +y. Straights of 3200 and 16960
    // units, two of each, and four quarter arcs of radius 3104 add up to about 59,800 units. At 15
    // a frame that is about 4,000 frames, well within the limit of 6,000.
    vehicle(0, -11584, -4000, 0, 0);
    g_wr32(rec(1) + 52, 0);
    std::vector<int32_t> seen;
    for (int frame = 0; frame < 6000 && seen.size() < 9; frame++) {
        world_track_vehicles_update(&c);
        const int32_t seg = r32(rec(0), 0);
        // A segment is noted only when it changes, so the ninth entry is the return to segment 0
        // after a full lap.
        if (seen.empty() || seen.back() != seg)
            seen.push_back(seg);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
}

// Each arc turns about its own centre, (+-8480, -800) or (+-8480, -4000), at radius 3104 (vehicle 0) or 3296
// (vehicle 1): a vehicle standing still where an arc meets its straight stays exactly there.
TEST_F(Track, EachArcTurnsAboutItsCentre)
{
    // With no ticks there is no step, so any change of position could only come from a wrong
    // centre or radius.
    kx5_set_frame_ticks60(0);
    // Each x is the centre plus or minus the radius: -8480 - 3104 = -11584 for vehicle 0, and 8480
    // + 3296 = 11776 for vehicle 1. Vehicle 1 runs the other way round, so its segment 1 begins at
    // y -4000 instead of -800.
    const struct {
        int n, seg;
        int32_t x, y;
    } rows[] = {{0, 1, -11584, -800}, {0, 3, 11584, -800},   {0, 5, 11584, -4000},  {0, 7, -11584, -4000},
                {1, 1, -11776, -4000}, {1, 3, 11776, -4000}, {1, 5, 11776, -800}, {1, 7, -11776, -800}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.n << " " << r.seg);
        vehicle(r.n, r.x, r.y, 0, r.seg);
        g_wr32(rec(1 - r.n) + 52, 0);
        world_track_vehicles_update(&c);
        EXPECT_EQ(r32(object(r.n), 232), r.x);
        EXPECT_EQ(r32(object(r.n), 236), r.y);
        EXPECT_EQ(r32(rec(r.n), 0), r.seg);
        // Gives the other vehicle its object back, since later rows drive that vehicle.
        g_wr32(rec(1 - r.n) + 52, r.n ? OBJECT0 : OBJECT1);
    }
    kx5_set_frame_ticks60(1);
}

TEST_F(Track, VehicleOneEntersItsArcsFromItsStraights)
{
    // Each start lies less than one 15-unit step before an arc. Heading 2048 runs towards -y, from
    // -3990 to -4005, past -4000; heading 0 runs from -805 to -790, past -800. The segment must
    // change in that very frame while x stays put.
    const struct {
        int32_t x, y;
        int16_t heading;
        int32_t seg;
    } rows[] = {{-11776, -3990, 2048, 0}, {11776, -805, 0, 4}};
    for (const auto& r : rows) {
        vehicle(1, r.x, r.y, r.heading, r.seg);
        g_wr32(rec(0) + 52, 0);
        world_track_vehicles_update(&c);
        EXPECT_EQ(r32(rec(1), 0), r.seg + 1);
        EXPECT_EQ(r32(object(1), 232), r.x) << "held on its lane";
    }
}

// The vehicle stands on two ground points half its length (192) ahead of and
// behind its middle, kept in its record at +16 and +28.
TEST_F(Track, TheGroundPointsLieHalfALengthAheadAndBehind)
{
    // Heading 0 points along +y, so the two points differ from the middle in y only.
    vehicle(0, 1234, -2345, 0, 2);
    // The points take their height from the object: they must show 77, not the 100 that the ground
    // callback answers.
    g_wr32(OBJECT0 + 240, 77);
    world_track_vehicle_ground(&c, 0);
    const int32_t front[3] = {r32(rec(0), 16), r32(rec(0), 20), r32(rec(0), 24)};
    const int32_t rear[3] = {r32(rec(0), 28), r32(rec(0), 32), r32(rec(0), 36)};
    EXPECT_EQ(std::vector<int32_t>(front, front + 3), (std::vector<int32_t>{1234, -2345 + 192, 77}));
    EXPECT_EQ(std::vector<int32_t>(rear, rear + 3), (std::vector<int32_t>{1234, -2345 - 192, 77}));
}

TEST_F(Track, TheRampFollowsOnlyWhileAHumanCarIsNear)
{
    // The distance is the sum of both offsets and must stay below 800: 500 + 299 = 799 is near,
    // 500 + 300 = 800 is not. Measured in a straight line, the third row would be only about 583
    // away and would count as near.
    const struct {
        int32_t dx, dy;
        bool carried;
    } rows[] = {{500, 299, true}, {-799, 0, true}, {500, 300, false}, {0, -800, false}};
    for (const auto& r : rows) {
        vehicle(0, 1000, 2304, 1024, 2);
        // Fills the tiles with a pattern, so a tile that was not rewritten can be told from one
        // that was.
        g_fill(TILES, 0x11, 4 * 28);
        car_at(1000 + r.dx, 2304 + r.dy, 0);
        world_track_vehicle_ground(&c, 0);
        const uint32_t ramp = TILES + 3 * 28;
        // The ramp stands 152 above the ground, at 252, which the fill pattern cannot be mistaken
        // for.
        EXPECT_EQ(g_rd16(ramp + 12) == GROUND + 152, r.carried) << r.dx << "," << r.dy;
        if (r.carried) {
            EXPECT_EQ(int16_t(g_rd16(ramp + 8)), kx5_sin(1024));
            EXPECT_EQ(g_rd16(ramp + 18), GROUND + 152);
        } else {
            EXPECT_EQ(g_rd32(ramp + 20), 0x11111111u) << "the tile keeps its last pose";
        }
        EXPECT_EQ(g_rd16(TILES + 2 * 28 + 12), 0x1111) << "vehicle 0 owns the last tile only";
    }
}

TEST_F(Track, VehiclesShowOnlyWhileACarIsOnTheTrack)
{
    vehicle(0, 4000, 2304, 1024, 2);
    vehicle(1, 20000, -7296, 1024, 2);
    // Zone 5 has moving surfaces, so this update shows both vehicles. Zone 12, set further down,
    // has none.
    car_at(0, 0, 5);
    world_track_vehicles_update(&c);
    EXPECT_EQ(r32(object(0), 8), 1);
    // The record's movement is added because the vehicle is first put at 6400 and then still makes
    // its step in the same frame.
    EXPECT_EQ(r32(object(0), 232), 6400 + r32(rec(0), 40)) << "moved out of the band, then run";
    EXPECT_EQ(r32(object(1), 8), 1);
    car_at(0, 0, 12);
    // Puts vehicle 0 inside a band by hand, so that it stays visible although no car is on the
    // track any more.
    g_wr32(object(0) + 232, 5000);
    // Sets the request word of vehicle 1. The next update must clear it and place the vehicle, so
    // the request works once and the update after that can hide it.
    g_wr32(rec(1) + 12, 1);
    world_track_vehicles_update(&c);
    EXPECT_EQ(r32(object(0), 8), 1) << "inside a band it stays";
    EXPECT_EQ(r32(rec(1), 12), 0);
    // The list has been kept since the first update, so the placing must be the third call
    // overall.
    EXPECT_EQ(calls[2], "place 1");
    world_track_vehicles_update(&c);
    EXPECT_EQ(r32(object(1), 8), 0) << "outside both bands it is hidden";
    // A vehicle without an object is neither moved nor shown.
    g_wr32(rec(1) + 52, 0);
    // The object is wiped while its record no longer points to it; anything but zeros afterwards
    // would mean it was still written to.
    g_fill(OBJECT1, 0, 368);
    car_at(0, 0, 5);
    world_track_vehicles_update(&c);
    EXPECT_EQ(r32(object(1), 8), 0);
    EXPECT_EQ(r32(object(1), 232), 0);
}

TEST_F(Track, OnlyVehicleOneWrapsItsHeadingInSegmentOne)
{
    g_fill(OBJECT0, 0, 368); // no matrix: the step before the arc is 0
    g_fill(OBJECT1, 0, 368);
    // Vehicle 0 stands 1000 across and -3000 along from its arc's centre, and vehicle 1 stands
    // -1000 and -3000 from its own.
    g_wr32(object(0) + 232, uint32_t(-8480 + 1000));
    g_wr32(object(0) + 236, uint32_t(-800 - 3000));
    g_wr32(object(1) + 232, uint32_t(-8480 - 1000));
    g_wr32(object(1) + 236, uint32_t(-4000 - 3000));
    g_wr32(rec(0), 1);
    g_wr32(rec(1), 1);
    cars = 0;
    world_track_vehicles_update(&c);
    // A full turn is 4096. The first angle is about 1838, and a quarter turn more gives about
    // 2862, which is kept as it is. The second is about -1838; a quarter turn less gives about
    // -2862, which wraps to about 1234.
    const int32_t a0 = kx5_atan2(1000, -3000), a1 = kx5_atan2(-1000, -3000);
    EXPECT_EQ(int16_t(g_rd16(object(0) + 228)), a0 + 1024);
    int16_t wrapped = int16_t(a1 - 1024);
    kx5_angle_wrap16(&wrapped);
    EXPECT_EQ(int16_t(g_rd16(object(1) + 228)), wrapped);
    // Makes sure the heading really lies past the half turn; otherwise wrapping would change
    // nothing and the test could not tell the two vehicles apart.
    EXPECT_GT(a0 + 1024, 2047);
    // The position is put back on the circle at radius 3104, although the vehicle started about
    // 3162 from the centre.
    EXPECT_EQ(r32(object(0), 232), -8480 + int32_t(int64_t(3104) * kx5_sin(a0) / 4095));
}

TEST(TrackZones, MovingSurfacesLieInZones4To11_14_15_17And18)
{
    std::vector<int32_t> moving;
    // Starts at -1 and runs well past 18, so a negative zone and zones beyond the last moving one
    // are tried as well.
    for (int32_t z = -1; z < 40; z++)
        if (world_section_has_moving_surfaces(z))
            moving.push_back(z);
    EXPECT_EQ(moving, (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 17, 18}));
}

struct TrackTable : kit::guest_process {
    kit::call_log log;
    TrackTable()
    {
        // The surface call turns its tile by sine and cosine, so the tables are needed here too.
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        bind({rt_bind_world_track});
        kit::stand_in(log, {0x455ef0});
    }
};

// The table whole: each row's address, name and the words the game passes.
struct TrackRows : kit::guest_process {};
TEST_F(TrackRows, TheRowsWhole)
{
    bind({rt_bind_world_track});
    const kit::bound_row rows[] = {
        {0x43b440, "trackVehicleSurfaceSet", 4},        {0x455e94, "worldTrackVehiclesReset", 0},
        {0x455ec0, "worldTrackVehicleAttach", 2},       {0x45606c, "worldTrackVehiclesUpdate", 0},
        {0x456c70, "trackVehiclesShouldStop", 0},       {0x456cc4, "trackVehicleGround", 1},
        {0x45c300, "worldSectionHasMovingSurfaces", 1},
    };
    kit::expect_bound_rows(rows);
}

TEST_F(TrackTable, ResetAttachAndSurfaceWorkWhereTheGameKeepsThem)
{
    // Leaves an old object in the first record, so the reset has something to clear. The reset
    // also has to set the word that says where the records are.
    g_wr32(TRACK_RECORDS_HOME + 52, 0x1234);
    rt_call(0x455e94, nullptr, 0);
    EXPECT_EQ(g_rd32(TRACK_RECORDS_WORD), TRACK_RECORDS_HOME);
    EXPECT_EQ(g_rd32(TRACK_RECORDS_HOME + 52), 0u);
    const uint32_t attach[2] = {0x600000, 1};
    rt_call(0x455ec0, attach, 2);
    // Vehicle 1 is the second record, so its object word lies 56 + 52 = 108 bytes from the start.
    EXPECT_EQ(g_rd32(TRACK_RECORDS_HOME + 56 + 52), 0x600000u);
    EXPECT_EQ(g_rd32(0x600000 + 344), 101u);
    EXPECT_EQ(log.lines, std::vector<std::string>{kit::call_line("455ef0", {1})});
    const uint32_t none[2] = {0, 0};
    rt_call(0x455ec0, none, 2);
    EXPECT_EQ(log.lines.size(), 1u) << "no object, nothing attached";

    // With three tiles, index 1 is the middle one counted from either end, at 28 bytes from the
    // first.
    g_wr32(0x4fb174, 3);
    g_wr32(0x610000, 24000);
    g_wr32(0x610004, 25000);
    g_wr32(0x610008, 7);
    const uint32_t surface[4] = {1, 0x610000, 9, 1024};
    EXPECT_EQ(rt_call(0x43b440, surface, 4), 0u) << "the adapter answers 0";
    const uint32_t tile = TILES + 28;
    EXPECT_EQ(int16_t(g_rd16(tile + 8)), kx5_sin(1024)) << "turned by the fourth word";
    EXPECT_EQ(int16_t(g_rd16(tile + 10)), kx5_cos(1024));
    // The point's x and y are kept as full words, but its height and the third argument as 16-bit
    // ones.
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
