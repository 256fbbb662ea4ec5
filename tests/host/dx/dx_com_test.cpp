#include "host/dx/dx_com.h"

#include "host/runtime/bind.h"
#include "host/dx/dx_mem.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>

void rt_bind_host_dx_com();

namespace dx_com_test {
namespace {

// The results, the object record, its tag and address range, the table's
// size and the fixed slot addresses, pinned whole.
TEST(DxComLayout, TheResultsRecordAndSlotAddressesWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {DX_OK, 0}, {DX_E_NOTIMPL, 0x80004001}, {DX_E_NOINTERFACE, 0x80004002}, {DX_E_POINTER, 0x80004003},
        {DX_E_OUTOFMEMORY, 0x8007000e}, {DX_E_INVALIDARG, 0x80070057}, {DXOB_TABLE, 0}, {DXOB_TAG, 4},
        {DXOB_INDEX, 8}, {DXOB_SIZE, 16}, {DX_OBJ_TAG, 0x424f5844}, {DX_OBJ_LO, 0x3f00000},
        {DX_OBJ_HI, 0x3fffff0}, {DX_MAX_OBJS, 8192}, {DX_IFACE_UNKNOWN, 10}, {dx_fixed_slot(1, 0x54), 0xc0001054},
        {dx_fixed_slot(9, 0x48), 0xc0009048}, {dx_fixed_slot(DX_IFACE_UNKNOWN, 0x10), 0xc000a010},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

int destroyed;
void count_destroy(dx_object*) { destroyed++; }
uint64_t answer_7(const uint32_t* w, int n) { return n > 0 && dx_obj_get(w[0], nullptr) ? 7 : 0; }
uint64_t answer_count(const uint32_t*, int n) { return uint64_t(n); }

dx_iface I_TEST = {"ITest", 0, {0x11112222, 0x33334444}};
dx_iface I_BARE = {"IBare", 0, {}};

const dx_method M_TEST[] = {
    {0x00, dx_unk_qi, "ITest::QueryInterface"},
    {0x04, dx_unk_addref, "ITest::AddRef"},
    {0x08, dx_unk_release, "ITest::Release"},
    {0x10, answer_count, "ITest::Early"},
    {0x10, answer_7, "ITest::Seven"}, // the later row of one offset wins
};

struct DxCom : kit::guest_process {
    kit::guest_scratch scratch{0x100000};

    void SetUp() override
    {
        settings_int("debug.shot_frame", 0); // the first read writes the settings file, and says so
        bind({rt_bind_host_dx_com});
        dx_iface_build(&I_TEST, M_TEST, 5, 6, 3);
        dx_iface_build(&I_BARE, M_TEST, 3, 3, 0);
    }
    // Guest bytes for IIDs and out-pointers.
    uint32_t iid(uint32_t data1, uint32_t data2 = 0) { return scratch.words({data1, data2}); }
    uint32_t slot(const dx_iface& i, int offset) { return g_rd32(i.table + uint32_t(offset)); }
    uint64_t call(uint32_t address, std::initializer_list<uint32_t> words)
    {
        return rt_call(address, words.begin(), int(words.size()));
    }
};

// A guest record overwritten before the last release (the game's memory reused)
// still takes the object out of the table: the reset then frees nothing twice.
TEST_F(DxCom, AReleasedObjectLeavesTheTableWhateverItsGuestRecordSays)
{
    destroyed = 0;
    dx_object* o = dx_obj_new(&I_TEST, nullptr, count_destroy);
    ASSERT_NE(o, nullptr);
    const uint32_t guest = o->guest;
    g_wr32(guest + DXOB_INDEX, 0xffffffff);
    EXPECT_EQ(dx_obj_release(o), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(dx_obj_get(guest, nullptr), nullptr);
    dx_com_reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(DxCom, GuestRecordAndMethodTableLayout)
{
    dx_object* o = dx_obj_new(&I_TEST, nullptr, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_GE(o->guest, DX_OBJ_LO);
    EXPECT_LE(o->guest, DX_OBJ_HI);
    EXPECT_EQ(g_rd32(o->guest), I_TEST.table);
    EXPECT_EQ(g_rd32(o->guest + 4), 0x424F5844u);
    EXPECT_EQ(g_rd32(I_TEST.table - 4), 6u);
    EXPECT_EQ(o->refs, 1);
    // Every slot holds its own stub; the game's call through it and through the
    // fixed slot address land in the same method.
    EXPECT_EQ(slot(I_TEST, 4), slot(I_TEST, 0) + 4);
    EXPECT_EQ(call(slot(I_TEST, 0x10), {o->guest}), 7u);
    EXPECT_EQ(call(0xc0003010, {o->guest}), 7u);
    EXPECT_STREQ(rt_name(0xc0003010), "ITest::Seven");
    EXPECT_STREQ(rt_name(slot(I_TEST, 0x14)), "ITest slot 0x14 (not implemented)");
    EXPECT_FALSE(rt_is_bound(0xc0000000 | slot(I_BARE, 0))); // number 0: no fixed addresses
}

TEST_F(DxCom, QueryInterfaceAnswersWithTheSameObject)
{
    dx_object* o = dx_obj_new(&I_TEST, nullptr, nullptr);
    uint32_t out = iid(0);
    struct {
        uint32_t riid;
        uint32_t result;
    } cases[] = {
        {0, DX_OK},                         // no IID
        {iid(0), DX_OK},                    // an IID whose first word is 0
        {iid(0x33334444), DX_OK},           // the second accepted identifier
        {iid(0x11112222, 0xdead), DX_OK},   // only the first 32 bits count
        {iid(0x55556666), DX_E_NOINTERFACE},
    };
    int32_t refs = 1;
    for (const auto& c : cases) {
        g_wr32(out, 0xffffffff);
        EXPECT_EQ(call(slot(I_TEST, 0), {o->guest, c.riid, out}), c.result) << std::hex << c.riid;
        refs += c.result == DX_OK;
        EXPECT_EQ(g_rd32(out), c.result == DX_OK ? o->guest : 0u);
        EXPECT_EQ(o->refs, refs);
    }
    // Two words: E_POINTER, nothing written.
    g_wr32(out, 0x1234);
    EXPECT_EQ(call(slot(I_TEST, 0), {o->guest, 0}), DX_E_POINTER);
    EXPECT_EQ(call(slot(I_TEST, 0), {o->guest, 0, 0}), DX_E_POINTER);
    EXPECT_EQ(call(slot(I_TEST, 0), {0x3f00400, 0, out}), DX_E_POINTER);
    EXPECT_EQ(g_rd32(out), 0x1234u);
    // An interface that accepts nothing answers nothing, not even a null IID.
    dx_object* bare = dx_obj_new(&I_BARE, nullptr, nullptr);
    EXPECT_EQ(call(slot(I_BARE, 0), {bare->guest, 0, out}), DX_E_NOINTERFACE);
}

TEST_F(DxCom, UnknownInterfaceIsLoggedOnce)
{
    dx_object* o = dx_obj_new(&I_TEST, nullptr, nullptr);
    uint32_t out = iid(0), bad = iid(0xabcdef01);
    testing::internal::CaptureStderr();
    call(slot(I_TEST, 0), {o->guest, bad, out});
    call(slot(I_TEST, 0), {o->guest, bad, out});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: ITest::QueryInterface: no interface abcdef01\n");
}

TEST_F(DxCom, LastReleaseDestroysAndTheRecordIsReused)
{
    destroyed = 0;
    dx_object* a = dx_obj_new(&I_TEST, nullptr, count_destroy);
    dx_object* b = dx_obj_new(&I_TEST, nullptr, count_destroy);
    uint32_t ga = a->guest, gb = b->guest;
    EXPECT_EQ(call(slot(I_TEST, 4), {ga}), 2u);
    EXPECT_EQ(call(slot(I_TEST, 8), {ga}), 1u);
    EXPECT_EQ(call(slot(I_TEST, 8), {ga}), 0u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(g_rd32(ga + 4), 0u);
    // The old pointer is dead to every method.
    EXPECT_EQ(call(slot(I_TEST, 4), {ga}), 0u);
    EXPECT_EQ(call(slot(I_TEST, 8), {ga}), 0u);
    EXPECT_EQ(call(slot(I_TEST, 0x10), {ga}), 0u);
    EXPECT_EQ(dx_obj_get(ga, nullptr), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(call(0xc000a004, {}), 0u);
    // The most recently freed record comes back first.
    call(slot(I_TEST, 8), {gb});
    EXPECT_EQ(dx_obj_new(&I_TEST, nullptr, nullptr)->guest, gb);
    EXPECT_EQ(dx_obj_new(&I_TEST, nullptr, nullptr)->guest, ga);
    EXPECT_EQ(dx_obj_get(ga, &I_BARE), nullptr); // live, but of another interface
    EXPECT_NE(dx_obj_get(ga, &I_TEST), nullptr);
}

TEST_F(DxCom, ForgedRecordsAreNotObjects)
{
    dx_object* o = dx_obj_new(&I_TEST, nullptr, nullptr);
    // A copy of a live record elsewhere: tag and index match, address does not.
    uint32_t copy = rt_fake_alloc(16);
    for (uint32_t i = 0; i < 16; i += 4)
        g_wr32(copy + i, g_rd32(o->guest + i));
    EXPECT_EQ(dx_obj_get(copy, nullptr), nullptr);
    g_wr32(copy + 8, 9999);
    EXPECT_EQ(dx_obj_get(copy, nullptr), nullptr);
    EXPECT_EQ(dx_obj_get(0x100000, nullptr), nullptr);
    EXPECT_EQ(dx_obj_get(0x3fffff4, nullptr), nullptr);
}

TEST_F(DxCom, UnimplementedSlotStopsTheProgram)
{
    dx_object* o = dx_obj_new(&I_TEST, nullptr, nullptr);
    EXPECT_EXIT(call(slot(I_TEST, 0x14), {o->guest}), testing::ExitedWithCode(4),
                "kx5: stop: COM method not implemented by the host 0x00000000");
    EXPECT_EXIT(call(0xc0003014, {o->guest}), testing::ExitedWithCode(4), "not implemented by the host");
}

TEST_F(DxCom, GenericSlotsCallTheObjectsOwnMethod)
{
    dx_object* o = dx_obj_new(&I_TEST, nullptr, nullptr);
    EXPECT_EQ(call(0xc000a010, {o->guest, 1, 2}), 7u);
    EXPECT_EQ(call(0xc000a004, {o->guest}), 2u);
    EXPECT_EQ(call(0xc000a008, {o->guest}), 1u);
    // Six slots: slot 12 is past the table's end.
    EXPECT_EXIT(call(0xc000a030, {o->guest}), testing::ExitedWithCode(4),
                "IUnknown slot call on something that is not a host object with that slot 0x00000030");
    EXPECT_EXIT(call(0xc000a074, {}), testing::ExitedWithCode(4), "with that slot 0x00000074");
}

TEST_F(DxCom, FullObjectTableStops)
{
    for (int i = 0; i < DX_MAX_OBJS; i++)
        ASSERT_NE(dx_obj_new(&I_TEST, nullptr, nullptr), nullptr);
    EXPECT_EXIT(dx_obj_new(&I_TEST, nullptr, nullptr), testing::ExitedWithCode(4), "host COM object table full");
}

TEST_F(DxCom, LogPrintsEachTextOnce)
{
    testing::internal::CaptureStderr();
    dx_log_once("refused %d", 1);
    dx_log_once("refused %d", 1);
    dx_log_once("refused %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: refused 1\nkx5 host: refused 2\n");
    for (int i = 3; i <= 512; i++)
        dx_log_once("refused %d", i);
    testing::internal::CaptureStderr();
    dx_log_once("refused %d", 513);
    dx_log_once("refused %d", 513); // past 512 remembered texts, printed every time
    dx_log_once("refused %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: refused 513\nkx5 host: refused 513\n");
}

TEST_F(DxCom, DebugLinesPrintOnlyWhenDebugging)
{
    const struct {
        const char* debug; // KX5_DEBUG; null: unset
        const char* want;
    } cases[] = {
        {nullptr, "kx5 host: loud\n"},
        {"0", "kx5 host: loud\n"},
        {"1", "kx5 host: quiet\nkx5 host: loud\n"},
    };
    for (const auto& c : cases) {
        dx_com_reset();
        if (c.debug)
            env.set("KX5_DEBUG", c.debug);
        else
            env.unset("KX5_DEBUG");
        testing::internal::CaptureStderr();
        dx_log_debug("quiet");
        dx_log_debug("quiet");
        dx_log_once("loud");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want) << (c.debug ? c.debug : "unset");
    }
}

TEST_F(DxCom, LogPrintsEveryCallWhenAsked)
{
    env.set("KX5_DX_LOG", "1");
    testing::internal::CaptureStderr();
    dx_log_once("same");
    dx_log_once("same");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5 host: same\nkx5 host: same\n");
}

TEST_F(DxCom, MemBlocksAreZeroedAndMergeWhenFreed)
{
    uint32_t a = dx_mem_alloc(1);
    ASSERT_NE(a, 0u);
    g_fill(a, 0xee, 16);
    uint32_t b = dx_mem_alloc(32);
    uint32_t c = dx_mem_alloc(16);
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(c, b + 32);
    g_fill(b, 0xee, 32);
    // Freed in either order, a and b merge so 48 bytes fit at a again.
    dx_mem_free(b);
    dx_mem_free(a);
    uint32_t ab = dx_mem_alloc(48);
    EXPECT_EQ(ab, a);
    for (uint32_t i = 0; i < 48; i++)
        ASSERT_EQ(g_rd8(ab + i), 0) << i;
    dx_mem_free(ab);
    dx_mem_free(c);
    EXPECT_EQ(dx_mem_alloc(64), a);
    dx_mem_free(a + 16); // not the start of a block: ignored
    dx_mem_free(0);
    EXPECT_EQ(dx_mem_alloc(16), a + 64);
}

TEST_F(DxCom, MemGrowsFromTheHeapAndRefusesTheImpossible)
{
    uint32_t a = dx_mem_alloc(0x100000);
    uint32_t b = dx_mem_alloc(0x180000); // larger than a step: its own growth
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(b, a + 0x100000);
    EXPECT_EQ(dx_mem_alloc(0xfffffff8), 0u);
    EXPECT_EQ(dx_mem_alloc(GUEST_HEAP_END - GUEST_HEAP_BASE), 0u); // the heap holds less now
    dx_mem_free(a);
    dx_mem_free(b);
    EXPECT_EQ(dx_mem_alloc(0x280000), a); // both growths merged into one free extent
}

} // namespace
} // namespace dx_com_test
