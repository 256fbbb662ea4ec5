#include "game/terrain/arena_files.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_world();

namespace arena_files_test {
namespace {

constexpr uint32_t BUILD_PATH = 0x499408, FILE_LOAD = 0x498d18;
constexpr uint32_t SCRATCH = 0x800000;

// A file of the given length whose byte i is (i * 7 + 3) & 0xff.
uint8_t file_byte(uint32_t i) { return uint8_t(i * 7 + 3); }

// The tables start as 0xee, so a test can tell bytes that were copied or zeroed from bytes that no
// loader touched.
struct Terrain : kit::guest_process {
    kit::call_log log;
    // Longer than both tables (6300 and 6036 bytes), so the copy has to stop at the table's size
    // and not at the file's.
    uint32_t file_size = 7000;
    std::vector<std::string> names;
    std::vector<uint32_t> kinds; // the data kinds the paths are built for

    Terrain()
    {
        bind({rt_bind_world});
        log.stand_in(BUILD_PATH, "build_path");
        log.stand_in(FILE_LOAD, "file_load");
        // Capturing this lets a test change file_size after construction. For build_path the words
        // are the output buffer, the file name and the data kind; for file_load the first word is
        // the destination, and the answer is the number of bytes read.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "build_path") {
                names.push_back(g_str(w[1], 64));
                kinds.push_back(w[2]);
                g_strput(w[0], ("data/" + names.back()).c_str(), 300);
                return w[0];
            }
            for (uint32_t i = 0; i < file_size; i++)
                g_wr8(w[0] + i, file_byte(i));
            return file_size;
        };
        g_wr32(TERRAIN_SCRATCH_WORD, SCRATCH);
        g_fill(TERRAIN_TILES, 0xee, RMP_BYTES + GRP_BYTES + 4);
    }
    // The loaders take no arguments: the entry address alone picks the arena and the table.
    static void load(uint32_t entry) { rt_call(entry, nullptr, 0); }
};

// The copied sizes, the presets' count and the scratch word, pinned whole.
TEST(TerrainFiles, TheCopiedSizesAndScratchWordWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {TERRAIN_SCRATCH_WORD, 0xa3a5c8}, {RMP_BYTES, 6300}, {GRP_BYTES, 6036}, {GRP_ZONES_MAX, 35},
        {TERRAIN_ARENAS, 11},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Terrain, EachLoaderCopiesItsTableExactlyAndTheCountsComeFromThePresets)
{
    load(0x43b6c8); // HKONG's ramp tiles
    EXPECT_EQ(names, std::vector<std::string>{"TERRAIN\\HKONG.RMP"});
    // The 17 characters reach through the first argument, the scratch address in hex; the
    // arguments after it are not pinned.
    EXPECT_EQ(log.starting("file_load").front().substr(0, 17), "file_load(800000,");
    EXPECT_EQ(g_rd32(TERRAIN_TILE_COUNT), 200u);
    EXPECT_EQ(g_rd32(TERRAIN_EXTRA_TILES), 2u);
    EXPECT_EQ(g_rd8(TERRAIN_TILES), file_byte(0));
    EXPECT_EQ(g_rd8(TERRAIN_TILES + RMP_BYTES - 1), file_byte(RMP_BYTES - 1));
    // Loading the ramp tiles must leave the zone table as it was.
    EXPECT_EQ(g_rd8(TERRAIN_GRP), 0xee);
    load(0x43bc40); // SWAMP's zones
    EXPECT_EQ(names.back(), "TERRAIN\\SWAMP.GRP");
    EXPECT_EQ(g_rd8(TERRAIN_GRP), file_byte(0));
    EXPECT_EQ(g_rd8(TERRAIN_GRP + GRP_BYTES - 1), file_byte(GRP_BYTES - 1));
    EXPECT_EQ(g_rd32(TERRAIN_ZONE_COUNT), 2u);
    // The HKONG load above left 2 extra tiles, so the 0 expected here has to be written by this
    // load.
    load(0x43b4c0); // FWY has no extra tiles
    EXPECT_EQ(g_rd32(TERRAIN_TILE_COUNT), 128u);
    EXPECT_EQ(g_rd32(TERRAIN_EXTRA_TILES), 0u);
}

// Every arena's two loaders: their files and their counts, the presets whole.
TEST_F(Terrain, EachArenasLoadersTakeTheirFilesAndCounts)
{
    const struct {
        uint32_t rmp_entry, grp_entry;
        const char* name;
        uint32_t tiles, extra, zones;
    } arenas[] = {
        {0x43b4c0, 0x43b940, "FWY", 128, 0, 19},   {0x43b528, 0x43b9a0, "DISH", 56, 0, 12},
        {0x43b590, 0x43ba00, "ICE", 141, 0, 35},   {0x43b5f8, 0x43ba60, "LAVA", 206, 0, 23},
        {0x43b660, 0x43bac0, "PARIS", 67, 0, 22},  {0x43b6c8, 0x43bb20, "HKONG", 200, 2, 25},
        {0x43b730, 0x43bb80, "ROOF", 26, 0, 24},   {0x43b798, 0x43bbe0, "DEN", 8, 0, 7},
        {0x43b800, 0x43bc40, "SWAMP", 50, 0, 2},   {0x43b868, 0x43bc9c, "CYB", 46, 0, 2},
        {0x43b8d0, 0x43bcf8, "SROOF", 10, 0, 14},
    };
    for (const auto& a : arenas) {
        SCOPED_TRACE(a.name);
        names.clear();
        // HKONG is the one arena with extra tiles; for the others the 99 must be replaced by 0.
        g_wr32(0x4fb178, 99); // an earlier arena's extra tiles
        load(a.rmp_entry);
        load(a.grp_entry);
        const std::string stem = std::string("TERRAIN\\") + a.name;
        EXPECT_EQ(names, (std::vector<std::string>{stem + ".RMP", stem + ".GRP"}));
        EXPECT_EQ(kinds, (std::vector<uint32_t>{2, 2})); // the game's data folder
        kinds.clear();
        // The counts are read at literal addresses here, which pins where they lie without the
        // header's names.
        EXPECT_EQ(g_rd32(0x4fb174), a.tiles);
        EXPECT_EQ(g_rd32(0x4fb178), a.extra);
        EXPECT_EQ(g_rd32(0x4fe1ac), a.zones);
    }
}

TEST_F(Terrain, AShortFileLeavesZerosPastWhatWasReadAndIsReportedOnce)
{
    file_size = 100;
    testing::internal::CaptureStderr();
    // Loading the same short file twice shows that the message is printed for the first load only.
    load(0x43b528);
    load(0x43b528);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_rd8(TERRAIN_TILES + 99), file_byte(99));
    // Byte 99 is the last one read, (99 * 7 + 3) & 0xff = 184. From byte 100 on the table must
    // hold 0, not the old 0xee.
    EXPECT_EQ(g_rd8(TERRAIN_TILES + 100), 0);
    EXPECT_EQ(g_rd8(TERRAIN_TILES + RMP_BYTES - 1), 0);
    EXPECT_NE(said.find("TERRAIN\\DISH.RMP cannot be read whole (it holds 100 of its 6300 bytes); the game goes on "
                        "without it\n"),
              std::string::npos)
        << said;
    // Searching again from one past the first match finds a second message if there is one.
    EXPECT_EQ(said.find("DISH", said.find("DISH") + 1), std::string::npos) << said;
    // A missing file reads nothing at all.
    file_size = 0;
    load(0x43b940);
    EXPECT_EQ(g_rd8(TERRAIN_GRP), 0);
    // The zone count is FWY's preset, so it is set even though no byte of the file was read.
    EXPECT_EQ(g_rd32(TERRAIN_ZONE_COUNT), 19u);
}

TEST_F(Terrain, WithoutTheScratchBufferNothingIsLoaded)
{
    g_wr32(TERRAIN_SCRATCH_WORD, 0);
    load(0x43b590);
    load(0x43ba00);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(g_rd8(TERRAIN_TILES), 0xee);
    EXPECT_EQ(g_rd8(TERRAIN_GRP), 0xee);
    // The preset count is stored even without a scratch buffer; just the path, the read and the
    // copy are left out.
    EXPECT_EQ(g_rd32(TERRAIN_TILE_COUNT), 141u);
}

TEST_F(Terrain, ZoneIndexBytesAreClampedToTheirTables)
{
    // Replaces the fixture's answer with a zeroed table of full length that holds a few chosen
    // bytes. The two index arrays have 35 entries each, at 5962 and 5997, and the count follows at
    // 6032.
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "build_path")
            return 0;
        g_fill(w[0], 0, GRP_BYTES);
        g_wr8(w[0] + 6032, 200); // the zone count
        g_wr8(w[0] + 5962 + 3, 250); // first tiles
        g_wr8(w[0] + 5997 + 34, 224); // last tiles
        g_wr8(w[0] + 5997, 7);
        return GRP_BYTES;
    };
    load(0x43bcf8);
    // The count 200 drops to 35 and the first tile 250 to 224; 224 itself and 7 are within range
    // and stay.
    EXPECT_EQ(g_rd8(TERRAIN_GRP + 6032), 35);
    EXPECT_EQ(g_rd8(TERRAIN_GRP + 5962 + 3), 224);
    EXPECT_EQ(g_rd8(TERRAIN_GRP + 5997 + 34), 224);
    EXPECT_EQ(g_rd8(TERRAIN_GRP + 5997), 7);
}

TEST(TerrainIndex, AnArenaOutsideThePresetsChangesNothing)
{
    int32_t tiles = 9, extra = 9, zones = 9;
    uint8_t rmp[RMP_BYTES] = {}, g[GRP_BYTES] = {}, scratch[RMP_BYTES] = {};
    // The last three members are null, so the arena has to be refused before they are needed.
    const terrain_load_ctx c{&tiles, &extra, rmp, &zones, g, scratch, nullptr, nullptr, nullptr};
    // 11 is the first number past the presets, and -1 becomes the largest uint32_t.
    for (uint32_t arena : {11u, uint32_t(-1)}) {
        EXPECT_EQ(world_terrain_load_rmp(arena, &c), -1);
        EXPECT_EQ(world_terrain_load_grp(arena, &c), -1);
    }
    EXPECT_EQ(tiles + extra + zones, 27);
}

} // namespace
} // namespace arena_files_test
