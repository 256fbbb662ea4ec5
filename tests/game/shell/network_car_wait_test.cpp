// The network car wait under the scripted scene runner, with a stand-in
// session that says when every machine is ready, and the players list's
// names and cars.
#include "game/shell/network_car_wait.h"

#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_frame.h"
#include "kit/scene_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_game();
void rt_bind_shell();

namespace network_car_wait_test {
namespace {

using lines = std::vector<std::string>;
using input = kit::scene_input;

// NET_WAIT is the guest function that screen() calls, and NAMES is the one the players list test
// calls. BANK is given to the runner and stored at 0x626010, and it must come back as the last
// word of the commands at 604 and 636.
constexpr uint32_t BANK = 0x2000100, NET_WAIT = 0x47e010, NAMES = 0x47b934;
constexpr uint32_t WAIT_PLAYERS_CLASS = 0x4e572c, POST_WHEN_READY = 0x47dfec;

struct NetWait : kit::guest_process {
    kit::call_log log;
    kit::scene_runner runner;
    kit::guest_scratch scratch{0x2200000};
    // Guest address of the screen's frame, known once scene_image_load has been called, so tests
    // read it only after or during screen().
    uint32_t frame = 0;
    // Countdown of not-ready answers. With 3, the polls answer 0, 0, 0 and then 1, and the count
    // ends at -1, so later polls say not ready again.
    int polls_until_ready = -1; // -1: never
    uint32_t hosting = 0;
    std::vector<std::string> player_names;
    lines printed;

    NetWait()
    {
        bind({rt_bind_game, rt_bind_shell});
        const struct {
            uint32_t address;
            const char* name;
        } direct[] = {
            {0x469f08, "sceneInit"},      {0x46a324, "scene_load_resources"}, {0x469c78, "scene_image_load"},
            {0x46a5fc, "sceneRun"},       {0x452d28, "palette_mode"},        {0x452d48, "font_colour_set"},
            {0x469cc4, "choice_set"},     {0x463514, "session_set_current"}, {0x463bdc, "session_player_bytes"},
            {0x4632d4, "net_hosting"},    {0x474154, "timer_wait"},          {0x4632f4, "net_wait_ready"},
            {0x4632c8, "player_count"},   {0x4632e0, "player_name"},         {0x452204, "print_xy"},
            {0x4986dc, "table_get"},
        };
        for (const auto& d : direct) {
            // the shell's own, answered here
            kit::stand_in_anyway(log, d.address, d.name);
        }
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        runner.start(BANK);
        // The first word of the command class at 0x4e572c is its function. The command at 776 uses
        // that class, so this word decides what polls for readiness while the scene runs.
        g_wr32(WAIT_PLAYERS_CLASS, POST_WHEN_READY);
        g_wr32(0x626010, BANK);
        rt_frame_push(16);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "sceneInit")
            kit::scene_runner::init(w);
        if (name == "scene_image_load")
            frame = w[0];
        if (name == "sceneRun")
            return runner.run();
        // At -1 the first condition fails and the decrement is skipped, so a wait that is meant to
        // last cannot count down any further.
        if (name == "net_wait_ready")
            return polls_until_ready >= 0 && polls_until_ready-- == 0 ? 1 : 0;
        if (name == "net_hosting")
            return hosting;
        if (name == "player_count")
            return uint32_t(player_names.size());
        // The index is used unchecked, so the list must ask only for players below the answered
        // player_count.
        if (name == "player_name")
            return scratch.str(player_names[w[0]]);
        // Keeps x, y and the text itself. The text is read during the call because the caller
        // passes a buffer in its own stack frame, which the next row may reuse.
        if (name == "print_xy")
            printed.push_back(std::to_string(w[1]) + "," + std::to_string(w[2]) + " " + g_str(w[5], 64));
        // Gives player 0 car 2, player 1 car 3 and so on, so a car number cannot be confused with
        // the player's index.
        if (name == "table_get")
            return w[1] + 2;
        return 0;
    }

    // Plays one script from a fresh log, so each case sees only its own calls, and checks that the
    // screen leaves the guest stack at the height it found. The caller sets polls_until_ready
    // first, since a run counts it down.
    uint32_t screen(std::vector<input> script)
    {
        runner.reset(std::move(script));
        log.lines.clear();
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(NET_WAIT, nullptr, 0));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
};

TEST_F(NetWait, ItLeavesForTheMatchOnceEveryMachineIsReadyOrBackOrHome)
{
    const struct {
        const char* what;
        std::vector<input> script;
        int ready_after;
        uint32_t next;
        std::vector<uint32_t> sounds;
        int turns;
    } cases[] = {
        {"ready", {}, 3, 0x485100, {}, 4}, // the wait point is polled once a frame until it says ready
        {"back", {{EV_BACK}}, -1, 0x47a18c, {29}, 2},
        {"home", {{EV_HOME}}, -1, 0x4780fc, {29}, 2},
    };
    // Byte +5 of the set-up block must arrive as the second argument of choice_set below.
    g_wr8(0x624ea8 + 5, 7);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        polls_until_ready = k.ready_after;
        EXPECT_EQ(screen(k.script), k.next);
        EXPECT_EQ(runner.sounds, k.sounds);
        // The start event comes at the end of the first frame; from then on the car turns every frame.
        EXPECT_EQ(runner.frames, k.turns + 1);
        // The item's angle grows by 20 a turn: 4 turns give 80 for the ready case, 2 turns give 40
        // for back and home.
        EXPECT_EQ(g_rd32(frame + 488 + 40), uint32_t(20 * k.turns));
        EXPECT_EQ(log.starting("choice_set"), lines{kit::call_line("choice_set", {frame + 488, 7})});
        EXPECT_EQ(log.starting("session_"), (lines{kit::call_line("session_set_current", {16}),
                                                   kit::call_line("session_player_bytes")}));
        // On each of the three ways out, setting the font colour to 6 is the last call made.
        EXPECT_EQ(log.lines.back(), kit::call_line("font_colour_set", {6}));
        EXPECT_EQ(g_rd32(frame + 308 + 8), CLS_LABEL);
    }
}

// The frame as the run finds it, every item and command, and the 11 actions,
// all whole.
TEST_F(NetWait, TheItemsCommandsAndActionsWhole)
{
    constexpr uint32_t S = SCENE_SHELL, SCENE = 0x50fad8;
    std::string built;
    std::vector<std::string> actions;
    // Copies the frame at the first sceneRun, before the runner plays it, because the run turns
    // the item at 488 and changes the active actions. The call then goes on to the fixture's
    // answer().
    log.answer = [this, &built, &actions](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "sceneRun" && built.empty()) {
            built = kit::guest_bytes(frame, 808);
            actions = kit::scene_held_actions(S);
        }
        return answer(name, w);
    };
    polls_until_ready = 0;
    EXPECT_EQ(screen({}), 0x485100u);
    ASSERT_EQ(built.size(), 808u);
    auto rd = [&](uint32_t at, int bytes) { return kit::scene_word(built, at, bytes); };
    kit::expect_scene_items(built,
                            {{308, 0x4e5740, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
                             {404, 0x4e5730, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 0}, false, 0},
                             {488, 0x4e57a0, 9005, 1, 1, -1, {0, -880, -80}, {0, 0, 0}, {0, 0, 0, 0}, false, 0}},
                            0x4e5798);
    EXPECT_EQ((std::vector<int32_t>{rd(308 + 20, 4), rd(404 + 20, 4), rd(488 + 20, 4)}),
              (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ((std::vector<int32_t>{rd(388, 1), rd(392, 4), rd(396, 1), rd(398, 2), rd(400, 2)}),
              (std::vector<int32_t>{6, 0x4e2997, 1, 320, 410}));
    constexpr int64_t F = kit::FRAME_AT, U = kit::UNUSED;
    constexpr int32_t UNTIMED = kit::UNTIMED;
    // Each row holds offset, size, class, frames and the words from +12. The records lie end to
    // end: 568 + 36 is 604, and the last, 776 + 16, ends at 792, where the redraw rectangle
    // starts.
    kit::expect_scene_commands(built, frame,
                               {{568, 36, 0x4e575c, -1, {SCENE, 1, 0, 0, 0, 0}},
                                {604, 32, 0x4e5794, UNTIMED, {U, 29, 0, 0, BANK}},
                                {636, 32, 0x4e5794, UNTIMED, {U, 28, 0, 0, BANK}},
                                {668, 28, 0x4e5778, -1, {F + 488, 20, 0, 0}},
                                {696, 20, 0x4e5770, UNTIMED, {SCENE, F + 792}},
                                {716, 20, 0x4e5760, UNTIMED, {SCENE, 1}},
                                {736, 20, 0x4e5760, UNTIMED, {SCENE, 2}},
                                {756, 20, 0x4e5760, UNTIMED, {SCENE, 0}},
                                {776, 16, WAIT_PLAYERS_CLASS, UNTIMED, {SCENE}}});
    EXPECT_EQ((std::vector<int32_t>{rd(792, 4), rd(796, 4), rd(800, 4), rd(804, 4)}),
              (std::vector<int32_t>{90, 150, 550, 430}));
    // The actions, rows of one event and item joined: r run, x remove, a add, each with its command.
    const std::vector<std::string> want = kit::scene_action_lines(
        S, frame, {{15, 0, "r604 x568 a716"}, {16, 0, "r604 x568 a736"}, {0, 0, "a696 a668 a568 a776"}, {2, 776, "r756"}});
    // Three, three, four and one commands in the four rows above make 11.
    ASSERT_EQ(want.size(), 11u);
    EXPECT_EQ(actions, want);
}

// While the wait runs, the screen's middle, (90, 150) to (550, 430), is redrawn every frame.
TEST_F(NetWait, TheRedrawnRectangleIsTheScreensMiddle)
{
    polls_until_ready = 0;
    screen({});
    const uint32_t rect[4] = {90, 150, 550, 430};
    for (uint32_t k = 0; k < 4; k++)
        EXPECT_EQ(g_rd32(frame + 792 + 4 * k), rect[k]) << k;
}

TEST_F(NetWait, OnlyTheHostWaitsASecondAfterTheRun)
{
    // Both passes share one process; screen() clears the log, so the guest's pass expects no wait
    // at all and the host's exactly one.
    for (uint32_t host : {0u, 1u}) {
        hosting = host;
        polls_until_ready = 0;
        EXPECT_EQ(screen({}), 0x485100u);
        EXPECT_EQ(log.starting("timer_wait"),
                  host ? lines{kit::call_line("timer_wait", {1000000, 1000000})} : lines{});
    }
}

TEST_F(NetWait, ThePlayersListCutsLongNamesAndShowsEachCar)
{
    player_names = {"Ann", "Elevenchars", "Twelve_chars"};
    // The halfword at +12 of the item is its shown flag, which the cases rewrite. The table's word
    // 0x777 is there to be recognised as the last argument of print_xy.
    const uint32_t item = scratch.words({0, 0, 0, 1}), table = scratch.word(0x777);
    const struct {
        uint8_t type;
        uint16_t shown;
        size_t rows;
    } cases[] = {{5, 1, 3}, {4, 1, 3}, {3, 1, 0}, {5, 0, 0}};
    // Types 5 and 4 print the list. Type 3, or an item that is not shown, prints nothing.
    for (const auto& k : cases) {
        g_wr8(0x624ea8, k.type);
        g_wr16(item + 12, k.shown);
        printed.clear();
        const uint32_t w[2] = {item, table};
        rt_call(NAMES, w, 2);
        ASSERT_EQ(printed.size(), 2 * k.rows) << int(k.type);
        if (k.rows == 0)
            continue;
        // Names and cars alternate, so the even entries are names. Eleven characters fit whole; a
        // twelfth cuts the name to its first eight plus three dots, which is eleven again.
        EXPECT_EQ(printed[0], "450,40 Ann");
        EXPECT_EQ(printed[2], "450,60 Elevenchars");
        EXPECT_EQ(printed[4], "450,80 Twelve_c...");
        for (uint32_t r = 0; r < 3; r++) {
            // Asks the guest for the name of car r + 2, the number table_get answered for row r,
            // so no car name is spelled out here.
            const uint32_t words[2] = {0x624ea8, r + 2};
            EXPECT_EQ(printed[2 * r + 1], "550," + std::to_string(40 + 20 * r) + " " +
                                              g_str(uint32_t(rt_call(0x474d68, words, 2)), 64));
        }
    }
    // The log is not cleared between these cases, so the front entry is Ann's row from the first
    // one. Its text pointer lies 4096 bytes below the frame top.
    EXPECT_EQ(log.starting("print_xy").front(),
              kit::call_line("print_xy", {2, 450, 40, 0x9f693c, 0x9f6948, rt_frame_top() - 4096, 0x777}));
}

} // namespace
} // namespace network_car_wait_test
