/*
 * Turns the session protocol's records into little-endian bytes and back, checking them on the way
 * in. Each encoder and decoder sets a cursor over the caller's bytes, and the small w_ and r_
 * helpers move it along. A step that finds too few bytes sets failed, which sticks, so a record
 * can be run straight through and judged once at the end by written or done. Decoders put their
 * range checks through need, which sets the same flag. What a decoder left in its out record
 * counts only when it answered 0.
 */
#include "host/net/net_wire.h"

#include <cstring>

namespace {

// nw_hdr_read refuses a datagram that does not open with these four bytes and then VERSION, so a
// change to either cuts off programs that use the old value.
const uint8_t MAGIC[4] = {'P', 'V', 'N', 'P'};
constexpr uint8_t VERSION = 2;

// Compares n with the room left instead of adding it to pos, so a large n cannot overflow the sum:
// with size 24 and pos 20, an n of 8 is more than 4 and fails. The helpers ask for their whole
// width first, so no field is written in part.
bool room(nw_wcur* c, int n)
{
    if (c->failed || n > c->size - c->pos) {
        c->failed = true;
        return false;
    }
    return true;
}

void w_bytes(nw_wcur* c, const void* p, int n)
{
    // The n > 0 test keeps memcpy away from a null pointer, which an absent text brings with a
    // length of 0.
    if (room(c, n) && n > 0) {
        memcpy(c->buf + c->pos, p, size_t(n));
        c->pos += n;
    }
}

// Lowest byte first whatever the host's order: 0x0102 with n of 2 becomes 02 01. Bits above n
// bytes are dropped.
void w_le(nw_wcur* c, uint64_t v, int n)
{
    if (room(c, n))
        for (int i = 0; i < n; i++)
            c->buf[c->pos++] = uint8_t(v >> (8 * i));
}

void w_u8(nw_wcur* c, uint32_t v)
{
    w_le(c, v, 1);
}
void w_u16(nw_wcur* c, uint32_t v)
{
    w_le(c, v, 2);
}
void w_u32(nw_wcur* c, uint32_t v)
{
    w_le(c, v, 4);
}

bool avail(nw_rcur* c, int n)
{
    if (c->failed || n > c->size - c->pos) {
        c->failed = true;
        return false;
    }
    return true;
}

// Answers 0 when the bytes are not there, so integers read after a failure are zeros. The cast to
// 64 bits comes before the shift because the last of eight bytes moves up by 56, too far for an
// int.
uint64_t r_le(nw_rcur* c, int n)
{
    uint64_t v = 0;
    if (avail(c, n))
        for (int i = 0; i < n; i++)
            v |= uint64_t(c->buf[c->pos++]) << (8 * i);
    return v;
}

uint8_t r_u8(nw_rcur* c)
{
    return uint8_t(r_le(c, 1));
}
uint16_t r_u16(nw_rcur* c)
{
    return uint16_t(r_le(c, 2));
}
uint32_t r_u32(nw_rcur* c)
{
    return uint32_t(r_le(c, 4));
}

// Unlike the integer readers, this leaves out untouched on failure.
void r_bytes(nw_rcur* c, void* out, int n)
{
    if (avail(c, n)) {
        memcpy(out, c->buf + c->pos, size_t(n));
        c->pos += n;
    }
}

// Marks the cursor failed unless the test holds.
void need(nw_rcur* c, bool ok)
{
    if (!ok)
        c->failed = true;
}

// Exactly one record: no failure and nothing left over.
int done(const nw_rcur* c)
{
    return !c->failed && c->pos == c->size ? 0 : -1;
}

int written(const nw_wcur* c)
{
    return c->failed ? 0 : c->pos;
}

// Neither 0 nor all ones names a player. The to field of a game message may still be 0, so
// nw_msg_read tests that one apart.
bool player_id_ok(uint32_t id)
{
    return id != 0 && id != 0xffffffffu;
}

// Sessionless headers carry 0 as sender and receiver, so no peer may have it; 255 is refused as
// well.
bool peer_ok(uint32_t n)
{
    return n >= 1 && n <= 254;
}

// A LAN address: none (ip 0), or an ip that is not broadcast with a port.
bool lan_ok(uint32_t ip, uint16_t port)
{
    return ip == 0 || (ip != 0xffffffffu && port != 0);
}

} // namespace

// One length byte, then the characters without a NUL: "abc" goes out as 03 61 62 63. Longer text
// is cut at 127 characters, the most r_str accepts, and null goes out as an empty string.
void w_str(nw_wcur* c, const char* text)
{
    size_t n = text ? strnlen(text, NW_NAME - 1) : 0;
    w_u8(c, uint32_t(n));
    w_bytes(c, text, int(n));
}

// Checks before it copies, so out ends up a terminated string in every case, empty on failure. It
// must have NW_NAME bytes: a count of 127 puts the NUL at out[127], and 128 is refused.
void r_str(nw_rcur* c, char* out)
{
    out[0] = 0;
    uint8_t n = r_u8(c);
    need(c, n < NW_NAME);
    if (!avail(c, n))
        return;
    const uint8_t* s = c->buf + c->pos;
    // A NUL among the counted bytes would make the text shorter than its count, so such a record
    // fails.
    need(c, memchr(s, 0, n) == nullptr);
    if (c->failed)
        return;
    memcpy(out, s, n);
    out[n] = 0;
    c->pos += n;
}

// Takes 62 bytes plus the name's length. The order here is the format, so r_desc must change along
// with it. Any nonzero password goes out as 1, since r_desc takes only 0 or 1.
void w_desc(nw_wcur* c, const nw_desc* d)
{
    w_bytes(c, d->instance.b, 16);
    w_bytes(c, d->app.b, 16);
    w_u32(c, d->flags);
    w_u32(c, d->max_players);
    w_u32(c, d->cur_players);
    for (uint32_t u : d->user)
        w_u32(c, u);
    w_str(c, d->name);
    w_u8(c, d->password ? 1 : 0);
}

void r_desc(nw_rcur* c, nw_desc* d)
{
    r_bytes(c, d->instance.b, 16);
    r_bytes(c, d->app.b, 16);
    d->flags = r_u32(c);
    d->max_players = r_u32(c);
    need(c, d->max_players <= NW_MAX_PLAYERS);
    d->cur_players = r_u32(c);
    need(c, d->cur_players <= NW_MAX_PLAYERS);
    for (uint32_t& u : d->user)
        u = r_u32(c);
    r_str(c, d->name);
    d->password = r_u8(c);
    need(c, d->password <= 1);
}

// No capacity is passed, so buf must hold NW_HEADER bytes: 4 + 1 + 3 + 8 + 2 + 2 + 4 = 24 fill it
// exactly.
void nw_hdr_write(uint8_t* buf, const nw_header* h)
{
    nw_wcur c = {buf, NW_HEADER, 0, false};
    w_bytes(&c, MAGIC, 4);
    w_u8(&c, VERSION);
    w_u8(&c, h->type);
    w_u8(&c, h->sender);
    w_u8(&c, h->receiver);
    w_le(&c, h->session, 8);
    w_u16(&c, h->seq);
    w_u16(&c, h->ack);
    w_u32(&c, h->sack);
}

int nw_hdr_read(const uint8_t* dg, int len, nw_header* out)
{
    if (len < NW_HEADER || len > NW_MAX_DATAGRAM || memcmp(dg, MAGIC, 4) != 0 || dg[4] != VERSION)
        return -1;
    // Starts at 5, past the magic and version compared above. The length test guarantees the other
    // 19 bytes, so these reads cannot fail.
    nw_rcur c = {dg, NW_HEADER, 5, false};
    out->type = r_u8(&c);
    out->sender = r_u8(&c);
    out->receiver = r_u8(&c);
    out->session = r_le(&c, 8);
    out->seq = r_u16(&c);
    out->ack = r_u16(&c);
    out->sack = r_u32(&c);
    // Two ranges of types with opposite rules: 1 to 6 belong to no session and must carry zeros,
    // 16 to 21 need a session and two valid peers. Other types, such as 7, fall through to -1, so
    // a new type outside the ranges needs them widened.
    if (out->type >= NW_ENUM_REQ && out->type <= NW_PUNCH)
        return out->sender == 0 && out->receiver == 0 && out->session == 0 ? 0 : -1;
    if (out->type >= NW_REL_DATA && out->type <= NW_BYE)
        return peer_ok(out->sender) && peer_ok(out->receiver) && out->session != 0 ? 0 : -1;
    return -1;
}

int nw_enum_req_write(uint8_t* buf, int cap, const nw_guid* app, uint32_t compat)
{
    if (cap < NW_ENUM_REQ_SIZE)
        return 0;
    // Only 20 of the 320 bytes carry fields; the rest go out as zeros instead of whatever the
    // buffer held.
    memset(buf, 0, NW_ENUM_REQ_SIZE);
    nw_wcur c = {buf, cap, 0, false};
    w_bytes(&c, app->b, 16);
    w_u32(&c, compat);
    return NW_ENUM_REQ_SIZE;
}

int nw_enum_req_read(const uint8_t* p, int len, nw_guid* app, uint32_t* compat)
{
    // The exact size also makes both reads certain to succeed. The padding after byte 20 is not
    // looked at.
    if (len != NW_ENUM_REQ_SIZE)
        return -1;
    nw_rcur c = {p, len, 0, false};
    r_bytes(&c, app->b, 16);
    *compat = r_u32(&c);
    return 0;
}

int nw_session_info_write(uint8_t* buf, int cap, const nw_session_info* info)
{
    nw_wcur c = {buf, cap, 0, false};
    w_desc(&c, &info->desc);
    w_u32(&c, info->compat);
    // Keeps the place of the count byte, whose value is known only after the loop.
    int count_at = c.pos;
    w_u8(&c, 0);
    if (c.failed)
        return 0;
    int n = info->count < NW_MAX_PLAYERS ? info->count : NW_MAX_PLAYERS;
    int complete = 0;
    for (int i = 0; i < n; i++) {
        // A player that does not fit ends the list; what was written stays valid.
        nw_wcur trial = c;
        const nw_player_info& p = info->players[i];
        w_u32(&trial, p.id);
        w_str(&trial, p.short_name);
        w_str(&trial, p.long_name);
        // Dropping trial leaves c where the last whole player ended, so a partial one is not
        // counted in the length. With cap 1176 and names of 127 characters, the head takes 194
        // bytes and each player 260, so three fit and the count byte becomes 3.
        if (trial.failed)
            break;
        c = trial;
        complete++;
    }
    buf[count_at] = uint8_t(complete);
    return c.pos;
}

int nw_session_info_read(const uint8_t* p, int len, nw_session_info* out)
{
    nw_rcur c = {p, len, 0, false};
    r_desc(&c, &out->desc);
    out->compat = r_u32(&c);
    uint8_t k = r_u8(&c);
    need(&c, k <= NW_MAX_PLAYERS);
    out->count = 0;
    // A count above 16 has already failed the cursor, so the loop does not start and players is
    // not overrun.
    for (int i = 0; i < k && !c.failed; i++) {
        nw_player_info& pl = out->players[i];
        pl.id = r_u32(&c);
        need(&c, player_id_ok(pl.id));
        r_str(&c, pl.short_name);
        r_str(&c, pl.long_name);
        out->count = i + 1;
    }
    return done(&c);
}

int nw_join_req_write(uint8_t* buf, int cap, const nw_join_req* r)
{
    nw_wcur c = {buf, cap, 0, false};
    w_le(&c, r->nonce, 8);
    w_bytes(&c, r->app.b, 16);
    w_bytes(&c, r->instance.b, 16);
    w_u32(&c, r->compat);
    w_str(&c, r->password);
    w_u32(&c, r->lan_ip);
    w_u16(&c, r->lan_port);
    return written(&c);
}

int nw_join_req_read(const uint8_t* p, int len, nw_join_req* out)
{
    nw_rcur c = {p, len, 0, false};
    out->nonce = r_le(&c, 8);
    need(&c, out->nonce != 0);
    r_bytes(&c, out->app.b, 16);
    r_bytes(&c, out->instance.b, 16);
    out->compat = r_u32(&c);
    r_str(&c, out->password);
    out->lan_ip = r_u32(&c);
    out->lan_port = r_u16(&c);
    need(&c, lan_ok(out->lan_ip, out->lan_port));
    return done(&c);
}

int nw_join_accept_write(uint8_t* buf, int cap, const nw_join_accept* a)
{
    nw_wcur c = {buf, cap, 0, false};
    w_le(&c, a->nonce, 8);
    w_le(&c, a->session, 8);
    w_u8(&c, a->peer);
    w_u8(&c, a->host_peer);
    w_u8(&c, a->next_peer);
    w_desc(&c, &a->desc);
    return written(&c);
}

int nw_join_accept_read(const uint8_t* p, int len, nw_join_accept* out)
{
    nw_rcur c = {p, len, 0, false};
    out->nonce = r_le(&c, 8);
    out->session = r_le(&c, 8);
    out->peer = r_u8(&c);
    out->host_peer = r_u8(&c);
    out->next_peer = r_u8(&c);
    // A failed read gives zeros, which these tests refuse too.
    need(&c, out->nonce != 0 && out->session != 0 && peer_ok(out->peer) && peer_ok(out->host_peer) &&
                 out->peer != out->host_peer);
    r_desc(&c, &out->desc);
    return done(&c);
}

int nw_join_refuse_write(uint8_t* buf, int cap, uint64_t nonce, int32_t code)
{
    nw_wcur c = {buf, cap, 0, false};
    w_le(&c, nonce, 8);
    w_u32(&c, uint32_t(code));
    return written(&c);
}

int nw_join_refuse_read(const uint8_t* p, int len, uint64_t* nonce, int32_t* code)
{
    nw_rcur c = {p, len, 0, false};
    *nonce = r_le(&c, 8);
    *code = int32_t(r_u32(&c));
    // The code travels as its 32-bit pattern, -5 as fb ff ff ff, and comes back negative; 0 or
    // above is no refusal.
    need(&c, *code < 0);
    return done(&c);
}

int nw_u32_write(uint8_t* buf, int cap, uint32_t v)
{
    nw_wcur c = {buf, cap, 0, false};
    w_u32(&c, v);
    return written(&c);
}

int nw_u32_read(const uint8_t* p, int len, uint32_t* v)
{
    nw_rcur c = {p, len, 0, false};
    *v = r_u32(&c);
    return done(&c);
}

// Writes the kind byte and then only the fields that kind uses. A payload length out of range
// answers 0 rather than being cut, and nw_msg_read holds the same limits, so the two must change
// together.
int nw_msg_write(uint8_t* buf, int cap, const nw_msg* m)
{
    nw_wcur c = {buf, cap, 0, false};
    w_u8(&c, m->kind);
    switch (m->kind) {
    case NM_GAME:
        if (m->len < 1 || m->len > 1024)
            return 0;
        w_u32(&c, m->from);
        w_u32(&c, m->to);
        w_u16(&c, uint32_t(m->len));
        // The largest game message is 11 + 1024 = 1035 bytes, under the 1176 of NW_MAX_PAYLOAD.
        w_bytes(&c, m->data, m->len);
        break;
    case NM_PEER:
        w_u8(&c, m->peer);
        w_u32(&c, m->pub.ip);
        w_u16(&c, m->pub.port);
        w_u32(&c, m->lan.ip);
        w_u16(&c, m->lan.port);
        break;
    case NM_PEER_GONE:
        w_u8(&c, m->peer);
        break;
    case NM_PLAYER:
        if (m->len < 0 || m->len > 512)
            return 0;
        w_u32(&c, m->player);
        w_u8(&c, m->owner);
        w_u32(&c, m->flags);
        w_str(&c, m->short_name);
        w_str(&c, m->long_name);
        w_u16(&c, uint32_t(m->len));
        w_bytes(&c, m->data, m->len);
        break;
    case NM_PLAYER_GONE:
        w_u32(&c, m->player);
        break;
    case NM_PLAYER_DATA:
        if (m->len < 0 || m->len > 512)
            return 0;
        w_u32(&c, m->player);
        w_u16(&c, uint32_t(m->len));
        w_bytes(&c, m->data, m->len);
        break;
    case NM_SESSION:
        w_desc(&c, &m->desc);
        break;
    case NM_SNAPSHOT_END:
        break;
    default:
        return 0;
    }
    return written(&c);
}

namespace {

// The data that follows a length: it stays in the received bytes.
void r_data(nw_rcur* c, nw_msg* m)
{
    // Cleared first, so a failed read leaves no pointer from an earlier message behind.
    m->data = nullptr;
    if (avail(c, m->len)) {
        m->data = c->buf + c->pos;
        c->pos += m->len;
    }
}

} // namespace

// The payload is not copied, so the bytes at p must outlive the use of out->data. Members the kind
// does not use keep their old values, so look at kind first.
int nw_msg_read(const uint8_t* p, int len, nw_msg* out)
{
    if (len < 1)
        return -1;
    nw_rcur c = {p, len, 0, false};
    out->kind = r_u8(&c);
    switch (out->kind) {
    case NM_GAME:
        out->from = r_u32(&c);
        out->to = r_u32(&c);
        out->len = r_u16(&c);
        // Tested before r_data, which moves nothing once the cursor has failed.
        need(&c, player_id_ok(out->from) && out->to != 0xffffffffu && out->len >= 1 && out->len <= 1024);
        r_data(&c, out);
        break;
    case NM_PEER:
        out->peer = r_u8(&c);
        out->pub.ip = r_u32(&c);
        out->pub.port = r_u16(&c);
        out->lan.ip = r_u32(&c);
        out->lan.port = r_u16(&c);
        out->pub.spare = out->lan.spare = 0;
        need(&c, peer_ok(out->peer) && out->pub.ip != 0 && out->pub.ip != 0xffffffffu && out->pub.port != 0 &&
                     lan_ok(out->lan.ip, out->lan.port));
        break;
    case NM_PEER_GONE:
        out->peer = r_u8(&c);
        need(&c, peer_ok(out->peer));
        break;
    case NM_PLAYER:
        out->player = r_u32(&c);
        out->owner = r_u8(&c);
        out->flags = r_u32(&c);
        need(&c, player_id_ok(out->player) && peer_ok(out->owner));
        r_str(&c, out->short_name);
        r_str(&c, out->long_name);
        out->len = r_u16(&c);
        need(&c, out->len <= 512);
        r_data(&c, out);
        break;
    case NM_PLAYER_GONE:
        out->player = r_u32(&c);
        need(&c, player_id_ok(out->player));
        break;
    case NM_PLAYER_DATA:
        out->player = r_u32(&c);
        out->len = r_u16(&c);
        need(&c, player_id_ok(out->player) && out->len <= 512);
        r_data(&c, out);
        break;
    case NM_SESSION:
        r_desc(&c, &out->desc);
        break;
    case NM_SNAPSHOT_END:
        break;
    default:
        return -1;
    }
    return done(&c);
}
