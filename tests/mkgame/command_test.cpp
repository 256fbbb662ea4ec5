// The generator's command as a player or the build runs it: one line saying
// what it wrote and where, and a usage text that explains each option.
#include "game/combat/world_tables.h"
#include "kit/env.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace command_test {
namespace {

struct command_case {
    const char* what;
    std::vector<std::string> args; // "@" stands for the temporary folder
    bool blocked;                  // a file stands where the folder would be made
    int exit_code;
    std::string out;     // standard output ("@" as above); without a line end, what it begins with
    const char* err_has; // a text standard error holds; empty: it stays empty
    const char* written; // a file below the folder afterwards; null: none
};

TEST(MkgameCommand, SaysWhatItWroteAndExplainsItsOptions)
{
    const char* usage_lines[] = {
        "usage: pellvane-mkgame FOLDER\n",
        "writes the synthetic game into FOLDER",
        "pellvane-mkgame --duel FOLDER\n           the same, with the arena's start points on one line",
        "pellvane-mkgame --choices\n           lists what the synthetic game chose where the game's own data is "
        "not known, and why",
        "pellvane-mkgame --seeds FOLDER\n           writes the synthetic game's files as seeds (first inputs) of "
        "the fuzz targets",
    };
    const command_case cases[] = {
        {"game", {"@"}, false, 0, "pellvane-mkgame: wrote the synthetic game into @\n", "", "KX5.EXE"},
        {"duel", {"--duel", "@"}, false, 0,
         "pellvane-mkgame: wrote the synthetic game with the duel's start points into @\n", "", "KX5.EXE"},
        {"seeds", {"--seeds", "@"}, false, 0,
         "pellvane-mkgame: wrote 90 seeds of the fuzz targets into @, one folder per target\n", "",
         "terrain_file/game_SROOF.GRP"},
        {"seeds_blocked", {"--seeds", "@"}, true, 1, "", "pellvane-mkgame: cannot write the seeds into @\n",
         nullptr},
        {"game_blocked", {"@"}, true, 1, "", "pellvane-mkgame: cannot write the game into @\n", nullptr},
        {"choices", {"--choices"}, false, 0, "- Imports whose slot no caller fixes", "", nullptr},
        {"no_folder", {}, false, 2, "", "usage: pellvane-mkgame FOLDER\n", nullptr},
        {"unknown_option", {"--seed", "@"}, false, 2, "", "usage: pellvane-mkgame FOLDER\n", nullptr},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::temp_dir dir;
        const std::string folder = dir.file("out");
        auto fill = [&](std::string text) {
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
                text.replace(at, 1, folder);
            return text;
        };
        if (c.blocked)
            dir.write("out", "a file");
        std::vector<std::string> args;
        for (const std::string& a : c.args)
            args.push_back(fill(a));
        const kit::run_result r = kit::run_program(PELLVANE_MKGAME_BIN, args, {}, 300);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        if (c.out.empty() || c.out.back() == '\n') {
            EXPECT_EQ(r.out, fill(c.out));
        } else {
            EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out.substr(0, 200);
        }
        if (*c.err_has) {
            EXPECT_NE(r.err.find(fill(c.err_has)), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        if (c.exit_code == 2)
            for (const char* line : usage_lines)
                EXPECT_NE(r.err.find(line), std::string::npos) << line;
        if (c.written) {
            EXPECT_TRUE(kit::file_exists(folder + "/" + c.written)) << c.written;
        }
    }
}

// The world tables' seed, read as its fuzz target reads it (the warp
// set-up's code behind its length, then the collapse reset's), yields the
// synthetic game's tables: seven warp stores in level 1, none in level 2, 21
// in levels 3 to 8, and 74 section stores after the collapse loop.
TEST(MkgameCommand, TheWorldTablesSeedHoldsBothSetUps)
{
    kit::temp_dir dir;
    const kit::run_result r = kit::run_program(PELLVANE_MKGAME_BIN, {"--seeds", dir.file("out")}, {}, 300);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string seed = kit::read_file(dir.file("out") + "/world_tables/game_KX5.EXE");
    ASSERT_GT(seed.size(), 2u);
    const auto* data = reinterpret_cast<const uint8_t*>(seed.data());
    const uint32_t warps = uint32_t(data[0] | data[1] << 8);
    EXPECT_EQ(warps, 0x454aa4u - 0x453facu);
    pe_image pe{data, seed.size(), 0x400000, 2, {}};
    pe.sections[0] = {WT_WARPS_SETUP, warps, 2};
    pe.sections[1] = {WT_COLLAPSE_RESET, uint32_t(seed.size() - 2 - warps), 2 + warps};
    auto w = std::make_unique<wt_warps>();
    auto c = std::make_unique<wt_collapse>();
    char msg[WT_MESSAGE] = "";
    ASSERT_EQ(warps_table_extract(&pe, w.get(), msg, sizeof msg), 0) << msg;
    ASSERT_EQ(collapse_table_extract(&pe, c.get(), msg, sizeof msg), 0) << msg;
    const int counts[8] = {7, 0, 21, 21, 21, 21, 21, 21};
    for (int e = 0; e < 8; e++)
        EXPECT_EQ(w->rows[e].count, counts[e]) << e + 1;
    EXPECT_EQ(c->second_count, 74);
}

// The seeds of the targets that take an arena's three files together hold
// them in each target's layout. The zone edits: a zone (half the preset's
// count) and an edit byte, the zone block up to its tile runs, the 225 tiles,
// then the node count, the preset's start points and their count, two free
// bytes and the nodes. The computer drivers: the node count (at most 64), the
// nodes, then the zone block from its zone records to the speed table.
TEST(MkgameCommand, TheArenaSeedsHoldTheFilesInTheirTargetsLayout)
{
    kit::temp_dir dir, game;
    ASSERT_EQ(kit::run_program(PELLVANE_MKGAME_BIN, {"--seeds", dir.file("out")}, {}, 300).exit_code, 0);
    ASSERT_EQ(kit::run_program(PELLVANE_MKGAME_BIN, {game.path}, {}, 300).exit_code, 0);
    const struct {
        const char* stem;
        int zones, nodes, starts, first_start, last_start;
    } arenas[] = {{"DISH", 12, 33, 10, 5, 27}, {"HKONG", 25, 140, 14, 2, 48}, {"SROOF", 14, 9, 9, 0, 8}};
    for (const auto& a : arenas) {
        SCOPED_TRACE(a.stem);
        const std::string stem = game.path + "/TERRAIN/" + a.stem;
        const std::string grp = kit::read_file(stem + ".GRP"), rmp = kit::read_file(stem + ".RMP"),
                          pts = kit::read_file(stem + ".PTS");
        const std::string zones = kit::read_file(dir.file("out") + "/route_zones/game_" + a.stem);
        ASSERT_EQ(zones.size(), 2u + 6032 + 6300 + 52 + 3360);
        EXPECT_EQ(uint8_t(zones[0]), a.zones / 2);
        EXPECT_EQ(zones.substr(2, 6032), grp.substr(0, 6032));
        EXPECT_EQ(zones.substr(6034, 6300), rmp.substr(0, 6300));
        const std::string block = zones.substr(6034 + 6300, 52);
        EXPECT_EQ(block.substr(0, 4), std::string({char(a.nodes), 0, 0, 0})); // the count, a 32-bit word
        EXPECT_EQ(uint8_t(block[4]), a.first_start);
        EXPECT_EQ(uint8_t(block[4 + 2 * (a.starts - 1)]), a.last_start);
        EXPECT_EQ(block.substr(4 + 2 * a.starts, 30 - 2 * a.starts), std::string(30 - 2 * a.starts, '\0'));
        EXPECT_EQ(uint8_t(block[49]), a.starts);
        EXPECT_EQ(block.substr(50), std::string(2, '\0'));
        EXPECT_EQ(zones.substr(6034 + 6300 + 52), pts);

        const std::string graph = kit::read_file(dir.file("out") + "/route_graph/game_" + a.stem);
        ASSERT_FALSE(graph.empty());
        const size_t kept = std::min(a.nodes, 64);
        EXPECT_EQ(uint8_t(graph[0]), kept);
        EXPECT_EQ(graph.substr(1, 24 * kept), pts.substr(0, 24 * kept));
        EXPECT_EQ(graph.substr(1 + 24 * kept), grp.substr(12, 4737 - 12));
    }

    // The terrain and route readers' seeds: every arena's files behind the
    // target's own first bytes, the arena's index in the presets' order and,
    // for the terrain reader, the file's kind (0 ramps, 1 zones).
    const char* const stems[] = {"FWY", "DISH", "ICE", "LAVA", "PARIS", "HKONG", "ROOF", "DEN", "SWAMP", "CYB", "SROOF"};
    for (int i = 0; i < 11; i++) {
        SCOPED_TRACE(stems[i]);
        const std::string stem = std::string("/TERRAIN/") + stems[i], name = std::string("/game_") + stems[i];
        const char index = char(i);
        EXPECT_EQ(kit::read_file(dir.file("out") + "/terrain_file" + name + ".RMP"),
                  std::string({index, 0}) + kit::read_file(game.path + stem + ".RMP"));
        EXPECT_EQ(kit::read_file(dir.file("out") + "/terrain_file" + name + ".GRP"),
                  std::string({index, 1}) + kit::read_file(game.path + stem + ".GRP"));
        EXPECT_EQ(kit::read_file(dir.file("out") + "/pts_nodes" + name + ".PTS"),
                  std::string({index}) + kit::read_file(game.path + stem + ".PTS"));
    }
    // Every level's model for the object list (level 9 loads level 7's
    // arena), and the level pages, which every level shares.
    for (int level = 1; level <= 12; level++) {
        const std::string name = "/L" + std::to_string(level) + ".DPC";
        EXPECT_EQ(kit::read_file(dir.file("out") + "/level_objects/game_" + name.substr(1)),
                  level == 9 ? "" : kit::read_file(game.path + "/LEVELS" + name))
            << level;
    }
    EXPECT_EQ(kit::read_file(dir.file("out") + "/tpc_container/game_L1.TPC"),
              std::string(1, '\0') + kit::read_file(game.path + "/LEVELS/L1.TPC"));
}

} // namespace
} // namespace command_test
