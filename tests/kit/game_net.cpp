#include "kit/game_net.h"

#include "game/engine/player_lists.h"
#include "game/net/guest_state.h"
#include "host/net/net_session.h"
#include "host/runtime/guest_mem.h"

#include <cstdio>
#include <cstring>

namespace kit {

namespace {

// Game functions of other subsystems that the network layer calls.
constexpr uint32_t STAND_INS[] = {gf::human_car_by_id,   gf::player_car_reset,    gf::netdlg_list_add,
                                  gf::lobby_chat_list_add_private, gf::net_set_flag, gf::carsys_human_get,
                                  gf::hud_msg_post,      gf::human_car_leave,     gf::net_car_state_apply,
                                  gf::round_runs};

game_net_process* current;

// The input as the network layer polls it: no window to pump, and the cancel
// control's combined state (source 0) pressed when the test says so.
uint64_t input_poll(const uint32_t*, int)
{
    current->polls++;
    if (current->on_poll)
        current->on_poll();
    return 0;
}

uint64_t input_check(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0) == GN_CONTROL_CANCEL && rt_arg(w, n, 1) == 0 && current->cancel;
}

void word(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

uint32_t human_car_by_player_word(uint32_t word)
{
    for (uint32_t k = 0; k < 8; k++)
        if (g_rd32(GN_HUMAN_CARS + GN_HUMAN_CAR_SIZE * k + GN_CAR_PLAYER_ID) == word)
            return GN_HUMAN_CARS + GN_HUMAN_CAR_SIZE * k;
    return GN_HUMAN_CARS;
}

std::vector<uint8_t> net_control(uint8_t sub_type, uint32_t w16, uint32_t w20, uint32_t w24, const std::string& text)
{
    std::vector<uint8_t> b(GN_CONTROL_SIZE, 0);
    b[0] = GN_CLASS_CONTROL;
    b[1] = sub_type;
    word(b, GN_W16, w16);
    word(b, GN_W20, w20);
    word(b, GN_W24, w24);
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

std::vector<uint8_t> net_system(std::initializer_list<uint32_t> head, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> b(4 * head.size(), 0);
    size_t at = 0;
    for (uint32_t w : head) {
        word(b, at, w);
        at += 4;
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

void game_net_process::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(dplay_process::SetUp());
    for (uint32_t a : STAND_INS) {
        char name[16];
        snprintf(name, sizeof name, "%x", a);
        // The lobby flag, a car leaving the match and a car's reset reach
        // screens, scene objects and car statistics this image has not, the
        // tests say which car a player drives and read the chat they were
        // given: answered here also where they are bound.
        const bool chat = a == gf::netdlg_list_add || a == gf::lobby_chat_list_add_private;
        if (rt_fn(a) && (a == gf::net_set_flag || a == gf::human_car_leave || a == gf::human_car_by_id ||
                         a == gf::player_car_reset || (chat && !lobby_chat)))
            log.stand_in_over(a, name);
        else if (rt_fn(a))
            log.watch(a, name);
        else
            log.stand_in(a, name);
    }
    current = this;
    rt_replace(gf::input_poll, input_poll);
    rt_replace(gf::input_check, input_check);
    members = alloc(KL_HEADER_SIZE);
    g_wr32(GN_SESSION + NS_NETWORK, 1);
    g_wr32(GN_SESSION + NS_DPLAY3, emulated ? 0 : dp.make_dplay3());
    g_wr32(GN_SESSION + NS_WORKER, worker);
    g_wr32(GN_SESSION + NS_PLAYERS, players);
    g_wr32(GN_SESSION + NS_JOINED, members);
    g_wr32(GN_HOST_ID, 0xffffffff);
    for (uint32_t c = 0; c < uint32_t(GN_CARS); c++)
        g_wr32(GN_CAR_OWNER + 4 * c, 0xffffffff);
    set_hosting(false);
}

void game_net_process::TearDown()
{
    ns_reset();
    dplay_process::TearDown();
}

void game_net_process::set_hosting(bool host)
{
    nw_desc desc{};
    const net_addr other{0x7f000001u, 1, 0};
    ns_test_member(&other, 0x5e55, host ? 1 : 2, &desc);
    g_wr32(GN_SESSION + NS_HOSTING, host ? 1 : 0);
}

uint32_t game_net_process::node(int i) const
{
    return g_rd32(players + NPL_SLOTS + 4 * uint32_t(i));
}

uint32_t game_net_process::put_player(int i, uint32_t id, uint32_t slot, const std::string& name)
{
    const uint32_t n = node(i);
    g_fill(n, 0, KN_SIZE);
    g_wr32(n + KN_KEY, id);
    g_wr32(n + KN_SLOT, slot);
    g_wr32(n + KN_WORDS, 0xffffffff);
    g_strput(n + KN_SHORT_NAME, name.c_str(), KN_NAME_SIZE);
    if (g_rd32(players + NPL_COUNT) < uint32_t(i + 1))
        g_wr32(players + NPL_COUNT, uint32_t(i + 1));
    return n;
}

void game_net_process::three_players()
{
    put_player(0, NET_LOCAL_ID, 0, "local");
    put_player(1, NET_HOST_ID, 1, "hostess");
    put_player(2, NET_THIRD_ID, 2, "third");
}

void game_net_process::deliver(uint32_t from, const std::vector<uint8_t>& bytes)
{
    dp.inbox.push_back({from, NET_LOCAL_ID, 0, bytes});
}

void game_net_process::pump()
{
    pf_test::call(gf::net_receive_pump);
}

std::vector<std::string> game_net_process::sent(uint8_t sub_type) const
{
    std::vector<std::string> out;
    for (const dplay_message& m : dp.sent)
        if (m.bytes.size() >= GN_CONTROL_SIZE && m.bytes[0] == GN_CLASS_CONTROL && m.bytes[1] == sub_type) {
            char s[64];
            uint32_t w16, w20;
            memcpy(&w16, &m.bytes[GN_W16], 4);
            memcpy(&w20, &m.bytes[GN_W20], 4);
            snprintf(s, sizeof s, "%x:%x,%x", m.to, w16, w20);
            out.push_back(s);
        }
    return out;
}

} // namespace kit
