// The network lobby on a synthetic image: the host's start once every member
// is ready, the member's ready and un-ready, chat both ways, lock, removal, a
// start from the host, and the member that becomes host.
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/net/guest_state.h"
#include "game/net/lobby.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

namespace lobby_test {
namespace {

using kit::NET_HOST_ID;
using kit::NET_LOCAL_ID;
using kit::NET_THIRD_ID;
using pf_test::call;

// Each test runs the real lobby at RUN on a prepared image and drives it from inside: at each poll
// the fixture executes the next entry of steps, which presses buttons, delivers messages or ends
// the lobby through actions. The lobby's effects are then read from the recorded calls, the
// messages sent, the emulated widgets and the member list. A test that runs the lobby more than
// once must reset polls and actions, because steps are picked by the poll count.
constexpr uint32_t RUN = 0x465f60, REFRESH = 0x4aa900, DISPLAY_NAME = 0x474b8c, SETUP = 0x624ea8;
constexpr uint32_t READY = 180, TO_CHOSEN = 183, TO_ALL = 184, REMOVE = 185, LOCK = 186;

struct Lobby : kit::netui_process {
    // When the passes outnumber the entries, the lobby simply goes on without intervention, so the
    // last step should bring about an end.
    std::vector<std::function<void()>> steps; // one at each pass, from the first on

    void SetUp() override
    {
        // Set ahead of the base set-up, so that whatever it prepares already finds chat turned on.
        lobby_chat = true;
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        three_players();
        g_wr32(0x50f9a8 + 40, dp.make_dplay());
        // The name and the 4 written to the worker come back in the lobby's opening chat rows, as
        // "Game|Kennel|." and "Arena|Arena4|.".
        g_strput(worker + 92, "Kennel", 64);
        g_wr32(worker + 88, 6);
        g_wr32(worker + 476, 4);
        for (const auto& [id, name] : {std::pair{NET_LOCAL_ID, "local"}, std::pair{NET_HOST_ID, "hostess"},
                                       std::pair{NET_THIRD_ID, "third"}}) {
            // The call returns the member's record, whose name field starts at byte 20. The other
            // tests rely on more of its layout: the id at 0, the ready flag at 8, the state at 280
            // and the next record at 308.
            const uint32_t n = call(gf::keyed_list_set_kind, {members, id, 1});
            g_strput(n + 20, name, 128u);
        }
        dp.session_players = {{NET_LOCAL_ID, "local", ""}, {NET_HOST_ID, "hostess", ""}};
        // The members' refresh shows the member list in the player view, keeping each item's state.
        kit::stand_in_anyway(log, REFRESH, "refresh");
        kit::stand_in_anyway(log, DISPLAY_NAME, "display");
        log.watch(0x4aa638, "leave");
        auto widgets_answer = log.answer;
        log.answer = [this, widgets_answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "refresh") {
                // The second word is the list view to fill. Its items are rebuilt in member order,
                // and a record that was listed before keeps its old item, so a selection made by
                // choose() survives the refresh while records no longer in the list drop out.
                kit::netui_view& v = views[w.at(1)];
                std::vector<kit::netui_view::item> items;
                for (uint32_t n = g_rd32(members); n; n = g_rd32(n + 308)) {
                    kit::netui_view::item it;
                    it.data = n;
                    for (const auto& old : v.items)
                        if (old.data == n)
                            it = old;
                    items.push_back(it);
                }
                v.items = items;
                return 0;
            }
            // The number asked for is put into the name, so the text in the chat shows which one
            // the lobby passed.
            if (name == "display")
                return scratch.str("Arena" + std::to_string(w.at(1)));
            return widgets_answer(name, w);
        };
        on_poll = [this] {
            // polls is already 1 at the first pass, hence the index polls - 1.
            if (polls <= int(steps.size()))
                steps[size_t(polls - 1)]();
            // A way out for a lobby that doesn't end by itself: action 20 makes it go back, and
            // run() then reports the excess passes as a failure instead of the test hanging.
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
    uint32_t member(uint32_t id) { return call(gf::list_find, {members, id}); }
    // The widget of the id, or after the lobby the one it made last.
    uint32_t view_of(uint32_t id)
    {
        uint32_t last = 0;
        for (auto& [a, w] : widgets)
            if (w.id == id && !w.destroyed)
                return a;
            else if (w.id == id)
                last = std::max(last, a);
        return last;
    }
    kit::netui_view& players_view() { return views[view_of(151)]; }
    // One string per row with its three columns joined by bars, in the order From, Text, To.
    std::vector<std::string> chat()
    {
        std::vector<std::string> out;
        for (const auto& it : views[view_of(172)].items)
            out.push_back(it.columns[0] + "|" + it.columns[1] + "|" + it.columns[2]);
        return out;
    }
    // Marks the player's row as selected (LVIS_SELECTED is 2) and leaves other rows as they are,
    // so several calls choose several players.
    void choose(uint32_t id)
    {
        for (auto& it : players_view().items)
            if (g_rd32(it.data) == id)
                it.state = 2;
    }
    // Lists the chat messages of one kind as receiver:text/size. The text starts at byte 32 and
    // the closing zero is cut off, so "hello" to everybody reads 0:hello/38, from 32 + 5 + 1
    // bytes. Requiring more than 32 bytes keeps the end of the text from falling before its start.
    std::vector<std::string> chats_sent(uint8_t sub)
    {
        std::vector<std::string> out;
        for (const kit::dplay_message& m : dp.sent)
            if (m.bytes.size() > 32 && m.bytes[1] == sub)
                out.push_back(std::to_string(m.to) + ":" +
                              std::string(m.bytes.begin() + 32, m.bytes.end() - 1) + "/" +
                              std::to_string(m.bytes.size()));
        return out;
    }
};

TEST_F(Lobby, TheHostsStartWaitsForEveryMemberAndSetsUpTheMatch)
{
    set_hosting(true);
    std::vector<bool> enabled;
    uint32_t local_state = 0;
    // The button is sampled at the start of each pass. In the second it is still disabled because
    // nobody is ready; the flags set there take effect only by the third, where the press is
    // possible.
    steps = {[&] {
                 enabled.push_back(by_id(READY)->enabled);
                 // The local player's own record starts at byte 48 of players and has the same
                 // layout as a member's, so its state is again at 280.
                 local_state = g_rd32(players + 48 + 280);
             },
             [&] {
                 enabled.push_back(by_id(READY)->enabled);
                 call(gf::keyed_list_set, {members, NET_HOST_ID, 1});
                 call(gf::keyed_list_set, {members, NET_THIRD_ID, 1});
             },
             [&] {
                 enabled.push_back(by_id(READY)->enabled);
                 press(READY);
             }};
    EXPECT_EQ(run(), LB_START_RESULT);
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true}));
    // Receiver 0 means all players in DirectPlay, so a single message starts every machine.
    EXPECT_EQ(sent(LB_START_MSG), std::vector<std::string>{"0:0,0"});
    EXPECT_EQ(g_rd8(SETUP + 1), 2u);
    EXPECT_EQ(g_rd8(SETUP + 23), 5u);
    EXPECT_EQ(g_rd8(SETUP + 24), 5u);
    EXPECT_EQ(g_rd8(SETUP + 25), 0xffu);
    EXPECT_EQ(dp.calls_starting("EnableNewPlayers"), std::vector<std::string>{"EnableNewPlayers(0)"})
        << "newcomers are refused once the match starts";
    EXPECT_EQ(local_state, LB_IS_HOST);
    EXPECT_EQ(g_rd32(member(NET_LOCAL_ID) + 280), LB_IS_HOST);
    EXPECT_EQ(players_view().titles, (std::vector<std::string>{"Name", "Callsign", "Host sees", "#"}));
    // The host publishes its player data once, as a whole record of 312 bytes.
    ASSERT_EQ(dp.data_set.size(), 1u);
    EXPECT_EQ(dp.data_set[0].from, NET_LOCAL_ID);
    EXPECT_EQ(dp.data_set[0].bytes.size(), size_t(312));
    // The lobby must take down every widget it made, whichever way it ends.
    for (auto& [a, w] : widgets)
        EXPECT_TRUE(w.destroyed) << w.id;
}

// The widgets' calls after the object and parent words: the text buttons'
// id, x, y, width, height and style; each button's four pictures; the list
// views' id, style, x, y, width and height; the chat edit's.
std::vector<std::string> layout(const kit::call_log& log)
{
    std::vector<std::string> out;
    for (const std::string& line : log.lines)
        for (const char* fn : {"4a490c(", "4a4bdc(", "4a616c(", "4a5f40("})
            if (line.rfind(fn, 0) == 0) {
                // Keep the function and the words after the first two (the
                // object and the parent, or the widget for the pictures).
                std::string words = line.substr(line.find('(') + 1);
                // The leading words are addresses that say nothing about the layout. The picture
                // call has one of them, the widget; the other three have two.
                const size_t skip = std::string(fn) == "4a4bdc(" ? 1 : 2;
                for (size_t k = 0; k < skip; k++)
                    words = words.substr(words.find(',') + 1);
                out.push_back(std::string(fn) + words);
            }
    return out;
}

// The lobby's layout, whole, for the host and for a member (hexadecimal
// words): list views 151 and 172, the chat edit 171, buttons 180 to 186 with
// their places, styles and pictures.
TEST_F(Lobby, TheDialogLaysOutItsWidgetsAndTheirPicturesForHostAndMember)
{
    for (const bool hosting : {true, false}) {
        set_hosting(hosting);
        // Both rounds use the same fixture, so the poll count, the pending actions and the log
        // start afresh. Without the clearing of the log, the member's layout would be compared
        // with the host's calls in front of it.
        polls = 0;
        actions.clear();
        log.lines.clear();
        steps = {[&] { actions.insert(20); }};
        run();
        // Player list 151 (0x97) at 18, 109, 601 x 142, style 0x4009; chat
        // edit 171 (0xab) at 18, 311, 390 x 18 with its text; chat list 172
        // (0xac) at 18, 363, 604 x 76, style 0x4001; button 180 at 16, 449;
        // the host's 185 at 16, 261 and 186 at 481, 261; 181, 182 at 250 and
        // 484, 449 (style 11); 183, 184 at 419 and 524, 309, 96 wide.
        std::vector<std::string> want = {"4a616c(97,4009,12,6d,259,8e)", "4a5f40(ab,4e1583,0,12,137,186,12)",
                                         "4a616c(ac,4001,12,16b,25c,4c)", "4a490c(b4,0,1,10,1c1,8c,17)"};
        // The order of want matters, as the log is compared unsorted: the host's two extra buttons
        // are made between 180 and 181, but their pictures are set last.
        if (hosting)
            want.insert(want.end(), {"4a490c(b9,0,1,10,105,8c,17)", "4a490c(ba,0,1,1e1,105,8c,17)"});
        want.insert(want.end(), {"4a490c(b5,0,b,fa,1c1,8c,17)", "4a490c(b6,0,b,1e4,1c1,8c,17)",
                                 "4a490c(b7,0,b,1a3,135,60,17)", "4a490c(b8,0,b,20c,135,60,17)"});
        // Pictures: 180 the host's 146, 144, 0, 145 or the member's 148,
        // 147; 181 118, 117; 182 120, 119; 183 154, 153; 184 152, 151; the
        // host's 185 150, 149 and 186 (open) 142, 141.
        want.push_back(hosting ? "4a4bdc(92,90,0,91)" : "4a4bdc(94,93,0,0)");
        want.insert(want.end(), {"4a4bdc(76,75,0,0)", "4a4bdc(78,77,0,0)", "4a4bdc(9a,99,0,0)", "4a4bdc(98,97,0,0)"});
        if (hosting)
            want.insert(want.end(), {"4a4bdc(96,95,0,0)", "4a4bdc(8e,8d,0,0)"});
        EXPECT_EQ(layout(log), want) << hosting;
        // The widgets of the earlier round are still on record here, so view_of picks the newer
        // chat list by its higher address.
        EXPECT_EQ(views[view_of(172)].titles, (std::vector<std::string>{"From", "Text", "To"})) << hosting;
    }
}

// The list views' columns (format, width, title, column: the player list's
// four, then the chat list's three) and the keyboard links (up, down, left,
// right, back-tab, tab; 0 none) whole, by widget id: 151 the player list, 171
// the chat edit, 180 .. 186 the buttons.
TEST_F(Lobby, TheColumnsAndKeyboardLinksWholeForHostAndMember)
{
    constexpr uint32_t LV = 151, ED = 171;
    // Each row is a widget followed by its six links. Following the last column from the player
    // list gives the tab round: 171, 183, 184, 180, 181, 182 and back to 151. The back-tab column
    // is the same round in reverse, so a change to one needs the matching change in the other.
    const std::vector<std::array<uint32_t, 7>> member = {
        {LV, 180, ED, 0, 0, 182, ED},        {ED, LV, 180, 184, 183, LV, 183},  {183, LV, 182, ED, 184, ED, 184},
        {184, LV, 182, 183, ED, 183, 180},   {180, ED, LV, 182, 181, 184, 181}, {181, ED, LV, 180, 182, 180, 182},
        {182, 184, LV, 181, 180, 181, LV},
    };
    // The host's tab round goes through 185 and 186 between the player list and the chat edit; the
    // rest is the member's round.
    const std::vector<std::array<uint32_t, 7>> host = {
        {LV, 180, 185, 0, 0, 182, 185},      {185, LV, ED, 186, 186, LV, 186},  {186, LV, 184, 185, 185, 185, ED},
        {ED, 185, 180, 184, 183, 186, 183},  {183, 186, 182, ED, 184, ED, 184}, {184, 186, 182, 183, ED, 183, 180},
        {180, ED, LV, 182, 181, 184, 181},   {181, ED, LV, 180, 182, 180, 182}, {182, 184, LV, 181, 180, 181, LV},
    };
    for (const bool hosting : {true, false}) {
        set_hosting(hosting);
        polls = 0;
        actions.clear();
        log.lines.clear();
        // The member's round has no buttons 185 and 186. Without clearing, the host's would stay
        // in the map by id, and a row naming them by mistake would go unnoticed.
        widgets.clear();
        steps = {[&] { actions.insert(20); }};
        run();
        std::map<uint32_t, uint32_t> at; // widget by id
        for (const auto& [a, w] : widgets)
            at[w.id] = a;
        std::vector<std::vector<uint32_t>> want, got;
        for (const auto& row : hosting ? host : member) {
            want.emplace_back();
            // Ids become the addresses of this round's widgets. at() throws for an id that was
            // never made, while 0 stays 0 as the mark of no link.
            for (uint32_t id : row)
                want.back().push_back(id ? at.at(id) : 0);
        }
        for (const std::string& line : log.starting("4a70ac("))
            got.push_back(kit::call_words(line));
        // Only the set of links counts, not the order in which the lobby makes them, so both sides
        // are sorted. The columns below are compared in order.
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << hosting;

        // The titles are compared by their addresses in the image. The player list has separate
        // ones for host and member; the chat list's are shared.
        const std::vector<std::vector<uint32_t>> columns = {
            {0, 203, hosting ? 0x4e1584u : 0x4e15aeu, 0}, {0, 201, hosting ? 0x4e1590u : 0x4e15bau, 1},
            {0, 152, hosting ? 0x4e159du : 0x4e15c7u, 2}, {0, 42, hosting ? 0x4e15abu : 0x4e15d5u, 3},
            {0, 102, 0x4e15d8, 0},                        {0, 402, 0x4e15de, 1},
            {0, 100, 0x4e15e7, 2},
        };
        std::vector<std::vector<uint32_t>> made;
        for (const std::string& line : log.starting("4a6480(")) {
            const std::vector<uint32_t> w = kit::call_words(line);
            // The first word, the list view's address, is dropped.
            made.emplace_back(w.begin() + 1, w.end());
        }
        EXPECT_EQ(made, columns) << hosting;
    }
}

TEST_F(Lobby, AMemberIsReadyByItsPlayerDataAndUnreadyByTwoMessages)
{
    std::vector<uint32_t> states;
    std::vector<std::string> pictures; // button 180's, after each press
    size_t data_after_ready = 0;
    // Both presses happen within one pass, and the state is read right after each: the lobby
    // reacts to a press at once, not at the next poll. The log is cleared first so that back() can
    // only find a picture call caused by a press.
    steps = {[&] {
                 states.push_back(g_rd32(member(NET_LOCAL_ID) + 280));
                 log.lines.clear();
                 press(READY);
                 pictures.push_back(log.starting("4a4bdc(").back());
                 states.push_back(g_rd32(member(NET_LOCAL_ID) + 280));
                 data_after_ready = dp.data_set.size();
                 press(READY);
                 pictures.push_back(log.starting("4a4bdc(").back());
                 states.push_back(g_rd32(member(NET_LOCAL_ID) + 280));
             },
             [&] { actions.insert(20); }};
    EXPECT_EQ(run(), LB_BACK_RESULT);
    EXPECT_EQ(states, (std::vector<uint32_t>{LB_WAITING, LB_IS_READY, LB_WAITING}));
    const uint32_t ready = view_of(READY);
    // Pictures 158 and 157 show while the member is ready; the second press brings back 148 and
    // 147, the pair the button starts with.
    EXPECT_EQ(pictures, (std::vector<std::string>{kit::call_line("4a4bdc", {ready, 158, 157, 0, 0}),
                                                  kit::call_line("4a4bdc", {ready, 148, 147, 0, 0})}));
    EXPECT_EQ(data_after_ready, 2u) << "the lobby's start, then the ready";
    // The count is still 2 after the second press: becoming ready sends the whole record, while
    // taking it back goes out only as the two LB_NOT_READY messages checked below.
    ASSERT_EQ(dp.data_set.size(), 2u);
    EXPECT_EQ(dp.data_set[1].bytes[280], LB_IS_READY);
    EXPECT_EQ(dp.data_set[1].bytes[8], 1);
    // Both go to everybody, receiver 0, with the same words.
    EXPECT_EQ(sent(LB_NOT_READY), (std::vector<std::string>{"0:0,0", "0:0,0"}));
    EXPECT_EQ(g_rd32(member(NET_LOCAL_ID) + 8), 0u);
    EXPECT_EQ(players_view().titles, (std::vector<std::string>{"Player", "Callsign", "State", "n"}));
    EXPECT_EQ(log.starting("leave(").size(), 1u) << "leaving keeps the DirectPlay object";
}

TEST_F(Lobby, ChatToAllAndToTheChosenAddsRowsOnBothSides)
{
    uint32_t edit = 0;
    steps = {[&] {
                 edit = view_of(171);
                 widgets[edit].text = "hello";
                 press(TO_ALL);
                 // The zero is added by hand because it belongs to the message: a std::string
                 // would not count its own terminator.
                 deliver(NET_HOST_ID, kit::net_control(LB_CHAT_ALL, 0, 0, 0, std::string("hi") + '\0'));
             },
             [&] {
                 widgets[edit].text = "psst";
                 choose(NET_THIRD_ID);
                 press(TO_CHOSEN);
                 deliver(NET_HOST_ID, kit::net_control(LB_CHAT_ONE, 0, 0, 0, std::string("just you") + '\0'));
             },
             [&] {
                 // The choice from the pass before would still be there, since the refresh keeps
                 // item states, so it is taken back explicitly.
                 for (auto& it : players_view().items)
                     it.state = 0;
                 widgets[edit].text = "left";
                 press(TO_CHOSEN); // nobody chosen: only the edit is cleared
                 actions.insert(21);
             }};
    EXPECT_EQ(run(), LB_TITLE_RESULT);
    const std::vector<std::string> rows = chat();
    // Five opening rows and four chat rows. The text "left" adds none, and the check also guards
    // the split at row 5 below.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 5),
              (std::vector<std::string>{"|Lobby|-", "Game|Kennel|.", "Arena|Arena4|.", "Type|Free|.",
                                        "Good luck|!|."}));
    // The To column is blank for a message to all. For a private one it names the receiver, the
    // local player included when the message came from another machine.
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 5, rows.end()),
              (std::vector<std::string>{"local|hello|", "hostess|hi|", "local|psst|third", "hostess|just you|local"}));
    EXPECT_EQ(chats_sent(LB_CHAT_ALL), std::vector<std::string>{"0:hello/38"});
    EXPECT_EQ(chats_sent(LB_CHAT_ONE), std::vector<std::string>{std::to_string(NET_THIRD_ID) + ":psst/37"});
    EXPECT_EQ(widgets[edit].text, "");
}

TEST_F(Lobby, TheChatKeySendsOnlyATextFromTheFocusedEdit)
{
    const struct {
        std::string text;
        bool focused;
        size_t sends;
    } cases[] = {{"", true, 0}, {"yo", false, 0}, {"yo", true, 1}};
    for (const auto& c : cases) {
        polls = 0;
        // Emptied for each case, because chats_sent looks at all messages so far.
        dp.sent.clear();
        actions.clear();
        steps = {[&] {
                     const uint32_t edit = view_of(171);
                     widgets[edit].text = c.text;
                     focus = c.focused ? edit : 0;
                     actions.insert(18);
                 },
                 [&] { actions.insert(20); }};
        run();
        EXPECT_EQ(chats_sent(LB_CHAT_ALL).size(), c.sends) << c.text << c.focused;
    }
}

TEST_F(Lobby, TheLockRefusesNewcomersAndTellsEveryMachine)
{
    set_hosting(true);
    steps = {[&] {
                 press(LOCK);
                 press(LOCK);
                 actions.insert(20);
             }};
    run();
    // The second press lets newcomers in again: the argument is a BOOL, so the nonzero 8e counts
    // as true just as 1 would.
    EXPECT_EQ(dp.calls_starting("EnableNewPlayers"),
              (std::vector<std::string>{"EnableNewPlayers(0)", "EnableNewPlayers(8e)"}));
    // The first word tells the other machines the new condition, 1 for locked and 0 for open.
    EXPECT_EQ(sent(LB_LOCK_MSG), (std::vector<std::string>{"0:1,0", "0:0,0"}));
}

TEST_F(Lobby, TheHostRemovesTheChosenAndTheRemovedMemberLeavesWithAMessage)
{
    set_hosting(true);
    steps = {[&] {
                 // If a press without a choice sent anything, it would show up in the exact list
                 // of messages below.
                 press(REMOVE); // nobody chosen: nothing
                 choose(NET_THIRD_ID);
                 choose(NET_LOCAL_ID);
                 press(REMOVE);
                 actions.insert(20);
             }};
    run();
    // One message goes to each chosen player, with the id in hexadecimal; the local player's own
    // row is not exempt.
    EXPECT_EQ(sent(LB_REMOVED_MSG), (std::vector<std::string>{"201:0,0", "301:0,0"}));
    EXPECT_TRUE(boxes.empty());

    // The same fixture now plays the removed side. No step ends this lobby, so only the host's
    // message can.
    set_hosting(false);
    polls = 0;
    actions.clear();
    steps = {[&] { deliver(NET_HOST_ID, kit::net_control(LB_REMOVED_MSG)); }};
    EXPECT_EQ(run(), LB_BACK_RESULT);
    // The message is delivered during the first poll and read by the pump in the following pass.
    EXPECT_EQ(polls, 2) << "the pump of the next pass ends the lobby";
    EXPECT_EQ(boxes, std::vector<std::string>{"Removed|the host removed you"});
}

TEST_F(Lobby, TheHostsStartMessageEndsAMembersLobbyWithTheSameSetUp)
{
    steps = {[&] { deliver(NET_HOST_ID, kit::net_control(LB_START_MSG)); }};
    EXPECT_EQ(run(), LB_START_RESULT);
    EXPECT_EQ(g_rd8(SETUP + 1), 2u);
    EXPECT_EQ(g_rd8(SETUP + 24), 5u);
    // Starting a match must not leave the session, in contrast to going back, where one "leave" is
    // expected.
    EXPECT_EQ(log.starting("leave(").size(), 0u);
}

TEST_F(Lobby, AMemberThatBecomesHostGetsTheHostsDialogOnTheNextPass)
{
    bool host_buttons_before = true;
    std::vector<std::string> titles;
    steps = {[&] {
                 host_buttons_before = by_id(REMOVE) != nullptr;
                 // The host role moves over while the member's dialog is still open; the lobby has
                 // to notice this and build the host's dialog before the second step runs.
                 set_hosting(true);
             },
             [&] {
                 titles = players_view().titles;
                 // A failed ASSERT here returns from the step only. The button is then not
                 // pressed, and the lobby ends through the pass limit in on_poll.
                 ASSERT_NE(by_id(REMOVE), nullptr);
                 ASSERT_NE(by_id(LOCK), nullptr);
                 EXPECT_TRUE(by_id(REMOVE)->shown);
                 // Button 180 serves both roles: for a member it toggles ready, while for the host
                 // it starts the match, as the result checked below confirms.
                 press(READY); // every listed player is ready once this machine hosts alone
             }};
    // Set before the lobby runs, as no step marks the others ready and the start button would
    // otherwise stay disabled.
    call(gf::keyed_list_set, {members, NET_THIRD_ID, 1});
    call(gf::keyed_list_set, {members, NET_HOST_ID, 1});
    EXPECT_EQ(run(), LB_START_RESULT);
    EXPECT_FALSE(host_buttons_before);
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Callsign", "Host sees", "#"}));
    EXPECT_EQ(g_rd32(lobby_words(0x50f9a8).host_mode().address()), 1u);
}

} // namespace
} // namespace lobby_test
