// The program on a copy of the synthetic game with one kind of its files
// missing, empty, cut in half or with bytes changed, as a player's copy of the
// CD may have them: how the run ends and what it says. A file the game cannot
// go on without is named first, said to be missing or damaged, with what to
// do, and the program ends with exit code 1; a file the game goes on without
// is named once. Files read on the same stretch of the way and that the game
// goes on without share a run, each with its own row.
#include "kit/env.h"
#include "kit/play.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace damaged_files_test {
namespace {

enum class damage { missing, empty, half, bytes };
const char* const DAMAGE_NAMES[] = {"missing", "empty", "cut in half", "bytes changed"};

// How far a run goes: each stretch ends past the reads of its files. The key
// scripts count frames of the game's clock, which follows the presented
// frames, so every run meets the same frames.
enum class route { title, movie, load_screen, round, ice_round };
struct route_def {
    const char* keys;
    const char* until;
};
const route_def ROUTES[] = {
    {"30:SPACE:5,31:wait/screen/title", "wait for screen title met"},
    // No key: the intro's pictures, then the movie, then the title.
    {"1:wait/screen/title", "wait for screen title met"},
    // The single-player menu's third button.
    {"30:SPACE:5,31:wait/screen/title,60:RETURN:10,140:DOWN:10,180:DOWN:10,220:RETURN:10,"
     "221:wait/text/Choose a saved game to load",
     "wait for text Choose a saved game to load met"},
    // Single player, the arena, the first car, two opponents, the globe, the line-up, the round.
    {"30:SPACE:5,31:wait/screen/title,40:RETURN:5,90:DOWN:5,110:RETURN:5,160:RETURN:5,161:wait/screen/car_select,"
     "200:RETURN:5,280:RETURN:5,330:RETURN:5,380:DOWN:5,410:DOWN:5,440:RETURN:5,441:wait/screen/round",
     "wait for screen round met"},
    // The same to the arena of level 6 (ICE, the collapsing floor's): the
    // level select's carousel turned five times.
    {"30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30,720:RIGHT:30,780:RIGHT:30,840:RIGHT:30,900:RIGHT:30,"
     "960:RIGHT:30,1200:RETURN:30,1450:RETURN:30,1700:RETURN:30,1850:RETURN:30,2000:DOWN:30,2100:DOWN:30,"
     "2200:RETURN:30,2201:wait/screen/round",
     "wait for screen round met"},
};

constexpr int PLAYS_ON = -1; // the run reaches its route's end and is ended there

struct row {
    const char* file; // in the game folder
    damage how;
    route to;
    int exit;                      // the program's exit code, or PLAYS_ON
    std::vector<std::string> says; // on standard error, all before any "kx5: stop:"
    bool alone = false;            // a run of its own even when the game goes on
};

// The file as the game's CD names it.
std::string cd_name(const char* file)
{
    std::string s = file;
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string told(const char* file, const std::string& why)
{
    return "pellvane: " + cd_name(file) + " cannot be read whole (" + why + "); the game goes on without it\n";
}

// The first line of a stop in a file's reading, after the folder's path.
std::string stopped(const char* file, const std::string& state)
{
    return "/" + std::string(file) + ": " + state + ": copy " + cd_name(file) + " from the game's CD again.\n";
}

const std::string MISSING = "it is missing, and the game cannot go on without it";
const std::string EMPTY = "it is empty, and the game cannot go on without it";
const std::string DAMAGED = "it is damaged, and the game cannot go on with it";
const std::string TABLES = "KX5.EXE: the game's tables in SINTAB.DAT beside it or in KX5.EXE itself cannot be read "
                           "(above): copy both from the game's CD again.\n";
const std::string CUT = "it is cut short or damaged", SHORT = "it is shorter than its own header says";
const std::string BOX = "kx5: MessageBox [Vorrhal 2] The movie D:\\MOVIES\\INTRO.AVI cannot be opened.\n";

// The car select's scene damaged: no car is chosen, and the level's files
// of the car after the last are missing.
std::vector<std::string> without_the_car_select(const std::string& why)
{
    return {told("SHELLDB1/CARSEL.DPC", why), stopped("CARSDB/XX.DPC", MISSING),
            "pellvane: other files that could not be read whole: SHELLDB1\\CARSEL.DPC, CARSDB\\XX.TPC.\n"};
}

const row ROWS[] = {
    {"KX5.EXE", damage::missing, route::title, 1, {"Pellvane can't find KX5.EXE in the folder given on the command line"}},
    {"KX5.EXE", damage::empty, route::title, 1,
     {"KX5.EXE: it is not a Windows program: copy KX5.EXE from the game's CD again.\n"}},
    {"KX5.EXE", damage::half, route::title, 1,
     {"KX5.EXE: it is damaged, shorter than its own headers say: copy KX5.EXE from the game's CD again.\n"}},
    // The bytes changed in the middle half of the executable take in its
    // tables (its bitmaps at the end make it longer).
    {"KX5.EXE", damage::bytes, route::round, 1, {"kx5math: atan table not found in ", TABLES}},
    {"SINTAB.DAT", damage::missing, route::title, 1, {TABLES}},
    {"SINTAB.DAT", damage::empty, route::title, 1, {TABLES}},
    {"SINTAB.DAT", damage::half, route::title, 1, {TABLES}},
    {"SINTAB.DAT", damage::bytes, route::title, PLAYS_ON, {}},
    {"VGA8X8.FNT", damage::missing, route::round, PLAYS_ON, {told("VGA8X8.FNT", "it is missing")}},
    {"VGA8X8.FNT", damage::empty, route::round, PLAYS_ON, {told("VGA8X8.FNT", "it is empty")}},
    {"VGA8X8.FNT", damage::half, route::round, PLAYS_ON, {told("VGA8X8.FNT", "it holds 1024 of its 2048 bytes")}},
    {"VGA8X8.FNT", damage::bytes, route::round, PLAYS_ON, {}},
    // The disc image's sheet and its tracks: the CD's own words, and no music.
    {"KX5.CUE", damage::missing, route::title, PLAYS_ON, {"kx5 cd: no CD image (set KX5_CDIMAGE to the .cue)\n"}, true},
    {"KX5.CUE", damage::empty, route::title, PLAYS_ON, {"KX5.CUE: no tracks\n"}, true},
    {"KX5.CUE", damage::half, route::title, PLAYS_ON, {"kx5 host: CD music: MCI error 282: "}, true},
    {"KX5.CUE", damage::bytes, route::title, PLAYS_ON, {"KX5.CUE: bad INDEX\n"}, true},
    {"KX5.BIN", damage::missing, route::title, PLAYS_ON, {"KX5.CUE: cannot open a FILE of the .cue\n"}},
    {"KX5.BIN", damage::empty, route::title, PLAYS_ON, {"kx5 host: CD music: MCI error 282: "}},
    {"KX5.BIN", damage::half, route::title, PLAYS_ON, {"KX5.BIN: 1499400 bytes are not whole sectors"}},
    {"KX5.BIN", damage::bytes, route::title, PLAYS_ON, {}},
    {"SHELL.BNK", damage::missing, route::title, PLAYS_ON, {told("SHELL.BNK", "it is missing")}},
    {"SHELL.BNK", damage::empty, route::title, PLAYS_ON, {told("SHELL.BNK", "it is empty")}},
    {"SHELL.BNK", damage::half, route::title, PLAYS_ON,
     {told("SHELL.BNK", "it is damaged: a waveform beyond the end of the file")}},
    {"SHELL.BNK", damage::bytes, route::title, PLAYS_ON,
     {told("SHELL.BNK", "it is damaged: a waveform beyond the end of the file")}},
    {"MOVIES/INTRO.AVI", damage::missing, route::movie, PLAYS_ON, {BOX}},
    {"MOVIES/INTRO.AVI", damage::empty, route::movie, PLAYS_ON, {BOX}},
    {"MOVIES/INTRO.AVI", damage::half, route::movie, PLAYS_ON, {told("MOVIES/INTRO.AVI", SHORT)}},
    {"MOVIES/INTRO.AVI", damage::bytes, route::movie, PLAYS_ON, {}},
    // Models: the player's car, the arena, the car select's scene.
    {"CARSDB/SC.DPC", damage::missing, route::round, 1, {stopped("CARSDB/SC.DPC", MISSING)}},
    {"CARSDB/SC.DPC", damage::empty, route::round, 1, {stopped("CARSDB/SC.DPC", EMPTY)}},
    {"CARSDB/SC.DPC", damage::half, route::round, PLAYS_ON, {told("CARSDB/SC.DPC", CUT)}},
    {"CARSDB/SC.DPC", damage::bytes, route::round, PLAYS_ON, {told("CARSDB/SC.DPC", CUT)}},
    {"LEVELS/L1.DPC", damage::missing, route::round, PLAYS_ON, {told("LEVELS/L1.DPC", "it is missing")}},
    {"LEVELS/L1.DPC", damage::empty, route::round, PLAYS_ON, {told("LEVELS/L1.DPC", "it is empty")}},
    {"LEVELS/L1.DPC", damage::half, route::round, 1,
     {stopped("LEVELS/L1.DPC", DAMAGED), "kx5: stop: level object list beyond the image"}},
    {"LEVELS/L1.DPC", damage::bytes, route::round, PLAYS_ON, {told("LEVELS/L1.DPC", CUT)}},
    {"SHELLDB1/CARSEL.DPC", damage::missing, route::round, 1, without_the_car_select("it is missing")},
    {"SHELLDB1/CARSEL.DPC", damage::empty, route::round, 1, without_the_car_select("it is empty")},
    // Cut in half, the scene's object list lies past the bytes read: its load stops.
    {"SHELLDB1/CARSEL.DPC", damage::half, route::round, 1,
     {stopped("SHELLDB1/CARSEL.DPC", DAMAGED), "kx5: stop: level object list beyond the image"}},
    {"SHELLDB1/CARSEL.DPC", damage::bytes, route::round, 1, without_the_car_select(CUT)},
    // Texture pages, pictures and the fonts' picture.
    {"LEVELS/L1.TPC", damage::missing, route::round, PLAYS_ON, {told("LEVELS/L1.TPC", "it is missing")}},
    {"LEVELS/L1.TPC", damage::empty, route::round, PLAYS_ON, {told("LEVELS/L1.TPC", "it is empty")}},
    {"LEVELS/L1.TPC", damage::half, route::round, PLAYS_ON, {told("LEVELS/L1.TPC", CUT)}},
    {"LEVELS/L1.TPC", damage::bytes, route::round, PLAYS_ON, {told("LEVELS/L1.TPC", CUT)}},
    {"SHELLDB1/TITLE.TIM", damage::missing, route::title, PLAYS_ON, {told("SHELLDB1/TITLE.TIM", "it is missing")}},
    {"SHELLDB1/TITLE.TIM", damage::empty, route::title, PLAYS_ON, {told("SHELLDB1/TITLE.TIM", "it is empty")}},
    {"SHELLDB1/TITLE.TIM", damage::half, route::title, PLAYS_ON,
     {told("SHELLDB1/TITLE.TIM", "it is no picture the game can show")}},
    {"SHELLDB1/TITLE.TIM", damage::bytes, route::title, PLAYS_ON, {}},
    {"SHELLDB1/LOAD.PCX", damage::missing, route::load_screen, PLAYS_ON, {told("SHELLDB1/LOAD.PCX", "it is missing")}},
    {"SHELLDB1/LOAD.PCX", damage::empty, route::load_screen, PLAYS_ON, {told("SHELLDB1/LOAD.PCX", "it is empty")}},
    {"SHELLDB1/LOAD.PCX", damage::half, route::load_screen, PLAYS_ON, {told("SHELLDB1/LOAD.PCX", SHORT)}},
    {"SHELLDB1/LOAD.PCX", damage::bytes, route::load_screen, PLAYS_ON, {told("SHELLDB1/LOAD.PCX", SHORT)}},
    {"SHELLDB1/FONTS.IMG", damage::missing, route::title, PLAYS_ON, {told("SHELLDB1/FONTS.IMG", "it is missing")}},
    {"SHELLDB1/FONTS.IMG", damage::empty, route::title, PLAYS_ON, {told("SHELLDB1/FONTS.IMG", "it is empty")}},
    {"SHELLDB1/FONTS.IMG", damage::half, route::title, PLAYS_ON, {told("SHELLDB1/FONTS.IMG", SHORT)}},
    {"SHELLDB1/FONTS.IMG", damage::bytes, route::title, PLAYS_ON, {}},
    // The arena's terrain: ramps, ground zones and route nodes.
    {"TERRAIN/FWY.RMP", damage::missing, route::round, PLAYS_ON, {told("TERRAIN/FWY.RMP", "it is missing")}},
    {"TERRAIN/FWY.RMP", damage::empty, route::round, PLAYS_ON, {told("TERRAIN/FWY.RMP", "it is empty")}},
    {"TERRAIN/FWY.RMP", damage::half, route::round, PLAYS_ON,
     {told("TERRAIN/FWY.RMP", "it holds 3150 of its 6300 bytes")}},
    {"TERRAIN/FWY.RMP", damage::bytes, route::round, PLAYS_ON, {}},
    {"TERRAIN/FWY.GRP", damage::missing, route::round, PLAYS_ON, {told("TERRAIN/FWY.GRP", "it is missing")}},
    {"TERRAIN/FWY.GRP", damage::empty, route::round, PLAYS_ON, {told("TERRAIN/FWY.GRP", "it is empty")}},
    {"TERRAIN/FWY.GRP", damage::half, route::round, PLAYS_ON,
     {told("TERRAIN/FWY.GRP", "it holds 3018 of its 6036 bytes")}},
    {"TERRAIN/FWY.GRP", damage::bytes, route::round, PLAYS_ON, {}},
    {"TERRAIN/FWY.PTS", damage::missing, route::round, PLAYS_ON, {told("TERRAIN/FWY.PTS", "it is missing")}},
    {"TERRAIN/FWY.PTS", damage::empty, route::round, PLAYS_ON, {told("TERRAIN/FWY.PTS", "it is empty")}},
    {"TERRAIN/FWY.PTS", damage::half, route::round, PLAYS_ON,
     {told("TERRAIN/FWY.PTS", "it holds 1680 of its 3360 bytes of route nodes")}},
    {"TERRAIN/FWY.PTS", damage::bytes, route::round, PLAYS_ON, {}},
    // Another arena's: its set-up runs more of the arena's code over them.
    {"TERRAIN/ICE.RMP", damage::half, route::ice_round, PLAYS_ON,
     {told("TERRAIN/ICE.RMP", "it holds 3150 of its 6300 bytes")}},
    {"TERRAIN/ICE.GRP", damage::half, route::ice_round, PLAYS_ON,
     {told("TERRAIN/ICE.GRP", "it holds 3018 of its 6036 bytes")}},
    {"TERRAIN/ICE.PTS", damage::half, route::ice_round, PLAYS_ON,
     {told("TERRAIN/ICE.PTS", "it holds 1680 of its 3360 bytes of route nodes")}},
};

// The copy's files are links to the game's: a spoiled one is written anew.
void spoil(const std::string& path, damage how)
{
    std::string bytes = kit::read_file(path);
    std::filesystem::remove(path);
    if (how == damage::missing)
        return;
    if (how == damage::empty)
        bytes.clear();
    else if (how == damage::half)
        bytes.resize(bytes.size() / 2);
    else
        for (size_t i = bytes.size() / 4; i < 3 * bytes.size() / 4; i += 7)
            bytes[i] = char(bytes[i] ^ 0xa5);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One run: the game folder copied, the files spoiled, the program run as far
// as the route goes.
kit::run_result run(const std::string& game, const std::vector<const char*>& files, damage how, route to)
{
    kit::temp_dir copy;
    std::filesystem::copy(game, copy.path,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links);
    for (const char* f : files)
        spoil(copy.path + "/" + f, how);
    const route_def& r = ROUTES[int(to)];
    const std::vector<std::string> vars = {"KX5_KEYS=" + std::string(r.keys), "KX5_KEYS_LOG=1", "KX5_FRAME_CLOCK=1",
                                           "KX5_SCALE=1", "KX5_VSYNC=0", "KX5_VBLANK=0", "KX5_MSGBOX=6",
                                           "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    return kit::run_program(PELLVANE_BIN, {copy.path}, vars, 300, {r.until});
}

std::string what(const row& r)
{
    return std::string(r.file) + " " + DAMAGE_NAMES[int(r.how)];
}

void check(const row& r, const kit::run_result& got)
{
    SCOPED_TRACE(what(r));
    const std::string& err = got.err;
    const size_t stop = err.find("kx5: stop:");
    if (r.exit == PLAYS_ON) {
        EXPECT_NE(err.find(ROUTES[int(r.to)].until), std::string::npos) << err;
        EXPECT_EQ(stop, std::string::npos) << err;
    } else {
        EXPECT_EQ(got.exit_code, r.exit) << err;
    }
    for (const std::string& s : r.says) {
        const size_t at = err.find(s);
        EXPECT_NE(at, std::string::npos) << s << "\n" << err;
        if (stop != std::string::npos && s.rfind("kx5: stop:", 0) != 0)
            EXPECT_LT(at, stop) << s << "\n" << err;
    }
    // A file the game says nothing of is named nowhere.
    if (r.says.empty())
        EXPECT_EQ(err.find(cd_name(r.file) + " cannot be read whole"), std::string::npos) << err;
}

TEST(DamagedFiles, EachKindOfFileMissingEmptyCutOrChangedEndsOrPlaysOnAndSaysSo)
{
    kit::test_env env;
    kit::temp_dir game;
    ASSERT_TRUE(kit::synthetic_game(game.path));

    // The runs: a row of its own for each that ends the program, a shared
    // one for those on the same route that play on with the same damage.
    struct one_run {
        damage how;
        route to;
        std::vector<const row*> rows;
    };
    std::vector<one_run> runs;
    std::map<std::tuple<int, int>, size_t> shared;
    for (const row& r : ROWS) {
        const auto key = std::make_tuple(int(r.how), int(r.to));
        if (r.exit == PLAYS_ON && !r.alone && shared.count(key)) {
            runs[shared[key]].rows.push_back(&r);
            continue;
        }
        if (r.exit == PLAYS_ON && !r.alone)
            shared[key] = runs.size();
        runs.push_back({r.how, r.to, {&r}});
    }
    // A few at a time: each is a program of its own.
    constexpr size_t AT_ONCE = 4;
    for (size_t from = 0; from < runs.size(); from += AT_ONCE) {
        std::vector<std::future<kit::run_result>> going;
        for (size_t i = from; i < std::min(runs.size(), from + AT_ONCE); i++) {
            std::vector<const char*> files;
            for (const row* r : runs[i].rows)
                files.push_back(r->file);
            going.push_back(std::async(std::launch::async, run, game.path, files, runs[i].how, runs[i].to));
        }
        for (size_t i = from; i < std::min(runs.size(), from + AT_ONCE); i++) {
            const kit::run_result got = going[i - from].get();
            for (const row* r : runs[i].rows)
                check(*r, got);
        }
    }
}

} // namespace
} // namespace damaged_files_test
