// The generator's command as a player or the build runs it: one line saying
// what it wrote and where, and a usage text that explains each option.
#include "kit/env.h"
#include "kit/process.h"

#include <gtest/gtest.h>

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
         "pellvane-mkgame: wrote 47 seeds of the fuzz targets into @, one folder per target\n", "",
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

} // namespace
} // namespace command_test
