/*
 * Plays the far side of a network test in a child process. The constructor picks host or join as
 * the child's body; whichever gets a session open hands over to report_and_stay, which waits for a
 * remote player, adds its own and waits for a message. Progress reaches the parent as text that
 * line() reads, while finish() gives the exit code: 1 when starting, hosting or joining fails, 2
 * when no remote player appears, 3 when the own player can't be created.
 */
#include "host/net/net_disc.h"
#include "host/net/net_session.h"
#include "host/runtime/guest_mem.h"
#include "kit/dplay.h"
#include "kit/net.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kit {

namespace {

constexpr int PATIENCE_MS = 60000; // an upper bound for a busy machine

// Tests the condition before the deadline, so it runs at least once even when time is already up.
bool patiently(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(PATIENCE_MS);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int report_and_stay(net_child& self)
{
    ns_player_info p[NS_MAX_PLAYERS];
    int remote = -1;
    if (!patiently([&] {
            const int n = ns_players(p, NS_MAX_PLAYERS);
            for (int i = 0; i < n; i++)
                if (!p[i].local)
                    remote = i;
            return remote >= 0;
        }))
        return 2;
    const ns_player_info& r = p[remote];
    // The length test keeps the subtraction from wrapping below zero: 200 bytes give a sum over
    // 196, 4 or fewer give 0.
    self.say("player %s %u %u", r.short_name, uint32_t(r.data_len),
             r.data_len > 4 ? dplay_data_sum(r.data + 4, r.data_len - 4u) : 0u);
    const std::vector<uint8_t> data = dplay_peer_data();
    uint32_t me;
    if (ns_create_player("bob", "Bob", data.data(), int(data.size()), 0, &me) != 0)
        return 3;
    ns_event e{};
    // Events of other kinds are taken and dropped here, and polling goes on.
    const bool heard = patiently([&] { return ns_recv(&e, 1) == 0 && e.kind == NS_EV_MESSAGE; });
    self.say("message %d %c", int(heard), heard ? char(e.data[0]) : '-');
    ns_close();
    return 0;
}

int join(net_child& self)
{
    if (ns_start() != 0)
        return 1;
    // Starting from this value makes an empty list and a join that finds no session both mean
    // another try; any other result ends the loop. After a timeout it is still set, so the failure
    // is reported below.
    int32_t r = DPERR_NOSESSIONS;
    patiently([&] {
        const uint32_t now = net_now_ms();
        nd_want(now);
        nd_entry e[ND_MAX_ENTRIES];
        if (nd_list(e, ND_MAX_ENTRIES, nullptr, now) > 0)
            r = ns_join(&e[0].info.desc, nullptr, nullptr);
        return r != DPERR_NOSESSIONS;
    });
    if (r != 0) {
        self.say("join %08x", uint32_t(r));
        return 1;
    }
    return report_and_stay(self);
}

int host(net_child& self)
{
    nw_desc d{};
    d.app = NW_KX5_APP;
    d.max_players = 8;
    snprintf(d.name, NW_NAME, "Kennel");
    if (ns_host(&d, nullptr) != 0)
        return 1;
    // Said only once ns_host has succeeded, so a parent that reads it can let others join.
    self.say("hosting");
    return report_and_stay(self);
}

} // namespace

dplay_peer::dplay_peer(bool hosts, const std::vector<std::string>& env) : child(new net_child(env, hosts ? host : join))
{
}

dplay_peer::~dplay_peer()
{
    delete child;
}

std::string dplay_peer::line(int ms)
{
    return child->line(ms);
}

int dplay_peer::finish(int ms)
{
    return child->finish(ms);
}

int dplay_net_begin(test_env& env, int ports)
{
    reset_net();
    const int base = port_range(ports);
    env.set("KX5_NET_PORT", std::to_string(base).c_str());
    env.set("KX5_NET_LAN", "0");
    return base;
}

void dplay_net_end()
{
    reset_net();
}

void dplay_put_app_guid(uint32_t at)
{
    g_write(at, NW_KX5_APP.b, sizeof NW_KX5_APP.b);
}

std::vector<uint8_t> dplay_peer_data()
{
    std::vector<uint8_t> d(200);
    // The cast keeps the low byte: index 19 gives 252, index 20 gives 265 and so 9.
    for (size_t i = 0; i < d.size(); i++)
        d[i] = uint8_t(i * 13 + 5);
    return d;
}

// Order counts, so swapped bytes show: 5, 18 gives 173 but 18, 5 gives 563. No bytes give 0.
uint32_t dplay_data_sum(const uint8_t* p, size_t n)
{
    uint32_t h = 0;
    for (size_t i = 0; i < n; i++)
        h = h * 31 + p[i];
    return h;
}

} // namespace kit
