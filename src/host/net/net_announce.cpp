/*
 * Talks to one announce server through the nd_io its callers pass in. A resolver thread looks up
 * the configured name and publishes the address under the announce mutex; until then the senders
 * do nothing. na_init adds a discovery source whose query asks for page 0 of the session list and
 * whose raw handler takes the replies, asks for further pages and passes introductions on.
 * na_host_tick repeats the registration while it is due, and na_withdraw ends it.
 */
#include "host/net/net_announce.h"

#include "host/net/net_announce_wire.h"
#include "host/net/net_log.h"
#include "host/os/os.h"
#include "host/os/os_thread.h"
#include "host/runtime/settings.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// The resolver thread reads only the server text, through the pointer na_init gives it, so that
// text must not change while the thread runs.
struct announce_state {
    bool inited;
    char server[256];
    uint32_t build;
    na_intro_fn intro;
    // The registration, used under the session mutex.
    bool registered;
    nw_guid instance;
    // The last REGISTER datagram sent; comparing whole datagrams finds a change in any announced
    // field.
    uint8_t last[NA_REGISTER_SIZE];
    uint32_t sent_at;
    bool printed;
    net_addr local;
    uint32_t local_at;
    bool local_ever;
    int page; // the network thread's only
};

announce_state st;

// Guarded by the announce mutex: the server's address, and the resolver's
// stop request and whether it still runs.
bool resolved;
net_addr server_addr;
bool stop_resolver;
bool resolver_running;

os_mutex* ann_mutex()
{
    static os_mutex* m = os_mutex_new();
    return m;
}

os_cond* ann_cond()
{
    static os_cond* c = os_cond_new();
    return c;
}

// Copies the address out under the mutex. Until the first lookup succeeds it returns false and
// leaves out untouched, which local_ip relies on.
bool server(net_addr* out)
{
    os_mutex_lock(ann_mutex());
    bool ok = resolved;
    if (ok)
        *out = server_addr;
    os_mutex_unlock(ann_mutex());
    return ok;
}

// Sleeps up to ms unless asked to stop; true when asked.
bool rest(uint64_t ms)
{
    uint64_t deadline = os_clock_ns() + ms * 1000000u;
    os_mutex_lock(ann_mutex());
    // A wake-up without a stop request goes back to waiting for the same deadline.
    while (!stop_resolver && !os_cond_wait_until(ann_cond(), ann_mutex(), deadline)) {
    }
    bool stop = stop_resolver;
    os_mutex_unlock(ann_mutex());
    return stop;
}

// Retries every 30 seconds until the name resolves, then looks it up again every 10 minutes to
// follow a changed address. A later failure leaves the last good address in use and returns to the
// 30 second pace without a message.
void resolver(void* arg)
{
    const char* text = static_cast<const char*>(arg);
    bool ever = false;
    for (;;) {
        net_addr a;
        if (net_addr_resolve(text, 27400, &a) != 0) {
            if (!ever)
                fprintf(stderr, "pellvane net: [net] announce: cannot look up \"%s\" (trying again)\n", text);
            if (rest(30000))
                break;
            continue;
        }
        os_mutex_lock(ann_mutex());
        server_addr = a;
        resolved = true;
        os_mutex_unlock(ann_mutex());
        if (!ever) {
            char s[32];
            net_log("announce: %s is %s", text, net_addr_str(&a, s, sizeof s));
        }
        ever = true;
        if (rest(600000))
            break;
    }
    // This must be the thread's last step: na_reset waits for the flag before it clears the text
    // read here.
    os_mutex_lock(ann_mutex());
    resolver_running = false;
    os_cond_broadcast(ann_cond());
    os_mutex_unlock(ann_mutex());
}

void send_list(const nd_io* io, int page)
{
    net_addr to;
    if (!server(&to))
        return;
    uint8_t dg[NA_LIST_SIZE];
    na_list_write(dg, sizeof dg, page, st.build);
    io->send(io->user, &to, dg, sizeof dg);
}

void query(void*, const nd_io* io, uint32_t)
{
    st.page = 0;
    send_list(io, 0);
}

// Returns 0 for a datagram from elsewhere, so nd_raw offers it to the next source, and 1 for
// whatever came from the server, even when it is malformed.
int raw(void*, const nd_io* io, const net_addr* from, const uint8_t* data, int len, uint32_t now)
{
    net_addr srv;
    if (!server(&srv) || !net_addr_eq(from, &srv))
        return 0;
    uint32_t type, value;
    if (na_header_read(data, len, &type, &value) != 0) {
        net_drop("announce server: not its protocol (%d bytes)", len);
        return 1;
    }
    switch (type) {
    case NA_SESSIONS: {
        uint32_t total = 0;
        int count = 0;
        na_listing listings[NA_PAGE];
        if (na_sessions_read(data, len, st.build, &total, listings, &count) != 0) {
            net_drop("announce server: malformed SESSIONS (%d bytes)", len);
            return 1;
        }
        for (int i = 0; i < count; i++)
            nd_offer_announced(&listings[i].info, &listings[i].pub, &listings[i].lan, "announce", now);
        // Pages are fetched one at a time, each after the reply to the one before. With a total of
        // 10 and 4 per page, page 0 leads to 1 (4 < 10) and page 1 to 2 (8 < 10), then 12 ends it.
        // Page 63 is the last one asked for.
        int next = st.page + 1;
        if (uint64_t(next) * NA_PAGE < total && next <= NA_MAX_PAGE) {
            st.page = next;
            send_list(io, next);
        }
        return 1;
    }
    case NA_INTRO: {
        uint32_t role;
        nw_guid instance;
        net_addr pub, lan;
        if (na_intro_read(data, len, &role, &instance, &pub, &lan) != 0) {
            net_drop("announce server: malformed INTRO");
            return 1;
        }
        if (st.intro)
            st.intro(role, &instance, &pub, &lan, now);
        return 1;
    }
    case NA_REGISTERED: {
        net_addr pub;
        if (na_registered_read(data, len, &pub) != 0) {
            net_drop("announce server: malformed REGISTERED");
            return 1;
        }
        // Registrations repeat, but the message appears once until na_host_tick registers anew.
        if (!st.printed) {
            char s[32];
            fprintf(stderr, "pellvane net: the session is announced on %s (public address %s)\n", st.server,
                    net_addr_str(&pub, s, sizeof s));
            st.printed = true;
        }
        return 1;
    }
    default:
        net_drop("announce server: unexpected type %u", type);
        return 1;
    }
}

// The local ip toward the server, toward the default route when unresolved.
int local_ip(uint32_t* ip)
{
    net_addr to{};
    server(&to);
    return net_sock_local_ip(&to, ip);
}

} // namespace

// Later calls return at once until na_reset. Without a configured server it still counts as
// initialised, but there is no thread and no source, and the senders stay idle.
void na_init(uint32_t build)
{
    if (st.inited)
        return;
    st.inited = true;
    st.build = build;
    const char* text = settings_str("net.announce", "");
    if (!text || !*text)
        return;
    snprintf(st.server, sizeof st.server, "%s", text);
    // Held across the start, so a resolver that ends quickly cannot clear resolver_running before
    // it is set here.
    os_mutex_lock(ann_mutex());
    stop_resolver = false;
    resolver_running = os_thread_start(resolver, st.server, 256 * 1024) == 0;
    os_mutex_unlock(ann_mutex());
    nd_source src = {"announce", query, nullptr, nullptr, raw};
    nd_add_source(&src);
}

// na_reset clears the function as well, so it has to be set again afterwards.
void na_set_intro(na_intro_fn fn)
{
    st.intro = fn;
}

void na_host_tick(const nd_io* io, const nw_session_info* info, uint32_t now)
{
    net_addr to;
    if (!settings_bool("net.public", 1) || !server(&to))
        return;
    // Another session instance counts as unregistered, which lets it go out at once whatever the
    // timers say.
    if (st.registered && memcmp(&st.instance, &info->desc.instance, sizeof st.instance) != 0)
        st.registered = false;
    // The local address is looked up again every 30000 ticks of now. A failed lookup leaves it
    // zero, and na_register_write then leaves the field empty. The unsigned subtraction stays
    // right when now wraps.
    if (!st.local_ever || now - st.local_at > 29999u) {
        uint32_t ip = 0;
        st.local = local_ip(&ip) == 0 ? net_addr{ip, io->port, 0} : net_addr{};
        st.local_at = now;
        st.local_ever = true;
    }
    uint8_t dg[NA_REGISTER_SIZE];
    na_register_write(dg, sizeof dg, info, st.build, &st.local);
    // An unchanged registration is repeated 5000 ticks after the last, while a changed one has to
    // wait only until 1000. A change 400 ticks after a send therefore goes out 600 ticks later.
    if (st.registered && now - st.sent_at <= 4999u &&
        (memcmp(dg, st.last, sizeof dg) == 0 || now - st.sent_at < 1000u))
        return;
    io->send(io->user, &to, dg, sizeof dg);
    if (!st.registered) {
        char s[32];
        net_log("announce: registering \"%s\" (local %s)", info->desc.name, net_addr_str(&st.local, s, sizeof s));
        st.printed = false;
    }
    memcpy(st.last, dg, sizeof dg);
    st.instance = info->desc.instance;
    st.sent_at = now;
    st.registered = true;
}

void na_withdraw(const nd_io* io)
{
    net_addr to;
    if (!st.registered || !server(&to))
        return;
    uint8_t dg[NA_WITHDRAW_SIZE];
    na_withdraw_write(dg, sizeof dg, &st.instance);
    io->send(io->user, &to, dg, sizeof dg);
    // The second copy covers the loss of one datagram, as raw handles no reply to a withdrawal.
    io->send(io->user, &to, dg, sizeof dg);
    st.registered = false;
    net_log("announce: withdrawn");
}

// Asks for an introduction to the session in desc; the answer arrives in raw as INTRO. Nothing is
// sent or reported while the server is unresolved.
void na_join(const nd_io* io, const nw_desc* desc)
{
    net_addr to;
    if (!server(&to))
        return;
    uint32_t ip = 0;
    net_addr lan = local_ip(&ip) == 0 ? net_addr{ip, io->port, 0} : net_addr{};
    uint8_t dg[NA_JOIN_SIZE];
    na_join_write(dg, sizeof dg, desc, &lan);
    io->send(io->user, &to, dg, sizeof dg);
}

int na_local_addr(uint16_t port, net_addr* out)
{
    uint32_t ip = 0;
    if (local_ip(&ip) != 0)
        return -1;
    *out = net_addr{ip, port, 0};
    return 0;
}

int na_server(net_addr* out)
{
    return server(out) ? 0 : -1;
}

// Blocks until the resolver has ended. A lookup in progress is not interrupted: the thread notices
// the request at its next rest.
void na_reset()
{
    os_mutex_lock(ann_mutex());
    stop_resolver = true;
    os_cond_broadcast(ann_cond());
    while (resolver_running)
        os_cond_wait_until(ann_cond(), ann_mutex(), os_clock_ns() + 100000000u);
    stop_resolver = false;
    resolved = false;
    server_addr = net_addr{};
    os_mutex_unlock(ann_mutex());
    // Comes after the wait because the resolver reads st.server. It also clears inited, so na_init
    // can run again.
    memset(&st, 0, sizeof st);
}
