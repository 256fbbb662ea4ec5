/*
 * Checks the wire format from both sides: records are written, measured, read back and compared,
 * and then hand-damaged bytes are given to the decoders. Small builders make valid records, and
 * encode() turns a writer's output into a vector whose size is the length written, with an empty
 * vector standing for a refusal. The last test is a table that pairs each byte string with a
 * decoder and the return code it must give. Several of its rows patch bytes at fixed offsets, so a
 * change to the layout means changing those offsets as well.
 */
#include "host/net/net_wire.h"

#include "kit/net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace net_wire_test {
namespace {

using bytes = std::vector<uint8_t>;

// Sixteen consecutive values from seed, so that guids made from different seeds differ in every
// byte and a swapped pair shows up in a comparison.
nw_guid guid(uint8_t seed)
{
    nw_guid g;
    for (int i = 0; i < 16; i++)
        g.b[i] = uint8_t(seed + i);
    return g;
}

nw_desc sample_desc()
{
    // Zeroed first because callers compare whole structs with memcmp: user[2] and the tail of the
    // name must be known bytes.
    nw_desc d{};
    d.instance = guid(0x10);
    d.app = guid(0x40);
    d.flags = 0x400;
    d.max_players = 8;
    d.cur_players = 3;
    d.user[0] = 1;
    d.user[1] = 0xdeadbeef;
    d.user[3] = 7;
    strcpy(d.name, "Arena night");
    d.password = 1;
    return d;
}

nw_session_info sample_info(int players)
{
    nw_session_info info{};
    info.desc = sample_desc();
    info.compat = 5;
    info.count = players;
    for (int i = 0; i < players; i++) {
        // The modulo keeps the writes inside the array when more players are asked for than it
        // holds, while count keeps the full number. A call with 20 therefore gives the writer a
        // count that it has to cap.
        info.players[i % NW_MAX_PLAYERS].id = uint32_t(100 + i);
        snprintf(info.players[i % NW_MAX_PLAYERS].short_name, NW_NAME, "p%d", i);
        snprintf(info.players[i % NW_MAX_PLAYERS].long_name, NW_NAME, "Player number %d", i);
    }
    return info;
}

template <typename F>
bytes encode(F write, int cap = 2048)
{
    // The 0xcc fill makes a byte that the writer claims but never sets stand out from an expected
    // zero. A return of zero or less gives an empty vector, which is why tests look for size 0
    // when a writer must refuse.
    bytes b(size_t(cap), 0xcc);
    int n = write(b.data(), cap);
    b.resize(size_t(n > 0 ? n : 0));
    return b;
}

bytes header(uint8_t type, uint8_t from, uint8_t to, uint64_t session, int payload = 0)
{
    // The sequence, acknowledgement and its bits are fixed at arbitrary values; tests vary the
    // type, peers, session and length.
    nw_header h = {type, from, to, session, 7, 9, 0x80000001u};
    bytes b(size_t(NW_HEADER + payload), 0);
    nw_hdr_write(b.data(), &h);
    return b;
}

bytes msg(const nw_msg& m)
{
    return encode([&](uint8_t* p, int cap) { return nw_msg_write(p, cap, &m); });
}

nw_msg game_msg(uint32_t from, uint32_t to, int len)
{
    // Static, so that m.data stays valid after the return, and longer than 1025 bytes, so that the
    // oversize test never points past its end.
    static const uint8_t data[1100] = {1, 2, 3};
    nw_msg m{};
    m.kind = NM_GAME;
    m.from = from;
    m.to = to;
    m.len = len;
    m.data = data;
    return m;
}

nw_msg peer_msg(uint32_t lan_ip, uint16_t lan_port)
{
    nw_msg m{};
    m.kind = NM_PEER;
    m.peer = 4;
    m.pub = {0x0a000001u, 27420, 0};
    m.lan = {lan_ip, lan_port, 0};
    return m;
}

// A player message (kind 4 or 6) carrying len bytes of data.
nw_msg player_msg(uint8_t kind, int len)
{
    // As long as the largest length that the tests ask for, 513, which is one over the limit.
    static const uint8_t data[513] = {};
    nw_msg m{};
    m.kind = kind;
    m.player = 42;
    m.owner = 3;
    strcpy(m.short_name, "ace");
    m.len = len;
    m.data = data;
    return m;
}

// The header's every byte: magic, version 2, type, peers, then the session,
// sequence, acknowledgement and its bits, little-endian.
TEST(net_wire, the_header_lies_byte_for_byte)
{
    const nw_header h = {18, 3, 4, 0x1122334455667788ull, 0x0102, 0x0304, 0x05060708};
    bytes b(24, 0xee);
    nw_hdr_write(b.data(), &h);
    EXPECT_EQ(b, (bytes{'P', 'V', 'N', 'P', 2, 18, 3, 4, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x02, 0x01,
                        0x04, 0x03, 0x08, 0x07, 0x06, 0x05}));
    nw_header back{};
    EXPECT_EQ(nw_hdr_read(b.data(), int(b.size()), &back), 0);
    EXPECT_EQ(back.session, h.session);
}

TEST(net_wire, every_record_round_trips)
{
    nw_header h = {NW_PING, 3, 250, 0x1122334455667788ull, 65535, 12, 0xa5a5a5a5u};
    uint8_t dg[NW_HEADER];
    nw_hdr_write(dg, &h);
    nw_header back{};
    ASSERT_EQ(nw_hdr_read(dg, NW_HEADER, &back), 0);
    EXPECT_EQ(memcmp(&back.session, &h.session, 8), 0);
    EXPECT_EQ(back.type, h.type);
    EXPECT_EQ(back.seq, h.seq);
    EXPECT_EQ(back.ack, h.ack);
    EXPECT_EQ(back.sack, h.sack);

    nw_guid app = guid(3), app_back{};
    uint32_t compat = 0;
    bytes req = encode([&](uint8_t* p, int cap) { return nw_enum_req_write(p, cap, &app, 6); });
    ASSERT_EQ(req.size(), 320u);
    ASSERT_EQ(nw_enum_req_read(req.data(), 320, &app_back, &compat), 0);
    EXPECT_EQ(memcmp(&app, &app_back, 16), 0);
    EXPECT_EQ(compat, 6u);

    nw_session_info info = sample_info(3), info_back{};
    bytes resp = encode([&](uint8_t* p, int cap) { return nw_session_info_write(p, cap, &info); });
    ASSERT_EQ(nw_session_info_read(resp.data(), int(resp.size()), &info_back), 0);
    // Whole structs are compared, so the reader must also leave the unused player entries and the
    // bytes after each string at zero.
    EXPECT_EQ(memcmp(&info, &info_back, sizeof info), 0);

    nw_join_req jr{};
    jr.nonce = 0x0102030405060708ull;
    jr.app = guid(1);
    jr.instance = guid(2);
    jr.compat = 3;
    strcpy(jr.password, "secret");
    jr.lan_ip = 0xc0a80005u;
    jr.lan_port = 27421;
    nw_join_req jr_back{};
    bytes jrb = encode([&](uint8_t* p, int cap) { return nw_join_req_write(p, cap, &jr); });
    // Only the password varies in size: "secret" adds six bytes to the fixed 51.
    EXPECT_EQ(jrb.size(), 51u + 6u);
    ASSERT_EQ(nw_join_req_read(jrb.data(), int(jrb.size()), &jr_back), 0);
    EXPECT_EQ(memcmp(&jr, &jr_back, sizeof jr), 0);

    nw_join_accept ja{};
    ja.nonce = 9;
    ja.session = 10;
    ja.peer = 2;
    ja.host_peer = 1;
    ja.next_peer = 255;
    ja.desc = sample_desc();
    nw_join_accept ja_back{};
    bytes jab = encode([&](uint8_t* p, int cap) { return nw_join_accept_write(p, cap, &ja); });
    // Two 8-byte numbers and three peer bytes make 19, and a description without its name takes
    // 62, which gives 81. The same 62 plus a kind byte is the 63 of NM_SESSION in the next test.
    EXPECT_EQ(jab.size(), 81u + strlen(ja.desc.name));
    ASSERT_EQ(nw_join_accept_read(jab.data(), int(jab.size()), &ja_back), 0);
    EXPECT_EQ(memcmp(&ja, &ja_back, sizeof ja), 0);

    uint64_t nonce = 0;
    int32_t code = 0;
    bytes jf = encode([&](uint8_t* p, int cap) { return nw_join_refuse_write(p, cap, 77, -5); });
    ASSERT_EQ(nw_join_refuse_read(jf.data(), int(jf.size()), &nonce, &code), 0);
    EXPECT_EQ(nonce, 77u);
    EXPECT_EQ(code, -5);

    uint32_t v = 0;
    bytes u = encode([&](uint8_t* p, int cap) { return nw_u32_write(p, cap, 0xfeedf00du); });
    ASSERT_EQ(nw_u32_read(u.data(), int(u.size()), &v), 0);
    EXPECT_EQ(v, 0xfeedf00du);
}

TEST(net_wire, every_session_message_round_trips)
{
    static const uint8_t data[3] = {9, 8, 7};
    nw_msg player{};
    player.kind = NM_PLAYER;
    player.player = 42;
    player.owner = 3;
    player.flags = 0x10;
    strcpy(player.short_name, "ace");
    strcpy(player.long_name, "The Ace");
    player.len = 3;
    player.data = data;
    nw_msg pdata{};
    pdata.kind = NM_PLAYER_DATA;
    pdata.player = 42;
    pdata.len = 0;
    nw_msg session{};
    session.kind = NM_SESSION;
    session.desc = sample_desc();
    nw_msg gone{}, pgone{}, end{};
    // 254 is the highest peer number that the decoders take, and 0xfffffffe below is the highest
    // player id, since all ones is refused.
    gone.kind = NM_PEER_GONE;
    gone.peer = 254;
    pgone.kind = NM_PLAYER_GONE;
    pgone.player = 0xfffffffeu;
    end.kind = NM_SNAPSHOT_END;

    const nw_msg cases[] = {game_msg(5, 0, 3), peer_msg(0xc0a80001u, 1), gone, player, pgone, pdata, session, end};
    // In the order of cases. NM_GAME is one kind byte, two 4-byte ids, a 2-byte length and three
    // bytes of data, 14 in all; NM_PEER is the kind, the peer and two addresses of 4 + 2 bytes,
    // also 14. Names and data are added at their own length.
    const size_t sizes[] = {14, 14, 2, 14 + 3 + 7 + 3, 5, 7, 63 + strlen(session.desc.name), 1};
    for (size_t i = 0; i < std::size(cases); i++) {
        const nw_msg& m = cases[i];
        bytes b = msg(m);
        EXPECT_EQ(b.size(), sizes[i]) << int(m.kind);
        nw_msg back{};
        ASSERT_EQ(nw_msg_read(b.data(), int(b.size()), &back), 0) << int(m.kind);
        // Encoding the decoded message again compares the contents, where a memcmp of the structs
        // would compare the data pointers.
        EXPECT_EQ(msg(back), b) << int(m.kind);
    }
}

TEST(net_wire, writers_cut_names_and_cap_players)
{
    nw_session_info info = sample_info(20);
    memset(info.desc.name, 'n', 200);
    info.desc.name[127] = 0; // the field holds 127 characters at most
    bytes full = encode([&](uint8_t* p, int cap) { return nw_session_info_write(p, cap, &info); });
    nw_session_info back{};
    ASSERT_EQ(nw_session_info_read(full.data(), int(full.size()), &back), 0);
    EXPECT_EQ(back.count, 16);
    EXPECT_EQ(strlen(back.desc.name), 127u);

    // Too little room for every player: fewer complete entries, still valid.
    bytes cut = encode([&](uint8_t* p, int cap) { return nw_session_info_write(p, cap, &info); }, 400);
    // The description with its 127-character name takes 62 + 127 = 189 bytes, and the compat value
    // and the count take 5 more, so 206 of the 400 are left for players. At 100 bytes the
    // description alone is too big.
    ASSERT_GT(cut.size(), 0u);
    ASSERT_EQ(nw_session_info_read(cut.data(), int(cut.size()), &back), 0);
    EXPECT_GT(back.count, 0);
    EXPECT_LT(back.count, 16);
    // Not even the description fits: nothing.
    EXPECT_EQ(encode([&](uint8_t* p, int cap) { return nw_session_info_write(p, cap, &info); }, 100).size(), 0u);

    nw_join_req jr{};
    std::string long_pw(200, 'p');
    jr.nonce = 1;
    // The zero left behind by jr{} ends the string, so the password is as long as its field
    // allows.
    memcpy(jr.password, long_pw.data(), NW_NAME - 1);
    bytes jrb = encode([&](uint8_t* p, int cap) { return nw_join_req_write(p, cap, &jr); });
    EXPECT_EQ(jrb.size(), 51u + 127u);

    // Game data must be 1 to 1024 bytes long, unlike player data, which may be empty.
    EXPECT_EQ(msg(game_msg(1, 0, 0)).size(), 0u);
    EXPECT_EQ(msg(game_msg(1, 0, 1025)).size(), 0u);
    nw_msg bad{};
    bad.kind = 9;
    EXPECT_EQ(msg(bad).size(), 0u);
    bad.kind = NM_PLAYER_DATA;
    // The data pointer is still null here, so the length has to be refused before any data is
    // read.
    bad.len = 513;
    EXPECT_EQ(msg(bad).size(), 0u);
}

// A player's data goes out up to 512 bytes, in both messages that carry it.
TEST(net_wire, player_data_up_to_512_bytes)
{
    // A size of 0 means that the writer refused. The lengths -1 and 513 lie just outside the
    // allowed range of 0 to 512.
    const struct {
        uint8_t kind;
        int len;
        size_t size;
    } cases[] = {{NM_PLAYER, 512, 14 + 3 + 512}, {NM_PLAYER, 513, 0}, {NM_PLAYER, -1, 0},
                 {NM_PLAYER_DATA, 512, 7 + 512}, {NM_PLAYER_DATA, 513, 0}, {NM_PLAYER_DATA, -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(msg(player_msg(c.kind, c.len)).size(), c.size) << int(c.kind) << " " << c.len;
}

// Byte strings that a decoder accepts or refuses.
struct wire_case {
    const char* what;
    // Called when the loop reaches the row, so each row gets fresh bytes that no other row has
    // changed.
    std::function<bytes()> make;
    std::function<int(const bytes&)> read;
    int want;
};

// This and the read_ functions below give the decoders one common signature for the table. They
// drop the decoded values, so a row judges the return code alone.
int read_hdr(const bytes& b)
{
    nw_header h;
    return nw_hdr_read(b.data(), int(b.size()), &h);
}
int read_enum(const bytes& b)
{
    nw_guid g;
    uint32_t c;
    return nw_enum_req_read(b.data(), int(b.size()), &g, &c);
}
int read_info(const bytes& b)
{
    static nw_session_info i;
    return nw_session_info_read(b.data(), int(b.size()), &i);
}
int read_accept(const bytes& b)
{
    nw_join_accept a;
    return nw_join_accept_read(b.data(), int(b.size()), &a);
}
int read_refuse(const bytes& b)
{
    uint64_t n;
    int32_t c;
    return nw_join_refuse_read(b.data(), int(b.size()), &n, &c);
}
int read_msg(const bytes& b)
{
    nw_msg m;
    return nw_msg_read(b.data(), int(b.size()), &m);
}
int read_u32(const bytes& b)
{
    uint32_t v;
    return nw_u32_read(b.data(), int(b.size()), &v);
}

bytes accept_bytes(uint8_t peer, uint8_t host)
{
    // The peer numbers go to the writer as given, even bad ones. The refusal rows test the
    // decoder's peer rule only while the writer puts such values out unchecked.
    nw_join_accept a{};
    a.nonce = 1;
    a.session = 2;
    a.peer = peer;
    a.host_peer = host;
    a.desc = sample_desc();
    return encode([&](uint8_t* p, int cap) { return nw_join_accept_write(p, cap, &a); });
}

bytes join_bytes(uint32_t lan_ip, uint16_t lan_port)
{
    nw_join_req r{};
    // With a nonce of 1 only the first byte is non-zero, so a row can make the nonce 0 by clearing
    // b[0].
    r.nonce = 1;
    r.lan_ip = lan_ip;
    r.lan_port = lan_port;
    return encode([&](uint8_t* p, int cap) { return nw_join_req_write(p, cap, &r); });
}
int read_join(const bytes& b)
{
    nw_join_req r;
    return nw_join_req_read(b.data(), int(b.size()), &r);
}

// Its bytes with the length field set to len and len bytes of data behind it.
bytes player_bytes_of_length(uint8_t kind, int len)
{
    // An empty message ends with its 2-byte length field, low byte first, so the last two bytes
    // can be overwritten: 513 becomes 01 02. Patching gets past the writer, which refuses 513
    // itself. The resize then adds that many zero bytes, so the message's size agrees with its
    // length field.
    bytes b = msg(player_msg(kind, 0));
    b[b.size() - 2] = uint8_t(len);
    b[b.size() - 1] = uint8_t(len >> 8);
    b.resize(b.size() + size_t(len));
    return b;
}

bytes info_bytes()
{
    nw_session_info info = sample_info(1);
    return encode([&](uint8_t* p, int cap) { return nw_session_info_write(p, cap, &info); });
}

// The info of sample_info(1) with one byte changed at `at`.
bytes info_with(size_t at, uint8_t v)
{
    bytes b = info_bytes();
    // The size stays the same, so a refusal comes from the changed value and not from a short or
    // long record.
    b[at] = v;
    return b;
}

TEST(net_wire, decoders_accept_and_refuse_by_the_rules)
{
    // Offsets into an encoded session info. Two guids take 0 to 31, the flags are at 32, the
    // maximum and current players at 36 and 40, and four user values fill 44 to 59. The name's
    // length byte is at 60 and its text starts at 61. With the 11 characters used here the
    // password byte is at 72, the compat value at 73, the player count at 77 and the first
    // player's id at 78.
    const size_t name_at = 60, name_len = strlen("Arena night");
    const size_t pw_at = 61 + name_len, count_at = 66 + name_len, id_at = 67 + name_len;
    // Most rows sit on a limit or just past it. A header with 1176 payload bytes makes 1200 and
    // passes, while 1177 is refused. Sessionless types need both peers and the session at zero;
    // link types need peers from 1 to 254 and a session. Ids such as 5 and 100 fit in one byte, so
    // clearing their low byte gives id 0. The length 1025 is 0x0401, hence the bytes 1 and 4, with
    // one byte added to match.
    const wire_case cases[] = {
        {"a plain session header", [] { return header(NW_ENUM_REQ, 0, 0, 0); }, read_hdr, 0},
        {"a link header", [] { return header(NW_BYE, 1, 254, 5, 1176); }, read_hdr, 0},
        {"23 bytes", [] { bytes b = header(NW_ACK, 1, 2, 5); b.pop_back(); return b; }, read_hdr, -1},
        {"1201 bytes", [] { return header(NW_ACK, 1, 2, 5, 1177); }, read_hdr, -1},
        {"version 1", [] { bytes b = header(NW_ACK, 1, 2, 5); b[4] = 1; return b; }, read_hdr, -1},
        {"bad magic", [] { bytes b = header(NW_ACK, 1, 2, 5); b[0] = 'X'; return b; }, read_hdr, -1},
        {"type 7", [] { return header(7, 0, 0, 0); }, read_hdr, -1},
        {"type 22", [] { return header(22, 1, 2, 5); }, read_hdr, -1},
        {"sessionless with a sender", [] { return header(NW_PUNCH, 1, 0, 0); }, read_hdr, -1},
        {"sessionless with a session", [] { return header(NW_JOIN_REQ, 0, 0, 9); }, read_hdr, -1},
        {"link packet from peer 0", [] { return header(NW_REL_DATA, 0, 2, 5); }, read_hdr, -1},
        {"link packet to peer 255", [] { return header(NW_REL_DATA, 1, 255, 5); }, read_hdr, -1},
        {"link packet without a session", [] { return header(NW_PING, 1, 2, 0); }, read_hdr, -1},
        {"ENUM_REQ of 320 with junk in the zeros", [] { return bytes(320, 0xff); }, read_enum, 0},
        {"ENUM_REQ of 319", [] { return bytes(319, 0); }, read_enum, -1},
        {"ENUM_REQ of 321", [] { return bytes(321, 0); }, read_enum, -1},
        {"session info", info_bytes, read_info, 0},
        {"info with trailing byte", [] { bytes b = info_bytes(); b.push_back(0); return b; }, read_info, -1},
        {"info cut short", [] { bytes b = info_bytes(); b.pop_back(); return b; }, read_info, -1},
        {"info with max players 17", [] { return info_with(36, 17); }, read_info, -1},
        {"info with 17 current players", [] { return info_with(40, 17); }, read_info, -1},
        {"name length 128", [=] { return info_with(name_at, 128); }, read_info, -1},
        {"NUL inside the name", [=] { return info_with(name_at + 3, 0); }, read_info, -1},
        {"password byte 2", [=] { return info_with(pw_at, 2); }, read_info, -1},
        {"17 player entries", [=] { return info_with(count_at, 17); }, read_info, -1},
        {"player id 0", [=] { return info_with(id_at, 0); }, read_info, -1},
        {"player id all ones",
         [=] { bytes b = info_bytes(); memset(&b[id_at], 0xff, 4); return b; }, read_info, -1},
        {"JOIN_ACCEPT", [] { return accept_bytes(2, 1); }, read_accept, 0},
        {"JOIN_ACCEPT equal peers", [] { return accept_bytes(2, 2); }, read_accept, -1},
        {"JOIN_ACCEPT peer 0", [] { return accept_bytes(0, 1); }, read_accept, -1},
        {"JOIN_ACCEPT host 255", [] { return accept_bytes(2, 255); }, read_accept, -1},
        {"JOIN_REFUSE code 0",
         [] { return encode([](uint8_t* p, int cap) { return nw_join_refuse_write(p, cap, 1, 0); }); }, read_refuse,
         -1},
        {"JOIN_REFUSE code 1",
         [] { return encode([](uint8_t* p, int cap) { return nw_join_refuse_write(p, cap, 1, 1); }); }, read_refuse,
         -1},
        {"u32 of 3 bytes", [] { return bytes(3, 0); }, read_u32, -1},
        {"u32 of 5 bytes", [] { return bytes(5, 0); }, read_u32, -1},
        {"NM_GAME to every player", [] { return msg(game_msg(5, 0, 3)); }, read_msg, 0},
        {"NM_GAME data length 0", [] { bytes b = msg(game_msg(5, 0, 3)); b[9] = 0; b.resize(11); return b; },
         read_msg, -1},
        {"NM_GAME data length 1025",
         [] { bytes b = msg(game_msg(5, 0, 1024)); b[9] = 1; b[10] = 4; b.push_back(0); return b; }, read_msg, -1},
        {"NM_GAME from 0", [] { bytes b = msg(game_msg(5, 0, 3)); b[1] = 0; return b; }, read_msg, -1},
        {"NM_GAME to all ones", [] { bytes b = msg(game_msg(5, 0, 3)); memset(&b[5], 0xff, 4); return b; },
         read_msg, -1},
        {"NM_GAME with a trailing byte", [] { bytes b = msg(game_msg(5, 0, 3)); b.push_back(1); return b; },
         read_msg, -1},
        {"NM_PEER LAN ip without port", [] { return msg(peer_msg(0xc0a80001u, 0)); }, read_msg, -1},
        {"NM_PEER no LAN ip, any port", [] { return msg(peer_msg(0, 1234)); }, read_msg, 0},
        {"NM_PEER peer 255", [] { bytes b = msg(peer_msg(0, 0)); b[1] = 255; return b; }, read_msg, -1},
        {"JOIN_REQ without a LAN address", [] { return join_bytes(0, 0); }, read_join, 0},
        {"JOIN_REQ no LAN ip, any port", [] { return join_bytes(0, 1234); }, read_join, 0},
        {"JOIN_REQ LAN ip and port", [] { return join_bytes(0xc0a80005u, 27421); }, read_join, 0},
        {"JOIN_REQ LAN ip without port", [] { return join_bytes(0xc0a80005u, 0); }, read_join, -1},
        {"JOIN_REQ LAN ip all ones", [] { return join_bytes(0xffffffffu, 27421); }, read_join, -1},
        {"JOIN_REQ nonce 0", [] { bytes b = join_bytes(0, 0); b[0] = 0; return b; }, read_join, -1},
        {"NM_PLAYER data length 512", [] { return player_bytes_of_length(NM_PLAYER, 512); }, read_msg, 0},
        {"NM_PLAYER data length 513", [] { return player_bytes_of_length(NM_PLAYER, 513); }, read_msg, -1},
        {"NM_PLAYER_DATA data length 512", [] { return player_bytes_of_length(NM_PLAYER_DATA, 512); }, read_msg, 0},
        {"NM_PLAYER_DATA data length 513", [] { return player_bytes_of_length(NM_PLAYER_DATA, 513); }, read_msg,
         -1},
        {"kind 0", [] { return bytes{0}; }, read_msg, -1},
        {"kind 9", [] { return bytes{9}; }, read_msg, -1},
        {"empty message", [] { return bytes{}; }, read_msg, -1},
        {"NM_SNAPSHOT_END with a byte", [] { return bytes{8, 0}; }, read_msg, -1},
    };
    // A failed row doesn't stop the loop, and its text names it in the output.
    for (const wire_case& c : cases) {
        bytes b = c.make();
        EXPECT_EQ(c.read(b), c.want) << c.what;
    }
}

} // namespace
} // namespace net_wire_test
