#include "bind/rolling_weapon_call.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace rolling_weapon_call_test {
namespace {

struct RollerCall : kit::guest_process {
    kit::call_log log;
    std::vector<int32_t> seen;
    RollerCall()
    {
        rt_binds_clear();
        log.stand_in(0x421800, "knock_back");
        log.stand_in(0x48b5a0, "normalize");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // The buffer's guest address arrives as knock_back's third word but as normalize's
            // second.
            const uint32_t at = name == "knock_back" ? w[2] : w[1];
            for (uint32_t k = 0; k < 3; k++) {
                seen.push_back(int32_t(g_rd32(at + 4 * k)));
                g_wr32(at + 4 * k, 100 + k);
            }
            return 7;
        };
    }
};

TEST_F(RollerCall, ABufferGoesToItsCalleesSlotAndComesBack)
{
    for (const auto& [function, slot] : {std::pair{0x421800u, 2}, std::pair{0x48b5a0u, 1}}) {
        seen.clear();
        int32_t v[3] = {-1, 2, -3};
        const uint32_t w[4] = {11, 22, 33, 44};
        EXPECT_EQ(ro_call(nullptr, function, 4, w, v, 12, 0), 7u);
        EXPECT_EQ(seen, (std::vector<int32_t>{-1, 2, -3}));
        EXPECT_EQ(v[0], 100);
        EXPECT_EQ(v[2], 102);
        ASSERT_EQ(log.lines.size(), 1u);
        // The log prints words in hexadecimal, so 11 and 22 read b and 16; the match ends before
        // the buffer's address, which the test does not fix.
        EXPECT_EQ(log.lines[0].find(slot == 2 ? "knock_back(b,16," : "normalize(b,"), 0u) << log.lines[0];
        // The next callee must again find exactly one line.
        log.lines.clear();
    }
}

TEST_F(RollerCall, ABufferForAnUnlistedCalleeStops)
{
    int32_t v[3] = {};
    const uint32_t w[2] = {1, 2};
    EXPECT_EXIT(ro_call(nullptr, 0x4899c2, 2, w, v, 12, 1), testing::ExitedWithCode(4),
                "kx5: stop: roller: local argument for 0x004899c2");
    // Without a buffer any callee is called with its words.
    EXPECT_EQ(ro_call(nullptr, 0x48b5a0, 2, w, nullptr, 0, 0), 7u);
    EXPECT_EQ(log.lines, std::vector<std::string>{"normalize(1,2)"});
}

} // namespace
} // namespace rolling_weapon_call_test
