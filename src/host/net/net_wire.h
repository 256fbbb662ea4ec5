// The session protocol, version 2: the 24-byte header of every datagram, the
// bodies of the sessionless datagrams and the session messages. Integers are
// little-endian on the wire. Encoders answer the bytes written, or 0 when the
// record does not fit or a length is out of range; decoders answer 0 for
// exactly one valid record with nothing left over, else -1.
#pragma once
#include "host/net/net_sock.h"

#include <cstdint>

enum {
    NW_HEADER = 24,
    NW_MAX_DATAGRAM = 1200,
    NW_MAX_PAYLOAD = NW_MAX_DATAGRAM - NW_HEADER,
    NW_ENUM_REQ_SIZE = 320,
    NW_MAX_PLAYERS = 16,
    NW_NAME = 128, // a counted string's field: up to 127 characters and a NUL
};

enum nw_type : uint8_t {
    NW_ENUM_REQ = 1,
    NW_ENUM_RESP = 2,
    NW_JOIN_REQ = 3,
    NW_JOIN_ACCEPT = 4,
    NW_JOIN_REFUSE = 5,
    NW_PUNCH = 6,
    NW_REL_DATA = 16,
    NW_UNREL_DATA = 17,
    NW_ACK = 18,
    NW_PING = 19,
    NW_PONG = 20,
    NW_BYE = 21,
};

enum nw_msg_kind : uint8_t {
    NM_GAME = 1,
    NM_PEER = 2,
    NM_PEER_GONE = 3,
    NM_PLAYER = 4,
    NM_PLAYER_GONE = 5,
    NM_PLAYER_DATA = 6,
    NM_SESSION = 7,
    NM_SNAPSHOT_END = 8,
};

// A GUID as it lies in memory.
struct nw_guid {
    uint8_t b[16];
};

struct nw_header {
    uint8_t type;
    uint8_t sender;
    uint8_t receiver;
    uint64_t session;
    uint16_t seq;
    uint16_t ack;
    uint32_t sack;
};

struct nw_desc {
    nw_guid instance;
    nw_guid app;
    uint32_t flags;
    uint32_t max_players;
    uint32_t cur_players;
    uint32_t user[4];
    char name[NW_NAME];
    uint8_t password;
};

struct nw_player_info {
    uint32_t id;
    char short_name[NW_NAME];
    char long_name[NW_NAME];
};

struct nw_session_info {
    nw_desc desc;
    uint32_t compat;
    int count;
    nw_player_info players[NW_MAX_PLAYERS];
};

struct nw_join_req {
    uint64_t nonce;
    nw_guid app;
    nw_guid instance;
    uint32_t compat;
    char password[NW_NAME];
    uint32_t lan_ip;
    uint16_t lan_port;
};

struct nw_join_accept {
    uint64_t nonce;
    uint64_t session;
    uint8_t peer;
    uint8_t host_peer;
    uint8_t next_peer;
    nw_desc desc;
};

// A decoded session message; data points into the bytes it was read from.
struct nw_msg {
    uint8_t kind;
    uint32_t from;
    uint32_t to;
    uint32_t player;
    uint32_t flags;
    uint8_t peer;
    uint8_t owner;
    net_addr pub;
    net_addr lan;
    int len;
    const uint8_t* data;
    char short_name[NW_NAME];
    char long_name[NW_NAME];
    nw_desc desc;
};

void nw_hdr_write(uint8_t* buf, const nw_header* h);
int nw_hdr_read(const uint8_t* dg, int len, nw_header* out);
int nw_enum_req_write(uint8_t* buf, int cap, const nw_guid* app, uint32_t compat);
int nw_enum_req_read(const uint8_t* p, int len, nw_guid* app, uint32_t* compat);
int nw_session_info_write(uint8_t* buf, int cap, const nw_session_info* info);
int nw_session_info_read(const uint8_t* p, int len, nw_session_info* out);
int nw_join_req_write(uint8_t* buf, int cap, const nw_join_req* r);
int nw_join_req_read(const uint8_t* p, int len, nw_join_req* out);
int nw_join_accept_write(uint8_t* buf, int cap, const nw_join_accept* a);
int nw_join_accept_read(const uint8_t* p, int len, nw_join_accept* out);
int nw_join_refuse_write(uint8_t* buf, int cap, uint64_t nonce, int32_t code);
int nw_join_refuse_read(const uint8_t* p, int len, uint64_t* nonce, int32_t* code);
int nw_u32_write(uint8_t* buf, int cap, uint32_t v);
int nw_u32_read(const uint8_t* p, int len, uint32_t* v);
int nw_msg_write(uint8_t* buf, int cap, const nw_msg* m);
int nw_msg_read(const uint8_t* p, int len, nw_msg* out);

// The cursors the records are written and read through: every step checks
// the room left, and once failed every later step does nothing.
struct nw_wcur {
    uint8_t* buf;
    int size;
    int pos;
    bool failed;
};
struct nw_rcur {
    const uint8_t* buf;
    int size;
    int pos;
    bool failed;
};
void w_str(nw_wcur* c, const char* text);
void w_desc(nw_wcur* c, const nw_desc* d);
void r_str(nw_rcur* c, char* out);
void r_desc(nw_rcur* c, nw_desc* d);
