// The arenas' set pieces as the game finds them: each level's model, written
// into guest memory, walked by the game's own hierarchy scan, which hands
// every object to the world-object loader (here a stand-in that records the
// kind, the node and the world position it is given). DISH's landmarks and
// burning object, PARIS's tower and SWAMP's water effects stand where the
// player's car meets them.
#include "game/terrain/model_collide.h"
#include "mkgame/game.h"
#include "mkgame/game_folder.h"
#include "mkgame/model_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace set_pieces_test {
namespace {

using object = mkgame_test::scanned_object;

std::vector<uint8_t> level_file(int level)
{
    const auto& files = mkgame_test::folder();
    const auto f = files.find("LEVELS\\L" + std::to_string(level) + ".DPC");
    return f != files.end() ? f->second : std::vector<uint8_t>();
}

struct SetPieces : mkgame_test::model_scan {
    std::vector<uint8_t> file;
    uint32_t world = 0;
    // The level's model relocated into guest memory, every root scanned.
    void scan(int level)
    {
        file = level_file(level);
        world = model_scan::scan(file);
        ASSERT_NE(world, 0u) << level;
    }
    std::vector<object> of(uint16_t kind) const
    {
        std::vector<object> out;
        for (const object& o : objects)
            if (o.kind == kind)
                out.push_back(o);
        return out;
    }
    // A pickup: its object (a group), not the volume a car strikes.
    std::vector<object> pickup(uint16_t kind) const
    {
        std::vector<object> out;
        for (const object& o : of(kind))
            if (g_rd8(o.node) == 1)
                out.push_back(o);
        return out;
    }
    // The code of the world's volume that holds a point (0: none).
    int struck(int32_t x, int32_t y, int32_t z) const
    {
        const collide_view v = {const_cast<uint8_t*>(file.data()), uint32_t(file.size()), BASE, 0, nullptr, nullptr};
        const int32_t p[3] = {x, y, z};
        collide_result r = {};
        dpc_collide(&v, world, p, 0, &r);
        return r.inside ? r.attr_a : 0;
    }
};

using at3 = std::array<int32_t, 3>;

// DISH: landmark 1's three legs and top (pieces 1..4, the number at +16 of
// an offset node that carries them) round a point 1000 ahead of the
// player's start (route node 6, facing node 7) and 300 to its side; the
// others in the floor's other quarters; each landmark's rubble a step switch
// of kind 4000 in its slot; the remote drop (kind 406) on the repair ahead.
TEST_F(SetPieces, DishsLandmarksStandBesideThePlayersLine)
{
    scan(2);
    const at3 first[4] = {{2769, 5059, 0}, {2769, 4851, 0}, {2949, 4955, 0}, {2829, 4955, 300}};
    const int32_t tops[4][2] = {{2829, 4955}, {1500, 1500}, {4500, 1500}, {1500, 4500}};
    for (uint16_t k = 1; k <= 4; k++) {
        SCOPED_TRACE(k);
        const std::vector<object> pieces = of(uint16_t(4000 + k));
        ASSERT_EQ(pieces.size(), 4u);
        for (const object& o : pieces) {
            ASSERT_EQ(g_rd8(o.node), 4); // an offset, whose children the debris burst takes away
            EXPECT_EQ(g_rd8(o.node + 18), 1);
            const uint16_t n = g_rd16(o.node + 16);
            ASSERT_TRUE(n >= 1 && n <= 4) << n;
            if (k == 1)
                EXPECT_EQ(o.at, first[n - 1]) << n;
            if (n == 4)
                EXPECT_EQ(o.at, (at3{tops[k - 1][0], tops[k - 1][1], 300}));
        }
    }
    const std::vector<object> rubble = of(4000);
    ASSERT_EQ(rubble.size(), 4u);
    for (const object& o : rubble) {
        EXPECT_EQ(g_rd8(o.node), 9);     // a step switch: objRegistrySetStep files it by its slot
        EXPECT_EQ(g_rd8(o.node + 6), 2); // standing, rubble
        EXPECT_EQ(g_rd8(o.node + 7), 0);
        const uint16_t k = g_rd16(o.node + 4);
        ASSERT_TRUE(k >= 1 && k <= 4) << k;
        EXPECT_EQ(o.at, (at3{tops[k - 1][0], tops[k - 1][1], 0}));
    }
    const std::vector<object> drop = pickup(406);
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_EQ(drop[0].at, (at3{3762, 4957, 0}));
    // It lies on the repair ahead of the start, and is the one struck there.
    EXPECT_EQ(struck(3762, 4957, 20), 406);
}

// DISH's burning object 1500 ahead of the player's start, on its line: the
// pillar (kind 3006, an offset node), a volume round it that a weapon's hit
// strikes as code 3005 (the burning object's), and its four burn points
// (kind 3003, step switches with the point's number at +4) at its corners.
TEST_F(SetPieces, DishsBurningObjectStandsOnThePlayersLine)
{
    scan(2);
    const std::vector<object> pillar = of(3006);
    ASSERT_EQ(pillar.size(), 1u);
    EXPECT_EQ(pillar[0].at, (at3{2455, 5402, 0}));
    EXPECT_EQ(g_rd8(pillar[0].node), 4);
    EXPECT_EQ(g_rd8(pillar[0].node + 18), 1);
    EXPECT_EQ(struck(2455, 5402, 60), 3005);
    EXPECT_EQ(struck(2455 + 101, 5402, 60), 0);
    EXPECT_EQ(struck(2455, 5402, 421), 0);
    const at3 points[4] = {{2675, 5182, 0}, {2235, 5622, 0}, {2675, 5622, 0}, {2235, 5182, 0}};
    const std::vector<object> burn = of(3003);
    ASSERT_EQ(burn.size(), 4u);
    for (const object& o : burn) {
        EXPECT_EQ(g_rd8(o.node), 9);
        EXPECT_EQ(g_rd8(o.node + 6), 2); // whole, burnt
        const uint16_t p = g_rd16(o.node + 4);
        ASSERT_TRUE(p >= 1 && p <= 4) << p;
        EXPECT_EQ(o.at, points[p - 1]) << p;
    }
    // Only DISH has them.
    scan(1);
    EXPECT_TRUE(of(3006).empty());
}

// PARIS: the tower (kind 3201) a transform node at its pivot's foot, which
// the mount's code turns (its matrix at +4) and lifts (+48); its three base
// parts (3202..3204) round it; the remote drop on the repair ahead of the
// player's start (route node 44).
TEST_F(SetPieces, ParissTowerStandsAtItsPivot)
{
    scan(3);
    const std::vector<object> tower = of(3201);
    ASSERT_EQ(tower.size(), 1u);
    EXPECT_EQ(g_rd8(tower[0].node), 5);
    EXPECT_EQ(tower[0].at, (at3{0, -6144, 0}));
    EXPECT_EQ(int32_t(g_rd32(tower[0].node + 4)), 4096);
    EXPECT_EQ(int32_t(g_rd32(tower[0].node + 48)), 0);
    const at3 parts[3] = {{400, -6144, 0}, {-200, -5798, 0}, {-200, -6490, 0}};
    for (uint16_t i = 0; i < 3; i++) {
        const std::vector<object> p = of(uint16_t(3202 + i));
        ASSERT_EQ(p.size(), 1u) << i;
        EXPECT_EQ(p[0].at, parts[i]) << i;
    }
    const std::vector<object> drop = pickup(406);
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_EQ(drop[0].at, (at3{-2481, -2532, 0}));
}

// FWY (level 1): kind-b landmarks 1 and 2 (kinds 4006, 4007), two pieces
// each (numbers 1 and 2 at +16 of offset nodes) at the place the game gives
// every kind-b piece, (0, -42, 240), their pillars drawn by the south-west
// corner within 800 of it; each one's rubble a two-step switch of kind 4005
// in its slot; no landmarks 3 and 4. The remote drop (kind 406) by warp 0's
// exit, struck there as its pickup.
TEST_F(SetPieces, FwysKindBLandmarksStandByTheSouthWestCorner)
{
    scan(1);
    for (uint16_t k = 4006; k <= 4007; k++) {
        SCOPED_TRACE(k);
        const std::vector<object> pieces = of(k);
        ASSERT_EQ(pieces.size(), 2u);
        std::vector<int> numbers;
        for (const object& o : pieces) {
            ASSERT_EQ(g_rd8(o.node), 4);
            EXPECT_EQ(g_rd8(o.node + 18), 1);
            EXPECT_EQ(o.at, (at3{0, -42, 240}));
            numbers.push_back(g_rd16(o.node + 16));
            // The pillar's lowest corner (its mesh's first vertex, off the
            // node) stands on the floor within 800 of the pieces' place.
            const uint32_t vertices = g_rd32(g_rd32(o.node + 20) + 4);
            const int32_t x = int16_t(g_rd16(vertices)), y = -42 + int16_t(g_rd16(vertices + 2));
            EXPECT_TRUE(x > 0 && x < 800) << x;
            EXPECT_TRUE(y > 0 && y < 800 - 42) << y;
            EXPECT_EQ(240 + int16_t(g_rd16(vertices + 4)), 0);
        }
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
    }
    EXPECT_TRUE(of(4008).empty());
    EXPECT_TRUE(of(4009).empty());
    const std::vector<object> rubble = of(4005);
    ASSERT_EQ(rubble.size(), 2u);
    std::vector<int> slots;
    for (const object& o : rubble) {
        EXPECT_EQ(g_rd8(o.node), 9);
        EXPECT_EQ(g_rd8(o.node + 6), 2);
        slots.push_back(g_rd16(o.node + 4));
    }
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int>{1, 2}));
    const std::vector<object> drop = pickup(406);
    ASSERT_EQ(drop.size(), 1u);
    EXPECT_EQ(drop[0].at, (at3{1208, 970, 0}));
    EXPECT_EQ(struck(1208, 970, 20), 406);
    EXPECT_EQ(struck(1208 + 150, 970 - 150, 20), 406); // wider than a car
    EXPECT_EQ(struck(1208 + 250, 970, 20), 0);
    EXPECT_EQ(of(2209).size(), 1u);
}

// SWAMP (level 10): five pooled splashes (kind 683, offset nodes with their
// pool index 0..4 at +16), each carrying its splash (kind 684, a step
// switch of the same slot), and the wake (kind 681) as a root of its own;
// its eastern zone, where the player starts, is water (ground kind 3).
TEST_F(SetPieces, SwampsSplashesAndWake)
{
    scan(10);
    const std::vector<object> splashes = of(683), shown = of(684);
    ASSERT_EQ(splashes.size(), 5u);
    ASSERT_EQ(shown.size(), 5u);
    std::vector<int> pools(5, 0);
    for (const object& o : splashes) {
        EXPECT_EQ(g_rd8(o.node), 4);
        const uint16_t k = g_rd16(o.node + 16);
        ASSERT_LT(k, 5) << k;
        pools[k]++;
        const uint32_t child = g_rd32(o.node + 20);
        EXPECT_EQ(g_rd16(child + 2), 684);
        EXPECT_EQ(g_rd8(child), 9);
        EXPECT_EQ(g_rd16(child + 4), k);
        EXPECT_EQ(g_rd8(child + 6), 2);
    }
    EXPECT_EQ(pools, std::vector<int>(5, 1));
    EXPECT_EQ(of(681).size(), 1u);
    std::vector<uint8_t> grp;
    if (auto f = mkgame_test::folder().find("TERRAIN\\SWAMP.GRP"); f != mkgame_test::folder().end())
        grp = f->second;
    ASSERT_EQ(grp.size(), 6036u);
    EXPECT_EQ(grp[4702], 0); // the western zone
    EXPECT_EQ(grp[4703], 3); // the eastern, round (5100, 3000)
}

// LAVA's armoury (level 4): one pickup of each kind the other levels lack,
// behind the player's start (route node 14, facing node 15): the weapon
// refills each on a way of its own, 1250 back and to either side; the reserve,
// the remote drop and the two repairs on the start's line; each the code its
// box strikes. Every weapon object's and shot's model is a root of its own
// kind (a group: the asset binding takes its node).
TEST_F(SetPieces, LavasArmouryLiesBehindThePlayersStart)
{
    scan(4);
    const struct {
        uint16_t kind;
        double behind, side; // side: toward the floor's middle
    } rows[] = {{404, 1250, -364}, {411, 1250, 352}, {413, 1250, -861}, {419, 1250, 882},
                {430, 1500, 0},    {406, 1700, 0},   {417, 2150, 0},    {418, 2400, 0}};
    // Node 14 of LAVA's ring (radius 2800 round (4000, 4000), 94 nodes), the
    // way to node 15, and the side toward the middle.
    const double sx = 5661.5, sy = 6253.8, ux = -0.8237, uy = 0.5671, mx = -0.5671, my = -0.8237;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        const std::vector<object> p = pickup(r.kind);
        ASSERT_EQ(p.size(), 1u);
        const double dx = p[0].at[0] - sx, dy = p[0].at[1] - sy;
        EXPECT_NEAR(-(dx * ux + dy * uy), r.behind, 3);
        EXPECT_NEAR(dx * mx + dy * my, r.side, 3);
        EXPECT_EQ(p[0].at[2], 0);
        EXPECT_EQ(struck(p[0].at[0], p[0].at[1], 20), r.kind);
    }
    for (uint16_t kind : {2210, 2214, 2212, 2209, 2217, 249, 2208, 2201, 2202}) {
        const std::vector<object> models = of(kind);
        ASSERT_EQ(models.size(), 1u) << kind;
        EXPECT_EQ(g_rd8(models[0].node), 1) << kind;
    }
    // The other levels keep their own: none on DEN's level 7.
    scan(7);
    for (uint16_t kind : {404, 411, 413, 417, 418, 419, 430, 2210, 2212, 2217})
        EXPECT_TRUE(of(kind).empty()) << kind;
}

} // namespace
} // namespace set_pieces_test
