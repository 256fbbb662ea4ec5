/*
 * Drives the engine's scene registry, a group of guest memory words, by calling its functions
 * through rt_call at their guest addresses and reading the words back. The fixture starts the
 * engine image, binds the scene functions and puts recorders at four addresses they call, so a
 * test can check both the words and the order of calls. State checks fill the registry with
 * non-zero values, take a snapshot, run one function and compare, which also shows words that
 * should have stayed alone. The model slots are tested apart from guest memory, on a plain
 * scene_reg.
 */
#include "game/render/scene_registry.h"

#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

void rt_bind_engine_scene();

namespace scene_registry_test {
namespace {

constexpr uint32_t SCENE_REG_RESET = 0x4a129c, ANIM_REGISTER = 0x4a1430, QUEUE_OFF = 0x4a1488,
                   QUEUE_ON = 0x4a1494, SET_LISTS = 0x4a14f0, SET_SHIFT = 0x4a1314, FLIP_FRAME = 0x4a0dd4,
                   SCENE_INIT = 0x4a1224;

// Shared by the recorders, so calls to different functions stay in the order they were made. The
// fixture's constructor empties it for each test.
std::vector<std::string> guest_calls;

// A game function the registry calls: "4c38f4(a5eb68,a5eb68)".
template <uint32_t ADDRESS>
uint64_t record(const uint32_t* w, int n)
{
    // Large enough for eight hex digits, the bracket and the terminator, ten bytes; the loop
    // reuses it for one word at a time.
    char s[16];
    snprintf(s, sizeof s, "%x(", ADDRESS);
    std::string line = s;
    for (int i = 0; i < n; i++) {
        snprintf(s, sizeof s, i ? ",%x" : "%x", w[i]);
        line += s;
    }
    guest_calls.push_back(line + ")");
    return 0;
}

uint64_t call(uint32_t a, std::initializer_list<uint32_t> words)
{
    std::vector<uint32_t> w(words);
    return rt_call(a, w.data(), int(w.size()));
}

// Reads n consecutive 32-bit words, four bytes apart.
std::vector<uint32_t> words(uint32_t at, uint32_t n)
{
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; i++)
        out.push_back(g_rd32(at + 4 * i));
    return out;
}

// Every word of the registry, in the order of its record.
std::vector<uint32_t> snapshot()
{
    // The order matters to ResetAndSceneInitClearAnimationsAndModelsOnly, which indexes the
    // result: 100 animations, count and flag, then 20 models fill 0 to 121, and the two lists
    // follow at 122 and 123.
    std::vector<uint32_t> out = words(PS_ANIMS, PS_ANIM_MAX);
    for (uint32_t a : {PS_ANIM_COUNT, PS_ANIM_FLAG})
        out.push_back(g_rd32(a));
    for (uint32_t m : words(PS_MODELS, PS_MODEL_MAX))
        out.push_back(m);
    for (uint32_t a : {PS_LIST_FIRST, PS_LIST_SECOND, PS_SHIFTS[0], PS_SHIFTS[1], PS_SHIFTS[2], PS_SHIFTS[3],
                       PS_FLAG_A, PS_FLAG_B, PS_TICKS})
        out.push_back(g_rd32(a));
    return out;
}

// The registry's guest words, pinned whole.
TEST(RegistryLayout, TheGuestWordsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {PS_ANIMS, 0xa81c9c}, {PS_ANIM_MAX, 100}, {PS_ANIM_COUNT, 0xa81e2c}, {PS_ANIM_FLAG, 0xa81e30},
        {PS_MODELS, 0xa81c4c}, {PS_MODEL_MAX, 20}, {PS_LIST_FIRST, 0xa81e3c}, {PS_LIST_SECOND, 0xa81e34},
        {PS_SHIFTS[0], 0x4e8448}, {PS_SHIFTS[1], 0x4e8430}, {PS_SHIFTS[2], 0x4e8288}, {PS_SHIFTS[3], 0x4e8f88},
        {PS_FLAG_A, 0x4e844c}, {PS_FLAG_B, 0xa81c38}, {PS_TICKS, 0xa81c48}, {PS_FRAME_COUNTER, 0xa0364c},
        {PS_GAME_TICKS, 0x4e8300}, {PS_FORCE, 0xa81c44}, {PS_IN_LIST, 0xa81c3c}, {PS_CAPTURE, 0xa81c40},
        {gf::debug_printf, 0x4a1f1e}, {PS_LIMIT_TEXT, 0x4e30b4},
    };
    // A failure prints the row's index, because the addresses alone do not say which constant
    // moved.
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

struct Registry : kit::guest_process {
    Registry()
    {
        guest_calls.clear();
        start_program(en_test::engine_image());
        bind({rt_bind_engine_scene});
        rt_bind(gf::debug_printf, record<gf::debug_printf>, "test_debug_printf");
        rt_bind(0x49d494, record<0x49d494>, "test_en4_cs_reset_a3c890");
        rt_bind(0x48e240, record<0x48e240>, "test_en3_collide_set_9f7880");
        rt_bind(0x4c38f4, record<0x4c38f4>, "test_lib_set_c8b370");
    }
    // Every registry word and the three drawing flags set to something other than 0.
    void fill()
    {
        // Each slot gets its own value, so a word that is moved or swapped changes the snapshot as
        // surely as one that is cleared.
        for (uint32_t i = 0; i < PS_ANIM_MAX; i++)
            g_wr32(PS_ANIMS + 4 * i, 0x7000 + i);
        g_wr32(PS_ANIM_COUNT, 42);
        g_wr32(PS_ANIM_FLAG, 1);
        for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
            g_wr32(PS_MODELS + 4 * i, 0x8000 + i);
        g_wr32(PS_LIST_FIRST, 0x1111);
        g_wr32(PS_LIST_SECOND, 0x2222);
        for (int i = 0; i < 4; i++)
            g_wr32(PS_SHIFTS[i], 5 + uint32_t(i));
        g_wr32(PS_FLAG_A, 1);
        g_wr32(PS_FLAG_B, 1);
        g_wr32(PS_TICKS, 3);
        // These three are not part of snapshot(), so a test that cares about them has to read them
        // itself.
        for (uint32_t a : {PS_FORCE, PS_IN_LIST, PS_CAPTURE})
            g_wr32(a, 1);
    }
};

TEST_F(Registry, ConstantAnimationsAreAddedOnceUpToAHundred)
{
    // A null node is ignored: after this call, one node given twice and a second node, the count
    // is 2 and the third slot is still 0.
    call(ANIM_REGISTER, {0});
    call(ANIM_REGISTER, {0x5000});
    call(ANIM_REGISTER, {0x5000});
    call(ANIM_REGISTER, {0x5008});
    EXPECT_EQ(g_rd32(PS_ANIM_COUNT), 2u);
    EXPECT_EQ(words(PS_ANIMS, 3), (std::vector<uint32_t>{0x5000, 0x5008, 0}));
    // Adds 98 new nodes, 0x6008 to 0x618c, to the two already there, which fills the list to
    // exactly 100 without a message.
    for (uint32_t i = 2; i < PS_ANIM_MAX; i++)
        call(ANIM_REGISTER, {0x6000 + 4 * i});
    EXPECT_EQ(g_rd32(PS_ANIM_COUNT), 100u);
    EXPECT_TRUE(guest_calls.empty());
    // The 101st is refused with the game's own text, a known node as well.
    const std::vector<uint32_t> full = snapshot();
    call(ANIM_REGISTER, {0x9000});
    call(ANIM_REGISTER, {0x5000});
    EXPECT_EQ(snapshot(), full);
    // The second message comes from 0x5000, which is already in the list, so the full check comes
    // before the search for a duplicate.
    EXPECT_EQ(guest_calls, (std::vector<std::string>{"4a1f1e(4e30b4)", "4a1f1e(4e30b4)"}));
}

TEST_F(Registry, QueueFlagListsAndShiftKeepTheirWords)
{
    // at and want run in parallel: want[i] is the value expected at address at[i].
    struct word_case {
        uint32_t function;
        std::vector<uint32_t> args;
        std::vector<uint32_t> at, want;
    };
    // QUEUE_OFF is passed 7 and still stores 0, so its argument does not reach the flag. SET_SHIFT
    // spreads its one argument over four words.
    const word_case cases[] = {
        {QUEUE_ON, {}, {PS_ANIM_FLAG}, {1}},
        {QUEUE_OFF, {7}, {PS_ANIM_FLAG}, {0}},
        {SET_LISTS, {0xa6d5c8, 0xa5eb68}, {PS_LIST_FIRST, PS_LIST_SECOND}, {0xa6d5c8, 0xa5eb68}},
        {SET_SHIFT, {3}, {PS_SHIFTS[0], PS_SHIFTS[1], PS_SHIFTS[2], PS_SHIFTS[3]}, {3, 3, 3, 3}},
    };
    for (const word_case& c : cases) {
        fill();
        // The marker replaces the values of fill(), where the queue flag is already 1; without it
        // a QUEUE_ON that wrote nothing would pass.
        for (uint32_t a : c.at)
            g_wr32(a, 0xdead);
        const std::vector<uint32_t> before = snapshot();
        rt_call(c.function, c.args.data(), int(c.args.size()));
        std::vector<uint32_t> got;
        for (uint32_t a : c.at) {
            got.push_back(g_rd32(a));
            // Putting the marker back undoes the expected change, so the snapshot below equals the
            // earlier one unless some other word was touched.
            g_wr32(a, 0xdead);
        }
        EXPECT_EQ(got, c.want) << std::hex << c.function;
        EXPECT_EQ(snapshot(), before) << std::hex << c.function; // nothing else changed
    }
}

TEST_F(Registry, ResetAndSceneInitClearAnimationsAndModelsOnly)
{
    // Animations, their count and flag, then the models lead the snapshot.
    constexpr size_t CLEARED = PS_ANIM_MAX + 2 + PS_MODEL_MAX;
    fill();
    std::vector<uint32_t> want = snapshot();
    // Zeroes the first 100 + 2 + 20 = 122 expected words and leaves the lists, shifts, flags and
    // ticks as filled.
    std::fill(want.begin(), want.begin() + CLEARED, 0u);
    call(SCENE_REG_RESET, {});
    EXPECT_EQ(snapshot(), want);
    EXPECT_EQ(words(PS_FORCE, 1), std::vector<uint32_t>{1}); // a drawing flag, not the registry's

    fill();
    want = snapshot();
    std::fill(want.begin(), want.begin() + CLEARED, 0u);
    want[CLEARED] = 0xa6d5c8; // the lists its last initialiser sets
    want[CLEARED + 1] = 0xa5eb68;
    call(SCENE_INIT, {});
    // The log covers the whole test, so this exact match also shows that the plain reset called
    // none of the recorded functions.
    EXPECT_EQ(guest_calls, (std::vector<std::string>{"49d494(a5eb68)", "48e240(a5eb68)", "4c38f4(a5eb68,a5eb68)"}));
    EXPECT_EQ(snapshot(), want);
    for (uint32_t a : {PS_FORCE, PS_IN_LIST, PS_CAPTURE})
        EXPECT_EQ(g_rd32(a), 0u) << std::hex << a;
}

TEST_F(Registry, FlipFrameKeepsThePreviousParityAndTheTicks)
{
    // PS_FLAG_A takes the old PS_FLAG_B, and PS_FLAG_B takes the counter's lowest bit. The 16-bit
    // ticks are widened with their sign: 0x8000 becomes 0xffff8000.
    struct frame_case {
        uint32_t counter;
        uint16_t ticks;
        uint32_t a, b, ticks_copy;
    };
    // Flags start at (1, 1); the word above the ticks is not theirs.
    const frame_case cases[] = {
        {7, 0xfffe, 1, 1, 0xfffffffe}, {8, 2, 1, 0, 2}, {8, 2, 0, 0, 2}, {9, 0x8000, 0, 1, 0xffff8000}};
    fill();
    // A 32-bit read of the ticks would pick this up and give 0x12340002 where 2 is expected.
    g_wr16(PS_GAME_TICKS + 2, 0x1234);
    // The rows are one sequence: each starts from the flags the row before left, so they cannot be
    // reordered.
    for (const frame_case& c : cases) {
        g_wr32(PS_FRAME_COUNTER, c.counter);
        g_wr16(PS_GAME_TICKS, c.ticks);
        call(FLIP_FRAME, {});
        EXPECT_EQ(g_rd32(PS_FLAG_A), c.a) << c.counter;
        EXPECT_EQ(g_rd32(PS_FLAG_B), c.b) << c.counter;
        EXPECT_EQ(g_rd32(PS_TICKS), c.ticks_copy) << c.counter;
    }
    EXPECT_EQ(g_rd32(PS_ANIM_COUNT), 42u);
}

TEST(RegistryModels, RootsTakeTheFirstFreeSlotOfTwenty)
{
    // A zero word marks a free slot, so the value-initialised record starts with twenty of them.
    scene_reg r{};
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        EXPECT_EQ(en_reg_add_model(&r, 0x100 + i), i);
    // PS_MODEL_MAX is one past the last index and serves as the failure result, both for a full
    // table and for a root that is not in it.
    EXPECT_EQ(en_reg_add_model(&r, 0x999), PS_MODEL_MAX);
    EXPECT_EQ(en_reg_remove_model(&r, 0x999), PS_MODEL_MAX);
    // Removal zeroes the slot and does not close the gap: 0x113 is still in slot 19 at the end,
    // and the next root added lands in slot 3.
    EXPECT_EQ(en_reg_remove_model(&r, 0x103), 3u);
    EXPECT_EQ(r.models[3], 0u);
    EXPECT_EQ(en_reg_add_model(&r, 0x999), 3u);
    EXPECT_EQ(r.models[3], 0x999u);
    EXPECT_EQ(r.models[19], 0x113u);
}

} // namespace
} // namespace scene_registry_test
