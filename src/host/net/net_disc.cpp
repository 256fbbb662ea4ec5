/*
 * Finds sessions by asking a list of sources and caches the answers by session instance. nd_want
 * marks interest, nd_tick then lets the sources send their queries, and the replies given to
 * nd_datagram or nd_raw go to the sources, which offer sessions to the cache. nd_list and nd_find
 * drop stale entries before they read. One mutex guards the source list and the cache, and it is
 * released while source callbacks run.
 */
#include "host/net/net_disc.h"

#include "host/net/net_log.h"
#include "host/os/os_thread.h"
#include "host/runtime/settings.h"

#include <cstdio>
#include <cstring>

const nw_guid NW_KX5_APP = {
    {0x40, 0x01, 0x19, 0xea, 0x70, 0xce, 0xcf, 0x11, 0xa1, 0x36, 0x68, 0xc6, 0xff, 0xc0, 0x00, 0x00}};

namespace {

// The user data of the two UDP sources, told apart by broadcast. Only the direct source uses host,
// addr and the resolve fields.
struct udp_source {
    const char* name;
    int broadcast;
    char host[256];
    net_addr addr;
    int resolve_state; // 0 not tried, 1 resolved, -1 failed
    uint32_t resolve_time;
};

struct disc_state {
    bool inited;
    nd_source sources[ND_MAX_SOURCES];
    int source_count;
    nd_entry cache[ND_MAX_ENTRIES];
    int count;
    // Needed beside last_ask: a last_ask of 0 alone would pass for a recent request while now is
    // still 5000 or less.
    bool asked;
    uint32_t last_ask;
    uint32_t last_query;
};

disc_state st;
// The callbacks use these two without the mutex, so nd_tick and nd_datagram belong on one thread.
udp_source lan_src = {"lan", 1, "", {}, 0, 0};
udp_source direct_src = {"direct", 0, "", {}, 0, 0};

os_mutex* disc_mutex()
{
    static os_mutex* m = os_mutex_new();
    return m;
}

// Holds the mutex for the enclosing scope, early returns included.
struct lock {
    lock() { os_mutex_lock(disc_mutex()); }
    ~lock() { os_mutex_unlock(disc_mutex()); }
};

bool same_guid(const nw_guid& a, const nw_guid& b)
{
    return memcmp(a.b, b.b, 16) == 0;
}

void send_enum_req(const nd_io* io, const net_addr* to)
{
    uint8_t dg[NW_HEADER + NW_ENUM_REQ_SIZE];
    nw_header h = {NW_ENUM_REQ, 0, 0, 0, 0, 0, 0};
    nw_hdr_write(dg, &h);
    nw_enum_req_write(dg + NW_HEADER, NW_ENUM_REQ_SIZE, &io->app, io->compat);
    io->send(io->user, to, dg, int(sizeof dg));
}

// The broadcast source asks four ports in a row from net.port, so 27420 means 27420 to 27423. The
// direct source asks one host and looks its name up on first use, on the caller's thread.
void udp_query(void* user, const nd_io* io, uint32_t now)
{
    udp_source* s = static_cast<udp_source*>(user);
    if (s->broadcast) {
        int p = settings_int("net.port", 27420);
        for (int i = 0; i < 4; i++) {
            uint16_t port = uint16_t(p + i);
            net_addr bc = {0xffffffffu, port, 0};
            send_enum_req(io, &bc);
            // Loopback also reaches sessions of other instances on this machine.
            if (port != io->port) {
                net_addr lo = {0x7f000001u, port, 0};
                send_enum_req(io, &lo);
            }
        }
        return;
    }
    // After a failed lookup, queries are skipped until more than 30000 ticks have passed, so a bad
    // name doesn't cost a lookup each round. A resolved address is kept until nd_reset.
    if (s->resolve_state == -1 && now - s->resolve_time < 30001u)
        return;
    if (s->resolve_state != 1) {
        s->resolve_time = now;
        if (net_addr_resolve(s->host, 27420, &s->addr) != 0) {
            s->resolve_state = -1;
            fprintf(stderr, "pellvane net: [net] join: cannot resolve \"%s\"\n", s->host);
            return;
        }
        s->resolve_state = 1;
        char a[32];
        net_log("discovery: [net] join %s is %s", s->host, net_addr_str(&s->addr, a, sizeof a));
    }
    send_enum_req(io, &s->addr);
}

// Every answer is handled here once, by the broadcast source.
int udp_datagram(void* user, const nd_io* io, const net_addr* from, const nw_header* h, const uint8_t* payload,
                 int len, uint32_t now)
{
    udp_source* s = static_cast<udp_source*>(user);
    if (!s->broadcast || h->type != NW_ENUM_RESP)
        return 0;
    char a[32];
    nw_session_info info;
    if (nw_session_info_read(payload, len, &info) != 0) {
        net_drop("ENUM_RESP from %s: malformed", net_addr_str(from, a, sizeof a));
        return 1;
    }
    // The 1 means handled, so an answer dropped here goes to no other source.
    if (!same_guid(info.desc.app, io->app))
        return 1;
    if (info.compat != io->compat) {
        net_log("discovery: \"%s\" at %s plays with other gameplay settings (%08x, ours %08x): not listed",
                info.desc.name, net_addr_str(from, a, sizeof a), info.compat, io->compat);
        return 1;
    }
    // Only the sender's address decides the label: an answer from the resolved join address counts
    // as direct even when a broadcast prompted it.
    bool direct = direct_src.resolve_state == 1 && net_addr_eq(from, &direct_src.addr);
    nd_offer(&info, from, direct ? "direct" : "lan", now);
    return 1;
}

void add_source(const char* name, bool query, udp_source* s)
{
    nd_source src = {name, query ? udp_query : nullptr, udp_datagram, s, nullptr};
    nd_add_source(&src);
}

// Under the mutex.
void expire(uint32_t now)
{
    // The last entry moves into the gap and i stays where it is, so the moved entry is checked
    // too. The order of the entries is not kept.
    for (int i = 0; i < st.count;) {
        if (now - st.cache[i].heard > 4000u) {
            st.cache[i] = st.cache[--st.count];
            continue;
        }
        i++;
    }
}

// Call it under the mutex. The pointer is good only until an entry is removed or replaced.
nd_entry* find_entry(const nw_guid& instance)
{
    for (int i = 0; i < st.count; i++)
        if (same_guid(st.cache[i].info.desc.instance, instance))
            return &st.cache[i];
    return nullptr;
}

void offer(const nw_session_info* info, const net_addr* addr, const net_addr* pub, const net_addr* lan,
           const char* source, uint32_t now)
{
    lock l;
    bool announced = pub != nullptr;
    if (nd_entry* e = find_entry(info->desc.instance)) {
        // A direct answer overwrites whatever is cached and clears announced. Announcements of the
        // same session then only keep the entry alive, and its directly heard address stays.
        if (!announced) {
            e->info = *info;
            e->addr = *addr;
            e->source = source;
            e->heard = now;
            e->announced = 0;
        } else if (e->announced) {
            e->info = *info;
            e->source = source;
            e->heard = now;
            e->addr = *pub;
            e->pub = *pub;
            e->lan = *lan;
        } else {
            e->heard = now; // what the local network reports wins
        }
        return;
    }
    nd_entry* e;
    // With the cache full, the entry heard longest ago gives way. The signed difference stays
    // right when the clock wraps: 0xFFFFFFF0 against 0x10 gives -32, which is older.
    if (st.count == ND_MAX_ENTRIES) {
        e = &st.cache[0];
        for (int i = 1; i < st.count; i++)
            if (int32_t(st.cache[i].heard - e->heard) < 0)
                e = &st.cache[i];
    } else {
        e = &st.cache[st.count++];
    }
    const net_addr* where = announced ? pub : addr;
    char a[32];
    net_log("discovery: session \"%s\" at %s (%s)", info->desc.name, net_addr_str(where, a, sizeof a), source);
    memset(e, 0, sizeof *e);
    e->info = *info;
    e->addr = *where;
    e->source = source;
    e->heard = now;
    e->announced = announced ? 1 : 0;
    if (announced) {
        e->pub = *pub;
        e->lan = *lan;
    }
}

} // namespace

void nd_init()
{
    {
        // The lock ends with this block because nd_add_source takes it itself.
        lock l;
        if (st.inited)
            return;
        st.inited = true;
    }
    // Added even with net.lan off, only without a query, because its udp_datagram also handles the
    // answers to the direct source.
    add_source("lan", settings_bool("net.lan", 1) != 0, &lan_src);
    const char* join = settings_str("net.join", "");
    if (join && *join) {
        snprintf(direct_src.host, sizeof direct_src.host, "%s", join);
        add_source("direct", true, &direct_src);
    }
}

// Sources are tried in the order they were added. A full list returns -1 and changes nothing.
int nd_add_source(const nd_source* s)
{
    lock l;
    if (st.source_count >= ND_MAX_SOURCES)
        return -1;
    st.sources[st.source_count++] = *s;
    return 0;
}

// Has to be repeated while results are wanted: nd_tick stops querying once more than 5000 ticks
// have passed since the last call.
void nd_want(uint32_t now)
{
    lock l;
    // On the first request or after such a pause, setting last_query back by 1000 passes nd_tick's
    // limit of 999, so a tick at this same time already queries.
    if (!st.asked || now - st.last_ask > 5000u)
        st.last_query = now - 1000;
    st.asked = true;
    st.last_ask = now;
}

void nd_tick(const nd_io* io, uint32_t now)
{
    nd_source copy[ND_MAX_SOURCES];
    int n;
    {
        lock l;
        if (!st.asked || now - st.last_ask > 5000u || now - st.last_query <= 999u)
            return;
        // Stamped before the lock is released, so a second caller cannot send the same round.
        st.last_query = now;
        n = st.source_count;
        memcpy(copy, st.sources, sizeof(nd_source) * size_t(n));
    }
    // Runs on the copy without the lock, since a query may look up a name and would hold up
    // everyone who needs the cache.
    for (int i = 0; i < n; i++)
        if (copy[i].query)
            copy[i].query(copy[i].user, io, now);
}

int nd_datagram(const nd_io* io, const net_addr* from, const nw_header* h, const uint8_t* payload, int len,
                uint32_t now)
{
    nd_source copy[ND_MAX_SOURCES];
    int n;
    {
        lock l;
        n = st.source_count;
        memcpy(copy, st.sources, sizeof(nd_source) * size_t(n));
    }
    if (h->type != NW_ENUM_RESP)
        return 0;
    // Called without the lock because a handler comes back through nd_offer, which takes it. The
    // first source to return nonzero ends the search.
    for (int i = 0; i < n; i++)
        if (copy[i].datagram && copy[i].datagram(copy[i].user, io, from, h, payload, len, now))
            return 1;
    return 0;
}

// Passes on the bytes without a parsed nw_header, for sources with a protocol of their own such as
// the announce server's.
int nd_raw(const nd_io* io, const net_addr* from, const uint8_t* data, int len, uint32_t now)
{
    nd_source copy[ND_MAX_SOURCES];
    int n;
    {
        lock l;
        n = st.source_count;
        memcpy(copy, st.sources, sizeof(nd_source) * size_t(n));
    }
    for (int i = 0; i < n; i++)
        if (copy[i].raw && copy[i].raw(copy[i].user, io, from, data, len, now))
            return 1;
    return 0;
}

// Copies out at most max entries, those of one application or, with a null app, of whatever
// application.
int nd_list(nd_entry* out, int max, const nw_guid* app, uint32_t now)
{
    lock l;
    expire(now);
    int n = 0;
    for (int i = 0; i < st.count && n < max; i++)
        if (!app || same_guid(st.cache[i].info.desc.app, *app))
            out[n++] = st.cache[i];
    return n;
}

// Hands out a copy, as the cached entry can move or change once the lock is released.
int nd_find(const nw_guid* instance, nd_entry* out, uint32_t now)
{
    lock l;
    expire(now);
    const nd_entry* e = find_entry(*instance);
    if (!e)
        return -1;
    *out = *e;
    return 0;
}

void nd_forget(const nw_guid* instance)
{
    lock l;
    // The last entry fills the gap. The session is listed again if a source offers it later.
    if (nd_entry* e = find_entry(*instance))
        *e = st.cache[--st.count];
}

void nd_offer(const nw_session_info* info, const net_addr* addr, const char* source, uint32_t now)
{
    offer(info, addr, nullptr, nullptr, source, now);
}

void nd_offer_announced(const nw_session_info* info, const net_addr* pub, const net_addr* lan, const char* source,
                        uint32_t now)
{
    offer(info, pub, pub, lan, source, now);
}

// The sources go too, so nd_init and the owners of other sources have to add them again. The mutex
// lies outside st and survives the clearing.
void nd_reset()
{
    lock l;
    memset(&st, 0, sizeof st);
    lan_src = {"lan", 1, "", {}, 0, 0};
    direct_src = {"direct", 0, "", {}, 0, 0};
}
