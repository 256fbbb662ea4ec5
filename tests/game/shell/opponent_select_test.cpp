// The opponent select under a scripted Scene: every game function it reaches
// is a recording stand-in, and each run ends the way the test says.
#include "game/shell/opponent_select.h"

#include "game/shell/car_select.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_shell();

namespace opponent_select_test {
namespace {

using kit::call_line;

// GLOBE is the screen address a confirmed choice returns, and the value the take and done buttons
// carry at +80.
constexpr uint32_t S = SCENE_SHELL, BANK = 0x1100100, GLOBE = 0x480c8c;

const struct {
    uint32_t address;
    const char* name;
} game_functions[] = {
    {0x469f08, "sceneInit"},          {0x469c40, "scene_image_init"},    {0x46a15c, "scene_add_item"},
    {0x46a138, "scene_add_decor"},    {0x46a18c, "scene_add_action"},    {0x46a324, "scene_load_resources"},
    {0x469c78, "scene_image_load"},   {0x46a5fc, "sceneRun"},            {0x469cdc, "scene_choice_get"},
    {0x4ad848, "gpu_frame_begin"},    {0x451f28, "fontPrintCenteredXY"}, {0x495b14, "en2_display_495b14"},
    {0x452d28, "game_set_palette_mode"}, {0x452d48, "fontColorByteSet"}, {0x46f780, "nop_46f780"},
    {0x46f828, "nop_46f828"},         {0x469cc4, "carsys_scene_choice_set"}, {0x46f784, "bg_tim_load"},
    {0x46f7c4, "bg_tim_draw"},        {0x474154, "timer_wait"},          {0x49527c, "light_set_pos"},
    {0x49517c, "lightSetEnvDirection"}, {0x4952f4, "en4_model_set_position"},
};

// One run of the Scene: how it ends, the selected button and the car on show.
struct run {
    // Written to the Scene at +68, where the screen reads how the run ended.
    uint8_t kind;
    uint32_t selected; // frame offset of the selected button
    // What scene_choice_get answers after this run. 255 stands for no choice node.
    uint8_t car = 0;
    uint32_t result = GLOBE;
};

// Runs the select screen against a queue of scripted runs. call() sets up the guest state and
// starts the screen; each sceneRun takes the next run from the queue, notes the state it finds,
// spoils it and returns the scripted result.
struct AiSelect : kit::guest_process {
    kit::call_log log;
    std::deque<run> runs;
    // Kept after sceneRun returns, because the screen asks for the chosen car only once the run is
    // over.
    run current{};
    uint32_t frame = 0;
    // What each run found: the three buttons' x, the two cars' shown words, the
    // Scene's done flag, selection, active and event counts.
    std::vector<std::vector<int32_t>> found;

    AiSelect()
    {
        bind({rt_bind_shell});
        for (const auto& f : game_functions) {
            // answered here, also where the shell's own are bound
            kit::stand_in_anyway(log, f.address, f.name);
        }
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        rt_frame_push(16);
        g_wr32(0x626010, BANK);
        // Each car gets a picture word of its own, so the argument of bg_tim_load tells which car
        // was shown: 0x4e9006 is car 6.
        for (uint32_t car = 0; car < 15; car++)
            g_wr32(SH_CAR_PICTURES + 4 * car, 0x4e9000 + car);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "scene_image_init")
            frame = w[0];
        if (name == "sceneRun") {
            // If the screen asks for more runs than were scripted, the test fails and the answer
            // is a way home, so that the screen's loop ends instead of going on for ever.
            if (runs.empty()) {
                ADD_FAILURE() << "more runs than scripted";
                g_wr8(S + 68, LEAVE_HOME);
                return SCR_TITLE;
            }
            current = runs.front();
            runs.pop_front();
            // Taken before the writes below, so it shows what the screen itself prepared for this
            // run.
            found.push_back({int32_t(g_rd32(frame + AS_TAKE + 28)), int32_t(g_rd32(frame + AS_INFO + 28)),
                             int32_t(g_rd32(frame + AS_DONE + 28)), g_rd16(frame + AS_SHOWN_CAR + 12),
                             g_rd16(frame + AS_HIDDEN_CAR + 12), int32_t(g_rd32(S + 64)),
                             int32_t(g_rd32(S + 72)), int32_t(g_rd32(S + 2720)),
                             int32_t(g_rd32(S + 2764))});
            g_wr8(S + 68, current.kind);
            // Rebuilds the Scene's item list at +188 and puts the position of the selected button
            // at +72: take is 0, info 1, done 2. An offset of 0 matches no button and leaves +72
            // as it is.
            const uint32_t buttons[] = {AS_TAKE, AS_INFO, AS_DONE};
            for (uint32_t k = 0; k < 3; k++) {
                g_wr32(S + 188 + 4 * k, frame + buttons[k]);
                if (buttons[k] == current.selected)
                    g_wr32(S + 72, k);
            }
            // The run leaves its state behind.
            for (uint32_t field : {64, 2720, 2764})
                g_wr32(S + field, 3);
            // Spoils what a real run would have moved: the take button's x becomes 0, and the
            // shown and hidden car swap their flags from 1 and 0 to 0 and 1. Together with the 3s
            // above, this lets the next entry of found prove that the screen restores them.
            g_wr32(frame + AS_TAKE + 28, 0);
            g_wr16(frame + AS_SHOWN_CAR + 12, 0);
            g_wr16(frame + AS_HIDDEN_CAR + 12, 1);
            return current.result;
        }
        if (name == "scene_choice_get")
            return current.car;
        return 0;
    }

    // wanted, taken: the set-up block's opponent count and chosen count on entry.
    uint32_t call(uint8_t wanted, uint8_t taken = 0)
    {
        // Fills the set-up block with 7 so that bytes the screen leaves alone can be told from
        // those it writes. The two counts follow, and must come after the fill.
        g_fill(0x624ea8, 7, 52);
        g_wr8(0x624ea8 + 2, wanted);
        g_wr8(0x624ea8 + 4, taken);
        // The first run's turntable has to start from this 4.
        g_wr8(SH_OPPONENT_BEFORE_FIRST, 4);
        log.lines.clear();
        found.clear();
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(SCR_AI_SELECT, nullptr, 0));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
    // The bracket makes it the whole function name, so functions whose names merely start the same
    // are not mixed in.
    std::vector<std::string> calls_of(const std::string& name) const { return log.starting(name + "("); }
    // Nine opponent slots and the byte after them, which has to keep its 7.
    std::string slots() const { return kit::guest_bytes(0x624ea8 + 13, 10); }
};

// Values above 127 pass through char unchanged as bytes, so 255 compares equal to the raw 0xff
// read from the guest.
std::string bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v)
        s += char(b);
    return s;
}

// The screen's frame records and the car before the first, pinned whole.
TEST(AiSelectLayout, TheFrameRecordsWhole)
{
    // The three buttons lie 84 bytes apart, done, take, info, from 404 up to the hidden car at
    // 656.
    const std::pair<int64_t, int64_t> fields[] = {
        {SH_AI_SELECT_FRAME, 2400}, {AS_LABEL, 308}, {AS_DONE, 404}, {AS_TAKE, 488}, {AS_INFO, 572},
        {AS_HIDDEN_CAR, 656}, {AS_CAR, 816}, {AS_SHOWN_CAR, 1216}, {SH_OPPONENT_BEFORE_FIRST, 0x4e8022},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// The frame as the first run finds it, every item and command, and the 122
// actions as registered, all whole.
TEST_F(AiSelect, TheItemsCommandsAndActionsWhole)
{
    constexpr uint32_t BUTTON = 0x4e5798, AREA = 0x4e57a0;
    std::string built;
    // Holds a copy of the fixture's answer, since log.answer is replaced just below; calling
    // log.answer from inside the new one would call itself.
    const auto answer = log.answer;
    log.answer = [&, answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        // Only the first sceneRun is copied, and before the fixture's answer spoils the buttons
        // and cars.
        if (name == "sceneRun" && built.empty())
            built = kit::guest_bytes(frame, 2400);
        return answer(name, w);
    };
    runs = {{LEAVE_HOME, 0, 0, SCR_TITLE}};
    call(2);
    ASSERT_EQ(built.size(), 2400u);
    const uint32_t f = frame;
    auto rd = [&](uint32_t at, int bytes) { return kit::scene_word(built, at, bytes); };
    // In the order the screen registers them: the three buttons, then the decor. The buttons start
    // at x -1120 or 1120, off to the sides, and the car at 1216 is shown while its twin at 656
    // starts hidden. The last three are not shown but still have a touch box.
    const std::vector<kit::scene_item> items = {
        {488, BUTTON, 9001, 1, 0, 4094, {-1120, 0, 1440}, {0, 0, 0}, {-110, 165, 110, 195}, true, 0x480c8c},
        {572, BUTTON, 9002, 1, 0, 4094, {1120, 0, 1072}, {0, 0, 0}, {-110, 119, 110, 149}, true, 0},
        {404, BUTTON, 9003, 1, 0, 4094, {-1120, 0, 704}, {0, 0, 0}, {-110, 73, 110, 103}, true, 0x480c8c},
        {1056, AREA, 9004, 1, 1, -1, {-256, -640, -240}, {0, 170, 0}, {-215, -165, -182, -90}, true, 0},
        {1136, AREA, 9004, 1, 1, -1, {256, -640, -240}, {0, 170, 2048}, {182, -165, 215, -90}, true, 0},
        {816, AREA, 9005, 1, 1, -1, {0, -880, -80}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {1216, AREA, 9006, 1, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {656, AREA, 9007, 0, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {308, 0x4e5740, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
        {896, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-300, -210, -170, -190}, true, 0},
        {736, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {-100, -210, 100, -190}, true, 0},
        {976, AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, {170, -210, 300, -190}, true, 0},
    };
    kit::expect_scene_items(built, items, BUTTON);
    for (const auto& k : items)
        EXPECT_EQ(rd(k.at + 20, 4), 1) << k.at;
    // Commands: the words +0 and +4 (frames, where the command is timed), +8
    // class, +12 target and on to the record's end; F marks a frame offset, U
    // a word the command does not use.
    constexpr int64_t F = kit::FRAME_AT, U = kit::UNUSED;
    constexpr int32_t UNTIMED = kit::UNTIMED;
    // The moves are matched to the start positions: take starts at -1120 and goes 160 a frame for
    // 7 frames, which ends at 0. A car change goes 64 a frame for 5 frames out, is put at -320,
    // and comes in by 5 * 64 to 0 again. The records fill the space from 1296 to 2400, apart from
    // the rectangle at 2336.
    const std::vector<kit::scene_command> commands = {
        {1296, 36, 0x4e575c, 30, {S, 0, 0, 0, 0, 0}},
        {1332, 32, 0x4e5794, UNTIMED, {U, 29, 0, 0, BANK}},
        {1364, 32, 0x4e5794, UNTIMED, {U, 28, 0, 0, BANK}},
        {1396, 28, 0x4e5790, -1, {F + 404, 0, -1, 0}},
        {1424, 28, 0x4e5790, -1, {F + 404, 0, 1, 0}},
        {1452, 28, 0x4e5778, 8, {F + 1056, 0, 512, 0}},
        {1480, 28, 0x4e577c, 5, {F + 816, 64, 0, 0}},
        {1508, 28, 0x4e577c, 5, {F + 816, 64, 0, 0}},
        {1536, 28, 0x4e577c, 7, {F + 572, -160, 0, 0}},
        {1564, 28, 0x4e577c, 10, {F + 816, 0, -32, 8}},
        {1592, 28, 0x4e577c, 7, {F + 488, 160, 0, 0}},
        {1620, 28, 0x4e577c, 5, {F + 816, -64, 0, 0}},
        {1648, 28, 0x4e5738, UNTIMED, {F + 308, F + 816, F + 308, 0x477b2c}},
        {1676, 28, 0x4e5790, -1, {F + 488, 0, 1, 0}},
        {1704, 28, 0x4e577c, 7, {F + 404, 160, 0, 0}},
        {1732, 28, 0x4e5778, 8, {F + 1136, 0, 512, 0}},
        {1760, 28, 0x4e577c, 5, {F + 816, -64, 0, 0}},
        {1788, 28, 0x4e5790, -1, {F + 572, 0, 1, 0}},
        {1816, 28, 0x4e5784, -1, {F + 816, 0, -640, -120}},
        {1844, 28, 0x4e5790, -1, {F + 816, 2, 0, 0x47766c}},
        {1872, 28, 0x4e5738, UNTIMED, {F + 308, F + 816, F + 308, 0x477b64}},
        {1900, 28, 0x4e5790, -1, {F + 816, 0, 1, 0x47766c}},
        {1928, 28, 0x4e5780, -1, {F + 816, 2048, 0, 0}},
        {1956, 28, 0x4e5790, -1, {F + 572, 0, -1, 0}},
        {1984, 28, 0x4e577c, 10, {F + 816, 0, 0, -320}},
        {2012, 28, 0x4e5790, -1, {F + 816, 0, -1, 0x47766c}},
        {2040, 28, 0x4e5784, -1, {F + 816, 320, -880, -80}},
        {2068, 28, 0x4e5784, -1, {F + 816, -320, -880, -80}},
        {2096, 28, 0x4e5790, -1, {F + 488, 0, -1, 0}},
        {2124, 28, 0x4e5778, -1, {F + 816, 20, 0, 0}},
        {2152, 24, 0x4e573c, UNTIMED, {F + 656, F + 816, F + 656}},
        {2176, 24, 0x4e573c, UNTIMED, {F + 1216, F + 816, F + 1216}},
        {2200, 20, 0x4e5770, UNTIMED, {S, 0}},
        {2220, 20, 0x4e5760, UNTIMED, {S, 2}},
        {2240, 20, 0x4e5760, UNTIMED, {S, 0}},
        {2260, 20, 0x4e5764, UNTIMED, {S, 0}},
        {2280, 20, 0x4e5760, UNTIMED, {S, 1}},
        {2300, 20, 0x4e5770, UNTIMED, {S, F + 2336}},
        {2320, 16, 0x4e578c, -1, {F + 656}},
        {2352, 16, 0x4e5768, UNTIMED, {S}},
        {2368, 16, 0x4e5788, -1, {F + 1216}},
        {2384, 16, 0x4e576c, UNTIMED, {S}},
    };
    kit::expect_scene_commands(built, f, commands);
    // The four words that the command at 2300 points to, lying between the commands that end at
    // 2336 and start at 2352.
    EXPECT_EQ((std::vector<int32_t>{rd(2336, 4), rd(2340, 4), rd(2344, 4), rd(2348, 4)}),
              (std::vector<int32_t>{90, 150, 550, 430}));

    // The actions, rows of one event and item joined: r run, x remove, a add, each with its command.
    const std::vector<kit::scene_actions> joined = {
        {7, 0, "r1364 r2352 r2200"}, {8, 0, "r1364 r2384 r2200"},
        {17, 1056, "r1332 r1364 x1296 a2200 x2124 a1452 a1480"},
        {17, 1136, "r1332 r1364 x1296 a2200 x2124 a1732 a1760"},
        {17, 896, "r1332 x1296 a2240"}, {3, 0, "r1332 a2200 x1296 a2240"}, {14, 0, "r1332 a2200 x1296 a2240"},
        {15, 0, "r1332 x1296 a2280"}, {17, 736, "r1332 x1296 a2280"}, {16, 0, "r1332 x1296 a2220"},
        {17, 976, "r1332 x1296 a2220"}, {0, 0, "a2300 a2200 a1592 a1536 a1704 r1900 r2176 r2152 r1648"},
        {2, 1592, "r1364 r1676 a2124 x2200 a1296"}, {7, 488, "r2096 r1424"}, {8, 488, "r2096 r1788"},
        {3, 488, "r2368 r2320"}, {14, 488, "r2368 r2320"}, {7, 572, "r1956 r1676"}, {8, 572, "r1956 r1424"},
        {7, 404, "r1396 r1788"}, {8, 404, "r1396 r1676"}, {9, 0, "r1364 x1296 a2200 x2124 a1452 a1480"},
        {2, 1480, "r2012 r2176 r2152 r1648 r2068 a1508"}, {2, 1508, "a2124 x2200 a1296"},
        {10, 0, "r1364 x1296 a2200 x2124 a1732 a1760"}, {2, 1760, "r1900 r2176 r2152 r1648 r2040 a1620"},
        {2, 1620, "a2124 x2200 a1296"}, {11, 0, "r1872 r1364 x1296 a2200 x2124 a1452 a1732 a1984"},
        {2, 1984, "r1844 r2176 r2152 r1816 r1928 a1564"}, {2, 1564, "a2124 x2200 a1296"}, {2, 1984, "r1648"},
        {2, 1296, "a2280"},
    };
    const std::vector<std::string> want = kit::scene_action_lines(S, f, joined);
    ASSERT_EQ(want.size(), 122u);
    EXPECT_EQ(calls_of("scene_add_action"), want);
}

TEST_F(AiSelect, EachRunTakesACarEndsTheChoosingOrLeaves)
{
    // Cars are also given to runs that must not take one: done carries 9 and back carries 3, and
    // neither number may turn up in the slots.
    const run take5{LEAVE_TARGET, AS_TAKE, 5}, take7{LEAVE_TARGET, AS_TAKE, 7}, take2{LEAVE_TARGET, AS_TAKE, 2},
        done{LEAVE_TARGET, AS_DONE, 9}, back{LEAVE_BACK, AS_TAKE, 3, SCR_CAR_SELECT},
        home{LEAVE_HOME, AS_DONE, 3, SCR_TITLE}, none{LEAVE_TARGET, AS_TAKE, 255};
    // Each row gives the counts on entry, the runs to play and what is left behind. Ending early
    // lowers the wanted count to the number taken, 3 to 1 in the second row. Slots are cleared to
    // 255 from the taken count up to the ninth, so with two taken before, the first two keep their
    // 7, and with nine nothing is cleared.
    const struct {
        const char* what;
        uint8_t wanted, taken;
        std::vector<run> script;
        uint32_t result;
        uint8_t wanted_after;
        std::string slots; // +13 .. +22
        size_t messages;   // of done with none taken
    } cases[] = {
        {"three taken", 3, 0, {take5, take7, take2}, GLOBE, 3, bytes({5, 7, 2, 255, 255, 255, 255, 255, 255, 7}), 0},
        {"one taken, then done", 3, 0, {take5, done}, GLOBE, 1, bytes({5, 255, 255, 255, 255, 255, 255, 255, 255, 7}),
         0},
        {"done with none taken runs again", 1, 0, {done, take7}, GLOBE, 1,
         bytes({7, 255, 255, 255, 255, 255, 255, 255, 255, 7}), 1},
        {"back keeps the cars taken", 3, 0, {take5, back}, SCR_CAR_SELECT, 3,
         bytes({5, 255, 255, 255, 255, 255, 255, 255, 255, 7}), 0},
        {"home", 2, 0, {home}, SCR_TITLE, 2, bytes({255, 255, 255, 255, 255, 255, 255, 255, 255, 7}), 0},
        {"no choice node stores none", 1, 0, {none}, GLOBE, 1,
         bytes({255, 255, 255, 255, 255, 255, 255, 255, 255, 7}), 0},
        {"none wanted: no run, the title", 0, 0, {}, SCR_TITLE, 0,
         bytes({255, 255, 255, 255, 255, 255, 255, 255, 255, 7}), 0},
        {"two taken before: their slots stay", 3, 2, {take2}, GLOBE, 3,
         bytes({7, 7, 2, 255, 255, 255, 255, 255, 255, 7}), 0},
        {"nine taken before: nothing cleared, nothing run", 9, 9, {}, SCR_TITLE, 9,
         bytes({7, 7, 7, 7, 7, 7, 7, 7, 7, 7}), 0},
    };
    for (const auto& c : cases) {
        runs.assign(c.script.begin(), c.script.end());
        EXPECT_EQ(call(c.wanted, c.taken), c.result) << c.what;
        // A script that is not used up means the screen stopped too soon.
        EXPECT_TRUE(runs.empty()) << c.what;
        // The chosen count goes back to 0 on each of these ways out, also after back, although the
        // cars stay in their slots.
        EXPECT_EQ(g_rd8(0x624ea8 + 4), 0) << c.what;
        EXPECT_EQ(g_rd8(0x624ea8 + 2), c.wanted_after) << c.what;
        EXPECT_EQ(slots(), c.slots) << c.what;
        EXPECT_EQ(calls_of("fontPrintCenteredXY").size(), c.messages) << c.what;
        // The last call on each way out sets the font colour to 6, with the screen's result as the
        // second word.
        EXPECT_EQ(log.lines.back(), call_line("fontColorByteSet", {6, c.result})) << c.what;
        EXPECT_EQ(g_rd32(frame + AS_LABEL + 8), CLS_LABEL) << c.what;
    }
}

// Every run after the first finds the Scene and buttons as at the start; the
// turntable starts a step before the car whose picture was shown last.
TEST_F(AiSelect, BetweenRunsTheSceneStartsAfreshAndAPictureMovesTheFirstCar)
{
    // The byte is normally the car less 1. Car 0 wraps round to 11, and car 13 gives 0.
    const struct {
        uint8_t car, before; // the car shown, the byte the next run steps from
    } cases[] = {{1, 0}, {6, 5}, {11, 10}, {0, 11}, {12, 11}, {13, 0}};
    for (const auto& c : cases) {
        // The first run ends on the info button, which shows the picture and brings the screen
        // back; the second leaves with back.
        runs = {{LEAVE_TARGET, AS_INFO, c.car}, {LEAVE_BACK, AS_TAKE, 0, SCR_CAR_SELECT}};
        EXPECT_EQ(call(2), SCR_CAR_SELECT);
        EXPECT_EQ(g_rd8(SH_OPPONENT_BEFORE_FIRST), c.before) << int(c.car);
        // Five calls: the car before the first run, the three buttons when the Scene is set up
        // again, and the car once more from its new byte.
        const std::vector<std::string> sets = calls_of("carsys_scene_choice_set");
        ASSERT_EQ(sets.size(), 5u);
        EXPECT_EQ(sets[0], call_line("carsys_scene_choice_set", {frame + AS_CAR, 4}));
        EXPECT_EQ(sets[4], call_line("carsys_scene_choice_set", {frame + AS_CAR, c.before}));
        EXPECT_EQ(calls_of("bg_tim_load"),
                  std::vector<std::string>{call_line("bg_tim_load", {0x4e9000u + c.car, 0, 0, 0})});
        ASSERT_EQ(found.size(), 2u);
        // The x of the three buttons, the shown and hidden flags, and four zeros for the Scene.
        // The first run left x 0, swapped flags, selection 1 and 3s, so each of these groups has
        // been put back.
        EXPECT_EQ(found[1], (std::vector<int32_t>{-1120, 1120, -1120, 1, 0, 0, 0, 0, 0}));
        // The buttons back at their start heights; the word before their positions kept.
        const struct {
            uint32_t button;
            int32_t z;
        } buttons[] = {{AS_TAKE, 1440}, {AS_INFO, 1072}, {AS_DONE, 704}};
        // The same heights the items were built with; only the position is rewritten, and the word
        // at +20 still holds its 1.
        for (const auto& b : buttons) {
            EXPECT_EQ(g_rd32(frame + b.button + 20), 1u) << b.button;
            EXPECT_EQ(g_rd32(frame + b.button + 28 + 4), 0u) << b.button;
            EXPECT_EQ(int32_t(g_rd32(frame + b.button + 28 + 8)), b.z) << b.button;
        }
    }
    // The log is that of the last case, car 13, hence picture 0x4e900d. The Scene's image is
    // loaded again after the picture has been shown, and the buttons are set after that.
    const std::vector<std::string> picture = {
        call_line("nop_46f780"),          call_line("nop_46f828", {0, 1}),
        call_line("scene_choice_get", {frame + AS_CAR}),
        call_line("bg_tim_load", {0x4e900d, 0, 0, 0}), call_line("bg_tim_draw", {0, 0}),
        call_line("en2_display_495b14"),  call_line("timer_wait", {0, 30000000}),
        call_line("scene_image_load", {frame}),
        call_line("carsys_scene_choice_set", {frame + AS_TAKE, 0}),
        call_line("carsys_scene_choice_set", {frame + AS_INFO, 0}),
        call_line("carsys_scene_choice_set", {frame + AS_DONE, 0}),
        call_line("timer_wait", {500000, 500000}),
    };
    const auto at = std::find(log.lines.begin(), log.lines.end(), call_line("nop_46f780"));
    ASSERT_NE(at, log.lines.end());
    EXPECT_EQ(std::vector<std::string>(at, at + long(picture.size())), picture);
}

TEST_F(AiSelect, TheSceneIsBuiltInItsOrderAndDoneWithNoneShowsTheMessage)
{
    // Done with no car taken must not end the screen, so a second run is needed to leave it.
    runs = {{LEAVE_TARGET, AS_DONE, 3}, {LEAVE_HOME, AS_TAKE, 3, SCR_TITLE}};
    EXPECT_EQ(call(2), SCR_TITLE);
    const uint32_t f = frame;
    // Lights and palette are set before the first item is added. Only the head of the log is
    // compared with this list.
    const std::vector<std::string> start = {
        call_line("sceneInit", {S, SCR_TITLE, SCR_CAR_SELECT, SCR_ATTRACT_DEMO, 0}),
        call_line("light_set_pos", {0, 0, 200, 200, 200}),
        call_line("light_set_pos", {0, 1, 100, 100, 100}),
        call_line("light_set_pos", {0, 2, 0, 0, 0}),
        call_line("lightSetEnvDirection", {0, 0, 210, 60}),
        call_line("lightSetEnvDirection", {0, 1, 210, 60}),
        call_line("lightSetEnvDirection", {0, 2, 210, 60}),
        call_line("en4_model_set_position", {0, 100, 100, 100}),
        call_line("scene_image_init", {f, 0x4e29a8, 190000}),
        call_line("game_set_palette_mode"),
        call_line("scene_add_item", {S, f + 488}),
    };
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + long(start.size())), start);
    std::vector<std::string> decor;
    for (uint32_t d : {1056, 1136, 816, 1216, 656, 308, 896, 736, 976})
        decor.push_back(call_line("scene_add_decor", {S, f + d}));
    EXPECT_EQ(calls_of("scene_add_decor"), decor);
    // Four samples with their raw words, next to the full list checked elsewhere in joined form.
    // The fourth word is 0 for an add and 2 for a run. Index 12 follows from the first rows: six
    // actions for events 7 and 8, then the seventh and last of item 1056.
    const std::vector<std::string> actions = calls_of("scene_add_action");
    ASSERT_EQ(actions.size(), 122u);
    EXPECT_EQ(actions[12], call_line("scene_add_action", {S, 17, f + 1056, 0, f + 1480}));
    EXPECT_EQ(actions[51], call_line("scene_add_action", {S, 0, 0, 2, f + 1648}));
    EXPECT_EQ(actions[111], call_line("scene_add_action", {S, 2, f + 1984, 2, f + 1844}));
    EXPECT_EQ(actions[121], call_line("scene_add_action", {S, 2, f + 1296, 0, f + 2280}));
    EXPECT_EQ(calls_of("scene_load_resources"),
              std::vector<std::string>{call_line("scene_load_resources", {S, 0x4e29bd})});
    // The message's text address goes both to the stubbed call and to the centred print, at the
    // same height of 339. The wait comes after the display call, so the message is on screen while
    // it lasts.
    const std::vector<std::string> message = {
        call_line("nop_46f780"),         call_line("nop_46f828", {0, 1, 339, 0x4e29cf}),
        call_line("gpu_frame_begin"),    call_line("fontPrintCenteredXY", {6, 319, 339, 0x4e29cf}),
        call_line("en2_display_495b14"), call_line("timer_wait", {500000, 2000000})};
    const auto at = std::find(log.lines.begin(), log.lines.end(), call_line("nop_46f780"));
    ASSERT_NE(at, log.lines.end());
    EXPECT_EQ(std::vector<std::string>(at, at + long(message.size())), message);

    // The view, the records the commands work on and the redraw's rectangle.
    EXPECT_EQ(g_rd32(S + 16 + 8), 80u);
    // These words are read after the screen has returned; the frame's memory still holds what the
    // screen built.
    EXPECT_EQ(g_rd16(S + 28), 170);
    EXPECT_EQ(g_rd32(S + 76), f);
    // Take and done carry the screen to go to next. Info has 0, as pressing it leads to the
    // picture and another run.
    EXPECT_EQ(g_rd32(f + AS_TAKE + 80), GLOBE);
    EXPECT_EQ(g_rd32(f + AS_DONE + 80), GLOBE);
    EXPECT_EQ(g_rd32(f + AS_INFO + 80), 0u);
    EXPECT_EQ(int32_t(g_rd32(f + 1136 + 40 + 8)), 2048);
    EXPECT_EQ(g_rd32(f + 1844 + 16 + 8), 0x47766cu);   // the validator
    EXPECT_EQ(g_rd8(f + 1844 + 16), 2);                  // random
    EXPECT_EQ(g_rd32(f + 2152 + 16), f + AS_CAR);         // copied from the car
    EXPECT_EQ(g_rd32(f + 2300 + 16), f + 2336);
    // Writes the expected rectangle into guest memory and compares the raw bytes, which keeps the
    // byte order the same on both sides.
    EXPECT_EQ(kit::guest_bytes(f + 2336, 16),
              kit::guest_bytes(kit::guest_scratch(0x2100000).words({90, 150, 550, 430}), 16));
    EXPECT_EQ(g_rd32(f + 1332 + 16), 29u);
    EXPECT_EQ(g_rd32(f + 1364 + 16 + 12), BANK);
    EXPECT_EQ(int32_t(g_rd32(f + 2124)), -1); // spins for ever
}

} // namespace
} // namespace opponent_select_test
