// Calls of game functions with the caller's own memory: it reaches the callee
// in a guest frame, and only what the callee changed comes back.
#include "game/net/net_xcall.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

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
    // One struct fixes the distance between the arrays: b starts 20 bytes after a, and the guest
    // copies must keep that.
    struct {
        uint32_t a[4];
        uint32_t between;
        uint32_t b[2];
    } locals = {{1, 2, 3, 4}, 0, {5, 6}};
    log.answer = [&](const std::string&, const std::vector<uint32_t>& w) {
        given = w;
        // These writes land in a[2] and b[0].
        g_wr32(w[1] + 8, 30);
        g_wr32(w[3], 50);
        // The callee leaves its copy of a[0] at 1, so copying everything back would undo this 100.
        locals.a[0] = 100; // changed by someone else meanwhile: kept
        return 7u;
    };
    EXPECT_EQ(xcall(CALLEE, {xw(9), xp(locals.a, sizeof locals.a), xw(8), xp(locals.b, sizeof locals.b)}), 7u);
    ASSERT_EQ(given.size(), 4u);
    EXPECT_EQ(given[0], 9u);
    EXPECT_EQ(given[2], 8u);
    EXPECT_EQ(given[3] - given[1], uint32_t(reinterpret_cast<char*>(locals.b) - reinterpret_cast<char*>(locals.a)));
    EXPECT_EQ(locals.a[0], 100u);
    EXPECT_EQ(locals.a[2], 30u);
    EXPECT_EQ(locals.b[0], 50u);
    EXPECT_EQ(locals.b[1], 6u);
}

TEST_F(Xcall, GuestMemoryGoesAsItsAddress)
{
    // The span points into guest memory, so xp passes on 0x600000 itself.
    std::span<uint8_t> s = g_span(0x600000, 16);
    xcall(CALLEE, {xp(s.data(), s.size()), xw(3)});
    EXPECT_EQ(given, (std::vector<uint32_t>{0x600000, 3}));
}

TEST_F(Xcall, HostMemoryTooFarApartStops)
{
    std::vector<uint8_t> big(70 * 1024);
    // Two 4-byte pieces 71676 bytes apart: the distance stops the call, not their size.
    EXPECT_EXIT(xcall(CALLEE, {xp(big.data(), 4), xp(big.data() + big.size() - 4, 4)}), testing::ExitedWithCode(4),
                "host locals too far apart");
}

} // namespace
