/*
 * Drives the animation step functions over hand-built byte records and compares the steps, delays
 * and triggers they leave with worked-out sequences. A test fills a node, passes it with an
 * anim_ctx that holds the random source, the trigger callback and their shared user pointer, then
 * reads the result from the node's bytes or the recorder. Random draws come from a seeded
 * generator or a constant, so a run repeats exactly. One fixture reaches the code through guest
 * addresses once the engine's rows are bound, and a sphere visibility test checks exact limits.
 */
#include "game/render/animation.h"

#include "game/render/models.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

void rt_bind_engine_anim();

namespace animation_test {
namespace {

// The state behind anim_ctx's user pointer. Both callbacks cast that pointer back to this type, so
// a context in which either of them runs must carry a recorder.
struct recorder {
    uint32_t seed = 1;
    std::vector<std::pair<uint32_t, uint32_t>> triggers;
};

uint32_t next_rand(void* user)
{
    recorder* r = static_cast<recorder*>(user);
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined. The result is 15
    // bits, 0 to 32767; seed 1 gives 16838 first.
    r->seed = r->seed * 1103515245u + 12345u;
    return (r->seed >> 16) & 0x7fff;
}

void on_trigger(void* user, uint32_t target, uint32_t action)
{
    static_cast<recorder*>(user)->triggers.emplace_back(target, action);
}

// The bytes start at zero, so the node stands on step 0 and both delay ranges are 0 to 0. With
// updates of one tick, such a node picks a step at every update.
struct node {
    uint8_t b[DA_LIST] = {};
    explicit node(uint8_t mode, uint8_t count, uint8_t first, uint8_t last)
    {
        b[DN_KIND] = DK_ANIM;
        b[DA_MODE] = mode;
        b[DA_COUNT] = count;
        b[DA_FIRST] = first;
        b[DA_LAST] = last;
        b[DA_DIR] = 1;
    }
    uint16_t delay() const
    {
        uint16_t v;
        memcpy(&v, b + DA_DELAY, 2);
        return v;
    }
};

// Each update passes one elapsed tick. The result holds the step after each update, not the
// starting one, and node and recorder keep their state, so a second call carries on where the
// first stopped.
std::vector<int> steps(node& n, recorder& r, int updates)
{
    const anim_ctx ctx{next_rand, on_trigger, &r, 1};
    std::vector<int> out;
    for (int i = 0; i < updates; i++) {
        en_anim_step(&ctx, n.b);
        out.push_back(n.b[DA_STEP]);
    }
    return out;
}

TEST(Anim, LoopAndPingPongFollowTheirCycles)
{
    struct cycle_case {
        uint8_t mode, first, last;
        std::vector<int> want;
    };
    // The first row enters its range at 1 from step 0 and then wraps from 3 to 1, not to 0. The
    // ping-pong row turns at both ends without repeating them: 2 3 2, then 1 0 1.
    const cycle_case cases[] = {
        {0, 1, 3, {1, 2, 3, 1, 2, 3, 1}},
        {0, 0, 2, {1, 2, 0, 1, 2, 0}},
        {1, 0, 3, {1, 2, 3, 2, 1, 0, 1}},
    };
    for (const cycle_case& c : cases) {
        node n(c.mode, 4, c.first, c.last);
        recorder r;
        EXPECT_EQ(steps(n, r, int(c.want.size())), c.want) << int(c.mode) << " " << int(c.first);
    }
}

TEST(Anim, DelaysComeFromTheirRangesAndHoldTheStep)
{
    node n(0, 4, 1, 3);
    n.b[DA_DELAY_MIN] = 2; // steps other than 0: exactly two ticks, a range of one
    n.b[DA_DELAY_MAX] = 3;
    recorder r;
    // The first update leaves step 0 and picks the delay of the others: 2.
    EXPECT_EQ(steps(n, r, 1), std::vector<int>{1});
    EXPECT_EQ(n.delay(), 2);
    // A step lasts until its elapsed ticks pass the delay: three updates of one tick.
    EXPECT_EQ(steps(n, r, 6), (std::vector<int>{1, 1, 2, 2, 2, 3}));
}

// Gives the same number for every draw, so one value settles both the step and the delay of an
// update.
uint32_t fixed_rand(void* user)
{
    return *static_cast<const uint32_t*>(user);
}

// A delay is min + r mod (max - min + 1), from the range of steps other than 0
// when the update leaves the node on such a step, else from the step-0 range.
TEST(Anim, EachDelayComesFromTheRangeOfTheStepTheUpdateLeaves)
{
    struct delay_case {
        const char* what;
        uint8_t mode, count, first, last, step;
        uint32_t r;
        int step_after;
        uint16_t delay;
    };
    // From 20 to 30 the modulus is 11: r 5 gives 20 + 5 = 25. With r 11 the rest is 0, giving 70,
    // where a modulus of 10 would give 71. In the last row the step is 11 mod 3 = 2. The ranges do
    // not overlap, so a delay shows which one was used.
    const delay_case cases[] = {
        {"loop leaving step 0", 0, 3, 0, 2, 0, 5, 1, 25},
        {"loop wrapping to step 0", 0, 3, 0, 2, 2, 11, 0, 70},
        {"random to step 0", 2, 2, 0, 1, 0, 11, 0, 70},
        {"random to step 2", 2, 4, 0, 3, 0, 11, 2, 20},
    };
    for (const delay_case& c : cases) {
        node n(c.mode, c.count, c.first, c.last);
        n.b[DA_STEP] = c.step;
        n.b[DA_DELAY_MIN] = 20;
        n.b[DA_DELAY_MAX] = 30;
        n.b[DA_DELAY0_MIN] = 70;
        n.b[DA_DELAY0_MAX] = 80;
        uint32_t r = c.r;
        const anim_ctx ctx{fixed_rand, on_trigger, &r, 1};
        en_anim_step(&ctx, n.b);
        EXPECT_EQ(n.b[DA_STEP], c.step_after) << c.what;
        EXPECT_EQ(n.delay(), c.delay) << c.what;
    }
}

TEST(Anim, RandomAndWeightedPickTheirSteps)
{
    std::map<int, int> random_seen, weighted_seen;
    node rnd(2, 4, 0, 3);
    node wtd(3, 4, 0, 3);
    // Both nodes draw in turn from this one generator, and its fixed seed gives the same counts in
    // every run.
    recorder r;
    for (int i = 0; i < 600; i++) {
        random_seen[steps(rnd, r, 1)[0]]++;
        weighted_seen[steps(wtd, r, 1)[0]]++;
    }
    EXPECT_EQ(random_seen.size(), 3u);
    EXPECT_EQ(random_seen.count(3), 0u); // the last step never comes
    EXPECT_EQ(weighted_seen.count(0), 0u);
    // Weights 3 : 2 : 1.
    EXPECT_NEAR(weighted_seen[1] / 600.0, 0.5, 0.07);
    EXPECT_NEAR(weighted_seen[2] / 600.0, 1 / 3.0, 0.07);
    EXPECT_NEAR(weighted_seen[3] / 600.0, 1 / 6.0, 0.07);
    // A fixed seed gives a fixed sequence.
    node again(2, 4, 0, 3);
    recorder r1, r2;
    node twice(2, 4, 0, 3);
    EXPECT_EQ(steps(again, r1, 8), steps(twice, r2, 8));
}

TEST(Anim, RandomModeWithOneStepStaysOnStepZero)
{
    node n(2, 1, 0, 0);
    recorder r;
    EXPECT_EQ(steps(n, r, 3), (std::vector<int>{0, 0, 0}));
}

TEST(Anim, StepSwitchesAreSetInRangeAndFireTheirTrigger)
{
    uint8_t s[DS_LIST] = {};
    s[DN_KIND] = DK_STEP;
    s[DS_COUNT] = 3;
    s[DS_ACTION] = 7;
    s[DS_TRIGGER_STEP] = 2;
    const uint32_t target = 0x1234;
    memcpy(s + DS_TARGET, &target, 4);
    recorder r;
    const anim_ctx ctx{next_rand, on_trigger, &r, 1};
    // The refused step must fire nothing either: the single trigger found at the end comes from
    // the second call, whose step is the trigger step.
    en_anim_set_step(&ctx, s, 3); // not below the count
    EXPECT_EQ(s[DS_STEP], 0);
    en_anim_set_step(&ctx, s, 2);
    EXPECT_EQ(s[DS_STEP], 2);
    EXPECT_EQ(r.triggers, (std::vector<std::pair<uint32_t, uint32_t>>{{target, 7}}));
}

// The rows in guest memory: the delay's second word picks the range (any
// nonzero word the range of the other steps), and a step switch at address 0
// is no node.
using AnimRows = kit::guest_process;

TEST_F(AnimRows, TheDelayFlagAndTheStepSwitchTakeTheGamesWords)
{
    bind({rt_bind_engine_anim});
    kit::call_log log;
    kit::stand_in_anyway(log, {0x4899c2}); // crt_rand: 0
    constexpr uint32_t NODE = 0x1100000, SWITCH = 0x1100100;
    g_wr8(NODE + DN_KIND, DK_ANIM);
    // Each range holds a single value, so the delay shows the range whatever the draw.
    g_wr16(NODE + DA_DELAY_MIN, 5);
    g_wr16(NODE + DA_DELAY_MAX, 5);
    g_wr16(NODE + DA_DELAY0_MIN, 9);
    g_wr16(NODE + DA_DELAY0_MAX, 9);
    // Flag 0 stands between the nonzero ones so that the delay has to change from 5 to 9 and back;
    // otherwise a call that wrote nothing for flag 2 would pass.
    for (const auto& [flag, delay] : {std::pair<uint32_t, uint16_t>{1, 5}, {0, 9}, {2, 5}}) {
        const uint32_t w[2] = {NODE, flag};
        rt_call(0x4a0c1c, w, 2);
        EXPECT_EQ(g_rd16(NODE + DA_DELAY), delay) << flag;
    }
    // Address 0 gets the same valid record as the switch, so that the step left at 0 there is due
    // to the address and not to the count.
    for (const uint32_t at : {SWITCH, 0u}) {
        g_wr8(at + DN_KIND, DK_STEP);
        g_wr8(at + DS_COUNT, 3);
    }
    const uint32_t set[2] = {SWITCH, 2};
    rt_call(0x4a0c94, set, 2);
    EXPECT_EQ(g_rd8(SWITCH + DS_STEP), 2);
    const uint32_t none[2] = {0, 2};
    rt_call(0x4a0c94, none, 2);
    EXPECT_EQ(g_rd8(DS_STEP), 0) << "address 0 names no node";
}

TEST(Sphere, ASphereExactlyItsRadiusBehindAPlaneIsVisible)
{
    // Columns are planes: the first matrix's x plane, the second's x and far (z) planes.
    const kx5_matrix side{{4096, 0, 0, 0, 0, 0, 0, 0, 0}};
    const kx5_matrix planes{{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}};
    const kx5_vector offset{{0, 0, 0}};
    const sphere_flags flags{0, 10};
    struct sphere_case {
        int32_t x, z, shift;
        int visible;
    };
    // The x plane's limit is the radius, 50. The far plane adds the second flag field shifted
    // left: 50 + 10 = 60, 50 + (10 << 1) = 70, 50 + (10 << 2) = 90. A shift of 33 gives the same
    // limit as 1.
    for (const sphere_case c : {sphere_case{-50, 0, 0, 1}, {-51, 0, 0, 0}, {0, -60, 0, 1}, {0, -61, 0, 0},
                                {0, -90, 2, 1}, {0, -91, 2, 0}, {0, -70, 1, 1}, {0, -71, 1, 0},
                                {0, -70, 33, 1}, {0, -71, 33, 0}}) {
        const kx5_vector centre{{c.x, 0, c.z}};
        EXPECT_EQ(en_sphere_visible(&flags, &centre, 50, &offset, &side, &planes, uint8_t(c.shift)), c.visible)
            << c.x << " " << c.z << " " << c.shift;
    }
    // A nonzero first field overrides the planes.
    const sphere_flags always{1, 0};
    const kx5_vector away{{-100000, 0, 0}};
    EXPECT_EQ(en_sphere_visible(&always, &away, 1, &offset, &side, &planes, 0), 1);
}

} // namespace
} // namespace animation_test
