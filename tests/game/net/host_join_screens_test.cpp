// The network host and join screens on a synthetic image: the arena and game
// type the host screen starts with, the texts it hands the host routine; the
// join screen's rows, placeholders and picture, the sessions it refuses; each
// way out of both.
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/net/guest_state.h"
#include "game/net/host_join_screens.h"
#include "game/shell/game_setup.h"
#include "game/shell/hooks.h"
#include "host/runtime/loader.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace host_join_screens_test {
namespace {

using pf_test::call;

constexpr uint32_t RUN = 0x467740, HOST_SESSION = 0x4aa690, LEAVE_SESSION = 0x4aa638;
// The three type buttons count the other way from their types: ids 121, 122 and 123 stand for
// types 7, 6 and 5.
constexpr uint32_t NAME = 171, PASSWORD = 191, TYPE_7 = 121, TYPE_6 = 122, TYPE_5 = 123, START = 181, TITLE = 182,
                   BACK = 183;
// The game-type and arena handlers of the match's menus, not built here.
constexpr uint32_t TYPE_HANDLERS[3] = {0x4686d4, 0x468724, 0x468774}, ARENA_NEXT = 0x4685d4;

// Drives the host screen from its polls. The host routine is replaced by an answer that notes what
// the worker block held at the call, so the tests see what was handed over without opening a
// network session.
struct Host : kit::netui_process {
    std::function<void()> first;
    uint32_t host_result = 0;
    std::vector<std::string> hosted; // "name|password|arena" at each host call

    void SetUp() override
    {
        // The base has to be set up first, because it provides the log and the widget answers that
        // are wrapped below.
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        // The arena and game-type steps are answered here, also where they are bound.
        for (uint32_t a : TYPE_HANDLERS)
            kit::stand_in_anyway(log, a, "type");
        kit::stand_in_anyway(log, ARENA_NEXT, "next");
        log.stand_in_over(HOST_SESSION, "host");
        log.watch(LEAVE_SESSION, "leave");
        // The earlier answer function is copied before it is replaced and gets every name not
        // handled here. Without it the widget calls would lose their answers.
        auto widgets_answer = log.answer;
        log.answer = [this, widgets_answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "host") {
                // The worker block is read at the moment of the call: session name at +92,
                // password at +220, arena number at +476. "Kennel|bone|3" is such a line.
                hosted.push_back(g_str(worker + 92, 200) + "|" + g_str(worker + 220, 200) + "|" +
                                 std::to_string(g_rd32(worker + 476)));
                return host_result;
            }
            if (name == "next") {
                // Stands for one step of the arena button by raising the setup's arena byte by
                // one, so 3 becomes 4.
                g_wr8(the_game_setup.level().address(), uint8_t(g_rd8(the_game_setup.level().address()) + 1));
                return 0;
            }
            return widgets_answer(name, w);
        };
        // A fixed starting arena, which the tests meet again as ARENA3.PCX and as the 3 at the end
        // of the hosted lines.
        g_wr8(the_game_setup.level().address(), 3);
        on_poll = [this] {
            if (polls == 1 && first)
                first();
            if (polls > 50)
                actions.insert(20);
        };
    }
    uint32_t run()
    {
        const uint32_t r = call(RUN);
        EXPECT_LT(polls, 50);
        return r;
    }
    size_t leaves() { return log.starting("leave(").size(); }
};

TEST_F(Host, StartHandsTheTypedTextsToTheHostRoutineAndRemembersThem)
{
    // The remembered type is selected at the start and must come out unchanged in the game setup,
    // as no type button is pressed.
    reg_put_int("NetGameType", 6);
    first = [&] {
        by_id(NAME)->text = "Kennel";
        by_id(PASSWORD)->text = "bone";
        press(START);
    };
    EXPECT_EQ(run(), ND_HOSTED_RESULT);
    EXPECT_EQ(hosted, std::vector<std::string>{"Kennel|bone|3"});
    EXPECT_EQ(g_rd8(the_game_setup.game_type().address()), 6u);
    EXPECT_EQ(g_rd8(the_game_setup.level().address()), 3u);
    EXPECT_EQ(reg_get("NetSessionName"), "Kennel");
    EXPECT_EQ(reg_get_int("NetGameType"), 6);
    // A hosted session has to stay open for the game that follows, so this way out doesn't call
    // the leave routine.
    EXPECT_EQ(leaves(), 0u);
    // The picture is loaded and placed once and released at the end, since the arena never
    // changed.
    EXPECT_EQ(pictures, (std::vector<std::string>{"load ARENA3.PCX", "place 148,165", "release"}));
    for (auto& [a, w] : widgets)
        EXPECT_TRUE(w.destroyed && w.shown) << w.id;
}

// An arena's picture is a file of the data folder of kind 1.
TEST_F(Host, TheArenaPictureComesFromTheFolderOfKind1)
{
    actions.insert(20);
    run();
    const std::vector<std::string> paths = log.starting("499408(");
    ASSERT_EQ(paths.size(), 1u);
    // The third word of the call is the folder kind.
    EXPECT_EQ(kit::call_words(paths[0]).at(2), 1u);
}

TEST_F(Host, TheTypeButtonsAndThePasswordLimitAreSetUp)
{
    reg_put_int("NetGameType", 5);
    std::vector<uint32_t> pressed;
    uint32_t limit = 0;
    first = [&] {
        // The ids are read in the order 7, 6, 5, so the stored type 5 shows up as the last of {0,
        // 0, 1}.
        for (uint32_t id : {TYPE_7, TYPE_6, TYPE_5})
            pressed.push_back(by_id(id)->pressed);
        limit = by_id(PASSWORD)->limit;
        // On this screen action 21 gives the title result, where the connection screen answers it
        // with cancel.
        actions.insert(21);
    };
    EXPECT_EQ(run(), ND_TITLE_RESULT);
    EXPECT_EQ(pressed, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(limit, 10u);
    EXPECT_EQ(g_rd32(net_session.game_type().address()), 5u);
}

TEST_F(Host, AnEmptySessionNameKeepsTheScreen)
{
    first = [&] {
        // The edit has to be emptied by hand, because the screen starts with a name of its own,
        // "Den" in the failed host test below.
        by_id(NAME)->text = "";
        press(START);
    };
    // The script presses start at the first poll and action 20 follows only at the second. Two
    // polls in all therefore prove that the screen went on after its message.
    on_poll = [this, inner = on_poll] {
        inner();
        if (polls == 2)
            actions.insert(20);
    };
    EXPECT_EQ(run(), ND_BACK_RESULT);
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(boxes, std::vector<std::string>{"No name|name the game"});
    EXPECT_TRUE(hosted.empty());
    // The refused start doesn't touch the session, so the single leave belongs to the way back.
    EXPECT_EQ(leaves(), 1u);
}

TEST_F(Host, AFailedHostGoesBackAndLeavesTheSession)
{
    // The host routine's answer decides the result: the fixture's zero counts as hosted, this
    // value as failed.
    host_result = 0x88770118;
    first = [&] { press(START); };
    EXPECT_EQ(run(), ND_BACK_RESULT);
    // Untouched edits hand over the starting name "Den", an empty password and the fixture's arena
    // 3.
    EXPECT_EQ(hosted, std::vector<std::string>{"Den||3"});
    EXPECT_EQ(leaves(), 2u) << "the start leaves, and so does the way back";
    // The session name is remembered only after the host routine succeeded.
    EXPECT_EQ(reg_get("NetSessionName"), "");
}

TEST_F(Host, TitleAndBackLeaveTheSessionButKeepTheObject)
{
    const struct {
        uint32_t button, result;
    } cases[] = {{TITLE, ND_TITLE_RESULT}, {BACK, ND_BACK_RESULT}};
    for (const auto& c : cases) {
        const uint32_t button = c.button, result = c.result;
        // Both cases run in the same fixture. The script acts at poll 1 only, so the count starts
        // again, and the log is emptied to count the leaves of one run.
        polls = 0;
        log.lines.clear();
        // Read before the run, because the screen may leave the session but must not change the
        // word that holds the DirectPlay object.
        const uint32_t dplay3 = g_rd32(0x50f9a8 + 36);
        first = [this, button] { press(button); };
        EXPECT_EQ(run(), result);
        EXPECT_EQ(leaves(), 1u);
        EXPECT_EQ(g_rd32(0x50f9a8 + 36), dplay3);
    }
}

TEST_F(Host, ANewArenaIsShownAtTheNextPassAndHandedToTheWorkerEveryPass)
{
    std::vector<uint32_t> arenas;
    first = [&] { press(131); };
    on_poll = [this, inner = on_poll, &arenas] {
        // The worker's arena is noted before the script runs. The first poll thus sees 3, the
        // press raises the setup to 4, and the second poll finds 4 in the worker.
        arenas.push_back(g_rd32(worker + 476));
        inner();
        if (polls == 2)
            actions.insert(20);
    };
    EXPECT_EQ(run(), ND_BACK_RESULT);
    EXPECT_EQ(arenas, (std::vector<uint32_t>{3, 4}));
    // The changed arena brings a second load of its own, and each load is matched by a release.
    EXPECT_EQ(pictures, (std::vector<std::string>{"load ARENA3.PCX", "place 148,165", "release",
                                                  "load ARENA4.PCX", "place 148,165", "release"}));
}

// With hidden arenas on, the host counter opens only while the host dialog is
// built: after the build it reads as stored again.
TEST_F(Host, TheHostCounterClosesAgainAfterTheBuild)
{
    env.set("KX5_HIDDEN_ARENAS", "1");
    actions.insert(20);
    run();
    // Read after the run, so an opening that outlasted the build would show as a nonzero counter.
    EXPECT_EQ(qola_counter(31, 0), 0u);
}

// A case gives the arena left in the setup, the unlocked codes and the arena the screen must show.
struct Arena {
    int8_t stored;
    std::set<uint32_t> unlocked;
    uint8_t shown;
};
struct HostArena : Host, testing::WithParamInterface<Arena> {};

TEST_P(HostArena, HiddenArenasNeedTheirCodes)
{
    g_wr8(the_game_setup.level().address(), uint8_t(GetParam().stored));
    unlocked = GetParam().unlocked;
    actions.insert(20);
    run();
    EXPECT_EQ(g_rd32(host_words(0x50f9a8).shown_arena().address()), GetParam().shown);
    // The replacement is written back to the setup too: a stored 10 without its codes leaves 1
    // there after the run.
    EXPECT_EQ(g_rd8(the_game_setup.level().address()), GetParam().shown);
}

// Arena 9 needs no code. Arena 10 needs 31 and 35 together, since 31 alone falls back to 1, and
// arena 12 needs 31 and 37. Arena 13 gives 1 even with 31 and 38 unlocked.
INSTANTIATE_TEST_SUITE_P(Cases, HostArena,
                         testing::Values(Arena{9, {}, 9}, Arena{10, {}, 1}, Arena{10, {31}, 1},
                                         Arena{10, {31, 35}, 10}, Arena{12, {31, 37}, 12},
                                         Arena{13, {31, 38}, 1}));

struct StoredType {
    // The field is wider than the registry value, so that -1 for "none" stays distinct from the
    // stored value 0xffffffff, which is a case of its own.
    int64_t stored; // -1: none
    uint32_t type;
};
struct HostType : Host, testing::WithParamInterface<StoredType> {};

TEST_P(HostType, ARememberedTypeOutsideTheNetworkTypesLeavesSeven)
{
    if (GetParam().stored >= 0)
        reg_put_int("NetGameType", uint32_t(GetParam().stored));
    actions.insert(20);
    run();
    EXPECT_EQ(g_rd32(net_session.game_type().address()), GetParam().type);
    // The worker's type at +88 must match the session's, so a replaced type may not reach only one
    // of them.
    EXPECT_EQ(g_rd32(worker + 88), GetParam().type);
}

// Types 5 and 6 are kept. The values next to the range, 4 and 8, and the largest 32-bit value all
// give 7, as does a missing entry.
INSTANTIATE_TEST_SUITE_P(Cases, HostType,
                         testing::Values(StoredType{-1, 7}, StoredType{5, 5}, StoredType{6, 6}, StoredType{4, 7},
                                         StoredType{8, 7}, StoredType{0xffffffff, 7}));

} // namespace

namespace {

constexpr uint32_t JOIN_RUN = 0x468aa4, JOIN_CANCEL = 0x468850, THREAD_START = 0x4abb68, JOIN_SESSION = 0x4aa7dc,
                   CLOSE_SESSION = 0x4aa5b8, PLAYERS_SYNC = 0x497d2c, SHORT_NAME = 0x474c1c,
                   RENDER_RESET = 0x485398, THREAD_STOP = 0x4abd38;
constexpr uint32_t SESSIONS = 131, PLAYERS = 141, INFO = 161, JOIN = 180, JOIN_TITLE = 182, JOIN_PASSWORD = 121;

// Drives the join screen with the thread and session routines replaced, so that sessions appear
// only when a test lists them. Tests pass a list of steps to run(), one for each pass, and use
// list() and choose() for what the network thread and the player would do.
struct Join : kit::netui_process {
    std::function<void()> first;
    uint32_t join_result = 0;
    std::vector<uint32_t> joined; // the entries the join routine was given

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        // Each address is logged under a short name, which is the prefix the tests search for,
        // such as "close(".
        for (const auto& [a, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
                 {THREAD_START, "start"}, {THREAD_STOP, "stop"}, {JOIN_SESSION, "join"},
                 {CLOSE_SESSION, "close"}, {PLAYERS_SYNC, "sync"}, {SHORT_NAME, "short"},
                 {RENDER_RESET, "redraw"}, {LEAVE_SESSION, "leave"}, {0x44ee0c, "reset_car"},
                 {0x495b14, "present"}})
            kit::stand_in_anyway(log, a, name);
        auto widgets_answer = log.answer;
        log.answer = [this, widgets_answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "join") {
                // The second word of the call is the address of the chosen entry.
                joined.push_back(w[1]);
                // A join fills the worker from the entry: type from +416 to +88, arena from +420
                // to +476. These are the same worker fields that the host tests read.
                g_wr32(worker + 88, g_rd32(w[1] + 416));
                g_wr32(worker + 476, g_rd32(w[1] + 416 + 4));
                return join_result;
            }
            if (name == "short")
                return scratch.str("Arena" + std::to_string(w[1]));
            return widgets_answer(name, w);
        };
        on_poll = [this] {
            if (polls == 1 && first)
                first();
            if (polls > 50)
                actions.insert(20);
        };
    }
    // Builds one session entry in guest memory: most players at +20, present players at +24, name
    // at +32, type at +416 and arena at +420. The name can take 384 bytes because 32 + 384 = 416,
    // where the type begins.
    uint32_t entry(const std::string& name, uint32_t type, uint32_t arena, uint32_t max = 8, uint32_t now = 2)
    {
        const uint32_t e = alloc(464);
        g_strput(e + 32, name.c_str(), 384u);
        g_wr32(e + 416, type);
        g_wr32(e + 416 + 4, arena);
        g_wr32(e + 20, max);
        g_wr32(e + 24, now);
        return e;
    }
    // The network thread lists the entries; the player selects item i.
    void list(std::initializer_list<uint32_t> entries)
    {
        kit::netui_widget* s = by_id(SESSIONS);
        s->items.clear();
        for (uint32_t e : entries)
            s->items.push_back({g_str(e + 32, 64), e});
        // Selects the first item, or -1 when the list is empty. The handler isn't called, so this
        // alone doesn't count as a choice by the player.
        s->selected = s->items.empty() ? -1 : 0;
    }
    // The handler expects a guest address, while by_id gives the test's own record. The loop
    // therefore searches the widget map for the key that belongs to the record.
    void choose(int32_t i)
    {
        kit::netui_widget* s = by_id(SESSIONS);
        s->selected = i;
        uint32_t address = 0;
        for (auto& [a, x] : widgets)
            if (&x == s)
                address = a;
        call(s->on_select.at(0), {address});
    }
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (const auto& it : by_id(INFO)->items)
            out.push_back(it.first);
        return out;
    }
    // Runs the screen, doing the step at each pass from the first on; the last step leaves.
    uint32_t run(std::vector<std::function<void()>> steps)
    {
        // Replaces the poll hook of the setup. The steps are captured by value, and poll 1 runs
        // steps[0], so the poll count must stand at zero before a second run in the same test.
        on_poll = [this, steps] {
            if (polls <= int(steps.size()))
                steps[size_t(polls - 1)]();
            if (polls > 50)
                actions.insert(20);
        };
        const uint32_t r = call(JOIN_RUN);
        EXPECT_LT(polls, 50);
        return r;
    }
    void leave() { actions.insert(20); }
};

TEST_F(Join, TheChosenSessionShowsItsRowsAndPictureAndIsJoined)
{
    const uint32_t e = entry("Kennel", 6, 3);
    std::vector<std::string> shown;
    bool join_enabled = false;
    const uint32_t r = run({[&] { list({e}); },
                            [&] {
                                choose(0);
                                by_id(JOIN_PASSWORD)->text = "bone";
                            },
                            [&] {
                                // The rows are read one pass after the choice, so the screen has
                                // had a full pass to bring rows, picture and button up to date.
                                shown = rows();
                                join_enabled = by_id(JOIN)->enabled;
                                press(JOIN);
                            }});
    EXPECT_EQ(r, JN_JOINED_RESULT);
    EXPECT_EQ(shown, (std::vector<std::string>{"Kennel", "Arena3", "Free for all", "Most: 8", "Now: 2"}));
    EXPECT_TRUE(join_enabled);
    // The join routine is called once, with the very entry that the list item carries.
    EXPECT_EQ(joined, std::vector<uint32_t>{e});
    EXPECT_EQ(g_str(worker + 220, 64), "bone");
    EXPECT_EQ(g_rd8(the_game_setup.game_type().address()), 6u);
    EXPECT_EQ(g_rd8(the_game_setup.level().address()), 3u);
    // JOIN0.PCX is there until a session is chosen, then the picture takes its number from the
    // session's arena, here 3. The old picture is released before the new one is loaded.
    EXPECT_EQ(pictures, (std::vector<std::string>{"load JOIN0.PCX", "place 328,82", "release", "load JOIN3.PCX",
                                                  "place 328,82", "release"}));
    EXPECT_EQ(log.starting("sync(").size(), 3u) << "the chosen session's players, at the choice and each pass after";
    // The thread is started with the worker, the DirectPlay object and the session list's widget;
    // at(0) throws, and so fails the test, if there was no start.
    EXPECT_EQ(log.starting("start(").at(0), kit::call_line("start", {worker, g_rd32(0x50f9a8 + 36),
                                                                 g_rd32(join_words(0x50f9a8).session_list().address()), 0}));
    // A successful join leaves the session open, unlike the ways out tested further down.
    EXPECT_TRUE(log.starting("close(").empty());
    for (auto& [a, w] : widgets)
        EXPECT_TRUE(w.destroyed && w.shown) << w.id;
}

// A case describes the state of the list and the one row that must stand in place of the session's
// details.
struct Placeholder {
    int entries;      // sessions listed
    int32_t selected; // the list's selection index
    bool chosen;      // the player chose the selection
    const char* row;
};
struct JoinPlaceholder : Join, testing::WithParamInterface<Placeholder> {};

TEST_P(JoinPlaceholder, ShownAloneWithTheDefaultPicture)
{
    const Placeholder c = GetParam();
    std::vector<std::string> shown;
    bool join_enabled = true;
    run({[&] {
             std::vector<uint32_t> es;
             for (int i = 0; i < c.entries; i++)
                 es.push_back(entry("S" + std::to_string(i), 5, 4));
             // The items are put in directly, because list() would also select the first one and
             // spoil the cases without a selection.
             kit::netui_widget* s = by_id(SESSIONS);
             for (uint32_t e : es)
                 s->items.push_back({g_str(e + 32, 64), e});
             if (c.chosen)
                 choose(c.selected);
             // Set last and in each case, so an item can be selected without the player's choice,
             // as in the "Pick again" case.
             s->selected = c.selected;
         },
         [&] {
             shown = rows();
             join_enabled = by_id(JOIN)->enabled;
             leave();
         }});
    EXPECT_EQ(shown, std::vector<std::string>{c.row});
    EXPECT_EQ(pictures.front(), "load JOIN0.PCX");
    EXPECT_EQ(std::count(pictures.begin(), pictures.end(), "load JOIN0.PCX"), 1) << "never reloaded";
    // The screen has ended by now and its widgets may no longer be found, so a missing list passes
    // as an empty one.
    EXPECT_TRUE(by_id(PLAYERS) == nullptr || by_id(PLAYERS)->items.empty());
    EXPECT_EQ(join_enabled, c.chosen) << "the join button waits for the player's choice";
}

// An empty list says "None found", and sessions without a selection say "Pick one". Index 50, the
// 51st session, is treated as no selection even after a choice. A selected item that the player
// never chose asks to "Pick again".
INSTANTIATE_TEST_SUITE_P(Cases, JoinPlaceholder,
                         testing::Values(Placeholder{0, -1, false, "None found"},
                                         Placeholder{2, -1, false, "Pick one"},
                                         Placeholder{51, 50, true, "Pick one"},
                                         Placeholder{2, 1, false, "Pick again"}));

TEST_F(Join, OnlyRowsThatChangedAreWrittenAgain)
{
    const uint32_t e = entry("Kennel", 7, 2);
    int after_first = 0, after_same = 0, after_change = 0;
    std::vector<std::string> shown;
    run({[&] {
             list({e});
             choose(0);
             // The count is already 5 here, so all five rows are written by the time choose()
             // returns.
             after_first = inserted;
         },
         [&] {
             after_same = inserted;
             // Changes the entry in place after the count was taken. The next pass must notice it
             // and write one row, from "Now: 2" to "Now: 3", which brings the total from 5 to 6.
             g_wr32(e + 24, 3);
         },
         [&] {
             after_change = inserted;
             shown = rows();
             leave();
         }});
    EXPECT_EQ(after_first, 5);
    EXPECT_EQ(after_same, 5);
    EXPECT_EQ(after_change, 6);
    EXPECT_EQ(shown, (std::vector<std::string>{"Kennel", "Arena2", "Team match", "Most: 8", "Now: 3"}));
}

// Type and arena as another machine might announce them, outside what this game knows.
struct Remote {
    uint32_t type, arena;
};
struct JoinRemote : Join, testing::WithParamInterface<Remote> {};

TEST_P(JoinRemote, AnUnknownArenaOrTypeShowsTheDefaultPictureAndIsNotJoined)
{
    const uint32_t e = entry("Odd", GetParam().type, GetParam().arena);
    std::vector<std::string> shown;
    run({[&] {
             list({e});
             choose(0);
         },
         [&] {
             // The rows are noted before the press, while the third step leaves. Three polls in
             // all thus mean that the join was refused and the screen went on.
             shown = rows();
             press(JOIN);
         },
         [&] { leave(); }});
    EXPECT_TRUE(joined.empty());
    EXPECT_EQ(polls, 3) << "the screen stays";
    EXPECT_EQ(std::count(pictures.begin(), pictures.end(), "load JOIN0.PCX"), 1);
    EXPECT_EQ(pictures.size(), 3u) << "load, place and the release at the end";
    // The arena's name and the refusal are separate matters: with type 4 and arena 3 the row still
    // reads "Arena3", though the session can't be joined.
    const bool known = GetParam().arena >= 1 && GetParam().arena <= 12;
    EXPECT_EQ(log.starting("short(").empty(), !known) << "the short name only of the game's arenas";
    // Stops the test before the two rows are indexed, should fewer have been written.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Odd");
    EXPECT_EQ(shown[1], known ? "Arena3" : "");
}

// Arenas 13 and 0 lie just outside 1 to 12, types 4 and 8 just outside 5 to 7. The low byte of
// 0x80000005 is 5, so a check of that byte alone would accept it; the whole word has to be
// compared.
INSTANTIATE_TEST_SUITE_P(Cases, JoinRemote,
                         testing::Values(Remote{6, 13}, Remote{6, 0}, Remote{6, 0xffffffff}, Remote{4, 3},
                                         Remote{8, 3}, Remote{0x80000005, 3}));

TEST_F(Join, WaysOutStopTheThreadAndCloseTheSessionButAJoinKeepsIt)
{
    const struct {
        std::function<void(Join&)> act;
        uint32_t result;
        size_t closes;
    } cases[] = {
        {[](Join& j) { j.press(JOIN_TITLE); }, ND_TITLE_RESULT, 1},
        {[](Join& j) { j.actions.insert(21); }, ND_TITLE_RESULT, 1},
        {[](Join& j) { call(JOIN_CANCEL, {0x88770118}); (void)j; }, ND_BACK_RESULT, 1},
        {[](Join& j) {
             j.join_result = 0x88770118;
             j.list({j.entry("Kennel", 5, 1)});
             j.choose(0);
             j.press(JOIN);
         },
         ND_BACK_RESULT, 1},
    };
    for (const auto& c : cases) {
        polls = 0;
        // Clears what the case before may have left, so that no old action ends this run.
        actions.clear();
        log.lines.clear();
        const uint32_t r = run({[&] { c.act(*this); }});
        EXPECT_EQ(r, c.result);
        // Each of these ways closes the session exactly once, the failed join included.
        EXPECT_EQ(log.starting("close(").size(), c.closes);
        EXPECT_EQ(g_rd32(worker + 596), 0u);
    }
}

// The seven widgets whole: creator, id, style (extra style for the lists), x,
// y, w, h; the buttons' pictures; the keyboard links (up, down, left, right,
// back-tab, tab).
TEST_F(Join, TheScreensLayoutWhole)
{
    // Eight words are read for seven widgets: the one at +0x118, index 3, is none of those checked
    // below.
    uint32_t w[8] = {}; // the screen's words +0x10c .. +0x128
    run({[&] {
        for (uint32_t i = 0; i < 8; i++)
            w[i] = g_rd32(0x50f9a8 + 0x10c + 4 * i);
        leave();
    }});
    const uint32_t password = w[0], sessions = w[1], players = w[2], info = w[4], b180 = w[5], b182 = w[6],
                   b183 = w[7];
    const struct {
        const char* creator;
        uint32_t widget, id;
        std::vector<uint32_t> tail; // style, x, y, w, h
    } made[] = {
        {"4a5f40(", password, 121, {0x20, 18, 260, 292, 19}},  {"4a5290(", sessions, 131, {0x200000, 18, 84, 292, 147}},
        {"4a5290(", players, 141, {0x200100, 18, 308, 292, 119}}, {"4a5290(", info, 161, {0x200100, 330, 335, 292, 92}},
        {"4a490c(", b180, 180, {1, 16, 449, 140, 23}},         {"4a490c(", b182, 182, {1, 250, 449, 140, 23}},
        {"4a490c(", b183, 183, {1, 484, 449, 140, 23}},
    };
    for (const auto& k : made) {
        SCOPED_TRACE(k.id);
        std::vector<std::vector<uint32_t>> calls;
        // Three lists share one creator and three buttons another, so the calls are sorted out by
        // the widget in the first word.
        for (const std::string& l : log.starting(k.creator))
            if (kit::call_words(l).at(0) == k.widget)
                calls.push_back(kit::call_words(l));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0][2], k.id);
        EXPECT_EQ(std::vector<uint32_t>(calls[0].end() - 5, calls[0].end()), k.tail);
    }
    // Both sides are sorted because the order in which the buttons get their pictures doesn't
    // matter. The links below are compared in call order.
    std::vector<std::string> pictures = log.starting("4a4bdc(");
    std::sort(pictures.begin(), pictures.end());
    std::vector<std::string> want = {kit::call_line("4a4bdc", {b180, 123, 121, 0, 122}),
                                     kit::call_line("4a4bdc", {b182, 118, 117, 0, 0}),
                                     kit::call_line("4a4bdc", {b183, 120, 119, 0, 0})};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(pictures, want);
    // Five calls for seven widgets: the player and info lists get no links. Tab goes from the
    // sessions to the password, then through buttons 180, 182 and 183 and back to the sessions.
    EXPECT_EQ(log.starting("4a70ac("),
              (std::vector<std::string>{
                  kit::call_line("4a70ac", {sessions, 0, 0, 0, 0, b183, password}),
                  kit::call_line("4a70ac", {password, sessions, b180, 0, 0, sessions, b180}),
                  kit::call_line("4a70ac", {b180, password, sessions, b183, b182, password, b182}),
                  kit::call_line("4a70ac", {b182, password, sessions, b180, b183, b180, b183}),
                  kit::call_line("4a70ac", {b183, password, sessions, b182, b180, b182, sessions}),
              }));
}

// The chosen session's picture redraws its place on screen, (328, 82) to (630, 310), erased.
TEST_F(Join, ANewPictureRedrawsItsPlace)
{
    kit::stand_in_anyway(log, rt_import_slot("InvalidateRect"), "invalidate");
    std::vector<std::vector<uint32_t>> redrawn; // window, rectangle, erase
    const auto answer = log.answer;
    log.answer = [&, answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        // The second argument is a pointer, so the four words of the rectangle are read during the
        // call, before that memory can be used for something else.
        if (name == "invalidate")
            redrawn.push_back({w.at(0), g_rd32(w.at(1)), g_rd32(w.at(1) + 4), g_rd32(w.at(1) + 8),
                               g_rd32(w.at(1) + 12), w.at(2)});
        return answer(name, w);
    };
    // The empty third step gives the screen one more pass after the choice before it is left.
    run({[&] { list({entry("Kennel", 5, 3)}); }, [&] { choose(0); }, [] {}, [&] { leave(); }});
    ASSERT_EQ(std::count(pictures.begin(), pictures.end(), "load JOIN3.PCX"), 1);
    // One call in the whole run: the default picture shown first doesn't ask for a redraw of its
    // place.
    ASSERT_EQ(redrawn.size(), 1u);
    // The rectangle holds corners, not a size: from (328, 82) to (630, 310) is 302 wide and 228
    // high.
    EXPECT_EQ(std::vector<uint32_t>(redrawn[0].begin(), redrawn[0].end() - 1),
              (std::vector<uint32_t>{call(0x4a8f34), 328, 82, 630, 310}))
        << "the main window's";
    EXPECT_NE(redrawn[0].back(), 0u) << "erased";
}

TEST_F(Join, AMinimizedWindowIsRestoredOnTheNextPass)
{
    bool restored_at_second = false;
    // The window is minimized during the first pass and looked at in the second, so the restoring
    // must happen between the two steps.
    run({[&] { minimized = true; },
         [&] {
             restored_at_second = !minimized;
             leave();
         }});
    EXPECT_TRUE(restored_at_second);
    // The renderer is reset once for the restored window, not again on each pass.
    EXPECT_EQ(log.starting("redraw(").size(), 1u);
}

} // namespace
} // namespace host_join_screens_test
