/*
 * Gives network tests a clock they move, lossy sending, and peers to talk to over real UDP
 * sockets. net_test puts the network's global state back around each test. lossy_shim hooks the
 * engine's sends and passes them on from a thread of its own, while session_responder and
 * announce_server answer requests from theirs. net_child runs a body in a forked process and reads
 * its lines through a pipe, and link_peer speaks the lockstep link to the session in this process.
 * The clock value and the shim are globals, because the hooks they serve are plain functions.
 */
#include "kit/net.h"

#include "host/net/net_announce.h"
#include "host/net/net_announce_wire.h"
#include "host/net/net_disc.h"
#include "host/net/net_lockstep.h"
#include "host/net/net_log.h"
#include "host/net/net_session.h"
#include "host/runtime/settings.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <queue>
#include <random>
#include <thread>

namespace kit {

namespace {

// Atomic because network threads may read the clock while the test moves it.
std::atomic<uint32_t> clock_ms{0};

uint32_t read_clock()
{
    return clock_ms.load();
}

} // namespace

// Takes out the hooks as well as the state. net_test runs it before and after the test, so that a
// test that ended early leaves nothing for the next.
void reset_net()
{
    ns_reset();
    net_lockstep_reset();
    net_sock_set_send_hook(nullptr);
    net_set_clock(nullptr);
    net_set_random_source(nullptr);
    net_log_reset();
    na_reset();
    nd_reset();
}

int port_range(int count)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
    // The name keeps tests apart and the process id keeps runs side by side apart, so they seldom
    // try the same ports first.
    uint32_t h = uint32_t(std::hash<std::string>{}(name)) ^ (uint32_t(getpid()) * 2654435761u);
    // Ranges of 16 ports from 20000 to 59999, away from the game's own ports.
    for (int tries = 0; tries < 200; tries++) {
        // The last range starts at 20000 + 2499 * 16 = 59984, so count must not pass 16. A retry
        // moves on by 7919 % 2500 = 419 ranges, unless the sum wraps.
        int base = 20000 + int((h + uint32_t(tries) * 7919u) % 2500u) * 16;
        bool free_all = true;
        for (int i = 0; i < count && free_all; i++) {
            net_sock* s = net_sock_open(base + i, 1, nullptr);
            free_all = s != nullptr;
            // Each port is only tried and then closed again; the caller opens the ports itself.
            net_sock_close(s);
        }
        if (free_all)
            return base;
    }
    // A non-fatal failure: the test goes on with 0 as its base.
    ADD_FAILURE() << "no free port range";
    return 0;
}

fake_clock::fake_clock(uint32_t start)
{
    clock_ms.store(start);
    net_set_clock(read_clock);
}

// Takes the clock out whichever fake_clock set it, so two must not overlap in one test.
fake_clock::~fake_clock()
{
    net_set_clock(nullptr);
}

void fake_clock::set(uint32_t ms)
{
    clock_ms.store(ms);
}

void fake_clock::advance(uint32_t ms)
{
    clock_ms.fetch_add(ms);
}

uint32_t fake_clock::now() const
{
    return clock_ms.load();
}

net_test::net_test()
{
    reset_net();
    settings_reset();
    // The first settings read writes the default file and says so.
    testing::internal::CaptureStderr();
    settings_file();
    testing::internal::GetCapturedStderr();
}

net_test::~net_test()
{
    reset_net();
    settings_reset();
}

namespace {

// A datagram waiting for its time. The bytes are a copy, but the socket is not owned: it must stay
// open until the datagram has gone or the shim has ended.
struct held_datagram {
    std::chrono::steady_clock::time_point due;
    uint64_t order;
    net_sock* sock;
    net_addr to;
    std::vector<uint8_t> bytes;
    // With std::greater this puts the earliest due on top. Datagrams due at the same instant leave
    // in the order they were sent.
    bool operator>(const held_datagram& o) const { return due != o.due ? due > o.due : order > o.order; }
};

struct shim_state {
    lossy_shim::params p;
    std::mutex m;
    std::condition_variable cv;
    std::priority_queue<held_datagram, std::vector<held_datagram>, std::greater<held_datagram>> held;
    std::mt19937 rng;
    uint64_t order = 0;
    std::atomic<uint64_t> sent{0}, dropped{0};
    bool stop = false;
    std::thread sender;
};

shim_state* shim;

int pct(shim_state* s)
{
    return int(s->rng() % 100u);
}

// Runs on the sender's thread in place of the real send. It only queues, and returns 0 for a
// dropped datagram too, so the loss stays hidden from the caller as on a real network.
int shim_send(net_sock* sock, const net_addr* to, const void* data, int len)
{
    shim_state* s = shim;
    std::lock_guard<std::mutex> lock(s->m);
    int copies = 1;
    // The second draw is made only if the datagram was not dropped, so dup_pct is a share of those
    // that survive. The seed repeats the same choices as long as the sends come in the same order.
    if (pct(s) < s->p.drop_pct)
        copies = 0;
    else if (pct(s) < s->p.dup_pct)
        copies = 2;
    if (copies == 0)
        s->dropped++;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    for (int i = 0; i < copies; i++) {
        int span = s->p.delay_max_ms - s->p.delay_min_ms;
        int delay = 0;
        // Each copy draws its own delay, so a duplicate can overtake the first. Limits of 10 and
        // 30 give 10 + rng % 21, which is 10 to 30 with both ends included.
        if (pct(s) < s->p.delay_pct)
            delay = s->p.delay_min_ms + (span > 0 ? int(s->rng() % uint32_t(span + 1)) : 0);
        s->held.push(held_datagram{std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), s->order++,
                                   sock, *to, std::vector<uint8_t>(b, b + len)});
    }
    s->cv.notify_one();
    return 0;
}

void shim_run(shim_state* s)
{
    std::unique_lock<std::mutex> lock(s->m);
    while (!s->stop) {
        if (s->held.empty()) {
            s->cv.wait(lock);
            continue;
        }
        auto due = s->held.top().due;
        if (std::chrono::steady_clock::now() < due) {
            // A new datagram wakes this wait early, and the loop looks at the top again, since the
            // new one may be due sooner.
            s->cv.wait_until(lock, due);
            continue;
        }
        held_datagram d = s->held.top();
        s->held.pop();
        // The lock is let go while sending, so shim_send does not wait on the socket. The direct
        // send goes round the hook; through it the datagram would be queued again.
        lock.unlock();
        net_sock_send_direct(d.sock, &d.to, d.bytes.data(), int(d.bytes.size()));
        s->sent++;
        lock.lock();
    }
}

} // namespace

// The parameters and the seed are in place before the thread and the hook can use them. There is
// one global shim, so only one may live at a time.
lossy_shim::lossy_shim(const params& p)
{
    shim = new shim_state;
    shim->p = p;
    shim->rng.seed(p.seed);
    shim->sender = std::thread(shim_run, shim);
    net_sock_set_send_hook(shim_send);
}

lossy_shim::~lossy_shim()
{
    // The hook goes first, so no new send enters the queue. Datagrams still held when the thread
    // stops are discarded.
    net_sock_set_send_hook(nullptr);
    {
        // stop is set under the lock, so the sender cannot miss the wake-up between testing stop
        // and starting to wait.
        std::lock_guard<std::mutex> lock(shim->m);
        shim->stop = true;
    }
    shim->cv.notify_one();
    shim->sender.join();
    delete shim;
    shim = nullptr;
}

uint64_t lossy_shim::sent() const
{
    return shim->sent.load();
}

uint64_t lossy_shim::dropped() const
{
    return shim->dropped.load();
}

// Port 0 lets the system choose, and the chosen port is stored in port.
udp_peer::udp_peer()
{
    sock = net_sock_open(0, 1, &port);
    EXPECT_NE(sock, nullptr);
}

udp_peer::~udp_peer()
{
    net_sock_close(sock);
}

// Sent directly, so a lossy_shim neither drops nor delays it.
void udp_peer::send(const net_addr& to, const std::vector<uint8_t>& bytes) const
{
    net_sock_send_direct(sock, &to, bytes.data(), int(bytes.size()));
}

// An empty result stands for a timeout, an error or an empty datagram alike.
std::vector<uint8_t> udp_peer::recv(int ms, net_addr* from) const
{
    std::vector<uint8_t> buf(2048);
    int n = net_sock_recv(sock, from, buf.data(), int(buf.size()) - 1, ms);
    buf.resize(n > 0 ? size_t(n) : 0);
    return buf;
}

struct session_responder::impl {
    net_sock* sock = nullptr;
    nw_session_info info{};
    std::atomic<bool> stop{false};
    std::thread thread;
};

session_responder::session_responder(int port, const nw_session_info& info) : p(new impl)
{
    p->sock = net_sock_open(port, 1, nullptr);
    EXPECT_NE(p->sock, nullptr) << port;
    p->info = info;
    // The thread takes a copy of the pointer p. It reads info without a lock, which holds because
    // info is set before the thread starts and is not changed later.
    p->thread = std::thread([q = p] {
        uint8_t dg[NW_MAX_DATAGRAM];
        while (!q->stop.load()) {
            net_addr from{};
            // The 10 ms limit lets the loop see stop soon even when nothing arrives.
            int n = net_sock_recv(q->sock, &from, dg, NW_MAX_DATAGRAM, 10);
            nw_header h;
            if (n <= 0 || n > NW_MAX_DATAGRAM || nw_hdr_read(dg, n, &h) != 0 || h.type != NW_ENUM_REQ)
                continue;
            uint8_t out[NW_MAX_DATAGRAM];
            nw_header rh = {NW_ENUM_RESP, 0, 0, 0, 0, 0, 0};
            nw_hdr_write(out, &rh);
            int len = nw_session_info_write(out + NW_HEADER, NW_MAX_PAYLOAD, &q->info);
            net_sock_send_direct(q->sock, &from, out, NW_HEADER + len);
        }
    });
}

// May be called again, also by the destructor: a joined thread is no longer joinable. The socket
// is closed only after the join, as the thread uses it until then.
void session_responder::stop()
{
    if (!p->thread.joinable())
        return;
    p->stop = true;
    p->thread.join();
    net_sock_close(p->sock);
    p->sock = nullptr;
}

session_responder::~session_responder()
{
    stop();
    delete p;
}

namespace {

void put_be_addr(uint8_t* p, const net_addr& a)
{
    const uint8_t b[6] = {uint8_t(a.ip >> 24), uint8_t(a.ip >> 16), uint8_t(a.ip >> 8), uint8_t(a.ip),
                          uint8_t(a.port >> 8), uint8_t(a.port)};
    memcpy(p, b, 6);
}

// size must be at least 16, the length of the header. The last word depends on the type: the total
// of records for a session list, the role for an introduction.
std::vector<uint8_t> announce_header(size_t size, uint32_t type, uint32_t value)
{
    std::vector<uint8_t> b(size, 0);
    const uint32_t words[4] = {0x4e415650u, 1, type, value}; // "PVAN" little-endian
    memcpy(b.data(), words, 16);
    return b;
}

} // namespace

struct announce_server::impl {
    udp_peer sock;
    mutable std::mutex m;
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::pair<uint32_t, uint32_t>> got; // type, header value
    std::vector<std::vector<uint8_t>> got_bytes;      // beside got
    std::atomic<bool> stop{false};
    std::thread thread;

    // Runs on the server's thread. The lock covers the log and the records, which the test reads
    // and adds to from its own. Datagrams with an unreadable header are not logged; readable ones
    // of other types are logged but get no answer.
    void answer(const net_addr& from, const uint8_t* d, int n)
    {
        uint32_t type = 0, value = 0;
        if (na_header_read(d, n, &type, &value) != 0)
            return;
        std::lock_guard<std::mutex> lock(m);
        got.emplace_back(type, value);
        got_bytes.emplace_back(d, d + n);
        if (type == NA_REGISTER) {
            std::vector<uint8_t> r = announce_header(NA_REGISTERED_SIZE, NA_REGISTERED, 0);
            // Tells the sender the address its datagram came from.
            put_be_addr(&r[16], from);
            sock.send(from, r);
        } else if (type == NA_LIST) {
            std::vector<uint8_t> r = announce_header(NA_SESSIONS_SIZE, NA_SESSIONS, uint32_t(records.size()));
            uint32_t count = 0;
            // The request's value is a page number: page 1 starts at record NA_PAGE. A page past
            // the end gets a count of 0, while the header still carries the total.
            for (size_t i = size_t(value) * NA_PAGE; i < records.size() && count < NA_PAGE; i++)
                memcpy(&r[20 + NA_RECORD * count++], records[i].data(), NA_RECORD);
            memcpy(&r[16], &count, 4);
            sock.send(from, r);
        }
    }
};

announce_server::announce_server() : p(new impl)
{
    p->thread = std::thread([q = p] {
        uint8_t d[2048];
        while (!q->stop.load()) {
            net_addr from{};
            int n = net_sock_recv(q->sock.sock, &from, d, sizeof d - 1, 10);
            if (n > 0)
                q->answer(from, d, n);
        }
    });
}

// The join comes before the delete, because the thread uses the socket and the log inside p.
announce_server::~announce_server()
{
    p->stop = true;
    p->thread.join();
    delete p;
}

net_addr announce_server::addr() const
{
    return p->sock.addr();
}

std::string announce_server::text() const
{
    return "127.0.0.1:" + std::to_string(p->sock.port);
}

// Has the engine's own writer make a registration and cuts the record out of it after the 16-byte
// header, so both keep one layout. Lists asked for from now on include it.
void announce_server::add_session(const nw_session_info& info, uint32_t build, const net_addr& pub,
                                  const net_addr& lan)
{
    uint8_t reg[NA_REGISTER_SIZE];
    na_register_write(reg, sizeof reg, &info, build, &lan);
    std::vector<uint8_t> r(NA_RECORD, 0);
    memcpy(r.data(), reg + 16, NA_BODY + 6); // the body and the LAN address
    put_be_addr(&r[220], pub);
    std::lock_guard<std::mutex> lock(p->m);
    p->records.push_back(r);
}

std::vector<uint32_t> announce_server::received(uint32_t type) const
{
    std::lock_guard<std::mutex> lock(p->m);
    std::vector<uint32_t> v;
    for (const auto& g : p->got)
        if (g.first == type)
            v.push_back(g.second);
    return v;
}

std::vector<std::vector<uint8_t>> announce_server::datagrams(uint32_t type) const
{
    std::lock_guard<std::mutex> lock(p->m);
    std::vector<std::vector<uint8_t>> v;
    for (size_t i = 0; i < p->got.size(); i++)
        if (p->got[i].first == type)
            v.push_back(p->got_bytes[i]);
    return v;
}

// Looks every 5 ms and counts only the sleeps, so ms is a lower bound: 20 gives five looks, at 0,
// 5, 10, 15 and 20.
bool announce_server::wait_for(uint32_t type, size_t count, int ms) const
{
    for (int waited = 0; waited <= ms; waited += 5) {
        if (received(type).size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void announce_server::send(const net_addr& to, const std::vector<uint8_t>& bytes) const
{
    p->sock.send(to, bytes);
}

std::vector<uint8_t> announce_intro(uint32_t role, const nw_guid& instance, const net_addr& pub, const net_addr& lan)
{
    std::vector<uint8_t> b = announce_header(NA_INTRO_SIZE, NA_INTRO, role);
    memcpy(&b[16], instance.b, 16);
    // Each address takes 6 bytes, so bytes 38 and 39 stay 0 before the next at 40.
    put_be_addr(&b[32], pub);
    put_be_addr(&b[40], lan);
    return b;
}

} // namespace kit

namespace kit {

// fork copies only the calling thread, so a shim or server thread started earlier does not run in
// the child.
net_child::net_child(const std::vector<std::string>& env, int (*body)(net_child& self))
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Text still in the buffer would be copied by fork and could be printed by both processes.
    fflush(stderr);
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        fd = fds[1];
        for (const std::string& e : env) {
            // Each entry must have the form NAME=value; only the first '=' divides it, so the
            // value may contain more.
            size_t eq = e.find('=');
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        // Drops settings carried over from the parent, so that the child works with the
        // environment just set.
        settings_reset();
        // _exit ends the child without the parent's exit handlers and without returning into the
        // test program.
        _exit(body(*this));
    }
    // With this end open here, a read would never report the end of the pipe after the child has
    // gone.
    close(fds[1]);
    fd = fds[0];
}

net_child::~net_child()
{
    // A child that ended by a signal also gives -1, but finish has then cleared pid and kill_hard
    // does nothing.
    if (pid > 0 && finish(0) < 0)
        kill_hard();
    if (fd >= 0)
        close(fd);
}

void net_child::say(const char* fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf - 1, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length it needed, so a text of 300 is cut to 254 characters, and the
    // newline makes 255 bytes.
    n = std::min(n, int(sizeof buf) - 2);
    buf[n] = '\n';
    (void)!write(fd, buf, size_t(n + 1));
}

// Returns one whole line and keeps the rest in pending for the next call, a half-read line
// included. An empty result means a timeout, the end of the pipe or an empty line.
std::string net_child::line(int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            std::string l = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return l;
        }
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0)
            return "";
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            continue;
        char buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return "";
        pending.append(buf, size_t(n));
    }
}

// Reads past other lines until text comes, and those lines are gone afterwards. text must not be
// empty, as line also returns "" when nothing came.
bool net_child::expect(const std::string& text, int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                           .count());
        if (left <= 0)
            return false;
        std::string l = line(left);
        if (l == text)
            return true;
        if (l.empty() && std::chrono::steady_clock::now() >= until)
            return false;
    }
}

// Returns the exit code, or -1 if the child still runs, ended by a signal or was reaped before.
// With ms 0 it looks once.
int net_child::finish(int ms)
{
    if (pid <= 0)
        return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // Once reaped, the id may be given to another process, so it is cleared to keep
            // kill_hard from signalling that one.
            pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= until)
            return -1;
        usleep(10000);
    }
}

void net_child::kill_hard()
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    // Collects the killed child, which would otherwise stay behind as a zombie.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace kit

namespace kit {

namespace {

// Goes through net_sock_send, not the direct send, so a lossy_shim acts on this peer's datagrams
// as on the engine's.
void link_peer_out(void* user, const uint8_t* dg, int len)
{
    link_peer* p = static_cast<link_peer*>(user);
    net_sock_send(p->sock.sock, &p->engine, dg, len);
}
int take_all(void*, const uint8_t*, int) { return 0; }
void ignore_all(void*, int, const uint8_t*, int) {}

} // namespace

link_peer::link_peer(uint8_t number, uint8_t engine_number, uint64_t session)
{
    nl_init(&link, number, engine_number, session, 10000, net_now_ms());
}

link_peer::~link_peer()
{
    nl_free(&link);
}

void link_peer::deliver(const nw_msg& m, bool reliable)
{
    // Asked for at each send, since the session may have opened its port after this peer was made.
    engine.port = ns_port();
    uint8_t buf[NW_MAX_PAYLOAD];
    int len = nw_msg_write(buf, sizeof buf, &m);
    nl_out o{link_peer_out, this};
    if (!reliable) {
        nl_send_unrel(&link, buf, len, net_now_ms(), &o);
        // Nothing confirms an unreliable message, so this only gives it time to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }
    nl_send_rel(&link, buf, len, net_now_ms(), &o);
    // Feeds the engine's answers to the link and ticks it, so that it can resend, until nothing is
    // outstanding. It gives up after 20 rounds of at most 50 ms, about a second, and does not
    // report that.
    for (int i = 0; i < 20 && !nl_idle(&link); i++) {
        std::vector<uint8_t> d = sock.recv(50);
        nw_header h;
        if (!d.empty() && nw_hdr_read(d.data(), int(d.size()), &h) == 0)
            nl_on_packet(&link, &h, d.data() + NW_HEADER, int(d.size()) - NW_HEADER, net_now_ms(), &o, take_all,
                         ignore_all, nullptr);
        nl_tick(&link, net_now_ms(), &o);
    }
}

void link_peer::bye()
{
    engine.port = ns_port();
    nl_out o{link_peer_out, this};
    nl_send_bye(&link, &o);
}

} // namespace kit
