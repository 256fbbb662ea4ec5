/*
 * Tests one point against trees of model nodes and checks the result, the attributes and the
 * triggers it sets off. A test builds a tree with a builder, copies it into guest memory with
 * place_tree, and only then runs the walk, since the walk reads guest memory alone. Most tests
 * call dpc_collide, dpc_trigger or collide_grid_reject directly; the last two bind guest entries
 * and reach them by address through rt_call. Trigger callbacks end up in a list held by the
 * fixture.
 */
#include "game/terrain/model_collide.h"

#include "host/runtime/guest_mem.h"
#include "kit/collide.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <vector>

void rt_bind_helpers();
void rt_bind_scene();

namespace model_collide_test {
namespace {

// Where the trees go in guest memory. Builder calls return offsets from this base, so LINK +
// offset is a node's guest address once the tree is placed.
constexpr uint32_t LINK = 0x1200000;

struct fired {
    uint32_t node, kind;
};

// The user pointer is the fixture's own triggers list, handed over in view(). The 77 is an
// arbitrary value that the trigger test expects dpc_trigger to pass back.
uint32_t record_trigger(void* user, uint32_t node, uint32_t anim_kind, uint32_t)
{
    static_cast<std::vector<fired>*>(user)->push_back({node, anim_kind});
    return 77;
}

struct PointCollide : kit::guest_process {
    std::vector<fired> triggers;
    // The window starts at guest address 0 and spans all of guest memory, so a node's guest
    // address is also its offset in the window. The view points into this fixture and must not
    // outlive it.
    collide_view view() { return {g_span(0, GUEST_SIZE).data(), uint32_t(GUEST_SIZE), 0, 0, record_trigger, &triggers}; }
    // Each run starts from a zeroed result, because a result whose code is already set counts as
    // decided.
    collide_result run(uint32_t root, std::array<int32_t, 3> p, int32_t shift = 0)
    {
        const collide_view v = view();
        collide_result r{};
        dpc_collide(&v, root, p.data(), shift, &r);
        return r;
    }
};

// The box reaches 10 either side of (100, 0, 0), so x = 90 and x = 110 lie on its planes and count
// as outside, while 105 is inside.
TEST_F(PointCollide, ASixPlaneVolumeHoldsWhatLiesStrictlyInside)
{
    mkgame::dpc_builder b(LINK);
    const uint32_t box = kit::box_volume(b, {100, 0, 0}, {10, 10, 10}, 700, 5);
    const uint32_t switch_node = kit::step_switch(b, 0, {0, 0});
    // The volume's word at +12 takes the guest address of the node to trigger, so LINK is added by
    // hand. With the byte at +11 set to 1, a hit moves the switch's byte at +7 from 0 to 1.
    b.u32(box + 12, LINK + switch_node);
    b.u8(box + 11, 1);
    const uint32_t near = kit::place_tree(b, kit::sphere_group(b, {100, 0, 0}, 20, {box}));
    // The far tree has its own base, so that it can be in guest memory together with the near one.
    mkgame::dpc_builder far_b(LINK + 0x10000);
    const uint32_t far_box = kit::box_volume(far_b, {50000, 0, 0}, {10, 10, 10});
    // 46341 squared is 2147488281, past the largest int32 of 2147483647, while 46340 squared is
    // 2147395600 and fits. The point is 50000 from the centre, outside both spheres, so only the
    // sphere that cannot be squared lets the walk reach the box.
    const uint32_t wide = kit::place_tree(far_b, kit::sphere_group(far_b, {0, 0, 0}, 46341, {far_box}));
    const uint32_t narrow = kit::place_tree(far_b, kit::sphere_group(far_b, {0, 0, 0}, 46340, {far_box}));
    const struct {
        const char* name;
        uint32_t root;
        std::array<int32_t, 3> p;
        int32_t code;
        uint16_t attr_a;
    } cases[] = {
        {"inside", near, {105, -9, 9}, 1, 700},
        {"outside", near, {111, 0, 0}, 0, 0},
        {"on a far plane", near, {110, 0, 0}, 0, 0},
        {"on a near plane", near, {90, 0, 0}, 0, 0},
        {"a sphere too wide to square is always entered", wide, {50000, 0, 0}, 1, 0},
        {"a sphere that can be squared culls", narrow, {50000, 0, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        // A hit leaves the switch stepped, so it goes back to 0 before each case; otherwise a
        // second hit would start from 1.
        g_wr8(LINK + switch_node + 7, 0);
        const collide_result r = run(c.root, c.p);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.inside, c.code) << c.name;
        EXPECT_EQ(r.attr_a, c.attr_a) << c.name;
        // Only the near tree has a switch wired to its box. A hit in the far tree gives code 1 and
        // leaves this byte at 0.
        if (c.root == near) {
            EXPECT_EQ(g_rd8(LINK + switch_node + 7), c.code) << c.name << ": the trigger steps the switch";
        }
    }
    EXPECT_EQ(run(near, {105, 0, 0}).attr_b, 5);
}

// The point lies in both boxes. The exclusion is met first and gives -2; had the walk gone on to
// the larger box, the code would be 1. The switch wired to the exclusion must stay at 0.
TEST_F(PointCollide, AnExclusionVolumeEndsTheTestWithoutItsTrigger)
{
    mkgame::dpc_builder b(LINK);
    const uint32_t exclusion = kit::box_volume(b, {0, 0, 0}, {50, 50, 50});
    b.u8(exclusion + 5, DN_EXCLUSION);
    const uint32_t switch_node = kit::step_switch(b, 0, {0, 0});
    b.u32(exclusion + 12, LINK + switch_node);
    b.u8(exclusion + 11, 1);
    const uint32_t behind = kit::box_volume(b, {0, 0, 0}, {60, 60, 60});
    // The last child written is tested first.
    const uint32_t root = kit::place_tree(b, kit::sphere_group(b, {0, 0, 0}, 100, {behind, exclusion}));
    const collide_result r = run(root, {1, 2, 3});
    EXPECT_EQ(r.code, -2);
    EXPECT_EQ(r.inside, 0);
    EXPECT_EQ(g_rd8(LINK + switch_node + 7), 0);
    collide_result done{};
    done.code = 1;
    const collide_view v = view();
    dpc_collide(&v, root, std::array<int32_t, 3>{100000, 0, 0}.data(), 0, &done);
    EXPECT_EQ(done.inside, 0) << "a result already decided is left alone";
}

TEST_F(PointCollide, ChildrenPastTheStackAreDropped)
{
    // The stack holds 200 entries, so children 0 to 199 of the 201 are kept. The box is found as
    // child 199 and lost as child 200. The other children are empty records that hold no point.
    for (const int holder : {199, 200}) {
        mkgame::dpc_builder b(LINK);
        std::vector<uint32_t> children;
        for (int i = 0; i < 201; i++)
            children.push_back(i == holder ? kit::box_volume(b, {0, 0, 0}, {5, 5, 5}) : b.record(0, 20));
        const uint32_t root = kit::place_tree(b, kit::sphere_group(b, {0, 0, 0}, 100, children));
        EXPECT_EQ(run(root, {0, 0, 0}).code, holder == 199 ? 1 : 0) << "child " << holder;
    }
}

TEST_F(PointCollide, ATreeLeadingBackIntoItselfOrPastMemoryEnds)
{
    mkgame::dpc_builder b(LINK);
    // The group is laid out by hand so that its child pointer at +24 can name the group itself.
    // The test passes only if the walk gives up by itself, with nothing hit.
    const uint32_t loop = b.record(1, 28);
    b.u32(loop + 16, 100);
    b.u8(loop + 20, 1);
    b.ptr(loop + 24, loop);
    const uint32_t root = kit::place_tree(b, loop);
    EXPECT_EQ(run(root, {0, 0, 0}).code, 0);
    const uint32_t last = uint32_t(GUEST_SIZE) - 16; // a volume cut off by the end of memory
    g_wr8(last, DN_VOLUME);
    EXPECT_EQ(run(last, {0, 0, 0}).code, 0);
}

// A volume node is read only when its 112 bytes lie wholly inside the window.
TEST_F(PointCollide, AVolumeCountsOnlyWithAll112BytesInTheWindow)
{
    mkgame::dpc_builder b(LINK);
    const uint32_t root = kit::place_tree(b, kit::box_volume(b, {0, 0, 0}, {10, 10, 10}));
    for (const auto& [room, code] : {std::pair<uint32_t, int32_t>{112, 1}, {111, 0}}) {
        collide_view v = view();
        // The window starts at 0, so its size is also its end address: root + 112 ends right after
        // the volume's last byte, and root + 111 cuts that byte off.
        v.size = root + room;
        collide_result r{};
        dpc_collide(&v, root, std::array<int32_t, 3>{1, 2, 3}.data(), 0, &r);
        EXPECT_EQ(r.code, code) << room;
    }
}

// A group's children pushed above the root's: the stack has room for 199 more, the rest are dropped.
TEST_F(PointCollide, ChildrenPastTheStackAreDroppedAboveOtherEntries)
{
    for (const int holder : {198, 199}) {
        mkgame::dpc_builder b(LINK);
        std::vector<uint32_t> children;
        for (int i = 0; i < 201; i++)
            children.push_back(i == holder ? kit::box_volume(b, {0, 0, 0}, {5, 5, 5}) : b.record(0, 20));
        const uint32_t big = kit::sphere_group(b, {0, 0, 0}, 100, children);
        // The group is the last child, so it is taken first, while the empty record still waits
        // below it. That leaves 199 of the 200 entries, enough for children 0 to 198.
        const uint32_t root = kit::place_tree(b, kit::sphere_group(b, {0, 0, 0}, 100, {b.record(0, 20), big}));
        EXPECT_EQ(run(root, {0, 0, 0}).code, holder == 198 ? 1 : 0) << "child " << holder;
    }
}

// An offset node whose byte +19 has its low bit set is not walked into.
TEST_F(PointCollide, AnOffsetNodeMarkedOffLeadsNowhere)
{
    // Marks 2 and 3 show that bit 0 alone decides: 2 is still walked into, 3 is not. The point (1,
    // 1, 52) less the offset of 50 is (1, 1, 2), inside the box.
    for (const uint8_t mark : {0, 1, 2, 3}) {
        mkgame::dpc_builder b(LINK);
        const uint32_t box = kit::box_volume(b, {0, 0, 0}, {5, 5, 5});
        const uint32_t moved = b.offset(0, 0, 50, {box});
        b.u8(moved + 19, mark);
        kit::place_tree(b, 0);
        EXPECT_EQ(run(LINK + moved, {1, 1, 52}).code, mark & 1 ? 0 : 1) << int(mark);
    }
}

// A volume without attributes of its own reports those of the node above it: a transform node's own word (+2)
// and the low byte of its int16 at +52, an offset node's own word and the low byte of its word at +16.
TEST_F(PointCollide, AVolumeTakesTheAttributesOfTheNodeAboveIt)
{
    mkgame::dpc_builder b(LINK);
    const uint32_t box = kit::box_volume(b, {0, 0, 0}, {5, 5, 5});
    // In these matrices 4096 stands for one, so this one turns nothing and the transform only
    // moves the box to x = 100.
    const int32_t level[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    const uint32_t turned = b.transform(level, 100, 0, 0, {box});
    b.u16(turned + 2, 9);
    // The 0x33 in the byte before and the 0x44 in the high byte are decoys: a read one byte off,
    // or of the whole word, would not give the expected 7. The offset node below is set up the
    // same way around its 5.
    b.u8(turned + 51, 0x33);
    b.u16(turned + 52, 0x4407);
    const uint32_t moved = b.offset(0, 0, 50, {box});
    b.u16(moved + 2, 11);
    b.u8(moved + 15, 0x33);
    b.u16(moved + 16, 0x4405);
    kit::place_tree(b, 0);
    const collide_result t = run(LINK + turned, {100, 0, 0});
    EXPECT_EQ(t.code, 1);
    EXPECT_EQ(t.attr_a, 9);
    EXPECT_EQ(t.attr_b, 7);
    const collide_result m = run(LINK + moved, {0, 0, 50});
    EXPECT_EQ(m.code, 1);
    EXPECT_EQ(m.attr_a, 11);
    EXPECT_EQ(m.attr_b, 5);
}

TEST_F(PointCollide, EveryChoosingAndMovingNodeLeadsToItsVolume)
{
    mkgame::dpc_builder b(LINK);
    const uint32_t box = kit::box_volume(b, {0, 0, 0}, {5, 5, 5});
    // Choosing nodes get this record as their other child. It holds no point, so a hit proves that
    // the box was chosen.
    const uint32_t empty = b.record(0, 20);
    const int32_t quarter[9] = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
    const uint32_t turned = b.transform(quarter, 100, 0, 0, {box});
    const uint32_t moved = b.offset(0, 0, 50, {box});
    const uint32_t scale = b.record(12, 12);
    b.u16(scale + 4, 2);
    b.u16(scale + 6, 1);
    b.ptr(scale + 8, box);
    // The bands are measured from x = 10. From x = 2 the distance is 8, squared 64, which falls in
    // the band from 50 to 200 that leads to the box. From x = 4 it is 6, squared 36, in the near
    // band with the empty record, although x = 4 is itself inside the box.
    const uint32_t lod = b.range(10, 0, 0, {{50, 0, empty}, {200, 50, box}});
    const uint32_t picked = kit::step_switch(b, 1, {empty, box});
    const uint32_t anim = b.anim(0, {empty, box});
    b.u8(anim + 12, 1);
    const uint32_t list = b.record(11, 20);
    // The volume list's own planes: three of them, with 4096 on the diagonal of a 3 by 3 matrix
    // from +4, so one normal along each axis, and a distance of 1000 for each from +40. The origin
    // is on the inner side; x = -2000 lies beyond the x plane.
    const uint32_t rec = b.alloc(100);
    b.u8(rec, 3);
    for (uint32_t i = 0; i < 3; i++) {
        b.u32(rec + 4 + 16 * i, 4096);
        b.u32(rec + 40 + 4 * i, 1000);
    }
    b.u8(list + 6, 1);
    b.ptr(list + 8, empty);
    b.ptr(list + 12, box);
    b.ptr(list + 16, rec);
    const struct {
        const char* name;
        uint32_t node;
        std::array<int32_t, 3> p;
        int32_t code;
    } cases[] = {
        {"transform", turned, {102, -3, 0}, 1},    // (2, -3) turned a quarter: (3, 2)
        {"transform, outside", turned, {110, 0, 0}, 0},
        {"offset", moved, {1, 1, 52}, 1},
        {"scale", scale, {1, 1, 1}, 1},              // shifted left by 2
        {"scale, outside", scale, {2, 0, 0}, 0},
        {"level of detail", lod, {2, 0, 0}, 1},      // 8 x 8 lies in [50, 200)
        {"level of detail, near band", lod, {4, 0, 0}, 0},
        {"switch", picked, {0, 0, 0}, 1},
        {"animation", anim, {0, 0, 0}, 1},
        {"volume list, inside", list, {0, 0, 0}, 1},
        {"volume list, outside", list, {-2000, 0, 0}, 0},
    };
    kit::place_tree(b, 0);
    for (const auto& c : cases)
        EXPECT_EQ(run(LINK + c.node, c.p).code, c.code) << c.name;
}

TEST_F(PointCollide, TheTriggerStepsSwitchesAndAnimations)
{
    mkgame::dpc_builder b(LINK);
    const uint32_t s = LINK + kit::step_switch(b, 3, {0, 0, 0, 0});
    const uint32_t a = LINK + b.anim(2, {0, 0, 0});
    kit::place_tree(b, 0);
    const collide_view v = view();
    // The switch has four choices, 0 to 3. Mode 1 steps forward and wraps, so 3 goes to 0 and 1
    // goes to 2; mode 0 takes 2 back to 0; mode 2 takes 0 to 3.
    const struct {
        uint8_t from;
        uint32_t mode;
        uint8_t to;
    } steps[] = {{3, 1, 0}, {1, 1, 2}, {2, 0, 0}, {0, 2, 3}};
    for (const auto& c : steps) {
        g_wr8(s + 7, c.from);
        dpc_trigger(&v, s, c.mode);
        EXPECT_EQ(g_rd8(s + 7), c.to) << int(c.from) << " mode " << c.mode;
    }
    // Triggering the animation calls the callback and returns its 77. The int16 at +14 becomes one
    // more than the word at +6, here 41.
    g_wr16(a + 6, 40);
    EXPECT_EQ(dpc_trigger(&v, a, 1), 77u);
    EXPECT_EQ(int16_t(g_rd16(a + 14)), 41);
    // Exactly one entry also shows that the four switch steps above made no callback. The
    // assertion stops the test here if the list is empty, before element 0 is read.
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(triggers[0].node, a);
    EXPECT_EQ(triggers[0].kind, 2u);
    // A switch whose step chains to itself ends after a bounded number of links.
    g_wr8(s + 6, 1);
    g_wr8(s + 9, 0);
    // The switch's own address as its chain target makes an endless loop unless the links are
    // counted.
    g_wr32(s + 12, s);
    EXPECT_EQ(dpc_trigger(&v, s, 0), 0u);
}

TEST_F(PointCollide, TheGridRejectsEmptyCellsAndWhatLiesOutsideIt)
{
    uint32_t bits[2] = {1u << 5, 0}; // cell 5 only
    // A cell is 10 units wide, and its index is x + 4y + 16z in cells. The point (15, 10, 0) is in
    // cell 1 + 4 = 5, the only one set; (100, 100, 100) gives 10 + 40 + 160 = 210, far more than
    // the 64 bits here.
    collide_grid g = {{0, 0, 0}, {100, 100, 100}, 10, 4, 16, reinterpret_cast<const uint8_t*>(bits), 2};
    const struct {
        const collide_grid* grid;
        int32_t x, y, z;
        int reject;
    } cases[] = {
        {nullptr, 5000, 0, 0, 0},
        {&g, 15, 10, 0, 0},   // cell 1 + 1 x 4
        {&g, 5, 0, 0, 1},
        {&g, -1, 0, 0, 1},
        {&g, 0, 101, 0, 1},
        {&g, 100, 100, 100, 1}, // the far corner lies in the box, its cell past the bitmap
    };
    for (const auto& c : cases)
        EXPECT_EQ(collide_grid_reject(c.grid, c.x, c.y, c.z), c.reject) << c.x << "," << c.y << "," << c.z;
    // Without a bitmap nothing is rejected, as with no grid: this same point in the empty cell 0
    // was rejected above.
    g.bitmap = nullptr;
    EXPECT_EQ(collide_grid_reject(&g, 5, 0, 0), 0);
}

TEST_F(PointCollide, TheHelpersRowsTestASphereAndAVolumeInGuestMemory)
{
    bind({rt_bind_helpers});
    constexpr uint32_t CENTRE = 0x1100000, POINT = 0x1100010, RESULT = 0x1100020;
    const int32_t centre[3] = {100, 0, 0};
    g_write(CENTRE, centre, sizeof centre);
    // A point is inside when its squared distance is less than the squared radius plus the margin.
    // At x = 110 that is 100 against 100, outside, and a margin of 1 makes it 100 against 101,
    // inside. A radius of 46341 takes even a point far away.
    const struct {
        int32_t x, radius, margin;
        uint32_t inside;
    } spheres[] = {{109, 10, 0, 1}, {110, 10, 0, 0}, {110, 10, 1, 1}, {99999, 46341, 0, 1}};
    for (const auto& c : spheres) {
        const int32_t p[3] = {c.x, 0, 0};
        g_write(POINT, p, sizeof p);
        g_wr32(0x9f7888, uint32_t(c.margin));
        const uint32_t w[3] = {CENTRE, uint32_t(c.radius), POINT};
        EXPECT_EQ(uint32_t(rt_call(0x48d010, w, 3)), c.inside) << c.x << " " << c.radius;
    }
    mkgame::dpc_builder b(LINK);
    const uint32_t box = kit::place_tree(b, kit::box_volume(b, {100, 0, 0}, {10, 10, 10}));
    // A point inside the box, without and with exclusion, and one just outside it.
    const struct {
        int32_t x;
        uint32_t exclusion;
        int32_t want, inside, code;
    } volume[] = {{105, 0, 1, 1, 0}, {105, 1, -2, 0, -2}, {111, 0, 0, 0, 0}};
    // A plain hit returns 1 and sets the inside word at +0, but leaves the code word at +16 at 0.
    // With the exclusion argument set, the same point returns -2, writes -2 as the code and leaves
    // inside at 0. The result is cleared each time so that no row sees the last one's words.
    for (const auto& c : volume) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.exclusion);
        const int32_t p[3] = {c.x, 0, 0};
        g_write(POINT, p, sizeof p);
        g_fill(RESULT, 0, 20);
        const uint32_t w[4] = {box, POINT, RESULT, c.exclusion};
        EXPECT_EQ(int32_t(rt_call(0x48dc3c, w, 4)), c.want);
        EXPECT_EQ(int32_t(g_rd32(RESULT)), c.inside);
        EXPECT_EQ(int32_t(g_rd32(RESULT + 16)), c.code);
    }
}

// The bound point test walks the object's model (its +348) and adds the game's
// margin word to every squared sphere radius.
TEST_F(PointCollide, TheBoundPointTestAddsTheGamesMarginToTheSphere)
{
    start_program(en_test::engine_image()); // the math tables
    bind({rt_bind_scene});
    constexpr uint32_t OBJECT = 0x1100000, POINT = 0x1100400, RESULT = 0x1100500;
    mkgame::dpc_builder b(LINK);
    const uint32_t box = kit::box_volume(b, {100, 0, 0}, {10, 10, 10});
    g_wr32(OBJECT + 348, kit::place_tree(b, kit::sphere_group(b, {100, 0, 0}, 10, {box})));
    const int32_t p[3] = {107, 8, 0}; // inside the box; 113 from the centre squared, past the radius's 100
    g_write(POINT, p, sizeof p);
    // The test is strict: a margin of 13 gives 113 against 113 and the sphere still culls, while
    // 14 gives 113 against 114 and the walk goes on to the box.
    for (const auto& [margin, code] : {std::pair<int32_t, int32_t>{0, 0}, {13, 0}, {14, 1}}) {
        g_fill(RESULT, 0, 20);
        g_wr32(0x9f7888, uint32_t(margin));
        const uint32_t w[3] = {OBJECT, POINT, RESULT};
        rt_call(0x48d0b8, w, 3);
        EXPECT_EQ(int32_t(g_rd32(RESULT)), code) << margin;
    }
}

} // namespace
} // namespace model_collide_test
