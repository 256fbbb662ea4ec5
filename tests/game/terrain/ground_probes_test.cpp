#include "game/cars/car.h"
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
#include "game/terrain/ground_probes.h"
#include "host/gamelib/kx5math.h"
#include "kit/host.h"
#include "kit/signed_fields.h"
#include "kit/terrain.h"

#include <gtest/gtest.h>

#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

void rt_bind_physics();

namespace ground_probes_test {
namespace {

struct GroundProbes : kit::guest_process {
    kit::terrain terrain;
    static constexpr uint32_t MOTION = 0x700000, PROBE = 0x700100;
    GroundProbes()
    {
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        kx5_set_frame_ticks60(1);
        probe_motion_block(MOTION).tile() = -1;
        probe_motion_block(MOTION).step_limit() = 120;
    }
    // Three zones over one another, floors 200, middle and 100, with a tile
    // at 170 in zone 1 and one at 120 in zone 2.
    terrain_ctx stacked_zones(int32_t middle)
    {
        for (int z = 0; z < 3; z++)
            terrain.zone(z, {.width = 1000, .depth = 1000, .floor = z == 0 ? 200 : z == 1 ? middle : 100});
        terrain.tile(0, kit::flat_tile(0, 0, 1000, 1000, 170));
        terrain.tile(1, kit::flat_tile(0, 0, 1000, 1000, 120));
        terrain.tiles_of(1, 0, 0);
        terrain.tiles_of(2, 1, 1);
        return terrain_ctx_loaded();
    }
    void place(int32_t x, int32_t y, int32_t z, int zone)
    {
        wheel_probe(PROBE).x() = x;
        wheel_probe(PROBE).y() = y;
        wheel_probe(PROBE).z() = z;
        wheel_probe(PROBE).zone() = zone;
    }
};

// A field's width in bytes, negative when signed; an array's times 100 plus
// its count.
template <class T>
int64_t kind(const guest::ref<T>&)
{
    return int64_t(sizeof(T)) * (std::is_signed_v<T> ? -1 : 1);
}
template <class T, size_t N>
int64_t kind(const guest::array<T, N>&)
{
    return (int64_t(sizeof(T)) * 100 + int64_t(N)) * (std::is_signed_v<T> ? -1 : 1);
}

// The terrain's guest words, the ramp tile, the zone block and the probe
// records, pinned whole: offsets from a record at 0x1000, and each field's kind.
TEST(TerrainLayout, TheTilesZonesAndProbesWhole)
{
    const rmp_tile t{0x1000};
    const grp_data g{0x1000};
    const probe_motion_block m{0x1000};
    const wheel_probe w{0x1000};
    const std::pair<int64_t, int64_t> fields[] = {
        {rmp_tile::size, 28}, {t.kind().address(), 0x1000}, {kind(t.kind()), 1},
        {t.interpolated().address(), 0x1001}, {kind(t.interpolated()), 1}, {t.zone().address(), 0x1002},
        {kind(t.zone()), -2}, {t.width().address(), 0x1004}, {t.inner_radius().address(), 0x1004},
        {kind(t.width()), -2}, {t.depth().address(), 0x1006}, {t.outer_radius().address(), 0x1006},
        {t.sine().address(), 0x1008}, {t.start_angle().address(), 0x1008}, {t.cosine().address(), 0x100a},
        {t.end_angle().address(), 0x100a}, {kind(t.end_angle()), -2}, {t.heights().address(), 0x100c},
        {kind(t.heights()), -204}, {t.origin_x().address(), 0x1014}, {t.origin_y().address(), 0x1018},
        {kind(t.origin_y()), -4}, {rmp_tile::kind_triangle, 1}, {rmp_tile::kind_ring, 2},
        {grp_data::size, 6036}, {grp_data::zones, 35}, {g.origin(2).address(), 0x1000 + 12 + 24},
        {g.origin(2).floor_height().address(), 0x1000 + 12 + 24 + 8}, {kind(g.origin(2).floor_height()), -4},
        {g.origin(2).y().address(), 0x1000 + 12 + 24 + 4}, {g.widths().address(), 0x1000 + 432},
        {kind(g.widths()), -435}, {g.depths().address(), 0x1000 + 572}, {g.sines().address(), 0x1000 + 712},
        {kind(g.sines()), -235}, {g.cosines().address(), 0x1000 + 782}, {g.rotated().address(), 0x1000 + 4562},
        {g.final_zone().address(), 0x1000 + 4597}, {g.shapes().address(), 0x1000 + 4667},
        {g.route_speeds().address(), 0x1000 + 4737}, {kind(g.route_speeds()), 1325},
        {g.first_tiles().address(), 0x1000 + 5962}, {kind(g.first_tiles()), 135},
        {g.last_tiles().address(), 0x1000 + 5997}, {g.zone_count().address(), 0x1000 + 6032},
        {kind(g.zone_count()), 1}, {m.tile().address(), 0x1000}, {kind(m.tile()), -2},
        {m.step_limit().address(), 0x1008}, {kind(m.step_limit()), -4}, {m.movement().address(), 0x100c},
        {kind(m.movement()), -403}, {wheel_probe::size, 72}, {w.on_ground().address(), 0x1000},
        {w.airborne().address(), 0x1001}, {w.on_floor().address(), 0x1003}, {w.tile_found_flag().address(), 0x1005},
        {w.on_moving_surface().address(), 0x1008}, {kind(w.on_moving_surface()), 1}, {w.tile().address(), 0x100a},
        {w.tile_found().address(), 0x100c}, {w.moving_surface().address(), 0x100e}, {w.zone().address(), 0x1010},
        {w.air_ticks().address(), 0x1012}, {w.vertical_speed().address(), 0x1014}, {kind(w.vertical_speed()), -2},
        {w.height().address(), 0x1016}, {w.floor_height().address(), 0x101c}, {w.ground().address(), 0x1024},
        {w.default_ground().address(), 0x1026}, {w.ground_ticks().address(), 0x1028},
        {w.flight_height().address(), 0x102a}, {w.gravity().address(), 0x102c}, {kind(w.gravity()), -2},
        {w.x().address(), 0x103c}, {w.y().address(), 0x1040}, {w.z().address(), 0x1044}, {kind(w.z()), -4},
        {terrain_tile_count.address(), 0x4fb174}, {kind(terrain_tile_count), -4},
        {game_event_type.address(), 0x624ec7}, {kind(game_event_type), 1},
        {TERRAIN_TILE_COUNT, 0x4fb174}, {TERRAIN_EXTRA_TILES, 0x4fb178}, {TERRAIN_TILES, 0x4fb17c},
        {TERRAIN_GRP, 0x4fca18}, {TERRAIN_ZONE_COUNT, 0x4fe1ac},
        {RMP_TILES_MAX, 225}, {g.cross_flags().address(), 0x1000 + 4632}, {kind(g.cross_flags()), 135},
        {g.ground_kinds().address(), 0x1000 + 4702}, {kind(g.ground_kinds()), 135},
        {kind(g.rotated()), 135}, {kind(g.final_zone()), 135}, {kind(g.shapes()), 135}, {kind(g.cosines()), -235},
        {kind(g.depths()), -435}, {kind(g.origin(2).x()), -4},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(GroundProbes, APointFindsTheFirstZoneWhoseFloorItStandsOn)
{
    EXPECT_EQ(grp_find_zone(TERRAIN_GRP, 10, 10, 0), -1); // no zones at all
    terrain.zone(0, {.x = 0, .y = 0, .width = 100, .depth = 100});
    terrain.zone(1, {.x = 200, .y = 0, .width = 100, .depth = 100, .shape = 1});
    terrain.zone(2, {.x = 400, .y = 0, .width = 100, .depth = 50, .shape = 2});
    terrain.zone(3, {.x = 0, .y = 1000, .width = 100, .depth = 100, .floor = 1000});
    terrain.zone(4, {.x = 0, .y = 1000, .width = 100, .depth = 100, .floor = 2000});
    terrain.zone(5, {.x = 0, .y = -500, .width = 100, .depth = 50, .sin = 4096, .cos = 0, .rotated = true});
    terrain.zone(6, {.x = 600, .y = 0, .width = 100, .depth = 100, .shape = 3});
    struct row {
        int32_t x, y, h, zone;
    };
    const std::vector<row> rows = {
        {50, 50, 0, 0},
        {205, 50, 0, 1},   // hexagon: the pointed end's middle
        {205, 5, 0, 6},    // beside the point: outside, so the last zone
        {250, 0, 0, 1},    // the hexagon's straight part
        {290, 50, 0, 1},
        {290, 5, 0, 6},
        {480, 30, 0, 2},   // triangle: under its diagonal
        {420, 30, 0, 6},
        {50, 1050, 0, 4},  // inside two zones standing on neither: the last of them
        {50, 1050, 950, 3},
        {10, -550, 0, 5},  // rotated a quarter turn
        {10, -450, 0, 6},
        {650, 50, 0, 6},   // an unknown shape holds no point
        {5000, 5000, 0, 6},
    };
    for (const row& r : rows)
        EXPECT_EQ(grp_find_zone(TERRAIN_GRP, r.x, r.y, r.h), r.zone) << r.x << "," << r.y << " at " << r.h;
}

// A zone takes a point standing up to 79 below its floor, not 80.
TEST_F(GroundProbes, AZoneTakesAPointUpTo79BelowItsFloor)
{
    terrain.zone(0, {.x = 0, .y = 0, .width = 100, .depth = 100, .floor = 1000});
    terrain.zone(1, {.x = 0, .y = 0, .width = 100, .depth = 100, .floor = 2000});
    EXPECT_EQ(grp_find_zone(TERRAIN_GRP, 50, 50, 921), 0);
    EXPECT_EQ(grp_find_zone(TERRAIN_GRP, 50, 50, 920), 1);
    EXPECT_EQ(grp_find_zone(TERRAIN_GRP, 50, 50, 1921), 0);
}

TEST_F(GroundProbes, TheHeightSearchWalksTheZonesDownInStepsOf40)
{
    const terrain_ctx ctx = stacked_zones(160);
    // 130 stands on zone 0, which has no tile; 90 on zone 1 (a step of 50 would reach zone 2).
    EXPECT_EQ(grp_ground_height(&ctx, TERRAIN_GRP, 500, 500, 130), 170);
    // A tile 120 or more above the query never counts: down to below 0, then zone 2's default.
    EXPECT_EQ(grp_ground_height(&ctx, TERRAIN_GRP, 500, 500, 0), 100);
    // A final zone ends the search with its own default height.
    terrain.zone(0, {.width = 1000, .depth = 1000, .floor = 200, .final = true});
    EXPECT_EQ(grp_ground_height(&ctx, TERRAIN_GRP, 500, 500, 130), 200);
}

// One step down is 40 exactly: from 130 the search asks at 90, which zone 1
// (floor 169) still takes within its 79; at 89 it would not.
TEST_F(GroundProbes, TheHeightSearchStepsDownBy40Exactly)
{
    const terrain_ctx ctx = stacked_zones(169);
    EXPECT_EQ(grp_ground_height(&ctx, TERRAIN_GRP, 500, 500, 130), 170);
}

TEST_F(GroundProbes, IntegerSquareRoots)
{
    const std::vector<std::pair<int32_t, int32_t>> rows = {{0, 0}, {15, 3}, {16, 4}, {-7, 0}, {0x7fffffff, 46340}};
    for (const auto& [v, r] : rows)
        EXPECT_EQ(rmp_isqrt(v), r) << v;
}

TEST_F(GroundProbes, TileHeights)
{
    kit::tile_spec rect = kit::flat_tile(0, 0, 100, 50, 0);
    rect.h[0] = 10, rect.h[1] = 110, rect.h[2] = 60, rect.h[3] = 160;
    const uint32_t tile = TERRAIN_TILES;
    struct row {
        int16_t width, depth;
        uint8_t interp;
        int16_t h2;
        int32_t x, y, height;
    };
    const std::vector<row> rows = {
        {0, 50, 1, 60, 50, 25, 10},     // no width: h0 everywhere
        {100, 0, 0, 60, 50, 25, 10},    // no depth
        {100, 50, 1, 60, 50, 25, 85},   // bilinear
        {100, 50, 0, 60, 50, 25, 35},   // h0 != h2: along the depth alone
        {100, 50, 0, 10, 50, 25, 60},   // h0 == h2: along the width alone
    };
    for (const row& r : rows) {
        kit::tile_spec s = rect;
        s.width = r.width, s.depth = r.depth, s.interp = r.interp, s.h[2] = r.h2;
        terrain.tile(0, s);
        EXPECT_EQ(rmp_height_rect(tile, r.x, r.y), r.height) << r.width << " " << r.depth << " " << int(r.interp);
    }
    // A ring sector sloping along its arc: offsets past 180 bend back by a turn.
    kit::tile_spec ring;
    ring.kind = 2; // a ring sector
    ring.width = 100, ring.depth = 200, ring.sin = 0, ring.cos = 1024;
    ring.h[1] = ring.h[3] = 1024;
    terrain.tile(0, ring);
    EXPECT_EQ(rmp_height_ring(tile, 150, 100), 100);
    EXPECT_EQ(rmp_height_ring(tile, 150, 180), 180);
    EXPECT_EQ(rmp_height_ring(tile, 150, 300), 300 - 4096);
    EXPECT_EQ(rmp_height_ring(tile, 150, -100), -100);
}

TEST_F(GroundProbes, OfTwoEqualTilesTheLaterIsRecorded)
{
    terrain.zone(0, {.width = 1000, .depth = 1000});
    terrain.tile(0, kit::flat_tile(0, 0, 1000, 1000, 20));
    terrain.tile(1, kit::flat_tile(0, 0, 1000, 1000, 20));
    terrain.tile(2, kit::flat_tile(0, 0, 1000, 1000, 10));
    terrain.tiles_of(0, 0, 2);
    place(500, 500, 20, 0);
    const terrain_ctx ctx = terrain_ctx_loaded();
    EXPECT_EQ(rmp_probe_update(&ctx, MOTION, PROBE), 1);
    EXPECT_EQ(wheel_probe(PROBE).tile_found().get(), 1);
    EXPECT_EQ(wheel_probe(PROBE).ground().get(), 20);
    // The next frames, through the guest entry: on the same tile, then come over from the level tile 0.
    const uint32_t w[2] = {MOTION, PROBE};
    bind({rt_bind_physics});
    EXPECT_EQ(rt_call(0x42b1f0, w, 2), 1u);
    EXPECT_EQ(wheel_probe(PROBE).tile().get(), 1);
    wheel_probe(PROBE).tile() = 0;
    EXPECT_EQ(rt_call(0x42b1f0, w, 2), 1u);
    EXPECT_EQ(wheel_probe(PROBE).tile().get(), 1);
    EXPECT_EQ(wheel_probe(PROBE).airborne().get(), 0) << "level tiles of one height: no take-off";
}

// A rectangular tile holds the points on all four of its edges and none past them: a tile at 50 from (100, 200),
// 300 wide and 200 deep, over a floor tile at 10.
TEST_F(GroundProbes, ARectangularTileHoldsItsEdgesAndNothingPast)
{
    const struct {
        int32_t x, y;
        int16_t ground;
    } cases[] = {{100, 200, 50}, {400, 300, 50}, {250, 400, 50}, {400, 400, 50}, {401, 300, 10},
                 {250, 401, 10}, {99, 300, 10},  {250, 199, 10}};
    for (const auto& k : cases) {
        terrain.zone(0, {.width = 1000, .depth = 1000});
        terrain.tile(0, kit::flat_tile(0, 0, 1000, 1000, 10));
        terrain.tile(1, kit::flat_tile(100, 200, 300, 200, 50));
        terrain.tiles_of(0, 0, 1);
        place(k.x, k.y, 20, 0);
        wheel_probe(PROBE).tile_found_flag() = 0;
        const terrain_ctx ctx = terrain_ctx_loaded();
        rmp_probe_update(&ctx, MOTION, PROBE);
        EXPECT_EQ(wheel_probe(PROBE).ground().get(), k.ground) << k.x << " " << k.y;
    }
}

// A tile 120 or more above the wheel (the step limit) is taken only when the
// wheel came up onto it this frame, or when it is the car's current tile.
TEST_F(GroundProbes, ATileFarAboveIsClimbedOnlyFromBelowOrWhenItIsTheCurrentOne)
{
    const struct {
        const char* name;
        int16_t high;    // the high tile's height; the wheel stands at 20
        int32_t rise;    // the wheel's movement up this frame
        int16_t current; // the car's current tile
        int16_t ground;
    } cases[] = {
        {"119 above", 139, 0, -1, 139},          {"120 above", 140, 0, -1, 10},
        {"180 above", 200, 0, -1, 10},           {"180 above, the current tile", 200, 0, 1, 200},
        {"180 above, another current tile", 200, 0, 0, 10},
        {"came from 110 below it", 200, -70, -1, 200}, {"came from 120 below it", 200, -60, -1, 10},
    };
    for (const auto& k : cases) {
        terrain.zone(0, {.width = 1000, .depth = 1000});
        terrain.tile(0, kit::flat_tile(0, 0, 1000, 1000, 10));
        terrain.tile(1, kit::flat_tile(0, 0, 1000, 1000, k.high));
        terrain.tiles_of(0, 0, 1);
        place(500, 500, 20, 0);
        wheel_probe(PROBE).tile_found_flag() = 0;
        probe_motion_block(MOTION).movement()[2] = k.rise;
        probe_motion_block(MOTION).tile() = k.current;
        const terrain_ctx ctx = terrain_ctx_loaded();
        rmp_probe_update(&ctx, MOTION, PROBE);
        EXPECT_EQ(wheel_probe(PROBE).ground().get(), k.ground) << k.name;
    }
}

// On a slope the far-above test looks at the tile where the wheel stood before this frame's move, along both
// axes: a tile rising by 1 a unit of y from 100, the wheel at y = 500 and z = 20.
TEST_F(GroundProbes, AFarSlopeIsClimbedByWhereTheWheelCameFrom)
{
    const struct {
        int32_t mx, my;
        int16_t ground;
    } cases[] = {{0, 0, 10}, {0, 460, 10}, {0, 461, 600}, {0, 480, 600}, {480, 0, 10}};
    for (const auto& k : cases) {
        terrain.zone(0, {.width = 1000, .depth = 1000});
        terrain.tile(0, kit::flat_tile(0, 0, 1000, 1000, 10));
        kit::tile_spec slope = kit::flat_tile(0, 0, 1000, 1000, 100);
        slope.h[2] = slope.h[3] = 1100;
        terrain.tile(1, slope);
        terrain.tiles_of(0, 0, 1);
        place(500, 500, 20, 0);
        wheel_probe(PROBE).tile_found_flag() = 0;
        probe_motion_block(MOTION).movement()[0] = k.mx;
        probe_motion_block(MOTION).movement()[1] = k.my;
        probe_motion_block(MOTION).movement()[2] = 0;
        const terrain_ctx ctx = terrain_ctx_loaded();
        rmp_probe_update(&ctx, MOTION, PROBE);
        EXPECT_EQ(wheel_probe(PROBE).ground().get(), k.ground) << k.mx << " " << k.my;
    }
}

// In the track vehicles' zone a wheel on neither moving surface is off them, whatever it was before.
TEST_F(GroundProbes, AWheelOffBothMovingSurfacesIsOffThem)
{
    terrain.zone(4, {.width = 1000, .depth = 1000});
    terrain.tile(0, kit::flat_tile(2000, 2000, 100, 100, 0));
    terrain.tile(1, kit::flat_tile(2000, 2000, 100, 100, 0));
    terrain.event_type(8);
    place(500, 500, 0, 4);
    wheel_probe(PROBE).on_moving_surface() = 1;
    const terrain_ctx ctx = terrain_ctx_loaded();
    rmp_probe_update(&ctx, MOTION, PROBE);
    EXPECT_EQ(wheel_probe(PROBE).on_moving_surface().get(), 0);
}

TEST_F(GroundProbes, ALandingProbeWithGroundBelowFallsAtThirtyTwoUnitsATick)
{
    terrain.zone(0, {.width = 1000, .depth = 1000});
    terrain.tile(0, kit::flat_tile(0, 0, 1000, 1000, 0));
    terrain.tiles_of(0, 0, 0);
    place(500, 500, 60, 0);
    kx5_set_frame_ticks60(2);
    const terrain_ctx ctx = terrain_ctx_loaded();
    EXPECT_EQ(rmp_probe_update(&ctx, MOTION, PROBE), 1);
    EXPECT_EQ(wheel_probe(PROBE).airborne().get(), 1);
    EXPECT_EQ(wheel_probe(PROBE).vertical_speed().get(), -16);
    EXPECT_EQ(wheel_probe(PROBE).flight_height().get(), 60);
    EXPECT_EQ(wheel_probe(PROBE).height().get(), 60);
}

TEST_F(GroundProbes, AProbeMayDipTenUnitsIntoTheGroundEarlyInItsFlight)
{
    struct row {
        int16_t air, height;
        bool airborne;
        int16_t height_after;
    };
    const std::vector<row> rows = {
        {3, 95, true, 94},   // gravity -1: one unit down, still above 90
        {9, 95, false, 100}, // past 8 air ticks it lands on the ground
        {3, 88, false, 100},
    };
    for (const row& r : rows) {
        wheel_probe(PROBE).airborne() = 1;
        wheel_probe(PROBE).on_ground() = 1;
        wheel_probe(PROBE).air_ticks() = r.air;
        wheel_probe(PROBE).vertical_speed() = 0;
        wheel_probe(PROBE).ground() = 100;
        wheel_probe(PROBE).height() = r.height;
        rmp_probe_integrate(PROBE, true);
        EXPECT_EQ(wheel_probe(PROBE).airborne().get() != 0, r.airborne) << r.air << " " << r.height;
        EXPECT_EQ(wheel_probe(PROBE).height().get(), r.height_after) << r.air << " " << r.height;
    }
}

TEST_F(GroundProbes, MovingSurfacesCountOnlyInEventType8)
{
    terrain.zone(4, {.width = 1000, .depth = 1000});
    terrain.tile(0, kit::flat_tile(0, 0, 1000, 1000, 0));
    terrain.tile(1, kit::flat_tile(0, 0, 1000, 1000, 0));
    for (uint8_t event : {7, 8}) {
        terrain.event_type(event);
        place(500, 500, 0, 4);
        wheel_probe(PROBE).on_ground() = 0;
        wheel_probe(PROBE).on_moving_surface() = 1;
        const terrain_ctx ctx = terrain_ctx_loaded();
        EXPECT_EQ(rmp_probe_update(&ctx, MOTION, PROBE), event == 8) << int(event);
        EXPECT_EQ(wheel_probe(PROBE).on_moving_surface().get(), event == 8) << int(event);
        if (event == 8) {
            EXPECT_EQ(wheel_probe(PROBE).moving_surface().get(), 0); // the last tile
        }
    }
    EXPECT_EQ(rmp_extra_tiles(8, 3), 0);
    EXPECT_EQ(rmp_extra_tiles(8, 18), 2);
    EXPECT_EQ(rmp_extra_tiles(8, -1), 0);
}

TEST_F(GroundProbes, TheVerticalSpeedScalesDownOnlyBelowHalfTheReference)
{
    struct row {
        int32_t speed, reference;
        int16_t vspeed;
    };
    const std::vector<row> rows = {{0, 0, 320}, {0, 1, 320}, {50, 200, 160}, {100, 200, 320}};
    for (const row& r : rows) {
        wheel_probe(PROBE).on_ground() = 1;
        wheel_probe(PROBE).airborne() = 0;
        wheel_probe(PROBE).on_floor() = 1; // no clamp by speed
        wheel_probe(PROBE).ground() = 10;
        wheel_probe(PROBE).height() = 0;
        rmp_probe_finish(r.speed, r.reference, PROBE, true);
        EXPECT_EQ(wheel_probe(PROBE).vertical_speed().get(), r.vspeed) << r.speed << " " << r.reference;
        EXPECT_EQ(wheel_probe(PROBE).height().get(), 10);
    }
}

TEST_F(GroundProbes, TheGuestEntriesTakeTheGamesWords)
{
    bind({rt_bind_physics});
    terrain.zone(0, {.width = 1000, .depth = 1000, .floor = 30});
    terrain.zone(1, {.x = 2000, .width = 1000, .depth = 1000, .floor = 60});
    const uint32_t at[3] = {2500, 500, 100};
    EXPECT_EQ(uint32_t(rt_call(0x42cba8, at, 3)), 1u);
    g_put32(0x700200, 2500), g_put32(0x700204, 500), g_put32(0x700208, 100);
    const uint32_t point = 0x700200;
    g_put16(GAME_TICKS60, 1);
    EXPECT_EQ(uint32_t(rt_call(0x42c2d4, &point, 1)), 60u);
    terrain.zone(2, {.x = 2000, .y = 2000, .width = 1000, .depth = 1000, .floor = 90}); // beyond zone 1 in y
    terrain.zone(3, {.x = 5000, .width = 1000, .depth = 1000, .floor = 120}); // the last, for a point in none
    g_put32(0x700204, 2500);
    EXPECT_EQ(uint32_t(rt_call(0x42c2d4, &point, 1)), 90u);
    g_put16(0x624ec7, 8); // the set-up block's event type
    const uint32_t zone = 5;
    EXPECT_EQ(uint32_t(rt_call(0x45c2b4, &zone, 1)), 2u);
    // The tile test takes the tile's index from its third word (tile 0 is empty).
    terrain.tile(2, kit::flat_tile(0, 0, 1000, 1000, 40));
    place(500, 500, 40, 0);
    const uint32_t tile_words[3] = {MOTION, PROBE, 2};
    EXPECT_EQ(uint32_t(rt_call(0x42b9a8, tile_words, 3)), 1u);
    EXPECT_EQ(wheel_probe(PROBE).tile_found().get(), 2);
    EXPECT_EQ(wheel_probe(PROBE).ground().get(), 40);
    // The finish's fourth word and the integration's second say whether the
    // wheel is supported: a rolling wheel without support leaves the ground.
    for (const uint32_t supported : {1u, 0u}) {
        const std::pair<uint32_t, std::vector<uint32_t>> entries[] = {{0x42b8a4, {0, 0, PROBE, supported}},
                                                                      {0x42c17c, {PROBE, supported}}};
        for (const auto& [entry, words] : entries) {
            wheel_probe(PROBE).airborne() = 0;
            wheel_probe(PROBE).on_ground() = 1;
            wheel_probe(PROBE).on_floor() = 1;
            wheel_probe(PROBE).ground() = 100;
            wheel_probe(PROBE).height() = 90;
            rt_call(entry, words.data(), int(words.size()));
            EXPECT_EQ(wheel_probe(PROBE).on_ground().get(), supported) << std::hex << entry;
            EXPECT_EQ(wheel_probe(PROBE).height().get(), supported ? 100 : 0) << std::hex << entry;
        }
    }
}

} // namespace
} // namespace ground_probes_test
