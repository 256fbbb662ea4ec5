// What the loads of the game's files leave known: which file each guest block
// came from, the once-told files that cannot be read whole, and the stop that
// names the file a reader was working on.
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/loader.h"
#include "kit/env.h"

#include <gtest/gtest.h>

#include <string>

namespace game_files_test {
namespace {

struct GameFiles : testing::Test {
    kit::test_env env;
    kit::temp_dir data;

    GameFiles()
    {
        env.set("KX5_DATA", data.path.c_str());
        data_dir_reset();
        data_dir(); // its first use writes the settings, which says so
        rt_files_reset();
    }
    ~GameFiles() override
    {
        rt_files_reset();
        data_dir_reset();
    }
    std::string path(const std::string& name) const { return data.path + "/" + name; }
};

TEST_F(GameFiles, ALoadInsideAnotherLeavesTheRestOfItsBlockToIt)
{
    rt_file_loaded_host(0x400000, 0x600000, path("KX5.EXE").c_str());
    rt_file_loaded(0x626018, 100, "LEVELS\\L1.DPC", true);
    const struct {
        uint32_t address;
        const char* holder; // empty: none
    } rows[] = {
        {0x400000, "KX5.EXE"},       {0x453fac, "KX5.EXE"},       {0x626017, "KX5.EXE"},
        {0x626018, "LEVELS/L1.DPC"}, {0x62607b, "LEVELS/L1.DPC"}, {0x62607c, "KX5.EXE"},
        {0x9fffff, "KX5.EXE"},       {0xa00000, ""},
    };
    for (const auto& r : rows) {
        rt_file_block b;
        const bool found = rt_file_block_at(r.address, &b);
        EXPECT_EQ(found, *r.holder != 0) << std::hex << r.address;
        if (found)
            EXPECT_EQ(b.path, path(r.holder)) << std::hex << r.address;
    }
    // A file that could not be opened holds the one address where it would have lain.
    rt_file_loaded(0x626100, 0, "CARSDB\\SC.DPC", false);
    rt_file_block b;
    ASSERT_TRUE(rt_file_block_at(0x626100, &b));
    EXPECT_EQ(b.path, path("CARSDB/SC.DPC"));
    EXPECT_FALSE(b.opened);
    ASSERT_TRUE(rt_file_block_at(0x626101, &b));
    EXPECT_EQ(b.path, path("KX5.EXE"));
}

// However many files are read, the oldest loads are forgotten first and the
// game image's bytes last.
TEST_F(GameFiles, TheImageOutlastsTheOldestLoads)
{
    rt_file_loaded(0x1000000, 16, "FIRST.DPC", true);
    rt_file_loaded_host(0x400000, 0x600000, path("KX5.EXE").c_str());
    for (uint32_t i = 0; i < 1100; i++)
        rt_file_loaded(0x1100000 + 0x20 * i, 16, "LEVELS\\L1.DPC", true);
    rt_file_block b;
    ASSERT_TRUE(rt_file_block_at(0x453fac, &b));
    EXPECT_EQ(b.path, path("KX5.EXE"));
    EXPECT_FALSE(rt_file_block_at(0x1000000, &b));
    ASSERT_TRUE(rt_file_block_at(0x1100000 + 0x20 * 1099, &b));
    EXPECT_EQ(b.path, path("LEVELS/L1.DPC"));
}

TEST_F(GameFiles, AFileThatCannotBeReadWholeIsToldOnceByItsCdName)
{
    rt_file_loaded(0x700000, 40, "SHELLDB1\\FONTS.IMG", true);
    testing::internal::CaptureStderr();
    rt_file_unread(".\\LEVELS\\L1.DPC", RT_FILE_EMPTY);
    rt_file_unread("LEVELS\\L1.DPC", RT_FILE_DAMAGED);
    rt_file_unread_at(0x700010, RT_FILE_SHORT);
    rt_file_unread_at(0x700000, RT_FILE_SHORT);
    rt_file_unread_at(0x800000, RT_FILE_SHORT); // no file lies there
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pellvane: LEVELS\\L1.DPC cannot be read whole (it is empty); the game goes on without it\n"
              "pellvane: SHELLDB1\\FONTS.IMG cannot be read whole (it is shorter than its own header says); the game "
              "goes on without it\n");
}

[[noreturn]] void stop_reading(uint32_t address)
{
    const rt_file_reader reading(address);
    rt_stop("no binding for", 0);
}

// A stop while a reader works on a file: the player reads the file's name,
// what is wrong with it and what to do first, then the stop's own lines.
TEST_F(GameFiles, AStopWhileAFileIsReadNamesTheFileAndEndsWithCodeOne)
{
    const struct {
        uint32_t bytes;
        bool opened;
        const char* state;
    } rows[] = {
        {0, false, "it is missing, and the game cannot go on without it"},
        {0, true, "it is empty, and the game cannot go on without it"},
        {844, true, "it is damaged, and the game cannot go on with it"},
    };
    for (const auto& r : rows) {
        rt_files_reset();
        rt_file_loaded(0x626018, r.bytes, ".\\CARSDB\\SC.DPC", r.opened);
        const std::string first = "^pellvane: " + path("CARSDB/SC.DPC") + ": " + r.state +
                                  ": copy CARSDB.SC.DPC from the game's CD again.\nkx5: stop: no binding for 0x00000000\n";
        EXPECT_EXIT(stop_reading(0x626018), testing::ExitedWithCode(1), first) << r.state;
    }
}

TEST_F(GameFiles, TheStopAlsoNamesTheFilesToldOfBefore)
{
    rt_file_loaded(0x626018, 0, "CARSDB\\XX.DPC", false);
    testing::internal::CaptureStderr();
    rt_file_unread("SHELLDB1\\CARSEL.DPC", RT_FILE_DAMAGED);
    rt_file_unread("CARSDB\\XX.DPC", RT_FILE_MISSING);
    testing::internal::GetCapturedStderr();
    EXPECT_EXIT(stop_reading(0x626018), testing::ExitedWithCode(1),
                "XX.DPC from the game's CD again.\npellvane: other files that could not be read whole: "
                "SHELLDB1.CARSEL.DPC.\nkx5: stop:");
}

// The game executable read as data: the reader names it by its path.
TEST_F(GameFiles, AReaderOfTheExecutableNamesIt)
{
    const std::string exe = path("KX5.EXE");
    const auto stop = [&] {
        const rt_file_reader reading(exe.c_str());
        rt_stop("cannot load the car stats (KX5_DATA)", 0);
    };
    EXPECT_EXIT(stop(), testing::ExitedWithCode(1),
                "^pellvane: " + exe + ": it is damaged, and the game cannot go on with it: copy KX5.EXE from the "
                                      "game's CD again.\nkx5: stop: cannot load the car stats");
}

// Without a reader, or with one on memory no file was read into, a stop is the
// program's own: exit code 4 and nothing about files.
TEST_F(GameFiles, AStopAwayFromAnyFileIsTheProgramsOwn)
{
    rt_file_loaded(0x626018, 100, "LEVELS\\L1.DPC", true);
    EXPECT_EXIT(rt_stop("no binding for", 0), testing::ExitedWithCode(4), "^kx5: stop: no binding for 0x00000000\n");
    EXPECT_EXIT(stop_reading(0x700000), testing::ExitedWithCode(4), "^kx5: stop: no binding for 0x00000000\n");
    // A reader that has ended leaves nothing behind.
    {
        const rt_file_reader reading(0x626018);
    }
    EXPECT_EXIT(rt_stop("no binding for", 0), testing::ExitedWithCode(4), "^kx5: stop: no binding for 0x00000000\n");
}

} // namespace
} // namespace game_files_test
