/*
 * Runs a peer-to-peer game session: one record, S, holds the session, its peers, its players and a
 * queue of events for the game, guarded by one mutex. Datagrams reach dispatch from the network
 * thread or from paced_step; handshake types change S directly, while link traffic passes through
 * nl_on_packet to check and handle. timers then runs the links and removes peers marked with a
 * reason. The ns_ calls work on S from the game's side: ns_host or ns_join first, both starting
 * the engine if needed, then players, ns_send and ns_recv, and ns_close at the end.
 */
#include "host/net/net_session.h"

#include "host/net/net_announce.h"
#include "host/net/net_announce_wire.h"
#include "host/net/net_disc.h"
#include "host/net/net_link.h"
#include "host/net/net_lockstep.h"
#include "host/net/net_log.h"
#include "host/net/net_service.h"
#include "host/os/os_thread.h"
#include "host/os/os.h"
#include "host/runtime/settings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A slot of the peer table, free while in_use is 0. A slot must not move while its link is in use,
// as out_of hands out a pointer to it.
struct ns_peer {
    int in_use;
    uint8_t number;
    net_addr addr;
    nl_link link;
    // Taken from the join request that made this peer; a repeated request with the same nonce gets
    // the accept again instead of a second peer.
    uint64_t join_nonce;
    net_addr lan;
    // While 1, link_out sends to addr and lan alike. It ends when the peer answers from lan or
    // when lan_deadline passes.
    int lan_probe;
    uint32_t lan_deadline;
    // Non-null once the peer is to go: sending and receiving skip it from then on, and timers
    // removes it at the end of the pass, so a handler does not free the link it was called from.
    const char* reason;
    // The address before the switch to the LAN one: the peer may not have
    // switched yet and still sends from there.
    net_addr former;
};

// A player as the game sees it, with the engine's own bookkeeping.
struct ns_player : ns_player_info {
    int in_use;
    // Number of the newest message kept by the stale filter in on_game; it counts for nothing
    // until seq_valid is 1.
    uint32_t last_seq;
    int seq_valid;
};

// An address the hosting machine knocks at every 200 ms until the given time, which opens the way
// through its router for the joiner's own datagrams.
struct knock_slot {
    net_addr addr;
    uint32_t until;
    uint32_t last;
};

// Changed under the mutex. The network thread also reads sock and port without it, and so does
// ns_port, which works because start_locked sets both before the thread starts.
struct engine {
    int started;
    int failed;
    net_sock* sock;
    uint16_t port;
    int state;
    // 0 on a joiner between the accept and the end of the snapshot: player changes are then
    // recorded without events, and ns_join keeps waiting. A host has it at 1 from the start.
    int visible;
    int hosting;
    uint64_t session;
    uint8_t own;
    uint8_t host;
    // The number the next joiner gets. Members follow it through the accept and NM_PEER, so that a
    // member taking over as host does not give out a number already used.
    uint8_t next;
    nw_desc desc;
    char password[NW_NAME];
    uint32_t counter;
    ns_peer peers[NS_MAX_PEERS];
    ns_player players[NS_MAX_PLAYERS];
    uint64_t join_nonce;
    net_addr join_target;
    // Any value but 0 ends the wait in ns_join, which returns it to the game as the error.
    int32_t join_result;
    nw_join_req join_req;
    int via_announce;
    int introduced;
    // 1 once join_target is final. Until then ns_join sends no join request and on_punch still
    // collects answers.
    int settled;
    net_addr intro_pub;
    net_addr intro_lan;
    int pub_answered;
    int lan_answered;
    uint32_t first_answer;
    knock_slot knocks[8];
    ns_event* first;
    ns_event* last;
    int count;
    int drop_stale;
    int link_timeout;
    uint32_t last_stats;
    // ns_reset sets stop, and the network thread answers by clearing running as its last act on
    // the engine; the socket may be closed only after that.
    int stop;
    int running;
};

engine S;
std::atomic<int> compat_bits{-1};
std::atomic<bool> started_any; // S.started, for threads that do not take the engine's lock
int queue_warned;

// A function-local static: the first caller creates the mutex, whatever the order of static
// initialisation, and two threads arriving together still get the same one.
os_mutex* mtx()
{
    static os_mutex* m = os_mutex_new();
    return m;
}

os_cond* cnd()
{
    static os_cond* c = os_cond_new();
    return c;
}

void lock() { os_mutex_lock(mtx()); }
void unlock() { os_mutex_unlock(mtx()); }
void wake() { os_cond_broadcast(cnd()); }

// Call it with the mutex held. The wait lets go of the mutex meanwhile, so state read before it
// must be read again afterwards. The deadline is absolute and in nanoseconds: 50 ms adds 50000000
// to the clock.
void wait_ms(int ms) { os_cond_wait_until(cnd(), mtx(), os_clock_ns() + uint64_t(ms) * 1000000u); }

// A blocking wait of the game's thread (joining, leaving) with the mutex
// held: under the network pacing it runs one step, which hands the engine
// what the peer sent, instead of waiting for the network thread.
void pause_ms(int ms)
{
    if (net_lockstep_known_on()) {
        // The step runs paced_step on this same thread, and that takes the mutex itself, so
        // holding on to it here would block for good.
        unlock();
        net_lockstep_step();
        lock();
    } else {
        wait_ms(ms);
    }
}

// The clock of those waits: the steps' clock under the pacing.
uint64_t pause_clock_ns()
{
    // Both branches give nanoseconds, so callers can add their limits to either: 20 ms on the
    // steps' clock becomes 20000000.
    return net_lockstep_known_on() ? uint64_t(net_now_ms()) * 1000000u : os_clock_ns();
}

// Meant as a temporary inside a print call: the text lives until the end of the full expression,
// so s must not be kept beyond it.
struct addr_text {
    char s[32];
    explicit addr_text(const net_addr& a) { net_addr_str(&a, s, sizeof s); }
};

void copy_name(char* dst, const char* src)
{
    // Cuts a longer name to NW_NAME - 1 characters and ends it with a zero in any case; a null
    // source gives an empty name.
    snprintf(dst, NW_NAME, "%s", src ? src : "");
}

void io_send(void*, const net_addr* to, const uint8_t* data, int len)
{
    // The test entry points can put the engine into a session without ns_start, and then there is
    // no socket to send on.
    if (S.sock)
        net_sock_send(S.sock, to, data, len);
}

nd_io make_io()
{
    return nd_io{io_send, nullptr, S.port, NW_KX5_APP, ns_compat()};
}

void link_out(void* user, const uint8_t* dg, int len)
{
    ns_peer* p = static_cast<ns_peer*>(user);
    io_send(nullptr, &p->addr, dg, len);
    // During the probe the same datagram goes to both addresses, so the link works over whichever
    // path is open while the LAN address is still unproven.
    if (p->lan_probe && p->lan.ip != 0 && !net_addr_eq(&p->lan, &p->addr))
        io_send(nullptr, &p->lan, dg, len);
}

nl_out out_of(ns_peer* p) { return nl_out{link_out, p}; }

// Sends a handshake or search datagram with zero for session, sender and receiver, as it needs no
// link. The payload copy is unchecked: len must not exceed NW_MAX_DATAGRAM less NW_HEADER.
void sessionless(const net_addr* to, uint8_t type, const uint8_t* payload, int len)
{
    uint8_t buf[NW_MAX_DATAGRAM];
    nw_header h = {type, 0, 0, 0, 0, 0, 0};
    nw_hdr_write(buf, &h);
    if (len > 0)
        memcpy(buf + NW_HEADER, payload, size_t(len));
    io_send(nullptr, to, buf, NW_HEADER + len);
}

// Value 0 is the knock and value 1 the answer to it, as on_punch reads them.
void send_punch(const net_addr* to, uint32_t value)
{
    uint8_t v[4];
    nw_u32_write(v, 4, value);
    sessionless(to, NW_PUNCH, v, 4);
}

// --- players and events ---

ns_player* find_player(uint32_t id)
{
    // Id 0 stands for everybody in a message and for no player in first_local, so it must not
    // match a record.
    if (id == 0)
        return nullptr;
    for (ns_player& p : S.players)
        if (p.in_use && p.id == id)
            return &p;
    return nullptr;
}

ns_peer* find_peer(uint8_t number)
{
    for (ns_peer& p : S.peers)
        if (p.in_use && p.number == number)
            return &p;
    return nullptr;
}

int players_in_use()
{
    int n = 0;
    for (const ns_player& p : S.players)
        n += p.in_use;
    return n;
}

void recount() { S.desc.cur_players = uint32_t(players_in_use()); }

// The player that events and messages to everybody are addressed to on this machine; 0 when the
// game has made none here yet.
uint32_t first_local()
{
    for (const ns_player& p : S.players)
        if (p.in_use && p.local)
            return p.id;
    return 0;
}

// Zeroed memory, so fields that do not apply to a kind read as 0. The event belongs to ev_queue
// once passed there, and to ns_recv when it leaves the queue.
ns_event* ev_new()
{
    return static_cast<ns_event*>(calloc(1, sizeof(ns_event)));
}

// Takes ownership of e and frees it when the queue has reached the limit. The two limits let
// unreliable traffic give way first: with 20000 events waiting, an unreliable message is dropped
// while a guaranteed one or a player event still goes in.
void ev_queue(ns_event* e, int limit)
{
    if (S.count >= limit) {
        if (!queue_warned) {
            queue_warned = 1;
            fprintf(stderr, "pellvane net: the game has not read its messages for a long time: dropping\n");
        }
        free(e);
        return;
    }
    e->next = nullptr;
    if (S.last)
        S.last->next = e;
    else
        S.first = e;
    S.last = e;
    S.count++;
}

enum { QUEUE_ALL = 65536, QUEUE_UNRELIABLE = 16384 };

// Copies names and data, so the event outlives the player's slot. For a destroyed player it must
// be called before free_player, which wipes the slot; the count in players therefore still
// includes the one leaving.
void ev_player(int kind, const ns_player* p)
{
    ns_event* e = ev_new();
    if (!e)
        return;
    e->kind = kind;
    e->guaranteed = 1;
    e->to = first_local();
    e->player = p->id;
    e->players = players_in_use();
    memcpy(e->short_name, p->short_name, NW_NAME);
    memcpy(e->long_name, p->long_name, NW_NAME);
    e->data_len = p->data_len;
    memcpy(e->data, p->data, p->data_len);
    ev_queue(e, QUEUE_ALL);
}

void ev_message(int guaranteed, uint32_t from, uint32_t to, const uint8_t* data, int len)
{
    ns_event* e = ev_new();
    if (!e)
        return;
    e->kind = NS_EV_MESSAGE;
    e->guaranteed = guaranteed;
    e->from = from;
    e->to = to;
    e->data_len = uint16_t(len);
    memcpy(e->data, data, size_t(len));
    ev_queue(e, guaranteed ? QUEUE_ALL : QUEUE_UNRELIABLE);
}

void free_queue()
{
    while (S.first) {
        ns_event* e = S.first;
        S.first = e->next;
        free(e);
    }
    S.last = nullptr;
    S.count = 0;
}

// --- sending ---

int encode(const nw_msg* m, uint8_t* buf) { return nw_msg_write(buf, NW_MAX_PAYLOAD, m); }

// A message that cannot be encoded or queued is only logged, and the caller gets no sign of it.
void send_rel(ns_peer* p, const nw_msg* m, uint32_t now)
{
    uint8_t buf[NW_MAX_PAYLOAD];
    int len = encode(m, buf);
    nl_out o = out_of(p);
    if (len <= 0 || nl_send_rel(&p->link, buf, len, now, &o) != 0)
        net_log("peer %u: reliable queue refused a message", p->number);
}

void send_all(const nw_msg* m, uint32_t now)
{
    for (ns_peer& p : S.peers)
        if (p.in_use && !p.reason)
            send_rel(&p, m, now);
}

// The message points at the player's own data instead of copying it, so it has to be encoded
// before that slot changes or is wiped.
nw_msg player_msg(const ns_player* p)
{
    nw_msg m{};
    m.kind = NM_PLAYER;
    m.player = p->id;
    m.owner = p->owner;
    m.flags = p->flags;
    memcpy(m.short_name, p->short_name, NW_NAME);
    memcpy(m.long_name, p->long_name, NW_NAME);
    m.len = p->data_len;
    m.data = p->data;
    return m;
}

nw_msg session_msg()
{
    nw_msg m{};
    m.kind = NM_SESSION;
    m.desc = S.desc;
    m.desc.cur_players = uint32_t(players_in_use());
    return m;
}

// --- peers ---

ns_peer* peer_add(uint8_t number, const net_addr* addr, uint32_t now)
{
    for (ns_peer& p : S.peers) {
        if (p.in_use)
            continue;
        memset(&p, 0, sizeof p);
        p.number = number;
        p.in_use = 1;
        p.addr = *addr;
        nl_init(&p.link, S.own, number, S.session, S.link_timeout, now);
        net_log("peer %u at %s", number, addr_text(*addr).s);
        return &p;
    }
    return nullptr;
}

void free_player(ns_player* p)
{
    memset(p, 0, sizeof *p);
    recount();
}

// Drops the peer's players, then its link, then tells the others if this machine hosts, and at
// last deals with the loss of the host. The players go first because their destroyed events and
// log lines read records that free_player clears.
void peer_remove(ns_peer* peer, uint32_t now)
{
    net_log("peer %u removed: %s", peer->number, peer->reason ? peer->reason : "?");
    const uint8_t number = peer->number;
    for (ns_player& pl : S.players) {
        if (!pl.in_use || pl.owner != number)
            continue;
        if (S.visible)
            ev_player(NS_EV_DESTROYED, &pl);
        net_log("player %08x (%s) gone", pl.id, pl.short_name);
        free_player(&pl);
    }
    nl_free(&peer->link);
    // Cleared before the broadcast and the choice of a new host below, so that neither takes the
    // departed peer into account.
    peer->in_use = 0;
    peer->reason = nullptr;
    if (S.hosting) {
        nw_msg m{};
        m.kind = NM_PEER_GONE;
        m.peer = number;
        send_all(&m, now);
    }
    if (number != S.host || S.state != NS_IN_SESSION)
        return;
    // The host went before the snapshot was complete, so there is no session to carry on: ns_join
    // is woken with an error and cleans up.
    if (!S.visible) {
        S.join_result = DPERR_NOCONNECTION;
        wake();
        return;
    }
    // Every remaining machine picks the lowest number left, its own included, and needs no message
    // for it: when host 1 leaves 2, 3 and 5, number 2 takes over. If the one picked is itself
    // marked to go, its own removal runs this choice again.
    uint8_t lowest = S.own;
    for (const ns_peer& p : S.peers)
        if (p.in_use && p.number < lowest)
            lowest = p.number;
    S.host = lowest;
    if (lowest != S.own) {
        net_log("the host left; peer %u hosts now", lowest);
        return;
    }
    S.hosting = 1;
    fprintf(stderr, "pellvane net: the host left; this machine hosts the session now\n");
    ns_event* e = ev_new();
    if (!e)
        return;
    e->kind = NS_EV_HOST;
    e->guaranteed = 1;
    e->to = first_local();
    ev_queue(e, QUEUE_ALL);
}

void reset_session()
{
    for (ns_peer& p : S.peers) {
        if (p.in_use)
            nl_free(&p.link);
        memset(&p, 0, sizeof p);
    }
    memset(S.players, 0, sizeof S.players);
    free_queue();
    S.desc = nw_desc{};
    memset(S.password, 0, sizeof S.password);
    S.session = 0;
    S.own = S.host = S.next = 0;
    S.hosting = 0;
    S.state = NS_IDLE;
    S.visible = 0;
    S.join_nonce = 0;
    S.join_result = 0;
    S.join_req = nw_join_req{};
    S.join_target = net_addr{};
    S.via_announce = S.introduced = S.settled = 0;
    S.intro_pub = S.intro_lan = net_addr{};
    S.pub_answered = S.lan_answered = 0;
    S.first_answer = 0;
    memset(S.knocks, 0, sizeof S.knocks);
}

// --- session messages ---

struct peer_ctx {
    ns_peer* peer;
    uint32_t now;
};

// Judges a message before the link accepts it; -1 refuses it. The wait for an unknown player
// applies only to ids that carry the sender's own number: peer 3 naming the unknown 0x1abc0301 is
// refused here, while peer 4 naming it gets through and handle ignores the message.
int check(void* user, const uint8_t* msg, int len)
{
    const ns_peer* peer = static_cast<peer_ctx*>(user)->peer;
    nw_msg m;
    if (nw_msg_read(msg, len, &m) != 0) {
        net_drop("peer %u (%s): malformed message (kind %u, %d bytes)", peer->number, addr_text(peer->addr).s,
                 len > 0 ? msg[0] : 0u, len);
        return -1;
    }
    uint32_t id;
    if (m.kind == NM_GAME)
        id = m.from;
    else if (m.kind == NM_PLAYER_GONE || m.kind == NM_PLAYER_DATA)
        id = m.player;
    else
        return 0;
    // About a player whose NM_PLAYER has not come yet: left unacknowledged so
    // that it comes again.
    if (((id >> 8) & 0xff) == peer->number && !find_player(id))
        return -1;
    return 0;
}

// Turns a peer's game message into an event. The sending player must belong to the peer the packet
// came from, so one machine cannot speak for another's player.
void on_game(const ns_peer* peer, int reliable, const nw_msg& m)
{
    ns_player* from = find_player(m.from);
    if (!from || from->owner != peer->number) {
        net_log("peer %u: game message from %08x, not its player", peer->number, m.from);
        return;
    }
    uint32_t g = first_local();
    if (g == 0)
        return;
    // A message to one player is sent to that player's machine, so a target that is not local here
    // has nobody to receive it.
    if (m.to != 0) {
        const ns_player* to = find_player(m.to);
        if (!to || !to->local)
            return;
    }
    // The number sits in bytes 8 to 11, lowest byte first: 01 02 00 00 reads as 513. The length
    // test guarantees byte 11 exists. The signed difference survives the wrap: after 0xffffffff,
    // number 0 differs by 1 and counts as newer, while an equal or older one is dropped.
    if (S.drop_stale && !reliable && m.len > 11 && m.data[0] == 34) {
        uint32_t q = uint32_t(m.data[8]) | uint32_t(m.data[9]) << 8 | uint32_t(m.data[10]) << 16 |
                     uint32_t(m.data[11]) << 24;
        if (from->seq_valid && int32_t(q - from->last_seq) <= 0)
            return;
        from->last_seq = q;
        from->seq_valid = 1;
    }
    // A message to everybody becomes a single event here, addressed to the first local player,
    // however many players are local.
    ev_message(reliable, m.from, m.to != 0 ? m.to : g, m.data, m.len);
}

void on_peer(ns_peer* sender, const nw_msg& m, uint32_t now)
{
    if (sender->number != S.host) {
        net_drop("peer %u: NM_PEER from a member", sender->number);
        return;
    }
    // The host may name a peer already known, or this machine itself; adding it twice would give
    // two links for one number.
    if (m.peer == S.own || find_peer(m.peer))
        return;
    net_addr addr = m.pub;
    if (net_addr_is_loopback(&addr) && !net_addr_is_loopback(&sender->addr))
        addr = sender->addr;
    // Keeps S.next above every number heard of: after peer 5 is announced, the next joiner gets 6
    // even if this machine hosts by then.
    if (m.peer >= S.next)
        S.next = uint8_t(m.peer + 1);
    ns_peer* p = peer_add(m.peer, &addr, now);
    if (!p) {
        net_log("peer table full: peer %u ignored", m.peer);
        return;
    }
    // Two machines behind one router often cannot reach each other at the public address, so the
    // LAN address is tried alongside it for at most 5 seconds.
    if (m.lan.ip != 0 && na_addr_usable(&m.lan) && !net_addr_eq(&m.lan, &addr)) {
        p->lan = m.lan;
        p->lan_probe = 1;
        p->lan_deadline = now + 5000;
    }
    // A player made here before this peer was known reached only the host,
    // which may have sent the newcomer its snapshot already.
    for (const ns_player& pl : S.players)
        if (pl.in_use && pl.local) {
            nw_msg mine = player_msg(&pl);
            send_rel(p, &mine, now);
        }
}

// Adds or updates a player of another machine. The owner named in the message has to match the
// second byte of the id, because check, ns_create_player and net_machine_of all read the owner
// from there.
void on_player(const ns_peer* sender, const nw_msg& m)
{
    const uint8_t c = sender->number;
    if (m.owner != ((m.player >> 8) & 0xff)) {
        net_drop("peer %u: player %08x of peer %u", c, m.player, m.owner);
        return;
    }
    // The host may report other machines' players only as part of the snapshot, before S.visible.
    // After that each machine reports its own, and a foreign owner is refused from the host as
    // well.
    if (c == S.host && m.owner != c) {
        if (S.visible) {
            net_drop("peer %u: player %08x of peer %u", c, m.player, m.owner);
            return;
        }
        // A player without a known peer would stay in the table for good, since peer_remove clears
        // players by the number of the peer that goes.
        if (m.owner != S.own && !find_peer(m.owner))
            return;
    } else if (c != S.host && m.owner != c) {
        net_drop("peer %u: player %08x of peer %u", c, m.player, m.owner);
        return;
    }
    if (m.owner == S.own)
        return;
    ns_player* p = find_player(m.player);
    // The same player can arrive twice, in the host's snapshot and from its owner in on_peer. The
    // second copy updates the record but raises no second created event.
    const bool fresh = p == nullptr;
    if (!p) {
        for (ns_player& q : S.players)
            if (!q.in_use) {
                p = &q;
                break;
            }
        if (!p) {
            net_log("player table full: %08x ignored", m.player);
            return;
        }
        memset(p, 0, sizeof *p);
        p->in_use = 1;
    }
    p->id = m.player;
    p->owner = m.owner;
    p->flags = m.flags;
    memcpy(p->short_name, m.short_name, NW_NAME);
    memcpy(p->long_name, m.long_name, NW_NAME);
    p->local = 0;
    p->data_len = uint16_t(m.len);
    if (m.len > 0)
        memcpy(p->data, m.data, size_t(m.len));
    recount();
    if (fresh) {
        net_log("player %08x (%s / %s) of peer %u", p->id, p->short_name, p->long_name, p->owner);
        if (S.visible)
            ev_player(NS_EV_CREATED, p);
    }
}

// Acts on one message that check has let through. Messages about players raise events only once
// S.visible is set; before that they just fill the tables.
void handle(void* user, int reliable, const uint8_t* msg, int len)
{
    peer_ctx* ctx = static_cast<peer_ctx*>(user);
    ns_peer* peer = ctx->peer;
    nw_msg m;
    if (nw_msg_read(msg, len, &m) != 0)
        return;
    // Only game messages may be lost or overtaken. The kinds that change the tables build on each
    // other and must come over the reliable path.
    if (!reliable) {
        if (m.kind != NM_GAME) {
            net_drop("peer %u: unreliable message of kind %u", peer->number, m.kind);
            return;
        }
        if (!peer->reason)
            on_game(peer, 0, m);
        return;
    }
    if (peer->reason || m.kind > NM_SNAPSHOT_END)
        return;
    switch (m.kind) {
    case NM_GAME:
        on_game(peer, 1, m);
        break;
    case NM_PEER:
        on_peer(peer, m, ctx->now);
        break;
    case NM_PEER_GONE: {
        if (peer->number != S.host) {
            net_drop("peer %u: NM_PEER_GONE from a member", peer->number);
            break;
        }
        ns_peer* gone = find_peer(m.peer);
        // Only marked here, since this runs inside another link's packet; timers removes it with
        // its players. An earlier reason is kept.
        if (gone && !gone->reason)
            gone->reason = "the host reports it gone";
        break;
    }
    case NM_PLAYER:
        on_player(peer, m);
        break;
    case NM_PLAYER_GONE: {
        ns_player* p = find_player(m.player);
        // Players are destroyed by their own machine alone; not even the host may do it for
        // another.
        if (!p || p->owner != peer->number)
            break;
        if (S.visible)
            ev_player(NS_EV_DESTROYED, p);
        net_log("player %08x (%s) gone", p->id, p->short_name);
        free_player(p);
        break;
    }
    case NM_PLAYER_DATA: {
        ns_player* p = find_player(m.player);
        if (!p || p->owner != peer->number)
            break;
        p->data_len = uint16_t(m.len);
        if (m.len > 0)
            memcpy(p->data, m.data, size_t(m.len));
        if (S.visible)
            ev_player(NS_EV_DATA, p);
        break;
    }
    case NM_SESSION:
        if (peer->number != S.host) {
            net_drop("peer %u: NM_SESSION from a member", peer->number);
            break;
        }
        if (memcmp(&m.desc.instance, &S.desc.instance, sizeof(nw_guid)) == 0) {
            nw_guid instance = S.desc.instance;
            S.desc = m.desc;
            S.desc.instance = instance;
        }
        // The host's count may run ahead of or behind the players known here, so the count is
        // taken again from this machine's own table.
        recount();
        break;
    case NM_SNAPSHOT_END:
        if (peer->number != S.host || S.visible)
            break;
        // From here on player changes raise events. Those that came with the snapshot raised none,
        // so the game finds them through ns_players.
        S.visible = 1;
        net_log("joined: the snapshot is in (%d players)", players_in_use());
        wake();
        break;
    default:
        break;
    }
}

// --- the handshake ---

void fill_info(nw_session_info* info)
{
    memset(info, 0, sizeof *info);
    info->desc = S.desc;
    info->desc.cur_players = uint32_t(players_in_use());
    info->compat = ns_compat();
    for (const ns_player& p : S.players) {
        if (!p.in_use)
            continue;
        nw_player_info& o = info->players[info->count++];
        o.id = p.id;
        memcpy(o.short_name, p.short_name, NW_NAME);
        memcpy(o.long_name, p.long_name, NW_NAME);
    }
}

// Also answers a repeated request, so it is built afresh and carries the current S.next and
// description. It goes out without the link, as the joiner learns the session and its own number
// only from this datagram.
void send_accept(const ns_peer* p)
{
    nw_join_accept a{};
    a.nonce = p->join_nonce;
    a.session = S.session;
    a.peer = p->number;
    a.host_peer = S.own;
    a.next_peer = S.next;
    a.desc = S.desc;
    a.desc.cur_players = uint32_t(players_in_use());
    uint8_t buf[NW_MAX_PAYLOAD];
    int len = nw_join_accept_write(buf, sizeof buf, &a);
    if (len > 0)
        sessionless(&p->addr, NW_JOIN_ACCEPT, buf, len);
}

// The nonce goes back unchanged, which lets the joiner tell the answer to its present attempt from
// one to an earlier attempt.
void send_refuse(const net_addr* to, uint64_t nonce, int32_t code)
{
    uint8_t buf[16];
    int len = nw_join_refuse_write(buf, sizeof buf, nonce, code);
    if (len > 0)
        sessionless(to, NW_JOIN_REFUSE, buf, len);
}

// Returns 0 to admit or the DirectPlay error to send back. The compat bits must be equal, not
// merely overlap: 3 against 1 is refused.
int32_t admission(const nw_join_req& r)
{
    if (r.compat != ns_compat())
        return DPERR_INVALIDPARAM;
    // S.password is filled by ns_host, so a member that took over as host has none and refuses all
    // joiners of a protected session.
    if (S.desc.password && (S.password[0] == 0 || strcmp(r.password, S.password) != 0))
        return DPERR_INVALIDPASSWORD;
    if ((S.desc.flags & DPSESSION_NEWPLAYERSDISABLED) || players_in_use() >= int(S.desc.max_players))
        return DPERR_NONEWPLAYERS;
    // Fifteen peers and the host make 16 machines. Numbers are one byte and are not given out
    // twice, so joining also ends once S.next reaches 254, however few machines are still there.
    int peers = 0;
    for (const ns_peer& p : S.peers)
        peers += p.in_use;
    if (peers >= 15 || S.next >= 254)
        return DPERR_CANTADDPLAYER;
    return 0;
}

void on_join_req(const net_addr* a, const uint8_t* payload, int len, uint32_t now)
{
    nw_join_req r;
    if (nw_join_req_read(payload, len, &r) != 0) {
        net_drop("JOIN_REQ from %s: malformed", addr_text(*a).s);
        return;
    }
    if (S.state != NS_IN_SESSION || !S.hosting)
        return;
    if (memcmp(&r.instance, &S.desc.instance, sizeof(nw_guid)) != 0 ||
        memcmp(&r.app, &S.desc.app, sizeof(nw_guid)) != 0) {
        send_refuse(a, r.nonce, DPERR_NOSESSIONS);
        return;
    }
    // The request is repeated until answered. The same address and nonce mean the accept got lost,
    // so it is sent again; the snapshot needs no repeat, as its reliable link resends it. A new
    // nonce means the machine started over, and its old peer and players go first.
    for (ns_peer& p : S.peers) {
        if (!p.in_use || !net_addr_eq(&p.addr, a))
            continue;
        if (p.join_nonce == r.nonce) {
            send_accept(&p);
            return;
        }
        p.reason = "it joined again";
        peer_remove(&p, now);
    }
    int32_t code = admission(r);
    if (code != 0) {
        net_log("join from %s refused: %08x", addr_text(*a).s, uint32_t(code));
        send_refuse(a, r.nonce, code);
        return;
    }
    ns_peer* p = peer_add(S.next, a, now);
    if (!p) {
        send_refuse(a, r.nonce, DPERR_CANTADDPLAYER);
        return;
    }
    // Raised only after peer_add has succeeded, so a full table uses up no number, and before
    // send_accept, which passes S.next on to the joiner.
    S.next++;
    p->join_nonce = r.nonce;
    p->lan = net_addr{r.lan_ip, r.lan_port, 0};
    fprintf(stderr, "pellvane net: %s joins the session (peer %u)\n", addr_text(*a).s, p->number);
    send_accept(p);
    // The order of the snapshot matters: peers come first because on_player ignores a player whose
    // owner is unknown, then the players, then the description. Each older peer learns of the
    // newcomer in the same loop, so both ends open their link.
    for (ns_peer& o : S.peers) {
        if (!o.in_use || o.reason || &o == p)
            continue;
        nw_msg about_old{};
        about_old.kind = NM_PEER;
        about_old.peer = o.number;
        about_old.pub = o.addr;
        about_old.lan = o.lan;
        send_rel(p, &about_old, now);
        nw_msg about_new{};
        about_new.kind = NM_PEER;
        about_new.peer = p->number;
        about_new.pub = *a;
        about_new.lan = p->lan;
        send_rel(&o, &about_new, now);
    }
    for (const ns_player& pl : S.players)
        if (pl.in_use) {
            nw_msg m = player_msg(&pl);
            send_rel(p, &m, now);
        }
    nw_msg s = session_msg();
    send_rel(p, &s, now);
    // Must be the last message: it makes the joiner visible, after which it refuses other
    // machines' players from the host.
    nw_msg end{};
    end.kind = NM_SNAPSHOT_END;
    send_rel(p, &end, now);
}

// Turns a waiting joiner into a member. State, nonce, sender and instance must all match the
// attempt under way, so a late or doubled accept changes nothing: after the first one the state is
// no longer NS_JOINING.
void on_join_accept(const net_addr* a, const uint8_t* payload, int len, uint32_t now)
{
    nw_join_accept acc;
    if (nw_join_accept_read(payload, len, &acc) != 0) {
        net_drop("JOIN_ACCEPT from %s: malformed", addr_text(*a).s);
        return;
    }
    if (S.state != NS_JOINING || acc.nonce != S.join_nonce || !net_addr_eq(a, &S.join_target) ||
        memcmp(&acc.desc.instance, &S.join_req.instance, sizeof(nw_guid)) != 0)
        return;
    S.hosting = 0;
    S.desc = acc.desc;
    S.session = acc.session;
    S.next = acc.next_peer;
    // Own number and session must be in place before peer_add below, which builds the link to the
    // host from them.
    S.own = acc.peer;
    S.host = acc.host_peer;
    S.state = NS_IN_SESSION;
    S.visible = 0;
    if (peer_add(acc.host_peer, a, now)) {
        net_log("accepted as peer %u by the host (peer %u)", S.own, S.host);
    } else {
        S.join_result = DPERR_GENERIC;
        wake();
    }
}

void on_join_refuse(const net_addr* a, const uint8_t* payload, int len)
{
    uint64_t nonce;
    int32_t code;
    if (nw_join_refuse_read(payload, len, &nonce, &code) != 0) {
        net_drop("JOIN_REFUSE from %s: malformed", addr_text(*a).s);
        return;
    }
    if (S.state == NS_JOINING && nonce == S.join_nonce && net_addr_eq(a, &S.join_target)) {
        S.join_result = code;
        wake();
    }
}

// Value 0 asks and only a host answers it, with value 1. An answer counts only for a joiner that
// has been introduced and has not yet settled on an address.
void on_punch(const net_addr* a, const uint8_t* payload, int len, uint32_t now)
{
    uint32_t v;
    if (nw_u32_read(payload, len, &v) != 0 || v > 1) {
        net_drop("PUNCH from %s: malformed", addr_text(*a).s);
        return;
    }
    if (v == 0) {
        if (S.state == NS_IN_SESSION && S.hosting)
            send_punch(a, 1);
        return;
    }
    if (S.state != NS_JOINING || !S.via_announce || !S.introduced || S.settled)
        return;
    // The time of the first answer, from either address, starts the short grace that ns_join gives
    // the LAN address.
    if (S.intro_lan.ip != 0 && net_addr_eq(a, &S.intro_lan)) {
        if (!S.lan_answered && !S.pub_answered)
            S.first_answer = now;
        S.lan_answered = 1;
    } else if (net_addr_eq(a, &S.intro_pub)) {
        if (!S.lan_answered && !S.pub_answered)
            S.first_answer = now;
        S.pub_answered = 1;
    } else {
        return;
    }
    net_log("punch answered from %s", addr_text(*a).s);
    wake();
}

// Called with an introduction from the announce server. Role 0 tells the host about a joiner, and
// role 1 tells the joiner where the host is; the instance must match the session concerned in both
// cases.
void on_intro(uint32_t role, const nw_guid* guid, const net_addr* pub, const net_addr* lan, uint32_t now)
{
    if (role == 0) {
        if (S.state != NS_IN_SESSION || !S.hosting || memcmp(guid, &S.desc.instance, sizeof(nw_guid)) != 0)
            return;
        net_log("introduced to a joiner at %s / %s", addr_text(*pub).s, addr_text(*lan).s);
        for (const net_addr* addr : {pub, lan}) {
            if (addr->ip == 0)
                continue;
            // Takes the slot whose time ends soonest. As all of them run for 5 seconds, with eight
            // knocks under way the one begun first gives way.
            knock_slot* slot = &S.knocks[0];
            for (knock_slot& k : S.knocks)
                if (int32_t(k.until - slot->until) < 0)
                    slot = &k;
            slot->addr = *addr;
            slot->until = now + 5000;
            // Set back by 200 ms so that the next pass of timers knocks at once instead of waiting
            // out an interval.
            slot->last = now - 200;
        }
        return;
    }
    if (role != 1 || S.state != NS_JOINING || !S.via_announce ||
        memcmp(guid, &S.join_req.instance, sizeof(nw_guid)) != 0)
        return;
    S.intro_pub = *pub;
    S.intro_lan = *lan;
    if (!S.introduced)
        net_log("introduced to the host at %s / %s", addr_text(*pub).s, addr_text(*lan).s);
    S.introduced = 1;
    wake();
}

// Link traffic must fit in session, receiver and sender number, and in the address known for that
// sender; only then does the link see the packet.
void on_link_packet(const net_addr* a, const nw_header& h, const uint8_t* payload, int len, uint32_t now)
{
    if (S.state != NS_IN_SESSION || h.session != S.session || h.receiver != S.own) {
        net_log("datagram from %s: not for this session", addr_text(*a).s);
        return;
    }
    ns_peer* peer = find_peer(h.sender);
    if (!peer || peer->reason) {
        net_log("datagram from %s: unknown peer %u", addr_text(*a).s, h.sender);
        return;
    }
    // Both ends switch to the LAN address at different moments, so for a while datagrams may come
    // from the current address, the probed one or the one used before.
    const bool from_lan = peer->lan_probe && peer->lan.ip != 0 && net_addr_eq(a, &peer->lan);
    const bool from_former = peer->former.ip != 0 && net_addr_eq(a, &peer->former);
    if (!net_addr_eq(a, &peer->addr) && !from_lan && !from_former) {
        net_drop("datagram for peer %u from %s: not its address", peer->number, addr_text(*a).s);
        return;
    }
    peer_ctx ctx = {peer, now};
    nl_out o = out_of(peer);
    int r = nl_on_packet(&peer->link, &h, payload, len, now, &o, check, handle, &ctx);
    if (r < 0) {
        net_drop("peer %u: packet type %u refused", peer->number, h.type);
        return;
    }
    // The packet may have removed nothing, but its handler may have moved on:
    // the peer record stays in place until the end of the pass.
    if (peer->lan_probe) {
        // An answer from the LAN address proves that path, so sending moves there and the probe
        // ends. An answer by the other path shortens the probe to 300 ms: with the deadline at
        // 6000, a packet at 1200 brings it to 1500, and one at 1300 leaves it, as 1600 would be
        // later.
        if (from_lan && !net_addr_eq(a, &peer->addr)) {
            net_log("peer %u answers at its LAN address %s", peer->number, addr_text(*a).s);
            peer->former = peer->addr;
            peer->addr = peer->lan;
            peer->lan_probe = 0;
        } else if (int32_t(peer->lan_deadline - (now + 300)) > 0) {
            peer->lan_deadline = now + 300;
        }
    }
    // The link reports that the peer said goodbye. Its record is only marked, as the rest of the
    // pass may still refer to it.
    if (r == 1 && !peer->reason)
        peer->reason = "it left";
}

// Sorts one datagram with the mutex held. What does not parse as the engine's own header is first
// offered to nd_raw and reported as refused only if that does not want it either.
void dispatch(const net_addr* a, const uint8_t* dg, int n, uint32_t now)
{
    if (n > NW_MAX_DATAGRAM) {
        net_drop("datagram from %s: not ours or malformed (%d bytes)", addr_text(*a).s, n);
        return;
    }
    nw_header h;
    if (nw_hdr_read(dg, n, &h) != 0) {
        nd_io io = make_io();
        if (!nd_raw(&io, a, dg, n, now))
            net_drop("datagram from %s: not ours or malformed (%d bytes)", addr_text(*a).s, n);
        return;
    }
    const uint8_t* payload = dg + NW_HEADER;
    const int len = n - NW_HEADER;
    switch (h.type) {
    case NW_ENUM_REQ: {
        nw_guid app;
        uint32_t compat;
        if (nw_enum_req_read(payload, len, &app, &compat) != 0) {
            net_drop("ENUM_REQ from %s: malformed", addr_text(*a).s);
            return;
        }
        // Only the host answers a search, and only for the same application. The searcher's compat
        // bits are not compared here: the answer carries the host's, and admission settles the
        // matter at the join.
        if (S.state == NS_IN_SESSION && S.hosting && memcmp(&app, &S.desc.app, sizeof app) == 0) {
            nw_session_info info;
            fill_info(&info);
            uint8_t buf[NW_MAX_PAYLOAD];
            int w = nw_session_info_write(buf, sizeof buf, &info);
            if (w > 0)
                sessionless(a, NW_ENUM_RESP, buf, w);
        }
        return;
    }
    case NW_ENUM_RESP: {
        nd_io io = make_io();
        nd_datagram(&io, a, &h, payload, len, now);
        return;
    }
    case NW_JOIN_REQ:
        on_join_req(a, payload, len, now);
        return;
    case NW_JOIN_ACCEPT:
        on_join_accept(a, payload, len, now);
        return;
    case NW_JOIN_REFUSE:
        on_join_refuse(a, payload, len);
        return;
    case NW_PUNCH:
        on_punch(a, payload, len, now);
        return;
    default:
        // Relies on the link's packet types forming one unbroken range from NW_REL_DATA to NW_BYE;
        // a type outside it is ignored without a log line.
        if (h.type >= NW_REL_DATA && h.type <= NW_BYE)
            on_link_packet(a, h, payload, len, now);
        return;
    }
}

// The periodic half of a pass, run after its datagrams: announcing and knocking on a host, ending
// LAN probes, statistics every 5 seconds, then the links. Removal comes last.
void timers(uint32_t now)
{
    if (S.state != NS_IN_SESSION)
        return;
    if (S.hosting) {
        nw_session_info info;
        fill_info(&info);
        nd_io io = make_io();
        na_host_tick(&io, &info, now);
        for (knock_slot& k : S.knocks)
            if (k.addr.ip != 0 && int32_t(k.until - now) > 0 && now - k.last > 199) {
                send_punch(&k.addr, 0);
                k.last = now;
            }
    }
    for (ns_peer& p : S.peers)
        if (p.in_use && p.lan_probe && int32_t(now - p.lan_deadline) > 0)
            p.lan_probe = 0;
    if (net_log_on() && now - S.last_stats > 4999) {
        S.last_stats = now;
        for (const ns_peer& p : S.peers)
            if (p.in_use) {
                const nl_counters& c = p.link.count;
                net_log("peer %u: rtt %u ms, reliable %u sent / %u resent, unreliable %u out / %u in, %u packets "
                        "in, %u dup, %u refused, %d waiting",
                        p.number, p.link.srtt, c.rel_sent, c.retransmits, c.unrel_sent, c.unrel_received,
                        c.accepted, c.duplicates, c.refused, p.link.queue_len);
            }
    }
    // All failing links are marked before any peer is removed, because peer_remove sends to the
    // remaining peers and send_all has to skip those that are failing too.
    for (ns_peer& p : S.peers) {
        if (!p.in_use || p.reason)
            continue;
        nl_out o = out_of(&p);
        if (nl_tick(&p.link, now, &o)) {
            p.reason = p.link.broken ? "its link broke" : "timed out";
            fprintf(stderr, "pellvane net: peer %u %s\n", p.number, p.reason);
        }
    }
    for (ns_peer& p : S.peers)
        if (p.in_use && p.reason)
            peer_remove(&p, now);
}

void thread_main(void*)
{
    static uint8_t buf[NW_MAX_DATAGRAM + 1];
    for (;;) {
        net_addr from{};
        // Waits for a datagram without the mutex, so the game's calls are not held up; the short
        // time-out lets timers run even when nothing arrives.
        int n = net_sock_recv(S.sock, &from, buf, NW_MAX_DATAGRAM, 10);
        uint32_t now = net_now_ms();
        lock();
        // Tested after the receive and under the mutex: once running is 0 the thread touches
        // neither S nor the socket again, and ns_reset may close it.
        if (S.stop) {
            S.running = 0;
            wake();
            unlock();
            return;
        }
        if (n > 0)
            dispatch(&from, buf, n, now);
        timers(now);
        unlock();
        nd_io io = make_io();
        nd_tick(&io, now);
        // A failing receive can return at once, so this pause keeps the loop from spinning.
        if (n < 0)
            os_sleep_us(10000);
    }
}

// Under the network pacing the game's thread runs the engine at every step:
// what the peer sent for the step, then the timers, on the steps' clock.
void paced_step(uint32_t now)
{
    static uint8_t buf[NW_MAX_DATAGRAM + 1];
    // One hold of the mutex covers all datagrams of the step and the timers, so the game's calls
    // see the state before or after a whole batch.
    lock();
    net_addr from{};
    for (int n; (n = net_lockstep_take(&from, buf, NW_MAX_DATAGRAM)) > 0;)
        dispatch(&from, buf, n, now);
    timers(now);
    unlock();
    nd_io io = make_io();
    nd_tick(&io, now);
}

// Entered with the mutex held and leaves it released, unlike its neighbours. The goodbye lets a
// host that had already accepted drop this peer now instead of waiting for its time-out; it must
// go out before reset_session frees the links.
int32_t join_failed(int32_t result)
{
    fprintf(stderr, "pellvane net: joining failed (%08x)\n", uint32_t(result));
    for (ns_peer& p : S.peers)
        if (p.in_use) {
            nl_out o = out_of(&p);
            nl_send_bye(&p.link, &o);
        }
    reset_session();
    unlock();
    return result;
}

// Starts the engine once, with the mutex held. A failure is remembered in S.failed, so later calls
// return -1 without trying again until ns_reset clears it.
int start_locked()
{
    if (S.started || S.failed)
        return S.started ? 0 : -1;
    int port = settings_int("net.port", 27420);
    if (port < 1 || port > 65535)
        port = 27420;
    int secs = settings_int("net.timeout", 10);
    // Seconds become milliseconds with a floor of two seconds: 10 gives 10000, while 1, 0 or a
    // negative value gives 2000.
    S.link_timeout = secs > 2 ? secs * 1000 : 2000;
    S.drop_stale = settings_bool("gameplay.net_drop_stale", 0) != 0;
    int bound = port;
    const bool paced = net_lockstep_on();
    if (paced)
        S.sock = net_lockstep_socket();
    else
        S.sock = net_sock_init() == 0 ? net_sock_open(port, 10, &bound) : nullptr;
    if (!S.sock) {
        fprintf(stderr, "pellvane net: cannot open a UDP port at %d..%d: no network play\n", port, port + 9);
        S.failed = 1;
        return -1;
    }
    S.port = uint16_t(bound);
    nd_init();
    na_init(ns_build());
    na_set_intro(on_intro);
    // Under the pacing no thread is started: net_lockstep calls paced_step from the game's thread,
    // and S.running stays 0, so ns_reset has nothing to wait for.
    if (paced) {
        net_lockstep_set_engine(paced_step);
        S.started = 1;
        started_any.store(true);
        fprintf(stderr, "pellvane net: network play on UDP port %u, paced\n", S.port);
        return 0;
    }
    // Set before the thread exists and undone if it cannot start, as ns_reset would otherwise wait
    // for a thread that never clears it.
    S.running = 1;
    if (os_thread_start(thread_main, nullptr, 256 * 1024) != 0) {
        S.running = 0;
        net_sock_close(S.sock);
        S.sock = nullptr;
        S.failed = 1;
        return -1;
    }
    S.started = 1;
    started_any.store(true);
    fprintf(stderr, "pellvane net: network play on UDP port %u\n", S.port);
    return 0;
}

} // namespace

int ns_available() { return net_sock_init() == 0 ? 1 : 0; }

int ns_start()
{
    lock();
    int r = start_locked();
    unlock();
    return r;
}

bool ns_started() { return started_any.load(); }

uint16_t ns_port() { return S.port; }

// Gathers the settings that have to agree between machines into bits 1, 2 and 4: crash fixes and
// the stale filter without the third give 3. The value is kept until ns_reset, so it cannot change
// in the middle of a session.
uint32_t ns_compat()
{
    int c = compat_bits.load();
    if (c < 0) {
        c = (qol_fix_crashes() ? 1 : 0) | (settings_bool("gameplay.net_drop_stale", 0) ? 2 : 0) |
            (qol_play_morrowgast() ? 4 : 0);
        compat_bits.store(c);
    }
    return uint32_t(c);
}

// The compat bits fill the lowest byte and the constant 2 the one above: with compat 3 the result
// is 0x50560203.
uint32_t ns_build() { return 0x50560000u | 2u << 8 | ns_compat(); }

// Opens a session with this machine as peer 1. The caller's description is changed too: it
// receives the new instance, the corrected player limit and the password flag.
int32_t ns_host(nw_desc* desc, const char* password)
{
    if (ns_start() != 0)
        return DPERR_UNAVAILABLE;
    lock();
    if (S.state != NS_IDLE) {
        unlock();
        return DPERR_ALREADYINITIALIZED;
    }
    reset_session();
    // 0 is what S.session holds outside a session and what handshake headers carry, so a real
    // session must not have it.
    do {
        net_random(&S.session, sizeof S.session);
    } while (S.session == 0);
    net_random(desc->instance.b, 16);
    // Writes the version 4 mark of a random GUID into the top half of the byte and keeps the lower
    // half: 0xa7 becomes 0x47.
    desc->instance.b[7] = uint8_t((desc->instance.b[7] & 0x0f) | 0x40);
    // A limit outside 1 to 16 becomes 16, so both 0 and 40 give 16.
    if (desc->max_players < 1 || desc->max_players > 16)
        desc->max_players = 16;
    desc->cur_players = 0;
    copy_name(S.password, password);
    desc->password = S.password[0] != 0;
    if (desc->password)
        desc->flags |= DPSESSION_PASSWORDREQUIRED;
    else
        desc->flags &= ~DPSESSION_PASSWORDREQUIRED;
    S.desc = *desc;
    S.hosting = 1;
    S.own = S.host = 1;
    S.next = 2;
    S.state = NS_IN_SESSION;
    S.visible = 1;
    fprintf(stderr, "pellvane net: hosting \"%s\" on UDP port %u\n", S.desc.name, S.port);
    unlock();
    return 0;
}

// Blocks until joined, refused or out of time. It sends introductions, knocks and requests itself,
// but the answers are handled by dispatch, which changes S while pause_ms lets go of the mutex;
// each round therefore looks at the state anew. The listing must already be known to nd_find.
int32_t ns_join(const nw_desc* desc, const char* password, nw_desc* out)
{
    if (ns_start() != 0)
        return DPERR_UNAVAILABLE;
    nd_entry listing;
    if (nd_find(&desc->instance, &listing, net_now_ms()) != 0)
        return DPERR_NOSESSIONS;
    lock();
    if (S.state != NS_IDLE) {
        unlock();
        return DPERR_ALREADYINITIALIZED;
    }
    reset_session();
    S.state = NS_JOINING;
    S.join_target = listing.addr;
    nw_join_req& r = S.join_req;
    do {
        net_random(&r.nonce, sizeof r.nonce);
    } while (r.nonce == 0);
    S.join_nonce = r.nonce;
    r.app = listing.info.desc.app;
    r.instance = desc->instance;
    r.compat = ns_compat();
    copy_name(r.password, password);
    // Without a known LAN address the request carries zeros, and peers told of this machine then
    // skip the LAN probe.
    net_addr lan{};
    if (na_local_addr(S.port, &lan) != 0)
        lan = net_addr{};
    r.lan_ip = lan.ip;
    r.lan_port = lan.port;
    // An announced session may lie behind a router, so introduction and knocking come first. A
    // session found directly is reachable at the address that answered, and counts as settled.
    if (listing.announced) {
        S.via_announce = 1;
        S.intro_pub = listing.pub;
        S.intro_lan = listing.lan;
        fprintf(stderr, "pellvane net: joining \"%s\" through the announce server\n", listing.info.desc.name);
    } else {
        S.settled = 1;
        fprintf(stderr, "pellvane net: joining \"%s\" at %s\n", listing.info.desc.name,
                addr_text(S.join_target).s);
    }
    const uint32_t start = net_now_ms();
    // Set back by a full interval each, so the first introduction, knock and request go out as
    // soon as their phase begins.
    uint32_t last_intro = start - 1000, last_knock = start - 200, last_req = start - 500, knock_start = 0;
    int knock_started = 0;
    // Through the announce server, up to 4 seconds may go to the introduction and 5 to knocking,
    // which leaves about 6 of the 15 for the request and the snapshot.
    const uint32_t limit = S.via_announce ? 15000 : 10000;
    int32_t result = 0;
    for (;;) {
        // Looked at first, since the host can also be lost after the accept, when the state is
        // already NS_IN_SESSION.
        if (S.join_result != 0) {
            result = S.join_result;
            break;
        }
        uint32_t now = net_now_ms();
        if (S.state == NS_IN_SESSION) {
            if (S.visible) {
                if (out)
                    *out = S.desc;
                fprintf(stderr, "pellvane net: joined \"%s\" as peer %u\n", S.desc.name, S.own);
                unlock();
                return 0;
            }
            // Accepted, but the snapshot is not in yet; this wait counts against the same limit,
            // from the same start.
            if (now - start > limit) {
                result = DPERR_TIMEOUT;
                break;
            }
            pause_ms(50);
            continue;
        }
        if (now - start > limit) {
            result = DPERR_TIMEOUT;
            break;
        }
        if (S.state == NS_JOINING && !S.settled) {
            if (!S.introduced) {
                if (now - last_intro > 999) {
                    nd_io io = make_io();
                    na_join(&io, &listing.info.desc);
                    last_intro = now;
                }
                // Without an introduction the addresses from the listing stand in for it, and the
                // knocking goes on as if it had come.
                if (now - start > 4000) {
                    net_log("no introduction from the announce server: trying the listed addresses");
                    S.intro_pub = listing.pub;
                    S.intro_lan = listing.lan;
                    S.introduced = 1;
                } else {
                    pause_ms(20);
                    continue;
                }
            }
            if (!knock_started) {
                knock_started = 1;
                knock_start = now;
            }
            if (now - last_knock > 199) {
                send_punch(&S.intro_pub, 0);
                if (S.intro_lan.ip != 0)
                    send_punch(&S.intro_lan, 0);
                last_knock = now;
            }
            // A LAN answer wins at once; a public one waits 300 ms for it. With the public answer
            // at 100 ms, a LAN answer at 250 still wins, otherwise the public address is taken at
            // about 400. With no answer in 5 seconds the public address is tried all the same.
            const char* why = nullptr;
            if (S.lan_answered) {
                S.join_target = S.intro_lan;
                why = "its LAN address";
            } else if (S.pub_answered) {
                if (now - S.first_answer >= 300 || now - knock_start > 5000) {
                    S.join_target = S.intro_pub;
                    why = "its public address";
                }
            } else if (now - knock_start > 5000) {
                S.join_target = S.intro_pub;
                why = "no punch answered";
            }
            if (why) {
                S.settled = 1;
                fprintf(stderr, "pellvane net: joining at %s (%s)\n", addr_text(S.join_target).s, why);
            }
        }
        // Repeated every 500 ms with the same nonce, so the host recognises a repeat and sends its
        // accept again.
        if (S.state == NS_JOINING && S.settled && now - last_req > 499) {
            uint8_t buf[NW_MAX_PAYLOAD];
            int len = nw_join_req_write(buf, sizeof buf, &S.join_req);
            if (len > 0)
                sessionless(&S.join_target, NW_JOIN_REQ, buf, len);
            last_req = now;
        }
        pause_ms(S.settled ? 50 : 20);
    }
    return join_failed(result);
}

// Leaves the session, or drops a join under way, and returns to NS_IDLE. It may block while the
// last guaranteed messages are delivered.
void ns_close()
{
    lock();
    if (S.state == NS_IN_SESSION) {
        // Guaranteed messages still unacknowledged are not given up while the
        // peers keep acknowledging. A lost copy waits up to the longest
        // retransmission time-out before it goes again, and its answer a round
        // trip more, so the patience after the last progress, and before the
        // first, is that long.
        const uint64_t patience = uint64_t(NL_RTO_MAX + 500) * 1000000u;
        const uint64_t start = pause_clock_ns();
        uint64_t deadline = start + patience;
        // The cap on the whole wait, however much progress is made: the link's own time-out, but
        // at least 300 ms.
        const uint64_t limit = start + uint64_t(S.link_timeout > 300 ? S.link_timeout : 300) * 1000000u;
        int last_left = -1;
        for (;;) {
            // Counts what still waits in the queue and what is sent but unacknowledged in the
            // window. Peers marked to go are left out, as they will acknowledge nothing more.
            int left = 0;
            for (const ns_peer& p : S.peers)
                if (p.in_use && !p.reason) {
                    left += p.link.queue_len;
                    for (const nl_node* n : p.link.window)
                        left += n != nullptr;
                }
            const uint64_t now = pause_clock_ns();
            // Fewer messages left than a round ago is progress and renews the patience. The start
            // value of -1 keeps the first round from being compared with anything.
            if (last_left >= 0 && left < last_left)
                deadline = now + patience;
            last_left = left;
            if (left == 0 || now >= deadline || now >= limit)
                break;
            pause_ms(10);
        }
        // Sent three times because the links are freed right afterwards, so a lost goodbye could
        // not be repeated later.
        for (int i = 0; i < 3; i++)
            for (ns_peer& p : S.peers)
                if (p.in_use) {
                    nl_out o = out_of(&p);
                    nl_send_bye(&p.link, &o);
                }
        if (S.hosting) {
            nd_io io = make_io();
            na_withdraw(&io);
        }
        fprintf(stderr, "pellvane net: left the session\n");
    }
    if (S.state != NS_IDLE)
        reset_session();
    unlock();
}

int ns_in_session()
{
    lock();
    int r = S.state == NS_IN_SESSION;
    unlock();
    return r;
}

int ns_is_host()
{
    lock();
    int r = S.state == NS_IN_SESSION && S.hosting;
    unlock();
    return r;
}

int ns_session_desc(nw_desc* out)
{
    lock();
    int r = -1;
    if (S.state == NS_IN_SESSION) {
        *out = S.desc;
        out->cur_players = uint32_t(players_in_use());
        r = 0;
    }
    unlock();
    return r;
}

void ns_enable_new_players(int enable)
{
    lock();
    const bool disabled = (S.desc.flags & DPSESSION_NEWPLAYERSDISABLED) != 0;
    // The comparison is true only when the wish differs from the present state: disabled and asked
    // to enable, or the reverse. A repeated call thus sends nothing.
    if (S.state == NS_IN_SESSION && S.hosting && disabled == (enable != 0)) {
        if (enable)
            S.desc.flags &= ~DPSESSION_NEWPLAYERSDISABLED;
        else
            S.desc.flags |= DPSESSION_NEWPLAYERSDISABLED;
        net_log("new players %s", enable ? "enabled" : "disabled");
        nw_msg m = session_msg();
        send_all(&m, net_now_ms());
    }
    unlock();
}

// Makes a player on this machine and tells all peers. No event is queued for it, as the game
// learns the id through out_id.
int32_t ns_create_player(const char* short_name, const char* long_name, const void* data, int len, uint32_t flags,
                         uint32_t* out_id)
{
    if (len < 0 || len > NS_MAX_DATA)
        return DPERR_INVALIDPARAM;
    lock();
    if (S.state != NS_IN_SESSION) {
        unlock();
        return DPERR_INVALIDOBJECT;
    }
    ns_player* slot = nullptr;
    for (ns_player& p : S.players)
        if (!p.in_use) {
            slot = &p;
            break;
        }
    if (!slot || players_in_use() >= int(S.desc.max_players)) {
        unlock();
        return DPERR_CANTADDPLAYER;
    }
    // Session 0xabc12 gives 0xabc, which with own number 3 makes the base 0x1abc0300; the first
    // player is then 0x1abc0301. The low byte runs from 1 to 255, so it cannot spill into the
    // machine's number above it.
    const uint32_t base = 0x10000000u + uint32_t((S.session >> 8) & 0xfff) * 65536u + uint32_t(S.own) * 256u;
    uint32_t id;
    do {
        id = base + S.counter % 255 + 1;
        S.counter++;
    } while (find_player(id));
    memset(slot, 0, sizeof *slot);
    slot->in_use = 1;
    slot->id = id;
    slot->owner = S.own;
    slot->local = 1;
    slot->flags = flags;
    copy_name(slot->short_name, short_name);
    copy_name(slot->long_name, long_name);
    slot->data_len = uint16_t(len);
    if (len > 0)
        memcpy(slot->data, data, size_t(len));
    recount();
    if (out_id)
        *out_id = id;
    nw_msg m = player_msg(slot);
    send_all(&m, net_now_ms());
    net_log("local player %08x (%s / %s)", id, slot->short_name, slot->long_name);
    unlock();
    return 0;
}

// Only a local player can be destroyed. The record is wiped last, as the log line still reads its
// name.
int32_t ns_destroy_player(uint32_t id)
{
    lock();
    ns_player* p = S.state == NS_IN_SESSION ? find_player(id) : nullptr;
    if (!p || !p->local) {
        unlock();
        return DPERR_INVALIDPLAYER;
    }
    nw_msg m{};
    m.kind = NM_PLAYER_GONE;
    m.player = id;
    send_all(&m, net_now_ms());
    net_log("player %08x (%s) gone", id, p->short_name);
    free_player(p);
    unlock();
    return 0;
}

// With DPSET_LOCAL the data stays on this machine and may be set for any known player. Without it
// the player must be local, and the peers are told.
int32_t ns_set_player_data(uint32_t id, const void* data, int len, uint32_t flags)
{
    if (len < 0 || len > NS_MAX_DATA)
        return DPERR_INVALIDPARAM;
    lock();
    ns_player* p = S.state == NS_IN_SESSION ? find_player(id) : nullptr;
    int32_t r = 0;
    if (!p) {
        r = DPERR_INVALIDPLAYER;
    } else if (!(flags & DPSET_LOCAL) && !p->local) {
        r = DPERR_ACCESSDENIED;
    } else {
        p->data_len = uint16_t(len);
        if (len > 0)
            memcpy(p->data, data, size_t(len));
        if (!(flags & DPSET_LOCAL)) {
            nw_msg m{};
            m.kind = NM_PLAYER_DATA;
            m.player = id;
            m.len = len;
            m.data = p->data;
            send_all(&m, net_now_ms());
        }
    }
    unlock();
    return r;
}

// The assignment copies just the ns_player_info part, so the engine's bookkeeping stays inside.
// After the unlock p is only compared with null.
int32_t ns_get_player(uint32_t id, ns_player_info* out)
{
    lock();
    const ns_player* p = S.state == NS_IN_SESSION ? find_player(id) : nullptr;
    if (p)
        *out = *p;
    unlock();
    return p ? 0 : DPERR_INVALIDPLAYER;
}

// Two passes over the table put local players ahead of remote ones; players beyond max are left
// out without notice.
int ns_players(ns_player_info* out, int max)
{
    lock();
    int n = 0;
    if (S.state == NS_IN_SESSION)
        for (int local = 1; local >= 0; local--)
            for (const ns_player& p : S.players)
                if (p.in_use && p.local == local && n < max)
                    out[n++] = p;
    unlock();
    return n;
}

// Sends to one player or, with to at 0, to everybody. Bit 0 of flags asks for guaranteed delivery.
// 0 means the arguments were good, not that the message has arrived.
int32_t ns_send(uint32_t from, uint32_t to, uint32_t flags, const void* data, int len)
{
    if (len < 1)
        return DPERR_INVALIDPARAM;
    if (len > NS_MAX_MESSAGE)
        return DPERR_SENDTOOBIG;
    lock();
    if (S.state != NS_IN_SESSION) {
        unlock();
        return DPERR_INVALIDOBJECT;
    }
    const ns_player* sender = find_player(from);
    const ns_player* target = to != 0 ? find_player(to) : nullptr;
    if (!sender || !sender->local || (to != 0 && !target)) {
        unlock();
        return DPERR_INVALIDPLAYER;
    }
    const int reliable = flags & 1;
    nw_msg m{};
    m.kind = NM_GAME;
    m.from = from;
    m.to = to;
    m.len = len;
    m.data = static_cast<const uint8_t*>(data);
    // Encoded once, as the bytes are the same for all peers.
    uint8_t buf[NW_MAX_PAYLOAD];
    const int w = encode(&m, buf);
    const uint32_t now = net_now_ms();
    for (ns_peer& p : S.peers) {
        if (!p.in_use || p.reason)
            continue;
        // A peer without players has nobody to read the message, so even one to everybody passes
        // it by.
        bool wanted = false;
        if (target)
            wanted = !target->local && target->owner == p.number;
        else
            for (const ns_player& pl : S.players)
                wanted = wanted || (pl.in_use && pl.owner == p.number);
        if (!wanted)
            continue;
        nl_out o = out_of(&p);
        // A link that refuses is broken: the thread removes its peer.
        if (reliable)
            nl_send_rel(&p.link, buf, w, now, &o);
        else
            nl_send_unrel(&p.link, buf, w, now, &o);
    }
    // Local players get the message straight through the queue, one event each. The sender gets no
    // copy, not even when to names it.
    for (const ns_player& pl : S.players)
        if (pl.in_use && pl.local && pl.id != from && (to == 0 || pl.id == to))
            ev_message(reliable, from, pl.id, static_cast<const uint8_t*>(data), len);
    unlock();
    return 0;
}

// Copies out the oldest event, or returns -1 when there is none. With remove at 0 it only peeks,
// and the next call gives the same event. The link to the following event is cleared, as it points
// into the queue.
int ns_recv(ns_event* out, int remove)
{
    lock();
    ns_event* e = S.first;
    if (e) {
        *out = *e;
        out->next = nullptr;
        if (remove) {
            S.first = e->next;
            if (!S.first)
                S.last = nullptr;
            S.count--;
            free(e);
        }
    }
    unlock();
    return e ? 0 : -1;
}

uint8_t ns_host_peer()
{
    lock();
    const uint8_t host = S.host;
    unlock();
    return host;
}

// A player id carries its machine's peer number in its second byte.
uint32_t net_machine_of(uint32_t player_id)
{
    return (player_id >> 8) & 0xff;
}

uint32_t net_host_machine()
{
    return ns_host_peer();
}

int ns_queued()
{
    lock();
    int n = S.count;
    unlock();
    return n;
}

// Feeds one datagram to the engine without the timers, so a peer that it marks stays in the table.
void ns_dispatch(const net_addr* from, const uint8_t* dg, int len, uint32_t now)
{
    lock();
    dispatch(from, dg, len, now);
    unlock();
}

// Sets up a session without a handshake: own number 1 makes this machine the host, any other a
// member with peer 1 as its host. The time-out needs a value before peer_add, as start_locked may
// not have run.
void ns_test_member(const net_addr* host, uint64_t session, uint8_t own, const nw_desc* desc)
{
    lock();
    reset_session();
    S.session = session;
    S.own = own;
    S.host = 1;
    S.next = uint8_t(own + 1);
    S.desc = *desc;
    S.state = NS_IN_SESSION;
    S.visible = 1;
    S.hosting = own == 1;
    if (S.link_timeout == 0)
        S.link_timeout = 10000;
    if (own != 1)
        peer_add(1, host, net_now_ms());
    unlock();
}

// Waits for an accept from the given target; on_join_accept then compares nonce and instance with
// what is stored here.
void ns_test_joining(const net_addr* target, uint64_t nonce, const nw_guid* instance)
{
    lock();
    reset_session();
    S.state = NS_JOINING;
    S.join_target = *target;
    S.join_nonce = nonce;
    S.join_req.nonce = nonce;
    S.join_req.instance = *instance;
    S.settled = 1;
    if (S.link_timeout == 0)
        S.link_timeout = 10000;
    unlock();
}

// A marked peer counts as gone, though its slot is still in use until timers runs.
int ns_test_has_peer(uint8_t number)
{
    lock();
    int found = 0;
    for (const ns_peer& p : S.peers)
        found = found || (p.in_use && !p.reason && p.number == number);
    unlock();
    return found;
}

void ns_test_numbers(int* state, uint64_t* session, uint8_t* own, uint8_t* host)
{
    lock();
    if (state)
        *state = S.state;
    if (session)
        *session = S.session;
    if (own)
        *own = S.own;
    if (host)
        *host = S.host;
    unlock();
}

// Queues a copy, so the caller keeps its own event; ev_queue resets the copied next pointer.
void ns_test_queue(const ns_event* e)
{
    ns_event* c = ev_new();
    if (!c)
        return;
    *c = *e;
    lock();
    ev_queue(c, QUEUE_ALL);
    unlock();
}

// Takes the engine back to the state before ns_start. The thread has to end first, as it uses the
// socket without the mutex. Other wake-ups reach the same condition, hence the loop.
void ns_reset()
{
    lock();
    if (S.running) {
        S.stop = 1;
        while (S.running)
            wait_ms(100);
    }
    reset_session();
    if (net_lockstep_known_on())
        net_lockstep_set_engine(nullptr); // the pacing owns the socket
    else
        net_sock_close(S.sock);
    // Also clears S.failed and S.stop, so that a later ns_start can try again.
    S = engine{};
    started_any.store(false);
    unlock();
    compat_bits.store(-1);
    queue_warned = 0;
}
