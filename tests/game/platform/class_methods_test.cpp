// The classes' small methods as bound, called as the game calls them, with
// recording stand-ins for the engine and later subsystems.
#include "game/platform/class_methods.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/platform.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

void rt_bind_unlisted();
void rt_bind_unlisted_boot();

namespace class_methods_test {
namespace {

using pf_test::call;
using lines = std::vector<std::string>;

// Expected log lines spell this address out as text, 2000000 for T and 1fffffc for T - 4, so
// moving the object means changing those strings too.
constexpr uint32_t T = 0x2000000;

// Both values always go to snprintf, which ignores arguments the format does not use, so callers
// with a single conversion pass 0 for b. The format may hold at most two unsigned conversions, and
// text past 63 characters is cut off.
std::string hex_line(const char* f, uint32_t a, uint32_t b)
{
    char s[64];
    snprintf(s, sizeof s, f, a, b);
    return s;
}

struct Methods : kit::guest_process {
    kit::call_log log;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program(pf_test::platform_image()));
        bind({rt_bind_unlisted, rt_bind_unlisted_boot});
        // Besides the routines called by fixed address, the list holds 0x401000 and 0x401100,
        // which tests plant in an object field and a method table slot to see indirect calls.
        // SendMessageA is reached through its import slot.
        kit::stand_in(log, {0x4a9ff8, 0x4aa018, 0x4aa39c, 0x4aa064, 0x4a3ff4, 0x4a6b10, 0x4a3fa0, 0x4a2e60,
                            0x4bb1b0, 0x4a2e8c, 0x4a4264, 0x4aa020, 0x4bb1e4, 0x4c156c, 0x4b98cc, 0x469cdc,
                            0x452d48, 0x46a0d8, 0x466f44, 0x4a6f08, 0x4c4510, 0x4d190e, 0x401000, 0x401100,
                            rt_import_slot("SendMessageA")});
        log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // Four below its argument, so a test can see that this result, and not the object's
            // own address, is what gets passed on: T becomes 1fffffc.
            if (name == "4a9ff8")
                return w[0] - 4;
            if (name == "4aa064" || name == "4aa020" || name == "4a3fa0" || name == "4a2e60" || name == "4bb1b0" ||
                name == "4a4264")
                return w[0];
            if (name == "4a3ff4" || name == "4a6b10")
                return w[0] + 0x100; // the body's result is what is freed
            if (name == "469cdc")
                return 0x1234;
            if (name == "401000")
                return 0x99;
            // Matches no expected return value, so a method that wrongly handed back the result of
            // such a call would show up.
            return 0x55;
        };
    }
};

// The second argument is a set of flags. With 3 the body runs and its result is freed, with 0 the
// body runs alone, and with 4 the array route is taken, which calls neither the body nor 4aa39c
// directly. The body's own second argument is 1 even when the flags are 0, so it is not the flags
// passed through.
TEST_F(Methods, DeletingDestructorsFreeObjectsAndArraysByTheirFlags)
{
    const struct {
        uint32_t address, body, descriptor;
    } rows[] = {{0x462ed0, 0x4a3ff4, 0x4e4fa4}, {0x462f10, 0x4a3ff4, 0x4e4fb8}, {0x489900, 0x4a3ff4, 0x4e57cc},
                {0x489940, 0x4a3ff4, 0x4e57e0}, {0x4a6960, 0x4a3ff4, 0x4e5934}, {0x4a69a0, 0x4a3ff4, 0x4e5948},
                {0x4acb30, 0x4a6b10, 0x4e61c4}};
    for (const auto& k : rows) {
        SCOPED_TRACE(hex_line("%x", k.address, 0));
        const std::string body = hex_line("%x(2000000,1)", k.body, 0);
        log.lines.clear();
        EXPECT_EQ(call(k.address, {T, 3}), T + 0x100);
        EXPECT_EQ(log.lines, (lines{body, "4aa39c(2000100)"}));
        log.lines.clear();
        EXPECT_EQ(call(k.address, {T, 0}), T + 0x100);
        EXPECT_EQ(log.lines, lines{body});
        log.lines.clear();
        // The array route frees the address 4a9ff8 answered, T - 4, yet returns the object address
        // it was given.
        EXPECT_EQ(call(k.address, {T, 4}), T);
        EXPECT_EQ(log.lines, (lines{hex_line("4a9ff8(2000000,%x)", k.descriptor, 0), "4aa018(1fffffc)"}));
    }
    // The dialog's frees its four drawing members, 20 bytes apart, first.
    log.lines.clear();
    // Flag 2 alone is enough to free the object. The members go from the highest offset down, 0xa8
    // to 0x6c, and before the body runs.
    call(0x462e60, {T, 2});
    EXPECT_EQ(log.lines, (lines{"4aa064(20000a8)", "4aa064(2000094)", "4aa064(2000080)", "4aa064(200006c)",
                                "4a3ff4(2000000,1)", "4aa39c(2000100)"}));
}

TEST_F(Methods, ConstantHandlerAndSelfReturningMethods)
{
    const struct {
        uint32_t address, result;
    } rows[] = {{0x462ff0, 2},        {0x463010, 2},        {0x4630f0, 2},        {0x4631e0, 2},
                {0x4899b0, 2},        {0x4631f0, 1},        {0x4a69f0, 1},        {0x463000, 0},
                {0x463200, 0},        {0x462f50, 0x462d80}, {0x462f60, 0x462d90}, {0x489980, 0x488260},
                {0x489990, 0x489078}, {0x4899a0, 0x488fd8}, {0x462f80, T},        {0x46b320, T},
                {0x4b3010, T},        {0x4b7f90, T},        {0x4b9380, T}};
    for (const auto& k : rows)
        EXPECT_EQ(call(k.address, {T, 7}), k.result) << std::hex << k.address;
    // Both ends are included: 0x1d0 / 16 = 29 steps, so 30 calls.
    for (uint32_t a = 0x463010; a <= 0x4631e0; a += 16) // thirty handlers, each returning 2
        EXPECT_EQ(call(a, {T, 7}), 2u) << std::hex << a;
    EXPECT_TRUE(log.lines.empty());
    EXPECT_STREQ(rt_name(0x4631d0), "unlisted_004631d0");
    EXPECT_STREQ(rt_name(0x4a6960), "unlisted_dtor_004a6960");
}

TEST_F(Methods, ConstructorsChainToTheirBaseAndStoreTheirTable)
{
    // Words cleared: from 84 up to the last one (0: none); every other word but
    // the table keeps what lay there.
    const struct {
        uint32_t address, base, at, table;
        // Set for the classes that also call 4d190e, without arguments, after the base constructor
        // has run.
        bool common_controls;
        uint32_t cleared_to;
    } rows[] = {{0x462fa0, 0x4a2e60, 48, 0x4e50d8, false, 0}, {0x462fd0, 0x4a3fa0, 52, 0x4e50fc, false, 0},
                {0x477630, 0x4bb1b0, 28, 0x4e5700, false, 0}, {0x4a6150, 0x4a3fa0, 52, 0x4e5a38, true, 0},
                {0x4a65d0, 0x4a3fa0, 52, 0x4e5970, true, 0},  {0x4a5f0c, 0x4a3fa0, 52, 0x4e5b00, false, 100},
                {0x4a5a50, 0x4a3fa0, 52, 0x4e5bd0, false, 120}};
    for (const auto& k : rows) {
        SCOPED_TRACE(hex_line("%x", k.address, 0));
        // The fill starts 0x100 bytes below the object and ends 0x200 above its start, so stray
        // writes on either side are caught as well.
        g_fill(T - 0x100, 0xaa, 0x300);
        log.lines.clear();
        EXPECT_EQ(call(k.address, {T, 5, 6, 7}), T);
        lines want = {hex_line("%x(2000000,5,6,7)", k.base, 0)};
        if (k.common_controls)
            want.push_back("4d190e()");
        EXPECT_EQ(log.lines, want);
        for (uint32_t at = 0; at < 0x300; at += 4) {
            // Signed, because words below the object have negative offsets. With cleared_to 100
            // the zeros are expected at 84, 88, 92, 96 and 100; with 0 the range is empty.
            const int32_t off = int32_t(at) - 0x100;
            const uint32_t v = g_rd32(T - 0x100 + at);
            if (off == int32_t(k.at))
                EXPECT_EQ(v, k.table);
            else
                EXPECT_EQ(v, off >= 84 && off <= int32_t(k.cleared_to) ? 0u : 0xaaaaaaaau) << off;
        }
    }
}

TEST_F(Methods, TheAudioScreenWidgetBuildsItsComponentsAndCallsItsSlot48)
{
    // Slot 48 lies 48 * 4 = 0xc0 bytes into the table. It must be filled before the constructor
    // runs, since the constructor calls through it.
    g_wr32(0x4e5d80 + 0xc0, 0x401100);
    g_fill(T, 0xaa, 0xdc);
    log.lines.clear();
    EXPECT_EQ(call(0x4a4838, {T, 9}), T);
    // One base call, twelve component calls and the slot call. The first and last components are
    // 0x1b8 - 0xdc = 220 bytes apart, which makes 20 bytes for each of the eleven steps.
    ASSERT_EQ(log.lines.size(), 14u);
    EXPECT_EQ(log.lines[0], "4a4264(2000000,9,0,0)");
    EXPECT_EQ(log.lines[1], "4aa020(20000dc)");
    EXPECT_EQ(log.lines[12], "4aa020(20001b8)");
    EXPECT_EQ(log.lines[13], "401100(2000000,1)");
    // The table, two words cleared and the four colours; the words between keep what lay there.
    const struct {
        uint32_t at, value;
    } words[] = {{0x34, 0x4e5d80}, {0xb8, 0xaaaaaaaa}, {0xbc, 0},        {0xc0, 0xaaaaaaaa}, {0xc4, 0},
                 {0xc8, 0xaaaaaaaa}, {0xcc, 0x808000}, {0xd0, 0xffff00}, {0xd4, 0xffffff},   {0xd8, 0x7f7f7f}};
    for (const auto& k : words)
        EXPECT_EQ(g_rd32(T + k.at), k.value) << std::hex << k.at;
}

// Any word that no longer holds the fill counts as written and must be 0, or all ones at a listed
// offset. The count then catches a field too many or too few: the first row expects two, -1 at 0
// and 0 at 0x40.
TEST_F(Methods, ElementConstructorsClearTheirFields)
{
    const struct {
        uint32_t address;
        std::vector<uint32_t> zero, minus_one;
    } rows[] = {{0x4ba49c, {0x40}, {0}},
                {0x4baa68, {0x14, 0x10}, {}},
                {0x4bae1c, {0, 4, 8}, {}},
                {0x4bba30, {0, 4, 8, 0xc, 0x1c, 0x20, 0x24}, {}},
                {0x4bfed8, {0, 8, 0xc, 0x10, 0x14}, {}},
                {0x4bfefc, {0}, {}}};
    for (const auto& k : rows) {
        SCOPED_TRACE(hex_line("%x", k.address, 0));
        g_fill(T, 0xaa, 0x80);
        EXPECT_EQ(call(k.address, {T}), T);
        uint32_t cleared = 0;
        for (uint32_t at = 0; at < 0x80; at += 4) {
            const uint32_t v = g_rd32(T + at);
            cleared += v != 0xaaaaaaaa;
            if (v != 0xaaaaaaaa) {
                EXPECT_EQ(v, std::find(k.minus_one.begin(), k.minus_one.end(), at) != k.minus_one.end()
                                 ? 0xffffffffu
                                 : 0u);
            }
        }
        EXPECT_EQ(cleared, k.zero.size() + k.minus_one.size());
    }
    // This one clears a single byte: +8 becomes 0 while its neighbour at +9 keeps the fill.
    g_fill(T, 0xaa, 16);
    call(0x4a2e33, {T});
    EXPECT_EQ(g_rd8(T + 8), 0u);
    EXPECT_EQ(g_rd8(T + 9), 0xaau);
}

TEST_F(Methods, ReleasesAndForwarding)
{
    g_wr32(T + 0x40, 0x777);
    g_wr32(T + 8, 0x888);
    call(0x4ba4ac, {T});
    call(0x4bae34, {T});
    // The second call adds no line, because the first one set the pointer at +8 to 0 after freeing
    // it.
    call(0x4bae34, {T});
    call(0x462f90, {T});
    call(0x477620, {T});
    call(0x497990, {T});
    EXPECT_EQ(log.lines, (lines{"4b98cc(c850ec,777)", "4aa018(888)", "4a2e8c(2000000,1)", "4bb1e4(2000000,1)",
                                "4c156c(2000000,200,4e58a4)"}));
    EXPECT_EQ(g_rd32(T + 8), 0u);
    // With 0 in the field there is nothing to release, and the method makes no call.
    g_wr32(T + 0x40, 0);
    log.lines.clear();
    call(0x4ba4ac, {T});
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Methods, Accessors)
{
    g_wr32(T + 4, 0x111);
    for (uint32_t i = 0; i < 8; i++)
        g_wr32(T + 4 + 4 * i, 0x100 + i);
    EXPECT_EQ(call(0x498534, {T, 0}), 0x100u);
    EXPECT_EQ(call(0x498534, {T, 7}), 0x107u);
    // Only indexes 0 to 7 reach the words at +4 to +32; 8 and 0xffffffff both give 0.
    EXPECT_EQ(call(0x498534, {T, 8}), 0u);
    EXPECT_EQ(call(0x498534, {T, 0xffffffff}), 0u);
    // The byte goes to the address held in +16 and comes back in the low 8 bits.
    g_wr32(T + 16, T + 0x100);
    g_wr32(T + 20, 0xffffff9c);
    EXPECT_EQ(call(0x485610, {T}), 0x9cu);
    EXPECT_EQ(g_rd8(T + 0x100), 0x9cu);
    // Both methods return the record this field points to and differ in the 16-bit word they store
    // at its +12, here T + 0x4c: first 1, then 0.
    g_wr32(T + 12, T + 0x40);
    EXPECT_EQ(call(0x485a80, {T}), T + 0x40);
    EXPECT_EQ(g_rd16(T + 0x4c), 1u);
    EXPECT_EQ(call(0x485a50, {T}), T + 0x40);
    EXPECT_EQ(g_rd16(T + 0x4c), 0u);
    EXPECT_EQ(call(0x485dc0, {T, 0x42}), T);
    EXPECT_EQ(g_rd32(T + 4), 0x42u);
    call(0x467594, {T});
    EXPECT_EQ(g_rd32(0x50fa14), 1u);
    call(0x4675a8, {T});
    EXPECT_EQ(g_rd32(0x50fa14), 0u);
    EXPECT_EQ(g_rd32(0x50fa10), 1u);
    // The scene choice's low byte and this go to the routine at +24, whose
    // result is stored in the record at +20.
    g_wr32(T + 16, 0x5000);
    g_wr32(T + 24, 0x401000);
    g_wr32(T + 20, T + 0x200);
    log.lines.clear();
    // 469cdc answers 0x1234, of which only 0x34 is passed on. The 0x99 that comes back is both
    // returned and stored at +0x54 of the record, T + 0x254.
    EXPECT_EQ(call(0x485440, {T}), 0x99u);
    EXPECT_EQ(log.lines, (lines{"469cdc(5000)", "401000(34,2000000)"}));
    EXPECT_EQ(g_rd32(T + 0x254), 0x99u);
}

TEST_F(Methods, ForwardingMethodsPassTheirFieldsOn)
{
    g_wr32(T, 0x30010); // a list view's window
    g_wr32(T + 12, 0x111);
    g_wr32(T + 16, 0x222);
    g_wr8(T + 80, 5);
    g_wr32(0x50fa3c, 0x333);
    const struct {
        uint32_t address;
        std::vector<uint32_t> words;
        lines calls;
    } rows[] = {
        {0x485900, {T}, {"46a0d8(111,222)"}},
        {0x485530, {T}, {"452d48(5)"}},
        {0x46761c, {T}, {"466f44(333)", "4a6f08(333,4e16d5)"}},
        {0x4a6244, {T, 3}, {"SendMessageA(30010,1008,3,0)"}},
        {0x4a6404, {T, 3}, {"SendMessageA(30010,102c,3,f0f)"}},
    };
    for (const auto& k : rows) {
        SCOPED_TRACE(hex_line("%x", k.address, 0));
        log.lines.clear();
        std::vector<uint32_t> w = k.words;
        rt_call(k.address, w.data(), int(w.size()));
        EXPECT_EQ(log.lines, k.calls);
    }
    EXPECT_EQ(g_rd32(T + 8), 0x4e5740u);
    // The item's state and mask go in a record in the adapter's frame.
    log.lines.clear();
    const uint32_t w[] = {T, 4, 0xf, 2};
    rt_call(0x4a6540, w, 4);
    ASSERT_EQ(log.lines.size(), 1u);
    // The record's address is the last argument in the logged line; stoul stops at the closing
    // bracket. The record is read right after the call, before another call can reuse that frame
    // memory.
    const uint32_t item = uint32_t(std::stoul(log.lines[0].substr(log.lines[0].rfind(',') + 1), nullptr, 16));
    EXPECT_EQ(log.lines[0].rfind("SendMessageA(30010,102b,4,", 0), 0u);
    // The words land in swapped order: the third argument, 0xf, goes to +0x10 and the fourth, 2,
    // to +0x0c.
    EXPECT_EQ(g_rd32(item + 0x10), 0xfu);
    EXPECT_EQ(g_rd32(item + 0x0c), 2u);
}

TEST_F(Methods, TheFirstFatalMethodEndsTheProgramOnce)
{
    g_wr16(0x4e91e4, 0);
    call(0x4a6a39, {T});
    EXPECT_EQ(call(0x4a6a39, {T}), T);
    call(0x4aa3a8, {T});
    EXPECT_EQ(log.lines, (lines{"4c4510(4e3174,1)", "4c4510(4e3344,1)"}));
}

} // namespace
} // namespace class_methods_test
