/*
 * Exercises the map from guest addresses to host functions: which binding wins, how calls are
 * looked up, and what is reported or stops the program. Small host functions taking a word pointer
 * and a count are bound, called through rt_call, and judged by return value, stderr text or exit
 * code. Calls that must end the program run inside EXPECT_EXIT, whose child process exits while
 * the test goes on. Variables are set through env ahead of the calls they govern. Tests that touch
 * guest memory, or run every table, reserve it first and release it at the end.
 */
#include "host/runtime/bind.h"

#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"
#include "host/gamelib/kx5math.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

namespace bind_test {
namespace {

// Differs from ret2 only in its result, so the value a call returns tells which of two bindings
// answered.
uint64_t ret1(const uint32_t*, int) { return 1; }
uint64_t ret2(const uint32_t*, int) { return 2; }
// Passes n to rt_arg so that a word beyond the count reads as 0. The first operand is widened
// before the addition, so two large words do not wrap at 32 bits.
uint64_t sum(const uint32_t* w, int n) { return uint64_t(rt_arg(w, n, 0)) + rt_arg(w, n, 1); }

// No bindings, and neither KX5_TRACE nor KX5_ARITY set.
using Bind = kit::guest_process;

TEST_F(Bind, StrongBindingReplacesWeakInEitherOrder)
{
    rt_bind_weak(0x401000, ret1, "weak");
    rt_bind(0x401000, ret2, "strong");
    rt_bind(0x402000, ret2, "strong");
    rt_bind_weak(0x402000, ret1, "weak");
    // Two weak bindings of one address are no conflict. Both use ret1, so the test does not settle
    // which of them is kept.
    rt_bind_weak(0x403000, ret1, "weak a");
    rt_bind_weak(0x403000, ret1, "weak b");
    EXPECT_EQ(rt_call(0x401000, nullptr, 0), 2u);
    EXPECT_EQ(rt_call(0x402000, nullptr, 0), 2u);
    EXPECT_EQ(rt_call(0x403000, nullptr, 0), 1u);
    EXPECT_STREQ(rt_name(0x401000), "strong");
    // Six bindings were made, but the count is of addresses: 3.
    EXPECT_EQ(rt_bind_count(), 3);
}

TEST_F(Bind, TwoStrongBindingsEndTheProgramAtTheFirstLookUp)
{
    rt_bind(0x401000, ret1, "first");
    rt_bind(0x401000, ret2, "second");
    // The two rt_bind calls above return normally; the conflict ends the program only once
    // something is looked up, with code 3 where a stop gives 4. The expected text is a regular
    // expression, hence the escaped parentheses.
    EXPECT_EXIT(rt_call(0x401000, nullptr, 0), testing::ExitedWithCode(3),
                "kx5: 0x00401000 bound twice \\(first, second\\)");
}

TEST_F(Bind, BindingAfterALookUpIsFoundAtTheNextCall)
{
    rt_bind(0x401000, ret1, "a");
    EXPECT_EQ(rt_call(0x401000, nullptr, 0), 1u);
    // This address lies below the one already looked up, so the new row belongs ahead of it in
    // address order, not at the end.
    rt_bind(0x400100, sum, "b");
    const uint32_t w[2] = {3, 4};
    EXPECT_EQ(rt_call(0x400100, w, 2), 7u);
    EXPECT_EQ(rt_call(0x400100, w, 1), 3u); // a missing word reads as 0
}

// The look-up is indexed by address: neighbours across a 64 KB boundary, both
// ends of the address space, the import slots, the fake area and the COM slots.
TEST_F(Bind, EveryBoundAddressIsFoundAndNoNeighbourIs)
{
    const uint32_t bound[] = {0x0,      0x40ffff, 0x410000, 0x4a1ee0,   0x4a1ee1,  0xc90000,
                              0xc915fc, 0x3f00010, 0xc000a000, 0xc0001074, 0xffffffff};
    // Odd and even addresses get different functions, so taking 0x4a1ee0 for 0x4a1ee1 shows as a
    // wrong pointer and not just as a hit.
    for (uint32_t a : bound)
        rt_bind(a, a & 1 ? ret1 : ret2, "bound");
    for (uint32_t a : bound) {
        EXPECT_EQ(rt_fn(a), a & 1 ? ret1 : ret2) << std::hex << a;
        // The arithmetic is unsigned and wraps: below 0x0 comes 0xffffffff, and above that 0x0.
        // Both are bound, so the search below skips them as neighbours.
        for (uint32_t n : {a - 1, a + 1}) {
            if (std::find(std::begin(bound), std::end(bound), n) == std::end(bound)) {
                EXPECT_FALSE(rt_is_bound(n)) << std::hex << n;
            }
        }
    }
    EXPECT_EQ(rt_bind_count(), int(std::size(bound)));
    EXPECT_FALSE(rt_is_bound(0x4000000 | 0x4a1ee0)); // no wrap at the guest block's size
}

// What rt_list_binds writes.
std::string listed()
{
    char* text = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&text, &len);
    rt_list_binds(f);
    // The stream must be closed before text is read: open_memstream guarantees the pointer and the
    // terminating zero only after a flush or close. The buffer then belongs to the caller, hence
    // the free.
    fclose(f);
    const std::string list(text);
    free(text);
    return list;
}

TEST_F(Bind, ListIsInUnsignedAddressOrder)
{
    // Compared as signed, this address would be negative and come first. The rows are also bound
    // in descending order, so a list in binding order would fail too.
    rt_bind(0xc0001000, ret1, "com slot");
    rt_bind(0x402000, ret1, "two");
    rt_bind(0x401000, ret1, "one");
    EXPECT_EQ(listed(), "00401000\tone\n00402000\ttwo\nc0001000\tcom slot\n");
}

TEST_F(Bind, UnboundCallStops)
{
    EXPECT_EXIT(rt_call(0x401234, nullptr, 0), testing::ExitedWithCode(4), "kx5: stop: no binding for 0x00401234\n");
}

// Counts its word down to 0, then calls an unbound address from the innermost level. The callee
// follows the parity of its own count, not of the one it passes: 69 calls 0x410010 with 68, which
// calls 0x410000 with 67.
uint64_t recurse(const uint32_t* w, int n)
{
    uint32_t left = rt_arg(w, n, 0);
    if (left == 0)
        return rt_call(0x4d0000, nullptr, 0); // unbound
    const uint32_t next = left - 1;
    return rt_call(0x410000 + (left % 2) * 0x10, &next, 1);
}

// Counts occurrences, not lines: two in one line count as 2. The search resumes one character on,
// so overlapping matches count as well.
int count_lines(const std::string& s, const std::string& what)
{
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

TEST_F(Bind, StopTraceHasAtMost64Lines)
{
    rt_bind(0x410000, recurse, "even");
    rt_bind(0x410010, recurse, "odd");
    // Counting from 69 down to 0 nests 70 calls, more than the 64 the trace may show.
    const uint32_t depth = 69;
    std::string pattern;
    for (int i = 0; i < 64; i++)
        pattern += "  called from 0x004100[01]0 (even|odd)\n";
    // The closing $ makes the output end right after the 64th line; without it a longer trace
    // would match as well.
    EXPECT_EXIT(rt_call(0x410010, &depth, 1), testing::ExitedWithCode(4), "no binding for 0x004d0000\n" + pattern + "$");
    EXPECT_EQ(count_lines(pattern, "called from"), 64);
}

TEST_F(Bind, ArityShortfallIsReportedOnceWhenAsked)
{
    rt_bind(0x401000, sum, "sum2");
    rt_set_arity(0x401000, 2);
    env.set("KX5_ARITY", "1");
    testing::internal::CaptureStderr();
    rt_call(0x401000, nullptr, 0);
    rt_call(0x401000, nullptr, 0);
    std::string err = testing::internal::GetCapturedStderr();
    // Two short calls give one line. The caller reads as 0 because the test calls directly, not
    // from inside a bound function. The space before the newline is part of the message.
    EXPECT_EQ(err, "kx5: arity: 0x00401000 sum2 takes 2 arguments, called with 0 from 0x00000000 \n");

    env.set("KX5_ARITY", "stop");
    // A fresh address, since 0x401000 has already had its one report.
    rt_bind(0x401010, sum, "sum2b");
    rt_set_arity(0x401010, 2);
    // The count claims one word but the pointer is null, so the stop must come before sum runs and
    // reads it.
    EXPECT_EXIT(rt_call(0x401010, nullptr, 1), testing::ExitedWithCode(4), "kx5: stop: arity 0x00401010");
}

// A function the game itself calls with fewer words than it reads names that
// count in its declaration: that call is no fault, any other short one is.
constexpr game_fn<0x401030, 3, 1> short_by_the_game{};

TEST_F(Bind, ACountTheDeclarationListsIsNoArityFault)
{
    rt_bind(0x401030, sum, "sum3");
    rt_set_arity(0x401030, 3);
    env.set("KX5_ARITY", "stop");
    // Passes one word, a count the declaration lists beside 3. The second word reads as 0, so the
    // sum is 5.
    EXPECT_EQ(game_call(short_by_the_game, 5), 5u);
    const uint32_t two[2] = {5, 6};
    EXPECT_EXIT(rt_call(0x401030, two, 2), testing::ExitedWithCode(4),
                "kx5: arity: 0x00401030 sum3 takes 3 arguments, called with 2 from 0x00000000 \n"
                "kx5: stop: arity 0x00401030");
    EXPECT_EXIT(rt_call(0x401030, nullptr, 0), testing::ExitedWithCode(4), "kx5: stop: arity 0x00401030");

    // A call through a class table, which no declaration stands for, is named by its table.
    rt_set_short_call(0x401030, 0);
    // The same call stopped just above; with 0 now allowed it runs, and both words read as 0. The
    // allowance covers that count alone, so two words still stop.
    EXPECT_EQ(rt_call(0x401030, nullptr, 0), 0u);
    EXPECT_EXIT(rt_call(0x401030, two, 2), testing::ExitedWithCode(4), "kx5: stop: arity 0x00401030");
}

TEST_F(Bind, ArityIsNotCheckedWithoutTheVariable)
{
    rt_bind(0x401000, sum, "sum2");
    rt_set_arity(0x401000, 2);
    testing::internal::CaptureStderr();
    rt_call(0x401000, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Goes one level deep when its first word is nonzero. The inner call gets no words, reads 0 and
// returns, which ends the nesting.
uint64_t nested(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0) ? rt_call(0x401000, nullptr, 0) : 0;
}

TEST_F(Bind, TraceIndentsNestedCalls)
{
    env.set("KX5_TRACE", "1");
    rt_bind(0x401000, nested, "inner");
    rt_bind(0x402000, nested, "outer");
    const uint32_t one = 1;
    testing::internal::CaptureStderr();
    rt_call(0x402000, &one, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "0x00402000 outer(1)\n 0x00401000 inner()\n");
}

TEST_F(Bind, TraceStaysOffForZero)
{
    env.set("KX5_TRACE", "0");
    rt_bind(0x401000, ret1, "a");
    testing::internal::CaptureStderr();
    rt_call(0x401000, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Packs both values into one result, ticks above bit 16 and rate below: 3 and 20 give 0x30014. It
// reads them while running as a bound function, so the copy must be made before the body starts.
uint64_t ticks(const uint32_t*, int) { return kx5_frame_ticks60() << 16 | uint32_t(kx5_frame_fps()); }

TEST_F(Bind, CallsCopyTheFrameStateIntoTheMathLibrary)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    g_wr32(GAME_TICKS60, 3);
    g_wr32(GAME_FPS, 20);
    rt_bind(0x401000, ticks, "ticks");
    EXPECT_EQ(rt_call(0x401000, nullptr, 0), (3u << 16) | 20u);
    rt_mem_release();
}

int test_table_runs;
// The body runs when rt_bind_all does. It binds nothing, so it only counts its runs.
RT_BIND_TABLE(test_only)
{
    test_table_runs++;
}

TEST_F(Bind, RegisteredTablesRunOnceEach)
{
    bool found = false;
    for (int i = 0; i < rt_table_count(); i++)
        found |= std::string(rt_table_name(i)) == "test_only";
    EXPECT_TRUE(found);
    const int before = test_table_runs; // other tests of this process may have bound every table
    ASSERT_EQ(rt_mem_reserve(), 0); // tables may build objects in guest memory
    rt_bind_all();
    EXPECT_EQ(test_table_runs, before + 1);
    rt_mem_release();
}

// Every rt_bind_all in this process runs the table below, so the flag keeps its binding out of the
// other tests. It is raised only around the one call that needs it.
bool listed_armed;
RT_BIND_TABLE(test_listed)
{
    if (listed_armed)
        rt_bind(0x3f00020, ret1, "listed here");
}

// A table's bindings are listed after the source file that holds the table,
// from its source folder on; a binding made outside every table has none.
TEST_F(Bind, ListedAfterTheSourceFileOfTheirTable)
{
    ASSERT_EQ(rt_mem_reserve(), 0);
    listed_armed = true;
    rt_bind_all();
    listed_armed = false;
    rt_bind(0x3f00010, ret2, "outside");
    const std::string list = listed();
    // The leading newline pins each match to the start of a line, so "outside" is found only if no
    // file name stands before its address. The list's first line could not match this way.
    EXPECT_NE(list.find("\ntests/host/runtime/bind_test.cpp\t03f00020\tlisted here\n"), std::string::npos);
    EXPECT_NE(list.find("\nsrc/bind/engine/winmain.cpp\t004a8b04\tgame_main\n"), std::string::npos);
    EXPECT_NE(list.find("\n03f00010\toutside\n"), std::string::npos);
    rt_mem_release();
}

// Every binding table of the product is registered once: a table the linker
// dropped, or one registered twice, shows here.
TEST(BindTables, TheProductRegistersEachOfItsTablesOnce)
{
    const std::set<std::string> product = {
        "boot",          "core",          "core_rt",      "engine_render",   "engine_win",        "gen_t",
        "host_dx_com",   "host_dx_ddraw", "host_dx_mem",  "host_input_dinput", "host_snd_dsound", "render",
        "watcom_crt",    "watcom_eh",     "watcom_lib",   "win32_gdi",       "win32_keys",
        "win32_mm",      "win32_reg",     "x87",          "engine_widget",   "unlisted3",         "host_snd_mci",
        "lib_mouse",     "win32_file",    "win32_memory", "win32_threads",   "win32_window",      "win32_message",
        "win32_user_rest", "platform",      "unlisted",        "unlisted_boot", "unlisted_boot2", "formats_model", "engine_view",
        "engine_scene",  "engine_math",   "engine_anim",  "scene",
        "engine_clip",   "engine_light",  "engine_prim",  "engine_submit",   "engine_quads",      "engine_poly",
        "engine_draw",
        "formats",       "host_dialogs",  "engine_debris", "engine_clut", "engine_misc", "engine_sprite",
        "shell", "unlisted2", "unlisted7", "engine_d3d", "game", "car",
        "gp7", "helpers", "match_rt", "match_mt2_rt", "gameplay", "gameplay2", "gameplay3",
        "physics", "combat_pts", "ai", "match_bind", "match_misc", "match_extra",
        "match_registry", "unlisted6", "match_mt2_world", "match_scene", "match_mt2_ui_scene", "match_scmd",
        "match_mt2_ui_wait", "world", "combat_b", "combat_cb2", "unlisted8", "unlisted9",
        "host_net_dplay", "match_net", "match_session", "match_mt2_net", "unlisted4", "carhit",
        "game_carsys", "match_pause", "match_shell", "match_inputcfg", "match_mt2_icfg_keys", "match_mt2_icfg_setup",
        "match_mt2_icfg_dlg", "match_mt2_save", "match_mt2_netui", "match_mt2_ui_net", "unlisted5", "unlisted12",
        "unlisted15", "match_audio", "match_cars", "combat_level", "match_destroyed", "combat_a",
        "weapons", "combat_fx", "match_mt2_carsnd", "world_collapse", "world_warps", "world_track",
        "unlisted10"};
    // A multiset keeps repeats that a set would hide: with "ai" registered twice the names still
    // compare equal, but the size is one too large.
    std::multiset<std::string> seen;
    for (int i = 0; i < rt_table_count(); i++)
        if (std::string(rt_table_name(i)).rfind("test_", 0) != 0)
            seen.insert(rt_table_name(i));
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), product);
    EXPECT_EQ(seen.size(), product.size());
}

} // namespace
} // namespace bind_test
