/*
 * Builds small KX5.EXE images with pe_builder, loads them through rt_init and checks what the
 * runtime keeps of them: the sections, the initialiser table, the import table and the calls that
 * go through it. Images that must be refused are made by spoiling a good one. The later tests
 * start the whole program on such folders and read its exit code and stderr, and the last group
 * asks data_dir directly which folder it chooses. An image and its SINTAB.DAT must be on disk
 * before rt_init, and bindings are made after it, before anything is called.
 */
#include "host/runtime/loader.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/env.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace loader_test {
namespace {

using mkgame::pe_builder;

// A game folder with KX5.EXE and SINTAB.DAT.
struct GameFolder : kit::guest_process {
    // Path only: no KX5.EXE lies there until a test writes one.
    std::string exe;

    // A good SINTAB.DAT is put in place for every test, since rt_init fails without one; a refusal
    // elsewhere then comes from the image.
    void SetUp() override
    {
        exe = data.file("KX5.EXE");
        mkgame::write_sintab(data.file("SINTAB.DAT"));
    }

    // ASSERT_TRUE needs a function that returns void, and when it fails it leaves only this
    // helper: the calling test goes on.
    void write_image(const pe_builder& b) { ASSERT_TRUE(b.write(exe)); }
};

// Addresses of the initialisers in the order they ran. It is global because bindings are plain
// function pointers and can't capture a test's locals, so a test clears it before running a table.
std::vector<uint32_t> order;
uint64_t record(uint32_t address)
{
    order.push_back(address);
    return 0;
}
// Each of these reports the address the tests bind it at, so order can be compared with the
// table's own entries.
uint64_t init_a(const uint32_t*, int) { return record(0x410000); }
uint64_t init_b(const uint32_t*, int) { return record(0x420000); }
uint64_t init_c(const uint32_t*, int) { return record(0x430000); }
uint64_t init_rt(const uint32_t*, int) { return record(0x4c1000); }

// Lower priorities run first, and entries of equal priority keep their place in the table. Here 0
// gives 0x420000 and then 0x4c2000, 1 gives 0x4c1000, 5 gives 0x410000 and then 0x420000 again,
// and 255 gives 0x430000.
TEST_F(GameFolder, InitialisersRunInPriorityThenTableOrder)
{
    pe_builder b = mkgame::game_image();
    b.initialisers({{5, 0x410000}, {0, 0x420000}, {255, 0x430000}, {5, 0x420000}, {0, 0x4c2000}, {1, 0x4c1000}});
    write_image(b);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    rt_bind(0x410000, init_a, "a");
    rt_bind(0x420000, init_b, "b");
    rt_bind(0x430000, init_c, "c");
    rt_bind(0x4c1000, init_rt, "bound runtime initialiser");
    order.clear();
    env.set("KX5_TRACE", "");
    // The capture starts after the load and the bindings, and the whole text is compared: the
    // bound initialisers must print nothing of their own.
    testing::internal::CaptureStderr();
    rt_run_initialisers();
    // 0x4c2000 lies in the runtime library's range and has no binding: the host does its work.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kx5: init routine 0x004c2000 (runtime, host side)\n");
    // 0x4c2000 is absent because no binding ran for it, and 0x420000 appears twice because the
    // table lists it twice: duplicates are not merged.
    EXPECT_EQ(order, (std::vector<uint32_t>{0x420000, 0x4c1000, 0x410000, 0x420000, 0x430000}));
}

// The table carries no count here: it ends at the first entry whose address can't be a routine.
// 0x400000 is the image base, where the headers lie, so only the entry before it runs.
TEST_F(GameFolder, TableMeasuredUpToTheFirstOutOfRangeRoutine)
{
    pe_builder b = mkgame::game_image();
    b.initialisers({{0, 0x410000}, {0, 0x400000}, {0, 0x420000}});
    write_image(b);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    rt_bind(0x410000, init_a, "a");
    order.clear();
    rt_run_initialisers(); // 0x420000 is past the end of the table and unbound
    EXPECT_EQ(order, std::vector<uint32_t>{0x410000});

    // With a zero address first, the table is empty. The check is that the call returns: reaching
    // the unbound 0x420000 would stop the whole test process.
    b = mkgame::game_image();
    b.initialisers({{0, 0}, {0, 0x420000}});
    write_image(b);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    rt_run_initialisers(); // nothing runs: the first entry is out of range
}

// Unlike 0x4c2000 above, 0x412340 lies outside the runtime library's range, so nothing on the host
// stands in for it and the run must stop. EXPECT_EXIT runs the call in a child process, which
// keeps the test alive.
TEST_F(GameFolder, UnboundInitialiserOfTheGameStops)
{
    pe_builder b = mkgame::game_image();
    b.initialisers({{0, 0x412340}});
    write_image(b);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    EXPECT_EXIT(rt_run_initialisers(), testing::ExitedWithCode(4), "kx5: stop: no binding for 0x00412340");
}

// Slots are four bytes apart from the address given for each DLL, so the second KERNEL32 import is
// at 0xc90000 + 4. An import by ordinal is named with # and its number. ReadFile is in both DLLs
// to tell a bare name from a full one.
TEST_F(GameFolder, ImportsAreRecordedInDescriptorOrder)
{
    pe_builder b = mkgame::game_image();
    b.imports("KERNEL32.dll", 0xc90000, {{"CreateFileA"}, {"", 17}, {"ReadFile"}});
    b.imports("USER32.dll", 0xc90100, {{"ReadFile"}});
    write_image(b);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    ASSERT_EQ(rt_import_count(), 4);
    EXPECT_STREQ(rt_import_at(1)->name, "KERNEL32.dll!#17");
    EXPECT_EQ(rt_import_at(1)->slot, 0xc90004u);
    EXPECT_EQ(rt_import_slot("KERNEL32.dll!ReadFile"), 0xc90008u);
    EXPECT_EQ(rt_import_slot("ReadFile"), 0xc90008u); // a bare name matches the first of any DLL
    EXPECT_EQ(rt_import_slot("USER32.dll!ReadFile"), 0xc90100u);
    EXPECT_EQ(rt_import_slot("WriteFile"), 0u);
    EXPECT_STREQ(rt_import_name(0xc90100), "USER32.dll!ReadFile");
    EXPECT_EQ(rt_import_name(0xc90104), nullptr);
}

// The old image's import must be gone by bare name, by full name and by slot address; one stale
// answer would tie a call to a slot the new image doesn't have.
TEST_F(GameFolder, AnotherLoadOrAClearForgetsTheLastImagesImports)
{
    pe_builder first = mkgame::game_image();
    first.imports("KERNEL32.dll", 0xc90000, {{"Sleep"}});
    write_image(first);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    ASSERT_EQ(rt_import_slot("Sleep"), 0xc90000u);
    pe_builder second = mkgame::game_image();
    second.imports("USER32.dll", 0xc90200, {{"MessageBeep"}});
    ASSERT_EQ(kit::load_image(second), 0);
    EXPECT_EQ(rt_import_slot("Sleep"), 0u);
    EXPECT_EQ(rt_import_slot("KERNEL32.dll!Sleep"), 0u);
    EXPECT_EQ(rt_import_name(0xc90000), nullptr);
    EXPECT_EQ(rt_import_slot("MessageBeep"), 0xc90200u);
    EXPECT_STREQ(rt_import_name(0xc90200), "USER32.dll!MessageBeep");
    // Clearing empties the table without another load, again in both directions.
    rt_imports_clear();
    EXPECT_EQ(rt_import_slot("MessageBeep"), 0u);
    EXPECT_EQ(rt_import_name(0xc90200), nullptr);
}

// Indexes 0 to 255 are kept, so Fn255 is the last one recorded and Fn256 the first one dropped.
// The load itself still succeeds, and a dropped import looks like one that was never there.
TEST_F(GameFolder, OnlyTheFirst256ImportsAreRecorded)
{
    std::vector<pe_builder::import_fn> fns;
    for (int i = 0; i < 300; i++)
        fns.push_back({"Fn" + std::to_string(i)});
    pe_builder b = mkgame::game_image();
    b.imports("GDI32.dll", 0xc90000, fns);
    write_image(b);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    EXPECT_EQ(rt_import_count(), 256);
    EXPECT_STREQ(rt_import_at(255)->name, "GDI32.dll!Fn255");
    EXPECT_EQ(rt_import_slot("Fn256"), 0u);
}

// Adding 100 to the argument shows that it came through the thunk: 7 gives 107.
uint64_t slot_fn(const uint32_t* w, int n) { return 100 + rt_arg(w, n, 0); }
// Goes on to an address with no binding, so that the stop message has to print a call chain with
// this binding in it.
uint64_t calls_unbound(const uint32_t*, int) { return rt_call(0x4d0000, nullptr, 0); }

// A thunk is ff 25 followed by the slot's address, low byte first: 00 00 c9 00 is 0xc90000.
// Calling the thunk's address must reach the function bound to that slot, whether it was bound by
// full or by bare name.
TEST_F(GameFolder, DispatcherFollowsTheGamesImportThunks)
{
    pe_builder b = mkgame::game_image();
    b.imports("KERNEL32.dll", 0xc90000, {{"GetTickCount"}, {"Sleep"}, {"ExitProcess"}});
    b.poke(0x450000, {0xff, 0x25, 0x00, 0x00, 0xc9, 0x00}); // jmp [0xc90000]
    b.poke(0x450010, {0xff, 0x25, 0x04, 0x00, 0xc9, 0x00}); // jmp [0xc90004]
    b.poke(0x450020, {0xff, 0x25, 0x08, 0x00, 0xc9, 0x00});
    write_image(b);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    rt_bind_import("KERNEL32.dll!GetTickCount", slot_fn);
    rt_bind_import("Sleep", calls_unbound);
    rt_bind_import("NotImported", slot_fn); // nothing happens
    const uint32_t seven = 7;
    EXPECT_EQ(rt_call(0x450000, &seven, 1), 107u);
    // Two and not three: a name the image doesn't import adds no binding.
    EXPECT_EQ(rt_bind_count(), 2);
    // The chain holds the slot, not the thunk.
    EXPECT_EXIT(rt_call(0x450010, nullptr, 0), testing::ExitedWithCode(4),
                "no binding for 0x004d0000\n  called from 0x00c90004 Sleep\n$");
    // A recorded slot without a binding names its import.
    EXPECT_EXIT(rt_call(0x450020, nullptr, 0), testing::ExitedWithCode(4),
                "kx5: stop: no binding for 0x00c90008 KERNEL32.dll!ExitProcess\n");
}

// One way to damage a good file. spoil is a plain function pointer, so its lambdas can't capture.
// When message is empty the load must fail without a word on stderr; otherwise stderr must contain
// it.
struct bad_image {
    const char* what;
    void (*spoil)(std::vector<uint8_t>& file);
    const char* message;
};

// memcpy because the offset need not be aligned. The caller must leave four bytes after it:
// nothing is checked here.
void put32(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    memcpy(&f[at], &v, 4);
}

TEST_F(GameFolder, BadImagesAreRefused)
{
    // Two cases aim at the arithmetic of the bounds checks. With e_lfanew at 0xfffffff0, adding
    // 0x18 in 32 bits wraps to 8, which would look inside the file. Setting the high byte of the
    // section count makes it at least 65280, and at 40 bytes a header that table is over 2.6
    // million bytes long.
    const bad_image cases[] = {
        {"not MZ", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, ""},
        {"not PE", [](std::vector<uint8_t>& f) { f[pe_builder::lfanew] = 'X'; }, ""},
        {"shorter than 64 bytes", [](std::vector<uint8_t>& f) { f.resize(60); }, ""},
        {"headers cut short", [](std::vector<uint8_t>& f) { f.resize(pe_builder::lfanew + 200); }, ""},
        {"e_lfanew near 4 GB", [](std::vector<uint8_t>& f) { put32(f, 0x3c, 0xfffffff0u); }, ""},
        {"section table past the file", [](std::vector<uint8_t>& f) { f[pe_builder::off_nsections + 1] = 0xff; }, ""},
        {"another image base", [](std::vector<uint8_t>& f) { put32(f, pe_builder::off_image_base, 0x10000000); },
         "is not the KX5.EXE this port reads\n"},
    };
    pe_builder b = mkgame::game_image();
    for (const bad_image& c : cases) {
        // Built afresh for each case, so no damage carries over into the next.
        std::vector<uint8_t> file = b.build();
        c.spoil(file);
        data.write("KX5.EXE", file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(rt_init(exe.c_str()), -1) << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        if (*c.message)
            EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        else
            EXPECT_EQ(err, "") << c.what;
    }
}

// The heap begins at 0x1000000, and a section may end there but not beyond: 0xff0000 + 0x10001 is
// one byte too far, while 0xff0000 + 0x10000 just fits.
TEST_F(GameFolder, SectionsMustFitBelowTheHeapAndInTheFile)
{
    pe_builder high = mkgame::game_image();
    high.section(".big", 0xff0000, 0x10001);
    write_image(high);
    EXPECT_EQ(rt_init(exe.c_str()), -1);

    pe_builder past = mkgame::game_image();
    past.raw_override(1, 0x400, 0x10000000); // raw data runs past the end of the file
    write_image(past);
    EXPECT_EQ(rt_init(exe.c_str()), -1);

    pe_builder fits = mkgame::game_image();
    fits.section(".top", 0xff0000, 0x10000, {1, 2, 3});
    write_image(fits);
    ASSERT_EQ(rt_init(exe.c_str()), 0);
    // The section has three bytes of file data, so the third is 3 and the one after it reads zero,
    // like the rest of the section.
    EXPECT_EQ(g_rd8(0xff0002), 3);
    EXPECT_EQ(g_rd8(0xff0003), 0);
    EXPECT_EQ(g_rd16(0x400000), 0x5a4d); // the headers sit at the image base
}

// The image is good, so the refusal can only come from the table, rewritten here with 4000 in
// place of the default that the other tests load.
TEST_F(GameFolder, MathTablesMustLoad)
{
    write_image(mkgame::game_image());
    mkgame::write_sintab(data.file("SINTAB.DAT"), 4000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rt_init(exe.c_str()), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("kx5: cannot load " + data.file("SINTAB.DAT")),
              std::string::npos);
}

// --- the program ---

struct Program : GameFolder {
    // Arguments and NAME=value settings for one run of the real program. vars is taken by value,
    // so adding KX5_KEYS leaves the caller's list alone.
    kit::run_result run(std::vector<std::string> args, std::vector<std::string> vars = {})
    {
        vars.push_back("KX5_KEYS=");
        return kit::run_program(PELLVANE_BIN, args, vars);
    }
};

TEST_F(Program, WithoutGameFilesExplainsAndExits1)
{
    kit::run_result r = run({});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("pellvane: Pellvane needs the files from your Vorrhal 2 PC CD.\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(env.settings + "/data"), std::string::npos) << r.err;
}

// The message must show the folder without its trailing slashes: the newline straight after
// nowhere would not match otherwise.
TEST_F(Program, SettingPointingElsewhereIsNamed)
{
    kit::run_result r = run({}, {"KX5_DATA=" + data.path + "/nowhere//"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Pellvane can't find KX5.EXE in the folder your settings point at:\n\n    " + data.path +
                         "/nowhere\n"),
              std::string::npos)
        << r.err;
}

// A file that can't be opened gives two lines, one for the open and one for the load. A file that
// opens but is no image gives only the second.
TEST_F(Program, BadImagesExit1WithTheirMessage)
{
    kit::run_result missing = run({data.file("NOPE.EXE")});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("kx5: cannot open " + data.file("NOPE.EXE") + "\nkx5: cannot load " +
                               data.file("NOPE.EXE") + "\n"),
              std::string::npos)
        << missing.err;

    data.write("KX5.EXE", std::string("MZ not a game"));
    kit::run_result garbage = run({exe});
    EXPECT_EQ(garbage.exit_code, 1);
    EXPECT_NE(garbage.err.find("kx5: cannot load " + exe + "\n"), std::string::npos) << garbage.err;
    EXPECT_EQ(garbage.err.find("kx5: cannot open"), std::string::npos) << garbage.err;
}

// Every way of not giving the game exits 1 and says why and what to do; a
// folder named on the command line is spoken of as such.
TEST_F(Program, EachWayOfMissingTheGameSaysWhatToDo)
{
    // Apart from the fixture's own folder, which already holds SINTAB.DAT.
    kit::temp_dir empty;
    const std::string bin = PELLVANE_BIN;
    const std::string missing = data.file("missing");
    const std::string with_folder = bin + " /path/to/the/game/folder\n";
    // A well-formed image whose only difference is its base, so it is turned down for that and not
    // as a damaged file.
    pe_builder other = mkgame::game_image();
    other.image_base(0x10000000);
    // Every text in said must appear and none in unsaid. A run without arguments must name the
    // settings' data folder and not the one beside the binary, and a folder given on the command
    // line must not send the user to the settings.
    const struct {
        const char* what;
        std::vector<std::string> args, vars;
        std::vector<uint8_t> exe; // written as KX5.EXE unless empty
        std::vector<std::string> said, unsaid;
    } cases[] = {
        {"no argument", {}, {}, {},
         {"pellvane: Pellvane needs the files from your Vorrhal 2 PC CD.\n", with_folder, env.settings + "/data\n"},
         {bin.substr(0, bin.rfind('/')) + "/data"}},
        {"missing folder", {missing}, {}, {},
         {"kx5: cannot open " + missing + "\nkx5: cannot load " + missing + "\n",
          "pellvane: " + missing + ": there is no such file or folder: give the folder with the game's files, or "
                                   "its KX5.EXE, on the command line.\n"},
         {}},
        {"empty folder", {empty.path}, {}, {},
         {"Pellvane can't find KX5.EXE in the folder given on the command line:\n\n    " + empty.path +
              "\n    (the folder holds no KX5.EXE)\n",
          with_folder},
         {"paths.data", "settings"}},
        {"damaged KX5.EXE", {data.path}, {}, {'M', 'Z', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'g', 'a', 'm', 'e'},
         {"kx5: cannot load " + exe + "\npellvane: " + exe +
          ": it is not a Windows program: copy KX5.EXE from the game's CD again.\n"},
         {}},
        {"another version", {exe}, {}, other.build(),
         {"kx5: " + exe + " is not the KX5.EXE this port reads\n",
          "pellvane: " + exe + ": it is not the version of KX5.EXE this port reads"},
         {}},
        {"setting pointing nowhere", {}, {"KX5_DATA=" + missing}, {},
         {"Pellvane can't find KX5.EXE in the folder your settings point at:\n\n    " + missing +
          "\n    (there is no such folder)\n\nFix paths.data in\n"},
         {}},
    };
    for (const auto& c : cases) {
        // Removed first, or a case that needs the file absent would find the one an earlier case
        // wrote.
        remove(exe.c_str());
        if (!c.exe.empty())
            data.write("KX5.EXE", c.exe);
        kit::run_result r = run(c.args, c.vars);
        EXPECT_EQ(r.exit_code, 1) << c.what << ":\n" << r.err;
        for (const std::string& text : c.said)
            EXPECT_NE(r.err.find(text), std::string::npos) << c.what << ": " << text << "\n" << r.err;
        for (const std::string& text : c.unsaid)
            EXPECT_EQ(r.err.find(text), std::string::npos) << c.what << ": " << text << "\n" << r.err;
    }
}

// Exit code 4 is a stop by the runtime, where failing to load gives 1, so it shows together with
// the traced call that the folder was accepted and the game was entered.
TEST_F(Program, AFolderOnTheCommandLineIsTheDataFolder)
{
    write_image(mkgame::game_image());
    kit::run_result r = run({data.path + "/"}, {"KX5_TRACE=1"});
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_NE(r.err.find("0x004a8b04 game_main(400000, "), std::string::npos) << r.err;
}

// The fixture has already written the table, so it has to be removed. Both the maths code and the
// loader report the failure.
TEST_F(Program, MissingSintabIsReported)
{
    write_image(mkgame::game_image());
    remove(data.file("SINTAB.DAT").c_str());
    kit::run_result r = run({exe});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("kx5math: cannot open " + data.file("SINTAB.DAT")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kx5: cannot load " + exe), std::string::npos) << r.err;
}

TEST_F(Program, CallsWinMainWithTheImageBaseAndAnEmptyCommandLine)
{
    write_image(mkgame::game_image());
    // Found through the data folder of the settings, without an argument. The
    // command line is the main thread's first frame; the engine stops later,
    // at the first game function that is not built yet.
    kit::run_result r = run({}, {"KX5_DATA=" + data.path, "KX5_TRACE=1"});
    EXPECT_EQ(r.exit_code, 4) << r.err;
    // The third argument is the address of the command line: its frame is rounded up to 16 bytes
    // and ends at 0x3f00000, which gives 0x3effff0.
    EXPECT_NE(r.err.find("0x004a8b04 game_main(400000, 0, 3effff0, 1)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kx5: stop: no binding for "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  called from 0x004a8b04 game_main\n"), std::string::npos) << r.err;
}

// --- the data folder ---

struct DataDir : kit::guest_process {
    // Holds no game file unless a test writes one.
    kit::temp_dir folder;
};

TEST_F(DataDir, TrailingSeparatorsGoButTheFirstCharacterStays)
{
    const struct {
        std::string given, expect;
    } cases[] = {
        {folder.path + "///", folder.path},
        {folder.path + "\\", folder.path},
        {"/", "/"},
        {"C:\\", "C:"},
    };
    for (const auto& c : cases) {
        // Reset before the new value is set, so that no case sees the answer to the one before.
        data_dir_reset();
        env.set("KX5_DATA", c.given.c_str());
        EXPECT_EQ(std::string(data_dir()), c.expect);
        // The trimmed path is also written back to the environment, so whoever reads KX5_DATA
        // after data_dir gets the same folder.
        EXPECT_EQ(std::string(getenv("KX5_DATA")), c.expect);
    }
}

// This relative value is not taken as the folder when the game isn't in it: the answer comes from
// the search, and data_dir_found still reports that no game was found there.
TEST_F(DataDir, DiscFilesWithoutTheGameFallsBackToTheSearch)
{
    env.set("KX5_DATA", "disc/files");
    // Neither candidate holds the game: the program-folder candidate wins.
    std::string dir = data_dir();
    EXPECT_EQ(dir.substr(dir.size() - 5), "/data");
    EXPECT_EQ(data_dir_found(), 0);
}

// Only the name counts, in any case: a file holding a single x is enough to be found.
TEST_F(DataDir, GivenFolderIsScannedIgnoringCase)
{
    folder.write("kx5.exe", std::string("x"));
    env.set("KX5_DATA", folder.path.c_str());
    EXPECT_EQ(data_dir_found(), 1);
}

// KX5_DATA is not set here, so the folder comes from the search, which prefers a candidate that
// holds the game. The mixed case of the name must not matter here either.
TEST_F(DataDir, SettingsFolderCandidateIsSearched)
{
    std::filesystem::create_directories(env.settings + "/data");
    std::ofstream(env.settings + "/data/Kx5.Exe") << "x";
    EXPECT_EQ(std::string(data_dir()), env.settings + "/data");
    EXPECT_EQ(data_dir_found(), 1);
}

} // namespace
} // namespace loader_test
