/*
 * Pins the byte layout of the announce protocol and the rules by which its readers accept or
 * refuse a datagram. Requests are written by the client's own writers and compared at fixed
 * offsets. Server answers are assembled by hand in sessions and registered, partly from the body
 * of a REGISTER, and then read back. Integers are little-endian on the wire, but addresses and
 * their ports are big-endian, so the two are checked in different ways.
 */
#include "host/net/net_announce_wire.h"

#include "host/net/net_disc.h"
#include "kit/net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace net_announce_wire_test {
namespace {

using bytes = std::vector<uint8_t>;
constexpr uint32_t BUILD = 0x50560203u;

// A session chosen to exercise the writer: its name holds a tab and a byte above 127, which must
// come out as question marks, and the first player's long name does not fit its slot. Player ids
// stay 0, because the reader hands out its own.
nw_session_info hosted()
{
    nw_session_info info{};
    for (int i = 0; i < 16; i++)
        info.desc.instance.b[i] = uint8_t(0x20 + i);
    info.desc.app = NW_KX5_APP;
    info.desc.flags = 0x400;
    info.desc.max_players = 6;
    info.desc.cur_players = 2;
    info.desc.user[2] = 9;
    info.desc.password = 1;
    strcpy(info.desc.name, "Night\tarena\x80");
    info.count = 3;
    strcpy(info.players[0].short_name, "a");
    strcpy(info.players[0].long_name, "Alpha long name here");
    strcpy(info.players[1].short_name, "b");
    strcpy(info.players[2].short_name, "c");
    return info;
}

// Copies the bytes instead of casting, so the offset need not be aligned. The value comes out in
// host order and matches the wire on a little-endian machine.
uint32_t le32(const bytes& b, size_t at)
{
    uint32_t v;
    memcpy(&v, &b[at], 4);
    return v;
}

// Writes a whole REGISTER for the session. Without a LAN address those bytes are zero. The size
// check reports a failure but does not stop, so the buffer is returned in any case.
bytes reg(const nw_session_info& info, const net_addr* lan = nullptr)
{
    bytes b(NA_REGISTER_SIZE);
    EXPECT_EQ(na_register_write(b.data(), int(b.size()), &info, BUILD, lan), NA_REGISTER_SIZE);
    return b;
}

TEST(announce_wire, register_caps_seats_and_cleans_names)
{
    nw_session_info info = hosted();
    const net_addr lan = {0xc0a80102u, 27421, 0};
    bytes b = reg(info, &lan);
    EXPECT_EQ(memcmp(b.data(), "PVAN", 4), 0);
    EXPECT_EQ(le32(b, 4), 1u);
    EXPECT_EQ(le32(b, 8), uint32_t(NA_REGISTER));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32])), "Night?arena?");
    // The body starts at 16, after the header. Within it the name is at 16, the seat limit at 52,
    // the build at 80 and the player names from 84, with 16 bytes each.
    EXPECT_EQ(le32(b, 16 + 52), 6u);
    EXPECT_EQ(le32(b, 16 + 80), BUILD);
    // The long name is preferred over the short one and cut to 15 characters and a NUL. The second
    // player has no long name, so "b" is sent.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16 + 84])), "Alpha long name");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16 + 100])), "b");
    const uint8_t lan_be[6] = {192, 168, 1, 2, 0x6b, 0x1d};
    EXPECT_EQ(memcmp(&b[228], lan_be, 6), 0);

    // Both player numbers are cut to 8, as many as the body has name slots. The 40 letters of the
    // name become 31 and a NUL in a field of 32 bytes.
    info.desc.max_players = 16;
    info.desc.cur_players = 10;
    memset(info.desc.name, 'n', 40);
    info.desc.name[40] = 0;
    b = reg(info);
    EXPECT_EQ(le32(b, 16 + 52), 8u);
    EXPECT_EQ(le32(b, 16 + 56), 8u);
    EXPECT_EQ(strlen(reinterpret_cast<const char*>(&b[32])), 31u);
    EXPECT_EQ(le32(b, 228), 0u); // no LAN address
    // With a buffer one byte too small the writer returns 0 instead of a shortened datagram.
    bytes small(NA_REGISTER_SIZE - 1);
    EXPECT_EQ(na_register_write(small.data(), int(small.size()), &info, BUILD, nullptr), 0);

    bytes w(NA_WITHDRAW_SIZE), l(NA_LIST_SIZE), j(NA_JOIN_SIZE);
    EXPECT_EQ(na_withdraw_write(w.data(), int(w.size()), &info.desc.instance), NA_WITHDRAW_SIZE);
    EXPECT_EQ(memcmp(&w[16], info.desc.instance.b, 16), 0);
    EXPECT_EQ(na_list_write(l.data(), int(l.size()), 3, BUILD), NA_LIST_SIZE);
    // The last header word carries the page number in a LIST request.
    EXPECT_EQ(le32(l, 12), 3u);
    EXPECT_EQ(le32(l, 16), BUILD);
    EXPECT_EQ(na_join_write(j.data(), int(j.size()), &info.desc, &lan), NA_JOIN_SIZE);
    EXPECT_EQ(memcmp(&j[32], lan_be, 6), 0);
    EXPECT_EQ(na_join_write(j.data(), NA_JOIN_SIZE - 1, &info.desc, &lan), 0);
}

// A SESSIONS datagram with the records of the given infos, as the server sends it.
bytes sessions(uint32_t total, const std::vector<nw_session_info>& infos, const net_addr& pub, const net_addr& lan,
               uint32_t build = BUILD)
{
    // Holds 20 bytes of header and four records of 228, 932 in all, so at most four infos may be
    // passed. Records that are not filled stay zero.
    bytes b(NA_SESSIONS_SIZE, 0);
    const uint32_t head[5] = {0x4e415650u, 1, NA_SESSIONS, total, uint32_t(infos.size())};
    memcpy(b.data(), head, sizeof head);
    for (size_t i = 0; i < infos.size(); i++) {
        // A record begins with the same body as a REGISTER, followed by the LAN address, so both
        // are copied from there in one go.
        bytes r = reg(infos[i], &lan);
        uint8_t* rec = &b[20 + NA_RECORD * i];
        memcpy(rec, &r[16], NA_BODY + 6);
        memcpy(rec + 80, &build, 4);
        // The public address goes in big-endian at 220, eight bytes after the LAN address at 212.
        const uint8_t p[6] = {uint8_t(pub.ip >> 24), uint8_t(pub.ip >> 16), uint8_t(pub.ip >> 8), uint8_t(pub.ip),
                              uint8_t(pub.port >> 8), uint8_t(pub.port)};
        memcpy(rec + 220, p, 6);
    }
    return b;
}

const net_addr PUB = {0x50010203u, 4000, 0}, LAN = {0xc0a80102u, 27420, 0};

TEST(announce_wire, a_session_comes_back_from_its_record)
{
    nw_session_info info = hosted();
    // The second player now has neither a long nor a short name, so its slot in the record is
    // empty.
    strcpy(info.players[1].short_name, "");
    bytes b = sessions(1, {info}, PUB, LAN);
    uint32_t total = 0;
    int count = 0;
    na_listing out[NA_PAGE];
    ASSERT_EQ(na_sessions_read(b.data(), int(b.size()), BUILD, &total, out, &count), 0);
    ASSERT_EQ(count, 1);
    const nw_desc& d = out[0].info.desc;
    EXPECT_EQ(memcmp(&d.instance, &info.desc.instance, 16), 0);
    EXPECT_EQ(memcmp(&d.app, &NW_KX5_APP, 16), 0);
    EXPECT_STREQ(d.name, "Night?arena?");
    EXPECT_EQ(d.flags, 0x400u);
    EXPECT_EQ(d.max_players, 6u);
    EXPECT_EQ(d.user[2], 9u);
    EXPECT_EQ(d.password, 1);
    // A one-letter name, an empty one and another: players 1 and 2.
    ASSERT_EQ(out[0].info.count, 2);
    EXPECT_EQ(out[0].info.players[0].id, 1u);
    EXPECT_STREQ(out[0].info.players[0].long_name, "Alpha long name");
    // Empty slots are skipped and ids are given without gaps: "c" sits in the third slot but
    // becomes player 2.
    EXPECT_EQ(out[0].info.players[1].id, 2u);
    EXPECT_STREQ(out[0].info.players[1].short_name, "c");
    EXPECT_TRUE(net_addr_eq(&out[0].pub, &PUB));
    EXPECT_TRUE(net_addr_eq(&out[0].lan, &LAN));
}

// One datagram and what its reader must make of it. The number listed is compared only if the
// expected result is 0.
struct read_case {
    const char* what;
    std::function<bytes()> make;
    int rc;
    int listed; // for SESSIONS
};

// Picks the reader by the type in the header, as a receiver would. If the header is refused it
// returns -1 before touching listed; after that listed is 0 unless the SESSIONS reader changes it.
// A type without a reader here gives -2.
int read_any(const bytes& b, int* listed)
{
    uint32_t type = 0, value = 0;
    if (na_header_read(b.data(), int(b.size()), &type, &value) != 0)
        return -1;
    uint32_t total, role;
    na_listing out[NA_PAGE];
    nw_guid g;
    net_addr pub, lan;
    *listed = 0;
    switch (type) {
    case NA_SESSIONS:
        return na_sessions_read(b.data(), int(b.size()), BUILD, &total, out, listed);
    case NA_INTRO:
        return na_intro_read(b.data(), int(b.size()), &role, &g, &pub, &lan);
    case NA_REGISTERED:
        return na_registered_read(b.data(), int(b.size()), &pub);
    default:
        return -2;
    }
}

// A REGISTERED answer of 24 bytes: the header, the public address in big-endian at 16 and two
// bytes left zero.
bytes registered(uint32_t ip, uint16_t port)
{
    bytes b(NA_REGISTERED_SIZE, 0);
    const uint32_t head[4] = {0x4e415650u, 1, NA_REGISTERED, 0};
    memcpy(b.data(), head, 16);
    const uint8_t p[6] = {uint8_t(ip >> 24), uint8_t(ip >> 16), uint8_t(ip >> 8), uint8_t(ip), uint8_t(port >> 8),
                          uint8_t(port)};
    memcpy(&b[16], p, 6);
    return b;
}

TEST(announce_wire, readers_accept_and_refuse_by_the_rules)
{
    nw_session_info a = hosted(), other = hosted();
    // Flipping the first byte, 0x20 to 0xdf, is enough to make this a different session.
    other.desc.instance.b[0] ^= 0xff;
    const nw_guid g = a.desc.instance;
    // A fault in the datagram itself, such as its size or its counts, refuses all of it with -1. A
    // fault in one record, such as a public port of 0, only drops that record, so the result is 0
    // with fewer sessions listed. A missing or unusable LAN address is no fault in either SESSIONS
    // or INTRO, while an unusable public one is.
    const read_case cases[] = {
        {"four sessions", [&] { return sessions(9, {a, other, a, other}, PUB, LAN); }, 0, 4},
        {"931 bytes", [&] { bytes b = sessions(1, {a}, PUB, LAN); b.pop_back(); return b; }, -1, 0},
        {"count 5", [&] { bytes b = sessions(9, {a}, PUB, LAN); b[16] = 5; return b; }, -1, 0},
        {"count 3 of total 2", [&] { return sessions(2, {a, a, a}, PUB, LAN); }, -1, 0},
        {"another build",
         [&] {
             bytes b = sessions(2, {a, other}, PUB, LAN);
             // Changes the lowest byte of the first record's build, 0x50560203 to 0x50560202. That
             // record is dropped and the second is still listed.
             b[20 + 80] ^= 1;
             return b;
         },
         0, 1},
        {"public port 0", [&] { return sessions(1, {a}, {0x0a000001u, 0, 0}, LAN); }, 0, 0},
        {"multicast public", [&] { return sessions(1, {a}, {0xe6010101u, 9, 0}, LAN); }, 0, 0},
        {"no LAN address", [&] { return sessions(1, {a}, PUB, {}); }, 0, 1},
        {"a name without NUL", [&] { bytes b = sessions(1, {a}, PUB, LAN); memset(&b[20 + 16], 'x', 32); return b; },
         0, 0},
        {"INTRO role 1", [&] { return kit::announce_intro(1, g, PUB, LAN); }, 0, 0},
        {"INTRO role 2", [&] { return kit::announce_intro(2, g, PUB, LAN); }, -1, 0},
        {"INTRO broadcast public", [&] { return kit::announce_intro(0, g, {0xffffffffu, 5, 0}, LAN); }, -1, 0},
        {"INTRO unusable LAN", [&] { return kit::announce_intro(0, g, PUB, {0, 5, 0}); }, 0, 0},
        {"INTRO of 47 bytes", [&] { bytes b = kit::announce_intro(0, g, PUB, LAN); b.pop_back(); return b; }, -1, 0},
        {"REGISTERED", [] { return registered(0x50000001u, 4000); }, 0, 0},
        {"REGISTERED first octet 0", [] { return registered(0x00000001u, 4000); }, -1, 0},
        {"REGISTERED of 25 bytes", [] { bytes b = registered(0x50000001u, 4000); b.push_back(0); return b; }, -1, 0},
        {"version 2", [] { bytes b = registered(0x50000001u, 4000); b[4] = 2; return b; }, -1, 0},
        {"15 bytes", [] { bytes b = registered(0x50000001u, 4000); b.resize(15); return b; }, -1, 0},
    };
    for (const read_case& c : cases) {
        int listed = -1;
        EXPECT_EQ(read_any(c.make(), &listed), c.rc) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(listed, c.listed) << c.what;
        }
    }
    const net_addr usable[] = {{0x7f000001u, 1, 0}, {0xdf000001u, 1, 0}, {0xf0000001u, 1, 0}};
    const net_addr unusable[] = {{0x0a000001u, 0, 0}, {0, 1, 0}, {0xffffffffu, 1, 0}, {0x00000005u, 1, 0},
                                 {0xe0000001u, 1, 0}, {0xef000001u, 1, 0}};
    for (const net_addr& u : usable)
        EXPECT_EQ(na_addr_usable(&u), 1) << std::hex << u.ip;
    for (const net_addr& u : unusable)
        EXPECT_EQ(na_addr_usable(&u), 0) << std::hex << u.ip;
}

} // namespace
} // namespace net_announce_wire_test
