/*
 * Exercises one session engine inside the test process, while plain UDP sockets or scripted link
 * peers on loopback play the other machines. The engine is shared state behind the ns_ calls, so a
 * session must be ended by ns_close or ns_reset before the next one is hosted or joined. Host
 * tests send hand-built join requests and read the answers; member tests deliver messages as the
 * host or another peer and then look at the players, the event queue and stderr. Tests of time
 * either poll the real clock or advance a fake one while ns_join blocks in a thread of its own.
 */
#include "host/net/net_session.h"

#include "host/net/net_announce_wire.h"
#include "host/net/net_disc.h"
#include "host/net/net_link.h"
#include "host/os/os_thread.h"
#include "host/runtime/settings.h"
#include "kit/net.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace net_session_test {
namespace {

// Builds a datagram whose header has nothing but the type set, with sequence and session fields
// left at 0. The length must not be negative, because it is converted to size_t for the buffer and
// the copy.
std::vector<uint8_t> datagram(uint8_t type, const uint8_t* payload, int len)
{
    std::vector<uint8_t> d(size_t(NW_HEADER + len));
    nw_header h = {type, 0, 0, 0, 0, 0, 0};
    nw_hdr_write(d.data(), &h);
    memcpy(d.data() + NW_HEADER, payload, size_t(len));
    return d;
}

std::vector<uint8_t> join_req(const nw_join_req& r)
{
    uint8_t buf[NW_MAX_PAYLOAD];
    return datagram(NW_JOIN_REQ, buf, nw_join_req_write(buf, sizeof buf, &r));
}

// The next sessionless answer from the host: JOIN_ACCEPT gives the joiner's
// number, JOIN_REFUSE the code; link packets are passed over.
// DirectPlay's results and the session flags the engine keeps, pinned whole.
TEST(session_numbers, results_and_flags_whole)
{
    // The right-hand values are written out as literals, so a changed constant fails here instead
    // of changing both sides. The codes are compared unsigned because those with the top bit set
    // are negative as int32_t.
    const std::pair<uint32_t, uint32_t> words[] = {
        {uint32_t(DP_OK), 0}, {uint32_t(DPERR_ALREADYINITIALIZED), 0x88770005},
        {uint32_t(DPERR_ACCESSDENIED), 0x8877000a}, {uint32_t(DPERR_CANTADDPLAYER), 0x88770028},
        {uint32_t(DPERR_INVALIDOBJECT), 0x88770082}, {uint32_t(DPERR_INVALIDPLAYER), 0x88770096},
        {uint32_t(DPERR_NOCONNECTION), 0x887700aa}, {uint32_t(DPERR_NOSESSIONS), 0x887700dc},
        {uint32_t(DPERR_SENDTOOBIG), 0x887700e6}, {uint32_t(DPERR_TIMEOUT), 0x887700f0},
        {uint32_t(DPERR_UNAVAILABLE), 0x887700fa}, {uint32_t(DPERR_NONEWPLAYERS), 0x8877014a},
        {uint32_t(DPERR_INVALIDPASSWORD), 0x88770154}, {uint32_t(DPERR_INVALIDPARAM), 0x80070057},
        {uint32_t(DPERR_GENERIC), 0x80004005}, {DPSESSION_NEWPLAYERSDISABLED, 1}, {DPSESSION_PASSWORDREQUIRED, 0x400},
        {DPSET_LOCAL, 1},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// A type of 0 means that no answer came. The code has a meaning only after a refusal, and the peer
// number only after an acceptance.
struct answer {
    int type = 0;
    int32_t code = 0;
    uint8_t peer = 0;
};

// Reads up to 50 datagrams and waits at most 200 ms for each, so a silent host costs about ten
// seconds. Unreadable datagrams and other types use up a round too.
answer next_answer(const kit::udp_peer& u, uint64_t nonce)
{
    for (int i = 0; i < 50; i++) {
        std::vector<uint8_t> d = u.recv(200);
        nw_header h;
        if (d.empty() || nw_hdr_read(d.data(), int(d.size()), &h) != 0)
            continue;
        const uint8_t* p = d.data() + NW_HEADER;
        const int len = int(d.size()) - NW_HEADER;
        uint64_t n = 0;
        if (h.type == NW_JOIN_REFUSE) {
            answer a{NW_JOIN_REFUSE};
            // The nonce has to match, so a late answer to an earlier request on the same socket is
            // not taken for the answer to this one.
            if (nw_join_refuse_read(p, len, &n, &a.code) == 0 && n == nonce)
                return a;
        }
        nw_join_accept acc;
        if (h.type == NW_JOIN_ACCEPT && nw_join_accept_read(p, len, &acc) == 0 && acc.nonce == nonce)
            return answer{NW_JOIN_ACCEPT, 0, acc.peer};
    }
    return {};
}

nw_desc session_desc(const char* name, uint32_t max_players)
{
    nw_desc d{};
    d.app = NW_KX5_APP;
    d.max_players = max_players;
    snprintf(d.name, NW_NAME, "%s", name);
    return d;
}

// The port and the LAN setting are put in the environment by the constructor, before a test body
// or a derived fixture starts the engine. The ten ports belong to this test, so base + 1 and up
// are free for other uses.
struct session_engine : kit::net_test {
    int base = kit::port_range(10);
    session_engine()
    {
        env.set("KX5_NET_PORT", std::to_string(base).c_str());
        env.set("KX5_NET_LAN", "0");
    }
};

TEST_F(session_engine, hosting_keeps_players_between_one_and_sixteen_and_the_password_flag_in_step)
{
    // A maximum of 0 or one above 16 becomes 16, and 4 stays 4. Both a null and an empty password
    // count as none.
    struct row {
        uint32_t max_in;
        const char* password;
        uint32_t max_out;
        uint8_t password_byte;
    } rows[] = {{0, nullptr, 16, 0}, {20, "", 16, 0}, {4, "sesame", 4, 1}, {16, nullptr, 16, 0}};
    for (const row& r : rows) {
        nw_desc d = session_desc("s", r.max_in);
        // The flag goes in as the opposite of what the password calls for, so the row passes only
        // if the engine sets or clears it itself.
        d.flags = r.password_byte ? 0 : DPSESSION_PASSWORDREQUIRED;
        ASSERT_EQ(ns_host(&d, r.password), 0);
        EXPECT_EQ(ns_host(&d, r.password), DPERR_ALREADYINITIALIZED);
        nw_desc got;
        ASSERT_EQ(ns_session_desc(&got), 0);
        EXPECT_EQ(got.max_players, r.max_out);
        EXPECT_EQ(got.password, r.password_byte);
        EXPECT_EQ((got.flags & DPSESSION_PASSWORDREQUIRED) != 0, r.password_byte != 0);
        // The upper four bits of byte 7 must be 4, the version mark of a random GUID in the
        // Windows byte order.
        EXPECT_EQ(got.instance.b[7] >> 4, 4);
        EXPECT_EQ(memcmp(&got, &d, sizeof d), 0) << "the caller's description is the session's";
        // Without this the next row's ns_host would get DPERR_ALREADYINITIALIZED, as the second
        // call above does.
        ns_close();
        EXPECT_EQ(ns_session_desc(&got), -1);
    }
}

TEST_F(session_engine, the_host_admits_or_refuses_joiners_in_the_order_of_its_rules)
{
    // Each row after the first changes what the host is to object to. The third row has a wrong
    // password as well as other settings, and the expected DPERR_INVALIDPARAM shows that the
    // settings are compared before the password.
    struct row {
        const char* what;
        const char* password;     // the joiner's
        uint32_t compat_xor;      // other gameplay settings
        bool other_instance;
        bool disable_new_players;
        int locals;               // players on the host, of at most 2
        int type;
        int32_t code;
    } rows[] = {
        {"admitted", "sesame", 0, false, false, 1, NW_JOIN_ACCEPT, 0},
        {"wrong password", "open", 0, false, false, 1, NW_JOIN_REFUSE, DPERR_INVALIDPASSWORD},
        {"other settings come first", "open", 2, false, false, 1, NW_JOIN_REFUSE, DPERR_INVALIDPARAM},
        {"new players disabled", "sesame", 0, false, true, 1, NW_JOIN_REFUSE, DPERR_NONEWPLAYERS},
        {"a full session", "sesame", 0, false, false, 2, NW_JOIN_REFUSE, DPERR_NONEWPLAYERS},
        {"another session", "sesame", 0, true, false, 1, NW_JOIN_REFUSE, DPERR_NOSESSIONS},
    };
    kit::udp_peer joiner;
    // Raised for every row, so the first request carries 101, and an answer left over from an
    // earlier row is skipped by next_answer.
    uint64_t nonce = 100;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        nw_desc d = session_desc("table", 2);
        ASSERT_EQ(ns_host(&d, "sesame"), 0);
        // The session allows two players, so one local player leaves room for a joiner and two
        // make it full.
        for (int i = 0; i < r.locals; i++)
            ASSERT_EQ(ns_create_player("p", nullptr, nullptr, 0, 0, nullptr), 0);
        if (r.disable_new_players)
            ns_enable_new_players(0);
        nw_join_req q{};
        q.nonce = ++nonce;
        q.app = NW_KX5_APP;
        // ns_host has written the new session's instance into the description, which is how the
        // request can name this session. Flipping one bit of it below makes it name another.
        q.instance = d.instance;
        q.instance.b[0] ^= r.other_instance ? 1 : 0;
        // The host compares this word with its own; a compat_xor of 2 flips a single bit, and that
        // is enough for a refusal.
        q.compat = ns_compat() ^ r.compat_xor;
        snprintf(q.password, NW_NAME, "%s", r.password);
        joiner.send(net_addr{0x7f000001u, ns_port(), 0}, join_req(q));
        answer a = next_answer(joiner, q.nonce);
        EXPECT_EQ(a.type, r.type);
        EXPECT_EQ(a.code, r.code);
        ns_close();
    }
}

TEST_F(session_engine, a_repeated_join_request_gets_the_same_number_and_a_new_nonce_a_new_one)
{
    nw_desc d = session_desc("again", 8);
    ASSERT_EQ(ns_host(&d, nullptr), 0);
    kit::udp_peer joiner;
    const net_addr host{0x7f000001u, ns_port(), 0};
    nw_join_req q{};
    q.app = NW_KX5_APP;
    q.instance = d.instance;
    q.compat = ns_compat();
    // Both nonces come from the same socket, so the rows show that the number depends on the nonce
    // and not on the address. A joiner may thus repeat its request when an answer is lost without
    // using up a second number.
    const struct {
        uint64_t nonce;
        uint8_t peer;
    } rows[] = {{7, 2}, {7, 2}, {8, 3}, {8, 3}};
    for (const auto& r : rows) {
        q.nonce = r.nonce;
        joiner.send(host, join_req(q));
        EXPECT_EQ(next_answer(joiner, r.nonce).peer, r.peer) << "nonce " << r.nonce;
    }
}

TEST_F(session_engine, fifteen_machines_join_a_host_and_a_sixteenth_is_refused)
{
    nw_desc d = session_desc("crowd", 16);
    ASSERT_EQ(ns_host(&d, nullptr), 0);
    const net_addr host{0x7f000001u, ns_port(), 0};
    std::vector<std::unique_ptr<kit::udp_peer>> joiners;
    nw_join_req q{};
    q.app = NW_KX5_APP;
    q.instance = d.instance;
    q.compat = ns_compat();
    // The host itself is number 1, so nonces 1 to 15 get the numbers 2 to 16. The sixteenth
    // request finds no number left and is refused.
    for (uint64_t nonce = 1; nonce <= 16; nonce++) {
        // Every joiner keeps its own socket open to the end of the test, so each request comes
        // from a different port.
        joiners.push_back(std::make_unique<kit::udp_peer>());
        q.nonce = nonce;
        joiners.back()->send(host, join_req(q));
        const answer a = next_answer(*joiners.back(), nonce);
        if (nonce < 16) {
            EXPECT_EQ(a.peer, nonce + 1) << nonce;
        } else {
            EXPECT_EQ(a.type, NW_JOIN_REFUSE);
            EXPECT_EQ(a.code, DPERR_CANTADDPLAYER);
        }
    }
}

TEST_F(session_engine, player_ids_carry_the_owner_and_the_session_and_count_up_in_the_low_byte)
{
    kit::udp_peer host;
    const uint64_t session = 0x0000000000abcd00ull;
    nw_desc d = session_desc("ids", 2);
    ASSERT_EQ(ns_start(), 0);
    const net_addr at = host.addr();
    // Makes the engine peer 3 of the session without a join, with the plain socket standing as the
    // host's address.
    ns_test_member(&at, session, 3, &d);
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(ns_create_player("a", "A", nullptr, 0, 0, &a), 0);
    ASSERT_EQ(ns_create_player("b", "B", nullptr, 0, 0, &b), 0);
    // The id reads from the top as the digit 1, then bcd from bits 8 to 19 of the session number
    // 0xabcd00, then 03 for the owning peer and 01 for its first player. The second player differs
    // only in the last byte.
    EXPECT_EQ(a, 0x1bcd0301u);
    EXPECT_EQ(b, 0x1bcd0302u);
    // The description allows two players and both exist, so a third is refused.
    EXPECT_EQ(ns_create_player("c", nullptr, nullptr, 0, 0, &c), DPERR_CANTADDPLAYER);
    std::vector<uint8_t> big(513);
    EXPECT_EQ(ns_set_player_data(a, big.data(), 513, 0), DPERR_INVALIDPARAM);
    // The third byte of this id is 01, so the player belongs to peer 1; a machine may destroy only
    // its own players, and further down it may send only as one of them.
    EXPECT_EQ(ns_destroy_player(0x1bcd0101u), DPERR_INVALIDPLAYER);

    // To every player: one event for the other local player, none for the sender.
    const uint8_t msg[3] = {1, 2, 3};
    EXPECT_EQ(ns_send(a, 0, 1, msg, 3), 0);
    EXPECT_EQ(ns_send(0x1bcd0101u, 0, 1, msg, 3), DPERR_INVALIDPLAYER);
    EXPECT_EQ(ns_send(a, 0, 0, msg, 0), DPERR_INVALIDPARAM);
    EXPECT_EQ(ns_send(a, 0, 0, big.data(), 1025), DPERR_SENDTOOBIG);
    ASSERT_EQ(ns_queued(), 1);
    ns_event e;
    // The second argument decides whether the event is taken: 0 leaves it at the head of the
    // queue, 1 removes it.
    ASSERT_EQ(ns_recv(&e, 0), 0);
    EXPECT_EQ(ns_queued(), 1) << "peeking leaves the event";
    ASSERT_EQ(ns_recv(&e, 1), 0);
    EXPECT_EQ(e.kind, NS_EV_MESSAGE);
    EXPECT_EQ(e.from, a);
    EXPECT_EQ(e.to, b);
    EXPECT_EQ(e.guaranteed, 1);
    EXPECT_EQ(ns_recv(&e, 1), -1);
}

// Puts the engine into a session as peer 3, with a scripted link peer as the host, number 1. The
// engine already has one local player when a test body begins, so counts from players() start at
// 1.
struct member : session_engine {
    uint64_t session = 0x55aa00ull;
    nw_desc desc = session_desc("member", 8);
    // Has to be declared after the session number, because members are initialised in the order of
    // their declaration and this one reads it.
    kit::link_peer host{1, 3, session};
    uint32_t me = 0;
    member()
    {
        EXPECT_EQ(ns_start(), 0);
        const net_addr at = host.sock.addr();
        ns_test_member(&at, session, 3, &desc);
        EXPECT_EQ(ns_create_player("me", nullptr, nullptr, 0, 0, &me), 0);
    }
    int players()
    {
        ns_player_info info[NS_MAX_PLAYERS];
        return ns_players(info, NS_MAX_PLAYERS);
    }
};

// The LAN address stays zero here; a test that needs one sets it before delivering the message.
nw_msg peer_msg(uint8_t number, const net_addr& at)
{
    nw_msg m{};
    m.kind = NM_PEER;
    m.peer = number;
    m.pub = at;
    return m;
}

// The owner is passed beside the id, whose third byte the tests keep equal to it: 0x10000501 is
// player 1 of peer 5.
nw_msg player_msg(uint32_t id, uint8_t owner)
{
    nw_msg m{};
    m.kind = NM_PLAYER;
    m.player = id;
    m.owner = owner;
    snprintf(m.short_name, NW_NAME, "p%08x", id);
    return m;
}

TEST_F(member, a_hostile_member_cannot_speak_for_the_host_or_for_another_peer)
{
    kit::link_peer five(5, 3, session);
    // The introduction has to come first: only after the host has named peer 5 and its address
    // does the engine listen to that peer.
    host.deliver(peer_msg(5, five.sock.addr()));
    five.deliver(player_msg(0x10000501u, 5));
    ASSERT_EQ(players(), 2) << "peer 5 is known and its own player taken";
    ns_event e;
    // Taking the CREATED event leaves the queue empty, so the check of ns_queued in each row below
    // sees only what that row adds.
    ASSERT_EQ(ns_recv(&e, 1), 0);
    EXPECT_EQ(e.kind, NS_EV_CREATED);
    EXPECT_EQ(e.player, 0x10000501u);
    EXPECT_EQ(e.to, me);

    nw_msg session_change{};
    session_change.kind = NM_SESSION;
    session_change.desc = desc;
    session_change.desc.max_players = 2;
    nw_msg gone{};
    gone.kind = NM_PEER_GONE;
    gone.peer = 1;
    // The first three kinds are the host's to send, the fourth names a player of another peer, and
    // the last is peer 5's own player but sent without a guarantee.
    struct row {
        nw_msg msg;
        bool reliable;
        const char* line;
    } rows[] = {
        {peer_msg(6, five.sock.addr()), true, "peer 5: NM_PEER from a member"},
        {gone, true, "peer 5: NM_PEER_GONE from a member"},
        {session_change, true, "peer 5: NM_SESSION from a member"},
        {player_msg(0x10000401u, 4), true, "peer 5: player 10000401 of peer 4"},
        {player_msg(0x10000502u, 5), false, "peer 5: unreliable message of kind 4"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        testing::internal::CaptureStderr();
        // The log and the state are read right after this call with no wait between, so the checks
        // rely on the engine having handled the message by the time it returns.
        five.deliver(r.msg, r.reliable);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(r.line), std::string::npos) << err;
        // A refused message must leave everything as it was: two players, a maximum of 8 rather
        // than 2, no event, and peer 1 still the host.
        EXPECT_EQ(players(), 2);
        nw_desc got;
        ASSERT_EQ(ns_session_desc(&got), 0);
        EXPECT_EQ(got.max_players, 8u);
        EXPECT_EQ(ns_queued(), 0);
        uint8_t own = 0, host_number = 0;
        ns_test_numbers(nullptr, nullptr, &own, &host_number);
        EXPECT_EQ(host_number, 1);
    }
    // The host itself may still speak of peer 5's players.
    host.deliver(player_msg(0x10000401u, 4));
    EXPECT_EQ(players(), 2) << "another peer's player from the host only during the snapshot";
}

TEST_F(member, a_peer_the_host_introduces_hears_of_the_players_made_here_before)
{
    kit::link_peer five(5, 3, session);
    host.deliver(peer_msg(5, five.sock.addr()));
    bool told = false;
    // Up to 20 datagrams with 50 ms for each, about a second in all. Other traffic to the new peer
    // is passed over until a reliable NM_PLAYER message names the player that the fixture made
    // before peer 5 was known.
    for (int i = 0; i < 20 && !told; i++) {
        std::vector<uint8_t> d = five.sock.recv(50);
        nw_header h;
        nw_msg m;
        told = !d.empty() && nw_hdr_read(d.data(), int(d.size()), &h) == 0 && h.type == NW_REL_DATA &&
               nw_msg_read(d.data() + NW_HEADER, int(d.size()) - NW_HEADER, &m) == 0 && m.kind == NM_PLAYER &&
               m.player == me;
    }
    EXPECT_TRUE(told);
}

TEST_F(member, a_peer_heard_at_its_lan_address_is_still_heard_where_it_was_first)
{
    kit::link_peer five(5, 3, session);
    kit::udp_peer lan;
    nw_msg intro = peer_msg(5, five.sock.addr());
    intro.lan = lan.addr();
    host.deliver(intro);
    // Peer 5 speaks from its LAN address first: the engine moves to it.
    std::swap(five.sock.sock, lan.sock);
    // Only the sockets are exchanged, so the link goes on with its own sequence numbers while the
    // datagram leaves from the LAN port.
    five.deliver(player_msg(0x10000501u, 5));
    // Exchanged back, so that the next message of the same link leaves from the introduced port
    // again.
    std::swap(five.sock.sock, lan.sock);
    ASSERT_EQ(players(), 2);
    // It has not switched yet and still speaks from where it was introduced.
    testing::internal::CaptureStderr();
    five.deliver(player_msg(0x10000502u, 5));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(players(), 3) << err;
    EXPECT_EQ(err.find("not its address"), std::string::npos) << err;
}

// A peer that answered first where it was introduced ends its LAN probe 300 ms
// later; after that its LAN address is a stranger's.
TEST_F(member, once_its_lan_probe_is_over_a_peer_is_not_heard_at_its_lan_address)
{
    kit::link_peer five(5, 3, session);
    kit::udp_peer lan;
    nw_msg intro = peer_msg(5, five.sock.addr());
    intro.lan = lan.addr();
    host.deliver(intro);
    // This message from the introduced address is the peer's first answer, and it settles where
    // the engine hears it.
    five.deliver(player_msg(0x10000501u, 5));
    ASSERT_EQ(players(), 2);
    // Well beyond the 300 ms, to leave room for a busy machine. The wait is in real time, as this
    // test has no fake clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    testing::internal::CaptureStderr();
    std::swap(five.sock.sock, lan.sock);
    five.deliver(player_msg(0x10000502u, 5));
    std::swap(five.sock.sock, lan.sock);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(players(), 2) << err;
    EXPECT_NE(err.find("not its address"), std::string::npos) << err;
}

TEST_F(member, the_join_waits_ten_seconds_of_the_clock_for_a_host_that_never_answers)
{
    // The fixture has already made the engine a member, and a join has to start from outside a
    // session.
    ns_close();
    kit::fake_clock clock(1000);
    kit::udp_peer silent;
    nw_session_info info{};
    info.desc = session_desc("silent", 4);
    info.desc.instance.b[0] = 9;
    info.compat = ns_compat();
    const net_addr at = silent.addr();
    // Enters the session into the discovery list directly, so that ns_join can find an address for
    // the description without searching.
    nd_offer(&info, &at, "lan", clock.now());
    // Starts at 1, which is neither success nor one of the DPERR codes, so it means that the join
    // has not returned yet.
    std::atomic<int32_t> result{1};
    std::thread joiner([&] { result = ns_join(&info.desc, nullptr, nullptr); });
    // Receiving the first request also proves that the join has begun. If the clock were advanced
    // before that, the ten seconds would be counted from the later time.
    EXPECT_FALSE(silent.recv(2000).empty()) << "a JOIN_REQ at once";
    clock.advance(10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(result.load(), 1) << "not before the ten seconds are over";
    // At exactly 10000 ms the join still waits; the time-out comes only once more than that has
    // passed, at 10001.
    clock.advance(1);
    joiner.join();
    EXPECT_EQ(result.load(), DPERR_TIMEOUT);
    int state;
    ns_test_numbers(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, NS_IDLE);
}

TEST_F(member, a_full_link_never_refuses_the_game_its_peer_goes_and_the_lowest_number_hosts)
{
    // Gives the host a player to send to; its CREATED event is taken off the queue so that the
    // events checked later come first.
    host.deliver(player_msg(0x10000101u, 1));
    ns_event e;
    ASSERT_EQ(ns_recv(&e, 1), 0);
    // The host never acknowledges again: its queue overflows.
    const uint8_t msg[100] = {7};
    testing::internal::CaptureStderr();
    // The count exceeds what the window and the queue hold together by ten, so the overflow
    // happens inside the loop. Up to that point, and at the send that causes it, ns_send must
    // report success.
    for (int i = 0; i < NL_QUEUE_MAX + NL_WINDOW + 10; i++) {
        const int32_t r = ns_send(me, 0x10000101u, 1, msg, sizeof msg);
        // Once the link has broken, the network thread may take the peer and
        // its player away between two sends.
        if (i > NL_QUEUE_MAX + NL_WINDOW && r == DPERR_INVALIDPLAYER)
            break;
        ASSERT_EQ(r, 0) << i;
    }
    // Waits up to a second for the network thread to notice the broken link and queue its two
    // events.
    for (int i = 0; i < 100 && ns_queued() < 2; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("pellvane net: peer 1 its link broke\n"), std::string::npos) << err;
    EXPECT_NE(err.find("pellvane net: the host left; this machine hosts the session now\n"), std::string::npos);
    // The order matters to the game: the host's player goes first, and only then does this machine
    // learn that it is the host.
    const int kinds[] = {NS_EV_DESTROYED, NS_EV_HOST};
    for (int kind : kinds) {
        ASSERT_EQ(ns_recv(&e, 1), 0);
        EXPECT_EQ(e.kind, kind);
        EXPECT_EQ(e.to, me);
    }
    EXPECT_EQ(ns_is_host(), 1);
    EXPECT_EQ(ns_send(me, 0x10000101u, 1, msg, sizeof msg), DPERR_INVALIDPLAYER);
}

// With net_drop_stale on, an unreliable car state (first byte 34) whose
// sequence number (bytes 8 to 11) is not above the last one of its player is
// dropped; a guaranteed one, another kind and one of 11 bytes, too short for
// the number, pass. With it off everything passes.
TEST_F(member, with_drop_stale_a_late_unreliable_car_state_is_dropped)
{
    // The rows run in sequence against one last number. After 5 passes, 4 and a second 5 are
    // dropped. 0x106 after 6 has the same low byte, so it passes only if the higher bytes are
    // compared too, and 0x105 is then late although it is above 6.
    struct row {
        uint8_t kind;
        uint32_t seq;
        size_t len;
        bool reliable, passes;
    } rows[] = {{34, 5, 12, false, true},  {34, 4, 12, false, false}, {34, 5, 12, false, false},
                {34, 4, 12, true, true},   {17, 4, 12, false, true},  {34, 4, 11, false, true},
                {34, 6, 12, false, true},  {34, 0x106, 12, false, true}, {34, 0x105, 12, false, false}};
    for (int drop : {1, 0}) {
        ns_reset();
        env.set("KX5_NET_DROP_STALE", drop ? "1" : "0");
        // Comes after the change of the environment and before ns_start, so that the new engine
        // runs with this round's value.
        settings_reset();
        ASSERT_EQ(ns_start(), 0);
        kit::link_peer peer1{1, 3, session}; // a new link for the new engine
        const net_addr at = peer1.sock.addr();
        ns_test_member(&at, session, 3, &desc);
        ASSERT_EQ(ns_create_player("me", nullptr, nullptr, 0, 0, &me), 0);
        peer1.deliver(player_msg(0x10000101u, 1));
        ns_event e;
        // Removes the CREATED event of the player just delivered, as every row expects to start
        // with an empty queue.
        ASSERT_EQ(ns_recv(&e, 1), 0);
        for (const row& r : rows) {
            std::vector<uint8_t> data(r.len, 0);
            data[0] = r.kind;
            // Writes the number low byte first and stops at the end of the data: 0x106 becomes 06
            // 01 00 00, and the row of 11 bytes gets only three of the four.
            for (uint32_t k = 0; k < 4 && 8 + k < r.len; k++)
                data[8 + k] = uint8_t(r.seq >> (8 * k));
            nw_msg m{};
            m.kind = NM_GAME;
            m.from = 0x10000101u;
            m.len = int(data.size());
            m.data = data.data();
            peer1.deliver(m, r.reliable);
            SCOPED_TRACE(testing::Message() << "drop " << drop << " kind " << int(r.kind) << " seq " << r.seq
                                            << " length " << r.len << " reliable " << r.reliable);
            // Waits up to 200 ms, but only for a message that should arrive. For one that should
            // be dropped the queue is checked straight away.
            for (int i = 0; i < 20 && ns_queued() == 0 && (r.passes || !drop); i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(ns_queued(), r.passes || !drop ? 1 : 0);
            if (ns_queued()) {
                ASSERT_EQ(ns_recv(&e, 1), 0);
                EXPECT_EQ(e.kind, NS_EV_MESSAGE);
                EXPECT_EQ(e.data_len, r.len);
            }
        }
    }
}

// Counts only game messages, because the link also carries others, such as the announcement of the
// member's player. The user pointer must be an int.
void count_game(void* user, int, const uint8_t* msg, int len)
{
    nw_msg m;
    if (nw_msg_read(msg, len, &m) == 0 && m.kind == NM_GAME)
        ++*static_cast<int*>(user);
}

// The host link's way out: acknowledgements go from the host's own socket to the engine's address.
// The user pointer must be the link_peer itself.
void host_out(void* user, const uint8_t* dg, int len)
{
    kit::link_peer* p = static_cast<kit::link_peer*>(user);
    net_sock_send(p->sock.sock, &p->engine, dg, len);
}

// What the host loses while the member leaves: the first copy of every n-th
// guaranteed message (0: none), and everything for a while after the leaving
// starts.
struct losses {
    int every;
    int outage_ms;
};

struct member_leaving : member, testing::WithParamInterface<losses> {};

// ns_close runs in its own thread while the test's thread plays the host, receiving and
// acknowledging by hand so that it can choose what is lost. The goodbye may come only after all
// 200 messages.
TEST_P(member_leaving, keeps_resending_guaranteed_messages_while_the_peer_acknowledges_them)
{
    const losses lose = GetParam();
    // Without a player on the host, a message to everyone would have nobody on another machine to
    // go to.
    host.deliver(player_msg(0x10000101u, 1));
    enum { SENT = 200 };
    const uint8_t msg[40] = {7};
    for (int i = 0; i < SENT; i++)
        ASSERT_EQ(ns_send(me, 0, 1, msg, sizeof msg), 0);
    const auto start = std::chrono::steady_clock::now();
    // The call blocks until the messages are acknowledged or given up, so on the test's own thread
    // nobody would be left to acknowledge them.
    std::thread leave(ns_close);
    // Each loss waits out a retransmission time-out, far more than 300 ms in
    // all; in an outage nothing is acknowledged until the time-outs, doubled
    // at each resend, outlast it.
    std::vector<bool> seen(65536);
    int arrived = 0;
    bool bye = false;
    nl_out o{host_out, &host};
    const auto until = start + std::chrono::seconds(10);
    while (!bye && std::chrono::steady_clock::now() < until) {
        std::vector<uint8_t> d = host.sock.recv(5);
        nw_header h;
        // During an outage datagrams are still read from the socket but thrown away, and the link
        // is not ticked either, so both directions are silent.
        const bool out = std::chrono::steady_clock::now() < start + std::chrono::milliseconds(lose.outage_ms);
        if (!d.empty() && !out && nw_hdr_read(d.data(), int(d.size()), &h) == 0) {
            const bool first = h.type == NW_REL_DATA && !seen[h.seq];
            // Marked as seen even when this copy is about to be lost, so that the resent copy is
            // no longer a first one and gets through. The vector has one place for each 16-bit
            // sequence number.
            if (h.type == NW_REL_DATA)
                seen[h.seq] = true;
            // With every at 8, the first copies of 8, 16, 24 and so on never reach the link and
            // stay unacknowledged. A result of 1 from the link means the goodbye and ends the
            // loop.
            if (!(first && lose.every && h.seq % lose.every == 0))
                bye = nl_on_packet(&host.link, &h, d.data() + NW_HEADER, int(d.size()) - NW_HEADER, net_now_ms(),
                                   &o, nullptr, count_game, &arrived) == 1;
        }
        if (!out)
            nl_tick(&host.link, net_now_ms(), &o);
    }
    leave.join();
    EXPECT_TRUE(bye);
    EXPECT_EQ(arrived, SENT) << "every guaranteed message before the goodbye";
}

INSTANTIATE_TEST_SUITE_P(losses, member_leaving, testing::Values(losses{8, 0}, losses{0, 700}),
                         [](const testing::TestParamInfo<losses>& i) {
                             // Gives the two cases the names every_8th_first_copy and
                             // an_outage_of_700_ms, built only from characters that test names
                             // allow.
                             return i.param.every ? "every_" + std::to_string(i.param.every) + "th_first_copy"
                                                  : "an_outage_of_" + std::to_string(i.param.outage_ms) + "_ms";
                         });

// The next datagram of a type at u within ms of real time (the socket's own
// wait may follow a fake clock), its payload; empty when none.
std::vector<uint8_t> next_of(const kit::udp_peer& u, uint8_t type, int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // Datagrams of other types are read and thrown away on the way, so a caller waiting for
        // several types on one socket must ask for them in the order in which they arrive.
        std::vector<uint8_t> d = u.recv(0);
        if (d.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        nw_header h;
        if (!d.empty() && nw_hdr_read(d.data(), int(d.size()), &h) == 0 && h.type == type)
            return std::vector<uint8_t>(d.begin() + NW_HEADER, d.end());
    }
    return {};
}

// Adds an announce server to the fixture. As a member it exists before the constructor's body
// runs, so its address can go into the environment before the test starts the engine.
struct announce_join : session_engine {
    kit::announce_server server;
    announce_join() { env.set("KX5_NET_ANNOUNCE", server.text().c_str()); }
};

TEST_F(announce_join, the_joiner_knocks_where_it_was_introduced_and_prefers_a_lan_answer)
{
    enum answers { NONE, PUBLIC, BOTH };
    const struct {
        const char* what;
        bool intro;
        answers answer;
        bool lan_chosen;
    } rows[] = {
        {"no introduction, no answer: the listed public address", false, NONE, false},
        {"introduced, only the public address answers", true, PUBLIC, false},
        {"introduced, the LAN address answers within 300 ms", true, BOTH, true},
    };
    ASSERT_EQ(ns_start(), 0);
    const net_addr engine = {0x7f000001u, ns_port(), 0};
    // Raised for each row, so every join names a session of its own and cannot match an entry that
    // an earlier row left in the list.
    uint8_t instance_byte = 40;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        kit::fake_clock clock(1000);
        kit::udp_peer pub, lan;
        nw_session_info info{};
        info.desc.app = NW_KX5_APP;
        info.desc.instance.b[0] = ++instance_byte;
        info.desc.max_players = 4;
        info.compat = ns_compat();
        // The rows with an introduction list an address that is neither of the two sockets. A
        // knock at those sockets then shows that the engine took the addresses from the server's
        // introduction.
        const net_addr nowhere = {0x7f000001u, 9, 0}, none = {}, pub_at = pub.addr(), lan_at = lan.addr();
        if (r.intro)
            nd_offer_announced(&info, &nowhere, &none, "announce", clock.now());
        else
            nd_offer_announced(&info, &pub_at, &lan_at, "announce", clock.now());
        std::atomic<int32_t> result{1};
        std::thread joiner([&] { result = ns_join(&info.desc, nullptr, nullptr); });
        // The join's clock starts when it is under way.
        for (int state = NS_IDLE, i = 0; state != NS_JOINING && i < 200; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ns_test_numbers(&state, nullptr, nullptr, nullptr);
        }
        // Counted afresh in every row, because the server keeps the JOINs of the rows before; only
        // an increase shows that this join has asked.
        const size_t joins = server.received(NA_JOIN).size();
        if (r.intro) {
            // The JOIN goes out once a second until the server introduces the host.
            for (int i = 0; i < 30 && server.received(NA_JOIN).size() == joins; i++) {
                // Each step moves the fake clock by 100 ms and gives the engine's thread 30 ms of
                // real time to act on it. Thirty steps make three seconds, enough for several of
                // the JOINs.
                clock.advance(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            ASSERT_GT(server.received(NA_JOIN).size(), joins);
            server.send(engine, kit::announce_intro(1, info.desc.instance, pub.addr(), lan.addr()));
        } else {
            // 4.1 seconds of the fake clock pass without an introduction, after which the join has
            // to fall back on the listed addresses. Small steps let the engine act at the times in
            // between.
            for (int i = 0; i < 41; i++) {
                clock.advance(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        EXPECT_FALSE(next_of(pub, NW_PUNCH, 5000).empty()) << "a knock at the public address";
        EXPECT_FALSE(next_of(lan, NW_PUNCH, 5000).empty()) << "a knock at the LAN address";
        uint8_t answer[4];
        nw_u32_write(answer, 4, 1);
        // Answers a knock from the given socket; the sender's address is how the engine can tell
        // the public answer from the LAN one.
        auto reply = [&](const kit::udp_peer& from) {
            std::vector<uint8_t> d(NW_HEADER + 4);
            nw_header h = {NW_PUNCH, 0, 0, 0, 0, 0, 0};
            nw_hdr_write(d.data(), &h);
            memcpy(&d[NW_HEADER], answer, 4);
            from.send(engine, d);
        };
        if (r.answer != NONE) {
            // The public address answers first, and the LAN answer follows 100 ms later on the
            // fake clock. That is inside the 300 ms, so the later answer must still win.
            reply(pub);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            clock.advance(100);
        }
        if (r.answer == BOTH)
            reply(lan);
        // Six more seconds of the fake clock, so that the waits for an answer run out in every
        // row, including the one where nobody answers.
        for (int i = 0; i < 60; i++) {
            clock.advance(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const kit::udp_peer& target = r.lan_chosen ? lan : pub;
        const kit::udp_peer& other = r.lan_chosen ? pub : lan;
        std::vector<uint8_t> req = next_of(target, NW_JOIN_REQ, 5000);
        ASSERT_FALSE(req.empty());
        // The request must go to one address only, so the socket that was not chosen is watched
        // for a short while too.
        EXPECT_TRUE(next_of(other, NW_JOIN_REQ, 100).empty());
        nw_join_req q;
        ASSERT_EQ(nw_join_req_read(req.data(), int(req.size()), &q), 0);
        uint8_t refuse[16];
        // The refusal carries the nonce read from the request, which ties it to this join. Its
        // code differs from a time-out, so the result shows that the answer from the chosen
        // address was heard.
        const int n = nw_join_refuse_write(refuse, sizeof refuse, q.nonce, DPERR_INVALIDPASSWORD);
        std::vector<uint8_t> d(NW_HEADER + size_t(n));
        nw_header h = {NW_JOIN_REFUSE, 0, 0, 0, 0, 0, 0};
        nw_hdr_write(d.data(), &h);
        memcpy(&d[NW_HEADER], refuse, size_t(n));
        target.send(engine, d);
        // The thread has to end before the row does, since it refers to the description, the
        // result and the fake clock of this row.
        joiner.join();
        EXPECT_EQ(result.load(), DPERR_INVALIDPASSWORD);
    }
}

} // namespace
} // namespace net_session_test
