/*
 * Checks the adapters that turn an array of 32-bit guest words into a typed C++ call and its
 * result back into a word. Small host functions record what they were given, or compute an answer
 * that shows it, and the tests compare that with the words passed in. Scope types then show the
 * steps around a call: construction, a context handed over as leading arguments, after() and
 * destruction. The records and counters are globals shared between function and test, so a test
 * that depends on their earlier state resets them first.
 */
#include "bind/adapter.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace adapter_test {
namespace {

// What the last host function saw.
struct seen_args {
    int64_t a = 0, b = 0, c = 0, d = 0;
    int calls = 0;
};
seen_args seen;

void narrow(int16_t a, uint8_t b, bool c, int32_t d)
{
    // The old count is read before the assignment replaces the record, so calls goes on counting
    // until the test clears seen.
    seen = {a, b, c ? 1 : 0, d, seen.calls + 1};
}
int16_t negative_half(uint32_t a)
{
    return int16_t(-int32_t(a));
}
uint8_t low_byte(uint32_t a)
{
    return uint8_t(a + 1);
}

TEST(OneAdapter, EachWordIsDecodedByItsParameterTypeAndAMissingWordReadsZero)
{
    struct row {
        uint32_t words[4];
        int count;
        int64_t a, b, c, d;
    };
    // In the first row the 16-bit parameter keeps only 0xfffe, which is -2, while 0x100 is true as
    // a bool although its low byte is zero. The last row passes a count of 2, so the words 2 and 9
    // are not read and c and d come out as 0.
    const row rows[] = {
        {{0x1234fffe, 0x1ff, 0x100, 0x80000001}, 4, -2, 0xff, 1, -0x7fffffff},
        {{0x00017fff, 0x7f, 0, 7}, 4, 0x7fff, 0x7f, 0, 7},
        {{0xffff8000, 0x80, 2, 9}, 2, -0x8000, 0x80, 0, 0},
    };
    for (const row& r : rows) {
        seen = {};
        EXPECT_EQ(bind::call<narrow>(r.words, r.count), 0u);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.a, r.a);
        EXPECT_EQ(seen.b, r.b);
        EXPECT_EQ(seen.c, r.c);
        EXPECT_EQ(seen.d, r.d);
    }
}

TEST(OneAdapter, TheAnswerIsTheResultAsA32BitWordOrTheFirstWord)
{
    const uint32_t w[] = {3, 99};
    // -3 is sign-extended from 16 to 32 bits, hence 0xfffffffd and not 0x0000fffd.
    EXPECT_EQ(bind::call<negative_half>(w, 2), 0xfffffffdu);
    EXPECT_EQ(bind::call<low_byte>(w, 2), 4u);
    // 0xff + 1 is 0x100, which the uint8_t result cuts to 0 before it is widened.
    const uint32_t big[] = {0xff};
    EXPECT_EQ(bind::call<low_byte>(big, 1), 0u);
    EXPECT_EQ((bind::call<negative_half, bind::no_scope, bind::answer::first_word>(w, 2)), 3u);
    EXPECT_EQ((bind::call<negative_half, bind::no_scope, bind::answer::first_word>(w, 0)), 0u);
}

// A scope's steps in order.
int order[8];
int steps = 0;
struct counted {
    int value = 40;
    counted() { order[steps++] = 1; }
    ~counted() { order[steps++] = 4; }
    const int* context() const { return &value; }
    void after() { order[steps++] = 3; }
};
uint32_t with_context(const int* lead, uint32_t word)
{
    order[steps++] = 2;
    // 13 makes the function leave by an exception, so the scope is unwound without a normal
    // return.
    if (word == 13)
        throw std::runtime_error("left through the quit point");
    return uint32_t(*lead) + word;
}

TEST(OneAdapter, AScopeRunsBeforeHandsItsContextFirstAndRunsAfterOnlyOnAReturn)
{
    steps = 0;
    const uint32_t w[] = {2};
    EXPECT_EQ((bind::call<with_context, counted>(w, 1)), 42u);
    ASSERT_EQ(steps, 4);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 3);
    EXPECT_EQ(order[3], 4);

    // The order is now 1, 2, 4: the destructor still runs, but after() is skipped.
    steps = 0;
    const uint32_t quit[] = {13};
    EXPECT_THROW((bind::call<with_context, counted>(quit, 1)), std::runtime_error);
    ASSERT_EQ(steps, 3);
    EXPECT_EQ(order[2], 4);
}

// A tuple context: its elements lead, in order.
struct two_leads {
    int a = 7;
    uint32_t b = 100;
    std::tuple<const int*, uint32_t> context() const { return {&a, b}; }
};
uint32_t after_two(const int* a, uint32_t b, int16_t word)
{
    return uint32_t(*a) * 1000 + b + uint32_t(word);
}

TEST(OneAdapter, ATupleContextsElementsLeadInOrder)
{
    // 0xfffe arrives as the int16_t -2, so the sum is 7 * 1000 + 100 - 2 = 7098. The second word
    // has no parameter to go to and changes nothing.
    const uint32_t w[] = {0xfffe, 5};
    EXPECT_EQ((bind::call<after_two, two_leads>(w, 2)), 7000u + 100 - 2);
}

// A context by reference: the function works on the scope's own record,
// which after() then sees.
struct held {
    int count = 1;
    int seen_after = 0;
    int& context() { return count; }
    void after() { seen_after = count; }
    // The scope object is gone once the call returns, so its finding is moved to a static that the
    // test can still read.
    ~held() { last_after = seen_after; }
    static inline int last_after = 0;
};
struct held_pair {
    int a = 1, b = 2;
    std::tuple<int&, int&> context() { return {a, b}; }
    void after() { last = a * 10 + b; }
    static inline int last = 0;
};
void bump(int& count, uint32_t by)
{
    count += int(by);
}
void swap_pair(int& a, int& b, uint32_t)
{
    std::swap(a, b);
}

TEST(OneAdapter, AContextByReferenceIsWorkedOnNotCopied)
{
    const uint32_t w[] = {4};
    bind::call<bump, held>(w, 1);
    EXPECT_EQ(held::last_after, 5);
    bind::call<swap_pair, held_pair>(w, 1);
    // The pair 1, 2 is swapped to 2, 1 before after() runs, giving 2 * 10 + 1 = 21; work on copies
    // would have left 12.
    EXPECT_EQ(held_pair::last, 21);
}

// The engine's scope: a frame of the asked size, its address in the callbacks
// record, given back when the function returns.
uint32_t outer_top = 0;
uint32_t frame_size(const rt_callbacks* cb, uint32_t a)
{
    // Frames grow downwards, so the old top minus the frame's address is the size taken, and
    // adding the word shows that it arrived too.
    return outer_top - cb->frame + a;
}

using EngineAdapter = kit::guest_process;

TEST_F(EngineAdapter, TheFrameIsTakenForTheCallAndGivenBack)
{
    // An outer frame is held throughout, so the top must return to this level and not merely to an
    // empty stack.
    const uint32_t frame = rt_frame_push(16);
    outer_top = rt_frame_top();
    const uint32_t w[] = {5};
    EXPECT_EQ(bind::gen<frame_size>(w, 1), 2048u + 5);
    EXPECT_EQ(rt_frame_top(), outer_top);
    EXPECT_EQ((bind::call<frame_size, bind::engine_frame<4096>>(w, 1)), 4096u + 5);
    EXPECT_EQ(rt_frame_top(), outer_top);
    // The function itself computes 2048 + 5, but this form answers with the first word, 5, and
    // must still give the frame back.
    EXPECT_EQ(bind::gen_first<frame_size>(w, 1), 5u);
    EXPECT_EQ(rt_frame_top(), outer_top);
    rt_frame_pop(16);
    (void)frame;
}

} // namespace
} // namespace adapter_test
