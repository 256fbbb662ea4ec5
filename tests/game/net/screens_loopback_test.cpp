// Machines on loopback through the network screens, with scripted presses on
// the widgets. The host (another process) goes through the connection and host
// screens into the lobby; this machine through the connection and join
// screens. The join screen lists the hosted session with its rows; in the
// lobby the host's lock reaches this machine and a third machine is refused,
// chat goes both ways, the host asks for the ready, which lets it start, and
// both lobbies lead to the car select with the same player count. In the next
// lobby a private chat shows on both sides and the host removes this member,
// whose lobby ends with its message box. This machine joins again, the host
// process is killed, and the lobby becomes the host's and starts.
#include "game/engine/session.h"
#include "game/net/connection_screen.h"
#include "game/net/guest_state.h"
#include "game/net/host_join_screens.h"
#include "game/net/lobby.h"
#include "game/net/lobby_screen.h"
#include "game/shell/game_setup.h"
#include "host/dx/dx_com.h"
#include "host/net/net_disc.h"
#include "host/net/net_session.h"
#include "host/win32/advapi32/win32_registry.h"
#include "kit/env.h"
#include "kit/net.h"
#include "kit/netui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace screens_loopback_test {
namespace {

using pf_test::call;
using clock_type = std::chrono::steady_clock;

constexpr uint32_t CONNECTION_SCREEN = 0x465110, HOST_SCREEN = 0x467740, JOIN_SCREEN = 0x468aa4,
                   LOBBY_SCREEN = 0x47a308, SETUP_COUNT = 0x624ea9;
constexpr uint32_t PLAYER_VIEW = 151, CHAT_EDIT = 171, CHAT_VIEW = 172, READY = 180, TO_CHOSEN = 183, TO_ALL = 184,
                   REMOVE = 185, LOCK = 186;
// Upper bound for a machine that runs the whole suite at once.
constexpr int PATIENCE_MS = 60000;

struct ScreensLoopback : kit::netui_process {
    int base = 0;
    std::function<void()> step; // at every poll of the running screen
    clock_type::time_point deadline;
    std::string marker; // made when the third machine may try to join
    std::string back;   // made when this machine's second lobby runs
    std::string hosted; // made when the host's lobby runs, its player made

    void SetUp() override
    {
        base = kit::dplay_net_begin(env, 6);
        env.set("KX5_NET_TIMEOUT", "3");
        emulated = true;
        lobby_chat = true;
        ASSERT_NO_FATAL_FAILURE(netui_process::SetUp());
        ns_reset();
        marker = env.root.file("locked");
        back = env.root.file("back");
        hosted = env.root.file("hosted");
        g_wr32(0x50f9a8u, kit::DPLAY_APP_GUID_AT);
        add_connection("Internet TCP/IP");
        g_wr8(the_game_setup.level().address(), 3);
        const std::pair<uint32_t, const char*> others[] = {
            {0x4a2ea0, "background"}, {0x4a2ffc, "draw"},    {0x495b14, "present"}, {0x4a2fdc, "release"},
            {0x474c1c, "short"},      {0x474b8c, "display"}, {0x485398, "redraw"},  {0x44ee0c, "reset_car"}};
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
    // The join screen: the first session found chosen, then joined; its information rows.
    uint32_t join(std::string& rows)
    {
        bool chosen = false;
        return screen(JOIN_SCREEN, [&] {
            if (by_id(131)->items.empty())
                return;
            if (!chosen) {
                choose(131, 0);
                chosen = true;
                return;
            }
            rows.clear();
            for (const auto& r : by_id(161)->items)
                rows += r.first + "|";
            press(180);
        });
    }
    kit::netui_view& player_view() { return views[address_of(PLAYER_VIEW)]; }
    // The chat list's last row, "sender|text|recipient".
    std::string last_chat()
    {
        const auto& items = views[address_of(CHAT_VIEW)].items;
        if (items.empty())
            return "";
        const auto& c = items.back().columns;
        return c[0] + "|" + c[1] + "|" + c[2];
    }
    void say_in_chat(const std::string& text, uint32_t button)
    {
        by_id(CHAT_EDIT)->text = text;
        press(button);
    }
    // Chooses the other machines' players in the player list, or nobody.
    void choose_others(bool on)
    {
        const uint32_t me = g_rd32(players + 48);
        for (auto& it : player_view().items)
            it.state = on && g_rd32(it.data) != me ? 2 : 0;
    }
};

ScreensLoopback* fixture;

// Waits until the marker file is made, at most the patience.
void wait_for(const std::string& marker)
{
    const auto end = clock_type::now() + std::chrono::milliseconds(PATIENCE_MS);
    while (!kit::file_exists(marker) && clock_type::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int host(kit::net_child& self)
{
    ScreensLoopback& t = *fixture;
    // A registry file of this machine's own.
    reg_reset();
    t.win("RegCloseKey", {t.reg_open()});
    if (t.connect("Hostess", "HS", 181) != NU_HOST_RESULT)
        return 10;
    if (t.screen(HOST_SCREEN, [&] {
            t.by_id(171)->text = "Kennel";
            t.press(181);
        }) != ND_HOSTED_RESULT)
        return 11;
    // Both listed: the session is locked until the member says the third
    // machine was refused, then opened again, and the member is asked to get
    // ready; the start waits for that.
    int phase = 0;
    bool start_was_off = false;
    std::string own_row;
    uint32_t next = t.screen(LOBBY_SCREEN, [&] {
        if (!kit::file_exists(t.hosted))
            t.env.root.write("hosted", "");
        if (phase == 0 && t.player_view().items.size() == 2) {
            start_was_off = !t.by_id(READY)->enabled;
            t.press(LOCK);
            phase = 1;
        } else if (phase == 1 && t.last_chat() == "BB|refused|") {
            t.press(LOCK);
            t.say_in_chat("go", TO_ALL);
            own_row = t.last_chat();
            phase = 2;
        } else if (phase == 2 && t.by_id(READY)->enabled) {
            t.press(READY);
        }
    });
    self.say("lobby %x players %u waited %d row %s", next, g_rd8(SETUP_COUNT), start_was_off, own_row.c_str());
    self.say("registry %s %s %s %lld", t.reg_get("NetPlayerName").c_str(), t.reg_get("NetPlayerCallsign").c_str(),
             t.reg_get("NetSessionName").c_str(), static_cast<long long>(t.reg_get_int("NetGameType")));
    // The next lobby: a private chat; the match start refused newcomers, so
    // the lock goes on and off to let the member come back after its removal.
    // All of it waits for the member's next lobby: taken in the same pass as
    // the start, the removal would end the member's first lobby instead.
    std::string private_row;
    bool removed = false;
    next = t.screen(LOBBY_SCREEN, [&] {
        if (!removed && t.player_view().items.size() == 2 && kit::file_exists(t.back)) {
            t.choose_others(true);
            t.say_in_chat("psst", TO_CHOSEN);
            private_row = t.last_chat();
            t.press(LOCK);
            t.press(LOCK);
            t.press(REMOVE);
            t.choose_others(false);
            self.say("private %s removed", private_row.c_str());
            removed = true;
        }
    });
    return 0; // killed before this, in the end
}

int third(kit::net_child& self)
{
    ScreensLoopback& t = *fixture;
    const auto end = clock_type::now() + std::chrono::milliseconds(PATIENCE_MS);
    wait_for(t.marker);
    if (ns_start() != 0)
        return 10;
    int32_t joined = DPERR_NOSESSIONS;
    while (joined == DPERR_NOSESSIONS && clock_type::now() < end) {
        const uint32_t now = net_now_ms();
        nd_want(now);
        nd_entry e[ND_MAX_ENTRIES];
        if (nd_list(e, ND_MAX_ENTRIES, nullptr, now) > 0)
            joined = ns_join(&e[0].info.desc, nullptr, nullptr);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    self.say("third %x", uint32_t(joined));
    return 0;
}

TEST_F(ScreensLoopback, ConnectionHostJoinAndLobbyFromStartToRemovalAndHostLoss)
{
    fixture = this;
    const std::string host_appdata = env.root.mkdir("host");
    env.root.mkdir("host/Pellvane");
    const std::string join_at = "KX5_NET_JOIN=127.0.0.1:" + std::to_string(base + 2);
    kit::net_child other({"KX5_NET_PORT=" + std::to_string(base + 2), "APPDATA=" + host_appdata}, host);
    kit::net_child late({"KX5_NET_PORT=" + std::to_string(base + 4), join_at}, third);
    env.set("KX5_NET_JOIN", join_at.substr(join_at.find('=') + 1).c_str());

    // Found before the host made its player, the session would show none.
    wait_for(hosted);
    ASSERT_EQ(connect("Bob", "BB", 180), NU_JOIN_RESULT);
    std::string rows;
    ASSERT_EQ(join(rows), JN_JOINED_RESULT);
    EXPECT_EQ(rows, "Kennel|Arena3|Team match|Most: 8|Now: 1|");
    // The host's lock arrives: the third machine tries to join and is refused,
    // which this machine says in the chat; then ready once the host asks.
    int phase = 0;
    std::string refused, asked;
    uint32_t next = screen(LOBBY_SCREEN, [&] {
        if (phase == 0 && !log.starting(kit::call_line("4671e8", {1})).empty()) {
            env.root.write("locked", "");
            phase = 1;
        } else if (phase == 1) {
            refused = late.line(10);
            if (!refused.empty()) {
                say_in_chat("refused", TO_ALL);
                phase = 2;
            }
        } else if (phase == 2 && last_chat() == "HS|go|") {
            asked = last_chat();
            press(READY);
            phase = 3;
        }
    });
    EXPECT_EQ(refused, "third 8877014a") << "DPERR_NONEWPLAYERS while the session is locked";
    EXPECT_EQ(late.finish(PATIENCE_MS), 0);
    EXPECT_EQ(asked, "HS|go|");
    EXPECT_EQ(next, LS_CAR_SELECT);
    EXPECT_EQ(g_rd8(SETUP_COUNT), 2u);
    EXPECT_EQ(g_rd8(the_game_setup.game_type().address()), 7u);
    EXPECT_EQ(g_rd8(the_game_setup.level().address()), 3u);
    EXPECT_EQ(other.line(PATIENCE_MS), "lobby 47baa0 players 2 waited 1 row HS|go|");
    EXPECT_EQ(other.line(PATIENCE_MS), "registry Hostess HS Kennel 7");
    EXPECT_EQ(reg_get("NetPlayerName"), "Bob");
    EXPECT_EQ(reg_get("NetPlayerCallsign"), "BB");

    std::string private_row;
    next = screen(LOBBY_SCREEN, [&] {
        if (!kit::file_exists(back))
            env.root.write("back", "");
        private_row = last_chat();
    });
    EXPECT_EQ(private_row, "HS|psst|BB");
    EXPECT_EQ(next, LS_CONNECTION) << "removed: result 0";
    EXPECT_EQ(boxes, std::vector<std::string>{"Removed|the host removed you"});
    EXPECT_EQ(other.line(PATIENCE_MS), "private HS|psst|BB removed");

    ASSERT_EQ(connect("Bob", "BB", 180), NU_JOIN_RESULT);
    ASSERT_EQ(join(rows), JN_JOINED_RESULT);
    bool killed = false;
    std::vector<std::string> titles;
    next = screen(LOBBY_SCREEN, [&] {
        if (!killed && player_view().items.size() == 2) {
            other.kill_hard();
            killed = true;
        } else if (killed && by_id(REMOVE) && by_id(LOCK) && by_id(READY)->enabled) {
            titles = player_view().titles;
            press(READY);
        }
    });
    EXPECT_TRUE(killed);
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Callsign", "Host sees", "#"}));
    EXPECT_EQ(next, LS_CAR_SELECT);
    ns_close();
}

} // namespace
} // namespace screens_loopback_test
