// The synthetic game's arenas with their files damaged as a player's copy may
// have them: cut short, naming zones and route nodes that do not exist, or
// holding more tiles, zones and nodes than the presets and the game's tables
// allow; and KX5.EXE's warp and collapse set-ups storing a fourth warp or a
// thirty-sixth section. The loaders run at their guest entries, then the
// zone readers that write (the section disable, the zone edits, the area's
// node removal) over what they loaded, for zones that exist and zones that do
// not: a damaged file is named once or kept inside the game's tables, damaged
// code stops the program, and no guest byte outside the tables changes (the
// frames are the red zones').
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/game.h"
#include "mkgame/game_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

void rt_bind_world();
void rt_bind_combat_pts();
void rt_bind_gameplay();
void rt_bind_game_carsys();
void rt_bind_physics();
void rt_bind_combat_cb2();

namespace arena_bad_input_test {
namespace {

// The game's arena tables: tile and zone counts, the tiles, the zone block,
// the preset zone count, the node count, the start points and the nodes.
constexpr uint32_t TILE_COUNT = 0x4fb174, TILES = 0x4fb17c, GRP = 0x4fca18;
constexpr uint32_t ZONE_COUNT = 0x4fe1ac, NODE_COUNT = 0x4fe1b0, NODES = 0x4fe1e4, TABLES_END = 0x4fe1e4 + 3360;
constexpr uint32_t SCRATCH = 0x1200000, SCRATCH_WORD = 0xa3a5c8;
constexpr uint32_t GRP_COUNT_BYTE = GRP + 6032, GRP_FIRST_TILE = GRP + 5962, GRP_LAST_TILE = GRP + 5997;

// A level's loader entries (PTS, GRP, RMP) and its arena's stem.
struct level_entries {
    const char* stem;
    uint32_t pts, grp, rmp;
};
const std::map<int, level_entries> LEVELS = {
    {2, {"DISH", 0x43bffc, 0x43b9a0, 0x43b528}},   {3, {"PARIS", 0x43c470, 0x43bac0, 0x43b660}},
    {4, {"LAVA", 0x43c2d0, 0x43ba60, 0x43b5f8}},   {5, {"ROOF", 0x43c734, 0x43bb80, 0x43b730}},
    {6, {"ICE", 0x43c1c4, 0x43ba00, 0x43b590}},    {7, {"DEN", 0x43c8f8, 0x43bbe0, 0x43b798}},
    {8, {"HKONG", 0x43c634, 0x43bb20, 0x43b6c8}},  {10, {"SWAMP", 0x43c9dc, 0x43bc40, 0x43b800}},
    {11, {"CYB", 0x43cb48, 0x43bc9c, 0x43b868}},   {12, {"SROOF", 0x43ccc0, 0x43bcf8, 0x43b8d0}},
};

using mkgame_test::folder;

void put16(std::vector<uint8_t>& b, size_t at, int16_t v) { memcpy(b.data() + at, &v, 2); }
int16_t node_link(int n, int k) { return int16_t(g_rd16(NODES + 24 * uint32_t(n) + 10 + 2 * uint32_t(k))); }

struct ArenaBadFiles : kit::guest_process {
    kit::call_log log;
    std::map<std::string, std::vector<uint8_t>> damaged; // read instead of the generated file
    ArenaBadFiles()
    {
        // The section disable takes the game's math tables along.
        start_program(mkgame::game_exe());
        bind({rt_bind_world, rt_bind_combat_pts, rt_bind_gameplay, rt_bind_game_carsys, rt_bind_physics});
        mkgame_test::load_files_from(log, [this](const std::string& path) -> const std::vector<uint8_t>* {
            const std::map<std::string, std::vector<uint8_t>>& from = damaged.count(path) ? damaged : folder();
            const auto f = from.find(path);
            return f == from.end() ? nullptr : &f->second;
        });
        g_wr32(SCRATCH_WORD, SCRATCH);
    }
    static std::string path(int level, const char* kind)
    {
        return std::string("TERRAIN\\") + LEVELS.at(level).stem + "." + kind;
    }
    // The level's file of that kind, to be damaged.
    std::vector<uint8_t>& damage(int level, const char* kind)
    {
        return damaged[path(level, kind)] = folder().at(path(level, kind));
    }
    void load(int level)
    {
        const level_entries& l = LEVELS.at(level);
        for (uint32_t entry : {l.pts, l.grp, l.rmp})
            rt_call(entry, nullptr, 0);
    }
    static void call(uint32_t entry, std::vector<uint32_t> w) { rt_call(entry, w.data(), int(w.size())); }
};

// What the loaders and the zone readers may write: the arena's tables, and
// the scratch buffer the files are read into (the longest file below is 240
// tiles of 28 bytes).
std::string written_outside(const kit::write_watch& watch)
{
    return watch.outside({{TILE_COUNT, TABLES_END}, {SCRATCH, SCRATCH + 240 * 28}});
}

// The watch itself: a byte written just past the route nodes is named, the
// bytes written in the tables and the scratch buffer are not, nor a byte
// written and put back.
TEST_F(ArenaBadFiles, TheWatchNamesAByteWrittenPastTheTables)
{
    const kit::write_watch watch;
    g_wr8(TILE_COUNT, 1);
    g_wr8(TABLES_END - 1, 1);
    g_wr8(SCRATCH + 240 * 28 - 1, 1);
    g_wr8(0x600000, 1);
    g_wr8(0x600000, 0);
    EXPECT_EQ(written_outside(watch), "");
    g_wr8(TABLES_END, 1);
    g_wr8(TILE_COUNT - 1, 1);
    g_wr8(0x2ffffff, 1);
    EXPECT_EQ(written_outside(watch), "004fb173 004fef04 02ffffff");
}

struct damage_row {
    const char* what;
    int level;
    const char* kind;                                  // the damaged file's ending
    std::function<void(std::vector<uint8_t>&)> damage; // of the generated file
    const char* says;                                  // the line naming the file, or "" for none
    std::function<void(const std::vector<uint8_t>& grp)> check; // on the loaded tables
};

TEST_F(ArenaBadFiles, EachDamagedFileIsNamedOrKeptInsideTheArenasTables)
{
    const damage_row rows[] = {
        {"ramps cut short", 2, "RMP", [](std::vector<uint8_t>& b) { b.resize(1000); },
         "TERRAIN\\DISH.RMP cannot be read whole (it holds 1000 of its 6300 bytes); the game goes on without it\n",
         [](const std::vector<uint8_t>&) {
             EXPECT_EQ(g_rd32(TILE_COUNT), 56u);
             EXPECT_EQ(kit::guest_bytes(TILES + 1000, 5300), std::string(5300, '\0'));
         }},
        {"zones cut short", 6, "GRP", [](std::vector<uint8_t>& b) { b.resize(3000); },
         "TERRAIN\\ICE.GRP cannot be read whole (it holds 3000 of its 6036 bytes); the game goes on without it\n",
         [](const std::vector<uint8_t>&) {
             EXPECT_EQ(g_rd8(GRP_COUNT_BYTE), 0); // no zone for the lookup
             EXPECT_EQ(g_rd32(ZONE_COUNT), 35u);
         }},
        {"route nodes cut short", 8, "PTS", [](std::vector<uint8_t>& b) { b.resize(2400); },
         "TERRAIN\\HKONG.PTS cannot be read whole (it holds 2400 of its 3360 bytes of route nodes); the game goes on "
         "without it\n",
         [](const std::vector<uint8_t>&) {
             EXPECT_EQ(g_rd32(NODE_COUNT), 140u);
             EXPECT_EQ(kit::guest_bytes(NODES + 2400, 960), std::string(960, '\0'));
             // Node 99's links lead only to nodes that are there.
             for (int k = 0; k < int8_t(g_rd8(NODES + 24 * 99 + 22)); k++)
                 EXPECT_LT(node_link(99, k), 140) << k;
         }},
        {"more tiles than the table holds", 7, "RMP",
         [](std::vector<uint8_t>& b) {
             const std::vector<uint8_t> tile(b.begin(), b.begin() + 28);
             while (b.size() < 240 * 28)
                 b.insert(b.end(), tile.begin(), tile.end());
         },
         "",
         [](const std::vector<uint8_t>& grp) {
             EXPECT_EQ(g_rd32(TILE_COUNT), 8u);
             // The zone block behind the tiles is still the zone file's.
             EXPECT_EQ(kit::guest_bytes(GRP, 6036), std::string(grp.begin(), grp.begin() + 6036));
         }},
        {"more zones than the tables hold", 3, "GRP", [](std::vector<uint8_t>& b) { b[6032] = 60; }, "",
         [](const std::vector<uint8_t>&) {
             EXPECT_EQ(g_rd8(GRP_COUNT_BYTE), 35);
             EXPECT_EQ(g_rd32(ZONE_COUNT), 22u);
         }},
        {"a zone's tiles past the tile table", 5, "GRP",
         [](std::vector<uint8_t>& b) {
             b[5962 + 3] = 230;
             b[5997 + 3] = 250;
         },
         "",
         [](const std::vector<uint8_t>& grp) {
             EXPECT_EQ(g_rd8(GRP_FIRST_TILE + 3), 224);
             EXPECT_EQ(g_rd8(GRP_LAST_TILE + 3), 224);
             EXPECT_EQ(g_rd8(GRP_FIRST_TILE + 2), grp[5962 + 2]); // its neighbours as the file has them
             EXPECT_EQ(g_rd8(GRP_LAST_TILE + 4), grp[5997 + 4]);
             EXPECT_EQ(g_rd32(ZONE_COUNT), 24u);
         }},
        {"a zone file longer than its block", 10, "GRP", [](std::vector<uint8_t>& b) { b.resize(6036 + 64, 0x77); },
         "",
         [](const std::vector<uint8_t>&) {
             EXPECT_EQ(g_rd32(ZONE_COUNT), 2u);
             EXPECT_EQ(g_rd32(NODE_COUNT), 8u);
         }},
        {"more nodes than the table holds", 8, "PTS",
         [](std::vector<uint8_t>& b) {
             const std::vector<uint8_t> node(b.begin(), b.begin() + 24);
             for (int i = 0; i < 10; i++)
                 b.insert(b.end(), node.begin(), node.end());
         },
         "", [](const std::vector<uint8_t>&) { EXPECT_EQ(g_rd32(NODE_COUNT), 140u); }},
        {"links to nodes that do not exist", 11, "PTS",
         [](std::vector<uint8_t>& b) {
             // Node 3: links 10 (one past CYB's ten), 2, -1, 200; node 5: a count of 9.
             put16(b, 24 * 3 + 10, 10);
             put16(b, 24 * 3 + 12, 2);
             put16(b, 24 * 3 + 14, -1);
             put16(b, 24 * 3 + 16, 200);
             b[24 * 3 + 22] = 4;
             b[24 * 5 + 22] = 9;
         },
         "",
         [](const std::vector<uint8_t>&) {
             EXPECT_EQ(g_rd8(NODES + 24 * 3 + 22), 1);
             EXPECT_EQ(node_link(3, 0), 2);
             const int count = int8_t(g_rd8(NODES + 24 * 5 + 22));
             EXPECT_TRUE(count >= 0 && count <= 4) << count;
             for (int k = 0; k < count; k++)
                 EXPECT_TRUE(node_link(5, k) >= 0 && node_link(5, k) < 10) << k;
         }},
        {"nodes in zones that do not exist", 2, "PTS",
         [](std::vector<uint8_t>& b) {
             b[24 * 4 + 23] = 99; // past the 35 the tables hold
             b[24 * 5 + 23] = 20; // past DISH's 12
         },
         "",
         [](const std::vector<uint8_t>&) {
             EXPECT_EQ(g_rd8(NODES + 24 * 4 + 23), 99);
             EXPECT_EQ(g_rd8(NODES + 24 * 5 + 23), 20);
         }},
        {"a tile in a zone that does not exist", 4, "RMP", [](std::vector<uint8_t>& b) { put16(b, 2, 300); }, "",
         [](const std::vector<uint8_t>&) { EXPECT_EQ(int16_t(g_rd16(TILES + 2)), 300); }},
    };
    const kit::write_watch watch;
    for (const damage_row& r : rows) {
        SCOPED_TRACE(r.what);
        damaged.clear();
        r.damage(damage(r.level, r.kind));
        testing::internal::CaptureStderr();
        load(r.level);
        const std::string said = testing::internal::GetCapturedStderr();
        if (*r.says)
            EXPECT_NE(said.find(r.says), std::string::npos) << said;
        else
            EXPECT_EQ(said.find("cannot be read whole"), std::string::npos) << said;
        r.check(folder().at(path(r.level, "GRP")));
        EXPECT_EQ(written_outside(watch), "");

        // The zone readers over what was loaded, each zone of the tables, and
        // zones that do not exist: the lookup names only zones of the tables,
        // the writers write only the arena's tables.
        for (int32_t y = -12000; y <= 12000; y += 1750)
            for (int32_t x = -12000; x <= 12000; x += 1750) {
                const uint32_t point[3] = {uint32_t(x), uint32_t(y), 0};
                const int32_t z = int32_t(rt_call(0x42cba8, point, 3)); // grp_find_zone
                EXPECT_TRUE(z >= -1 && z < 35) << x << ", " << y << ": " << z;
            }
        for (int32_t zone : {-1, 0, 1, 11, 20, 34, 35, 99, 255, 300, 0x7fff}) {
            call(0x42f7d0, {uint32_t(zone), 40}); // zone_tiles_raise
            call(0x42f850, {uint32_t(zone), uint32_t(-80)}); // zone_tiles_set
            call(0x42f520, {uint32_t(zone)}); // area_nodes_remove
            call(0x42f2dc, {uint32_t(zone)}); // carsys_world_section_disable
        }
        EXPECT_EQ(written_outside(watch), "");
    }
}

// The section disable of the zone a tile names leaves a tile naming a zone
// that does not exist as it was; the zone's other tiles are sent away.
TEST_F(ArenaBadFiles, ATileNamingAZoneThatDoesNotExistIsLeftByTheSectionDisable)
{
    put16(damage(4, "RMP"), 2, 300);
    load(4);
    const std::string tile0 = kit::guest_bytes(TILES, 28);
    ASSERT_EQ(g_rd8(GRP_FIRST_TILE), 0);
    ASSERT_GT(g_rd8(GRP_LAST_TILE), 0);
    call(0x42f2dc, {0});
    EXPECT_EQ(kit::guest_bytes(TILES, 28), tile0);
    EXPECT_EQ(int16_t(g_rd16(TILES + 28 + 12)), 32000); // tile 1, zone 0's
}

// KX5.EXE's set-ups with a store past their tables: the warp set-up of level
// 8 storing a fourth warp's exit, level 1's storing its warp's exit past the
// records, the collapse reset's section loop running
// over a thirty-sixth section, or its constants giving a thirty-sixth section
// edges. The program stops at the first set-up, naming KX5.EXE as damaged
// and the store, before anything is written.
struct DamagedSetUps : kit::guest_process {
    DamagedSetUps()
    {
        load(mkgame::game_exe());
        bind({rt_bind_combat_cb2});
    }
    // The first place of the bytes in [from, to) of the image; 0 when none.
    static uint32_t find(uint32_t from, uint32_t to, const std::vector<uint8_t>& bytes)
    {
        for (uint32_t a = from; a + bytes.size() <= to; a++)
            if (kit::guest_bytes(a, bytes.size()) == std::string(bytes.begin(), bytes.end()))
                return a;
        return 0;
    }
};

TEST_F(DamagedSetUps, AStorePastTheWarpsOrTheSectionsStopsTheProgram)
{
    constexpr uint32_t WARPS_SETUP = 0x453fac, WARPS_END = 0x454aa4, RESET = 0x454ae0, RESET_END = 0x454fb8;
    const struct {
        const char* what;
        uint32_t from, to;
        std::vector<uint8_t> bytes; // found in the code
        uint32_t at;                // the changed word's offset in them
        uint32_t now;               // its new value
        std::vector<uint8_t> named_after; // the stop names the instruction behind these, else the changed one
        const char* stop;           // after the named instruction's address
    } rows[] = {
        // A third warp's exit x (0x502ea0 + 80 + 20), moved to a fourth record.
        {"a fourth warp", WARPS_SETUP, WARPS_END, {0xc7, 0x05, 0x04, 0x2f, 0x50, 0x00}, 2, 0x502f2c, {},
         " writes 00502f2c, outside the expected block"},
        // FWY's (level 1's case, the first in the code) warp exit y
        // (0x502ea0 + 24), moved past the three records.
        {"FWY's warp exit past the records", WARPS_SETUP, WARPS_END, {0xc7, 0x05, 0xb8, 0x2e, 0x50, 0x00}, 2, 0x502f18,
         {}, " writes 00502f18, outside the expected block"},
        // The section loop's end, one record later: its first store, the
        // 491st, is named (the loop begins behind mov eax, 0x502988).
        {"a thirty-sixth section in the loop", RESET, RESET_END, {0x81, 0xf8, 0x74, 0x2e, 0x50, 0x00}, 2, 0x502e98,
         {0xb8, 0x88, 0x29, 0x50, 0x00}, ""},
        // Section 0's first four edges (0x502988 + 28), moved to section 35.
        {"a thirty-sixth section's edges", RESET, RESET_END, {0xc7, 0x05, 0xa4, 0x29, 0x50, 0x00}, 2, 0x502e90, {},
         " writes 00502e90, outside the expected block"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const uint32_t found = find(r.from, r.to, r.bytes);
        ASSERT_NE(found, 0u);
        const uint32_t named =
            r.named_after.empty() ? found : find(r.from, r.to, r.named_after) + uint32_t(r.named_after.size());
        char address[16];
        snprintf(address, sizeof address, "%08x", named);
        const std::string stop = *r.stop ? std::string("store at ") + address + r.stop
                                         : std::string("collapse section loop not as expected at ") + address;
        const uint32_t was = g_rd32(found + r.at);
        g_wr32(found + r.at, r.now);
        EXPECT_EXIT(rt_call(0x454ae0, nullptr, 0), testing::ExitedWithCode(1),
                    "pellvane: KX5.EXE: it is damaged, and the game cannot go on with it: copy KX5.EXE from the "
                    "game's CD again.\nkx5: world tables: " +
                        stop + "\nkx5: stop: world tables not extracted");
        g_wr32(found + r.at, was);
    }
}

} // namespace
} // namespace arena_bad_input_test
