// A UDP relay on loopback between two programs: a client sends to the
// relay's port as if it were the server; the relay passes what it gets on to
// the server from a port of its own and what the server answers back to the
// client (the last address the client spoke from). On the way, with a seed,
// it drops, delays (and so reorders), and for bad input corrupts, truncates
// and repeats datagrams, each in both directions.
#pragma once
#include <cstdint>

namespace kit {

struct udp_relay {
    struct params {
        uint32_t seed = 1;
        int drop_pct = 0;
        int delay_pct = 0; // of the datagrams, each held back delay_min_ms..delay_max_ms
        int delay_min_ms = 0;
        int delay_max_ms = 0;
        int corrupt_pct = 0;  // one byte changed
        int truncate_pct = 0; // cut to a shorter length, one byte at least
        int repeat_pct = 0;   // sent twice
        // The first n datagrams of reliable data each way are dropped as
        // well: the link must resend them, however the timing of a loaded
        // machine lines the seeded drops up with the traffic.
        int drop_first_reliable = 0;
    };
    // What happened to the datagrams so far, both directions together.
    struct counts {
        uint64_t received, sent, dropped, delayed, corrupted, truncated, repeated;
    };
    udp_relay(int server_port, const params& p);
    ~udp_relay();
    udp_relay(const udp_relay&) = delete;
    udp_relay& operator=(const udp_relay&) = delete;
    int port() const; // where the client sends: 0 when no socket could be made
    int server_side_port() const; // where the server's datagrams come from
    counts seen() const;
    struct impl;
    impl* p;
};

} // namespace kit
