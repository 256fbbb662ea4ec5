#include "kit/game_net.h"

#include "game/cars/car_record.h"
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
    // Counted before the callback, so on_poll sees the number of the poll it runs in, and a cancel
    // it sets holds for the next check.
    current->polls++;
    if (current->on_poll)
        current->on_poll();
    return 0;
}

uint64_t input_check(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0) == GN_CONTROL_CANCEL && rt_arg(w, n, 1) == 0 && current->cancel;
}

// Lowest byte first, as the guest reads words: 0x0201 becomes 01 02 00 00. The vector must already
// hold four bytes from at.
void word(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

uint32_t human_car_by_player_word(uint32_t word)
{
    for (int k = 0; k < 8; k++)
        if (uint32_t(human_car_at(k).net_player()) == word)
            return human_car_at(k).address();
    return human_car_at(0).address();
}

std::vector<uint8_t> net_control(uint8_t sub_type, uint32_t w16, uint32_t w20, uint32_t w24, const std::string& text)
{
    control_message m;
    m.message_class = GN_CLASS_CONTROL;
    m.sub_type = sub_type;
    m.w16 = w16;
    m.w20 = w20;
    m.w24 = w24;
    std::vector<uint8_t> b(sizeof m);
    memcpy(b.data(), &m, sizeof m);
    // The text follows the fixed part without a terminating zero; a test that needs one puts it
    // into text.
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
    // A fatal failure only returns from the function it happens in; without this check the code
    // below would go on with a process that is not set up.
    ASSERT_NO_FATAL_FAILURE(dplay_process::SetUp());
    for (uint32_t a : STAND_INS) {
        char name[16];
        snprintf(name, sizeof name, "%x", a);
        // The lobby flag, a car leaving the match and a car's reset reach
        // screens, scene objects and car statistics this image has not, the
        // tests say which car a player drives and read the chat they were
        // given: answered here also where they are bound.
        const bool chat = a == gf::netdlg_list_add || a == gf::lobby_chat_list_add_private;
        // A bound function is normally only watched. The ones named here are answered by the log
        // even when bound; with lobby_chat set the two chat functions drop out of that group and
        // are watched too.
        if (rt_fn(a) && (a == gf::net_set_flag || a == gf::human_car_leave || a == gf::human_car_by_id ||
                         a == gf::player_car_reset || (chat && !lobby_chat)))
            log.stand_in_over(a, name);
        else if (rt_fn(a))
            log.watch(a, name);
        else
            log.stand_in(a, name);
    }
    // Set before the replacements go in, because they use the pointer without a check.
    current = this;
    rt_replace(gf::input_poll, input_poll);
    rt_replace(gf::input_check, input_check);
    members = alloc(keyed_list::size);
    net_session.network() = 1;
    net_session.dplay3() = emulated ? 0 : dp.make_dplay3();
    net_session.worker() = worker;
    net_session.players() = players;
    net_session.joined() = members;
    gn::host_id = 0xffffffff;
    for (uint32_t c = 0; c < uint32_t(GN_CARS); c++)
        gn::car_owner[c] = -1;
    set_hosting(false);
}

void game_net_process::TearDown()
{
    ns_reset();
    dplay_process::TearDown();
}

void game_net_process::set_hosting(bool host)
{
    // The engine's session and the game's own flag change together, so both name the same machine
    // as host.
    nw_desc desc{};
    const net_addr other{0x7f000001u, 1, 0};
    ns_test_member(&other, 0x5e55, host ? 1 : 2, &desc);
    net_session.hosting() = host ? 1 : 0;
}

uint32_t game_net_process::node(int i) const
{
    return net_player_list{players}.nodes()[uint32_t(i)];
}

uint32_t game_net_process::put_player(int i, uint32_t id, uint32_t slot, const std::string& name)
{
    const player_node n{node(i)};
    // Cleared first, so a node used again keeps nothing of its former player. The car is set to -1
    // afterwards because 0 is itself a car index.
    g_fill(n.address(), 0, player_node::size);
    n.id() = id;
    n.slot() = int32_t(slot);
    n.car() = -1;
    g_strput(n.short_name().address(), name.c_str(), n.short_name().size());
    const net_player_list list{players};
    // The count only grows: filling node 2 first makes it 3, and filling node 0 later leaves it at
    // 3.
    if (list.count() < i + 1)
        list.count() = i + 1;
    return n.address();
}

void game_net_process::three_players()
{
    put_player(0, NET_LOCAL_ID, 0, "local");
    put_player(1, NET_HOST_ID, 1, "hostess");
    put_player(2, NET_THIRD_ID, 2, "third");
}

void game_net_process::deliver(uint32_t from, const std::vector<uint8_t>& bytes)
{
    // Queued behind earlier messages and addressed to the local player, whoever sent it; the game
    // code sees it when the pump runs.
    dp.inbox.push_back({from, NET_LOCAL_ID, 0, bytes});
}

void game_net_process::pump()
{
    pf_test::call(gf::net_receive_pump);
}

std::vector<std::string> game_net_process::sent(uint8_t sub_type) const
{
    std::vector<std::string> out;
    // The size is tested first, since both the class bytes and the copy below rely on a whole
    // control message. Words print in hexadecimal without a prefix: w16 = 5 and w20 = 31 sent to
    // 0x0101 give "101:5,1f".
    for (const dplay_message& m : dp.sent)
        if (m.bytes.size() >= GN_CONTROL_SIZE && m.bytes[0] == GN_CLASS_CONTROL && m.bytes[1] == sub_type) {
            char s[64];
            control_message c;
            memcpy(&c, m.bytes.data(), sizeof c);
            snprintf(s, sizeof s, "%x:%x,%x", m.to, c.w16, c.w20);
            out.push_back(s);
        }
    return out;
}

} // namespace kit
