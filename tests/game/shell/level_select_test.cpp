// The level select under a scripted scene runner: every game function it
// reaches is a recording stand-in, and the run ends the way the test says.
#include "game/shell/level_select.h"

#include "game/shell/level_loader.h"
#include "game/shell/menu_commands.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_frame.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Runs the level select screen in guest memory with the functions it calls swapped for recorders,
// then checks the frame it built, the calls it made and the bytes it stored. The fixture binds the
// shell, puts a recorder at the listed addresses and lets answer play the scene's part. During a
// call, scene_image_init gives the fixture the frame's address, and sceneRun uses it to leave the
// marks of the scripted way out. A test therefore sets kind, choice, fired and run_result before
// call, and reads the log, the frame and the setup bytes after it.
void rt_bind_shell();

namespace level_select_test {
namespace {

using kit::call_line;

// SETUP is treated as 52 bytes: the game type at +0, the player count at +1, the opponent count at
// +2 and the level at +31. The fixture stores BANK at 0x626010, and the tests find it again at +28
// of the commands at 1308 and 1340.
constexpr uint32_t LEVEL_SELECT = 0x47a388, SETUP = 0x624ea8, BANK = 0x1100100;

// The names tie three places together: answer compares them, the expected lines are spelled with
// them and calls_of filters by them. A name changed here has to change there too.
const struct {
    uint32_t address;
    const char* name;
} game_functions[] = {
    {0x469f08, "sceneInit"},          {0x469c40, "scene_image_init"},   {0x46a15c, "scene_add_item"},
    {0x46a138, "scene_add_decor"},    {0x46a18c, "scene_add_action"},   {0x46a324, "scene_load_resources"},
    {0x469c78, "scene_image_load"},   {0x46a5fc, "sceneRun"},           {0x469cdc, "scene_choice_get"},
    {0x4ad848, "gpu_frame_begin"}, {0x451f28, "fontPrintCenteredXY"},
    {0x495b14, "en2_display_495b14"}, {0x499408, "en7_file_build_path"}, {0x452d28, "game_set_palette_mode"},
    {0x452d48, "fontColorByteSet"},
};

// One fixture can serve several calls in a test. Of its state call clears just the log's lines, so
// kind, choice, fired, run_result and frame keep their last values until something sets them
// again.
struct LevelSelect : kit::guest_process {
    kit::call_log log;
    // The scripted way out: kind is put in the Scene's byte at +68, choice is the answer to
    // scene_choice_get, and fired is put at +39 of the event record at frame + 1268.
    uint8_t kind = 0, choice = 0, fired = 0;
    uint32_t run_result = 0x47baa0;
    // Zero until the screen first calls scene_image_init, whose first argument is the frame. The
    // tests add record offsets to it.
    uint32_t frame = 0;
    std::vector<uint8_t> label_class_during_run;

    LevelSelect()
    {
        bind({rt_bind_shell});
        for (const auto& f : game_functions)
            log.stand_in(f.address, f.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        rt_frame_push(16);
        g_wr32(0x626010, BANK);
        // The two sets of counters lie four bytes apart and share no value: 3, 4, 5 at 0x4e8060
        // and 30, 31, 32 at 0x4e805c. A counter found in the frame thus tells which set it was
        // copied from.
        const uint8_t counters[] = {3, 4, 5, 30, 31, 32};
        g_write(0x4e8060, counters, 3);
        g_write(0x4e805c, counters + 3, 3);
    }

    // Called for the recorded functions with their argument words. Names not handled here get 0.
    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "scene_image_init")
            frame = w[0];
        // The writes below go through frame, so scene_image_init must have been called before
        // sceneRun.
        if (name == "sceneRun") {
            // The run ends as a leave command ends it; the label's class word is the Scene's meanwhile.
            g_wr8(SCENE_SHELL + 68, kind);
            g_wr8(frame + 1268 + 39, fired);
            g_wr32(frame + 608 + 8, 0x4e5744);
            return run_result;
        }
        if (name == "scene_choice_get")
            return choice;
        return 0;
    }

    // Runs the screen once on a fresh set-up. The screen takes one argument word, the address of
    // the screen it was reached from, and its result is the address of the screen to go to next.
    uint32_t call(uint8_t type, uint8_t players, uint32_t previous)
    {
        g_fill(SETUP, 0, 52);
        g_wr8(SETUP, type);
        g_wr8(SETUP + 1, players);
        // Level 1 is what a way out that stores nothing leaves behind; the accepting cases below
        // all end on another level.
        g_wr8(SETUP + 31, 1);
        // 77 marks an opponent count the screen did not touch. A count it stores is at most nine,
        // so the two cannot be confused.
        g_wr8(SETUP + 2, 77);
        log.lines.clear();
        // The guest frame stack must be back where it was after the call, whichever way the run
        // ended; a frame left pushed would shift the frames of later calls.
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(LEVEL_SELECT, &previous, 1));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
    // The bracket ends the name, so a function whose longer name merely begins the same way is not
    // picked up.
    std::vector<std::string> calls_of(const std::string& name) const { return log.starting(name + "("); }
};

// The screen's frame records and the counter numbers' words, pinned whole.
TEST(LevelSelectLayout, TheFrameRecordsAndCountersWhole)
{
    // With the frame based at address 0, the address of a record is its offset, which can be
    // compared with the numbers directly.
    const level_select_frame f{0};
    const std::pair<int64_t, int64_t> fields[] = {
        {SH_LEVEL_SELECT_FRAME, 1864}, {f.label().address(), 608}, {f.button().address(), 704},
        {f.carousel().address(), 948}, {f.events().address(), 1268}, {f.events().fired().address(), 1307},
        {f.counters().address(), 1856}, {f.net_counters().address(), 1860}, {SH_NET_LEVEL_COUNTERS, 0x4e805c},
        {SH_LEVEL_COUNTERS, 0x4e8060},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(LevelSelect, TheSceneIsBuiltInItsOrderFromTheFrameRecords)
{
    // Way out 2 draws no message, so the run and the font colour call close the log, as the check
    // of the last four lines needs.
    kind = 2;
    call(1, 1, 0x478edc);
    ASSERT_NE(frame, 0u);
    const uint32_t f = frame;
    const std::vector<std::string> start = {
        call_line("sceneInit", {SCENE_SHELL, 0x4780fc, 0x478edc, 0x477b90, 0}),
        call_line("en7_file_build_path", {f + 308, 0x4e2907, 1}),
        call_line("scene_image_init", {f, f + 308, 190000}),
        call_line("game_set_palette_mode"),
        call_line("scene_add_item", {SCENE_SHELL, f + 704}),
    };
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 5), start);
    std::vector<std::string> decor;
    // These are frame offsets in the order of registration, which is not their order in the frame:
    // the carousel at 948 comes first and the label at 608 fourth.
    for (uint32_t d : {948, 788, 868, 608, 1108, 1028, 1188})
        decor.push_back(call_line("scene_add_decor", {SCENE_SHELL, f + d}));
    EXPECT_EQ(calls_of("scene_add_decor"), decor);
    const std::vector<std::string> actions = calls_of("scene_add_action");
    ASSERT_EQ(actions.size(), 72u);
    // The fourth argument says what to do with the command: 0 adds it, 1 removes it and 2 runs it.
    // The four samples cover all three, and their positions follow from the rows of the joined
    // table in the next test: the first five rows give 7 + 7 + 3 + 3 + 3 = 23 actions, so event 18
    // begins at 23.
    EXPECT_EQ(actions[0], call_line("scene_add_action", {SCENE_SHELL, 17, f + 868, 0, f + 1796}));
    EXPECT_EQ(actions[23], call_line("scene_add_action", {SCENE_SHELL, 18, 0, 1, f + 1268}));
    EXPECT_EQ(actions[53], call_line("scene_add_action", {SCENE_SHELL, 2, f + 1568, 2, f + 1456}));
    EXPECT_EQ(actions[71], call_line("scene_add_action", {SCENE_SHELL, 2, f + 1268, 0, f + 1816}));
    const std::vector<std::string> end = {
        call_line("scene_load_resources", {SCENE_SHELL, 0x4e291e}), call_line("scene_image_load", {f}),
        call_line("sceneRun", {SCENE_SHELL}), call_line("fontColorByteSet", {6})};
    EXPECT_EQ(std::vector<std::string>(log.lines.end() - 4, log.lines.end()), end);

    // The view, the Scene's image record and some records the commands work on.
    EXPECT_EQ(int32_t(g_rd32(SCENE_SHELL + 16 + 4)), -2800);
    // The screen has already returned here, so these reads see what its frame was left holding,
    // including what was written during and after the run.
    EXPECT_EQ(g_rd32(SCENE_SHELL + 76), f);
    EXPECT_EQ(g_rd32(f + 704 + 80), 0x47baa0u);
    EXPECT_EQ(int32_t(g_rd32(f + 868 + 48)), 2048);        // the right arrow is the left one turned
    EXPECT_EQ(int32_t(g_rd32(f + 1108 + 52)), -300);       // the accept area's left edge
    EXPECT_EQ(g_rd32(f + 1708 + 24), 0x477b74u);          // the level name's text function
    EXPECT_EQ(g_rd32(f + 1708 + 16), f + 948);            // of the carousel's choice
    EXPECT_EQ(int32_t(g_rd32(f + 1624 + 16)), -512);       // a flip backward
    EXPECT_EQ(g_rd32(f + 1340 + 28), BANK);
    EXPECT_EQ(g_rd32(f + 1836 + 16), 4u);
    EXPECT_EQ(g_rd16(f + 608 + 90), 320); // the label's x
    EXPECT_EQ(g_rd32(f + 608 + 8), CLS_LABEL); // put back after the run
}

// The frame as the run finds it, every item and command, and the 72 actions
// as registered, all whole.
TEST_F(LevelSelect, TheItemsCommandsAndActionsWhole)
{
    // SCENE has to be the same address as SCENE_SHELL, because the expected action lines are built
    // from it and compared with the logged ones.
    constexpr uint32_t SCENE = 0x50fad8, BUTTON = 0x4e5798, AREA = 0x4e57a0;
    std::string built;
    log.answer = [this, &built](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        // The frame is copied before answer gets its turn, since answer overwrites the label's
        // class word and the fired byte. The label is therefore expected with 0x4e5740 here, not
        // with the 0x4e5744 it has during the run.
        if (name == "sceneRun" && built.empty())
            built = kit::guest_bytes(frame, 1864);
        return answer(name, w);
    };
    kind = 2;
    call(3, 1, 0x478edc);
    ASSERT_EQ(built.size(), 1864u);
    const uint32_t f = frame;
    // Reads from the copy at a frame offset, not from guest memory, which has changed since.
    auto rd = [&](uint32_t at, int bytes) { return kit::scene_word(built, at, bytes); };
    // A row begins with the frame offset and the class. The group of four is the box from +52 on,
    // so -300 in the row of 1108 is the left edge read in the test above. The areas follow one
    // another at 80 bytes, while the button takes 84: its last word, at +80, is the screen it
    // leads to.
    const std::vector<kit::scene_item> items = {
        {608, 0x4e5740, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {704, BUTTON, 9000, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {-200, -120, 200, 120}, true, 0x47baa0},
        {788, AREA, 9004, 1, 1, -1, {-280, -2240, 0}, {0, 0, 0}, {-257, -40, -219, 40}, true, 0},
        {868, AREA, 9004, 1, 1, -1, {280, -2240, 0}, {0, 0, 2048}, {222, -40, 260, 40}, true, 0},
        {948, AREA, 9001, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {1028, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-100, -210, 100, -190}, true, 0},
        {1108, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-300, -210, -170, -190}, true, 0},
        {1188, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {170, -210, 300, -190}, true, 0},
    };
    kit::expect_scene_items(built, items, BUTTON);
    // The level name: font colour slot 6, the first text, centred at 320, 410.
    EXPECT_EQ((std::vector<int32_t>{rd(608 + 80, 1), rd(608 + 84, 4), rd(608 + 88, 1), rd(608 + 90, 2),
                                    rd(608 + 92, 2)}),
              (std::vector<int32_t>{6, 0x4e291d, 1, 320, 410}));
    // Commands: frames (where timed), class, and the words from +12; F marks a
    // frame offset, U a word the command does not use.
    constexpr int64_t F = kit::FRAME_AT, U = kit::UNUSED;
    constexpr int32_t UNTIMED = kit::UNTIMED;
    constexpr uint32_t TURN = 0x4e5778, STEP = 0x4e5790, LEAVE = 0x4e5760;
    // Offset plus size gives the next row's offset, 1308 + 32 = 1340 for one, and the last command
    // ends at 1856, where the counters pointer begins. The LEAVE rows end in 0, 1, 2 and 4, the
    // values that kind takes in the test of the ways out.
    const std::vector<kit::scene_command> commands = {
        {1308, 32, 0x4e5794, UNTIMED, {U, 28, 0, 0, BANK}},
        {1340, 32, 0x4e5794, UNTIMED, {U, 29, 0, 0, BANK}},
        {1372, 28, TURN, 8, {F + 788, 0, 512, 0}},
        {1400, 28, TURN, 4, {F + 704, 512, 0, 0}},
        {1428, 28, TURN, 4, {F + 704, 512, 0, 0}},
        {1456, 28, STEP, -1, {F + 948, 0, -1, 0}},
        {1484, 28, STEP, -1, {F + 948, 0, 1, 0}},
        {1512, 28, TURN, 4, {F + 948, -512, 0, 0}},
        {1540, 28, TURN, 8, {F + 868, 0, 512, 0}},
        {1568, 28, TURN, 4, {F + 948, 512, 0, 0}},
        {1596, 28, TURN, 4, {F + 704, -512, 0, 0}},
        {1624, 28, TURN, 4, {F + 704, -512, 0, 0}},
        {1652, 28, TURN, 4, {F + 948, -512, 0, 0}},
        {1680, 28, TURN, 4, {F + 948, 512, 0, 0}},
        {1708, 28, 0x4e5738, UNTIMED, {F + 608, F + 948, F + 608, 0x477b74}},
        {1736, 20, 0x4e5764, UNTIMED, {SCENE, 0}},
        {1756, 20, LEAVE, UNTIMED, {SCENE, 0}},
        {1776, 20, LEAVE, UNTIMED, {SCENE, 1}},
        {1796, 20, 0x4e5770, UNTIMED, {SCENE, 0}},
        {1816, 20, LEAVE, UNTIMED, {SCENE, 2}},
        {1836, 20, LEAVE, UNTIMED, {SCENE, 4}},
    };
    kit::expect_scene_commands(built, f, commands);
    // The button events: 30 frames, on the Scene, its working words clear, the counters of game type 3.
    EXPECT_EQ((std::vector<int32_t>{rd(1268, 4), rd(1272, 4), rd(1276, 4), rd(1280, 4), rd(1284, 4), rd(1288, 4),
                                    rd(1292, 4), rd(1304, 1), rd(1305, 1), rd(1306, 1)}),
              (std::vector<int32_t>{30, 30, 0x4e5748, int32_t(SCENE), 0, 0, 0, 3, 4, 5}));

    // The actions, rows of one event and item joined: r run, x remove, a add, each with its command.
    const std::vector<kit::scene_actions> joined = {
        {17, 868, "a1796 x1268 r1308 a1624 a1512 a1540 r1736"},
        {17, 788, "a1796 x1268 r1308 a1400 a1568 a1372 r1736"},
        {3, 704, "x1268 r1340 a1756"}, {17, 1108, "r1340 x1268 a1756"}, {14, 704, "x1268 r1340 a1756"},
        {18, 0, "x1268 r1340 r1836"}, {19, 0, "x1268 r1340 r1836"}, {20, 0, "x1268 r1340 r1836"},
        {15, 0, "r1340 x1268 a1776"}, {17, 1028, "r1340 x1268 a1776"},
        {16, 0, "r1340 x1268 a1816"}, {17, 1188, "r1340 x1268 a1816"},
        {0, 0, "r1708 a1268 r1796"},
        {9, 0, "x1268 r1308 a1796 a1400 a1568 a1372"},
        {2, 1568, "r1456 a1428 a1680 r1708"}, {2, 1680, "x1796 a1268"},
        {10, 0, "x1268 r1308 a1796 a1624 a1512 a1540"},
        {2, 1512, "r1484 a1596 a1652 r1708"}, {2, 1652, "x1796 a1268"},
        {2, 1268, "a1816"},
    };
    const std::vector<std::string> want = kit::scene_action_lines(SCENE, f, joined);
    // Checks the table above before the screen: a token dropped from a row shows up here as a
    // wrong count.
    ASSERT_EQ(want.size(), 72u);
    EXPECT_EQ(calls_of("scene_add_action"), want);
}

TEST_F(LevelSelect, TheCountersWatchedAreTheNetworkOnesOnlyInNetworkGames)
{
    // Types 5 to 7 are the network games; 4 and 8 test both edges of that range.
    for (uint8_t type : {0, 1, 3, 4, 5, 6, 7, 8}) {
        kind = 1;
        call(type, 1, 0);
        const bool network = type >= 5 && type <= 7;
        EXPECT_EQ(g_rd8(frame + 1268 + 36), network ? 30 : 3) << int(type);
        EXPECT_EQ(g_rd8(frame + 1268 + 36 + 2), network ? 32 : 5) << int(type);
        // This 30 is the record's frame count, the same for all types, and has nothing to do with
        // the network counter of equal value.
        EXPECT_EQ(g_rd32(frame + 1268), 30u);
    }
}

TEST_F(LevelSelect, EachWayOutStoresItsBytesAndReturnsItsScreen)
{
    // Accepting (kind 0) stores choice + 1 as the level, so 6 gives 7 and 255 wraps to 0. In type
    // 3 the opponents are the level's count less the players, held between 0 and 9: 10 - 1 = 9, 6
    // - 1 = 5, and 0 - 1 stays 0. Types 1 and 5 leave the count alone. Kind 4 stores 10 + fired,
    // so counter 2 gives level 12.
    const struct {
        const char* what;
        uint8_t type, players;
        uint32_t previous;
        uint8_t kind, choice, fired, level_opponents; // the last: the level's count in the game's table
        // For kind 4 the run returns 0, yet the screen still returns the address the accept button
        // holds.
        uint32_t run_result, result;
        uint8_t level, opponents; // what GameSetup holds after
    } cases[] = {
        {"a tournament's level", 1, 1, 0x478edc, 0, 6, 0, 10, 0x47baa0, 0x47baa0, 7, 77},
        {"one player, level 7", 3, 1, 0x478edc, 0, 6, 0, 10, 0x47baa0, 0x47baa0, 7, 9},
        {"no players, level 7: ten clamped to nine", 3, 0, 0x478edc, 0, 6, 0, 10, 0x47baa0, 0x47baa0, 7, 9},
        {"level 2", 3, 1, 0x478edc, 0, 1, 0, 6, 0x47baa0, 0x47baa0, 2, 5},
        {"level 9 has none: no wrap to 255", 3, 1, 0x478edc, 0, 8, 0, 0, 0x47baa0, 0x47baa0, 9, 0},
        {"no choice node", 3, 2, 0x478edc, 0, 255, 0, 0, 0x47baa0, 0x47baa0, 0, 0},
        {"from the network host screen", 5, 1, 0x47a274, 0, 3, 0, 7, 0x47a274, 0x47a274, 4, 77},
        {"back", 3, 1, 0x478edc, 2, 6, 0, 10, 0x478edc, 0x478edc, 1, 77},
        {"title", 3, 1, 0x478edc, 1, 6, 0, 10, 0x4780fc, 0x4780fc, 1, 77},
        {"counter 1", 1, 1, 0x478edc, 4, 6, 1, 10, 0, 0x47baa0, 11, 77},
        {"counter 2 from the host screen", 6, 1, 0x47a274, 4, 6, 2, 10, 0, 0x47a274, 12, 77},
    };
    for (const auto& c : cases) {
        kind = c.kind;
        choice = c.choice;
        fired = c.fired;
        run_result = c.run_result;
        EXPECT_EQ(call(c.type, c.players, c.previous), c.result) << c.what;
        EXPECT_EQ(g_rd8(SETUP + 31), c.level) << c.what;
        EXPECT_EQ(g_rd8(SETUP + 2), c.opponents) << c.what;
        // Reached from 0x47a274, the accept button leads back there; from the other screen it
        // leads to 0x47baa0.
        EXPECT_EQ(g_rd32(frame + 704 + 80), c.previous == 0x47a274 ? 0x47a274u : 0x47baa0u) << c.what;
        // The extra level's message is drawn once, at once.
        const std::vector<std::string> message = {call_line("gpu_frame_begin"),
                                                  call_line("fontPrintCenteredXY", {2, 319, 239, 0x4e2930}),
                                                  call_line("en2_display_495b14")};
        // The message takes three calls and the font colour call follows it, so it starts four
        // lines from the end.
        const size_t at = log.lines.size() - 4;
        if (c.kind == 4) {
            EXPECT_EQ(std::vector<std::string>(log.lines.begin() + long(at), log.lines.end() - 1), message) << c.what;
        } else {
            EXPECT_TRUE(calls_of("fontPrintCenteredXY").empty()) << c.what;
        }
        EXPECT_EQ(log.lines.back(), call_line("fontColorByteSet", {6})) << c.what;
        // The third argument also follows the caller: 0x47a274 when the screen was reached from
        // there, 0x478edc otherwise.
        EXPECT_EQ(calls_of("sceneInit")[0],
                  call_line("sceneInit", {SCENE_SHELL, 0x4780fc, c.previous == 0x47a274 ? 0x47a274u : 0x478edcu,
                                          0x477b90, 0}))
            << c.what;
    }
}

} // namespace
} // namespace level_select_test
