/*
 * Lays out and checks the fixed-size datagrams exchanged with the announce server. A writer checks
 * the room, has start zero the datagram and write the header, then fills fields at fixed offsets,
 * so whatever it skips stays zero. The readers of whole messages demand the exact length, magic,
 * version and type before they look at the body, and then check its values. No state is kept
 * between calls.
 */
#include "host/net/net_announce_wire.h"

#include "host/net/net_disc.h"

#include <cstring>

namespace {

const uint8_t MAGIC[4] = {'P', 'V', 'A', 'N'};
constexpr uint32_t VERSION = 1;

// Written byte by byte, so neither the host's byte order nor the alignment of p matters.
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Takes host-order values and writes the highest byte first: ip 0x01020304 with port 27420
// (0x6b1c) becomes 01 02 03 04 6b 1c.
void put_addr(uint8_t* p, uint32_t ip, uint16_t port)
{
    p[0] = uint8_t(ip >> 24);
    p[1] = uint8_t(ip >> 16);
    p[2] = uint8_t(ip >> 8);
    p[3] = uint8_t(ip);
    p[4] = uint8_t(port >> 8);
    p[5] = uint8_t(port);
}

net_addr get_addr(const uint8_t* p)
{
    return net_addr{uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3],
                    uint16_t(p[4] << 8 | p[5]), 0};
}

// A header; the rest of the datagram zeroed.
void start(uint8_t* buf, int size, uint32_t type, uint32_t value)
{
    memset(buf, 0, size_t(size));
    memcpy(buf, MAGIC, 4);
    put32(buf + 4, VERSION);
    put32(buf + 8, type);
    put32(buf + 12, value);
}

// At most max characters, each outside 32..126 as '?'.
void put_name(uint8_t* field, const char* text, int max)
{
    // No NUL is written here. Callers pass one less than the field's size, 31 of 32 or 15 of 16,
    // and the zeroing in start supplies the terminator.
    for (int i = 0; i < max && text[i]; i++) {
        uint8_t c = uint8_t(text[i]);
        field[i] = c >= 32 && c <= 126 ? c : '?';
    }
}

// A NUL within the field; the text with bytes outside 32..126 as '?'.
bool get_name(const uint8_t* field, int size, char* out)
{
    const void* nul = memchr(field, 0, size_t(size));
    if (!nul)
        return false;
    // n is at most size - 1, so out needs room for size characters, terminator included.
    int n = int(static_cast<const uint8_t*>(nul) - field);
    for (int i = 0; i < n; i++)
        out[i] = field[i] >= 32 && field[i] <= 126 ? char(field[i]) : '?';
    out[n] = 0;
    return true;
}

bool header_is(const uint8_t* p, int len, int size, uint32_t type)
{
    uint32_t t, v;
    return len == size && na_header_read(p, len, &t, &v) == 0 && t == type;
}

// One SESSIONS record to a listing; false when it fails a check.
bool read_record(const uint8_t* r, uint32_t build, na_listing* out)
{
    static const uint8_t zero[16] = {};
    // A record begins with the same 212 bytes as a REGISTER body: instance at 0, name at 16, flags
    // at 48, seats at 52 and 56, user values at 60, password at 76, build at 80 and eight names
    // from 84. The local and public addresses follow at 212 and 220.
    uint32_t max = get32(r + 52), cur = get32(r + 56), password = get32(r + 76);
    if (get32(r + 80) != build || memcmp(r, zero, 16) == 0 || max < 1 || max > NA_MAX_SEATS || cur > max ||
        password > 1)
        return false;
    memset(out, 0, sizeof *out);
    nw_desc& d = out->info.desc;
    if (!get_name(r + 16, 32, d.name))
        return false;
    // One name without a terminator rejects the whole record, so the names are all read before a
    // player is filled in.
    char names[NA_MAX_SEATS][16];
    for (int i = 0; i < NA_MAX_SEATS; i++)
        if (!get_name(r + 84 + 16 * i, 16, names[i]))
            return false;
    out->pub = get_addr(r + 220);
    if (!na_addr_usable(&out->pub))
        return false;
    // Unlike the public address, the local one is optional and becomes zero when unusable.
    out->lan = get_addr(r + 212);
    if (!na_addr_usable(&out->lan))
        out->lan = net_addr{};
    memcpy(d.instance.b, r, 16);
    // The record carries no application id, so the listing gets this one, which nd_list can then
    // filter by.
    d.app = NW_KX5_APP;
    d.flags = get32(r + 48);
    d.max_players = max;
    d.cur_players = cur;
    for (int i = 0; i < 4; i++)
        d.user[i] = get32(r + 60 + 4 * i);
    d.password = uint8_t(password);
    for (int i = 0; i < NA_MAX_SEATS; i++) {
        if (!names[i][0])
            continue;
        // Taken before count goes up, and empty seats close up: the names A, empty, B become
        // players[0] with id 1 and players[1] with id 2.
        nw_player_info& p = out->info.players[out->info.count];
        p.id = uint32_t(++out->info.count);
        strcpy(p.short_name, names[i]);
        strcpy(p.long_name, names[i]);
    }
    return true;
}

} // namespace

// Refuses port 0, addresses whose first byte is 0, the broadcast address and multicast, whose
// first byte is 224 to 239.
int na_addr_usable(const net_addr* a)
{
    uint32_t first = a->ip >> 24;
    return a->port != 0 && a->ip != 0 && a->ip != 0xffffffffu && first != 0 && (first < 224 || first > 239) ? 1 : 0;
}

int na_register_write(uint8_t* buf, int cap, const nw_session_info* info, uint32_t build, const net_addr* lan)
{
    if (cap < NA_REGISTER_SIZE)
        return 0;
    start(buf, NA_REGISTER_SIZE, NA_REGISTER, 0);
    uint8_t* b = buf + NA_HEADER;
    const nw_desc& d = info->desc;
    memcpy(b, d.instance.b, 16);
    put_name(b + 16, d.name, 31);
    put32(b + 48, d.flags);
    // The seat numbers are cut to the limits read_record enforces: a maximum of 12 with 10 players
    // goes out as 8 and 8.
    uint32_t max = d.max_players > NA_MAX_SEATS ? uint32_t(NA_MAX_SEATS) : d.max_players;
    put32(b + 52, max);
    put32(b + 56, d.cur_players > max ? max : d.cur_players);
    for (int i = 0; i < 4; i++)
        put32(b + 60 + 4 * i, d.user[i]);
    put32(b + 76, d.password ? 1 : 0);
    put32(b + 80, build);
    int seats = info->count < NA_MAX_SEATS ? info->count : NA_MAX_SEATS;
    for (int i = 0; i < seats; i++) {
        const nw_player_info& p = info->players[i];
        put_name(b + 84 + 16 * i, p.long_name[0] ? p.long_name : p.short_name, 15);
    }
    // 228 is the 16-byte header plus the 212-byte body. Without a local address the field stays
    // zero.
    if (lan && lan->ip)
        put_addr(buf + 228, lan->ip, lan->port);
    return NA_REGISTER_SIZE;
}

int na_withdraw_write(uint8_t* buf, int cap, const nw_guid* instance)
{
    if (cap < NA_WITHDRAW_SIZE)
        return 0;
    start(buf, NA_WITHDRAW_SIZE, NA_WITHDRAW, 0);
    memcpy(buf + 16, instance->b, 16);
    return NA_WITHDRAW_SIZE;
}

// The page number travels in the header's value field, the build right after the header.
int na_list_write(uint8_t* buf, int cap, int page, uint32_t build)
{
    if (cap < NA_LIST_SIZE)
        return 0;
    start(buf, NA_LIST_SIZE, NA_LIST, uint32_t(page));
    put32(buf + 16, build);
    return NA_LIST_SIZE;
}

int na_join_write(uint8_t* buf, int cap, const nw_desc* desc, const net_addr* lan)
{
    if (cap < NA_JOIN_SIZE)
        return 0;
    start(buf, NA_JOIN_SIZE, NA_JOIN, 0);
    memcpy(buf + 16, desc->instance.b, 16);
    if (lan && lan->ip)
        put_addr(buf + 32, lan->ip, lan->port);
    return NA_JOIN_SIZE;
}

// type and value are written only on success.
int na_header_read(const uint8_t* p, int len, uint32_t* type, uint32_t* value)
{
    if (len < NA_HEADER || memcmp(p, MAGIC, 4) != 0 || get32(p + 4) != VERSION)
        return -1;
    *type = get32(p + 8);
    *value = get32(p + 12);
    return 0;
}

// pub may already be overwritten when the result is -1.
int na_registered_read(const uint8_t* p, int len, net_addr* pub)
{
    if (!header_is(p, len, NA_REGISTERED_SIZE, NA_REGISTERED))
        return -1;
    *pub = get_addr(p + 16);
    return na_addr_usable(pub) ? 0 : -1;
}

int na_sessions_read(const uint8_t* p, int len, uint32_t build, uint32_t* total, na_listing out[NA_PAGE], int* count)
{
    if (!header_is(p, len, NA_SESSIONS_SIZE, NA_SESSIONS))
        return -1;
    // The datagram has room for four records whatever n says: 16 + 4 + 4 * 228 = 932 bytes. The
    // header's value is the total that raw pages by.
    uint32_t t = get32(p + 12), n = get32(p + 16);
    if (n > NA_PAGE || n > t)
        return -1;
    *total = t;
    *count = 0;
    // Accepted records are packed: when the second of three fails, the third takes out[1] and the
    // count is 2. A rejected record may leave its slot partly filled, but it isn't counted.
    for (uint32_t i = 0; i < n; i++)
        if (read_record(p + 20 + NA_RECORD * i, build, &out[*count]))
            ++*count;
    return 0;
}

// Use the outputs only after a 0, as a failed check can leave some of them written. The role must
// be 0 or 1 and the public address usable, while an unusable local address becomes zero.
int na_intro_read(const uint8_t* p, int len, uint32_t* role, nw_guid* instance, net_addr* pub, net_addr* lan)
{
    if (!header_is(p, len, NA_INTRO_SIZE, NA_INTRO))
        return -1;
    *role = get32(p + 12);
    if (*role > 1)
        return -1;
    memcpy(instance->b, p + 16, 16);
    *pub = get_addr(p + 32);
    if (!na_addr_usable(pub))
        return -1;
    *lan = get_addr(p + 40);
    if (!na_addr_usable(lan))
        *lan = net_addr{};
    return 0;
}
