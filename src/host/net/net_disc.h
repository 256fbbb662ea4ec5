// Session discovery: a list of at most 32 recently heard sessions, fed by
// sources (the local network, one configured host, the announce server),
// queried once a second while the game asks, and forgetting a session 4 s
// after it was last heard.
#pragma once
#include "host/net/net_wire.h"

#include <cstdint>

enum { ND_MAX_SOURCES = 8, ND_MAX_ENTRIES = 32 };

// The GUID under which the game runs its sessions.
extern const nw_guid NW_KX5_APP;

// What the network thread hands to sources.
struct nd_io {
    void (*send)(void* user, const net_addr* to, const uint8_t* data, int len);
    void* user;
    uint16_t port; // the engine's own
    nw_guid app;
    uint32_t compat;
};

struct nd_source {
    const char* name;
    void (*query)(void* user, const nd_io* io, uint32_t now);
    // Non-zero when it took the session-protocol datagram.
    int (*datagram)(void* user, const nd_io* io, const net_addr* from, const nw_header* h, const uint8_t* payload,
                    int len, uint32_t now);
    void* user;
    // Non-zero when it took a datagram that is not of the session protocol.
    int (*raw)(void* user, const nd_io* io, const net_addr* from, const uint8_t* data, int len, uint32_t now);
};

struct nd_entry {
    nw_session_info info;
    net_addr addr;
    const char* source; // not owned
    uint32_t heard;
    int announced;
    net_addr pub; // as the announce server reports them
    net_addr lan;
};

// Once: the source "lan", and "direct" when net.join names a host.
void nd_init();
int nd_add_source(const nd_source* s);
void nd_want(uint32_t now);
void nd_tick(const nd_io* io, uint32_t now);
int nd_datagram(const nd_io* io, const net_addr* from, const nw_header* h, const uint8_t* payload, int len,
                uint32_t now);
int nd_raw(const nd_io* io, const net_addr* from, const uint8_t* data, int len, uint32_t now);
int nd_list(nd_entry* out, int max, const nw_guid* app, uint32_t now);
int nd_find(const nw_guid* instance, nd_entry* out, uint32_t now);
void nd_forget(const nw_guid* instance);
void nd_offer(const nw_session_info* info, const net_addr* addr, const char* source, uint32_t now);
void nd_offer_announced(const nw_session_info* info, const net_addr* pub, const net_addr* lan, const char* source,
                        uint32_t now);
// Forgets sources, sessions and the want state, as a fresh process has them.
void nd_reset();
