// The network connection screen on a synthetic image: the connections it
// lists and preselects, the names it starts with and stores, and the result
// of every way out, with the DirectPlay object made for the chosen connection.
#include "game/engine/dplay.h"
#include "game/engine/session.h"
#include "game/net/connection_screen.h"
#include "game/net/guest_state.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace connection_screen_test {
namespace {

using pf_test::call;

// Guest address of the routine that runs the whole screen. It returns only once a way out was
// taken, so the scripts below have to act from inside its polls.
constexpr uint32_t RUN = 0x465110;
constexpr uint32_t LIST = 121, NAME = 151, CALLSIGN = 161, JOIN = 180, HOST = 181, LEAVE = 182;

// The screen loops inside the guest call, so a test can't act between two of its passes. It sets
// up connections, registry values and the first step beforehand, and the poll hook carries the
// step out while the widgets exist.
struct Connection : kit::netui_process {
    uint32_t lan = 0, modem = 0;
    // What the script does at the first poll.
    std::function<void()> first;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        // This word receives the DirectPlay object. It starts at zero, so a nonzero word after the
        // run shows an object made during it.
        g_wr32(0x50f9a8 + 36, 0);
        on_poll = [this] {
            if (polls == 1 && first)
                first();
            // Action 20 is one of the screen's ways out. It comes at the 51st poll at the
            // earliest, so the limit in run() is then already broken and the test fails instead of
            // hanging.
            if (polls > 50)
                actions.insert(20); // a screen that never ends fails below, not here
        };
    }
    uint32_t run()
    {
        const uint32_t r = call(RUN);
        EXPECT_LT(polls, 50);
        return r;
    }
    // A missing widget gives "?", which matches none of the expected texts, instead of a null
    // dereference.
    std::string text(uint32_t id) { return by_id(id) ? by_id(id)->text : "?"; }
    // The two texts lie back to back in blocks of 128 bytes: the callsign at 68 ends where the
    // name starts, since 68 + 128 = 196.
    std::string name_block() { return g_str(gn_player_list() + 196, 128); }
    std::string callsign_block() { return g_str(gn_player_list() + 68, 128); }
};

TEST_F(Connection, ListsUsableConnectionsAndPreselectsTheLastOne)
{
    lan = add_connection("LAN");
    add_connection("Serial", 0);
    modem = add_connection("Modem");
    reg_put("NetConnection", "Modem");
    // A copy, not a pointer: by the time run() returns the widget is destroyed and by_id no longer
    // finds it.
    kit::netui_widget list;
    first = [&] { list = *by_id(LIST); };
    actions.insert(21);
    EXPECT_EQ(run(), NU_CANCEL_RESULT);
    EXPECT_EQ(list.items, (std::vector<std::pair<std::string, uint32_t>>{{"LAN", lan}, {"Modem", modem}}));
    // The index counts listed items, not added connections. Serial was added as not usable and is
    // left out, so Modem, the third one added, is item 1.
    EXPECT_EQ(list.selected, 1);
    // The chosen word holds the value that add_connection returned for the item, not its index.
    EXPECT_EQ(g_rd32(connection_words(0x50f9a8).chosen().address()), modem);
    // The enabled buttons are redrawn whole (no rectangle) with erase.
    const std::vector<std::string> redrawn = log.starting("4a6e2c(");
    // Without this check an empty log would pass the loop below unnoticed.
    EXPECT_FALSE(redrawn.empty());
    for (const std::string& l : redrawn) {
        const std::vector<uint32_t> w = kit::call_words(l);
        ASSERT_EQ(w.size(), 3u) << l;
        EXPECT_EQ(w[1], 0u) << l;
        EXPECT_NE(w[2], 0u) << l;
    }
    // Preselecting Modem shows no message. Its warning comes when the selection handler is called,
    // as in TheWarnedConnectionStillConnects.
    EXPECT_TRUE(boxes.empty());
    for (auto& [a, w] : widgets)
        EXPECT_TRUE(w.destroyed && w.shown) << w.id;
    EXPECT_TRUE(by_id(LIST) == nullptr);
}

// A case lists one usable flag per connection, the connection name remembered in the registry and
// the number of items expected in the list.
struct Unselected {
    std::vector<uint32_t> usable;
    std::string last;
    size_t items;
};
struct ConnectionUnselected : Connection, testing::WithParamInterface<Unselected> {};

TEST_P(ConnectionUnselected, ButtonsStayDisabled)
{
    const Unselected& c = GetParam();
    // A nonzero flag adds a "LAN", zero an "Off" that can't be used, so {1, 1} gives two items of
    // the same name.
    for (uint32_t u : c.usable)
        add_connection(u ? "LAN" : "Off", u);
    reg_put("NetConnection", c.last);
    // These start at values the checks refuse, so a script that never ran makes the test fail.
    bool join = true, host = true;
    size_t items = 99;
    first = [&] {
        join = by_id(JOIN)->enabled;
        host = by_id(HOST)->enabled;
        items = by_id(LIST)->items.size();
        press(JOIN); // disabled: nothing happens
    };
    actions.insert(20);
    // A join button that had reacted would have ended the screen with the join result and stored
    // the player's name. The leave result shows that only action 20 took effect.
    EXPECT_EQ(run(), NU_LEAVE_RESULT);
    EXPECT_EQ(items, c.items);
    EXPECT_FALSE(join || host);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(reg_get("NetPlayerName"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionUnselected,
                         testing::Values(Unselected{{1, 1}, "Gone", 2}, // no longer listed: nothing selected
                                         Unselected{{0, 0}, "LAN", 0})); // none usable: empty, no message

// The six widgets whole: creator, object size, id, geometry and style, then
// the navigation links (up, down, left, right, back-tab, tab).
TEST_F(Connection, TheScreensLayoutWhole)
{
    // One connection is needed here. With none at all the screen shows a message and leaves by
    // itself.
    add_connection("LAN");
    uint32_t w[6] = {};
    first = [&] {
        // The six widget pointers lie in a row from 0x50f9f0, four bytes apart, the last at
        // 0x50fa04. They are read during the run, as they identify the widgets in the logged
        // calls.
        for (uint32_t i = 0; i < 6; i++)
            w[i] = g_rd32(0x50f9f0 + 4 * i);
    };
    actions.insert(21);
    run();
    const uint32_t list = w[0], name = w[1], callsign = w[2], b180 = w[3], b181 = w[4], b182 = w[5];
    // The words of a logged call, as numbers.
    auto words = [](const std::string& line) {
        // Takes what follows the opening bracket, splits it at the commas and reads each part as
        // hexadecimal. stoul stops at the closing bracket, so "f(10,b4)" gives 16 and 180.
        std::vector<uint32_t> v;
        std::stringstream in(line.substr(line.find('(') + 1));
        std::string word;
        while (std::getline(in, word, ','))
            v.push_back(uint32_t(std::stoul(word, nullptr, 16)));
        return v;
    };
    const struct {
        const char* creator;
        uint32_t widget, id;
        std::vector<uint32_t> tail; // style (with the text before it for the edits), x, y, w, h
        bool text;
    } made[] = {
        {"4a5290(", list, 121, {0x200000, 18, 117, 291, 164}, false},
        {"4a5f40(", name, 151, {0, 18, 311, 291, 18}, true},
        {"4a5f40(", callsign, 161, {0, 18, 360, 291, 18}, true},
        {"4a490c(", b180, 180, {1, 16, 449, 140, 23}, true},
        {"4a490c(", b181, 181, {1, 250, 449, 140, 23}, true},
        {"4a490c(", b182, 182, {1, 484, 449, 140, 23}, true},
    };
    for (const auto& k : made) {
        SCOPED_TRACE(k.id);
        std::vector<std::vector<uint32_t>> calls;
        // One creator serves several widgets, for instance three buttons, so the calls are told
        // apart by their first word, the widget.
        for (const std::string& l : log.starting(k.creator))
            if (words(l)[0] == k.widget)
                calls.push_back(words(l));
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<uint32_t>& c = calls[0];
        // Widget, a second word and id are followed by the five words of the tail: 3 + 5 = 8. A
        // widget with a text has it between id and tail, which makes 9.
        ASSERT_EQ(c.size(), k.text ? 9u : 8u);
        EXPECT_EQ(c[2], k.id);
        EXPECT_EQ(std::vector<uint32_t>(c.end() - 5, c.end()), k.tail);
    }
    // The calls are compared in order as well. Tab makes a ring from the list through name,
    // callsign and the buttons 180, 181 and 182 back to the list, and back-tab runs it in reverse.
    // Left and right go round the three buttons.
    EXPECT_EQ(log.starting("4a70ac("), (std::vector<std::string>{
                                           kit::call_line("4a70ac", {list, 0, 0, 0, 0, b182, name}),
                                           kit::call_line("4a70ac", {name, list, callsign, 0, 0, list, callsign}),
                                           kit::call_line("4a70ac", {callsign, name, b180, 0, 0, name, b180}),
                                           kit::call_line("4a70ac", {b180, callsign, list, b182, b181, callsign, b181}),
                                           kit::call_line("4a70ac", {b181, callsign, list, b180, b182, b180, b182}),
                                           kit::call_line("4a70ac", {b182, callsign, list, b181, b180, b181, list}),
                                       }));
}

TEST_F(Connection, NoConnectionAtAllWarnsAndLeaves)
{
    // No step or action is scripted, so the screen has to end by itself. This differs from a list
    // of connections that can't be used, which stays open without a message.
    EXPECT_EQ(run(), NU_LEAVE_RESULT);
    EXPECT_EQ(boxes, std::vector<std::string>{"No connection|none is usable"});
    EXPECT_EQ(polls, 1);
}

// Each case fills one of button, action and key; zero means that this input isn't used. The first
// field becomes the case's name in the test output.
struct WayOut {
    const char* what;
    uint32_t button, action, key, result;
};
struct ConnectionWayOut : Connection, testing::WithParamInterface<WayOut> {};

TEST_P(ConnectionWayOut, GivesItsResult)
{
    const WayOut& c = GetParam();
    lan = add_connection("LAN");
    reg_put("NetConnection", "LAN");
    first = [&] {
        // Both texts differ from the starting ones, "Driver" and "Sign", so the checks see that
        // the typed values were taken over.
        by_id(NAME)->text = "Ada";
        by_id(CALLSIGN)->text = "ace";
        if (c.button)
            press(c.button);
        if (c.action)
            actions.insert(c.action);
        if (c.key)
            keys.insert(c.key);
    };
    EXPECT_EQ(run(), c.result);
    // Only joining and hosting lead onward. The other results must leave the name blocks, the
    // registry names and the object word untouched.
    const bool onward = c.result == NU_JOIN_RESULT || c.result == NU_HOST_RESULT;
    // The keys do the buttons' steps: the names, the connection and its object.
    EXPECT_EQ(name_block(), onward ? "Ada" : "");
    EXPECT_EQ(callsign_block(), onward ? "ace" : "");
    EXPECT_EQ(reg_get("NetPlayerName"), onward ? "Ada" : "");
    EXPECT_EQ(reg_get("NetPlayerCallsign"), onward ? "ace" : "");
    EXPECT_EQ(g_rd32(0x50f9a8 + 36) != 0, onward);
    // The preselected connection stays in the chosen word on every way out tested here, even where
    // no object is made for it.
    EXPECT_EQ(g_rd32(connection_words(0x50f9a8).chosen().address()), lan);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionWayOut,
                         testing::Values(WayOut{"button180", JOIN, 0, 0, NU_JOIN_RESULT},
                                         WayOut{"button181", HOST, 0, 0, NU_HOST_RESULT},
                                         WayOut{"button182", LEAVE, 0, 0, NU_LEAVE_RESULT},
                                         WayOut{"action20", 0, 20, 0, NU_LEAVE_RESULT},
                                         WayOut{"action21", 0, 21, 0, NU_CANCEL_RESULT},
                                         WayOut{"keyC", 0, 0, 0x2e, NU_LEAVE_RESULT},
                                         WayOut{"keyJ", 0, 0, 0x24, NU_JOIN_RESULT},
                                         WayOut{"keyN", 0, 0, 0x31, NU_HOST_RESULT}),
                         [](const testing::TestParamInfo<WayOut>& i) { return std::string(i.param.what); });

// The fields are the name already in the player block, the registry value, with null for none, and
// the text the edit must start with.
struct Names {
    const char *block, *stored, *shown;
};
struct ConnectionNames : Connection, testing::WithParamInterface<Names> {};

TEST_P(ConnectionNames, StartFromTheRegistryElseTheListElseTheDefault)
{
    const Names& c = GetParam();
    add_connection("LAN");
    g_strput(gn_player_list() + 196, c.block, 128);
    // Null leaves the value absent altogether, which isn't the same as storing an empty name.
    if (c.stored)
        reg_put("NetPlayerName", c.stored);
    std::string shown, sign;
    first = [&] {
        shown = text(NAME);
        sign = text(CALLSIGN);
    };
    actions.insert(20);
    run();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(sign, "Sign");
}

// The registry wins over the block: "Bea" in the block with "Cy" stored shows "Cy". "Driver"
// appears only when both are missing.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectionNames,
                         testing::Values(Names{"", nullptr, "Driver"}, Names{"Bea", nullptr, "Bea"},
                                         Names{"Bea", "Cy", "Cy"}, Names{"", "Cy", "Cy"}));

TEST_F(Connection, TheWarnedConnectionStillConnects)
{
    add_connection("LAN");
    modem = add_connection("Modem");
    first = [&] {
        by_id(LIST)->selected = 1;
        // Setting the index changes just the test's widget. The handler gets the list's guest
        // address and does the screen's part, including the warning and the enabling of the
        // buttons.
        call(by_id(LIST)->on_select.at(0), {connection_words(0x50f9a8).widgets()[NU_LIST].get()});
        press(HOST);
    };
    EXPECT_EQ(run(), NU_HOST_RESULT);
    EXPECT_EQ(boxes, std::vector<std::string>{"Warning|modem play is slow"});
    EXPECT_EQ(g_rd32(connection_words(0x50f9a8).chosen().address()), modem);
    EXPECT_EQ(reg_get("NetConnection"), "Modem");
    EXPECT_NE(g_rd32(0x50f9a8 + 36), 0u);
}

// The selection is held against the count that the game's own function reads
// from the engine's list: an item past it enables nothing.
TEST_F(Connection, ASelectionPastTheGamesConnectionCountEnablesNothing)
{
    add_connection("LAN");
    add_connection("Modem");
    std::vector<std::string> counted;
    bool join = true, host = true;
    first = [&] {
        // The log lives only inside this script, so the counting done while the list was being
        // filled isn't in it.
        kit::call_log seen;
        seen.watch(0x4ace88, "count");
        g_wr32(connections + 16, 1); // the engine's list now holds one
        // Item 1 still exists in the widget but is past the end for the engine, whose count of 1
        // allows only index 0.
        by_id(LIST)->selected = 1;
        call(by_id(LIST)->on_select.at(0), {connection_words(0x50f9a8).widgets()[NU_LIST].get()});
        join = by_id(JOIN)->enabled;
        host = by_id(HOST)->enabled;
        counted = seen.lines;
    };
    actions.insert(20);
    EXPECT_EQ(run(), NU_LEAVE_RESULT);
    EXPECT_FALSE(join || host);
    EXPECT_EQ(counted, std::vector<std::string>{kit::call_line("count", {connections})});
}

TEST_F(Connection, AButtonWithoutAChosenConnectionMakesNoObject)
{
    add_connection("LAN");
    first = [&] { press(JOIN); };
    // Enabled by hand: the screen enables them only after a selection.
    on_poll = [this, inner = on_poll] {
        if (polls == 1)
            by_id(JOIN)->enabled = true;
        inner();
    };
    // The button still gives its own result. With no connection chosen, though, the object word,
    // the chosen word and the registry stay empty.
    EXPECT_EQ(run(), NU_JOIN_RESULT);
    EXPECT_EQ(g_rd32(0x50f9a8 + 36), 0u);
    EXPECT_EQ(g_rd32(connection_words(0x50f9a8).chosen().address()), 0u);
    EXPECT_EQ(reg_get("NetConnection"), "");
}

} // namespace
} // namespace connection_screen_test
