#include "bind/gameplay_bridge.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gp_run_test {
namespace {

// carsys_find_by_id takes an id, a byte it fills and a word it fills.
template <class... W>
constexpr bool compiles = requires(W... w) { gp_run(gf::carsys_find_by_id, w...); };
static_assert(compiles<int, gp_out, gp_out>);
static_assert(!compiles<int, gp_out>);
static_assert(!compiles<int, gp_out, gp_out, int>);

struct BufferCall : kit::guest_process {
    kit::call_log log;
    std::vector<uint32_t> seen;
    BufferCall()
    {
        rt_binds_clear();
        log.stand_in(gf::carsys_find_by_id, "find");
        log.answer = [this](const std::string&, const std::vector<uint32_t>& w) -> uint32_t {
            seen = {g_rd32(w[1]), g_rd32(w[2])};
            g_wr32(w[1], 0x11111111);
            g_wr32(w[2], 0x22222222);
            return 5;
        };
    }
};

// Host buffers pass through guest frames in their places among the words; an
// out-buffer comes back with what the callee wrote, an in-buffer does not.
TEST_F(BufferCall, BuffersTakeTheirWordsPlaceAndOnlyOutBuffersComeBack)
{
    uint32_t in = 0xaaaa, out = 0xbbbb;
    EXPECT_EQ(gp_run(gf::carsys_find_by_id, 9, gp_in{&in, 4}, gp_out{&out, 4}), 5u);
    EXPECT_EQ(seen, (std::vector<uint32_t>{0xaaaa, 0xbbbb}));
    EXPECT_EQ(in, 0xaaaau);
    EXPECT_EQ(out, 0x22222222u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("find(9,", 0), 0u) << log.lines[0];
    EXPECT_EQ(kit::call_words(log.lines[0]).size(), 3u);
}

} // namespace
} // namespace gp_run_test
