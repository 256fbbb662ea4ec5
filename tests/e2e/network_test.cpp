// Two programs, unmodified, from process start on the synthetic game's
// folder, each run as its own player runs it: headless SDL, a private home,
// scripted keys and clicks, on loopback. A step that needs the other program
// somewhere waits till its own program shows it (the session in the list,
// the other player in the lobby, a screen), so a loaded machine that runs
// one program slower changes when things happen, not what happens. One hosts a session with a name; the
// other finds it on the local network (in another run it is named with
// net.join, across the kit's relay, which loses and reorders some of what
// passes). Both meet in the lobby, chat both ways, the member gets ready, the
// host starts, and both pass into the car select; then each backs out to the
// title and quits with exit code 0 after the game's own question. The lobby
// and the car select were reviewed once and are pinned by their hashes.
// Other runs drive a round; on the duel's arena one car fires at the other
// until it is destroyed and the round ends on both. In others one program is
// killed, in the lobby, at the car select or in a round, and the other goes on.
#include "kit/env.h"
#include "kit/net.h"
#include "kit/picture.h"
#include "kit/play.h"
#include "kit/process.h"
#include "kit/relay.h"
#include "mkgame/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace network_test {
namespace {

// Where the widgets of the network screens lie (inside their rectangles),
// each pressed for 10 frames.
constexpr const char* CONNECTION_ITEM = "click/100/122:10"; // the first connection
constexpr const char* LEFT_BUTTON = "click/86/460:10";      // join, start, ready: each screen's button 180 or 181
constexpr const char* HOST_BUTTON = "click/320/460:10";     // the connection screen's host button
constexpr const char* LAST_CAR_TYPE = "click/100/103:10";   // the host screen's second game type
constexpr const char* SESSION_ITEM = "click/100/89:10";     // the first session found
constexpr const char* CHAT_EDIT = "click/200/320:10";
constexpr const char* SEND_TO_ALL = "click/572/320:10";
constexpr const char* SEND_TO_CHOSEN = "click/467/320:10"; // the lobby's button 183
constexpr const char* REMOVE_BUTTON = "click/86/272:10";   // the host's button 185
constexpr const char* LOCK_BUTTON = "click/551/272:10";    // the host's button 186
constexpr const char* JOIN_BACK = "click/554/460:10";      // the join screen's button 183
constexpr const char* JOIN_PLAYER = "click/100/313:10";    // the join screen's player list: its first row
constexpr const char* OTHER_PLAYER = "click/300/127:10";   // the lobby's player list: the second row, the other
                                                           // player (each lists itself first)

// A script's steps: a frame and a key, a click or a wait. Every step after a
// wait counts its frame from the moment its program showed what the wait
// looks for (so a wait at 0 looks from the moment the wait before it was
// met), and no step depends on how fast the other program runs.
using steps = std::vector<std::pair<int, std::string>>;
std::string on(const char* screen) { return std::string("wait/screen/") + screen; }
std::string shows(const char* text) { return std::string("wait/text/") + text; }

// Space skips the intro; right and Return open the network screens; the host
// hosts, the member joins the session once its list shows it. Each types a
// word into the chat and sends it to all, the member first and the host once
// its chat shows the member's (no other text of the lobby holds "hi"); the
// member gets ready and the host starts once its lobby shows the member
// ready. Escape leaves the car select, the connection screen and the title.
enum class route {
    leave_select,    // both back out of the car select
    drive_and_leave, // both drive, then leave the round through the pause menu
    host_killed,     // both drive in a round that ends when one car is left; the host is killed
    member_killed,   // the same; the member is killed
    duel,            // the host's car fires at the member's in a round that ends when one car is left
    short_drive,     // both drive a few seconds, then leave the round through the pause menu
    short_fire,      // the same; the host fires its chosen weapon twice as it drives
    duel_deathmatch, // the duel's cars in a deathmatch: the host's guns destroy the member's car, which starts again
    host_killed_at_select,   // the host is killed at the car select, the member plays that round alone
    member_killed_at_select, // the member is killed at the car select, the host plays that round alone
    lobby_removal, // the member cancels two joins, then in the lobby toggles ready and chats to the host alone; the
                   // host locks and opens the session and removes the member
};
std::string script(bool hosting, route way = route::leave_select)
{
    // Each click waits till its window shows a text of it: the connection
    // list, the session name the host screen proposes, the session found,
    // the lobby's list of players.
    const steps common = {{30, "SPACE:30"},       {0, on("title")},          {270, "RIGHT:30"},
                          {330, "RETURN:30"},     {0, on("connection")},     {0, shows("TCP/IP")},
                          {30, CONNECTION_ITEM}};
    // The host hosts a round that ends when one car is left (the host
    // screen's second game type) in every route that plays one to its end.
    const bool one_left = way == route::host_killed || way == route::member_killed || way == route::duel ||
                          way == route::host_killed_at_select || way == route::member_killed_at_select;
    steps host = {{90, HOST_BUTTON}, {0, on("host")}, {0, shows("ARENA NIGHT")}};
    if (one_left)
        host.push_back({30, LAST_CAR_TYPE});
    host.insert(host.end(), {{90, LEFT_BUTTON},
                             {0, on("lobby")},
                             {0, shows("hi")},
                             {60, CHAT_EDIT},
                             {100, "O"},
                             {120, "K"},
                             {160, SEND_TO_ALL},
                             {0, shows("READY")},
                             {120, LEFT_BUTTON},
                             {0, on("car_select")}});
    const steps member = {{90, LEFT_BUTTON},  {0, on("join")},    {0, shows("ARENA NIGHT")}, {30, SESSION_ITEM},
                          {100, LEFT_BUTTON}, {0, on("lobby")},   {0, shows("Hosta")},       {100, CHAT_EDIT},
                          {140, "H"},         {160, "I"},         {200, SEND_TO_ALL},        {400, LEFT_BUTTON},
                          {0, on("car_select")}};
    // From the car select each backs out of the connection screen and the
    // title. The member leaves first: the host's car select shows both names
    // till then.
    const steps leave_select = {{hosting ? 400 : 200, "ESCAPE:30"}, {0, on("connection")}, {150, "ESCAPE:30"},
                                {0, on("title")},                   {150, "ESCAPE:30"}};
    const steps back_out = {{0, on("connection")}, {150, "ESCAPE:20"}, {0, on("title")}, {150, "ESCAPE:20"}};
    // Or both take a car (the member the next one) into the arena and drive,
    // accelerating and turning each its own way.
    const steps host_round = {{200, "RETURN:30"}, {0, on("round")},    {250, "A:300"},
                              {350, "LEFT:40"},   {450, "F:100"}};
    const steps member_round = {{230, "RIGHT:30"}, {280, "RETURN:30"}, {0, on("round")},
                                {250, "A:300"},    {350, "RIGHT:40"}};
    // Then each leaves through the pause menu's leave page.
    const steps leave_round = {{750, "ESCAPE:10"}, {850, "UP:10"}, {950, "RETURN:10"}, {1050, "DOWN:10"},
                               {1150, "RETURN:10"}};
    // Or, in a round that ends when one car is left, the one to be killed
    // touches the brake well into the round, when both have long started it:
    // its log of that key is the cue. The one left waits for its results.
    const steps kill_cue = {{1150, "Z:10"}};
    const steps after_results = {{0, on("results")}, {120, "ESCAPE:20"}};
    // Or one is killed at the car select, its click on a corner where nothing
    // lies the cue, a while after both have entered it; the other takes the
    // first car and waits for its results.
    const steps select_kill_cue = {{120, "click/630/470:10"}};
    const steps take_first_car = {{280, "RETURN:30"}};
    // Or, on the duel's arena, the host takes the last car (the hidden one
    // that fires backwards too), the member the fourth (a frail one); the host
    // holds the machine guns down till its results show (however slowly its
    // round runs), and both leave the next round once their results showed.
    // Left of the first car lie the first (Ironhide), then the hidden one.
    const steps host_duel = {{100, "LEFT:15"}, {160, "LEFT:15"}, {200, "RETURN:30"}, {0, on("round")},
                             {250, "F:until/screen/results"}};
    const steps member_duel = {{160, "RIGHT:15"}, {280, "RETURN:30"}, {0, on("round")}};
    const steps next_round = {{0, on("results")}, {0, on("round")}};
    // Or the same cars in a deathmatch (the host screen's first game type):
    // the host holds the guns down for 900 frames, then both leave the round
    // through the pause menu's leave page.
    const steps host_deathmatch = {{100, "LEFT:15"}, {160, "LEFT:15"}, {200, "RETURN:30"}, {0, on("round")},
                                   {250, "F:900"}};
    const steps leave_deathmatch = {{1300, "ESCAPE:10"}, {1400, "UP:10"}, {1500, "RETURN:10"}, {1600, "DOWN:10"},
                                    {1700, "RETURN:10"}};
    // Or a short round: both drive five seconds and leave it.
    const steps host_short = {{200, "RETURN:30"}, {0, on("round")}, {60, "A:200"}, {120, "LEFT:30"}};
    const steps member_short = {{230, "RIGHT:30"}, {280, "RETURN:30"}, {0, on("round")}, {60, "A:200"},
                                {120, "RIGHT:30"}};
    const steps host_short_fire = {{200, "RETURN:30"}, {0, on("round")}, {60, "A:200"}, {100, "G:10"},
                                   {120, "LEFT:30"}, {200, "G:10"}};
    const steps leave_short = {{300, "ESCAPE:10"}, {340, "UP:10"}, {380, "RETURN:10"}, {420, "DOWN:10"},
                               {460, "RETURN:10"}};

    // Or the member leaves the join screen twice before it joins: by Escape
    // while the session shows, then by its back button once the session is
    // chosen and its player list, showing the host, clicked; each time the
    // connection screen shows again and its first connection is chosen again.
    const steps join_cancelled = {{90, LEFT_BUTTON},   {0, on("join")},        {0, shows("ARENA NIGHT")},
                                  {60, "ESCAPE:20"},   {0, on("connection")},  {0, shows("TCP/IP")},
                                  {30, CONNECTION_ITEM}, {90, LEFT_BUTTON},    {0, on("join")},
                                  {0, shows("ARENA NIGHT")}, {30, SESSION_ITEM}, {0, shows("Hosta")},
                                  {30, JOIN_PLAYER},   {80, "shot"},           {100, JOIN_BACK},
                                  {0, on("connection")}, {0, shows("TCP/IP")}, {30, CONNECTION_ITEM}};
    // In the lobby the member chats to all and, once the host's answer
    // shows, gets ready by a click, not ready by another, ready again by
    // Return on the focused button; then chooses the host's row and sends it
    // alone a word. The host removes it: the game's box tells it so and the
    // connection screen shows.
    const steps member_lobby = {{90, LEFT_BUTTON},    {0, on("join")},      {0, shows("ARENA NIGHT")},
                                {30, SESSION_ITEM},   {100, LEFT_BUTTON},   {0, on("lobby")},
                                {0, shows("Hosta")},  {100, CHAT_EDIT},     {140, "H"},
                                {160, "I"},           {200, SEND_TO_ALL},   {0, shows("ok")},
                                {100, LEFT_BUTTON},   {160, "shot"},        {300, LEFT_BUTTON},
                                {360, "shot"},        {500, "RETURN:20"},   {560, "shot"},
                                {700, OTHER_PLAYER},  {800, CHAT_EDIT},     {840, "Q"},
                                {860, "Z"},           {940, SEND_TO_CHOSEN}, {1000, "shot"}};
    // The host locks the session and opens it again once the member's chat
    // shows, answers it, and once the member's word to it alone shows
    // (with the member ready again) chooses the member's row and removes it;
    // Escape then leaves the lobby.
    const steps host_lobby = {{90, HOST_BUTTON},  {0, on("host")},     {0, shows("ARENA NIGHT")}, {90, LEFT_BUTTON},
                              {0, on("lobby")},   {0, shows("hi")},    {60, LOCK_BUTTON},         {200, LOCK_BUTTON},
                              {300, CHAT_EDIT},   {340, "O"},          {360, "K"},                {400, SEND_TO_ALL},
                              {0, shows("qz")},   {0, shows("READY")}, {60, "shot"},              {100, OTHER_PLAYER},
                              {200, REMOVE_BUTTON}, {800, "shot"},     {900, "ESCAPE:20"}};
    const steps member_removed = {{0, on("connection")}, {150, "ESCAPE:20"}, {0, on("title")}, {150, "ESCAPE:20"}};

    steps all = common;
    auto then = [&all](const steps& more) { all.insert(all.end(), more.begin(), more.end()); };
    if (way == route::lobby_removal) {
        if (hosting) {
            then(host_lobby);
            then(back_out);
        } else {
            then(join_cancelled);
            then(member_lobby);
            then(member_removed);
        }
    } else {
        then(hosting ? host : member);
    }
    switch (way) {
    case route::lobby_removal:
        break;
    case route::leave_select:
        then(leave_select);
        break;
    case route::drive_and_leave:
        then(hosting ? host_round : member_round);
        then(leave_round);
        then(back_out);
        break;
    case route::host_killed:
    case route::member_killed:
        then(hosting ? host_round : member_round);
        if (hosting == (way == route::member_killed)) {
            then(after_results);
            then(back_out);
        } else {
            then(kill_cue);
        }
        break;
    case route::host_killed_at_select:
    case route::member_killed_at_select:
        if (hosting == (way == route::member_killed_at_select)) {
            then(take_first_car);
            then(after_results);
            then(back_out);
        } else {
            then(select_kill_cue);
        }
        break;
    case route::short_drive:
    case route::short_fire:
        then(hosting ? (way == route::short_fire ? host_short_fire : host_short) : member_short);
        then(leave_short);
        then(back_out);
        break;
    case route::duel_deathmatch:
        then(hosting ? host_deathmatch : member_duel);
        then(leave_deathmatch);
        then(back_out);
        break;
    case route::duel:
        then(hosting ? host_duel : member_duel);
        then(next_round);
        then(leave_round);
        then(back_out);
        break;
    }
    std::string s;
    for (const auto& [frame, what] : all)
        s += (s.empty() ? "" : ",") + std::to_string(frame) + ":" + what;
    return s;
}

// The car select's turntable car turns every frame; its square is left out.
constexpr kit::rect TURNTABLE = {200, 140, 440, 395};

struct machine {
    kit::temp_dir root, shots;
    kit::run_result r;
    route way = route::leave_select;
    std::string trace() const { return root.path + "/car_trace.txt"; }
    std::vector<std::string> vars(bool hosting, int port) const
    {
        return {"HOME=" + root.path + "/home",
                "KX5_CAR_TRACE=" + trace(),
                "APPDATA=" + root.path + "/appdata",
                "XDG_CONFIG_HOME=" + root.path + "/xdg",
                "KX5_KEYS=" + script(hosting, way),
                "KX5_SCALE=1",
                "KX5_VSYNC=0",
                "KX5_MSGBOX=6",
                "KX5_SHOT_EVERY=30",
                "KX5_SHOT_DIR=" + shots.path,
                "KX5_NET_LOG=1",
                "KX5_NET_PORT=" + std::to_string(port),
                "KX5_NET_SESSION_NAME=ARENA NIGHT",
                "KX5_PLAYER_NAME=" + std::string(hosting ? "Hosta" : "Joiner"),
                "KX5_PLAYER_ALIAS=" + std::string(hosting ? "HST" : "JNR"),
                "SDL_VIDEODRIVER=dummy",
                "SDL_AUDIODRIVER=dummy"};
    }
    std::string tail() const { return r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0); }
    bool said(const std::string& text) const { return r.err.find(text) != std::string::npos; }
    // The most resent reliable messages any of the link's reports gives.
    unsigned most_resent() const
    {
        unsigned most = 0;
        for (size_t at = r.err.find(" sent / "); at != std::string::npos; at = r.err.find(" sent / ", at + 1))
            most = std::max(most, unsigned(strtoul(r.err.c_str() + at + 8, nullptr, 10)));
        return most;
    }
    // A network log line that holds every one of the parts.
    bool logged(const std::vector<std::string>& parts) const { return times_logged(parts) > 0; }
    // How many network log lines hold every one of the parts.
    int times_logged(const std::vector<std::string>& parts) const
    {
        int n = 0;
        for (size_t at = r.err.find("pellvane net: "); at != std::string::npos;
             at = r.err.find("pellvane net: ", at + 1)) {
            const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
            bool all = true;
            for (const std::string& p : parts)
                all = all && line.find(p) != std::string::npos;
            n += all;
        }
        return n;
    }
};

struct NetworkFront : testing::Test {
    kit::test_env env;
    kit::temp_dir game;
    machine host, member;
    int base = 0;

    mkgame::game_variant variant = mkgame::game_variant::standard;

    void SetUp() override
    {
        ASSERT_TRUE(kit::synthetic_game(game.path, variant));
        base = kit::port_range(12);
        ASSERT_NE(base, 0);
    }

    // Runs both programs at once, the member a moment after the host.
    // Each program is killed once its standard error holds every text of
    // its until (when given).
    void play(const std::vector<std::string>& host_more, const std::vector<std::string>& member_more, int member_port,
              const std::vector<std::string>& host_until = {}, int seconds = 150,
              const std::vector<std::string>& member_until = {})
    {
        std::vector<std::string> hv = host.vars(true, base), mv = member.vars(false, member_port);
        hv.insert(hv.end(), host_more.begin(), host_more.end());
        mv.insert(mv.end(), member_more.begin(), member_more.end());
        std::thread h([&] { host.r = kit::run_program(PELLVANE_BIN, {game.path}, hv, seconds, host_until); });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        member.r = kit::run_program(PELLVANE_BIN, {game.path}, mv, seconds, member_until);
        h.join();
    }

    // The kit's relay losing 5% of the datagrams and delaying (so reordering)
    // a fifth by 1 to 30 ms.
    static kit::udp_relay::params lossy(uint32_t seed)
    {
        kit::udp_relay::params p;
        p.seed = seed;
        p.drop_pct = 5;
        p.delay_pct = 20;
        p.delay_min_ms = 1;
        p.delay_max_ms = 30;
        return p;
    }
    // The relay lost and delayed some datagrams.
    static void expect_lossy(const kit::udp_relay& relay)
    {
        const kit::udp_relay::counts seen = relay.seen();
        EXPECT_GT(seen.dropped, 0u);
        EXPECT_GT(seen.delayed, 0u);
    }
    // ... and a link resent what was lost (each program reports its links
    // every five seconds).
    void expect_resent(const kit::udp_relay& relay) const
    {
        expect_lossy(relay);
        EXPECT_GT(host.most_resent() + member.most_resent(), 0u);
    }

    // What both runs show, however the member found the session.
    void expect_lobby_and_car_select()
    {
        ASSERT_EQ(host.r.exit_code, 0) << host.tail();
        ASSERT_EQ(member.r.exit_code, 0) << member.tail();
        for (const machine* m : {&host, &member}) {
            EXPECT_FALSE(m->said("kx5: stop:")) << m->tail();
            EXPECT_TRUE(m->said("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?")) << m->tail();
        }
        EXPECT_TRUE(host.logged({"hosting \"ARENA NIGHT\" on UDP port "})) << host.tail();
        EXPECT_TRUE(host.logged({"joins the session (peer 2)"})) << host.tail();
        EXPECT_TRUE(member.logged({"joined \"ARENA NIGHT\" as peer 2"})) << member.tail();
        // The chat: a two-letter text is 35 bytes of lobby message, each way.
        EXPECT_TRUE(host.logged({"Receive: from ", "35 bytes, type 11 kind 02"})) << host.tail();
        EXPECT_TRUE(member.logged({"Receive: from ", "35 bytes, type 11 kind 02"})) << member.tail();
        // The member publishes its node on entering the lobby and once ready;
        // the host's start (lobby message 21) reaches it.
        EXPECT_TRUE(host.logged({"system message SETPLAYERORGROUPDATA about "})) << host.tail();
        EXPECT_TRUE(host.logged({"Send: ", "32 bytes, type 11 kind 15"})) << host.tail();
        EXPECT_TRUE(member.logged({"Receive: from ", "32 bytes, type 11 kind 15"})) << member.tail();

        EXPECT_EQ(kit::find_pictures(host.shots.path, {{"lobby", HOST_LOBBY}, {"car_select", HOST_CAR_SELECT}},
                                     "network_host", &TURNTABLE, "car_select"),
                  "");
        EXPECT_EQ(kit::find_pictures(member.shots.path, {{"lobby", MEMBER_LOBBY}, {"car_select", MEMBER_CAR_SELECT}},
                                     "network_member", &TURNTABLE, "car_select"),
                  "");
    }

    // Each lobby with both players, the host's state and the member's ready
    // one, and both chat rows, the buttons drawn with their pictures (the
    // host's START, OPEN, REMOVE, TO ONE, TO ALL in the focus's orange frame,
    // TITLE, BACK; the member's NOT READY in the frame); each car select with both players' names, its
    // own first, right of the menu bars, and SCORCH below the car, in whole
    // yellow letters on the screen's stripes.
    static constexpr uint64_t HOST_LOBBY = 0x3bdad0353b26776a, MEMBER_LOBBY = 0x2fdadb9b801b3fba,
                              HOST_CAR_SELECT = 0x0dd7e93e855fc7bb, MEMBER_CAR_SELECT = 0xe1f4adc43278cf63;
    // The results of the one left: the three column heads and its own row,
    // HOSTA or JOINER, with one round won, 0 times destroyed, 0 kills.
    static constexpr uint64_t HOST_RESULTS = 0x2cdbe9c7966528c7, MEMBER_RESULTS = 0x2a02804c9c8affb5;
    // The lobbies of the removal route (the buttons drawn with their
    // pictures, the focus's orange frame inside one). The host's once the
    // member's word came: the member READY, the chat rows "hi", "ok" and
    // JNR's "qz" with HST in the recipient column, the focus on the send
    // button (TO ALL); then with the member gone, its own row alone, the
    // focus on REMOVE. The member's: its own row first, READY (as in the
    // lobby of the first case), then WAITING, the focus on button 180 (its
    // face READY), the chat rows "hi" and "ok"; then, its word sent to the
    // chosen host row, READY, the host's row chosen, "qz" with HST as
    // recipient, the focus on the send-to-chosen button (TO ONE).
    static constexpr uint64_t HOST_LOBBY_WORD = 0x04eaf22e17bb4b4a, HOST_LOBBY_REMOVED = 0x10920bcc3026b0c7,
                              MEMBER_LOBBY_READY = 0x2fdadb9b801b3fba, MEMBER_LOBBY_NOT_READY = 0x61e40a0a6629881e,
                              MEMBER_LOBBY_WORD = 0x3b9a87aaa943ab6e;
    // A frame of the paced round on each side: its own car driving away from
    // the camera (the host's orange one, the member's green), HOSTA and
    // JOINER at the top, its own name first.
    static constexpr uint64_t HOST_PACED_ROUND = 0x0ab79d2f18a409d9, MEMBER_PACED_ROUND = 0x320d1f93a8dfefa8;
};

TEST_F(NetworkFront, TheMemberFindsTheSessionOnTheLocalNetwork)
{
    play({}, {}, base);
    expect_lobby_and_car_select();
    EXPECT_TRUE(member.logged({"discovery: session \"ARENA NIGHT\" at ", "(lan)"})) << member.tail();
}

// The member cancels a join twice, by a key and by a click, then joins; in
// the lobby it toggles ready both ways (the un-ready is announced twice) and
// sends the host a word alone; the host locks the session and opens it again,
// then removes the member, whom the game's box tells so. Both go back to the
// title and quit.
TEST_F(NetworkFront, TheHostLocksAndRemovesTheMemberWhoChatsToItAloneAndTogglesReady)
{
    host.way = member.way = route::lobby_removal;
    kit::temp_dir member_calls;
    play({"KX5_KEYS_LOG=1"}, {"KX5_KEYS_LOG=1", "PELLVANE_CALL_COVERAGE=" + member_calls.path}, base);
    for (const machine* m : {&host, &member}) {
        ASSERT_EQ(m->r.exit_code, 0) << m->tail();
        EXPECT_FALSE(m->said("kx5: stop:")) << m->tail();
        EXPECT_FALSE(m->said("KX5_KEYS: gave up")) << m->tail();
        EXPECT_TRUE(m->said("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?")) << m->tail();
    }
    // Three visits of the join screen; the member joined once.
    size_t joins = 0;
    for (size_t at = member.r.err.find("kx5 host: screen join"); at != std::string::npos;
         at = member.r.err.find("kx5 host: screen join", at + 1))
        joins++;
    EXPECT_EQ(joins, 3u) << member.tail();
    EXPECT_TRUE(member.logged({"joined \"ARENA NIGHT\" as peer 2"})) << member.tail();
    // The click on the join screen's player list went to its handler.
    EXPECT_NE(kit::program_calls(member_calls).find("00469b34"), std::string::npos);
    // Lobby messages (class 17, type 11; the kind is the sub-type): the lock
    // state (14, 32 bytes) twice to all; the member's not-ready (20) twice;
    // its two-letter word to the host alone (3, 33 + 2 bytes); the removal
    // (13) to the member.
    const struct {
        const machine& from;
        const machine& to;
        const char* message;
        int times;
    } messages[] = {{host, member, "32 bytes, type 11 kind 0e", 2},
                    {member, host, "32 bytes, type 11 kind 14", 2},
                    {member, host, "35 bytes, type 11 kind 03", 1},
                    {host, member, "32 bytes, type 11 kind 0d", 1}};
    for (const auto& m : messages) {
        EXPECT_EQ(m.from.times_logged({"Send: ", m.message}), m.times) << m.message << m.from.tail();
        EXPECT_EQ(m.to.times_logged({"Receive: from ", m.message}), m.times) << m.message << m.to.tail();
    }
    EXPECT_TRUE(member.said("kx5: MessageBox [Vorrhal 2] The host removed you.")) << member.tail();
    // Removed, the member's lobby leads to the connection screen, not the car select.
    EXPECT_FALSE(member.said("kx5 host: screen car_select")) << member.tail();
    EXPECT_FALSE(host.said("kx5 host: screen car_select")) << host.tail();

    EXPECT_EQ(kit::find_pictures(host.shots.path, {{"lobby_chosen_word", HOST_LOBBY_WORD},
                                                   {"lobby_removed", HOST_LOBBY_REMOVED}},
                                 "network_removal_host"),
              "");
    // The member's join screen on its second visit, reviewed at full size:
    // the session (ARENA NIGHT, in boxes) chosen, its player list's one row
    // (Hosta) chosen, the information list's five rows, JOIN enabled.
    EXPECT_EQ(kit::find_pictures(member.shots.path, {{"join_player_chosen", 0x0e469e98be4beecc},
                                                     {"lobby_ready", MEMBER_LOBBY_READY},
                                                     {"lobby_not_ready", MEMBER_LOBBY_NOT_READY},
                                                     {"lobby_ready_again", MEMBER_LOBBY_READY},
                                                     {"lobby_word_sent", MEMBER_LOBBY_WORD}},
                                 "network_removal_member"),
              "");
}

// A join that no host answers: the member looks for sessions only at an
// address of its own range where nothing listens. The join screen shows no
// session; its join button, disabled, does nothing when clicked; the back
// button leads to the connection screen, Escape to the title.
TEST_F(NetworkFront, AJoinThatNoHostAnswersShowsNoSessionAndGoesBack)
{
    const steps keys = {{30, "SPACE:30"},     {0, on("title")},          {270, "RIGHT:30"},
                        {330, "RETURN:30"},   {0, on("connection")},     {0, shows("TCP/IP")},
                        {30, CONNECTION_ITEM}, {90, LEFT_BUTTON},        {0, on("join")},
                        {0, shows("NO SESSIONS")}, {300, "shot"},        {320, LEFT_BUTTON},
                        {500, "shot"},        {550, JOIN_BACK},          {0, on("connection")},
                        {100, "shot"},        {150, "ESCAPE:10"},        {0, on("title")},
                        {150, "ESCAPE:10"}};
    std::string script;
    for (const auto& [frame, what] : keys)
        script += (script.empty() ? "" : ",") + std::to_string(frame) + ":" + what;
    std::vector<std::string> vars = member.vars(false, base + 8);
    vars.insert(vars.end(), {"KX5_KEYS=" + script, "KX5_KEYS_LOG=1", "KX5_FRAME_CLOCK=1", "KX5_NET_LAN=0",
                             "KX5_NET_JOIN=127.0.0.1:" + std::to_string(base + 4)});
    member.r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 150);
    kit::expect_quit_by_the_title(member.r);
    EXPECT_FALSE(member.said("KX5_KEYS: gave up")) << member.tail();
    EXPECT_FALSE(member.said("kx5 host: screen lobby")) << member.tail();
    EXPECT_FALSE(member.logged({"joined"})) << member.tail();
    // The connection chosen is kept ("Internet TCP/IP Connection For
    // DirectPlay" with its closing zero, as hex text).
    const std::string registry = kit::read_file(member.root.path + "/appdata/Pellvane/registry.txt");
    EXPECT_NE(registry.find("\tNetConnection\t1\t496e7465726e6574205443502f495020436f6e6e656374696f6e20466f72"
                            "20446972656374506c617900\n"),
              std::string::npos)
        << registry;
    // Reviewed at full size: "JOIN A GAME", the session list empty, the
    // information list's first row "NO SESSIONS" (boxes), the default
    // "ARENA" picture, JOIN greyed, TITLE in the focus frame, and so again
    // after the click on JOIN; then the connection screen, its TCP/IP
    // connection still chosen and JOIN in the focus frame.
    EXPECT_EQ(kit::find_pictures(member.shots.path,
                                 {{"no_session", 0xbaa25dc3c25f4ed0},
                                  {"no_session_after_click", 0xbaa25dc3c25f4ed0},
                                  {"connection_again", 0xfc7db814d3f34fc2}},
                                 "network_no_host"),
              "");
}

// Each network screen's TITLE button, clicked where it is drawn: the
// connection screen's (its right button, the first connection chosen), the
// host screen's and the join screen's (their middle buttons; the join screen
// looks only where nothing listens), and the lobby's, the host alone in it
// (its middle button): each leads to the title. Then the lobby's BACK (its
// right button) leads to the connection screen; Escape to the title, and
// Escape there: the title asks before the program quits.
TEST_F(NetworkFront, EachNetworkScreensTitleButtonLeadsToTheTitle)
{
    const char* const title_button = "click/320/460:10";
    const steps keys = {{30, "SPACE:30"},       {0, on("title")},       {270, "RIGHT:30"},
                        {330, "RETURN:30"},     {0, on("connection")},  {0, shows("TCP/IP")},
                        {30, CONNECTION_ITEM},  {90, JOIN_BACK},        {0, on("title")},
                        {270, "RIGHT:30"},      {330, "RETURN:30"},     {0, on("connection")},
                        {30, CONNECTION_ITEM},  {90, HOST_BUTTON},      {0, on("host")},
                        {90, title_button},     {0, on("title")},       {270, "RIGHT:30"},
                        {330, "RETURN:30"},     {0, on("connection")},  {30, CONNECTION_ITEM},
                        {90, LEFT_BUTTON},      {0, on("join")},        {0, shows("NO SESSIONS")},
                        {90, title_button},     {0, on("title")},       {270, "RIGHT:30"},
                        {330, "RETURN:30"},     {0, on("connection")},  {30, CONNECTION_ITEM},
                        {90, HOST_BUTTON},      {0, on("host")},        {90, LEFT_BUTTON},
                        {0, on("lobby")},       {90, title_button},     {0, on("title")},
                        {270, "RIGHT:30"},      {330, "RETURN:30"},     {0, on("connection")},
                        {30, CONNECTION_ITEM},  {90, HOST_BUTTON},      {0, on("host")},
                        {90, LEFT_BUTTON},      {0, on("lobby")},       {90, JOIN_BACK},
                        {0, on("connection")},  {150, "ESCAPE:10"},     {0, on("title")},
                        {150, "ESCAPE:10"}};
    std::string script;
    for (const auto& [frame, what] : keys)
        script += (script.empty() ? "" : ",") + std::to_string(frame) + ":" + what;
    kit::temp_dir calls;
    std::vector<std::string> vars = member.vars(false, base + 8);
    vars.insert(vars.end(), {"KX5_KEYS=" + script, "KX5_KEYS_LOG=1", "KX5_FRAME_CLOCK=1", "KX5_NET_LAN=0",
                             "KX5_NET_JOIN=127.0.0.1:" + std::to_string(base + 4),
                             "PELLVANE_CALL_COVERAGE=" + calls.path});
    member.r = kit::run_program(PELLVANE_BIN, {game.path}, vars, 150);
    kit::expect_quit_by_the_title(member.r);
    EXPECT_FALSE(member.said("KX5_KEYS: gave up")) << member.tail();
    // The TITLE buttons' handlers: the connection screen's leave, the host
    // screen's, the join screen's and the lobby's way to the title; the
    // lobby's BACK.
    const std::string reached = kit::program_calls(calls);
    for (const char* fn : {"00465cbc", "004684d8", "00469a60", "00467594", "004675a8"})
        EXPECT_NE(reached.find(fn), std::string::npos) << fn;
}

TEST_F(NetworkFront, TheMemberJoinsThroughNetJoinAcrossALossyRelay)
{
    kit::udp_relay relay(base, lossy(59));
    ASSERT_NE(relay.port(), 0);
    const std::string at = "127.0.0.1:" + std::to_string(relay.port());
    play({}, {"KX5_NET_LAN=0", "KX5_NET_JOIN=" + at}, base + 8);
    expect_lobby_and_car_select();
    EXPECT_TRUE(host.logged({"hosting \"ARENA NIGHT\" on UDP port " + std::to_string(base)})) << host.tail();
    EXPECT_TRUE(member.logged({"discovery: session \"ARENA NIGHT\" at " + at + " (direct)"})) << member.tail();
    const kit::udp_relay::counts seen = relay.seen();
    EXPECT_GT(seen.sent, 50u);
    EXPECT_GT(seen.dropped, 0u);
    EXPECT_GT(seen.delayed, 0u);
}

// Bad input: the relay also changes a byte of some datagrams, cuts others
// short and sends others twice. Both programs drop what they must and go on,
// and neither writes outside its records (the test build's red zones).
TEST_F(NetworkFront, BothGoOnThroughCorruptTruncatedAndRepeatedDatagrams)
{
    kit::udp_relay::params p;
    p.seed = 7;
    p.corrupt_pct = 3;
    p.truncate_pct = 3;
    p.repeat_pct = 5;
    kit::udp_relay relay(base, p);
    ASSERT_NE(relay.port(), 0);
    play({}, {"KX5_NET_LAN=0", "KX5_NET_JOIN=127.0.0.1:" + std::to_string(relay.port())}, base + 8);
    for (const machine* m : {&host, &member}) {
        EXPECT_EQ(m->r.exit_code, 0) << m->tail();
        EXPECT_FALSE(m->said("ERROR: AddressSanitizer")) << m->tail();
        EXPECT_FALSE(m->said("runtime error:")) << m->tail();
    }
    // The member still gets in, and what could not be read was refused.
    EXPECT_TRUE(member.logged({"joined \"ARENA NIGHT\" as peer 2"})) << member.tail();
    EXPECT_TRUE(host.said("pellvane net: refused: ") || member.said("pellvane net: refused: "))
        << host.tail() << member.tail();
    const kit::udp_relay::counts seen = relay.seen();
    EXPECT_GT(seen.corrupted, 0u);
    EXPECT_GT(seen.truncated, 0u);
    EXPECT_GT(seen.repeated, 0u);
}

// The host's process is killed in the lobby, once the member's lobby has
// published its player (the member is in):
// once the link has been silent for its time-out the member hosts the
// session, its lobby is built again as the host's, and its press of the
// first button, the host's start now, takes it into the car select alone.
TEST_F(NetworkFront, TheMemberHostsWhenTheHostIsKilledInTheLobby)
{
    play({}, {"KX5_NET_TIMEOUT=2"}, base, {"Receive: system message SETPLAYERORGROUPDATA about "});
    EXPECT_NE(host.r.exit_code, 0);
    ASSERT_EQ(member.r.exit_code, 0) << member.tail();
    EXPECT_TRUE(member.logged({"joined \"ARENA NIGHT\" as peer 2"})) << member.tail();
    EXPECT_TRUE(member.said("pellvane net: the host left; this machine hosts the session now")) << member.tail();
    EXPECT_TRUE(member.logged({"Receive: system message HOST"})) << member.tail();
    EXPECT_TRUE(member.logged({"Send: ", "32 bytes, type 11 kind 15"})) << member.tail();
    EXPECT_FALSE(member.said("kx5: stop:")) << member.tail();
    EXPECT_TRUE(member.said("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?")) << member.tail();
}

// Both take a car past the car select into the same arena and drive it. Each
// side's car trace holds its own car first, then the other's: the two cars
// start on different points, each seen from the first frame where the other
// program put it; the other's car moves on each side, and wherever it is seen
// it is somewhere the other program's own car was (within what it drives
// between two updates). Then both leave the round and quit with exit code 0.
TEST_F(NetworkFront, BothDriveInTheSameArenaAndSeeEachOthersCar)
{
    host.way = member.way = route::drive_and_leave;
    play({}, {}, base, {}, 120);
    const std::vector<std::vector<kit::car_state>> seen[2] = {kit::car_trace(host.trace()),
                                                              kit::car_trace(member.trace())};
    for (const machine* m : {&host, &member}) {
        EXPECT_EQ(m->r.exit_code, 0) << m->tail();
        EXPECT_FALSE(m->said("kx5: stop:")) << m->tail();
        EXPECT_TRUE(m->said("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?")) << m->tail();
    }
    auto apart = [](const kit::car_state& a, const kit::car_state& b) {
        return std::abs(a.x - b.x) + std::abs(a.y - b.y);
    };
    int own[2] = {0, 0}, other[2] = {0, 0}; // how far each side saw its own and the other's car go
    for (int side = 0; side < 2; side++) {
        const std::vector<std::vector<kit::car_state>>& here = seen[side];
        const std::vector<std::vector<kit::car_state>>& there = seen[1 - side];
        ASSERT_GT(here.size(), 100u) << (side ? member.tail() : host.tail());
        ASSERT_GT(there.size(), 100u);
        // A car never starts within 400 units of another; the other's car
        // is first seen where it settled on its start point.
        EXPECT_GT(apart(here[0][0], there[0][0]), 400) << side;
        EXPECT_LE(apart(here[0][1], there[0][0]), 50) << side;
        int own_moved = 0, other_moved = 0, compared = 0, far_off = 0;
        size_t from = here.size(), last = 0;
        for (size_t f = 0; f < here.size(); f++) {
            ASSERT_EQ(here[f].size(), 2u); // the two human cars, no computer car
            own_moved = std::max(own_moved,
                                 std::abs(here[f][0].x - here[0][0].x) + std::abs(here[f][0].y - here[0][0].y));
            if (from == here.size() && here[f][1].speed != 0)
                from = f; // the other's first update
            if (here[f][1].health > 0)
                last = f; // the other still in the round
        }
        for (size_t f = from; f <= last; f += 5) {
            const kit::car_state& o = here[f][1];
            other_moved = std::max(other_moved, std::abs(o.x - here[from][1].x) + std::abs(o.y - here[from][1].y));
            int nearest = 1 << 30;
            for (const std::vector<kit::car_state>& t : there)
                nearest = std::min(nearest, std::abs(t[0].x - o.x) + std::abs(t[0].y - o.y));
            compared++;
            far_off += nearest > 400;
        }
        own[side] = own_moved;
        other[side] = other_moved;
        EXPECT_GT(compared, 20) << side;
        EXPECT_EQ(far_off, 0) << side;
        // The other's car is last seen where the other's own car stood still.
        int rest = 1 << 30;
        for (const std::vector<kit::car_state>& t : there)
            if (t[0].speed == 0)
                rest = std::min(rest, std::abs(t[0].x - here[last][1].x) + std::abs(t[0].y - here[last][1].y));
        EXPECT_LE(rest, 400) << side;
    }
    // How far each car gets depends on its random start (one may face a wall
    // at once), the walls and how many frames a loaded machine runs in the
    // script's seconds: at least one drives off, and a car that drove off
    // is seen moving on the other side too.
    EXPECT_GT(std::max(own[0], own[1]), 400);
    for (int side = 0; side < 2; side++)
        if (own[side] > 400)
            EXPECT_GT(other[1 - side], 200) << side;
}

// A side of a run paced by frames quit the way a player does: no stop, and
// the pacing never stopped.
void expect_paced_and_quit(const machine& m)
{
    ASSERT_EQ(m.r.exit_code, 0) << m.tail();
    EXPECT_FALSE(m.said("kx5: stop:")) << m.tail();
    EXPECT_FALSE(m.said("pacing stops")) << m.tail();
    EXPECT_TRUE(m.said("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?")) << m.tail();
}

// Each side's frame log is the reviewed one, kept in the tests' folder under
// name; a run that differs leaves its log in the tests' output folder.
void expect_reviewed_log(const std::string& log, const char* name)
{
    ASSERT_GT(kit::read_lines(std::string(PELLVANE_E2E_DIR) + "/" + name).size(), 900u) << name;
    EXPECT_EQ(kit::compare_reviewed(kit::read_lines(log), std::string(PELLVANE_E2E_DIR) + "/" + name, name), "");
}

// Both programs on the frame clock, their networks paced by frames, each
// naming the other from the start: the member joins at the host's address,
// both meet in the lobby, take cars into the arena, drive five seconds,
// leave the round and quit. What each side's game sees of the other is then
// a function of its frames only: each side's frame log, every frame's
// picture, random state and cars, is the reviewed one, and so is a picture
// of the round on each side (both cars in view of the member's camera).
TEST_F(NetworkFront, PacedByFramesEachSidePlaysTheReviewedFrames)
{
    host.way = member.way = route::short_drive;
    const std::string host_log = host.root.path + "/frames.txt", member_log = member.root.path + "/frames.txt";
    const std::string host_at = "127.0.0.1:" + std::to_string(base), member_at = "127.0.0.1:" + std::to_string(base + 8);
    play({"KX5_FRAME_CLOCK=1", "KX5_NET_LAN=0", "KX5_NET_LOCKSTEP=" + member_at, "KX5_FRAME_LOG=" + host_log},
         {"KX5_FRAME_CLOCK=1", "KX5_NET_LAN=0", "KX5_NET_LOCKSTEP=" + host_at, "KX5_FRAME_LOG=" + member_log,
          "KX5_NET_JOIN=" + host_at},
         base + 8, {}, 150);
    for (const machine* m : {&host, &member})
        ASSERT_NO_FATAL_FAILURE(expect_paced_and_quit(*m));
    EXPECT_TRUE(member.logged({"joined \"ARENA NIGHT\" as peer 2"})) << member.tail();
    expect_reviewed_log(host_log, "network_paced_host.txt");
    expect_reviewed_log(member_log, "network_paced_member.txt");
    EXPECT_EQ(kit::find_pictures(host.shots.path, {{"round", HOST_PACED_ROUND}}, "paced_host"), "");
    EXPECT_EQ(kit::find_pictures(member.shots.path, {{"round", MEMBER_PACED_ROUND}}, "paced_member"), "");
}

// Paced by frames as above, the host fires its chosen weapon twice as it
// drives: its car-state packets carry each shot to the member, whose game
// fires the same weapon slot from the host's car there.
TEST_F(NetworkFront, PacedByFramesTheHostsWeaponShotsReachTheMember)
{
    host.way = route::short_fire;
    member.way = route::short_drive;
    kit::temp_dir member_calls;
    const std::string host_at = "127.0.0.1:" + std::to_string(base), member_at = "127.0.0.1:" + std::to_string(base + 8);
    play({"KX5_FRAME_CLOCK=1", "KX5_NET_LAN=0", "KX5_NET_LOCKSTEP=" + member_at},
         {"KX5_FRAME_CLOCK=1", "KX5_NET_LAN=0", "KX5_NET_LOCKSTEP=" + host_at, "KX5_NET_JOIN=" + host_at,
          "PELLVANE_CALL_COVERAGE=" + member_calls.path},
         base + 8, {}, 150);
    for (const machine* m : {&host, &member})
        ASSERT_NO_FATAL_FAILURE(expect_paced_and_quit(*m));
    // The member applied the host's weapon-slot messages.
    EXPECT_NE(kit::program_calls(member_calls).find("0044df18"), std::string::npos);
}

// The one killed ended abnormally; the one left heard the system message of
// the other's leaving, said nothing of a stop, and quit the way a player does.
void expect_left_alone_and_quit(const machine& left, const machine& killed)
{
    EXPECT_NE(killed.r.exit_code, 0);
    ASSERT_EQ(left.r.exit_code, 0) << left.tail();
    EXPECT_FALSE(left.said("kx5: stop:")) << left.tail();
    EXPECT_TRUE(left.logged({"Receive: system message DESTROYPLAYERORGROUP about "})) << left.tail();
    EXPECT_TRUE(left.said("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?")) << left.tail();
}

// One program is killed in the middle of a round that ends when one car is
// left. The other's round goes on,
// the killed car counts as gone once the link has been silent for its
// time-out, the round ends by the game's rule, the results show the one
// row left (a round won, never destroyed, no kill), and the program backs
// out and quits with exit code 0.
void expect_round_to_results(const machine& left, const machine& killed, uint64_t results, const char* prefix)
{
    expect_left_alone_and_quit(left, killed);
    if (testing::Test::HasFatalFailure())
        return;
    const std::vector<std::vector<kit::car_state>> seen = kit::car_trace(left.trace());
    ASSERT_GT(seen.size(), 100u) << left.tail() << killed.tail();
    int other_moved = 0;
    for (const std::vector<kit::car_state>& f : seen)
        other_moved = std::max(other_moved, std::abs(f[1].x - seen[0][1].x) + std::abs(f[1].y - seen[0][1].y));
    // The killed one was seen driving first (how far it got before the kill
    // depends on its random start and the walls).
    EXPECT_GT(other_moved, 200);
    EXPECT_GT(seen.back()[0].health, 0);
    EXPECT_EQ(seen.back()[1].health, -1);
    EXPECT_EQ(kit::find_pictures(left.shots.path, {{"results", results}}, prefix), "");
}

// Here the member joins through net.join across the kit's relay, which
// loses 5% of the datagrams and delays (so reorders) a fifth: the round
// still runs.
TEST_F(NetworkFront, TheHostsRoundGoesOnToItsResultsWhenTheMemberIsKilled)
{
    kit::udp_relay relay(base, lossy(5));
    ASSERT_NE(relay.port(), 0);
    host.way = member.way = route::member_killed;
    const std::string at = "127.0.0.1:" + std::to_string(relay.port());
    play({"KX5_NET_TIMEOUT=2"}, {"KX5_NET_TIMEOUT=2", "KX5_KEYS_LOG=1", "KX5_NET_LAN=0", "KX5_NET_JOIN=" + at},
         base + 8, {}, 200, {"kx5 host: key Z up"});
    expect_round_to_results(host, member, HOST_RESULTS, "network_host_results");
    // Whether one of the few guaranteed messages of this round was among the
    // datagrams lost depends on the timing: the duel case shows the resends.
    expect_lossy(relay);
}

// The host's process is killed in the round: the member hosts the session
// and its own round goes on to its end.
TEST_F(NetworkFront, TheMemberHostsAndEndsItsRoundWhenTheHostIsKilled)
{
    host.way = member.way = route::host_killed;
    play({"KX5_NET_TIMEOUT=2", "KX5_KEYS_LOG=1"}, {"KX5_NET_TIMEOUT=2"}, base, {"kx5 host: key Z up"}, 200);
    EXPECT_TRUE(member.said("pellvane net: the host left; this machine hosts the session now")) << member.tail();
    expect_round_to_results(member, host, MEMBER_RESULTS, "network_member_results");
}

// One program is killed at the car select, before the round of a game that
// ends when one car is left. The other takes a car into that round alone:
// with no rival left to destroy, the round ends as one whose last rival was
// destroyed does, within seconds (the script waits a minute at most), the
// results show the one row left (a round won, never destroyed, no kill), and
// the program backs out and quits with exit code 0.
void expect_alone_to_results(const machine& left, const machine& killed, uint64_t results, const char* prefix)
{
    expect_left_alone_and_quit(left, killed);
    if (testing::Test::HasFatalFailure())
        return;
    // Its own car alone, whole, on every frame of the round.
    const std::vector<std::vector<kit::car_state>> seen = kit::car_trace(left.trace());
    ASSERT_GT(seen.size(), 10u) << left.tail() << killed.tail();
    for (const std::vector<kit::car_state>& f : seen) {
        ASSERT_EQ(f.size(), 1u);
        EXPECT_GT(f[0].health, 0);
    }
    EXPECT_EQ(kit::find_pictures(left.shots.path, {{"results", results}}, prefix), "");
}

TEST_F(NetworkFront, TheHostReachesItsResultsWhenTheMemberIsKilledAtTheCarSelect)
{
    host.way = member.way = route::member_killed_at_select;
    play({"KX5_NET_TIMEOUT=2"}, {"KX5_NET_TIMEOUT=2", "KX5_KEYS_LOG=1"}, base, {}, 200,
         {"kx5 host: click 630,470 up"});
    expect_alone_to_results(host, member, HOST_RESULTS, "select_host_results");
}

// The member hosts the session once the host is gone, and takes its car
// itself, whether it asked the host for it before or after the host went.
TEST_F(NetworkFront, TheMemberHostsAndReachesItsResultsWhenTheHostIsKilledAtTheCarSelect)
{
    host.way = member.way = route::host_killed_at_select;
    play({"KX5_NET_TIMEOUT=2", "KX5_KEYS_LOG=1"}, {"KX5_NET_TIMEOUT=2"}, base, {"kx5 host: click 630,470 up"}, 200);
    EXPECT_TRUE(member.said("pellvane net: the host left; this machine hosts the session now")) << member.tail();
    expect_alone_to_results(member, host, MEMBER_RESULTS, "select_member_results");
}

// The moment, by the wall clock, at which each line of a file that a running
// program writes line by line appeared: the file is read every millisecond
// until stop.
struct line_clock {
    std::string path;
    std::vector<std::chrono::steady_clock::time_point> at; // by line
    std::atomic<bool> done{false};
    std::thread reader;

    explicit line_clock(std::string file) : path(std::move(file)), reader([this] { read(); }) {}
    ~line_clock() { stop(); }
    void stop()
    {
        done = true;
        if (reader.joinable())
            reader.join();
    }
    // The line's moment in seconds of the steady clock; not a number for a line never read.
    double seconds(size_t line) const
    {
        return line < at.size() ? std::chrono::duration<double>(at[line].time_since_epoch()).count()
                                : std::numeric_limits<double>::quiet_NaN();
    }
    void read()
    {
        size_t taken = 0;
        for (bool last = false; !last;) {
            last = done.load();
            std::ifstream in(path, std::ios::binary);
            if (in && in.seekg(std::streamoff(taken))) {
                const std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const auto now = std::chrono::steady_clock::now();
                at.insert(at.end(), size_t(std::count(more.begin(), more.end(), '\n')), now);
                taken += more.size();
            }
            if (!last)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// On the duel's arena every start point lies on the line y = 2000, facing
// along it; the host's car (the hidden one, car-type 224, whose guns also
// fire backwards) has every other car in its line of fire, and the member's
// (car-type 64, health base 1) is frail.
struct NetworkDuel : NetworkFront {
    NetworkDuel() { variant = mkgame::game_variant::duel; }

    // The results after the first round: the column heads, HOSTA with one
    // round won, never destroyed and one kill, JOINER with none won,
    // destroyed once and no kill; each side lists its own player first. The
    // kill is credited by a message in the destroyed car's car-state packet,
    // which is sent unguaranteed: when the relay drops that packet, both
    // pages show HOSTA with no kill.
    static constexpr uint64_t HOST_DUEL_RESULTS = 0x380d0f642d161679, MEMBER_DUEL_RESULTS = 0x6365cd014e23df21,
                              HOST_DUEL_NO_KILL = 0xfc4e59f196c45958, MEMBER_DUEL_NO_KILL = 0xa2011dfe35e22064;
};

// The frames of the first round: up to the one in which the member's car,
// destroyed, stands on a start point whole again for the next round. (On the
// host a packet the member sent before a hit can still come after the host's
// own count of it: the health the host shows may go up by a hit meanwhile.)
size_t first_round(const std::vector<std::vector<kit::car_state>>& seen, int member)
{
    // A short line (the last one, cut by the program's end) holds no member's car.
    const size_t cars = size_t(member) + 1;
    for (size_t f = 1; f < seen.size(); f++)
        if (seen[f].size() >= cars && seen[f - 1].size() >= cars && seen[f - 1][member].health <= 0 &&
            seen[f][member].health > 0)
            return f;
    return seen.size();
}

// The member's own health bar (the HUD's first bar, 12 from the top left):
// how many of the 72 pixels of its middle row are green.
int health_bar(const std::string& shot)
{
    const std::vector<std::vector<uint16_t>> rows = kit::read_bmp_rgb565(shot);
    if (rows.size() < 480)
        return -1;
    int green = 0;
    for (int x = 12; x < 84; x++) {
        const uint16_t p = rows[17][size_t(x)];
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        green += g > 16 && r < 4 && b < 4;
    }
    return green;
}

// Both take a car into a round that ends when one car is left; the host
// holds its machine guns down. The member's car loses its health on both
// machines alike, its own HUD shows it, it is destroyed and thrown, the round
// ends on both with the same results, the next round starts, and both leave
// it and quit with exit code 0. The member joins through the kit's relay,
// which loses 5% of the datagrams and delays (so reorders) a fifth.
TEST_F(NetworkDuel, TheHostsGunsDestroyTheMembersCarAndBothShowTheSameResults)
{
    // The first datagram of reliable data each way is lost too, so that a
    // resend is certain whatever share of the seeded drops hits reliable data.
    kit::udp_relay::params lossy_once = lossy(11);
    lossy_once.drop_first_reliable = 1;
    kit::udp_relay relay(base, lossy_once);
    ASSERT_NE(relay.port(), 0);
    host.way = member.way = route::duel;
    const std::string at = "127.0.0.1:" + std::to_string(relay.port());
    line_clock host_lines(host.trace()), member_lines(member.trace());
    play({"KX5_UNLOCK_HIDDEN_CARS=1"}, {"KX5_UNLOCK_HIDDEN_CARS=1", "KX5_NET_LAN=0", "KX5_NET_JOIN=" + at}, base + 8,
         {}, 150);
    host_lines.stop();
    member_lines.stop();
    for (const machine* m : {&host, &member}) {
        EXPECT_EQ(m->r.exit_code, 0) << m->tail();
        EXPECT_FALSE(m->said("kx5: stop:")) << m->tail();
        EXPECT_TRUE(m->said("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?")) << m->tail();
    }
    // Each side's trace: its own car first. The member's car is the host's
    // second and the member's first.
    const std::vector<std::vector<kit::car_state>> seen[2] = {kit::car_trace(host.trace()),
                                                              kit::car_trace(member.trace())};
    size_t end[2];
    std::vector<std::pair<int, size_t>> falls[2]; // the member's health, from the frame it shows
    for (int side = 0; side < 2; side++) {
        const std::vector<std::vector<kit::car_state>>& here = seen[side];
        ASSERT_GT(here.size(), 100u) << (side ? member.tail() : host.tail());
        const int own = 0, hosts = side, members = 1 - side;
        ASSERT_EQ(here[0].size(), 2u) << side;
        // Each starts on the line, facing along it.
        EXPECT_EQ(here[0][own].y, 2000) << side;
        EXPECT_NEAR(std::abs(here[0][own].heading), 1024, 4) << side;
        end[side] = first_round(here, members);
        ASSERT_LT(end[side], here.size()) << side;
        ASSERT_EQ(here[end[side]].size(), 2u) << side;
        EXPECT_EQ(here[end[side]][members].health, 21) << side;
        int whole_z = 0, thrown = 0; // the member's car's height while whole; how far it rose once destroyed
        int host_least = 1 << 30;
        for (size_t f = 0; f < end[side]; f++) {
            ASSERT_EQ(here[f].size(), 2u);
            host_least = std::min(host_least, here[f][hosts].health);
            // Down to the hit that destroys it: the host's guns go on hitting
            // the wreck till the results show, and each side counts those
            // hits on its own.
            const int h = here[f][members].health;
            if (falls[side].empty() || (falls[side].back().first != h && falls[side].back().first > 0))
                falls[side].push_back({h, f});
            if (h > 0)
                whole_z = here[f][members].z;
            else
                thrown = std::max(thrown, here[f][members].z - whole_z);
        }
        // Destroyed, it is thrown up; the host's car is never hit.
        EXPECT_GT(thrown, 15) << side;
        EXPECT_EQ(host_least, 120) << side;
        ASSERT_GE(falls[side].size(), 3u) << side;
        EXPECT_EQ(falls[side].front().first, 21) << side;
        EXPECT_LE(falls[side].back().first, 0) << side;
    }
    // Every health the host shows for the member's car is one the member's
    // own car had, within the update interval of a second, the round's 30
    // frames (a packet lost on the way may leave one out on the host). A
    // loaded machine runs each program's frames at its own pace, so the
    // moments compared are those at which each wrote its frame; and a slow
    // frame can take two hits, so a health the car had may be one it never
    // showed, on either side (the host's count of the hit that destroys the
    // car among them).
    std::vector<std::pair<int, size_t>> own; // the member's own health from the frame it shows
    for (size_t f = 0; f < end[1]; f++)
        if (own.empty() || own.back().first != seen[1][f][0].health)
            own.push_back({seen[1][f][0].health, f});
    for (const auto& [health, frame] : falls[0]) {
        double nearest = 1e9;
        for (size_t i = 0; i < own.size(); i++)
            if (own[i].first == health || (i > 0 && own[i - 1].first > health && health > own[i].first))
                nearest = std::min(nearest, std::abs(host_lines.seconds(frame) - member_lines.seconds(own[i].second)));
        EXPECT_LE(nearest, 1.0) << health;
    }
    EXPECT_GE(falls[0].size() + 3, falls[1].size());
    // The member's own HUD: a full health bar, then a shorter one.
    int fullest = 0, shorter = 0;
    for (const std::string& shot : kit::shot_files(member.shots.path)) {
        const int bar = health_bar(shot);
        if (bar > fullest && shorter == 0)
            fullest = bar;
        else if (bar > 0 && bar < fullest)
            shorter = bar;
    }
    EXPECT_GT(fullest, 60);
    EXPECT_GT(shorter, 0);
    // Both pages show the same outcome.
    const bool credited =
        kit::find_pictures(host.shots.path, {{"results", HOST_DUEL_RESULTS}}, "duel_host_results").empty();
    EXPECT_EQ(kit::find_pictures(host.shots.path, {{"results", credited ? HOST_DUEL_RESULTS : HOST_DUEL_NO_KILL}},
                                 "duel_host_results"),
              "");
    EXPECT_EQ(kit::find_pictures(member.shots.path,
                                 {{"results", credited ? MEMBER_DUEL_RESULTS : MEMBER_DUEL_NO_KILL}},
                                 "duel_member_results"),
              "");
    expect_resent(relay);
}

// Paced by frames, the duel's cars in a deathmatch: the host's guns destroy
// the member's frail car; the member's packet asks the host to score the
// kill and takes the host's reply, and the host, which picks the start
// points, sends each car's new one; both leave the round and quit.
TEST_F(NetworkDuel, PacedByFramesADeathmatchKillStartsTheCarAgainFromTheHost)
{
    host.way = member.way = route::duel_deathmatch;
    kit::temp_dir host_calls, member_calls;
    const std::string host_at = "127.0.0.1:" + std::to_string(base), member_at = "127.0.0.1:" + std::to_string(base + 8);
    play({"KX5_UNLOCK_HIDDEN_CARS=1", "KX5_FRAME_CLOCK=1", "KX5_NET_LAN=0", "KX5_NET_LOCKSTEP=" + member_at,
          "PELLVANE_CALL_COVERAGE=" + host_calls.path},
         {"KX5_UNLOCK_HIDDEN_CARS=1", "KX5_FRAME_CLOCK=1", "KX5_NET_LAN=0", "KX5_NET_LOCKSTEP=" + host_at,
          "KX5_NET_JOIN=" + host_at, "PELLVANE_CALL_COVERAGE=" + member_calls.path},
         base + 8, {}, 150);
    for (const machine* m : {&host, &member})
        ASSERT_NO_FATAL_FAILURE(expect_paced_and_quit(*m));
    // The member's car was destroyed and whole again in the round, on the host.
    const std::vector<std::vector<kit::car_state>> seen = kit::car_trace(host.trace());
    ASSERT_GT(seen.size(), 100u) << host.tail();
    EXPECT_LT(first_round(seen, 1), seen.size()) << host.tail();
    // The host's start-point events after the kill; the kill's score
    // request from the member's packet and the two scores it sets.
    const std::string host_reached = kit::program_calls(host_calls), member_reached = kit::program_calls(member_calls);
    for (const char* fn : {"00432838", "0045b9d4", "0045ba20"})
        EXPECT_NE(host_reached.find(fn), std::string::npos) << fn;
    // The member takes the host's reply: its own score A.
    EXPECT_NE(member_reached.find("0045b9dc"), std::string::npos);
}

} // namespace
} // namespace network_test
