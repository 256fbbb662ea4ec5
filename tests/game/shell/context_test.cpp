/*
 * Checks the adapters that let a native module be called like a guest routine, taking a word array
 * with a count and giving back a 64-bit result. Small probe modules copy what they receive into
 * globals, and the tests compare these with the words passed in. An adapter hands the module its
 * own copy of the context, can reserve a guest stack frame for the call and can make sure that the
 * math tables are loaded first. The fixture keeps a frame stack in place and checks after each
 * test that its top is back where it was.
 */
#include "game/shell/context.h"

#include "bind/shell_adapter.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace context_test {
namespace {

using namespace bind::shell;

// What the last probe module received.
ShellContext seen;
// These globals hold only the latest call, so a test must read them before it runs another adapter
// that uses the same one.
ShellContext52 seen52;
uint32_t seen_frame;
// 64-bit signed, so that an argument widened as -1 stays distinct from one widened as 0xffff.
std::vector<int64_t> seen_args;
uint32_t probe_result;

uint32_t probe(const ShellContext* c)
{
    seen = *c;
    return probe_result;
}

// Takes the frame address as a second argument, apart from the context's own frame field. It
// records both before it overwrites the context.
uint32_t probe_frame(ShellContext* c, uint32_t frame)
{
    seen = *c;
    seen_frame = frame;
    // Everything a module may write into its own copy.
    c->frame = 0x1234;
    // A nonnull pointer left here would show up as `user` in the next call if the context were
    // shared between calls.
    c->user = &seen;
    return probe_result;
}

uint32_t probe_in_context(ShellContext* c)
{
    seen = *c;
    c->frame = 0x5678;
    return 0;
}

void probe52(ShellContext52* c)
{
    seen52 = *c;
    // Sets all bits after the copy was taken, so scratch words that survived into the next call
    // could not be mistaken for zeros.
    for (uint64_t& s : c->scratch)
        s = ~0ull;
    c->base.frame = 1;
}

uint32_t probe_args(const ShellContext*, uint8_t a, uint16_t b, int16_t c, uint32_t d)
{
    seen_args = {a, b, c, d};
    return probe_result;
}

// Takes no context at all, and its signed result shows whether a -1 comes back as 0xffffffff or
// gets widened to 64 bits.
int32_t probe_free(uint8_t a)
{
    seen_args = {a};
    return int32_t(probe_result);
}

struct ShellContextTest : kit::guest_process {
    uint32_t top_before = 0;
    void SetUp() override
    {
        // The top is recorded after this push, because both the frame address checks and the check
        // in TearDown measure from it.
        rt_frame_push(16); // a frame stack in place, as under WinMain
        top_before = rt_frame_top();
    }
    void TearDown() override { EXPECT_EQ(rt_frame_top(), top_before) << "an adapter left the frame top moved"; }
};

TEST_F(ShellContextTest, AModuleSeesTheGenericCall)
{
    adapt<probe, form{}>(nullptr, 0);
    EXPECT_EQ(seen.call, rt_call_n_cb);
    EXPECT_EQ(seen.user, nullptr);
    EXPECT_EQ(seen.frame, 0u);
}

// Each fixed callback calls its game function with its words, and gives its result back.
TEST_F(ShellContextTest, EachCallbackCallsItsGameFunction)
{
    kit::call_log log;
    // The top bit is set on purpose: a callback that returned this as a signed 32-bit number would
    // widen it to 0xfffffffffedcba98 and fail the comparison.
    log.answer = [](const std::string&, const std::vector<uint32_t>&) { return 0xfedcba98u; };
    const struct {
        uint32_t address;
        const char* name;
    } functions[] = {
        {0x4a0c94, "animSetStep"},  {0x4a1f1e, "debug_printf"},     {0x463c9c, "session_slot_value"},
        {0x4931f4, "en2_frame_parity"}, {0x463e38, "net_send"},     {0x4632b0, "net_is_multiplayer"},
        {0x492d90, "en2_cs_alloc"}, {0x492de4, "en2_cs_set_model"}, {0x492c4c, "en2_cs_list_add"},
        {0x4713f0, "targetActorPlace"}, {0x4b9168, "sound_play_3d"}, {0x4b9240, "pf2_sound_stop"},
    };
    for (const auto& f : functions)
        log.stand_in(f.address, f.name);
    adapt<probe, form{}>(nullptr, 0);
    const ShellContext& c = seen;
    uint32_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The log prints hex, so 34, 60 and 401 appear as 22, 3c and 191. The error callback puts a
    // fixed guest address in front of its own two arguments. The sound callback takes a pointer
    // and spreads eight words into arguments, while the generic call passes on only as many words
    // as its count says, here two.
    const struct {
        std::function<uint64_t()> invoke;
        const char* line;
    } cases[] = {
        {[&] { return c.cb_anim_step(c.user, 0x10, 2); }, "animSetStep(10,2)"},
        {[&] { return c.cb_target_error(c.user, 401, 7); }, "debug_printf(4e21c8,191,7)"},
        {[&] { return c.cb_car_taken(c.user, 3); }, "session_slot_value(3)"},
        {[&] { return c.cb_frame_parity(c.user); }, "en2_frame_parity()"},
        {[&] { return c.cb_net_send(c.user, 34, 0x2000000, 60); }, "net_send(22,2000000,3c)"},
        {[&] { return c.cb_net_overflow(c.user); }, "net_is_multiplayer()"},
        {[&] { return c.cb_entity_alloc(c.user, 9); }, "en2_cs_alloc(9)"},
        {[&] { return c.cb_entity_init(c.user, 0x9f0000, 0x1200000); }, "en2_cs_set_model(9f0000,1200000)"},
        {[&] { return c.cb_entity_insert(c.user, 0x9f0000); }, "en2_cs_list_add(9f0000)"},
        {[&] { return c.cb_actor_place(c.user, 0x622b58); }, "targetActorPlace(622b58)"},
        {[&] { return c.cb_snd_play(c.user, eight); }, "sound_play_3d(1,2,3,4,5,6,7,8)"},
        {[&] { return c.cb_snd_stop(c.user, 0x626010, 12, 0xffffffff); }, "pf2_sound_stop(626010,c,ffffffff)"},
        {[&] { return c.call(c.user, 0x463e38, 2, eight); }, "net_send(1,2)"},
    };
    for (const auto& k : cases) {
        log.lines.clear();
        EXPECT_EQ(k.invoke(), 0xfedcba98u) << k.line;
        EXPECT_EQ(log.lines, std::vector<std::string>{k.line});
    }
}

// Whatever a module writes into its context stays with its own call.
TEST_F(ShellContextTest, WritesIntoTheContextNeverReachTheNextCall)
{
    constexpr rt_host_fn with_frame = adapt<probe_frame, form{1448, frame_at::argument}>;
    constexpr rt_host_fn with_in_context = adapt<probe_in_context, form{4096, frame_at::in_context}>;
    constexpr rt_host_fn with_scratch = adapt<probe52, form{}>;
    // The second round is the real check, since by then each probe has overwritten its context
    // once. The in-context form reports top - 4096 both times, and the other two still see a frame
    // of 0.
    for (int round = 0; round < 2; round++) {
        with_scratch(nullptr, 0);
        for (uint64_t s : seen52.scratch)
            EXPECT_EQ(s, 0u);
        EXPECT_EQ(seen52.base.frame, 0u);
        with_frame(nullptr, 0);
        EXPECT_EQ(seen.frame, 0u);
        EXPECT_EQ(seen.user, nullptr);
        with_in_context(nullptr, 0);
        EXPECT_EQ(seen.frame, top_before - 4096);
        EXPECT_EQ(seen.user, nullptr);
    }
    // The probe copied the context before writing to it, so the copy must match the shared context
    // byte for byte.
    EXPECT_EQ(memcmp(&seen52.base, sh_context(), sizeof(ShellContext)), 0);
}

// The frame lies right below the caller's and is given back (the fixture checks the top).
TEST_F(ShellContextTest, TheFrameIsTakenForTheCall)
{
    constexpr rt_host_fn with_frame = adapt<probe_frame, form{1448, frame_at::argument}>;
    with_frame(nullptr, 0);
    // 1448 / 16 is 90.5, so the frame takes 91 * 16 = 1456 bytes. The address reaches the module
    // as its argument, and the context's own frame field stays 0.
    EXPECT_EQ(seen_frame, top_before - 1456); // 1448 rounded up to 16
    EXPECT_EQ(seen.frame, 0u);
}

TEST_F(ShellContextTest, NarrowArgumentsAreUnpackedAndNarrowResultsMasked)
{
    constexpr rt_host_fn narrow = adapt<probe_args, form{}, u8<0>, u16<1>, i16<2>, w32<3>>;
    constexpr rt_host_fn low8 = adapt<probe_args, form{.res = result::low8}, u8<0>, u16<1>, i16<2>, w32<3>>;
    constexpr rt_host_fn zero = adapt<probe_args, form{.res = result::zero}, u8<0>, u16<1>, i16<2>, w32<3>>;
    constexpr rt_host_fn second_word = adapt<probe_free, form{}, u8<1>>;
    // Narrowing keeps the low bits and then widens by type: 0xffff8001 becomes 0x8001 as unsigned
    // 16 bits, and 0x0001ffff becomes -1 as signed. Words beyond the count read as 0. A result of
    // 0xffffffff is not sign-extended, and the low8 form cuts 0x1234 to 0x34.
    const struct {
        const char* what;
        rt_host_fn fn;
        std::vector<uint32_t> words;
        uint32_t module_result;
        std::vector<int64_t> args;
        uint64_t result;
    } cases[] = {
        {"whole words", narrow, {0x12, 0x3456, 0x789a, 0xdeadbeef}, 0x1234, {0x12, 0x3456, 0x789a, 0xdeadbeef}, 0x1234},
        {"narrowed", narrow, {0xabcdef12, 0xffff8001, 0x0001ffff, 7}, 0xffffffff, {0x12, 0x8001, -1, 7}, 0xffffffff},
        {"missing words", narrow, {0x1ff}, 5, {0xff, 0, 0, 0}, 5},
        {"low 8 bits", low8, {1, 2, 3, 4}, 0x1234, {1, 2, 3, 4}, 0x34},
        {"no result", zero, {1, 2, 3, 4}, 0x1234, {1, 2, 3, 4}, 0},
        {"second word", second_word, {0x11, 0x1ff}, 0xffffffff, {0xff}, 0xffffffff},
        {"second word missing", second_word, {0x11}, 9, {0}, 9},
    };
    for (const auto& k : cases) {
        probe_result = k.module_result;
        EXPECT_EQ(k.fn(k.words.data(), int(k.words.size())), k.result) << k.what;
        EXPECT_EQ(seen_args, k.args) << k.what;
    }
}

struct ShellMathTables : ShellContextTest {
    kit::temp_dir elsewhere; // KX5_DATA: holds no game files
    void SetUp() override
    {
        ShellContextTest::SetUp();
        // Must come after the base SetUp and before an adapter looks for tables, so that a search
        // in the data folder ends up in the empty directory.
        env.set("KX5_DATA", elsewhere.path.c_str());
    }
    // The program started from the executable's own path, outside KX5_DATA.
    void start_from_path()
    {
        ASSERT_TRUE(mkgame::game_image().write(data.file("KX5.EXE")));
        ASSERT_TRUE(mkgame::write_sintab(data.file("SINTAB.DAT")));
        // The memory set up by the base fixture is released before the runtime starts again from
        // the new path. The frame push and the recorded top have to be repeated for the new
        // memory, or TearDown would compare with an outdated address.
        rt_mem_release();
        ASSERT_EQ(rt_init(data.file("KX5.EXE").c_str()), 0);
        rt_frame_push(16);
        top_before = rt_frame_top();
    }
};

uint32_t probe_sine(const ShellContext*)
{
    return uint32_t(kx5_sin(1024));
}
// With this flag the adapter makes sure the tables are there before the module runs. The tests
// take a result of 4096 for angle 1024 as proof.
constexpr rt_host_fn math_first = adapt<probe_sine, form{.math_first = true}>;

// Start-up loaded the tables from the executable it was given; the data folder
// holds no copy, and the tables are not read again.
TEST_F(ShellMathTables, TheTablesStartUpLoadedAreUsed)
{
    ASSERT_NO_FATAL_FAILURE(start_from_path());
    ASSERT_TRUE(kx5_math_tables_loaded());
    // With both files deleted before the first call, a correct sine can only come from tables that
    // are already in memory.
    ASSERT_EQ(remove(data.file("SINTAB.DAT").c_str()), 0);
    ASSERT_EQ(remove(data.file("KX5.EXE").c_str()), 0);
    EXPECT_EQ(math_first(nullptr, 0), 4096u);
    EXPECT_EQ(math_first(nullptr, 0), 4096u);
}

TEST_F(ShellMathTables, WithoutTablesTheyComeFromTheImageTheRuntimeRead)
{
    ASSERT_NO_FATAL_FAILURE(start_from_path());
    // Drops the tables that start-up loaded while the runtime keeps its image path, so the next
    // adapter has to load them again from beside that executable.
    kx5_math_reset();
    EXPECT_EQ(math_first(nullptr, 0), 4096u);
    EXPECT_TRUE(kx5_math_tables_loaded());
    // Once loaded they stay: a later adapter reads nothing.
    ASSERT_EQ(remove(data.file("SINTAB.DAT").c_str()), 0);
    EXPECT_EQ(math_first(nullptr, 0), 4096u);
}

TEST_F(ShellMathTables, WithoutAnImageTheyComeFromTheDataFolder)
{
    // Here start_from_path is not called, so the files in the KX5_DATA folder are the ones to be
    // found.
    ASSERT_TRUE(mkgame::game_image().write(elsewhere.file("KX5.EXE")));
    ASSERT_TRUE(mkgame::write_sintab(elsewhere.file("SINTAB.DAT")));
    EXPECT_EQ(math_first(nullptr, 0), 4096u);
}

TEST_F(ShellMathTables, NoTablesToBeHadStopsTheProgram)
{
    // The exit happens in a child process, so the test itself goes on. The expected text is a
    // regular expression, which is why its parentheses are escaped.
    EXPECT_EXIT(math_first(nullptr, 0), testing::ExitedWithCode(4),
                "kx5: stop: math tables \\(set KX5_DATA to the game's files\\) 0x00000000");
}

} // namespace
} // namespace context_test
