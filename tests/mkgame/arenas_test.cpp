// The synthetic game's eleven arenas, read back as the game reads them: each
// level's terrain loaders through their guest entries (the engine's path and
// load calls answered from the generated folder's files), then the ground
// probes, the route nodes and the start points over what they loaded; each
// level's model and pages through the model and page readers.
#include "game/cars/spawn.h"
#include "game/combat/route_nodes.h"
#include "game/engine/texture_page_files.h"
#include "game/render/models.h"
#include "game/terrain/arena_files.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/model_collide.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/game.h"
#include "mkgame/game_folder.h"
#include "mkgame/level_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

void rt_bind_world();
void rt_bind_combat_pts();

namespace arenas_test {
namespace {

constexpr uint32_t SCRATCH = 0x1200000;

// What each level loads, as the arena set-up's table gives it: the PTS, GRP
// and RMP loaders' guest entries, and the presets' counts of that arena.
struct level_row {
    int level;
    const char* stem;
    uint32_t pts, grp, rmp;
    int nodes, starts, tiles, extra, zones;
};
const level_row LEVELS[] = {
    {1, "FWY", 0x43be70, 0x43b940, 0x43b4c0, 79, 10, 128, 0, 19},
    {2, "DISH", 0x43bffc, 0x43b9a0, 0x43b528, 33, 10, 56, 0, 12},
    {3, "PARIS", 0x43c470, 0x43bac0, 0x43b660, 118, 11, 67, 0, 22},
    {4, "LAVA", 0x43c2d0, 0x43ba60, 0x43b5f8, 94, 11, 206, 0, 23},
    {5, "ROOF", 0x43c734, 0x43bb80, 0x43b730, 101, 10, 26, 0, 24},
    {6, "ICE", 0x43c1c4, 0x43ba00, 0x43b590, 79, 15, 141, 0, 35},
    {7, "DEN", 0x43c8f8, 0x43bbe0, 0x43b798, 58, 15, 8, 0, 7},
    {8, "HKONG", 0x43c634, 0x43bb20, 0x43b6c8, 140, 14, 200, 2, 25},
    {9, "DEN", 0x43c8f8, 0x43bbe0, 0x43b798, 58, 15, 8, 0, 7},
    {10, "SWAMP", 0x43c9dc, 0x43bc40, 0x43b800, 8, 8, 50, 0, 2},
    {11, "CYB", 0x43cb48, 0x43bc9c, 0x43b868, 10, 10, 46, 0, 2},
    {12, "SROOF", 0x43ccc0, 0x43bcf8, 0x43b8d0, 9, 9, 10, 0, 14},
};

using mkgame_test::folder;
using mkgame_test::level_model;

struct Arenas : kit::guest_process {
    kit::call_log log;
    std::vector<std::string> missing;
    Arenas()
    {
        bind({rt_bind_world, rt_bind_combat_pts});
        mkgame_test::load_files_from(log, [this](const std::string& path) -> const std::vector<uint8_t>* {
            const auto f = folder().find(path);
            if (f == folder().end()) {
                missing.push_back(path);
                return nullptr;
            }
            return &f->second;
        });
        g_wr32(TERRAIN_SCRATCH_WORD, SCRATCH);
    }
    void load(const level_row& l)
    {
        g_fill(TERRAIN_TILES, 0xee, RMP_BYTES + GRP_BYTES);
        g_fill(ROUTE_NODES, 0xee, PTS_NODES_BYTES);
        for (uint32_t entry : {l.pts, l.grp, l.rmp})
            rt_call(entry, nullptr, 0);
    }
    uint32_t node(int n) const { return ROUTE_NODES + ROUTE_NODE_SIZE * uint32_t(n); }
};

// Every level's three files are there and fill the tables whole: the counts
// the presets give, a zone-count byte in the file that the zone lookup can
// use, every zone's tiles within the tile count, and the moving surfaces past
// every zone's run.
TEST_F(Arenas, EveryLevelLoadsItsArenasThreeFilesWithThePresetsCounts)
{
    for (const level_row& l : LEVELS) {
        SCOPED_TRACE(l.level);
        load(l);
        EXPECT_TRUE(missing.empty()) << missing.front();
        EXPECT_EQ(int32_t(g_rd32(TERRAIN_TILE_COUNT)), l.tiles);
        EXPECT_EQ(int32_t(g_rd32(TERRAIN_EXTRA_TILES)), l.extra);
        EXPECT_EQ(int32_t(g_rd32(TERRAIN_ZONE_COUNT)), l.zones);
        EXPECT_EQ(int32_t(g_rd32(ROUTE_NODE_COUNT)), l.nodes);
        EXPECT_EQ(g_rd8(SPAWN_TABLE + 45), l.starts);
        // The file's own zone count: the preset's, but FWY's one zone.
        const int zones = g_rd8(TERRAIN_GRP + 6032);
        EXPECT_EQ(zones, l.level == 1 ? 1 : l.zones);
        int tiles_in_zones = 0;
        for (int z = 0; z < zones; z++) {
            const int first = g_rd8(TERRAIN_GRP + 5962 + uint32_t(z)), last = g_rd8(TERRAIN_GRP + 5997 + uint32_t(z));
            EXPECT_EQ(g_rd8(TERRAIN_GRP + 4667 + uint32_t(z)), l.level == 6 ? 1 : 0) << z; // a rectangle; ICE's hexagons
            if (last < first)
                continue;
            EXPECT_EQ(first, tiles_in_zones) << z; // the runs follow each other
            EXPECT_LT(last, l.tiles - l.extra) << z;
            for (int t = first; t <= last; t++)
                EXPECT_EQ(int16_t(g_rd16(TERRAIN_TILES + 28 * uint32_t(t) + 2)), z) << t;
            tiles_in_zones += last - first + 1;
        }
        EXPECT_EQ(tiles_in_zones, l.level == 1 ? 2 : l.tiles - l.extra);
        // No tile lies past the count.
        for (int t = l.level == 1 ? 2 : l.tiles; t < 225; t++)
            EXPECT_EQ(g_rd32(TERRAIN_TILES + 28 * uint32_t(t) + 4), 0u) << t;
    }
}

// Every route node lies in the zone it names and on the floor, links both
// ways to nodes of the arena, and every start point is one of them.
TEST_F(Arenas, EveryRouteNodeLiesInItsZoneAndLinksWithinTheArena)
{
    terrain_ctx ctx = terrain_ctx_loaded();
    for (const level_row& l : LEVELS) {
        SCOPED_TRACE(l.level);
        load(l);
        for (int n = 0; n < l.nodes; n++) {
            const uint32_t at = node(n);
            const int32_t x = int32_t(g_rd32(at)), y = int32_t(g_rd32(at + 4));
            EXPECT_EQ(grp_find_zone(TERRAIN_GRP, x, y, int16_t(g_rd16(at + 8))), g_rd8(at + 23)) << n;
            const int links = int8_t(g_rd8(at + 22));
            ASSERT_EQ(links, 2) << n;
            for (int k = 0; k < links; k++) {
                const int16_t to = int16_t(g_rd16(at + 10 + 2 * uint32_t(k)));
                ASSERT_TRUE(to >= 0 && to < l.nodes) << n;
                // The node it leads to leads back.
                const uint32_t back = node(to);
                EXPECT_TRUE(int16_t(g_rd16(back + 10)) == n || int16_t(g_rd16(back + 12)) == n) << n;
            }
        }
        for (int s = 0; s < l.starts; s++)
            EXPECT_LT(int16_t(g_rd16(SPAWN_TABLE + 2 * uint32_t(s))), l.nodes) << s;
        (void)ctx;
    }
}

// The ground the probes find: every arena's floor at its height (0, ICE's
// 4800, ROOF's and SROOF's 6400) in each of its zones, and in every arena but
// FWY each zone's raised plate the arena's raised height above it (the plate
// in the zone's middle fifth), DISH's bowls, and LAVA's zones where no route
// node lies burning (ground kind 2).
TEST_F(Arenas, TheProbesFindTheFloorThePlatesAndLavasBurningZones)
{
    terrain_ctx ctx = terrain_ctx_loaded();
    const struct {
        int level, x0, y0, side, raised, floor;
    } arenas[] = {{2, 0, 0, 6000, 150, 0},       {3, -5000, -10000, 10000, 150, 0}, {4, 0, 0, 8000, 200, 0},
                  {5, 13000, 16000, 7000, 250, 6400}, {6, 0, 0, 9000, 120, 4800},       {7, 0, -4500, 9000, 150, 0},
                  {8, -12000, -12000, 24000, 200, 0}, {10, 0, 0, 6000, 100, 0},      {11, 0, 0, 6000, 150, 0},
                  {12, 0, 0, 5000, 250, 6400}};
    for (const auto& a : arenas) {
        SCOPED_TRACE(a.level);
        load(LEVELS[a.level - 1]);
        const int zones = g_rd8(TERRAIN_GRP + 6032);
        int plates = 0;
        for (int z = 0; z < zones; z++) {
            const int32_t x = int32_t(g_rd32(TERRAIN_GRP + 12 + 12 * uint32_t(z)));
            const int32_t y = int32_t(g_rd32(TERRAIN_GRP + 16 + 12 * uint32_t(z)));
            const int32_t w = int32_t(g_rd32(TERRAIN_GRP + 432 + 4 * uint32_t(z)));
            const int32_t d = int32_t(g_rd32(TERRAIN_GRP + 572 + 4 * uint32_t(z)));
            EXPECT_TRUE(x >= a.x0 && y >= a.y0 && x + w <= a.x0 + a.side && y + d <= a.y0 + a.side) << z;
            // A point clear of the zone's tiles, inside a hexagon too.
            EXPECT_EQ(grp_find_zone(TERRAIN_GRP, x + w * 6 / 10, y + d * 9 / 10, a.floor), z);
            EXPECT_EQ(grp_ground_height(&ctx, TERRAIN_GRP, x + w * 6 / 10, y + d * 9 / 10, a.floor + 400), a.floor) << z;
            const int first = g_rd8(TERRAIN_GRP + 5962 + uint32_t(z)), last = g_rd8(TERRAIN_GRP + 5997 + uint32_t(z));
            if (last > first) {
                EXPECT_EQ(grp_ground_height(&ctx, TERRAIN_GRP, x + w / 2, y + d / 2, a.floor + 400),
                          a.floor + a.raised)
                    << z;
                plates++;
            }
            // DISH's bowls: round a point a quarter across the zone, rising
            // toward their rim (3/20 of the zone's shorter side away).
            if (a.level == 2 && last >= first) {
                const int32_t rim = std::min(w, d) * 3 / 20;
                const int32_t inner = grp_ground_height(&ctx, TERRAIN_GRP, x + w / 4 + rim / 4, y + d / 2, 400);
                const int32_t outer = grp_ground_height(&ctx, TERRAIN_GRP, x + w / 4 + rim * 3 / 4, y + d / 2, 400);
                EXPECT_TRUE(inner > 0 && inner < outer && outer < a.raised) << z << ": " << inner << ", " << outer;
            }
        }
        // SROOF's ten tiles in fourteen zones leave each zone one ramp at most.
        EXPECT_EQ(plates > 0, a.level != 12);
        // Ground kinds: LAVA's eight zones off the ring (four corners, four in
        // the middle) burn, no other arena's ground does.
        int burning = 0;
        for (int z = 0; z < zones; z++)
            burning += g_rd8(TERRAIN_GRP + 4702 + uint32_t(z)) == 2;
        EXPECT_EQ(burning, a.level == 4 ? 8 : 0);
    }
}

// ICE's zones are its floor sections: hexagons pointed at both ends of x,
// 2240 wide and 1200 deep, five columns of seven 1680 apart, numbered up
// column 0, down column 1 and so on, odd columns half a section higher, all
// 4800 up. Its first start points lie on the sections that fall first
// (column 0), the node its drivers flee to on one that never falls.
TEST_F(Arenas, IcesZonesAreTheSectionsHexagonGrid)
{
    terrain_ctx ctx = terrain_ctx_loaded();
    load(LEVELS[5]);
    const struct {
        int zone;
        int32_t x, y;
    } zones[] = {{0, 20, 0},     {6, 20, 7200},   {7, 1700, 7800}, {13, 1700, 600},
                 {14, 3380, 0},  {29, 6740, 1200}, {34, 6740, 7200}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        const uint32_t at = uint32_t(z.zone);
        EXPECT_EQ(int32_t(g_rd32(TERRAIN_GRP + 12 + 12 * at)), z.x);
        EXPECT_EQ(int32_t(g_rd32(TERRAIN_GRP + 16 + 12 * at)), z.y);
        EXPECT_EQ(int32_t(g_rd32(TERRAIN_GRP + 20 + 12 * at)), 4800);
        EXPECT_EQ(int32_t(g_rd32(TERRAIN_GRP + 432 + 4 * at)), 2240);
        EXPECT_EQ(int32_t(g_rd32(TERRAIN_GRP + 572 + 4 * at)), 1200);
        EXPECT_EQ(g_rd8(TERRAIN_GRP + 4667 + at), 1);
        // Its pointed end holds the point on its middle line, not one near its corner.
        EXPECT_EQ(grp_find_zone(TERRAIN_GRP, z.x + 20, z.y + 600, 4800), z.zone);
        EXPECT_NE(grp_find_zone(TERRAIN_GRP, z.x + 20, z.y + 60, 4800), z.zone);
        EXPECT_EQ(grp_ground_height(&ctx, TERRAIN_GRP, z.x + 1344, z.y + 1080, 5200), 4800);
    }
    const struct {
        int node, zone;
    } nodes[] = {{65, 1}, {63, 1}, {61, 2}, {8, 30}};
    for (const auto& n : nodes) {
        EXPECT_EQ(g_rd8(node(n.node) + 23), n.zone) << n.node;
        EXPECT_EQ(int16_t(g_rd16(node(n.node) + 8)), 4800) << n.node;
    }
}

// Every corner the level's model draws, as the polygons name their vertices.
std::vector<std::array<int16_t, 3>> drawn_corners(const std::vector<uint8_t>& file)
{
    dpc_header h;
    EXPECT_EQ(dpc_read_header(file.data(), file.size(), &h), 0);
    struct walk {
        size_t length;
        std::vector<std::array<int16_t, 3>> corners;
    } w{file.size(), {}};
    const auto each = [](void* user, const uint8_t* data, const dpc_mesh_info* m) {
        auto& o = *static_cast<walk*>(user);
        uint32_t at = m->polys;
        for (uint32_t i = 0; i < m->poly_count && m->verts < o.length; i++) {
            dpc_decoded_poly d;
            if (dpc_poly_decode(data, o.length, at, &d) != 0)
                return;
            for (int k = 0; k < (d.corner_kind == 4 ? 4 : 3); k++) {
                const size_t v = m->verts + 8 * size_t(d.corners[k]);
                if (v + 6 <= o.length)
                    o.corners.push_back({int16_t(data[v] | data[v + 1] << 8), int16_t(data[v + 2] | data[v + 3] << 8),
                                         int16_t(data[v + 4] | data[v + 5] << 8)});
            }
            at += 4 * uint32_t(data[at + 2]);
        }
    };
    EXPECT_GT(dpc_for_each_mesh(file.data(), file.size(), h.link_base, each, &w), 0);
    return w.corners;
}

// Each zone's raised plate is drawn where the probes find it: its four top
// corners at the raised height and its sides down to the floor (ROOF's 6400 up).
TEST_F(Arenas, EveryZonesPlateIsDrawnWhereItsTileIs)
{
    for (int level : {2, 3, 4, 5, 7, 8, 10, 11}) {
        SCOPED_TRACE(level);
        load(LEVELS[level - 1]);
        const std::vector<std::array<int16_t, 3>> corners =
            drawn_corners(folder().at("LEVELS\\L" + std::to_string(level) + ".DPC"));
        auto drawn = [&](int32_t x, int32_t y, int32_t z) {
            return std::find(corners.begin(), corners.end(), std::array<int16_t, 3>{int16_t(x), int16_t(y), int16_t(z)}) !=
                   corners.end();
        };
        int plates = 0;
        for (int z = 0; z < g_rd8(TERRAIN_GRP + 6032); z++) {
            const int first = g_rd8(TERRAIN_GRP + 5962 + uint32_t(z)), last = g_rd8(TERRAIN_GRP + 5997 + uint32_t(z));
            if (last <= first)
                continue;
            const uint32_t t = TERRAIN_TILES + 28 * uint32_t(first + 1);
            const int32_t x = int32_t(g_rd32(t + 20)), y = int32_t(g_rd32(t + 24));
            const int32_t w = int16_t(g_rd16(t + 4)), d = int16_t(g_rd16(t + 6)), h = int16_t(g_rd16(t + 12));
            EXPECT_TRUE(drawn(x, y, h) && drawn(x + w, y, h) && drawn(x + w, y + d, h) && drawn(x, y + d, h)) << z;
            const int32_t floor = level == 5 ? 6400 : 0; // ROOF's roofs
            EXPECT_TRUE(drawn(x + w, y, floor) && drawn(x, y + d, floor)) << z;
            plates++;
        }
        EXPECT_GT(plates, 0);
    }
}

// HKONG's track vehicles: its model's last roots are the two vehicles
// (targets 506 and 507), each a group of its body and a box that a point
// 200 ahead of its middle or 110 to its side just misses; its last two
// tiles are the moving surfaces the vehicles pose, 208 x 480; start point 11
// stands on vehicle 0's first straight in zone 10, which has moving surfaces.
TEST_F(Arenas, HkongsTrackVehiclesAndTheirMovingSurfaces)
{
    load(LEVELS[7]);
    for (uint32_t t : {198u, 199u}) {
        const uint32_t at = TERRAIN_TILES + 28 * t;
        EXPECT_EQ(g_rd8(at), 0) << t;
        EXPECT_EQ(g_rd8(at + 1), 1) << t;
        EXPECT_EQ(int16_t(g_rd16(at + 4)), 208) << t;
        EXPECT_EQ(int16_t(g_rd16(at + 6)), 480) << t;
    }
    EXPECT_EQ(int32_t(g_rd32(node(11))), -11584);
    EXPECT_EQ(int32_t(g_rd32(node(11) + 4)), -1800);
    EXPECT_EQ(g_rd8(node(11) + 23), 10);

    level_model m(8);
    ASSERT_TRUE(m.read);
    int found[2] = {};
    for (uint32_t n : m.roots) {
        if (n >= m.file.size())
            continue;
        const uint16_t id = m.half(n + 2);
        if (id != 506 && id != 507)
            continue;
        SCOPED_TRACE(id);
        found[id - 506]++;
        EXPECT_EQ(m.file[n], 1) << "a group";
        const int32_t points[4][3] = {{0, 190, 20}, {100, -190, 130}, {0, 210, 20}, {120, 0, 20}};
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(m.collide(n, points[p]).inside, p < 2 ? 1 : 0) << p;
    }
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 1);
}

// Every start point the game's presets give has a weapon pickup (401) on
// its one side and a repair (403) on the other: level 1's on the nodes beside
// it, the other levels' 0.3 of the way to those nodes; two for every start
// point and no more. The pickups are the model's roots after the world root.
TEST_F(Arenas, EveryStartPointHasAPickupOfEachKindBesideIt)
{
    for (const level_row& l : LEVELS) {
        SCOPED_TRACE(l.level);
        load(l);
        level_model m(l.level);
        ASSERT_TRUE(m.read);
        struct pickup {
            int32_t x, y;
            uint16_t kind;
        };
        std::vector<pickup> pickups;
        for (size_t k = 1; k < m.roots.size(); k++) {
            const uint32_t node = m.roots[k];
            if (m.file[node] != 4 || m.file[node + 18] != 1) // an offset with one child
                continue;
            const uint16_t id = m.half(m.word(node + 20) - level_model::BASE + 2);
            if (id == 401 || id == 403)
                pickups.push_back({int32_t(m.word(node + 4)), int32_t(m.word(node + 8)), id});
        }
        EXPECT_EQ(int(pickups.size()), 2 * l.starts);
        for (int s = 0; s < l.starts; s++) {
            const int16_t n = int16_t(g_rd16(SPAWN_TABLE + 2 * uint32_t(s)));
            const int32_t x = int32_t(g_rd32(node(n))), y = int32_t(g_rd32(node(n) + 4));
            const int32_t nx = int32_t(g_rd32(node((n + 1) % l.nodes))), ny = int32_t(g_rd32(node((n + 1) % l.nodes) + 4));
            const double chord = std::hypot(nx - x, ny - y), reach = chord * (l.level == 1 ? 1.1 : 0.5);
            for (uint16_t kind : {401, 403}) {
                bool near = false;
                for (const pickup& p : pickups)
                    near = near || (p.kind == kind && std::hypot(p.x - x, p.y - y) < reach);
                EXPECT_TRUE(near) << "start " << s << " kind " << kind;
            }
        }
    }
}

// Every level's model and pages read whole: the model's header and
// relocation, its world root (object 1) first, a point past each edge of
// the floor striking a wall and the floor's middle striking nothing; the
// page container registers its four pages.
TEST(ArenaLevels, EveryLevelsModelHoldsItsWorldWalledRoundItsFloor)
{
    // Each level's floor: its lower corner and its side.
    const int32_t floors[12][3] = {{0, 0, 8000},      {0, 0, 6000},      {-5000, -10000, 10000},
                                   {0, 0, 8000},      {13000, 16000, 7000}, {0, 0, 9000},
                                   {0, -4500, 9000},  {-12000, -12000, 24000}, {0, -4500, 9000},
                                   {0, 0, 6000},      {0, 0, 6000},      {0, 0, 5000}};
    for (int level = 1; level <= 12; level++) {
        SCOPED_TRACE(level);
        const std::string stem = "LEVELS\\L" + std::to_string(level);
        ASSERT_TRUE(folder().count(stem + ".DPC") && folder().count(stem + ".TPC"));
        level_model m(level);
        ASSERT_TRUE(m.read);
        ASSERT_FALSE(m.roots.empty());
        const uint32_t world = m.roots[0];
        EXPECT_EQ(m.half(world + 2), 1);
        const int32_t x0 = floors[level - 1][0], y0 = floors[level - 1][1], s = floors[level - 1][2];
        const int32_t mx = x0 + s / 2, my = y0 + s / 2;
        const int32_t points[5][3] = {
            {x0 - 10, my, 20}, {x0 + s + 10, my, 20}, {mx, y0 - 10, 20}, {mx, y0 + s + 10, 20}, {mx, my - 700, 400}};
        for (int p = 0; p < 5; p++) {
            const collide_result r = m.collide(world, points[p]);
            EXPECT_EQ(r.inside, p < 4 ? 1 : 0) << p;
            if (p < 4)
                EXPECT_EQ(r.attr_a, 1) << p;
        }
        std::vector<uint8_t> pages = folder().at(stem + ".TPC");
        auto t = std::make_unique<tpc_table>();
        *t = {};
        EXPECT_EQ(tpc_register(*t, pages.data(), pages.size(), 0x1200000, 0, 1), 0);
        EXPECT_EQ(t->entry[3][TPE_WIDTH], 256u);
    }
}

} // namespace
} // namespace arenas_test
