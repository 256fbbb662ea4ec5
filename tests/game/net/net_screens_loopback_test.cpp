// Two machines on loopback through the network screens, with scripted
// presses on the widgets: connection, host screen and lobby on one;
// connection, join screen and lobby on the other. The join screen lists the
// hosted session with its rows, the host's chat reaches the member, whose
// ready lets the host start, and both lobbies lead to the car select with the
// same player count.
#include "game/engine/en_session.h"
#include "game/net/net_guest.h"
#include "game/net/net_lobby.h"
#include "game/net/netdlg.h"
#include "game/net/netui.h"
#include "host/dx/dx_com.h"
#include "host/net/net_session.h"
#include "host/win32/advapi32/win32_registry.h"
#include "kit/net.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using pf_test::call;
using clock_type = std::chrono::steady_clock;

constexpr uint32_t CONNECTION_SCREEN = 0x465110, HOST_SCREEN = 0x467740, JOIN_SCREEN = 0x468aa4,
                   LOBBY_SCREEN = 0x47a308, CAR_SELECT = 0x47baa0, SETUP_COUNT = 0x624ea9;
// Upper bound for a machine that runs the whole suite at once.
constexpr int PATIENCE_MS = 60000;

struct ScreensLoopback : kit::netui_process {
    int base = 0;
    std::function<void()> step; // at every poll of the running screen
    clock_type::time_point deadline;

    void SetUp() override
    {
        base = kit::dplay_net_begin(env, 4);
        emulated = true;
        lobby_chat = true;
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        ns_reset();
        g_wr32(GN_SESSION + NS_GUID, kit::DPLAY_APP_GUID_AT);
        add_connection("Internet TCP/IP");
        g_wr8(ND_SETUP_ARENA, 3);
        const std::pair<uint32_t, const char*> others[] = {
            {0x4a2ea0, "background"}, {0x4a2ffc, "draw"},        {0x495b14, "present"},   {0x4a2fdc, "release"},
            {0x474c1c, "short"},      {0x474b8c, "display"},     {0x485398, "redraw"},    {0x44ee0c, "reset_car"}};
        for (const auto& [a, name] : others)
            kit::stand_in_anyway(log, a, name);
        auto widgets_answer = log.answer;
        log.answer = [this, widgets_answer](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "short" || name == "display")
                return scratch.str("Arena" + std::to_string(w.at(1)));
            return widgets_answer(name, w);
        };
        // Each pass lets the game's threads run, then takes the scripted step.
        on_poll = [this] {
            win("Sleep", {2});
            if (clock_type::now() > deadline)
                actions.insert(20);
            else if (step)
                step();
        };
    }
    void TearDown() override
    {
        dx_com_reset();
        kit::dplay_net_end();
        netui_process::TearDown();
    }
    uint32_t address_of(uint32_t id)
    {
        for (auto& [a, x] : widgets)
            if (x.id == id && !x.destroyed)
                return a;
        return 0;
    }
    void choose(uint32_t id, int32_t item)
    {
        kit::netui_widget* list = by_id(id);
        list->selected = item;
        call(list->on_select.at(0), {address_of(id)});
    }
    // Runs a screen, its step taken at each pass.
    uint32_t screen(uint32_t address, std::function<void()> each)
    {
        actions.clear();
        step = std::move(each);
        deadline = clock_type::now() + std::chrono::milliseconds(PATIENCE_MS);
        const uint32_t r = call(address);
        step = nullptr;
        return r;
    }
    // The connection screen: the names typed and the connection chosen, then the button.
    uint32_t connect(const std::string& name, const std::string& callsign, uint32_t button)
    {
        return screen(CONNECTION_SCREEN, [=, this] {
            if (!by_id(121) || by_id(121)->items.empty())
                return;
            by_id(151)->text = name;
            by_id(161)->text = callsign;
            choose(121, 0);
            press(button);
        });
    }
    size_t players_listed() { return views[address_of(151)].items.size(); }
    // The chat list's last row, "sender|text|recipient".
    std::string last_chat()
    {
        const auto& items = views[address_of(172)].items;
        if (items.empty())
            return "";
        const auto& c = items.back().columns;
        return c[0] + "|" + c[1] + "|" + c[2];
    }
};

ScreensLoopback* fixture;

int member(kit::net_child& self)
{
    ScreensLoopback& t = *fixture;
    // A registry file of this machine's own.
    reg_reset();
    t.win("RegCloseKey", {t.reg_open()});
    const uint32_t way = t.connect("Bob", "BB", 180);
    if (way != NU_JOIN_RESULT)
        return 10;
    std::string rows;
    bool chosen = false;
    const uint32_t joined = t.screen(JOIN_SCREEN, [&] {
        kit::netui_widget* sessions = t.by_id(131);
        if (sessions->items.empty())
            return;
        if (!chosen) {
            t.choose(131, 0);
            chosen = true;
            return;
        }
        for (const auto& r : t.by_id(161)->items)
            rows += r.first + "|";
        t.press(180);
    });
    self.say("join %u rows %s", joined, rows.c_str());
    if (joined != JN_JOINED_RESULT)
        return 11;
    // Ready once the host asks for it in the chat.
    bool ready = false;
    std::string asked;
    const uint32_t next = t.screen(LOBBY_SCREEN, [&] {
        if (!ready && t.last_chat() == "HS|go|") {
            asked = t.last_chat();
            t.press(180);
            ready = true;
        }
    });
    self.say("lobby %x players %u type %u arena %u chat %s", next, g_rd8(SETUP_COUNT), g_rd8(ND_SETUP_TYPE),
             g_rd8(ND_SETUP_ARENA), asked.c_str());
    // The host may still be owed acknowledgements.
    const auto end = clock_type::now() + std::chrono::milliseconds(PATIENCE_MS);
    while (clock_type::now() < end) {
        t.pump();
        ns_player_info p[NS_MAX_PLAYERS];
        if (ns_players(p, NS_MAX_PLAYERS) < 2)
            break;
        t.win("Sleep", {5});
    }
    return 0;
}

TEST_F(ScreensLoopback, HostAndMemberMeetInTheLobbyAndGoOnToTheCarSelect)
{
    fixture = this;
    const std::string member_appdata = env.root.mkdir("member");
    env.root.mkdir("member/Pellvane");
    kit::net_child other({"KX5_NET_PORT=" + std::to_string(base + 2), "KX5_NET_JOIN=127.0.0.1:" + std::to_string(base),
                          "APPDATA=" + member_appdata},
                         member);
    ASSERT_EQ(connect("Hostess", "HS", 181), NU_HOST_RESULT);
    ASSERT_EQ(screen(HOST_SCREEN,
                     [this] {
                         by_id(171)->text = "Kennel";
                         press(181);
                     }),
              ND_HOSTED_RESULT);
    EXPECT_EQ(g_rd32(GN_SESSION + NS_OPEN), 1u);
    // Both listed: the start waits while the host asks the member to get ready.
    bool asked = false, start_was_off = false;
    std::string own_row;
    const uint32_t next = screen(LOBBY_SCREEN, [&] {
        if (players_listed() < 2)
            return;
        if (!asked) {
            start_was_off = !by_id(180)->enabled;
            by_id(171)->text = "go";
            press(184);
            own_row = last_chat();
            asked = true;
        } else if (by_id(180)->enabled) {
            press(180);
        }
    });
    EXPECT_EQ(next, CAR_SELECT);
    EXPECT_TRUE(start_was_off) << "the start waits for the member's ready";
    EXPECT_EQ(own_row, "HS|go|");
    EXPECT_EQ(g_rd8(SETUP_COUNT), 2u);
    EXPECT_EQ(other.line(PATIENCE_MS), "join 4 rows Kennel|Arena3|Team match|Most: 8|Now: 1|");
    EXPECT_EQ(other.line(PATIENCE_MS), "lobby 47baa0 players 2 type 7 arena 3 chat HS|go|");
    EXPECT_EQ(reg_get("NetPlayerName"), "Hostess");
    EXPECT_EQ(reg_get("NetPlayerCallsign"), "HS");
    EXPECT_EQ(reg_get("NetSessionName"), "Kennel");
    EXPECT_EQ(reg_get_int("NetGameType"), 7);
    ns_close();
    EXPECT_EQ(other.finish(PATIENCE_MS), 0);
}

} // namespace
