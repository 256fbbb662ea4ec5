// Calls of game functions with the caller's own memory: it reaches the callee
// in a guest frame, and only what the callee changed comes back.
#include "game/net/host_memory_calls.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

namespace host_memory_calls_test {
namespace {

constexpr uint32_t CALLEE = 0x4a0000;

struct Xcall : kit::guest_process {
    kit::call_log log;
    std::vector<uint32_t> given;
    void SetUp() override
    {
        log.stand_in(CALLEE, "callee");
        log.answer = [this](const std::string&, const std::vector<uint32_t>& w) {
            given = w;
            return 7u;
        };
    }
};

TEST_F(Xcall, HostMemoryReachesTheCalleeAndOnlyChangedBytesComeBack)
{
    // The word between keeps a and b from touching: b starts 20 bytes after a, and the callee's
    // two pointers must be just as far apart.
    struct {
        uint32_t a[4];
        uint32_t between;
        uint32_t b[2];
    } locals = {{1, 2, 3, 4}, 0, {5, 6}};
    log.answer = [&](const std::string&, const std::vector<uint32_t>& w) {
        given = w;
        // These go through the guest addresses of a[2] and b[0]. The writes to locals below hit
        // host memory while the call still runs; copying both arrays back whole would undo them,
        // turning a[0] from 100 into 1 again.
        g_wr32(w[1] + 8, 30);
        g_wr32(w[3], 50);
        locals.a[0] = 100; // changed by someone else meanwhile: kept
        locals.a[1] = 200;
        locals.b[1] = 60;
        return 7u;
    };
    EXPECT_EQ(xcall(CALLEE, {xw(9), xp(locals.a, sizeof locals.a), xw(8), xp(locals.b, sizeof locals.b)}), 7u);
    ASSERT_EQ(given.size(), 4u);
    EXPECT_EQ(given[0], 9u);
    EXPECT_EQ(given[2], 8u);
    EXPECT_EQ(given[3] - given[1], uint32_t(reinterpret_cast<char*>(locals.b) - reinterpret_cast<char*>(locals.a)));
    EXPECT_EQ(locals.a[0], 100u);
    EXPECT_EQ(locals.a[1], 200u);
    EXPECT_EQ(locals.a[2], 30u);
    EXPECT_EQ(locals.b[0], 50u);
    EXPECT_EQ(locals.b[1], 60u);
}

TEST_F(Xcall, GuestMemoryGoesAsItsAddress)
{
    // This host pointer already lies in guest memory, so the callee must get 0x600000 itself and
    // not the address of a copy.
    std::span<uint8_t> s = g_span(0x600000, 16);
    xcall(CALLEE, {xp(s.data(), s.size()), xw(3)});
    EXPECT_EQ(given, (std::vector<uint32_t>{0x600000, 3}));
}

TEST_F(Xcall, HostMemoryTooFarApartStops)
{
    std::vector<uint8_t> big(70 * 1024);
    // The buffer has 71680 bytes, so the two blocks span more than 65536. EXPECT_EXIT runs the
    // call in a child process, so the test goes on after the exit.
    EXPECT_EXIT(xcall(CALLEE, {xp(big.data(), 4), xp(big.data() + big.size() - 4, 4)}), testing::ExitedWithCode(4),
                "host locals too far apart");
    // 64 KB from the first byte to the end of the last is still near enough.
    EXPECT_EQ(xcall(CALLEE, {xp(big.data(), 4), xp(big.data() + 65536 - 4, 4)}), 7u);
    EXPECT_EXIT(xcall(CALLEE, {xp(big.data(), 4), xp(big.data() + 65537 - 4, 4)}), testing::ExitedWithCode(4),
                "host locals too far apart");
}

TEST_F(Xcall, TheScreensBridgeDropsTheAdaptersFourWordsOfAWin32Call)
{
    mkgame::pe_builder pe;
    pe.section(".text", 0x401000, 0x1000);
    pe.imports("USER32.dll", 0x4c0000, {{"MessageBoxA"}});
    ASSERT_NO_FATAL_FAILURE(load(pe));
    const uint32_t slot = rt_import_slot("MessageBoxA");
    ASSERT_NE(slot, 0u);
    // A log of its own keeps the import's words in got, apart from the game function's in given.
    kit::call_log win;
    win.stand_in(slot, "win");
    std::vector<uint32_t> got;
    win.answer = [&](const std::string&, const std::vector<uint32_t>& w) {
        got = w;
        return 5u;
    };
    EXPECT_EQ(u_call(slot, {xw(1), xw(2), xw(3), xw(4), xw(5), xw(6)}), 5u);
    EXPECT_EQ(got, (std::vector<uint32_t>{5, 6}));
    // With only two words nothing is left after the drop. got is assigned anew at each call, so
    // being empty shows that {5, 6} was replaced.
    EXPECT_EQ(u_call(slot, {xw(1), xw(2)}), 5u);
    EXPECT_TRUE(got.empty());
    // A game function takes every word, sixteen at most.
    EXPECT_EQ(u_call(CALLEE, {xw(1), xw(2), xw(3), xw(4), xw(5), xw(6), xw(7), xw(8), xw(9), xw(10), xw(11),
                              xw(12), xw(13), xw(14), xw(15), xw(16)}),
              7u);
    EXPECT_EQ(given.size(), 16u);
    EXPECT_EQ(given.back(), 16u);
    EXPECT_EXIT(u_call(CALLEE, {xw(1), xw(2), xw(3), xw(4), xw(5), xw(6), xw(7), xw(8), xw(9), xw(10), xw(11),
                                xw(12), xw(13), xw(14), xw(15), xw(16), xw(17)}),
                testing::ExitedWithCode(4), "too many arguments");
}

} // namespace
} // namespace host_memory_calls_test
