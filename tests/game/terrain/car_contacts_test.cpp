// The car collision through the game's own entry: the collision globals in
// guest memory, the contact points of a scene object, and the hit slots.
#include "game/terrain/car_contacts.h"

#include "game/terrain/triangle_grid.h"
#include "host/runtime/guest_mem.h"
#include "kit/collide.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

void rt_bind_scene();

namespace car_contacts_test {
namespace {

constexpr uint32_t WORLD = 0x1100000, CAR = 0x1100200, OTHER = 0x1100400, SLOTS = 0x1101000;
constexpr uint32_t WORLD_TREE = 0x1200000, CAR_TREE = 0x1210000, OTHER_TREE = 0x1220000, BITMAP = 0x1300000;
constexpr uint32_t CAR_COLLIDE = 0x49cec0, NORMALIZE = 0x48b5a0;

struct slot {
    int32_t state, depth;
    uint32_t object;
    int16_t attr_a;
    int32_t normal[3];
};

slot slot_at(int i)
{
    const uint32_t a = SLOTS + 32 * uint32_t(i);
    return {int32_t(g_rd32(a + 4)), int32_t(g_rd32(a + 20)), g_rd32(a + 24), int16_t(g_rd16(a + 34)),
            {int32_t(g_rd32(a + 8)), int32_t(g_rd32(a + 12)), int32_t(g_rd32(a + 16))}};
}

// A ground box whose top lies at z = top, its top face giving the contacts.
uint32_t ground(mkgame::dpc_builder& b, int32_t top, uint16_t attr)
{
    const uint32_t box = kit::box_volume(b, {0, 0, top - 500}, {2000, 2000, 500}, attr);
    b.u8(box + 5, 5);
    return box;
}

kit::scene_object_spec plain(uint32_t at, std::array<int32_t, 3> position, uint32_t model)
{
    kit::scene_object_spec o;
    o.at = at;
    o.position = position;
    o.model = model;
    return o;
}

struct CarCollide : kit::guest_process {
    CarCollide()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_scene});
        // Four corners and the front middle low, the roof point high.
        mkgame::dpc_builder car(CAR_TREE);
        const uint32_t root = kit::place_tree(car, kit::sphere_group(car, {0, 0, 0}, 150, {}));
        kit::put_scene_object({CAR, {0, 0, 10}, root, {{-50, 100, -20}, {50, 100, -20}, {50, -100, -20},
                                                        {-50, -100, -20}, {0, 100, -30}, {0, 100, 40}}});
        g_wr32(0x9f7e38, WORLD);
    }
    void world(mkgame::dpc_builder& b, const std::vector<uint32_t>& children)
    {
        kit::put_scene_object(plain(WORLD, {}, kit::place_tree(b, kit::sphere_group(b, {0, 0, 0}, 40000, children))));
    }
    void collide() { rt_call(CAR_COLLIDE, std::array<uint32_t, 5>{CAR, SLOTS, 1, CAR + 176, CAR + 232}.data(), 5); }
};

TEST_F(CarCollide, TheWorldThenTheBoundaryFillTheSlots)
{
    mkgame::dpc_builder b(WORLD_TREE);
    world(b, {ground(b, 0, 3600)});
    g_wr8(0xa3cf9c, 1);    // a boundary plane: y above 90 lies beyond it
    g_wr8(0xa3cf9d, 7);
    g_wr16(0xa3cf92, 4096);
    g_wr32(0xa3cf98, uint32_t(-90));
    g_wr16(0xa3cfa0, 4444);
    g_wr32(0xa3c898, 0xdeadbeef);
    collide();
    EXPECT_EQ(g_rd32(0xa3c898), 0u) << "the world's walk starts with no transform on the stack";
    const struct {
        int32_t state, depth;
        uint32_t object;
        int16_t attr_a;
        int32_t nz;
    } want[] = {{1, 10, WORLD, 3600, -4096}, {1, 10, WORLD, 3600, -4096}, {1, 10, WORLD, 3600, -4096},
                {1, 10, WORLD, 3600, -4096}, {1, 20, WORLD, 3600, -4096}, {1, 10, 0, 4444, 0}};
    for (int i = 0; i < 6; i++) {
        const slot s = slot_at(i);
        EXPECT_EQ(s.state, want[i].state) << i;
        EXPECT_EQ(s.depth, want[i].depth) << i;
        EXPECT_EQ(s.object, want[i].object) << i;
        EXPECT_EQ(s.attr_a, want[i].attr_a) << i;
        EXPECT_EQ(s.normal[2], want[i].nz) << i;
    }
    EXPECT_EQ(slot_at(5).normal[1], 4096);
    EXPECT_EQ(g_rd8(SLOTS + 5 * 32 + 28), 7);
    EXPECT_EQ(g_rd32(0xa3cf88), 150u) << "the bounding radius of the car's root group";
    EXPECT_EQ(g_rd32(0xa3cee4), CAR);
    EXPECT_EQ(int32_t(g_rd32(0xa3cee8 + 4 * 12 + 8)), -20) << "world point 4";
}

// Before the walk every slot is made ready: state 0, the object, the surface
// bytes and the two after them 0, the parameter 0 and the code -1; the first
// slot's lead word 0. A slot without contact keeps them; nothing past the last
// slot's code is written.
TEST_F(CarCollide, EverySlotStartsFreeWithTheCodeMinusOne)
{
    mkgame::dpc_builder b(WORLD_TREE);
    world(b, {ground(b, -1000, 5)}); // far below every point
    g_fill(SLOTS - 4, 0xdd, 4 + 6 * 32 + 8);
    collide();
    EXPECT_EQ(g_rd32(SLOTS), 0u) << "the first slot's lead word";
    for (uint32_t i = 0; i < 6; i++) {
        const uint32_t a = SLOTS + 32 * i;
        EXPECT_EQ(g_rd32(a + 4), 0u) << i;
        EXPECT_EQ(g_rd32(a + 24), 0u) << i;
        EXPECT_EQ(g_rd32(a + 28), 0u) << i;
        EXPECT_EQ(g_rd16(a + 32), 0u) << i;
        EXPECT_EQ(g_rd16(a + 34), 0xffffu) << i;
    }
    EXPECT_EQ(g_rd32(SLOTS - 4), 0xddddddddu);
    EXPECT_EQ(g_rd32(SLOTS + 6 * 32 + 4), 0xddddddddu) << "past the last slot's code";
}

TEST_F(CarCollide, TheDeepestContactWinsAndAnEqualOneKeepsTheFirst)
{
    const struct {
        int32_t second_top;
        int32_t depth;
        int16_t attr_a;
    } cases[] = {{-5, 20, 2}, {0, 20, 2}, {5, 25, 1}};
    for (const auto& c : cases) {
        mkgame::dpc_builder b(WORLD_TREE);
        // The last child is walked first.
        world(b, {ground(b, c.second_top, 1), ground(b, 0, 2)});
        collide();
        EXPECT_EQ(slot_at(4).depth, c.depth) << c.second_top;
        EXPECT_EQ(slot_at(4).attr_a, c.attr_a) << c.second_top;
    }
}

TEST_F(CarCollide, APointTheGridRejectsIsFreeAgainForTheOtherCars)
{
    mkgame::dpc_builder b(WORLD_TREE);
    world(b, {ground(b, 0, 1)});
    mkgame::dpc_builder o(OTHER_TREE);
    const uint32_t body = kit::box_volume(o, {0, 0, 0}, {100, 250, 100}, 9);
    kit::put_scene_object(plain(OTHER, {0, 300, 10}, kit::place_tree(o, kit::sphere_group(o, {0, 0, 0}, 300, {body}))));
    g_wr32(0x9f7e34, CAR);
    kit::put_scene_object({CAR, {0, 0, 10}, g_rd32(CAR + 348),
                           {{-50, 100, -20}, {50, 100, -20}, {50, -100, -20}, {-50, -100, -20}, {0, 100, -30},
                            {0, 100, 40}}, OTHER});
    const int32_t grid[8] = {-5000, -5000, -5000, 10000, 10000, 10000, 1000, 10};
    for (uint32_t i = 0; i < 8; i++)
        g_wr32(0xc85bd0 + 4 * i, uint32_t(grid[i]));
    g_wr32(0xc85bf8, 100);
    g_wr32(0xc85bfc, BITMAP); // every cell empty
    collide();
    for (int i = 0; i < 6; i++) {
        const bool front = i == 0 || i == 1 || i == 4 || i == 5;
        EXPECT_EQ(slot_at(i).state, front ? 1 : 0) << i;
        EXPECT_EQ(slot_at(i).object, front ? OTHER : 0u) << i;
    }
    EXPECT_EQ(g_rd32(0xa3cf84), OTHER);
}

// Another car takes part only when both its words +8 and +12 are nonzero.
TEST_F(CarCollide, AnotherCarTakesPartWhenDrawnAndSolid)
{
    mkgame::dpc_builder b(WORLD_TREE);
    world(b, {});
    mkgame::dpc_builder o(OTHER_TREE);
    const uint32_t body = kit::box_volume(o, {0, 0, 0}, {100, 250, 100}, 9);
    const uint32_t root = kit::place_tree(o, kit::sphere_group(o, {0, 0, 0}, 300, {body}));
    g_wr32(0x9f7e34, CAR);
    g_wr32(CAR + 352, OTHER);
    const struct {
        uint32_t draw, solid;
        int32_t state;
    } cases[] = {{1, 1, 1}, {0, 1, 0}, {1, 0, 0}, {0x100, 2, 1}};
    for (const auto& c : cases) {
        kit::put_scene_object(plain(OTHER, {0, 300, 10}, root));
        g_wr32(OTHER + 8, c.draw);
        g_wr32(OTHER + 12, c.solid);
        collide();
        EXPECT_EQ(slot_at(0).state, c.state) << c.draw << " " << c.solid;
        EXPECT_EQ(slot_at(0).object, c.state ? OTHER : 0u) << c.draw << " " << c.solid;
    }
}

// The walk goes on while one point is still open: a car of a single contact
// point finds the ground under it.
TEST_F(CarCollide, ASinglePointIsWalked)
{
    mkgame::dpc_builder b(WORLD_TREE);
    world(b, {ground(b, 0, 3)});
    g_fill(SLOTS, 0xdd, 64);
    kit::put_scene_object({CAR, {0, 0, 10}, g_rd32(CAR + 348), {{0, 100, -20}}});
    collide();
    EXPECT_EQ(slot_at(0).state, 1);
    EXPECT_EQ(slot_at(0).depth, 10);
    EXPECT_EQ(uint32_t(slot_at(1).state), 0xddddddddu) << "no second slot is written";
}

// An entered-face volume: a point that did not move takes the face it lies
// nearest, here the bottom (face 2, offset 100). With its depth-axis bit the
// depth is measured along the third axis from the face's own offset.
TEST_F(CarCollide, AnEnteredFaceMeasuresAlongTheThirdAxisFromItsOffset)
{
    mkgame::dpc_builder b(WORLD_TREE);
    const uint32_t box = kit::box_volume(b, {0, 0, 400}, {2000, 2000, 500}, 1);
    b.u8(box + 5, 0x80);
    world(b, {box});
    for (const auto& [mask, depth] : {std::pair<uint32_t, int32_t>{0, 3}, {1, -3}}) {
        kit::scene_object_spec car{CAR, {0, 0, -97}, g_rd32(CAR + 348), {{0, 0, 0}}};
        car.depth_mask = mask;
        kit::put_scene_object(car);
        g_fill(SLOTS, 0, 64);
        collide();
        EXPECT_EQ(slot_at(0).state, 1) << mask;
        EXPECT_EQ(slot_at(0).depth, depth) << mask;
    }
}

// Under a scale node of shift 1 the point's offset doubles with the position,
// and the depth found is halved back to world units.
TEST_F(CarCollide, AScaleNodeScalesTheOffsetsAndTheDepth)
{
    mkgame::dpc_builder b(WORLD_TREE);
    const uint32_t box = ground(b, 0, 1);
    const uint32_t scale = b.record(12, 12);
    b.u16(scale + 4, 1);
    b.u16(scale + 6, 1);
    b.ptr(scale + 8, box);
    world(b, {scale});
    kit::put_scene_object({CAR, {0, 0, 10}, g_rd32(CAR + 348), {{0, 0, -21}}});
    g_fill(SLOTS, 0, 64);
    collide();
    EXPECT_EQ(slot_at(0).state, 1);
    EXPECT_EQ(slot_at(0).depth, 11) << "(2 * 10 - 2 * 21) below the top, halved";
}

TEST_F(CarCollide, AtMostTenTouchedVolumesFireTheirTriggers)
{
    mkgame::dpc_builder b(WORLD_TREE);
    std::vector<uint32_t> boxes, switches;
    for (int i = 0; i < 12; i++) {
        const uint32_t box = ground(b, 0, 1);
        const uint32_t s = kit::step_switch(b, 0, {0, 0});
        b.ptr(box + 12, s);
        b.u8(box + 11, 1);
        boxes.push_back(box);
        switches.push_back(s);
    }
    world(b, boxes);
    collide();
    EXPECT_EQ(g_rd32(0xa3cfb4), 10u);
    int stepped = 0;
    for (uint32_t s : switches)
        stepped += g_rd8(WORLD_TREE + s + 7);
    EXPECT_EQ(stepped, 10);
}

TEST_F(CarCollide, ARootThatIsNoGroupGivesTheRadius1000)
{
    mkgame::dpc_builder b(WORLD_TREE);
    world(b, {});
    g_wr32(CAR + 348, 0);
    collide();
    EXPECT_EQ(g_rd32(0xa3cf88), 1000u);
}

TEST_F(CarCollide, NormalizedVectorsHaveTheLength4095)
{
    const struct {
        int32_t in[3], out[3];
    } cases[] = {{{4096, 0, 0}, {4095, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{0, -3, 4}, {0, -2457, 3276}}};
    for (const auto& c : cases) {
        for (uint32_t i = 0; i < 3; i++)
            g_wr32(0x1400000 + 4 * i, uint32_t(c.in[i]));
        rt_call(NORMALIZE, std::array<uint32_t, 2>{0x1400000, 0x1400010}.data(), 2);
        for (uint32_t i = 0; i < 3; i++)
            EXPECT_EQ(int32_t(g_rd32(0x1400010 + 4 * i)), c.out[i]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

TEST_F(CarCollide, TheGroundTriangleUnderAPointIsTheCellsHalfItLiesIn)
{
    constexpr uint32_t GRID = 0x1500000, HOLDER = 0x1500800, POINT = 0x1500900, OUT1 = 0x1500a00, OUT2 = 0x1500a10;
    g_wr32(HOLDER + 4, GRID);
    g_wr16(GRID + 4, 64);
    g_wr16(GRID + 6, 64);
    g_wr8(GRID + 14, 5); // 32-unit cells, two a row
    g_wr8(GRID + 16, 5);
    const auto cell = [&](uint32_t i, uint32_t layer, int16_t first, uint8_t flags0, uint8_t flags1) {
        const uint32_t c = GRID + 20 + i * 40 + 20 * layer;
        for (uint32_t k = 0; k < 3; k++) {
            g_wr16(c + 2 * k, uint16_t(first + int16_t(k)));
            g_wr16(c + 8 + 2 * k, uint16_t(first + 3 + int16_t(k)));
        }
        g_wr8(c + 6, flags0);
        g_wr8(c + 14, flags1);
        g_wr16(c + 16, uint16_t(first + 10));
        g_wr16(c + 18, uint16_t(first + 20));
    };
    const struct {
        int32_t x, y;
        uint8_t layers, flags0, flags1;
        uint32_t result;
        int16_t a, d;
    } cases[] = {
        {10, 3, 0, 1, 1, 1, 1, 11},  // below the diagonal: the first triangle
        {3, 10, 0, 1, 1, 1, 4, 21},  // above it: the second
        {3, 10, 0, 3, 1, 1, 1, 11},  // mirrored diagonal
        {3, 10, 0, 1, 0, 0, 0, 0},   // the second is missing
        {65, 0, 0, 1, 1, 0, 0, 0},   // outside the grid
        {40, 3, 1, 1, 1, 1, 101, 111}, // two layers, the second cell of the row
    };
    for (const auto& c : cases) {
        g_wr8(GRID + 18, c.layers);
        cell(0, 0, 1, c.flags0, c.flags1);
        cell(1, 0, 101, c.flags0, c.flags1);
        cell(1, 1, 201, c.flags0, c.flags1);
        if (!c.layers) // one layer: cells lie 20 bytes apart
            cell(0, 1, 101, c.flags0, c.flags1);
        g_wr32(POINT, uint32_t(c.x));
        g_wr32(POINT + 4, uint32_t(c.y));
        g_fill(OUT1, 0, 32);
        EXPECT_EQ(grid_cell_triangle(nullptr, HOLDER, POINT, 0, OUT1, OUT2), c.result) << c.x << "," << c.y;
        EXPECT_EQ(int16_t(g_rd16(OUT1)), c.a) << c.x << "," << c.y;
        EXPECT_EQ(int16_t(g_rd16(OUT1 + 6)), c.d) << c.x << "," << c.y;
    }
    EXPECT_EQ(int16_t(g_rd16(OUT2)), 201) << "the second layer's triangle";
}

// The grid starts at its origin (int16 x at +8, y at +10, both signs here); a point on the origin's edges lies
// in the grid, one unit before either does not.
TEST_F(CarCollide, TheTriangleGridStartsAtItsOrigin)
{
    constexpr uint32_t GRID = 0x1500000, HOLDER = 0x1500800, POINT = 0x1500900, OUT1 = 0x1500a00, OUT2 = 0x1500a10;
    g_wr32(HOLDER + 4, GRID);
    g_wr16(GRID + 4, 64);
    g_wr16(GRID + 6, 64);
    g_wr16(GRID + 8, uint16_t(-100));
    g_wr16(GRID + 10, 200);
    g_wr8(GRID + 14, 5);
    g_wr8(GRID + 16, 5);
    g_wr8(GRID + 18, 0);
    for (uint32_t k = 0; k < 3; k++) {
        g_wr16(GRID + 20 + 2 * k, uint16_t(1 + k));
        g_wr16(GRID + 28 + 2 * k, uint16_t(4 + k));
    }
    g_wr8(GRID + 26, 1);
    g_wr8(GRID + 34, 1);
    const struct {
        int32_t x, y;
        uint32_t result;
        int16_t a;
    } cases[] = {{-100, 200, 1, 4}, {-90, 203, 1, 1}, {-101, 200, 0, 0}, {-100, 199, 0, 0}};
    for (const auto& c : cases) {
        g_wr32(POINT, uint32_t(c.x));
        g_wr32(POINT + 4, uint32_t(c.y));
        g_fill(OUT1, 0, 8);
        EXPECT_EQ(grid_cell_triangle(nullptr, HOLDER, POINT, 0, OUT1, OUT2), c.result) << c.x << "," << c.y;
        EXPECT_EQ(int16_t(g_rd16(OUT1)), c.a) << c.x << "," << c.y;
    }
}

// The boundary plane's depth: (n . p) / 4096 rounded toward zero, plus the
// distance; far from the origin the division by 4096 still shows.
TEST_F(CarCollide, TheBoundaryPlaneDividesByItsUnitTowardZero)
{
    mkgame::dpc_builder b(WORLD_TREE);
    world(b, {});
    g_wr8(0xa3cf9c, 1);
    const struct {
        int32_t car_y;
        int16_t ny;
        int32_t distance, depth; // of point 0, 100 ahead of the car
    } cases[] = {{5000, 4096, -90, 5010}, {-201, 2048, 60, 10}};
    for (const auto& c : cases) {
        g_wr32(CAR + 236, uint32_t(c.car_y));
        g_wr16(0xa3cf92, uint16_t(c.ny));
        g_wr32(0xa3cf98, uint32_t(c.distance));
        collide();
        EXPECT_EQ(slot_at(0).state, 1) << c.car_y;
        EXPECT_EQ(slot_at(0).depth, c.depth) << c.car_y;
    }
}

TEST_F(CarCollide, APointOnTheBoundarySphereMakesNoContact)
{
    mkgame::dpc_builder b(WORLD_TREE);
    world(b, {});
    g_wr8(0xa3cf9c, 2);
    g_wr32(0xa3cfa4 + 8, 10); // centred on the car; the roof point lies 100 ahead and 40 up
    for (const auto& [r2, state] : {std::pair<int32_t, int32_t>{11600, 0}, {11599, 1}, {11575, 1}}) {
        g_wr32(0xa3cfb0, uint32_t(r2));
        collide();
        EXPECT_EQ(slot_at(5).state, state) << r2;
        if (state) {
            EXPECT_EQ(slot_at(5).depth, int32_t(collide_isqrt(uint32_t(11600 - r2)) >> 1)) << r2;
        }
    }
    EXPECT_EQ(slot_at(5).normal[1], 4095 * 100 / 107) << "the normal points out from the centre";
}

// A ground box that only holds points inside its sphere (centre +112, radius
// +124): the depth is the root of what is left of the radius squared.
TEST_F(CarCollide, AnInsideSphereVolumeTakesItsRadiusFrom124)
{
    mkgame::dpc_builder b(WORLD_TREE);
    const uint32_t box = ground(b, 0, 9);
    b.u8(box + 9, 2);
    b.u32(box + 112, 0);
    b.u32(box + 116, 0);
    b.u32(box + 120, uint32_t(-10));
    b.u32(box + 124, 115);
    world(b, {box});
    collide();
    // The corners lie 12500 from the centre squared, the front middle 10100; 115 squared is 13225.
    const int32_t depth[5] = {26, 26, 26, 26, 55};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(slot_at(i).state, 1) << i;
        EXPECT_EQ(slot_at(i).depth, depth[i]) << i;
    }
    EXPECT_EQ(slot_at(5).state, 0);
}

// In bounding mode an exclusion volume is a test of the car's bounding
// sphere (radius 150) against its first faces (four, five or six): the car
// wholly inside ends the walk and leaves no contact. The box around the car
// at (0, 0, 10) reaches y = 100 (or y = 1000); the -y face then lies 100
// ahead of the car, within its radius.
TEST_F(CarCollide, InBoundingModeAnExclusionVolumeHoldsTheCarsSphereWithinItsFaces)
{
    struct row {
        uint8_t faces;
        int32_t centre_y, half_y;
        bool excluded;
    };
    const std::vector<row> rows = {
        {4, -200, 300, true},   // the near -y face is not one of the four
        {5, -200, 300, false},  {6, -200, 300, false},
        {5, 0, 1000, true},     {6, 0, 1000, true},
    };
    for (const row& r : rows) {
        mkgame::dpc_builder b(WORLD_TREE);
        const uint32_t floor = ground(b, 0, 3);
        const uint32_t volume = kit::box_volume(b, {0, r.centre_y, 0}, {1000, r.half_y, 1000});
        b.u8(volume + 4, r.faces);
        b.u8(volume + 5, DN_EXCLUSION);
        // The last child is walked first.
        world(b, {floor, volume});
        g_wr32(0xa3cf80, 1);
        collide();
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(slot_at(i).state, r.excluded ? 0 : 1) << int(r.faces) << " " << r.half_y << " point " << i;
    }
}

TEST_F(CarCollide, ATransformChainDeeperThan32KeepsTheFirst32Matrices)
{
    mkgame::dpc_builder b(WORLD_TREE);
    const int32_t identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    std::vector<uint32_t> chain = {ground(b, 0, 5)};
    for (int k = 0; k < 34; k++)
        chain.push_back(b.transform(identity, 0, 0, 0, {chain.back()}));
    world(b, {chain.back()});
    g_wr32(0xa3c91c, 0xdeadbeef); // just past the stack's 32 words
    collide();
    for (uint32_t k = 0; k < 32; k++)
        EXPECT_EQ(g_rd32(0xa3c89c + 4 * k), WORLD_TREE + chain[34 - k] + 4) << k;
    EXPECT_EQ(g_rd32(0xa3c91c), 0xdeadbeefu);
    EXPECT_EQ(slot_at(4).depth, 20) << "the volume below the chain is still reached";
    EXPECT_EQ(slot_at(4).attr_a, 5);
}

} // namespace
} // namespace car_contacts_test
