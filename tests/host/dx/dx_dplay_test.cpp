/*
 * Tests the host's DirectPlay objects by loading a small game image, calling its import slot to
 * create an object, and then calling methods by table offset. The dplay fixture resets the network
 * state around each test and offers helpers for objects and session descriptions. The first tests
 * cover creation, shared lifetime, hosting, session listing and a join that times out. The
 * dplay_member fixture goes further and places the engine in a session whose host is a scripted
 * peer, so that message layouts, size limits and queue order can be checked byte for byte.
 */
#include "host/dx/dx_com.h"
#include "host/net/net_disc.h"
#include "host/net/net_session.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_handles.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/net.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <string>
#include <vector>

void rt_bind_host_dx_com();
void rt_bind_host_net_dplay();

namespace dx_dplay_test {
namespace {

// SetUp lists the two imports from ENUMERATE_SLOT on, ordinal 2 and then ordinal 1. The slots are
// 4 bytes apart, so their order here and in that list must agree.
constexpr uint32_t ENUMERATE_SLOT = 0xc907d4, CREATE_SLOT = 0xc907d8;
constexpr uint32_t ENUM_CB = 0x500000; // a guest address the tests bind their callbacks to
constexpr uint32_t DPERR_BUFFERTOOSMALL = 0x8877001E, DPERR_INVALIDFLAGS = 0x88770078;
// Byte offsets into a method table of 4-byte entries, so RELEASE at 0x08 is the third method.
enum : int {
    QI = 0x00, RELEASE = 0x08, CLOSE = 0x10, ENUM_SESSIONS = 0x34, GET_CAPS = 0x38, GET_SESSION_DESC = 0x58,
    INITIALIZE = 0x5c, OPEN = 0x60, SEND_CHAT = 0xa0, CREATE_PLAYER = 0x18, GET_MESSAGE_COUNT = 0x44,
    GET_PLAYER_NAME = 0x54, RECEIVE = 0x64, SEND = 0x68,
};
constexpr uint32_t DPERR_NOMESSAGES = 0x887700BE, DPRECEIVE_PEEK = 8;
const uint8_t SP_TCPIP[16] = {0xe0, 0x5e, 0xe9, 0x36, 0x77, 0x85, 0xcf, 0x11,
                              0x96, 0x0c, 0x00, 0x80, 0xc7, 0x53, 0x4e, 0x82};

// What one call of the session callback was told. On the closing timed-out call there is no
// description, and everything but the flag stays zero or empty.
struct offered {
    uint32_t desc_flags, max, cur, timeout_flag;
    std::string name;
};
std::vector<offered> calls;
// The callback's answer: 1 keeps the enumeration going, 0 stops it.
uint32_t cb_answer = 1;

// Copies the fields out during the call, so the tests do not depend on the description staying
// valid afterwards. Flags are at offset 4, player limit at 40, current players at 44 and the name
// pointer at 48.
uint64_t record_session(const uint32_t* w, int n)
{
    uint32_t sd = rt_arg(w, n, 0);
    offered o{0, 0, 0, rt_arg(w, n, 2), ""};
    if (sd) {
        o.desc_flags = g_rd32(sd + 4);
        o.max = g_rd32(sd + 40);
        o.cur = g_rd32(sd + 44);
        o.name = g_str(g_rd32(sd + 48), 128);
    }
    calls.push_back(o);
    return cb_answer;
}

struct dplay : kit::guest_process {
    kit::guest_scratch scratch{0x200000};
    uint32_t guid = 0;

    void SetUp() override
    {
        kit::reset_net();
        env.set("KX5_NET_PORT", std::to_string(kit::port_range(10)).c_str());
        env.set("KX5_NET_LAN", "0");
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("DPLAYX.dll", ENUMERATE_SLOT, {{"", 2}, {"", 1}});
        // A fatal failure inside load() would return from load() alone; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(load(pe));
        // Doing this now keeps the notice out of the error output that a later test captures and
        // compares exactly.
        settings_int("debug.dx_log", 0); // the first read writes the settings file, and says so
        bind({rt_bind_host_dx_com, rt_bind_host_net_dplay});
        rt_bind(ENUM_CB, record_session, "test session callback");
        guid = scratch.bytes(SP_TCPIP, 16);
        calls.clear();
        cb_answer = 1;
    }
    void TearDown() override
    {
        dx_com_reset();
        kit::reset_net();
    }
    uint32_t create(uint32_t guid_at, uint32_t unk, uint32_t* result)
    {
        uint32_t out = scratch.alloc(4);
        // The output word starts out non-zero, so a refused creation passes its test only if the
        // host clears it.
        g_wr32(out, 0xdeadbeef);
        const uint32_t words[3] = {guid_at, out, unk};
        *result = uint32_t(rt_call(CREATE_SLOT, words, 3));
        return g_rd32(out);
    }
    uint32_t call(uint32_t obj, int offset, std::initializer_list<uint32_t> args = {})
    {
        return kit::com_call(obj, offset, args);
    }
    // Asks for an interface by the first word of its identifier. The value 0xffffffff is a signal
    // to pass a null identifier pointer instead.
    uint32_t query(uint32_t obj, uint32_t iid_word, uint32_t* result = nullptr)
    {
        uint32_t iid = scratch.alloc(16), out = scratch.alloc(4);
        g_wr32(iid, iid_word);
        uint32_t r = call(obj, QI, {iid_word == 0xffffffff ? 0 : iid, out});
        if (result)
            *result = r;
        return g_rd32(out);
    }
    // Gives an IDirectPlay3A object holding the sole reference: the first interface is released as
    // soon as it has handed over the other.
    uint32_t dp3()
    {
        uint32_t r;
        uint32_t dp = create(guid, 0, &r);
        uint32_t three = query(dp, 0x133EFE41);
        call(dp, RELEASE);
        return three;
    }
    // Fills an 80-byte session description in guest memory: its size, the flags, the game's
    // application identifier at 24, the player limit at 40 and the name pointer at 48.
    uint32_t session_desc(const char* name, uint32_t max, uint32_t flags)
    {
        uint32_t sd = scratch.alloc(80);
        g_wr32(sd, 80);
        g_wr32(sd + 4, flags);
        g_write(sd + 24, NW_KX5_APP.b, 16);
        g_wr32(sd + 40, max);
        g_wr32(sd + 48, scratch.str(name));
        return sd;
    }
};

TEST_F(dplay, create_answers_only_for_the_tcpip_provider_and_without_aggregation)
{
    const uint32_t other = scratch.alloc(16);
    // The rows are a null provider, a different provider, the right provider with an outer object,
    // and the accepted case. Each refusal must also leave a zero output word.
    const struct {
        uint32_t guid_at, unk, result;
        bool made;
    } rows[] = {
        {0, 0, uint32_t(DPERR_UNAVAILABLE), false},
        {other, 0, uint32_t(DPERR_UNAVAILABLE), false},
        {guid, 0x1234, 0x80040110, false},
        {guid, 0, 0, true},
    };
    for (const auto& r : rows) {
        uint32_t result;
        uint32_t obj = create(r.guid_at, r.unk, &result);
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(obj != 0, r.made);
    }
}

TEST_F(dplay, both_interfaces_share_one_state_until_the_last_goes)
{
    uint32_t r;
    const uint32_t dp = create(guid, 0, &r);
    const uint32_t three = query(dp, 0x133EFE41);
    ASSERT_NE(three, 0u);
    EXPECT_EQ(query(dp, 0x9D460580), three) << "IDirectPlay2A is the same object";
    EXPECT_EQ(query(three, 0x5454E9A0), dp);
    EXPECT_EQ(query(three, 0xffffffff), three) << "a null identifier gives the object itself";
    EXPECT_EQ(query(dp, 0x12345678, &r), 0u);
    EXPECT_EQ(r, DX_E_NOINTERFACE);
    // Counts: dp 2 (made, asked for by three), three 3 (asked for twice, null riid).
    for (int i = 0; i < 2; i++)
        call(dp, RELEASE);
    // Both references to the first interface are gone, so its object must be dead while the other
    // interface carries on.
    EXPECT_EQ(dx_obj_get(dp, nullptr), nullptr);
    nw_desc d{};
    const uint32_t sd = session_desc("kept", 4, 0);
    EXPECT_EQ(call(three, OPEN, {sd, 2}), 0u) << "the state lives on in IDirectPlay3A";
    EXPECT_EQ(ns_session_desc(&d), 0);
    // These two releases take the count from 3 to 1, so the session must still be open when it is
    // checked next.
    for (int i = 0; i < 2; i++)
        call(three, RELEASE);
    EXPECT_EQ(ns_session_desc(&d), 0);
    call(three, RELEASE);
    EXPECT_EQ(ns_session_desc(&d), -1) << "the last release closes the open session";
    // This method gives the same answer even after the object's last release.
    EXPECT_EQ(call(three, INITIALIZE), uint32_t(DPERR_ALREADYINITIALIZED));
}

TEST_F(dplay, a_hosted_session_is_described_after_the_size_is_asked)
{
    const uint32_t three = dp3();
    // With neither the join nor the create bit set, the call is refused.
    EXPECT_EQ(call(three, OPEN, {session_desc("x", 4, 0), 0}), DPERR_INVALIDFLAGS);
    const uint32_t size = scratch.alloc(4);
    EXPECT_EQ(call(three, GET_SESSION_DESC, {0, size}), uint32_t(DPERR_NOCONNECTION));
    ASSERT_EQ(call(three, OPEN, {session_desc("Arena night", 20, 0), 3}), 0u) << "both bits host";
    EXPECT_EQ(call(three, GET_SESSION_DESC, {0, size}), DPERR_BUFFERTOOSMALL);
    // The 80-byte description, the 11 characters of the name and its terminator make 92 bytes.
    EXPECT_EQ(g_rd32(size), 81u + 11u);
    const uint32_t buf = scratch.alloc(92);
    ASSERT_EQ(call(three, GET_SESSION_DESC, {buf, size}), 0u);
    EXPECT_EQ(g_rd32(buf), 80u);
    // The session was opened for 20 players, and the limit reported is 16.
    EXPECT_EQ(g_rd32(buf + 40), 16u);
    // The name is stored directly behind the description, and the pointer is an address inside the
    // caller's own buffer.
    EXPECT_EQ(g_rd32(buf + 48), buf + 80);
    EXPECT_EQ(g_str(buf + 80, 128), "Arena night");
    const uint32_t caps = scratch.alloc(40);
    EXPECT_EQ(call(three, GET_CAPS, {caps, 0}), uint32_t(DPERR_INVALIDPARAM)) << "dwSize unset";
    g_wr32(caps, 40);
    EXPECT_EQ(call(three, GET_CAPS, {caps, 0}), 0u);
    EXPECT_EQ(g_rd32(caps + 8), 1024u);
    EXPECT_EQ(call(three, CLOSE), 0u);
    EXPECT_EQ(ns_in_session(), 0);
}

TEST_F(dplay, enum_sessions_offers_open_sessions_then_times_out_unless_stopped)
{
    const uint32_t three = dp3();
    ASSERT_EQ(ns_start(), 0);
    const struct {
        const char* name;
        // One session with room, one whose players have reached the limit, and one with flag 1
        // set. Without enumeration flags only the first is offered; flag 2 brings in all three.
        uint32_t flags, max, cur;
    } listed[] = {{"open", 0, 4, 1}, {"full", 0, 2, 2}, {"closed", 1, 4, 1}};
    const struct {
        int sessions;       // how many of the listed are heard
        uint32_t enum_flags;
        uint32_t answer;
        std::vector<std::string> names; // "" for the timed-out call
    } rows[] = {
        {0, 0, 1, {""}},
        {3, 0, 1, {"open", ""}},
        {3, 2, 1, {"open", "full", "closed", ""}},
        {3, 2, 0, {"open"}},
    };
    for (const auto& r : rows) {
        // Forgets the sessions offered for the previous row, which would otherwise be listed
        // again.
        nd_reset();
        for (int i = 0; i < r.sessions; i++) {
            nw_session_info info{};
            // Each offer gets its own instance identifier and, below, its own port, so the three
            // stand as separate sessions.
            info.desc.instance.b[0] = uint8_t(i + 1);
            info.desc.app = NW_KX5_APP;
            snprintf(info.desc.name, NW_NAME, "%s", listed[i].name);
            info.desc.flags = listed[i].flags;
            info.desc.max_players = listed[i].max;
            info.desc.cur_players = listed[i].cur;
            const net_addr at = {0x7f000001u, uint16_t(1000 + i), 0};
            nd_offer(&info, &at, "lan", net_now_ms());
        }
        calls.clear();
        cb_answer = r.answer;
        EXPECT_EQ(call(three, ENUM_SESSIONS, {session_desc("", 0, 0), 250, ENUM_CB, 0, r.enum_flags}), 0u);
        std::vector<std::string> names;
        for (const offered& o : calls)
            names.push_back(o.timeout_flag ? "" : o.name);
        EXPECT_EQ(names, r.names);
    }
}

TEST_F(dplay, a_join_gives_the_guest_lock_up_while_it_waits)
{
    start_up(); // this thread holds the guest lock
    const uint32_t three = dp3();
    kit::fake_clock clock(1000);
    // A socket that receives but does not answer, so the join can end only by timing out.
    kit::udp_peer silent;
    nw_session_info info{};
    info.desc.app = NW_KX5_APP;
    info.desc.instance.b[0] = 0x5a;
    info.desc.max_players = 4;
    info.compat = ns_compat();
    const net_addr at = silent.addr();
    nd_offer(&info, &at, "lan", clock.now());
    const uint32_t sd = session_desc("", 0, 0);
    // The instance identifier at offset 8 tells the join which of the known sessions is meant.
    g_write(sd + 8, info.desc.instance.b, 16);
    std::atomic<bool> ran{false};
    // The fake clock moves only once this thread has had the guest lock. If the join kept the lock
    // while waiting, no time would pass and the timeout could not come.
    std::thread other([&] {
        w32_lock(); // only while the join waits outside the lock
        ran = true;
        w32_unlock();
        // Up to 300 steps of 100 ms give the join 30 seconds of fake time in about 1.5 real
        // seconds. The loop ends early if a session is entered.
        for (int i = 0; i < 300 && ns_in_session() == 0; i++) {
            clock.advance(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(call(three, OPEN, {sd, 1}), uint32_t(DPERR_TIMEOUT));
    // The thread uses this function's clock and flag by reference, so it has to finish before they
    // are read and destroyed.
    other.join();
    EXPECT_TRUE(ran.load());
}

TEST_F(dplay, an_unsupported_method_says_so_once)
{
    const uint32_t three = dp3();
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(three, SEND_CHAT, {0, 0, 0, 0}), DX_E_NOTIMPL);
    EXPECT_EQ(call(three, SEND_CHAT, {0, 0, 0, 0}), DX_E_NOTIMPL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx5 host: IDirectPlay3A::SendChatMessage: not supported (DPERR_UNSUPPORTED)\n");
}

std::vector<uint8_t> bytes_at(uint32_t a, size_t n)
{
    std::string s = kit::guest_bytes(a, n);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A member of a session whose host (peer 1) is played by the test.
struct dplay_member : dplay {
    // Given both to the scripted host and to the engine, so that the two agree on the session they
    // share.
    const uint64_t session = 0x77aa00ull;
    std::unique_ptr<kit::link_peer> host;
    uint32_t three = 0, me = 0;
    uint32_t from = 0, to = 0, size = 0, buf = 0;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(dplay::SetUp());
        ASSERT_EQ(ns_start(), 0);
        host = std::make_unique<kit::link_peer>(1, 3, session);
        nw_desc d{};
        d.app = NW_KX5_APP;
        d.max_players = 8;
        const net_addr at = host->sock.addr();
        // Puts the engine straight into the session as a member, without going through a join. It
        // must come before the player is created below.
        ns_test_member(&at, session, 3, &d);
        three = dp3();
        const uint32_t id = scratch.alloc(4), name = scratch.alloc(16);
        // The short name's pointer sits at offset 8 of the 16-byte name structure.
        g_wr32(name + 8, scratch.str("me"));
        ASSERT_EQ(call(three, CREATE_PLAYER, {id, name, 0, 0, 0, 0}), 0u);
        me = g_rd32(id);
        from = scratch.alloc(4);
        to = scratch.alloc(4);
        size = scratch.alloc(4);
        buf = scratch.alloc(1024);
    }
    void TearDown() override
    {
        // The scripted host goes away before the base class resets the network.
        host.reset();
        dplay::TearDown();
    }
    // Receives into buf; the result, the size in *size.
    uint32_t receive(uint32_t flags = 0, uint32_t room = 1024)
    {
        // The size word has to be written again for each call, because RECEIVE replaces the room
        // offered with the message's size.
        g_wr32(size, room);
        return call(three, RECEIVE, {from, to, flags, buf, size});
    }
    // Reads as many bytes as the last receive() reported, so it is meaningful only after a call
    // that succeeded.
    std::vector<uint8_t> received() { return bytes_at(buf, g_rd32(size)); }
};

// Lays out words in little-endian order as the guest sees them, so 0x101 becomes the bytes 1, 1,
// 0, 0.
std::vector<uint8_t> words(std::initializer_list<uint32_t> ws)
{
    std::vector<uint8_t> out;
    for (uint32_t w : ws)
        for (int i = 0; i < 4; i++)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

// Appends a string and its terminator. Taking the vector by value lets calls be chained, as with
// the short and long names after a message's fixed part.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::string& s)
{
    a.insert(a.end(), s.begin(), s.end());
    a.push_back(0);
    return a;
}

TEST_F(dplay_member, the_four_system_messages_as_the_game_reads_them)
{
    const uint32_t them = 0x10000101u;
    nw_msg player{};
    player.kind = NM_PLAYER;
    player.player = them;
    player.owner = 1;
    snprintf(player.short_name, NW_NAME, "Ann");
    snprintf(player.long_name, NW_NAME, "Ann B");
    host->deliver(player);
    nw_msg data{};
    data.kind = NM_PLAYER_DATA;
    data.player = them;
    data.len = 0;
    host->deliver(data);
    host->bye(); // the host leaves: its player goes, and this machine hosts
    // Delivery happens on the network side, so the test polls for up to a second until all four
    // events are queued.
    for (int i = 0; i < 100 && ns_queued() < 4; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The pointers are addresses inside the receive buffer. The first message has 12 words, so its
    // short name starts at buf + 48, and the 4 bytes of "Ann" with its terminator put the long
    // name at buf + 52. The third has 13 words, which moves both on by 4.
    const std::vector<uint8_t> expected[] = {
        words({3, 1, them, 2, 0, 0, 16, 0, buf + 48, buf + 52, 0, 0}) + "Ann" + "Ann B",
        words({0x102, 1, them, buf + 20, 0}),
        words({5, 1, them, 0, 0, 0, 0, 16, 0, buf + 52, buf + 56, 0, 0}) + "Ann" + "Ann B",
        words({0x101}),
    };
    for (const auto& e : expected) {
        ASSERT_EQ(receive(), 0u);
        EXPECT_EQ(received(), e);
        EXPECT_EQ(g_rd32(from), 0u) << "from the system";
        EXPECT_EQ(g_rd32(to), me);
    }
    EXPECT_EQ(receive(), DPERR_NOMESSAGES);
}

TEST_F(dplay_member, receive_tells_the_size_then_peeks_then_takes_a_message_of_1024_bytes)
{
    uint32_t other;
    {
        const uint32_t id = scratch.alloc(4);
        ASSERT_EQ(call(three, CREATE_PLAYER, {id, 0, 0, 0, 0, 0}), 0u);
        other = g_rd32(id);
    }
    // One byte over the limit, so that the refused send of 1025 bytes still has real memory behind
    // it.
    const uint32_t big = scratch.alloc(1025);
    for (uint32_t i = 0; i < 1025; i++)
        g_wr8(big + i, uint8_t(i * 7));
    EXPECT_EQ(call(three, SEND, {me, other, 1, big, 1025}), uint32_t(DPERR_SENDTOOBIG));
    EXPECT_EQ(call(three, SEND, {me, other, 1, big, 0}), uint32_t(DPERR_INVALIDPARAM));
    ASSERT_EQ(call(three, SEND, {me, other, 1, big, 1024}), 0u);
    // A buffer one byte short must leave the message in the queue and report the 1024 bytes it
    // needs.
    EXPECT_EQ(receive(0, 1023), DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(g_rd32(size), 1024u);
    ASSERT_EQ(receive(DPRECEIVE_PEEK), 0u);
    const uint32_t count = scratch.alloc(4);
    ASSERT_EQ(call(three, GET_MESSAGE_COUNT, {0, count}), 0u);
    // Still one message: neither the failed receive nor the peek took it out.
    EXPECT_EQ(g_rd32(count), 1u);
    ASSERT_EQ(receive(), 0u);
    EXPECT_EQ(received(), bytes_at(big, 1024));
    EXPECT_EQ(g_rd32(from), me);
    EXPECT_EQ(g_rd32(to), other);
    ASSERT_EQ(call(three, GET_MESSAGE_COUNT, {0, count}), 0u);
    EXPECT_EQ(g_rd32(count), 0u);
    // A player with empty names needs the DPNAME and two terminators.
    EXPECT_EQ(call(three, GET_PLAYER_NAME, {other, 0, size}), DPERR_BUFFERTOOSMALL);
    // The 16-byte name structure plus one terminator for each of the two empty names.
    EXPECT_EQ(g_rd32(size), 18u);
}

// The engine never makes an event whose guest form passes 1024 bytes; one
// that did would be dropped whole, and the next one read.
TEST_F(dplay_member, receive_drops_an_event_over_1024_bytes)
{
    // Static storage starts out zeroed, so both names are empty and the fields not set here are 0.
    static ns_event big, next;
    big.kind = NS_EV_CREATED;
    big.player = 0x10000101u;
    // This comes to 975, and 48 + 2 + 975 is 1025, one byte too many.
    big.data_len = 1024 - 48 - 2 + 1; // the names' two terminators make it 1025
    ns_test_queue(&big);
    next.kind = NS_EV_HOST;
    ns_test_queue(&next);
    // The call that drops the oversized event reports no message, although another is waiting. The
    // next call delivers that one.
    EXPECT_EQ(receive(), DPERR_NOMESSAGES);
    EXPECT_EQ(ns_queued(), 1);
    ASSERT_EQ(receive(), 0u);
    EXPECT_EQ(received(), words({0x101}));
    big.data_len = 1024 - 48 - 2;
    ns_test_queue(&big);
    ASSERT_EQ(receive(), 0u) << "1024 bytes still fit";
    EXPECT_EQ(g_rd32(size), 1024u);
}

} // namespace
} // namespace dx_dplay_test
