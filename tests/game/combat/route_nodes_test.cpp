#include "game/cars/car.h"
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
#include "game/cars/spawn.h"
#include "game/combat/route_nodes.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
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
    std::string built; // the whole path the engine builds, instead of "data/" and the name
    std::vector<uint32_t> kinds; // the data kinds the paths are built for
    StartPoints()
    {
        bind({rt_bind_combat_pts});
        log.stand_in(0x499408, "en7_file_build_path");
        log.stand_in(0x498d18, "en4_file_load");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "en7_file_build_path") {
                g_strput(w[0], (built.empty() ? "data/" + g_str(w[1], 64) : built).c_str(), 300);
                kinds.push_back(w[2]);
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

// The route nodes, the start points and their records, pinned whole.
TEST(RouteNodeLayout, TheNodesAndStartPointsWhole)
{
    const route_node_record node{0x1000};
    const spawn_table_record spawn{0x2000};
    const std::pair<int64_t, int64_t> fields[] = {
        {ROUTE_NODE_COUNT, 0x4fe1b0}, {SPAWN_TABLE, 0x4fe1b4}, {ROUTE_NODES, 0x4fe1e4}, {ROUTE_NODE_SIZE, 24},
        {ROUTE_NODES_MAX, 140}, {PTS_NODES_BYTES, 3360}, {PTS_PRESETS, 11}, {PTS_SCRATCH_WORD, 0xa3a5c8},
        {node.x().address(), 0x1000}, {node.y().address(), 0x1004}, {node.floor_height().address(), 0x1008},
        {node.links().address(), 0x100a}, {node.link_speeds().address(), 0x1012},
        {node.link_count().address(), 0x1016}, {node.zone().address(), 0x1017}, {route_node_record::size, 24},
        {spawn.nodes().address(), 0x2000}, {spawn.taken().address(), 0x2000 + 30},
        {spawn.count().address(), 0x2000 + 45}, {spawn_table_record::size, 46},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(StartPoints, AShortListAfterALongOneKeepsTheOldTailBeyondItsCount)
{
    call(LOAD_DEN);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 45), 15);
    EXPECT_EQ(path_asked, "data/TERRAIN\\DEN.PTS");
    g_put8(SPAWN_TABLE + 30 + 3, 1);
    call(LOAD_SWAMP);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 45), 8);
    EXPECT_EQ(g_rd32(ROUTE_NODE_COUNT), 8u);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(start(k), k);
    const int den[] = {27, 30, 34, 43, 45, 46, 47};
    for (int k = 8; k < 15; k++)
        EXPECT_EQ(start(k), den[k - 8]) << k;
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 30 + 3), 0);
    // The refill brings ICE's fifteen back in falling node order; clearing keeps them.
    call(SECTIONS_ICE);
    EXPECT_EQ(start(0), 65);
    EXPECT_EQ(start(14), 8);
    g_put8(SPAWN_TABLE + 30 + 14, 1);
    call(CLEAR_USED);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 30 + 14), 0);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 45), 15);
}

// Every loader's file, node count and start points, the preset table whole.
TEST_F(StartPoints, EachLoaderTakesItsArenasFileNodeCountAndStartPoints)
{
    const struct {
        uint32_t loader;
        const char* file;
        uint32_t nodes;
        std::vector<int16_t> starts;
    } arenas[] = {
        {0x43be70, "TERRAIN\\FWY.PTS", 79, {6, 10, 15, 21, 24, 28, 39, 50, 55, 64}},
        {0x43bffc, "TERRAIN\\DISH.PTS", 33, {5, 6, 7, 12, 17, 19, 21, 23, 25, 27}},
        {0x43c1c4, "TERRAIN\\ICE.PTS", 79, {65, 63, 61, 59, 57, 54, 52, 51, 49, 40, 36, 31, 19, 14, 8}},
        {0x43c2d0, "TERRAIN\\LAVA.PTS", 94, {2, 4, 6, 9, 11, 14, 37, 44, 55, 57, 82}},
        {0x43c470, "TERRAIN\\PARIS.PTS", 118, {0, 13, 15, 31, 36, 44, 58, 62, 72, 91, 96}},
        {0x43c634, "TERRAIN\\HKONG.PTS", 140, {2, 4, 9, 11, 14, 20, 22, 28, 36, 49, 53, 13, 23, 48}},
        {0x43c734, "TERRAIN\\ROOF.PTS", 101, {1, 17, 27, 37, 45, 55, 63, 67, 72, 78}},
        {0x43c8f8, "TERRAIN\\DEN.PTS", 58, {0, 2, 13, 15, 17, 19, 21, 25, 27, 30, 34, 43, 45, 46, 47}},
        {0x43c9dc, "TERRAIN\\SWAMP.PTS", 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0x43cb48, "TERRAIN\\CYB.PTS", 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0x43ccc0, "TERRAIN\\SROOF.PTS", 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& a : arenas) {
        SCOPED_TRACE(a.file);
        // An earlier arena's fifteen points show which ones the load leaves.
        for (uint32_t k = 0; k < 15; k++)
            g_put16(0x4fe1b4 + 2 * k, uint16_t(-1));
        kinds.clear();
        call(a.loader);
        EXPECT_EQ(path_asked, std::string("data/") + a.file);
        EXPECT_EQ(kinds, std::vector<uint32_t>{2}); // the game's data folder
        EXPECT_EQ(g_rd32(0x4fe1b0), a.nodes);
        EXPECT_EQ(g_rd8(0x4fe1b4 + 45), a.starts.size());
        for (size_t k = 0; k < 15; k++)
            EXPECT_EQ(start(int(k)), k < a.starts.size() ? a.starts[k] : -1) << k;
    }
}

// A path that fills the engine's 300 bytes reaches the load with all its 299
// characters.
TEST_F(StartPoints, AFullPathReachesTheLoadWhole)
{
    built = std::string(291, 'd') + "\\DEN.PTS";
    call(LOAD_DEN);
    EXPECT_EQ(path_asked, built);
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
    EXPECT_EQ(g_rd8(node(0) + 22), 1);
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
        ASSERT_EQ(g_rd8(node(0) + 22), r.kept.size()) << int(r.count);
        for (size_t k = 0; k < r.kept.size(); k++)
            EXPECT_EQ(int16_t(g_rd16(node(0) + 10 + 2 * uint32_t(k))), r.kept[k]) << k;
    }
    // A kept link keeps its own speed class.
    file = node_bytes(0, {8, 3}, 2);
    call(LOAD_SWAMP);
    EXPECT_EQ(g_rd8(node(0) + 18), 11);
}

// A count past four never reads a fifth link out of the speed classes, even
// when those bytes would name a node of the arena.
TEST_F(StartPoints, AFifthLinkIsNeverTaken)
{
    file = node_bytes(0, {1, 2, 3, 4}, 5);
    file[18] = 2; // the bytes after the fourth link read as node 2
    file[19] = 0;
    call(LOAD_SWAMP);
    EXPECT_EQ(g_rd8(node(0) + 22), 4);
}

TEST_F(StartPoints, AKnownArenaReportsSuccess)
{
    const pts_load_ctx ctx = {ROUTE_NODE_COUNT, SPAWN_TABLE, ROUTE_NODES, SCRATCH, nullptr, nullptr, nullptr};
    testing::internal::CaptureStderr(); // nothing to read: the nodes are zeros, and that is said
    EXPECT_EQ(cb_pts_load(8, &ctx), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_rd32(ROUTE_NODE_COUNT), 8u); // SWAMP's eight
    EXPECT_EQ(cb_pts_sections_setup(2, &ctx), 0);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 45), 15); // ICE's fifteen
    EXPECT_EQ(cb_pts_sections_setup(10, &ctx), 0);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 45), 9); // SROOF's nine
}

TEST_F(StartPoints, AnIndexPastTheTableChangesNothing)
{
    const pts_load_ctx ctx = {ROUTE_NODE_COUNT, SPAWN_TABLE, ROUTE_NODES, SCRATCH, nullptr, nullptr, nullptr};
    g_put32(ROUTE_NODE_COUNT, 77);
    EXPECT_EQ(cb_pts_load(11, &ctx), -1);
    EXPECT_EQ(cb_pts_load(-1, &ctx), -1);
    EXPECT_EQ(cb_pts_sections_setup(11, &ctx), -1);
    EXPECT_EQ(g_rd32(ROUTE_NODE_COUNT), 77u);
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 45), 0);
}

} // namespace
} // namespace route_nodes_test
