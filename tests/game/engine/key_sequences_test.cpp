#include "game/engine/key_sequences.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace key_sequences_test {
namespace {

using en_test::input_process;

constexpr uint32_t BUILD = 0x49de80, FEED = 0x49dfac;
constexpr uint32_t HANDLER = 0x41e000;
constexpr uint8_t A = 0x1e, B = 0x30, C = 0x2e, D = 0x20, Q = 0x10, W = 0x11, X = 0x2d, Y = 0x15, Z = 0x2c;

std::vector<uint32_t> fired;
uint64_t handler(const uint32_t* w, int n)
{
    fired.push_back(rt_arg(w, n, 0));
    return 0;
}

struct Sequences : input_process {
    void SetUp() override
    {
        fired.clear();
        ASSERT_NO_FATAL_FAILURE(start());
        rt_bind(HANDLER, handler, "test sequence handler");
    }
    uint32_t build(const std::vector<uint8_t>& list, uint32_t length = 0)
    {
        const uint32_t at = scratch.bytes(list.data(), list.size());
        return call(BUILD, {at, length ? length : uint32_t(list.size()), HANDLER});
    }
    // Feeds keys, each at its time in milliseconds.
    void type(const std::vector<std::pair<uint32_t, uint32_t>>& keys)
    {
        for (const auto& [key, ms] : keys) {
            en_test::clock_ms = ms;
            call(FEED, {key});
        }
    }
};

TEST_F(Sequences, ASequenceFiresOnlyWhenTypedQuicklyEnough)
{
    EXPECT_EQ(build({A, B, 0, 1, C, D, 0, 2, Q, 0, 3, W, X, Y, Z, 0, 4}), 4u);
    const uint32_t root = g_rd32(KS_ROOT);
    EXPECT_EQ(g_rd32(KS_CURSOR), root);
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> keys;
        std::vector<uint32_t> fired;
        int32_t average; // of the last sequence completed
    } cases[] = {
        // Four keys, the last 1996 ms after the first: 499 ms a key.
        {"in time", {{W, 1000}, {X, 1500}, {Y, 2000}, {Z, 2996}}, {4}, 499},
        {"too slow", {{W, 1000}, {X, 1500}, {Y, 2000}, {Z, 3000}}, {}, 500},
        // C breaks A's sequence and begins its own, timed from C.
        {"broken", {{A, 1000}, {C, 60000}, {D, 60100}}, {2}, 50},
        // A one-key sequence met by a breaking key fires with no time test.
        {"one key", {{A, 1000}, {Q, 90000}}, {3}, 50},
        // A code from 128 up breaks the sequence and begins none.
        {"high code", {{A, 1000}, {0x80 | B, 1001}, {B, 1002}}, {}, 50},
        // Only the key's low byte counts.
        {"low byte", {{0x100 | A, 1000}, {0x200 | B, 1001}}, {1}, 0},
    };
    for (const auto& c : cases) {
        fired.clear();
        type(c.keys);
        EXPECT_EQ(fired, c.fired) << c.name;
        EXPECT_EQ(g_rd32(KS_CURSOR), root) << c.name;
        EXPECT_EQ(int32_t(g_rd32(KS_AVERAGE)), c.average) << c.name;
    }
}

TEST_F(Sequences, NothingHappensBeforeTheTreeIsBuilt)
{
    type({{A, 1000}});
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(g_rd32(KS_START), 0u);
    EXPECT_EQ(g_rd32(KS_USED), 0u);
}

// The pool holds 255 nodes and ends where the tree's words begin: a list
// that needs more stops at the limit, and a second build with the pool full
// enters nothing. A code the tree cannot hold drops its sequence only.
TEST_F(Sequences, TheNodePoolAndTheCodesAreBounded)
{
    std::vector<uint8_t> list = {A, 0x90, B, 0, 7, C, 0, 8};
    EXPECT_EQ(build(list), 1u);
    type({{A, 1000}, {B, 1001}, {C, 1002}});
    EXPECT_EQ(fired, std::vector<uint32_t>({8}));

    list.clear();
    for (uint8_t a = 1; a < 128; a++)
        for (uint8_t b : {uint8_t(1), uint8_t(2), uint8_t(3)})
            list.insert(list.end(), {a, b, 0, 9});
    EXPECT_LT(build(list), 127u * 3);
    EXPECT_EQ(g_rd32(KS_USED), KS_MAX_NODES);
    EXPECT_EQ(g_rd32(KS_HANDLER), HANDLER); // the word behind the pool
    const uint32_t root = g_rd32(KS_ROOT);
    EXPECT_EQ(build({Q, 0, 3}), 0u);
    EXPECT_EQ(g_rd32(KS_ROOT), root);
    EXPECT_EQ(g_rd32(KS_USED), KS_MAX_NODES);
}

} // namespace
} // namespace key_sequences_test
