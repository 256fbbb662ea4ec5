// The session engine: one session at a time, hosted or joined, its players,
// and guaranteed or unguaranteed messages between them over a full mesh of
// reliable links, with a queue of received messages and system events. A
// network thread of its own receives every datagram and runs every timer.
// Operations answer DirectPlay result codes, or 0 / -1 where noted.
#pragma once
#include "host/net/net_wire.h"

#include <cstdint>

enum { NS_IDLE = 0, NS_JOINING = 1, NS_IN_SESSION = 2 };

enum ns_event_kind {
    NS_EV_MESSAGE = 1,
    NS_EV_CREATED = 2,
    NS_EV_DESTROYED = 3,
    NS_EV_HOST = 4,
    NS_EV_DATA = 5,
};

enum { NS_MAX_DATA = 512, NS_MAX_MESSAGE = 1024, NS_MAX_PEERS = 16, NS_MAX_PLAYERS = 16 };

inline constexpr int32_t DP_OK = 0;
inline constexpr int32_t DPERR_ALREADYINITIALIZED = int32_t(0x88770005u);
inline constexpr int32_t DPERR_ACCESSDENIED = int32_t(0x8877000Au);
inline constexpr int32_t DPERR_CANTADDPLAYER = int32_t(0x88770028u);
inline constexpr int32_t DPERR_INVALIDOBJECT = int32_t(0x88770082u);
inline constexpr int32_t DPERR_INVALIDPLAYER = int32_t(0x88770096u);
inline constexpr int32_t DPERR_NOCONNECTION = int32_t(0x887700AAu);
inline constexpr int32_t DPERR_NOSESSIONS = int32_t(0x887700DCu);
inline constexpr int32_t DPERR_SENDTOOBIG = int32_t(0x887700E6u);
inline constexpr int32_t DPERR_TIMEOUT = int32_t(0x887700F0u);
inline constexpr int32_t DPERR_UNAVAILABLE = int32_t(0x887700FAu);
inline constexpr int32_t DPERR_NONEWPLAYERS = int32_t(0x8877014Au);
inline constexpr int32_t DPERR_INVALIDPASSWORD = int32_t(0x88770154u);
inline constexpr int32_t DPERR_INVALIDPARAM = int32_t(0x80070057u);
inline constexpr int32_t DPERR_GENERIC = int32_t(0x80004005u);

inline constexpr uint32_t DPSESSION_NEWPLAYERSDISABLED = 0x1;
inline constexpr uint32_t DPSESSION_PASSWORDREQUIRED = 0x400;
inline constexpr uint32_t DPSET_LOCAL = 0x1;

struct ns_player_info {
    uint32_t id;
    uint8_t owner;
    int local;
    uint32_t flags;
    char short_name[NW_NAME];
    char long_name[NW_NAME];
    uint16_t data_len;
    uint8_t data[NS_MAX_DATA];
};

struct ns_event {
    ns_event* next;
    int kind;
    int guaranteed;
    uint32_t from;
    uint32_t to;
    uint32_t player;
    int players;
    char short_name[NW_NAME];
    char long_name[NW_NAME];
    uint16_t data_len;
    uint8_t data[NS_MAX_MESSAGE];
};

int ns_available();
int ns_start();
// Network play has started (ns_start succeeded); any thread may ask.
bool ns_started();
uint16_t ns_port();
uint32_t ns_compat();
uint32_t ns_build();
int32_t ns_host(nw_desc* desc, const char* password);
// Blocks until joined or failed; call it with the guest lock released.
int32_t ns_join(const nw_desc* desc, const char* password, nw_desc* out);
void ns_close();
int ns_in_session();
int ns_is_host();
int ns_session_desc(nw_desc* out);
void ns_enable_new_players(int enable);
int32_t ns_create_player(const char* short_name, const char* long_name, const void* data, int len, uint32_t flags,
                         uint32_t* out_id);
int32_t ns_destroy_player(uint32_t id);
int32_t ns_set_player_data(uint32_t id, const void* data, int len, uint32_t flags);
int32_t ns_get_player(uint32_t id, ns_player_info* out);
int ns_players(ns_player_info* out, int max);
int32_t ns_send(uint32_t from, uint32_t to, uint32_t flags, const void* data, int len);
int ns_recv(ns_event* out, int remove);
int ns_queued();
// The number of the peer that hosts the session now (0 before any session).
uint8_t ns_host_peer();

// Seams for test programs and fuzz targets. ns_dispatch handles one datagram
// as the network thread does, the mutex taken inside.
void ns_dispatch(const net_addr* from, const uint8_t* dg, int len, uint32_t now);
// Makes this machine a member of a session that `host` (peer 1) hosts, as an
// accepted joiner that has its snapshot, with no network traffic; with own 1
// this machine hosts it instead.
void ns_test_member(const net_addr* host, uint64_t session, uint8_t own, const nw_desc* desc);
// Makes this machine a joiner waiting for an answer from target.
void ns_test_joining(const net_addr* target, uint64_t nonce, const nw_guid* instance);
// 1 when this machine has a live peer of that number, which guaranteed
// messages to its players go to.
int ns_test_has_peer(uint8_t number);
// The state number, the session id, and this machine's and the host's numbers.
void ns_test_numbers(int* state, uint64_t* session, uint8_t* own, uint8_t* host);
// Queues a copy of the event for the game, as the network thread would.
void ns_test_queue(const ns_event* e);
// Stops the network thread, closes the socket and forgets everything, as a
// fresh process has it.
void ns_reset();
