#include "game/cars/record_fields.h"
#include "game/cars/spawn.h"
#include "game/combat/route_nodes.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_pts();

namespace route_nodes_test {
namespace {

constexpr uint32_t LOAD_DEN = 0x43c8f8, LOAD_SWAMP = 0x43c9dc, LOAD_HKONG = 0x43c634, SECTIONS_ICE = 0x43c0ec,
                   CLEAR_USED = 0x43bd60, SCRATCH = 0x1200000;

// The loaders through their guest entries, with the engine's path and load
// calls answered from a file of the test's bytes.
struct StartPoints : kit::guest_process {
    kit::call_log log;
    std::vector<uint8_t> file;
    std::string path_asked;
    StartPoints()
    {
        bind({rt_bind_combat_pts});
        log.stand_in(0x499408, "en7_file_build_path");
        log.stand_in(0x498d18, "en4_file_load");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "en7_file_build_path") {
                g_strput(w[0], ("data/" + g_str(w[1], 64)).c_str(), 300);
                return 0;
            }
            path_asked = g_str(w[1], 300);
            return uint32_t(g_write(w[0], file.data(), file.size()));
        };
        g_put32(PTS_SCRATCH_WORD, SCRATCH);
    }
    void call(uint32_t address) { rt_call(address, nullptr, 0); }
    int16_t start(int k) const { return int16_t(g_rd16(SPAWN_TABLE + 2 * uint32_t(k))); }
    uint32_t node(int n) const { return ROUTE_NODES + ROUTE_NODE_SIZE * uint32_t(n); }
};

std::vector<uint8_t> node_bytes(int32_t x, std::vector<int16_t> links, int8_t count)
{
    std::vector<uint8_t> b(24, 0);
    memcpy(b.data(), &x, 4);
    for (size_t k = 0; k < links.size() && k < 4; k++)
        memcpy(b.data() + 10 + 2 * k, &links[k], 2);
    for (int k = 0; k < 4; k++)
        b[18 + k] = uint8_t(10 + k); // speed classes follow their links
    b[22] = uint8_t(count);
    return b;
}

TEST_F(StartPoints, AShortListAfterALongOneKeepsTheOldTailBeyondItsCount)
{
    call(LOAD_DEN);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + spawn_table::COUNT), 15);
    EXPECT_EQ(path_asked, "data/TERRAIN\\DEN.PTS");
    g_put8(SPAWN_TABLE + spawn_table::TAKEN + 3, 1);
    call(LOAD_SWAMP);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + spawn_table::COUNT), 8);
    EXPECT_EQ(g_rd32(ROUTE_NODE_COUNT), 8u);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(start(k), k);
    const int den[] = {27, 30, 34, 43, 45, 46, 47};
    for (int k = 8; k < 15; k++)
        EXPECT_EQ(start(k), den[k - 8]) << k;
    EXPECT_EQ(g_rd8(SPAWN_TABLE + spawn_table::TAKEN + 3), 0);
    // The refill brings ICE's fifteen back in falling node order; clearing keeps them.
    call(SECTIONS_ICE);
    EXPECT_EQ(start(0), 65);
    EXPECT_EQ(start(14), 8);
    g_put8(SPAWN_TABLE + spawn_table::TAKEN + 14, 1);
    call(CLEAR_USED);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + spawn_table::TAKEN + 14), 0);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + spawn_table::COUNT), 15);
}

TEST_F(StartPoints, OnlyWhatWasReadIsCopiedAndTheRestIsZero)
{
    g_fill(SCRATCH, 0x77, PTS_NODES_BYTES); // an earlier file's bytes in the buffer
    file = node_bytes(1234, {1}, 1);
    testing::internal::CaptureStderr();
    call(LOAD_SWAMP);
    call(LOAD_SWAMP);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_s32(node(0)), 1234);
    EXPECT_EQ(g_rd8(node(0) + route_node::LINK_COUNT), 1);
    EXPECT_EQ(kit::guest_bytes(node(1), PTS_NODES_BYTES - 24), std::string(PTS_NODES_BYTES - 24, '\0'));
    // Said once, naming the file.
    EXPECT_NE(said.find("TERRAIN\\SWAMP.PTS"), std::string::npos);
    EXPECT_EQ(said.find("SWAMP", said.find("SWAMP") + 5), std::string::npos);
    // A longer file is cut at 140 nodes.
    file.assign(PTS_NODES_BYTES + 100, 0x01);
    call(LOAD_HKONG);
    EXPECT_EQ(g_rd32(ROUTE_NODE_COUNT), 140u);
    EXPECT_EQ(g_rd8(ROUTE_NODES + PTS_NODES_BYTES), 0);
}

TEST_F(StartPoints, LinksAreCutToFourAndToTheArenasNodes)
{
    struct row {
        std::vector<int16_t> links;
        int8_t count;
        std::vector<int16_t> kept;
    };
    // SWAMP has 8 nodes.
    const std::vector<row> rows = {
        {{1, 2, 3, 4}, 4, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, 9, {1, 2, 3, 4}},
        {{8, 3, -1, 7}, 4, {3, 7}},
        {{5, 6}, -3, {}},
        {{139, 2}, 2, {2}},
    };
    for (const row& r : rows) {
        file = node_bytes(0, r.links, r.count);
        call(LOAD_SWAMP);
        ASSERT_EQ(g_rd8(node(0) + route_node::LINK_COUNT), r.kept.size()) << int(r.count);
        for (size_t k = 0; k < r.kept.size(); k++)
            EXPECT_EQ(int16_t(g_rd16(node(0) + route_node::LINKS + 2 * uint32_t(k))), r.kept[k]) << k;
    }
    // A kept link keeps its own speed class.
    file = node_bytes(0, {8, 3}, 2);
    call(LOAD_SWAMP);
    EXPECT_EQ(g_rd8(node(0) + route_node::SPEEDS), 11);
}

TEST_F(StartPoints, AnIndexPastTheTableChangesNothing)
{
    const pts_load_ctx ctx = {ROUTE_NODE_COUNT, SPAWN_TABLE, ROUTE_NODES, SCRATCH, nullptr, nullptr, nullptr};
    g_put32(ROUTE_NODE_COUNT, 77);
    EXPECT_EQ(cb_pts_load(11, &ctx), -1);
    EXPECT_EQ(cb_pts_load(-1, &ctx), -1);
    EXPECT_EQ(cb_pts_sections_setup(11, &ctx), -1);
    EXPECT_EQ(g_rd32(ROUTE_NODE_COUNT), 77u);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + spawn_table::COUNT), 0);
}

} // namespace
} // namespace route_nodes_test
