// The network connection screen on a synthetic image: the connections it
// lists and preselects, the names it starts with and stores, and the result
// of every way out, with the DirectPlay object made for the chosen connection.
#include "game/engine/dplay.h"
#include "game/engine/session.h"
#include "game/net/connection_screen.h"
#include "game/net/guest_state.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

namespace connection_screen_test {
namespace {

using pf_test::call;

constexpr uint32_t RUN = 0x465110;
constexpr uint32_t LIST = 121, NAME = 151, CALLSIGN = 161, JOIN = 180, HOST = 181, LEAVE = 182;

struct Connection : kit::netui_process {
    uint32_t lan = 0, modem = 0;
    // What the script does at the first poll.
    std::function<void()> first;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        g_wr32(GN_SESSION + NS_DPLAY3, 0);
        on_poll = [this] {
            if (polls == 1 && first)
                first();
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
    std::string text(uint32_t id) { return by_id(id) ? by_id(id)->text : "?"; }
    std::string name_block() { return g_str(g_rd32(GN_PLAYER_LIST_AT) + NPL_LONG_NAME, 128); }
    std::string callsign_block() { return g_str(g_rd32(GN_PLAYER_LIST_AT) + NPL_SHORT_NAME, 128); }
};

TEST_F(Connection, ListsUsableConnectionsAndPreselectsTheLastOne)
{
    lan = add_connection("LAN");
    add_connection("Serial", 0);
    modem = add_connection("Modem");
    reg_put("NetConnection", "Modem");
    kit::netui_widget list;
    first = [&] { list = *by_id(LIST); };
    actions.insert(21);
    EXPECT_EQ(run(), NU_CANCEL_RESULT);
    EXPECT_EQ(list.items, (std::vector<std::pair<std::string, uint32_t>>{{"LAN", lan}, {"Modem", modem}}));
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(g_rd32(GN_SESSION + NU_CHOSEN), modem);
    EXPECT_TRUE(boxes.empty());
    for (auto& [a, w] : widgets)
        EXPECT_TRUE(w.destroyed && w.shown) << w.id;
    EXPECT_TRUE(by_id(LIST) == nullptr);
}

struct Unselected {
    std::vector<uint32_t> usable;
    std::string last;
    size_t items;
};
struct ConnectionUnselected : Connection, testing::WithParamInterface<Unselected> {};

TEST_P(ConnectionUnselected, ButtonsStayDisabled)
{
    const Unselected& c = GetParam();
    for (uint32_t u : c.usable)
        add_connection(u ? "LAN" : "Off", u);
    reg_put("NetConnection", c.last);
    bool join = true, host = true;
    size_t items = 99;
    first = [&] {
        join = by_id(JOIN)->enabled;
        host = by_id(HOST)->enabled;
        items = by_id(LIST)->items.size();
        press(JOIN); // disabled: nothing happens
    };
    actions.insert(20);
    EXPECT_EQ(run(), NU_LEAVE_RESULT);
    EXPECT_EQ(items, c.items);
    EXPECT_FALSE(join || host);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(reg_get("NetPlayerName"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionUnselected,
                         testing::Values(Unselected{{1, 1}, "Gone", 2}, // no longer listed: nothing selected
                                         Unselected{{0, 0}, "LAN", 0})); // none usable: empty, no message

TEST_F(Connection, NoConnectionAtAllWarnsAndLeaves)
{
    EXPECT_EQ(run(), NU_LEAVE_RESULT);
    EXPECT_EQ(boxes, std::vector<std::string>{"No connection|none is usable"});
    EXPECT_EQ(polls, 1);
}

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
    const bool onward = c.result == NU_JOIN_RESULT || c.result == NU_HOST_RESULT;
    // The keys do the buttons' steps: the names, the connection and its object.
    EXPECT_EQ(name_block(), onward ? "Ada" : "");
    EXPECT_EQ(callsign_block(), onward ? "ace" : "");
    EXPECT_EQ(reg_get("NetPlayerName"), onward ? "Ada" : "");
    EXPECT_EQ(reg_get("NetPlayerCallsign"), onward ? "ace" : "");
    EXPECT_EQ(g_rd32(GN_SESSION + NS_DPLAY3) != 0, onward);
    EXPECT_EQ(g_rd32(GN_SESSION + NU_CHOSEN), lan);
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

struct Names {
    const char *block, *stored, *shown;
};
struct ConnectionNames : Connection, testing::WithParamInterface<Names> {};

TEST_P(ConnectionNames, StartFromTheRegistryElseTheListElseTheDefault)
{
    const Names& c = GetParam();
    add_connection("LAN");
    g_strput(g_rd32(GN_PLAYER_LIST_AT) + NPL_LONG_NAME, c.block, 128);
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

INSTANTIATE_TEST_SUITE_P(Cases, ConnectionNames,
                         testing::Values(Names{"", nullptr, "Driver"}, Names{"Bea", nullptr, "Bea"},
                                         Names{"Bea", "Cy", "Cy"}, Names{"", "Cy", "Cy"}));

TEST_F(Connection, TheWarnedConnectionStillConnects)
{
    add_connection("LAN");
    modem = add_connection("Modem");
    first = [&] {
        by_id(LIST)->selected = 1;
        call(by_id(LIST)->on_select.at(0), {g_rd32(GN_SESSION + NU_WIDGETS)});
        press(HOST);
    };
    EXPECT_EQ(run(), NU_HOST_RESULT);
    EXPECT_EQ(boxes, std::vector<std::string>{"Warning|modem play is slow"});
    EXPECT_EQ(g_rd32(GN_SESSION + NU_CHOSEN), modem);
    EXPECT_EQ(reg_get("NetConnection"), "Modem");
    EXPECT_NE(g_rd32(GN_SESSION + NS_DPLAY3), 0u);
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
    EXPECT_EQ(run(), NU_JOIN_RESULT);
    EXPECT_EQ(g_rd32(GN_SESSION + NS_DPLAY3), 0u);
    EXPECT_EQ(g_rd32(GN_SESSION + NU_CHOSEN), 0u);
    EXPECT_EQ(reg_get("NetConnection"), "");
}

} // namespace
} // namespace connection_screen_test
