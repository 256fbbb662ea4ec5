// The reliable link: the round trip of a small reliable message and the
// throughput of 1,000-byte reliable messages between two links on loopback,
// beside ENet doing the same exchange, both through the kit's seeded relay
// that loses a share of the datagrams each way (the argument, in per cent),
// and beside the link's own limit (x_limit: 1 is the limit). The
// engine path does the same from ns_send to ns_recv between this process's
// session engine and one in a child process, each dropping its share of what
// it sends.
#include "host/net/net_announce.h"
#include "host/net/net_disc.h"
#include "host/net/net_link.h"
#include "host/net/net_session.h"
#include "host/net/net_sock.h"
#include "host/runtime/settings.h"
#include "kit/relay.h"

#include <benchmark/benchmark.h>

#if PELLVANE_HAVE_ENET
#include <enet/enet.h>
#endif

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace net_link_bench {
namespace {

constexpr net_addr LOOP = {0x7f000001u, 0, 0};

net_addr at(int port)
{
    return net_addr{LOOP.ip, uint16_t(port), 0};
}

// The kit's relay between the two ends, dropping loss_pct of what passes
// each way with a fixed seed.
kit::udp_relay::params lossy(int loss_pct)
{
    kit::udp_relay::params p;
    p.seed = 1;
    p.drop_pct = loss_pct;
    return p;
}

struct link_end {
    nl_link link{};
    net_sock* sock = nullptr;
    net_addr to{};
    int received = 0;
    uint32_t last_tick = 0;
    nl_out out{send, this};

    static void send(void* user, const uint8_t* dg, int len)
    {
        link_end* e = static_cast<link_end*>(user);
        net_sock_send(e->sock, &e->to, dg, len);
    }
    static void deliver(void* user, int reliable, const uint8_t*, int)
    {
        static_cast<link_end*>(user)->received += reliable;
    }
    // Takes what is waiting and runs the timers every 10 ms, without waiting.
    void service()
    {
        uint8_t dg[NW_MAX_DATAGRAM + 1];
        for (;;) {
            int n = net_sock_recv(sock, nullptr, dg, NW_MAX_DATAGRAM, 0);
            if (n <= 0)
                break;
            nw_header h;
            if (n <= NW_MAX_DATAGRAM && nw_hdr_read(dg, n, &h) == 0)
                nl_on_packet(&link, &h, dg + NW_HEADER, n - NW_HEADER, net_now_ms(), &out, nullptr, deliver, this);
        }
        uint32_t now = net_now_ms();
        if (now - last_tick >= 10) {
            nl_tick(&link, now, &out);
            last_tick = now;
        }
    }
};

struct link_pair {
    link_end a, b;
    int pa = 0, pb = 0;
    kit::udp_relay* r = nullptr;
    explicit link_pair(int loss)
    {
        a.sock = net_sock_open(0, 1, &pa);
        b.sock = net_sock_open(0, 1, &pb);
        r = new kit::udp_relay(pb, lossy(loss));
        a.to = at(r->port());
        b.to = at(r->server_side_port());
        uint32_t now = net_now_ms();
        nl_init(&a.link, 1, 2, 0x42, 10000, now);
        nl_init(&b.link, 2, 1, 0x42, 10000, now);
    }
    ~link_pair()
    {
        delete r;
        nl_free(&a.link);
        nl_free(&b.link);
        net_sock_close(a.sock);
        net_sock_close(b.sock);
    }
};

// The link's own limit, which its design sets: a window of 32 reliable
// messages, acknowledged on the receiver's 10 ms tick, a lost message sent
// again after the retransmission time-out (at least 100 ms, doubling on each
// loss of the same message). Without loss a full window goes every tick;
// with loss p of the datagrams each way, a window of which one datagram (its
// 32 messages or the acknowledgement) is lost waits out the time-out.
constexpr double WINDOW = 32, TICK_MS = 10, RTO_MS = 100;

double throughput_limit_bytes_per_s(double loss, double message_bytes)
{
    const double clean = std::pow(1 - loss, WINDOW + 1);
    const double cycle_ms = TICK_MS * clean + (TICK_MS + RTO_MS) * (1 - clean);
    return WINDOW * message_bytes / cycle_ms * 1000;
}

// A round trip is the path's own round trip, plus, for each way, the
// time-outs of a message lost once (1 x RTO), twice (1 + 2), three times ...
double round_trip_limit_us(double loss, double path_us)
{
    double extra_ms = 0, waited = 0, step = RTO_MS;
    for (int k = 1; k <= 8; k++) {
        waited += step;
        step *= 2;
        extra_ms += std::pow(loss, k) * (1 - loss) * waited;
    }
    return path_us + 2 * extra_ms * 1000;
}

double elapsed_us(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
}

// The round trip of a small datagram through a relay that loses nothing,
// waited for as the links wait, without sleeping:
// the path a link's round trip cannot beat.
double path_round_trip_us()
{
    int pa = 0, pb = 0;
    net_sock* a = net_sock_open(0, 1, &pa);
    net_sock* b = net_sock_open(0, 1, &pb);
    double us = 0;
    {
        kit::udp_relay r(pb, lossy(0));
        const net_addr to_relay = at(r.port()), back = at(r.server_side_port());
        uint8_t d[64] = {1};
        const int rounds = 500;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; i++) {
            net_sock_send_direct(a, &to_relay, d, 16);
            while (net_sock_recv(b, nullptr, d, sizeof d, 0) <= 0) {
            }
            net_sock_send_direct(b, &back, d, 16);
            while (net_sock_recv(a, nullptr, d, sizeof d, 0) <= 0) {
            }
        }
        us = elapsed_us(t0) / rounds;
    }
    net_sock_close(a);
    net_sock_close(b);
    return us;
}

void BM_link_round_trip(benchmark::State& state)
{
    link_pair p(int(state.range(0)));
    const uint8_t msg[16] = {1};
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int want_b = p.b.received + 1, want_a = p.a.received + 1;
        nl_send_rel(&p.a.link, msg, sizeof msg, net_now_ms(), &p.a.out);
        while (p.b.received < want_b) {
            p.a.service();
            p.b.service();
        }
        nl_send_rel(&p.b.link, msg, sizeof msg, net_now_ms(), &p.b.out);
        while (p.a.received < want_a) {
            p.a.service();
            p.b.service();
        }
    }
    const double us = elapsed_us(t0) / double(state.iterations());
    const double limit = round_trip_limit_us(state.range(0) / 100.0, path_round_trip_us());
    state.counters["limit_us"] = limit;
    state.counters["x_limit"] = us / limit; // 1 is the limit itself
}
BENCHMARK(BM_link_round_trip)->Arg(0)->Arg(5)->UseRealTime()->Iterations(2000);

void BM_link_throughput(benchmark::State& state)
{
    link_pair p(int(state.range(0)));
    static uint8_t msg[1000];
    const int batch = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int want = p.b.received + batch;
        for (int i = 0; i < batch; i++)
            nl_send_rel(&p.a.link, msg, sizeof msg, net_now_ms(), &p.a.out);
        while (p.b.received < want) {
            p.a.service();
            p.b.service();
        }
    }
    const double bytes = double(state.iterations()) * batch * double(sizeof msg);
    state.SetBytesProcessed(int64_t(bytes));
    const double limit = throughput_limit_bytes_per_s(state.range(0) / 100.0, sizeof msg);
    state.counters["limit_MBps"] = limit / 1e6;
    state.counters["x_limit"] = limit / (bytes / (elapsed_us(t0) * 1e-6)); // 1 is the limit itself
}
BENCHMARK(BM_link_throughput)->Arg(0)->Arg(5)->UseRealTime()->Iterations(20);

// Drops loss_pct of every engine datagram, with a fixed seed.
int engine_loss = 0;
std::mt19937 engine_rng{1};

int lossy_send(net_sock* s, const net_addr* to, const void* data, int len)
{
    if (int(engine_rng() % 100u) < engine_loss)
        return 0;
    return net_sock_send_direct(s, to, data, len);
}

void quiet_settings()
{
    setenv("APPDATA", "/dev/null", 1);
    setenv("KX5_SETTINGS", "/dev/null", 1);
    setenv("KX5_NET_LAN", "0", 1);
    settings_reset();
}

// The child: joins the session at the parent's port and answers every
// message with one of its own, until a message starting with 'Q'.
[[noreturn]] void echo_engine(int host_port, int loss)
{
    setenv("KX5_NET_PORT", std::to_string(host_port + 1).c_str(), 1);
    setenv("KX5_NET_JOIN", ("127.0.0.1:" + std::to_string(host_port)).c_str(), 1);
    settings_reset();
    engine_loss = loss;
    engine_rng.seed(2);
    net_sock_set_send_hook(lossy_send);
    int32_t r = -1;
    for (int i = 0; i < 200 && r != 0; i++) {
        uint32_t now = net_now_ms();
        ns_start();
        nd_want(now);
        nd_entry e[ND_MAX_ENTRIES];
        if (nd_list(e, ND_MAX_ENTRIES, nullptr, now) > 0)
            r = ns_join(&e[0].info.desc, nullptr, nullptr);
        else
            usleep(20000);
    }
    uint32_t me = 0;
    if (r != 0 || ns_create_player("echo", nullptr, nullptr, 0, 0, &me) != 0)
        _exit(1);
    static ns_event ev;
    for (;;) {
        if (ns_recv(&ev, 1) != 0) {
            usleep(200);
            continue;
        }
        if (ev.kind != NS_EV_MESSAGE)
            continue;
        if (ev.data[0] == 'Q') {
            ns_close();
            _exit(0);
        }
        ns_send(me, ev.from, 1, "a", 1);
    }
}

// This process hosts; the echo engine in a child process joins.
struct engine_pair {
    pid_t child = -1;
    uint32_t me = 0, peer = 0;
    static ns_event ev;

    explicit engine_pair(int loss)
    {
        quiet_settings();
        int port = 0;
        net_sock* probe = net_sock_open(0, 1, &port); // two free ports from there, most likely
        net_sock_close(probe);
        setenv("KX5_NET_PORT", std::to_string(port).c_str(), 1);
        child = fork();
        if (child == 0)
            echo_engine(port, loss);
        engine_loss = loss;
        engine_rng.seed(1);
        net_sock_set_send_hook(lossy_send);
        nw_desc d{};
        d.app = NW_KX5_APP;
        d.max_players = 2;
        ns_host(&d, nullptr);
        ns_create_player("bench", nullptr, nullptr, 0, 0, &me);
        while (peer == 0)
            if (ns_recv(&ev, 1) == 0 && ev.kind == NS_EV_CREATED)
                peer = ev.player;
    }
    // Waits for the next answer of the echo engine.
    void answer()
    {
        while (ns_recv(&ev, 1) != 0 || ev.kind != NS_EV_MESSAGE) {
        }
    }
    ~engine_pair()
    {
        ns_send(me, peer, 1, "Q", 1);
        int status = 0;
        for (int i = 0; i < 300 && waitpid(child, &status, WNOHANG) == 0; i++)
            usleep(10000);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        // The next pair's child starts from a fresh engine and discovery.
        ns_reset();
        nd_reset();
        na_reset();
        net_sock_set_send_hook(nullptr);
    }
};
ns_event engine_pair::ev;

void BM_engine_round_trip(benchmark::State& state)
{
    engine_pair p(int(state.range(0)));
    const uint8_t msg[16] = {1};
    for (auto _ : state) {
        ns_send(p.me, p.peer, 1, msg, sizeof msg);
        p.answer();
    }
}
BENCHMARK(BM_engine_round_trip)->Arg(0)->Arg(5)->UseRealTime()->Iterations(2000);

void BM_engine_throughput(benchmark::State& state)
{
    engine_pair p(int(state.range(0)));
    static uint8_t msg[1000] = {1};
    const int batch = 200;
    for (auto _ : state) {
        for (int i = 0; i < batch; i++)
            ns_send(p.me, p.peer, 1, msg, sizeof msg);
        for (int i = 0; i < batch; i++)
            p.answer();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * batch * int64_t(sizeof msg));
}
BENCHMARK(BM_engine_throughput)->Arg(0)->Arg(5)->UseRealTime()->Iterations(20);

#if PELLVANE_HAVE_ENET

struct enet_pair {
    kit::udp_relay* r = nullptr;
    ENetHost* a = nullptr;
    ENetHost* b = nullptr;
    ENetPeer* to_b = nullptr; // a's peer
    ENetPeer* to_a = nullptr; // b's peer
    int a_got = 0, b_got = 0;

    explicit enet_pair(int loss)
    {
        enet_initialize();
        ENetAddress any = {ENET_HOST_ANY, 0};
        a = enet_host_create(&any, 1, 1, 0, 0);
        b = enet_host_create(&any, 1, 1, 0, 0);
        ENetAddress lb;
        enet_socket_get_address(b->socket, &lb);
        r = new kit::udp_relay(lb.port, lossy(loss));
        ENetAddress relay_a;
        enet_address_set_host_ip(&relay_a, "127.0.0.1");
        relay_a.port = uint16_t(r->port());
        to_b = enet_host_connect(a, &relay_a, 1, 0);
        while (!to_a || to_b->state != ENET_PEER_STATE_CONNECTED)
            service();
    }
    void service()
    {
        ENetEvent ev;
        for (ENetHost* h : {a, b}) {
            while (enet_host_service(h, &ev, 0) > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT && h == b)
                    to_a = ev.peer;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    (h == a ? a_got : b_got)++;
                    enet_packet_destroy(ev.packet);
                }
            }
        }
    }
    ~enet_pair()
    {
        delete r;
        enet_host_destroy(a);
        enet_host_destroy(b);
        enet_deinitialize();
    }
};

void BM_enet_round_trip(benchmark::State& state)
{
    enet_pair p(int(state.range(0)));
    const uint8_t msg[16] = {1};
    for (auto _ : state) {
        int want_b = p.b_got + 1, want_a = p.a_got + 1;
        enet_peer_send(p.to_b, 0, enet_packet_create(msg, sizeof msg, ENET_PACKET_FLAG_RELIABLE));
        while (p.b_got < want_b)
            p.service();
        enet_peer_send(p.to_a, 0, enet_packet_create(msg, sizeof msg, ENET_PACKET_FLAG_RELIABLE));
        while (p.a_got < want_a)
            p.service();
    }
}
BENCHMARK(BM_enet_round_trip)->Arg(0)->Arg(5)->UseRealTime()->Iterations(2000);

void BM_enet_throughput(benchmark::State& state)
{
    enet_pair p(int(state.range(0)));
    static uint8_t msg[1000];
    const int batch = 200;
    for (auto _ : state) {
        int want = p.b_got + batch;
        for (int i = 0; i < batch; i++)
            enet_peer_send(p.to_b, 0, enet_packet_create(msg, sizeof msg, ENET_PACKET_FLAG_RELIABLE));
        while (p.b_got < want)
            p.service();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * batch * int64_t(sizeof msg));
}
BENCHMARK(BM_enet_throughput)->Arg(0)->Arg(5)->UseRealTime()->Iterations(20);

#endif

} // namespace
} // namespace net_link_bench
