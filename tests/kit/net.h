// The network engine's test kit: a fixture with the engine's state as a
// fresh process has it, a port range of the test's own, a fake millisecond
// clock, a seeded lossy shim in the socket layer's send path, and a small
// announce server on loopback.
#pragma once
#include "host/net/net_link.h"
#include "host/net/net_sock.h"
#include "host/net/net_wire.h"
#include "kit/env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Puts the network engine's tables, caches and test seams back as a fresh
// process has them.
void reset_net();

// A base port with count consecutive ports free at the moment: derived from
// the running test's name and the process id, so tests that run at the same
// time (one process per test, or the whole suite at once) pick different
// ranges. Loopback only.
int port_range(int count);

// The clock net_now_ms answers while a fake_clock lives.
struct fake_clock {
    explicit fake_clock(uint32_t start);
    ~fake_clock();
    void set(uint32_t ms);
    void advance(uint32_t ms);
    uint32_t now() const;
};

// A fixture: the scrubbed environment and the engine reset before and after.
struct net_test : testing::Test {
    test_env env;
    net_test();
    ~net_test() override;
};

// While it lives, every datagram net_sock_send is given goes through a seeded
// shim: dropped, duplicated, or held back for a random delay (which also
// reorders), then sent by a thread of its own. delay_pct of the datagrams are
// delayed, each by delay_min_ms to delay_max_ms. Make it after the sockets it
// sends on and stop every sender before it goes.
struct lossy_shim {
    struct params {
        uint32_t seed = 1;
        int drop_pct = 0;
        int dup_pct = 0;
        int delay_pct = 100;
        int delay_min_ms = 0;
        int delay_max_ms = 0;
    };
    explicit lossy_shim(const params& p);
    ~lossy_shim();
    lossy_shim(const lossy_shim&) = delete;
    lossy_shim& operator=(const lossy_shim&) = delete;
    uint64_t sent() const;    // datagrams handed to the system
    uint64_t dropped() const; // datagrams thrown away
};

// A UDP socket on loopback for tests to speak through by hand.
struct udp_peer {
    udp_peer();
    ~udp_peer();
    udp_peer(const udp_peer&) = delete;
    udp_peer& operator=(const udp_peer&) = delete;
    net_sock* sock = nullptr;
    int port = 0;
    net_addr addr() const { return net_addr{0x7f000001u, uint16_t(port), 0}; }
    void send(const net_addr& to, const std::vector<uint8_t>& bytes) const;
    // The next datagram within ms, or an empty vector.
    std::vector<uint8_t> recv(int ms, net_addr* from = nullptr) const;
};

// A machine hosting a session, in a thread of its own: it answers every
// ENUM_REQ at its port with an ENUM_RESP of the session info.
struct session_responder {
    session_responder(int port, const nw_session_info& info);
    ~session_responder();
    session_responder(const session_responder&) = delete;
    session_responder& operator=(const session_responder&) = delete;
    void stop();
    struct impl;
    impl* p;
};

// An announce server of our own on loopback, in a thread of its own: it
// records every datagram, answers REGISTER with REGISTERED (the sender as the
// public address) and LIST with the page of its SESSIONS.
struct announce_server {
    announce_server();
    ~announce_server();
    announce_server(const announce_server&) = delete;
    announce_server& operator=(const announce_server&) = delete;
    net_addr addr() const;
    std::string text() const; // "127.0.0.1:port", for net.announce
    // A listed session, its record made from the REGISTER a host would send.
    void add_session(const nw_session_info& info, uint32_t build, const net_addr& pub, const net_addr& lan);
    // The header values of what arrived of a type, in order of arrival.
    std::vector<uint32_t> received(uint32_t type) const;
    // The bytes of what arrived of a type, in order of arrival.
    std::vector<std::vector<uint8_t>> datagrams(uint32_t type) const;
    // Waits until count datagrams of the type arrived, at most ms.
    bool wait_for(uint32_t type, size_t count, int ms) const;
    void send(const net_addr& to, const std::vector<uint8_t>& bytes) const;
    struct impl;
    impl* p;
};

// An INTRO as the server sends it.
std::vector<uint8_t> announce_intro(uint32_t role, const nw_guid& instance, const net_addr& pub, const net_addr& lan);

} // namespace kit

namespace kit {

// An engine process of a test's own: fork()ed before this process starts its
// engine, it runs body with its own environment entries ("NAME=value") set,
// and reports lines through a pipe; its exit code is body's answer.
struct net_child {
    net_child(const std::vector<std::string>& env, int (*body)(net_child& self));
    ~net_child();
    net_child(const net_child&) = delete;
    net_child& operator=(const net_child&) = delete;
    // In the child: one line to the parent.
    void say(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // In the parent: the next line within ms, or "" when none came.
    std::string line(int ms);
    // In the parent: waits for the line, at most ms; the lines before it are
    // dropped.
    bool expect(const std::string& text, int ms);
    // In the parent: the exit code within ms, or -1 (the child is killed).
    int finish(int ms);
    void kill_hard();
    int pid = -1;
    int fd = -1;
    std::string pending;
};

} // namespace kit

namespace kit {

// A machine of a session played by the test: peer `number` with a link to the
// engine of this process, which is peer `engine_number`.
struct link_peer {
    link_peer(uint8_t number, uint8_t engine_number, uint64_t session);
    ~link_peer();
    link_peer(const link_peer&) = delete;
    link_peer& operator=(const link_peer&) = delete;
    // Sends the message; a reliable one is run until the engine acknowledged
    // it, at most 1 s.
    void deliver(const nw_msg& m, bool reliable = true);
    // Says goodbye on the link.
    void bye();
    udp_peer sock;
    nl_link link{};
    net_addr engine{0x7f000001u, 0, 0};
};

} // namespace kit
