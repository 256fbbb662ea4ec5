#include "game/render/model_walk.h"

#include "game/render/models.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "mkgame/model.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

void rt_bind_scene();

namespace model_walk_test {
namespace {

constexpr uint32_t BASE = 0x1200000;
constexpr uint32_t OBJECT = 0x1100000; // a scene object with its transform and planes

// The walk's capacities, its guest mirrors and the guest functions it calls,
// pinned whole.
TEST(ModelWalkLayout, TheCapacitiesAndGuestWordsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {PW_SLOTS, 401}, {PW_ITEMS, 1000}, {PW_STACK, 1000}, {PW_GUEST_BANKS, 0xa6d5c8},
        {PW_GUEST_BANKS + PW_GUEST_BANK_STEP, 0xa720c8}, {PW_GUEST_BANKS + 2 * PW_GUEST_BANK_STEP, 0xa76bc8},
        {PW_GUEST_BANKS + 3 * PW_GUEST_BANK_STEP, 0xa7b6c8}, {PW_GUEST_TABLE, 0xa801c8}, {PW_GUEST_ITEMS, 0xa658c8},
        {PW_GUEST_COUNT, 0xa81c0c}, {PW_GUEST_SLOT, 0xa81c10}, {PW_GUEST_COUNTER, 0xa81c14},
        {PW_GUEST_CAPTURE, 0xa81c40}, {PW_GUEST_FLAG_A, 0x4e844c}, {PW_GUEST_FLAG_B, 0xa81c38},
        {PW_GUEST_SHIFT, 0x4e8448}, {gf::cs_sphere_visible, 0x4a043c}, {PW_ANIM_STEPS[0], 0x4a09f8},
        {PW_ANIM_STEPS[1], 0x4a0a78}, {PW_ANIM_STEPS[2], 0x4a0b08}, {PW_ANIM_STEPS[3], 0x4a0b7c},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

struct tally {
    int visible_calls = 0;
    std::vector<uint32_t> stepped;
};

int always_visible(walk_ctx* x, uint32_t, int32_t, const int32_t*, uint32_t, uint8_t)
{
    static_cast<tally*>(x->user)->visible_calls++;
    return 1;
}

void record_step(walk_ctx* x, uint32_t node, uint32_t)
{
    static_cast<tally*>(x->user)->stepped.push_back(node);
}

struct Walk : kit::guest_process {
    tally seen;
    std::unique_ptr<walk_ctx> x{new walk_ctx{}};
    Walk()
    {
        x->visible = always_visible;
        x->anim = record_step;
        x->user = &seen;
        x->flag_b = 1;
        const int32_t identity[12] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096, 0, 0, 0};
        for (uint32_t i = 0; i < 12; i++)
            g_wr32(OBJECT + 32 + 4 * i, uint32_t(identity[i]));
    }
    // The container relocated to BASE and put into guest memory; the root's address.
    uint32_t place(mkgame::dpc_builder& b, uint32_t root)
    {
        b.roots = {root};
        std::vector<uint8_t> file = b.file();
        EXPECT_EQ(dpc_relocate(file.data(), file.size(), BASE, 0), 1);
        g_write(BASE, file.data(), file.size());
        return BASE + root;
    }
    int walk(uint32_t root)
    {
        return dpc_walk(x.get(), root, OBJECT, OBJECT + 20, OBJECT + 32, OBJECT + 80, OBJECT + 128, 0);
    }
};

TEST_F(Walk, ATreeFillsTheDrawListAndTheMatrixBanks)
{
    mkgame::dpc_builder b;
    const uint32_t near_mesh = b.mesh(0, 0, 0, 10), far_mesh = b.mesh(0, 0, 0, 10);
    const uint32_t in_xform = b.mesh(0, 0, 0, 10), in_offset = b.mesh(0, 0, 0, 10);
    const uint32_t range = b.range(3, 4, 0, {{10, 0, near_mesh}, {100, 10, far_mesh}}); // 3^2 + 4^2 = 25
    const int32_t turn[9] = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};                       // a quarter turn
    const uint32_t xform = b.transform(turn, 100, 0, 0, {in_xform});
    const uint32_t offset = b.offset(0, 0, 7, {in_offset});
    const uint32_t hidden = b.group({b.mesh(0, 0, 0, 10)}, 10, DF_HIDDEN);
    const uint32_t root = place(b, b.group({range, xform, offset, hidden}, 10, DF_NO_SPHERE));
    ASSERT_EQ(walk(root), 3);
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < x->count; i++)
        nodes.push_back(x->items[i].node - BASE);
    EXPECT_EQ(nodes, (std::vector<uint32_t>{in_offset, in_xform, far_mesh}));
    EXPECT_EQ(seen.visible_calls, 3); // the root group needs no sphere test
    const pw_item& o = x->items[0];
    EXPECT_EQ(o.t[2], 7);
    EXPECT_EQ(o.group, 1u); // the last child is walked first
    EXPECT_EQ(o.slot, 0u);
    EXPECT_EQ(o.object, OBJECT);
    const pw_item& t = x->items[1];
    EXPECT_EQ(t.slot, 1u);
    EXPECT_EQ(t.group, 2u);
    EXPECT_EQ(t.t[1], 100); // the turn takes (100, 0, 0) to (0, 100, 0)
    EXPECT_EQ(x->slot, 1u);
    // The slot's transform is the object's times the transposed turn.
    EXPECT_EQ(x->banks[0][1].m.m[1], 4096);
    EXPECT_EQ(x->banks[0][1].m.m[3], -4096);
}

// A transform group's slot: the light matrix times the transposed turn, the
// turn times each plane matrix; three parents that differ, so a product taken
// from the wrong one or put in the wrong bank shows.
TEST_F(Walk, ATransformGroupsSlotTurnsTheLightAndBothPlaneMatrices)
{
    const int32_t light[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 3 * 4096};
    const int32_t plane_a[9] = {2 * 4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    const int32_t plane_b[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 5 * 4096};
    for (uint32_t i = 0; i < 9; i++) {
        x->banks[1][0].m.m[i] = light[i];
        g_wr32(OBJECT + 80 + 4 * i, uint32_t(plane_a[i]));
        g_wr32(OBJECT + 128 + 4 * i, uint32_t(plane_b[i]));
    }
    mkgame::dpc_builder b;
    const int32_t turn[9] = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
    const uint32_t root = place(b, b.transform(turn, 0, 0, 0, {b.mesh(0, 0, 0, 10)}));
    ASSERT_EQ(walk(root), 1);
    ASSERT_EQ(x->slot, 1u);
    const std::vector<int32_t> want[4] = {
        {0, 4096, 0, -4096, 0, 0, 0, 0, 4096},       // the identity transform times the transposed turn
        {0, 4096, 0, -4096, 0, 0, 0, 0, 3 * 4096},   // the light matrix times the transposed turn
        {0, -4096, 0, 2 * 4096, 0, 0, 0, 0, 4096},   // the turn times plane matrix A
        {0, -4096, 0, 4096, 0, 0, 0, 0, 5 * 4096},   // the turn times plane matrix B
    };
    for (uint32_t bank = 0; bank < 4; bank++)
        EXPECT_EQ(std::vector<int32_t>(x->banks[bank][1].m.m, x->banks[bank][1].m.m + 9), want[bank]) << bank;
}

// A scale group rescales the translation from the shift it is walked with to
// its own: right when its shift is smaller, left when larger.
TEST_F(Walk, AScaleGroupRescalesTheTranslationToItsOwnShift)
{
    struct scale_case {
        uint32_t from, to;
        int32_t t[3];
    };
    const scale_case cases[] = {
        {3, 1, {16, -16, 2}},
        {1, 3, {256, -256, 32}},
        {2, 2, {64, -64, 8}},
    };
    const int32_t t0[3] = {64, -64, 8};
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(OBJECT + 20 + 4 * i, uint32_t(t0[i]));
    for (const scale_case& k : cases) {
        mkgame::dpc_builder b;
        const uint32_t mesh = b.mesh(0, 0, 0, 10);
        const uint32_t scale = b.record(12, 12);
        b.u16(scale + 4, uint16_t(k.to));
        b.u16(scale + 6, 1);
        b.ptr(scale + 8, mesh);
        const uint32_t root = place(b, scale);
        x->count = 0;
        ASSERT_EQ(dpc_walk(x.get(), root, OBJECT, OBJECT + 20, OBJECT + 32, OBJECT + 80, OBJECT + 128, k.from), 1)
            << k.from << " to " << k.to;
        EXPECT_EQ(std::vector<int32_t>(x->items[0].t, x->items[0].t + 3), std::vector<int32_t>(k.t, k.t + 3))
            << k.from << " to " << k.to;
        EXPECT_EQ(x->items[0].shift, k.to);
    }
}

// The walk starts from the object's translation, each of its three words.
TEST_F(Walk, TheWalkStartsFromTheObjectsTranslation)
{
    const int32_t t0[3] = {5, -6, 7};
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(OBJECT + 20 + 4 * i, uint32_t(t0[i]));
    mkgame::dpc_builder b;
    ASSERT_EQ(walk(place(b, b.mesh(0, 0, 0, 10))), 1);
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(x->items[0].t[i], t0[i]) << i;
}

TEST_F(Walk, AnAnimatedSwitchStepsOncePerFrameParity)
{
    mkgame::dpc_builder b;
    const uint32_t anim = b.anim(0, {b.mesh(0, 0, 0, 10), b.mesh(0, 0, 0, 10)});
    const uint32_t root = place(b, b.group({anim, b.offset(0, 0, 0, {anim})}, 10, DF_NO_SPHERE));
    ASSERT_EQ(walk(root), 2);
    EXPECT_EQ(seen.stepped, std::vector<uint32_t>{BASE + anim});
    ASSERT_EQ(walk(root), 2); // the same frame again
    EXPECT_EQ(seen.stepped.size(), 1u);
    x->flag_a = 1; // renderFlipFrame: the next frame's parity
    x->flag_b = 0;
    ASSERT_EQ(walk(root), 2);
    EXPECT_EQ(seen.stepped.size(), 2u);
    g_wr8(BASE + anim + DA_REGISTERED, 1); // stepped by the registry, not the walk
    x->flag_a = 0;
    x->flag_b = 1;
    ASSERT_EQ(walk(root), 2);
    EXPECT_EQ(seen.stepped.size(), 2u);
}

TEST_F(Walk, TheDrawListCapDropsTheEntryPastIt)
{
    mkgame::dpc_builder b;
    const uint32_t root = place(b, b.group({b.mesh(0, 0, 0, 10), b.mesh(0, 0, 0, 10)}, 10, DF_NO_SPHERE));
    x->count = PW_ITEMS - 1;
    EXPECT_EQ(walk(root), 1);
    EXPECT_EQ(x->count, PW_ITEMS);
}

TEST_F(Walk, NodesOutsideGuestMemoryOrACycleEndTheWalk)
{
    mkgame::dpc_builder b;
    const uint32_t loop = b.group({0}, 10, DF_NO_SPHERE);
    b.ptr(loop + DG_LIST, loop); // a group that holds itself
    const uint32_t root = place(b, loop);
    EXPECT_EQ(walk(root), -2);
    EXPECT_EQ(walk(GUEST_SIZE - 2), -1);
    const uint32_t outside = b.group({0}, 10, DF_NO_SPHERE);
    const uint32_t placed = place(b, outside);
    g_wr32(placed + DG_LIST, GUEST_SIZE + 0x100);
    EXPECT_EQ(walk(placed), -1);
    // A node whose kind byte is the last inside memory and its fields past the end:
    // animated switch, offset, transform, region and scale groups.
    for (uint8_t kind : {3, 4, 5, 11, 12}) {
        g_wr8(GUEST_SIZE - 1, kind);
        EXPECT_EQ(walk(GUEST_SIZE - 1), -1) << int(kind);
    }
}

TEST_F(Walk, TheBoundWalkStopsTheProgramOnANodeOutsideGuestMemory)
{
    start_program(en_test::engine_image());
    bind({rt_bind_scene});
    const uint32_t w[2] = {OBJECT, GUEST_SIZE + 16};
    EXPECT_EXIT(rt_call(0x49f59c, w, 2), testing::ExitedWithCode(4), "dpc_walk: pointer outside the address space");
}

// Of the starting slot the bound walk writes back the transform and the light
// matrix it read (through the slot table): bank 0 takes the object's transform
// whole, the light matrix's nine words and the slot's plane mirrors keep what
// they held.
TEST_F(Walk, TheBoundWalkLeavesTheStartingSlotsOtherMirrors)
{
    start_program(en_test::engine_image());
    bind({rt_bind_scene});
    mkgame::dpc_builder b;
    const uint32_t mesh = b.mesh(0, 0, 0, 10);
    b.u8(mesh + 25, 0x20); // no sphere test
    const uint32_t w[2] = {OBJECT, place(b, mesh)};
    g_wr32(PW_GUEST_SLOT, 3);
    for (uint32_t bank = 0; bank < 4; bank++)
        g_fill(pw_mirror(bank, 3), uint8_t(0x10 + bank), 48);
    for (uint32_t i = 0; i < 12; i++)
        g_wr32(OBJECT + 32 + 4 * i, 0x100 + i); // the nine matrix words, then the vector
    rt_call(0x49f59c, w, 2);
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(g_rd32(0xa6d5c8 + 48 * 3 + 4 * i), 0x100 + i) << i;
    for (uint32_t bank = 1; bank < 4; bank++)
        for (uint32_t at = 0; at < (bank == 1 ? 36u : 48u); at++)
            EXPECT_EQ(g_rd8(pw_mirror(bank, 3) + at), 0x10 + bank) << bank << " " << at;
}

// The bound walk takes slots up to 400 and draw counts up to 1000; one past
// either stops the program before anything is walked.
TEST_F(Walk, TheBoundWalkStopsTheProgramOnASlotOrCountPastItsTables)
{
    start_program(en_test::engine_image());
    bind({rt_bind_scene});
    mkgame::dpc_builder b;
    const uint32_t mesh = b.mesh(0, 0, 0, 10);
    b.u8(mesh + 25, 0x20); // no sphere test
    const uint32_t w[2] = {OBJECT, place(b, mesh)};
    const struct {
        uint32_t slot, count;
    } stops[] = {{401, 0}, {0, 1001}};
    for (const auto& c : stops) {
        g_wr32(PW_GUEST_SLOT, c.slot);
        g_wr32(PW_GUEST_COUNT, c.count);
        EXPECT_EXIT(rt_call(0x49f59c, w, 2), testing::ExitedWithCode(4), "dpc_walk: slot / item count out of range")
            << c.slot << " " << c.count;
    }
    g_wr32(PW_GUEST_SLOT, 400);
    g_wr32(PW_GUEST_COUNT, 999);
    rt_call(0x49f59c, w, 2);
    EXPECT_EQ(g_rd32(PW_GUEST_COUNT), 1000u);
}

} // namespace
} // namespace model_walk_test
