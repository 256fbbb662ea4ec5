// The synthetic game's round: its terrain, car statistics, world tables and
// the computer cars' start sets, read back with the program's own readers.
#include "game/cars/type_stats.h"
#include "game/combat/world_tables.h"
#include "game/engine/texture_page_files.h"
#include "game/match/car_sounds.h"
#include "game/render/models.h"
#include "game/render/sprites.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/model_collide.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/pe.h"
#include "host/runtime/store_replay.h"
#include "kit/host.h"
#include "mkgame/game.h"
#include "mkgame/game_round.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

void rt_bind_gameplay();
void rt_bind_gameplay2();
void rt_bind_combat_fx();
void rt_bind_world();
void rt_bind_engine_sprite();

namespace round_test {
namespace {

struct image {
    std::vector<uint8_t> bytes = mkgame::game_exe().build();
    pe_image pe{};
    image() { EXPECT_EQ(pe_open(&pe, bytes.data(), bytes.size()), 0); }
};

struct ArenaTerrain : kit::guest_process {
    ArenaTerrain()
    {
        const std::vector<uint8_t> rmp = mkgame::arena_rmp(), grp = mkgame::arena_grp();
        EXPECT_EQ(rmp.size(), 6300u);
        EXPECT_EQ(grp.size(), 6036u);
        for (size_t i = 0; i < rmp.size(); i++)
            g_wr8(TERRAIN_TILES + uint32_t(i), rmp[i]);
        for (size_t i = 0; i < 6036; i++)
            g_wr8(TERRAIN_GRP + uint32_t(i), grp[i]);
        g_wr32(TERRAIN_TILE_COUNT, 128);
    }
};

// The whole floor is one zone at height 0; the ramp climbs from x = 3000 to
// 300 at x = 4000, and the raised section stays at 300 to x = 5200.
TEST_F(ArenaTerrain, TheFloorTheRampAndTheRaisedSection)
{
    const struct {
        int32_t x, y, zone, height;
    } points[] = {{1000, 1000, 0, 0},     {7000, 7000, 0, 0},     {3000, 4000, 0, 0},    {3500, 4000, 0, 150},
                  {3999, 4000, 0, 299},   {4600, 4000, 0, 300},   {5200, 4000, 0, 300},  {5300, 4000, 0, 0},
                  {3500, 3500, 0, 0},     {3500, 4500, 0, 0}};
    terrain_ctx ctx = terrain_ctx_loaded();
    for (const auto& p : points) {
        EXPECT_EQ(grp_find_zone(TERRAIN_GRP, p.x, p.y, 0), p.zone) << p.x << "," << p.y;
        EXPECT_EQ(grp_ground_height(&ctx, TERRAIN_GRP, p.x, p.y, 400), p.height) << p.x << "," << p.y;
    }
}

// The route is a ring: every node links to the nodes before and after it, and
// lies in the arena's one zone.
TEST(ArenaRoute, EveryNodeLinksToItsNeighboursOnTheRing)
{
    const std::vector<uint8_t> pts = mkgame::arena_pts();
    ASSERT_EQ(pts.size(), 3360u);
    for (int k = 0; k < 79; k++) {
        const uint8_t* n = pts.data() + 24 * k;
        int16_t a, b;
        memcpy(&a, n + 10, 2);
        memcpy(&b, n + 12, 2);
        EXPECT_EQ(n[22], 2);
        EXPECT_EQ(a, (k + 1) % 79);
        EXPECT_EQ(b, (k + 78) % 79);
        EXPECT_EQ(n[23], 0) << k;
    }
}

// The duel's route: level 1's ten start nodes on the line y = 2000, 300
// apart, each linked only to node 0 at the line's middle, which every car
// starting there faces; every other node and every other file is the
// standard folder's.
TEST(ArenaRoute, TheDuelsStartPointsLieOnOneLineFacingItsMiddle)
{
    const std::vector<uint8_t> duel = mkgame::arena_pts(0, mkgame::game_variant::duel), ring = mkgame::arena_pts();
    ASSERT_EQ(duel.size(), 3360u);
    auto word = [&duel](int node, int at) {
        int32_t v;
        memcpy(&v, duel.data() + 24 * node + at, 4);
        return v;
    };
    const struct {
        int node, x;
    } starts[] = {{6, 2600},  {10, 2900}, {15, 3200}, {21, 3500}, {24, 3800},
                  {28, 4100}, {39, 4400}, {50, 4700}, {55, 5000}, {64, 5300}};
    std::vector<bool> moved(79, false);
    for (const auto& s : starts) {
        EXPECT_EQ(word(s.node, 0), s.x) << s.node;
        EXPECT_EQ(word(s.node, 4), 2000) << s.node;
        EXPECT_EQ(duel[24 * size_t(s.node) + 22], 1) << s.node;
        EXPECT_EQ(int16_t(word(s.node, 10)), 0) << s.node;
        moved[size_t(s.node)] = true;
    }
    EXPECT_EQ(word(0, 0), 3950);
    EXPECT_EQ(word(0, 4), 2000);
    EXPECT_EQ(duel[22], 2); // node 0 keeps its ring links
    for (int k = 1; k < 79; k++)
        if (!moved[size_t(k)])
            EXPECT_TRUE(std::equal(duel.begin() + 24 * k, duel.begin() + 24 * k + 24, ring.begin() + 24 * k)) << k;

    const std::vector<mkgame::game_file> a = mkgame::game_files(), b = mkgame::game_files(mkgame::game_variant::duel);
    ASSERT_EQ(a.size(), b.size());
    int differ = 0;
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_EQ(a[i].path, b[i].path);
        if (a[i].bytes != b[i].bytes) {
            EXPECT_EQ(a[i].path, "TERRAIN/FWY.PTS");
            differ++;
        }
    }
    EXPECT_EQ(differ, 1);
}

// The cars with statistics differ: top speed (+82), health base (+58) and
// the human car's base acceleration (+176); car 13 (type 224) is lighter
// (+122) than every other car.
TEST(RoundExecutable, TheCarStatisticsOfTheFourCars)
{
    image im;
    car_stats_entry* table = nullptr;
    int count = 0;
    char msg[CARSTATS_MESSAGE] = "";
    ASSERT_EQ(car_stats_extract(&im.pe, &table, &count, msg, sizeof msg), 0) << msg;
    std::map<int, std::map<int, int>> by_id;
    for (int i = 0; i < count; i++)
        for (int k = 0; k < table[i].count; k++)
            by_id[table[i].id][table[i].pairs[k].offset] = table[i].pairs[k].value;
    // The int16 at +82, the int32 at +176, as the pairs give their bytes.
    auto word = [&](int id, int at, int bytes) {
        int32_t v = 0;
        for (int b = bytes - 1; b >= 0; b--)
            v = v << 8 | by_id[id][at + b];
        return bytes == 2 ? int32_t(int16_t(v)) : v;
    };
    car_stats_free(table, count);
    // The four cars, and the tournament's other opponents (types 16, 96 .. 208)
    // on the first car's values but frail; car 13 the generic values with a
    // weight of 20 and no base acceleration of its own; the boss (14) the
    // block of its second life's preset, frail too.
    ASSERT_EQ(by_id.size(), 15u);
    EXPECT_EQ(word(224, 122, 2), 20);
    EXPECT_EQ(word(224, 82, 2), 119);
    EXPECT_EQ(word(224, 58, 2), 100);
    EXPECT_EQ(by_id[224].count(176), 0u);
    const struct {
        int at, value;
    } boss[] = {{58, 1},  {80, -40}, {216, 0},    {66, 50},  {68, 30},  {70, 60},  {72, 50}, {76, 115},
                {78, 40}, {224, 20}, {122, 50},   {212, -20}, {214, 20}, {220, 0},  {222, 0}};
    for (const auto& b : boss)
        EXPECT_EQ(word(240, b.at, 2), b.value) << "+" << b.at;
    const struct {
        int type, top, health, acceleration;
    } cars[] = {{32, 120, 100, 16}, {48, 140, 80, 20}, {64, 100, 1, 12}, {80, 110, 1, 14},
                {16, 120, 1, 16},   {96, 120, 1, 16},  {208, 120, 1, 16}};
    for (const auto& c : cars) {
        EXPECT_EQ(word(c.type, 82, 2), c.top) << c.type;
        EXPECT_EQ(word(c.type, 58, 2), c.health) << c.type;
        EXPECT_EQ(word(c.type, 176, 4), c.acceleration) << c.type;
        EXPECT_EQ(word(c.type, 168, 4), 6) << c.type;
        EXPECT_EQ(word(c.type, 212, 2), -24) << c.type;
        EXPECT_EQ(word(c.type, 122, 2), 28) << c.type;
    }
}

// Seven stores a warp (its pair, gate and exit): one warp in level 1, none in
// level 2, three in levels 3 to 8. The collapse reset clears two state words
// before its loop and stores 23 falling sections after it (edges in two
// stores, the reroute node) and the five heavier sections' weights. Both
// set-ups end before the next function the game binds: the warp objects'
// 0x454aa4 and the section registration's 0x454fb8.
TEST(RoundExecutable, TheWorldTablesAreReadWithTheLevelsWarpsAndIcesSections)
{
    image im;
    auto warps = std::make_unique<wt_warps>();
    auto collapse = std::make_unique<wt_collapse>();
    char msg[WT_MESSAGE] = "";
    ASSERT_EQ(warps_table_extract(&im.pe, warps.get(), msg, sizeof msg), 0) << msg;
    ASSERT_EQ(collapse_table_extract(&im.pe, collapse.get(), msg, sizeof msg), 0) << msg;
    const int counts[8] = {7, 0, 21, 21, 21, 21, 21, 21};
    for (int e = 0; e < 8; e++)
        EXPECT_EQ(warps->rows[e].count, counts[e]) << e + 1;
    EXPECT_EQ(collapse->first_count, 2);
    EXPECT_EQ(collapse->second_count, 74);

    auto stores = std::make_unique<replayed_stores>();
    uint32_t regs[8] = {8};
    ASSERT_EQ(replay_stores(&im.pe, 0x453fac, regs, 1, stores.get(), msg, sizeof msg), 0) << msg;
    EXPECT_LE(stores->stores[stores->count - 1].at + 17, 0x454aa4u) << "the last store, the jump out, pop and ret";
    ASSERT_EQ(replay_stores(&im.pe, 0x454ae0, regs, 0, stores.get(), msg, sizeof msg), 0) << msg;
    EXPECT_LE(stores->stores[stores->count - 1].at + 11, 0x454fb8u) << "the last store and ret";
}

// Every start set places four computer cars on ring nodes of its level's
// arena, each heading for the next node.
TEST(RoundExecutable, TheStartSetsPlaceTheComputerCarsOnTheRing)
{
    const std::vector<uint8_t> exe = mkgame::game_exe().build();
    std::vector<respawn_table> tables(1);
    respawn_table* table = &tables[0];
    char msg[200] = "";
    ASSERT_EQ(respawn_table_load(table, exe.data(), exe.size(), msg, sizeof msg), 0) << msg;
    // Row r is level r + 1's, on its arena's ring: FWY, DISH, PARIS, LAVA,
    // ROOF, ICE, DEN and HKONG, with their presets' node counts.
    const int nodes[8] = {79, 33, 118, 94, 101, 79, 58, 140};
    for (int r = 0; r < 8; r++)
        for (int v = 0; v < 4; v++)
            for (int k = 0; k < 4; k++) {
                const respawn_start& s = (*table)[r][v];
                EXPECT_EQ(s.start[k], (6 + 10 * (k + v)) % nodes[r]) << r;
                EXPECT_EQ(s.link[k], (s.start[k] + 1) % nodes[r]) << r;
            }
}

// The level's model, relocated as the loader does, answers a point beside a
// pickup with the pickup's hit code and entity number (what the car hits hand
// to the pickup collection), a point past the floor's edge with the world
// root's code (a wall), and a point on the open floor with nothing.
TEST(ArenaModel, APointAtAPickupStrikesItsCodeAndNumber)
{
    std::vector<uint8_t> file = mkgame::arena_model();
    const uint32_t base = 0x100000;
    ASSERT_GE(dpc_relocate(file.data(), file.size(), base, 0), 1);
    dpc_header h;
    ASSERT_EQ(dpc_read_header(file.data(), file.size(), &h), 0);
    uint32_t table = 0;
    std::memcpy(&table, file.data() + 20, 4);
    uint32_t world = 0;
    std::memcpy(&world, file.data() + (table - h.link_base) + 4, 4);
    const collide_view v = {file.data(), uint32_t(file.size()), base, 0, nullptr, nullptr};
    const struct {
        int32_t x, y, z;
        uint16_t code;
        uint8_t number;
    } points[] = {{6582, 5084, 20, 401, 0},  {6640, 5030, 0, 401, 0}, {6377, 5480, 20, 403, 1},
                  {5236, 1488, 60, 403, 19}, {6582, 5184, 20, 0, 0},  {4000, 4000, 20, 0, 0},
                  {6582, 5084, 90, 0, 0},   {-10, 4000, 20, 1, 0},   {8010, 4000, 20, 1, 0},
                  {4000, -10, 20, 1, 0},    {4000, 8010, 20, 1, 0},  {10, 7990, 20, 0, 0}};
    for (const auto& p : points) {
        collide_result r = {};
        const int32_t at[3] = {p.x, p.y, p.z};
        dpc_collide(&v, world, at, 0, &r);
        EXPECT_EQ(r.inside, p.code ? 1 : 0) << p.x << "," << p.y << "," << p.z;
        if (p.code) {
            EXPECT_EQ(r.attr_a, p.code) << p.x << "," << p.y;
            EXPECT_EQ(r.attr_b, p.number) << p.x << "," << p.y;
        }
    }
}

// The level's texture container, registered at 0x1200000 as a new table:
// the pages' entries and the container's bytes their texels and colour
// tables point into.
struct level_pages {
    static constexpr uint32_t AT = 0x1200000;
    std::vector<uint8_t> bytes;
    std::unique_ptr<tpc_table> table = std::make_unique<tpc_table>();
    level_pages()
    {
        std::vector<mkgame::game_file> files;
        mkgame::round_files(files, mkgame::game_variant::standard);
        for (const mkgame::game_file& f : files)
            if (f.path == "LEVELS/L1.TPC")
                bytes = f.bytes;
        *table = {};
        EXPECT_EQ(tpc_register(*table, bytes.data(), bytes.size(), AT, 0, 1), 0);
    }
};

// The HUD's image object, the level model's last root once relocated with a
// texture shift of 5: its five sprite meshes give the rectangles the HUD cuts
// its sprites from (each a texel wider and taller than the mesh writes it), on
// the level's second page; that page shows a slot's diamond in the slot's
// colour inside a white frame, and the colour key around it.
struct HudImages : kit::guest_process {};

TEST_F(HudImages, TheHudImagesCutTheWeaponIconsAndDigitsFromTheLevelsSecondPage)
{
    std::vector<uint8_t> file = mkgame::arena_model();
    const uint32_t base = 0x1000000, rects = 0x1100000;
    dpc_header head;
    ASSERT_EQ(dpc_read_header(file.data(), file.size(), &head), 0);
    ASSERT_GE(dpc_relocate(file.data(), file.size(), base, 5), 1);
    for (size_t i = 0; i < file.size(); i++)
        g_wr8(base + uint32_t(i), file[i]);
    const uint32_t table = g_rd32(base + 20) - head.link_base + base, roots = g_rd32(table);
    const uint32_t hud = g_rd32(table + 4 * (roots - 4));
    ASSERT_EQ(g_rd8(hud), 1);       // a group
    ASSERT_EQ(g_rd16(hud + 2), 1260);
    ASSERT_EQ(g_rd8(hud + 20), 5);
    const uint32_t counts[5] = {8, 1, 10, 8, 0}; // rows, special, digits, large icons, spare
    for (uint32_t k = 0; k < 5; k++)
        EXPECT_EQ(en_sprite_parse_2d(g_rd32(hud + 24 + 4 * k), rects + 0x100 * k, 10), counts[k]) << k;
    const struct {
        uint32_t at;
        uint8_t u, v, w, h;
    } cut[] = {{rects + 8 * 3, 0, 24, 30, 7},              {rects + 0x100, 32, 0, 30, 7},
               {rects + 0x200 + 8 * 7, 106, 0, 5, 7},      {rects + 0x300 + 8 * 5, 154, 44, 34, 34},
               {rects + 0x300, 120, 10, 34, 34},           {rects + 0x500, 40, 16, 11, 6},
               {rects + 0x508, 84, 16, 6, 11},             {rects + 0x510, 56, 16, 11, 6},
               {rects + 0x518, 72, 16, 6, 11}};
    // The radar's arrows follow, ahead, right, behind and left.
    for (uint32_t k = 0; k < 4; k++) {
        const uint32_t arrow = g_rd32(table + 4 * (roots - 3 + k));
        EXPECT_EQ(g_rd16(arrow + 2), 1290 + k);
        EXPECT_EQ(en_sprite_parse_2d(arrow, rects + 0x500 + 8 * k, 1), 1u);
    }
    for (const auto& c : cut) {
        EXPECT_EQ(g_rd8(c.at), c.u);
        EXPECT_EQ(g_rd8(c.at + 1), c.v);
        EXPECT_EQ(g_rd8(c.at + 2), c.w);
        EXPECT_EQ(g_rd8(c.at + 3), c.h);
        EXPECT_EQ(g_rd16(c.at + 4), 6); // page 1 of the level's container, shifted by 5
    }

    const level_pages level;
    const std::vector<uint8_t>& pages = level.bytes;
    const uint32_t at = level_pages::AT;
    const uint32_t* e = level.table->entry[1];
    ASSERT_EQ(e[TPE_WIDTH], 256u);
    ASSERT_EQ(e[TPE_HEIGHT], 128u);
    EXPECT_EQ(e[TPE_TRANSPARENT], 1u);
    // Texels of slot 5's large icon (its picture a texel in from (154, 44)),
    // as RGB565 colours; the key 255 where the icon leaves the screen alone.
    auto texel = [&](int u, int v) { return pages[e[TPE_TEXELS] - at + uint32_t(256 * v + u)]; };
    auto colour = [&](int u, int v) {
        const uint32_t c = e[TPE_CLUT] - at + 2 * uint32_t(texel(u, v));
        return uint16_t(pages[c] | pages[c + 1] << 8);
    };
    EXPECT_EQ(colour(155 + 16, 45 + 16), 0x539e); // the diamond: (80, 112, 240)
    EXPECT_EQ(colour(155, 45), 0xffdf);           // the frame: white
    EXPECT_EQ(colour(155 + 31, 45 + 31), 0xffdf);
    EXPECT_EQ(texel(155 + 5, 45 + 5), 255);       // between frame and diamond
    EXPECT_EQ(texel(155 + 33, 45), 255);          // past the picture
    EXPECT_EQ(colour(1, 24 + 1), 0x464a);         // slot 3's bar: (64, 200, 80)
    EXPECT_EQ(texel(26, 24 + 3), 255);            // the bar's open end
    int ink = 0; // digit 7 is drawn in light green on the key
    for (int v = 0; v < 7; v++)
        for (int u = 106; u < 111; u++) {
            ink += texel(u, v) != 255;
            if (texel(u, v) != 255)
                EXPECT_EQ(colour(u, v), 0x9fd3);
        }
    EXPECT_GE(ink, 7);
    // The arrow ahead (its picture a texel right of (40, 16)): a point at its
    // top middle, its base a full row.
    for (int u = 41; u < 52; u++) {
        if (u == 46)
            EXPECT_EQ(colour(u, 16), 0xffdf);
        else
            EXPECT_EQ(texel(u, 16), 255) << u;
        EXPECT_EQ(colour(u, 21), 0xffdf) << u;
    }
}

// The level's effect animations, loaded through the world-object loader as
// the level's loading hands them over, fill the animation store (0x501f26):
// each part at its offset with its frames' rectangles on the level's third
// and fourth pages (shifted by 5), 32 x 32 cells for explosions, blasts, smoke
// and frost, 16 x 16 for the rest (the contrail's frames too, which the
// projectile trails read); the lightning's ten frames stop short of the
// fonts' block at 0x5024d0. A frame's middle is drawn, its corner the colour key.
struct EffectAnimations : kit::guest_process {};

TEST_F(EffectAnimations, TheLevelsAnimationsFillTheAnimationStore)
{
    write_data(mkgame::game_image());
    bind({rt_bind_gameplay, rt_bind_gameplay2, rt_bind_combat_fx, rt_bind_world, rt_bind_engine_sprite});
    std::vector<uint8_t> file = mkgame::arena_model();
    const uint32_t base = 0x1000000, store = 0x501f26, fonts = 0x5024d0;
    dpc_header head;
    ASSERT_EQ(dpc_read_header(file.data(), file.size(), &head), 0);
    ASSERT_GE(dpc_relocate(file.data(), file.size(), base, 5), 1);
    for (size_t i = 0; i < file.size(); i++)
        g_wr8(base + uint32_t(i), file[i]);
    g_wr8(fonts, 0xab);
    const uint32_t table = g_rd32(base + 20) - head.link_base + base, roots = g_rd32(table);
    int animations = 0;
    for (uint32_t k = 0; k < roots; k++) {
        const uint32_t node = g_rd32(table + 4 + 4 * k), id = g_rd16(node + 2);
        if ((id >= 650 && id <= 665) || (id >= 670 && id <= 673) || id == 687) {
            const uint32_t w[3] = {id, node, 0};
            rt_call(0x44f20c, w, 3);
            animations++;
        }
    }
    EXPECT_EQ(animations, 17);
    const struct {
        uint32_t offset;
        uint8_t u, v, w, h;
        uint16_t page;
    } frames[] = {
        {128, 0, 0, 31, 31, 7},        {128 + 8 * 15, 224, 32, 31, 31, 7}, // explosion, first and last
        {256, 0, 128, 31, 31, 7},      {800 + 8 * 3, 96, 128, 31, 31, 7},  // smoke burst, smoke a
        {1056 + 8 * 3, 96, 128, 31, 31, 7},                                // smoke c
        {384, 0, 192, 31, 31, 7},      {512, 0, 64, 31, 31, 7},            // frost, blast
        {640, 0, 0, 15, 15, 8},        {672 + 8 * 3, 112, 0, 15, 15, 8},   // spark, puff's last
        {704 + 8 * 7, 240, 0, 15, 15, 8},                                  // ricochet's last
        {0, 0, 16, 15, 15, 8},         {64 + 8, 144, 16, 15, 15, 8},       // debris 670, 672's second
        {1184 + 8 * 7, 112, 32, 15, 15, 8}, {1280 + 8 * 9, 16, 48, 15, 15, 8}, // contrail, flame
        {1368 + 8 * 9, 176, 48, 15, 15, 8},                                // lightning's tenth
    };
    for (const auto& f : frames) {
        const uint32_t at = store + f.offset;
        EXPECT_EQ(g_rd8(at), f.u) << f.offset;
        EXPECT_EQ(g_rd8(at + 1), f.v) << f.offset;
        EXPECT_EQ(g_rd8(at + 2), f.w) << f.offset;
        EXPECT_EQ(g_rd8(at + 3), f.h) << f.offset;
        EXPECT_EQ(g_rd16(at + 4), f.page) << f.offset;
    }
    EXPECT_EQ(g_rd8(fonts), 0xab);
    EXPECT_EQ(g_rd16(store + 1368 + 8 * 10), 0);

    const level_pages level;
    const std::vector<uint8_t>& pages = level.bytes;
    const uint32_t at = level_pages::AT;
    for (uint32_t p : {2u, 3u}) {
        const uint32_t* e = level.table->entry[p];
        EXPECT_EQ(e[TPE_WIDTH], 256u);
        EXPECT_EQ(e[TPE_HEIGHT], p == 2 ? 256u : 128u);
        EXPECT_EQ(e[TPE_TRANSPARENT], 1u);
        auto texel = [&](int u, int v) { return pages[e[TPE_TEXELS] - at + uint32_t(256 * v + u)]; };
        // The explosion's first frame and the flame's first (its tongue on the cell's floor).
        const int u = p == 2 ? 15 : 16 * 8 + 7, v = p == 2 ? 15 : 32 + 13, corner = p == 2 ? 0 : 32;
        EXPECT_NE(texel(u, v), 255) << p;
        EXPECT_EQ(texel(p == 2 ? 0 : 128, corner), 255) << p;
    }
}

} // namespace
} // namespace round_test
