// The link between two machines of a session: an ordered, reliable stream of
// session messages beside an unreliable one, with cumulative and selective
// acknowledgements in every header, retransmission on a time-out from the
// measured round-trip time, and pings. It knows nothing of sockets: it sends
// through nl_out and hands what it receives to callbacks.
#pragma once
#include "host/net/net_wire.h"

#include <cstdint>

enum {
    NL_WINDOW = 32,
    NL_QUEUE_MAX = 4096,
    NL_RTO_START = 300,
    NL_RTO_MIN = 100,
    NL_RTO_MAX = 2000,
};

struct nl_node;
struct nl_held;

struct nl_counters {
    uint32_t rel_sent;
    uint32_t retransmits;
    uint32_t accepted;
    uint32_t duplicates;
    uint32_t refused;
    uint32_t unrel_sent;
    uint32_t unrel_received;
};

struct nl_link {
    uint8_t local;
    uint8_t remote;
    uint64_t session;
    uint16_t next;
    uint16_t base;
    nl_node* window[NL_WINDOW];
    nl_node* queue_first;
    nl_node* queue_last;
    int queue_len;
    uint16_t expected;
    nl_held* reorder[NL_WINDOW];
    bool ack_owed;
    uint16_t unrel_seq;
    uint32_t srtt; // 0: no sample yet
    uint32_t rttvar;
    uint32_t rto;
    uint32_t last_heard;
    uint32_t last_ping;
    int timeout;
    bool broken;
    nl_counters count;
};

// Where a link's datagrams go; the result of send is not looked at.
struct nl_out {
    void (*send)(void* user, const uint8_t* dg, int len);
    void* user;
};

// Non-zero refuses the message.
typedef int (*nl_filter_fn)(void* user, const uint8_t* msg, int len);
typedef void (*nl_deliver_fn)(void* user, int reliable, const uint8_t* msg, int len);

void nl_init(nl_link* l, uint8_t local, uint8_t remote, uint64_t session, int timeout_ms, uint32_t now);
void nl_free(nl_link* l);
int nl_send_rel(nl_link* l, const uint8_t* msg, int len, uint32_t now, const nl_out* out);
int nl_send_unrel(nl_link* l, const uint8_t* msg, int len, uint32_t now, const nl_out* out);
void nl_send_bye(nl_link* l, const nl_out* out);
// 1 for a BYE, 0 when accepted, -1 when refused.
int nl_on_packet(nl_link* l, const nw_header* h, const uint8_t* payload, int len, uint32_t now, const nl_out* out,
                 nl_filter_fn filter, nl_deliver_fn deliver, void* user);
// Non-zero when the link is dead: broken, or the peer silent past the time-out.
int nl_tick(nl_link* l, uint32_t now, const nl_out* out);
int nl_idle(const nl_link* l);
