#include "game/render/placement_scan.h"

#include "game/render/models.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <vector>

void rt_bind_gen_t();
void rt_bind_core();
void rt_bind_formats_model();
void rt_bind_engine_scene();

namespace placement_scan_test {
namespace {

constexpr uint32_t SCAN = 0x4a15d4, LOAD_OBJECT = 0x44f20c;
constexpr uint32_t LINK = 0x200000; // the file lies at its link base, so its pointers hold as written
// The scan's words: the node stack, its count, the matrix stack, the start
// position, and the 12 words slot 0 starts from.
constexpr uint32_t STACK_WORD = 0xa81e34, COUNT_WORD = 0xa81e38, SLOTS_WORD = 0xa81e3c, START_WORD = 0xa81e40,
                   SLOT_ZERO = 0x4e8450;
// Room for entries 0..1100 (pushes beyond the last overwrite it): 24-byte entries, 48-byte slots.
constexpr uint32_t STACK_ROOM = 24 * 1101, SLOTS_ROOM = 48 * 1101;

struct report {
    uint32_t node, group;
    std::array<int32_t, 3> world;
    bool operator==(const report&) const = default;
};
std::map<uint16_t, report> reported;
std::vector<uint32_t> registered, quadrants;

uint64_t load_object(const uint32_t* w, int n)
{
    const uint32_t at = rt_arg(w, n, 3);
    reported[uint16_t(rt_arg(w, n, 0))] = {rt_arg(w, n, 1), rt_arg(w, n, 2),
                                           {int32_t(g_rd32(at)), int32_t(g_rd32(at + 4)), int32_t(g_rd32(at + 8))}};
    return 0;
}

uint64_t anim_register(const uint32_t* w, int n)
{
    registered.push_back(rt_arg(w, n, 0));
    return 0;
}

uint64_t mesh_quadrants(const uint32_t* w, int n)
{
    quadrants.push_back(rt_arg(w, n, 0));
    return 0;
}

// One tree with a node of every placing kind; node ids name what the test checks.
struct tree {
    mkgame::dpc_builder b{LINK};
    uint32_t root, scale, list_group, region, range, anim, xform, mesh;
    uint32_t marker(uint16_t id)
    {
        const uint32_t m = b.record(DK_MARKER, 12);
        b.u16(m + DN_ID, id);
        return m;
    }
    tree()
    {
        const uint32_t offset = b.offset(10, 20, 30, {marker(1)});
        scale = b.record(DK_SCALE, DSC_LIST + 4);
        b.u16(scale + DSC_SHIFT, 2);
        b.u16(scale + DSC_COUNT, 1);
        b.ptr(scale + DSC_LIST, offset);
        const uint32_t hidden = marker(2);
        list_group = b.record(DK_LIST, DLG_LIST + 4);
        b.u16(list_group + DLG_COUNT, 1);
        b.ptr(list_group + DLG_LIST, hidden);
        region = b.record(DK_REGION, 16);
        b.ptr(region + DRG_OUTSIDE, marker(3));
        b.ptr(region + DRG_INSIDE, marker(4));
        anim = b.anim(1, {marker(5)});
        b.u8(anim + DA_DIR, 0xff);
        b.u8(anim + DA_REGISTERED, 1);
        const int32_t quarter_turn[9] = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
        xform = b.transform(quarter_turn, 1, 2, 3, {marker(7)});
        b.u16(xform + DN_ID, 6);
        mesh = b.mesh(0, 0, 0, 10);
        b.u16(mesh + DN_ID, 8);
        range = b.range(0, 0, 0, {{100, 0, marker(9)}, {1000, 100, marker(10)}});
        root = b.group({scale, list_group, region, range, anim, xform, mesh});
        b.roots.push_back(root);
    }
};

struct Hierarchy : kit::guest_process {
    kit::guest_scratch scratch{0x1800000};
    uint32_t stack = 0, slots = 0;
    Hierarchy()
    {
        reported.clear();
        registered.clear();
        quadrants.clear();
        start_program(en_test::engine_image());
        bind({rt_bind_gen_t, rt_bind_core});
        rt_bind(LOAD_OBJECT, load_object, "test_worldLoadObject");
        rt_bind(gf::anim_register, anim_register, "test_animRegister");
        rt_bind(gf::mesh_set_prim_quadrants, mesh_quadrants, "test_meshSetPrimQuadrants");
        stack = scratch.alloc(STACK_ROOM);
        slots = scratch.alloc(SLOTS_ROOM);
        g_wr32(STACK_WORD, stack);
        g_wr32(SLOTS_WORD, slots);
        g_wr32(START_WORD, 100);
        // Slot 0 doubles every position.
        for (uint32_t i = 0; i < 12; i++)
            g_wr32(SLOT_ZERO + 4 * i, i % 4 == 0 && i < 9 ? 8192 : 0);
    }
    uint32_t scan(const tree& t)
    {
        const std::vector<uint8_t> file = t.b.file();
        g_write(LINK, file.data(), file.size());
        const uint32_t w[3] = {LINK + t.root, 0, LOAD_OBJECT};
        return uint32_t(rt_call(SCAN, w, 3));
    }
};

TEST_F(Hierarchy, EveryPlacedObjectIsReportedAtItsWorldPosition)
{
    tree t;
    EXPECT_EQ(scan(t), 0u);
    const uint32_t g = LINK + t.root;
    // A scale group of shift 2 multiplies by 4 going in, and the report divides
    // by 4 again before slot 0 doubles: ((100 << 2) + 10) >> 2 = 102.
    EXPECT_EQ(reported.at(1), (report{reported.at(1).node, g, {204, 10, 14}}));
    EXPECT_EQ(reported.count(2), 0u) << "below a list group";
    EXPECT_EQ(reported.at(3).world, (std::array<int32_t, 3>{200, 0, 0}));
    EXPECT_EQ(reported.at(4).world, (std::array<int32_t, 3>{200, 0, 0}));
    EXPECT_EQ(reported.at(5).world, (std::array<int32_t, 3>{200, 0, 0}));
    // A transform and the objects under it land where its translation puts them.
    EXPECT_EQ(reported.at(6), (report{LINK + t.xform, g, {202, 4, 6}}));
    EXPECT_EQ(reported.at(7).world, (std::array<int32_t, 3>{202, 4, 6}));
    EXPECT_EQ(reported.at(8), (report{LINK + t.mesh, g, {200, 0, 0}}));
    // Every entry of a range switch places its child.
    EXPECT_EQ(reported.at(9).world, (std::array<int32_t, 3>{200, 0, 0}));
    EXPECT_EQ(reported.at(10).world, (std::array<int32_t, 3>{200, 0, 0}));
    EXPECT_EQ(reported.size(), 9u);
    EXPECT_EQ(quadrants, std::vector<uint32_t>{LINK + t.mesh});
    EXPECT_EQ(g_rd32(COUNT_WORD), 0xffffffffu);
}

TEST_F(Hierarchy, APingPongSwitchTurnsForwardAndRegistersWhenMarked)
{
    tree t;
    scan(t);
    EXPECT_EQ(g_rd8(LINK + t.anim + DA_DIR), 1);
    EXPECT_EQ(registered, std::vector<uint32_t>{LINK + t.anim});
}

TEST_F(Hierarchy, WithoutANodeStackNothingIsScanned)
{
    g_wr32(STACK_WORD, 0);
    g_wr32(COUNT_WORD, 5);
    tree t;
    scan(t);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(g_rd32(COUNT_WORD), 5u);
}

TEST_F(Hierarchy, ATreeThatLoopsEndsWithinItsStack)
{
    // A group listing itself twice would be scanned for ever, and overfills
    // the stack, whose last entry is then reused.
    mkgame::dpc_builder b{LINK};
    const uint32_t self = b.record(DK_GROUP, DG_LIST);
    b.u8(self + DG_COUNT, 2);
    b.alloc(8);
    b.ptr(self + DG_LIST, self);
    b.ptr(self + DG_LIST + 4, self);
    b.roots.push_back(self);
    const std::vector<uint8_t> file = b.file();
    g_write(LINK, file.data(), file.size());
    g_wr32(stack + STACK_ROOM, 0x5a5a5a5a); // just past the stack's room
    const uint32_t w[3] = {LINK + self, 0, LOAD_OBJECT};
    rt_call(SCAN, w, 3);
    EXPECT_EQ(g_rd32(COUNT_WORD), 0xffffffffu);
    EXPECT_EQ(g_rd32(stack + STACK_ROOM), 0x5a5a5a5au);
}

// The level loader relocates a container and scans each root, so an object
// comes to the world loader at its place in the loaded model.
TEST_F(Hierarchy, ALoadedContainerReportsItsObjectsFromWhereItWasPut)
{
    bind({rt_bind_gen_t, rt_bind_core, rt_bind_formats_model, rt_bind_engine_scene});
    rt_bind(LOAD_OBJECT, load_object, "test_worldLoadObject");
    rt_bind(gf::mesh_set_prim_quadrants, mesh_quadrants, "test_meshSetPrimQuadrants");
    mkgame::dpc_builder b{LINK};
    const uint32_t m = b.record(DK_MARKER, 12);
    b.u16(m + DN_ID, 42);
    const uint32_t root = b.group({b.offset(7, 8, 9, {m})});
    b.roots.push_back(root);
    constexpr uint32_t BASE = 0x1200000;
    const std::vector<uint8_t> file = b.file();
    g_write(BASE, file.data(), file.size());
    g_wr32(DPC_MODEL_BASE, BASE);
    const uint32_t w[2] = {BASE, 0};
    rt_call(0x4502b0, w, 2);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.at(42), (report{BASE + m, BASE + root, {2 * 107, 2 * 8, 2 * 9}}));
}

// A scale group's list can name up to 65535 children; a list that names its
// own group goes round for ever and each turn pushes the whole list. The scan
// stops within a bound set by the nodes it has seen, saying so once.
TEST_F(Hierarchy, ATreeThatRepeatsItselfIsCutShortWithOneLine)
{
    mkgame::dpc_builder b{LINK};
    const uint32_t mesh = b.mesh(0, 0, 0, 10);
    const uint32_t scale = b.record(DK_SCALE, DSC_LIST);
    b.u16(scale + DSC_COUNT, 0xffff);
    b.alloc(4 * 0xffff);
    b.ptr(scale + DSC_LIST, scale);
    for (uint32_t i = 1; i < 0xffff; i++)
        b.ptr(scale + DSC_LIST + 4 * i, mesh);
    b.roots.push_back(scale);
    const std::vector<uint8_t> file = b.file();
    g_write(LINK, file.data(), file.size());
    const uint32_t w[3] = {LINK + scale, 0, LOAD_OBJECT};
    testing::internal::CaptureStderr();
    rt_call(SCAN, w, 3);
    const std::string log = testing::internal::GetCapturedStderr();
    char line[120];
    snprintf(line, sizeof line, "kx5: dbscan: the tree at 0x%08x goes round or repeats itself; the rest is not scanned\n",
             LINK + scale);
    EXPECT_EQ(log, line);
    // Two nodes seen: 16384 visits, all but one in 1100 meshes.
    EXPECT_LE(quadrants.size(), 16384u);
    EXPECT_GE(quadrants.size(), 16384u - 16384u / 1100u - 1u);
    EXPECT_EQ(g_rd32(COUNT_WORD), 0xffffffffu);
}

// Children past the stack's room all land on its last entry (index 1100),
// which then holds the last of them; the scan never takes it back.
TEST_F(Hierarchy, AListLongerThanTheStackLeavesItsLastChildOnTheLastEntry)
{
    mkgame::dpc_builder b{LINK};
    const uint32_t mesh = b.mesh(0, 0, 0, 10), last = b.mesh(0, 0, 0, 20);
    const uint32_t scale = b.record(DK_SCALE, DSC_LIST);
    b.u16(scale + DSC_COUNT, 1200);
    b.alloc(4 * 1200);
    for (uint32_t i = 0; i < 1199; i++)
        b.ptr(scale + DSC_LIST + 4 * i, mesh);
    b.ptr(scale + DSC_LIST + 4 * 1199, last);
    b.roots.push_back(scale);
    const std::vector<uint8_t> file = b.file();
    g_write(LINK, file.data(), file.size());
    const uint32_t w[3] = {LINK + scale, 0, LOAD_OBJECT};
    rt_call(SCAN, w, 3);
    EXPECT_EQ(g_rd32(stack + 24 * 1100), LINK + last);
    EXPECT_EQ(g_rd32(stack + 24 * 1099), LINK + mesh);
    EXPECT_EQ(quadrants.size(), 1100u);
}

} // namespace
} // namespace placement_scan_test
