/*
 * Ties the traffic between two programs to step numbers, so that datagrams reach the game at a
 * fixed step instead of whenever they arrive. Sending stamps a datagram with step and send index.
 * Receiving files it in held, and a new step moves it to ready once the peer's mark from delay
 * steps back and everything it counts are in. The nls_ functions work on a pacer passed to them;
 * the net_lockstep_ ones keep a single pacer, its socket and its settings in P, and run the engine
 * callback after each step to take the ready datagrams.
 */
#include "host/net/net_lockstep.h"

#include "host/net/net_log.h"
#include "host/net/net_wire.h"
#include "host/os/os.h"
#include "host/runtime/settings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr int MAX_DATAGRAM = NLS_HEADER + int(NW_MAX_DATAGRAM);
constexpr uint8_t MAGIC[4] = {'P', 'V', 'L', 'S'};

uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void wr32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

// The header is 4 magic bytes, the kind, then step and count, little-endian. out is written only
// on success, and its payload points into dg, so it lasts no longer than that buffer.
int nls_read(const uint8_t* dg, int len, nls_packet* out)
{
    if (!dg || len < NLS_HEADER || memcmp(dg, MAGIC, 4) != 0)
        return -1;
    nls_packet p = {dg[4], rd32(dg + 5), rd32(dg + 9), nullptr, 0};
    switch (p.kind) {
    case NLS_DATA:
        if (len == NLS_HEADER || len > MAX_DATAGRAM)
            return -1;
        p.payload = dg + NLS_HEADER;
        p.len = len - NLS_HEADER;
        break;
    case NLS_MARK:
    case NLS_END:
    case NLS_HELLO:
        if (len != NLS_HEADER)
            return -1;
        break;
    default:
        return -1;
    }
    *out = p;
    return 0;
}

void nls_write(uint8_t* dg, uint8_t kind, uint32_t step, uint32_t count)
{
    memcpy(dg, MAGIC, 4);
    dg[4] = kind;
    wr32(dg + 5, step);
    wr32(dg + 9, count);
}

// step and sent count this side's own progress; next, held and marks follow the peer's stream. A
// datagram is in held or in ready, not both, and its index is below next once it has left held.
struct nls_pacer {
    net_sock* sock;
    net_addr peer;
    uint32_t delay;
    int give_up_ms;
    uint32_t step;
    uint32_t sent;       // data datagrams sent so far
    bool started;        // the peer was heard
    bool free_running;   // gave up: hand on whatever comes
    bool ended;          // the peer sends nothing after end_step
    uint32_t end_step;
    uint32_t end_count;
    uint32_t next;                                  // the peer's next send index to hand on
    std::map<uint32_t, std::vector<uint8_t>> held;  // by send index
    std::map<uint32_t, uint32_t> marks;             // step: datagrams sent up to its end
    std::deque<std::vector<uint8_t>> ready;
};

namespace {

void send_header(nls_pacer* p, uint8_t kind, uint32_t count)
{
    uint8_t dg[NLS_HEADER];
    nls_write(dg, kind, p->step, count);
    net_sock_send_direct(p->sock, &p->peer, dg, NLS_HEADER);
}

// Files one datagram from the socket; false when none was waiting.
bool receive_one(nls_pacer* p, int wait_ms)
{
    static uint8_t buf[MAX_DATAGRAM + 1];
    net_addr from{};
    int n = net_sock_recv(p->sock, &from, buf, int(sizeof buf) - 1, wait_ms);
    if (n <= 0)
        return false;
    nls_feed(p, &from, buf, n);
    return true;
}

// Hands on the held datagrams below count, in send order; false when one of
// them is still missing.
bool hand_on(nls_pacer* p, uint32_t count)
{
    // Progress is kept when one is missing: with next 4, count 7 and 5 absent, 4 goes to ready and
    // a later call resumes at 5.
    while (int32_t(count - p->next) > 0) {
        auto it = p->held.find(p->next);
        if (it == p->held.end())
            return false;
        p->ready.push_back(std::move(it->second));
        p->held.erase(it);
        p->next++;
    }
    return true;
}

// Whether everything the current step hands on is here (and handed on).
bool step_ready(nls_pacer* p)
{
    if (p->free_running) {
        for (auto& [index, d] : p->held) {
            p->ready.push_back(std::move(d));
            p->next = index + 1;
        }
        p->held.clear();
        return true;
    }
    if (p->step < p->delay)
        return true;
    // With delay 2, step 5 needs the mark of step 3; a count of 7 there asks for send indexes up
    // to 6.
    const uint32_t need = p->step - p->delay;
    uint32_t count;
    // An ended peer sends no further marks, so its final count stands in for them.
    if (p->ended && need >= p->end_step) {
        count = p->end_count;
    } else {
        auto it = p->marks.find(need);
        if (it == p->marks.end())
            return false;
        count = it->second;
    }
    if (!hand_on(p, count))
        return false;
    // The used mark goes too, so ask only until the first true: a second call in the same step
    // would look for it again.
    p->marks.erase(p->marks.begin(), p->marks.upper_bound(need));
    return true;
}

// Receives till done() or the give-up; false when it gave up.
template <typename Done> bool wait_for(nls_pacer* p, Done done, const char* what)
{
    const uint64_t start = os_clock_ms();
    uint64_t last_hello = 0;
    for (;;) {
        while (receive_one(p, 0)) {
        }
        if (done())
            return true;
        const uint64_t now = os_clock_ms();
        // Hello goes out before the give-up is looked at: a peer that starts
        // late still hears this one at least once, however slow this side ran.
        if (!p->started && (last_hello == 0 || now - last_hello >= 50)) {
            send_header(p, NLS_HELLO, 0);
            last_hello = now;
        }
        // Marks and datagrams go out once and are not repeated, so a lost one holds the step until
        // this limit. Pacing then stays off for this pacer.
        if (now - start >= uint64_t(p->give_up_ms)) {
            char a[32];
            fprintf(stderr, "pellvane net: lockstep: no %s from %s in %d ms at step %u; pacing stops\n", what,
                    net_addr_str(&p->peer, a, sizeof a), p->give_up_ms, p->step);
            p->free_running = true;
            step_ready(p);
            return false;
        }
        receive_one(p, 10);
    }
}

} // namespace

nls_pacer* nls_new(net_sock* sock, const net_addr* peer, int delay, int give_up_ms)
{
    nls_pacer* p = new (std::nothrow) nls_pacer{};
    if (!p)
        return nullptr;
    p->sock = sock;
    p->peer = *peer;
    // With a delay of 0 a step would need the peer's mark of that same step, which goes out only
    // when the step ends, so both sides would wait.
    p->delay = uint32_t(delay > 0 ? delay : 1);
    p->give_up_ms = give_up_ms > 0 ? give_up_ms : 1;
    return p;
}

void nls_delete(nls_pacer* p)
{
    delete p;
}

int nls_feed(nls_pacer* p, const net_addr* from, const uint8_t* dg, int len)
{
    nls_packet pk;
    if (!net_addr_eq(from, &p->peer) || nls_read(dg, len, &pk) != 0) {
        char a[32];
        net_drop("datagram from %s: not the paced peer's (%d bytes)", net_addr_str(from, a, sizeof a), len);
        return -1;
    }
    // Any well-formed packet counts as word from the peer, since a mark may arrive where each
    // hello was lost.
    p->started = true;
    switch (pk.kind) {
    // The unsigned difference also turns away indexes below next, which wrap to huge values.
    case NLS_DATA:
        if (pk.count - p->next < NLS_WINDOW && !p->held.count(pk.count))
            p->held.emplace(pk.count, std::vector<uint8_t>(pk.payload, pk.payload + pk.len));
        break;
    // The 64-bit signed sum allows for step - delay being negative in the first steps. At step 5
    // with delay 2, marks of steps 3 to 4098 are kept.
    case NLS_MARK:
        // Only marks from the one a step needs on, and not too far ahead.
        if (const int64_t ahead = int64_t(pk.step) - (int64_t(p->step) - p->delay); ahead >= 0 && ahead < NLS_WINDOW)
            p->marks[pk.step] = pk.count;
        break;
    case NLS_END:
        p->ended = true;
        p->end_step = pk.step;
        p->end_count = pk.count;
        break;
    default: // NLS_HELLO
        break;
    }
    return 0;
}

void nls_advance(nls_pacer* p)
{
    // The mark must carry the step that is ending, so it leaves before the number goes up.
    send_header(p, NLS_MARK, p->sent);
    p->step++;
}

int nls_ready(nls_pacer* p)
{
    return step_ready(p) ? 1 : 0;
}

int nls_send(nls_pacer* p, const void* data, int len)
{
    if (len < 1 || len > NW_MAX_DATAGRAM)
        return -1;
    uint8_t dg[MAX_DATAGRAM];
    // The index is the count before this datagram: after indexes 0, 1 and 2 the mark says 3.
    nls_write(dg, NLS_DATA, p->step, p->sent);
    memcpy(dg + NLS_HEADER, data, size_t(len));
    p->sent++;
    return net_sock_send_direct(p->sock, &p->peer, dg, NLS_HEADER + len);
}

int nls_step(nls_pacer* p)
{
    if (!p->started && !p->free_running && !wait_for(p, [p] { return p->started; }, "word"))
        return -1;
    // The mark goes out even after a give-up, so the peer can keep stepping.
    nls_advance(p);
    if (p->free_running) {
        while (receive_one(p, 0)) {
        }
        step_ready(p);
        return -1;
    }
    return wait_for(p, [p] { return step_ready(p); }, "mark") ? 0 : -1;
}

// Removes the datagram even when it is too long for buf, which then gets its first cap bytes.
// Filed payloads have at least one byte, so 0 can only mean none.
int nls_take(nls_pacer* p, uint8_t* buf, int cap)
{
    if (p->ready.empty())
        return 0;
    std::vector<uint8_t> d = std::move(p->ready.front());
    p->ready.pop_front();
    const int n = int(d.size());
    if (cap > 0)
        memcpy(buf, d.data(), size_t(n < cap ? n : cap));
    return n > cap ? cap + 1 : n;
}

uint32_t nls_current(const nls_pacer* p)
{
    return p->step;
}

void nls_end(nls_pacer* p)
{
    send_header(p, NLS_END, p->sent);
}

// --- the process's pacing ---

namespace {

constexpr int GIVE_UP_MS = 60000;

// on is -1 until the setting is read, then 0 or 1. at_exit survives net_lockstep_reset, because an
// atexit handler cannot be taken back.
struct process_pacing {
    std::atomic<int> on{-1};
    net_addr peer{};
    int port = 0;
    net_sock* sock = nullptr;
    bool open_failed = false;
    nls_pacer* pacer = nullptr;
    void (*engine)(uint32_t now) = nullptr;
    uint64_t random = 0;
    bool ended = false;
    bool at_exit = false;
};

process_pacing P;

nls_pacer* pacer()
{
    if (!net_lockstep_on())
        return nullptr;
    if (!P.pacer && net_lockstep_socket()) {
        P.pacer = nls_new(P.sock, &P.peer, NLS_DELAY, GIVE_UP_MS);
        // A program that returns from its main ends too, not only one that
        // calls ExitProcess.
        if (!P.at_exit)
            P.at_exit = atexit(net_lockstep_end) == 0;
    }
    return P.pacer;
}

} // namespace

bool net_lockstep_on()
{
    if (P.on.load() < 0) {
        // The engine's thread may ask as early as the game's.
        static std::mutex once;
        std::lock_guard<std::mutex> hold(once);
        if (P.on.load() >= 0)
            return P.on.load() == 1;
        int on = 0;
        const char* peer = settings_str("debug.net_lockstep", "");
        if (peer && *peer) {
            if (net_addr_resolve(peer, 0, &P.peer) != 0 || P.peer.port == 0) {
                fprintf(stderr, "pellvane net: lockstep: \"%s\" is no host:port; no pacing\n", peer);
            } else {
                on = 1;
                int port = settings_int("net.port", 27420);
                P.port = port < 1 || port > 65535 ? 27420 : port;
                // Not the ports themselves, which differ from run to run:
                // which of the two has the lower one.
                P.random = P.port < P.peer.port ? 0x5eed1ull : 0x5eed2ull;
            }
        }
        // Stored last, so a thread that sees 1 also sees the address, port and random state.
        P.on.store(on);
    }
    return P.on.load() == 1;
}

bool net_lockstep_known_on()
{
    return P.on.load() == 1;
}

net_sock* net_lockstep_socket()
{
    if (!net_lockstep_on())
        return nullptr;
    if (!P.sock && !P.open_failed) {
        // The exact port, which the peer's setting names.
        P.sock = net_sock_open(P.port, 1, nullptr);
        if (!P.sock) {
            P.open_failed = true;
            fprintf(stderr, "pellvane net: lockstep: cannot open UDP port %d; no network play\n", P.port);
        } else {
            char a[32];
            fprintf(stderr, "pellvane net: lockstep with %s from UDP port %d\n",
                    net_addr_str(&P.peer, a, sizeof a), P.port);
        }
    }
    return P.sock;
}

// 0 leaves the sending to the caller. 1 means taken, even when the address is not the peer's and
// nothing goes out.
int net_lockstep_send(net_sock* s, const net_addr* to, const void* data, int len)
{
    if (P.on != 1 || !s || s != P.sock)
        return 0;
    if (nls_pacer* p = pacer(); p && net_addr_eq(to, &P.peer))
        nls_send(p, data, len);
    return 1;
}

void net_lockstep_set_engine(void (*run)(uint32_t now))
{
    P.engine = run;
}

int net_lockstep_take(net_addr* from, uint8_t* buf, int cap)
{
    if (!P.pacer)
        return 0;
    *from = P.peer;
    return nls_take(P.pacer, buf, cap);
}

void net_lockstep_step()
{
    nls_pacer* p = pacer();
    if (!p)
        return;
    nls_step(p);
    if (P.engine) {
        P.engine(net_lockstep_ms());
    } else {
        uint8_t none[1];
        // Without an engine nobody takes the datagrams; a cap of 0 copies nothing and still
        // removes each one.
        while (nls_take(p, none, 0) > 0) {
        }
    }
}

void net_lockstep_reach(uint32_t frame)
{
    // Blocking waits may already have stepped past this frame; then nothing happens until the
    // frames catch up.
    while (pacer() && int32_t(frame - nls_current(P.pacer)) > 0)
        net_lockstep_step();
}

uint32_t net_lockstep_ms()
{
    // Multiplies in 64 bits before dividing, so rounding does not add up: steps 1, 2 and 3 give
    // 16, 33 and 50.
    return P.pacer ? uint32_t(uint64_t(nls_current(P.pacer)) * 50 / 3) : 0;
}

// Each 8 bytes advance P.random once and mix it; 10 bytes take two rounds and drop 6 bytes. Two
// runs get the same output only if they ask for the same lengths in the same order.
int net_lockstep_random(void* buf, size_t len)
{
    uint8_t* out = static_cast<uint8_t*>(buf);
    for (size_t at = 0; at < len; at += 8) {
        uint64_t z = (P.random += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        for (size_t i = 0; i < 8 && at + i < len; i++)
            out[at + i] = uint8_t(z >> (8 * i));
    }
    return 0;
}

void net_lockstep_end()
{
    // An explicit call and the exit handler may both come here; ended keeps it to one end packet.
    if (P.on == 1 && P.pacer && !P.ended) {
        P.ended = true;
        nls_end(P.pacer);
    }
}

void net_lockstep_reset()
{
    nls_delete(P.pacer);
    net_sock_close(P.sock);
    P.on = -1;
    P.peer = net_addr{};
    P.port = 0;
    P.sock = nullptr;
    P.open_failed = false;
    P.pacer = nullptr;
    P.engine = nullptr;
    P.random = 0;
    P.ended = false;
}
