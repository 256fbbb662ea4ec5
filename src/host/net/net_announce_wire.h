// The announce server's protocol, version 1: what a host, a searcher and a
// joiner send to the server and what they accept from it. Integers are
// little-endian, but IPv4 addresses and ports are in network byte order.
// Writers answer the length written or 0 when the room is short; readers 0
// or -1.
#pragma once
#include "host/net/net_wire.h"

#include <cstdint>

enum {
    NA_HEADER = 16,
    NA_BODY = 212,
    NA_RECORD = 228,
    NA_PAGE = 4,
    NA_MAX_PAGE = 63,
    NA_REGISTER_SIZE = 244,
    NA_WITHDRAW_SIZE = 32,
    NA_REGISTERED_SIZE = 24,
    NA_LIST_SIZE = 20,
    NA_SESSIONS_SIZE = 932,
    NA_JOIN_SIZE = 40,
    NA_INTRO_SIZE = 48,
    NA_MAX_SEATS = 8,
};

enum na_type : uint32_t {
    NA_REGISTER = 1,
    NA_WITHDRAW = 2,
    NA_REGISTERED = 3,
    NA_LIST = 4,
    NA_SESSIONS = 5,
    NA_JOIN = 6,
    NA_INTRO = 7,
};

// What a SESSIONS record becomes.
struct na_listing {
    nw_session_info info;
    net_addr pub;
    net_addr lan;
};

int na_register_write(uint8_t* buf, int cap, const nw_session_info* info, uint32_t build, const net_addr* lan);
int na_withdraw_write(uint8_t* buf, int cap, const nw_guid* instance);
int na_list_write(uint8_t* buf, int cap, int page, uint32_t build);
int na_join_write(uint8_t* buf, int cap, const nw_desc* desc, const net_addr* lan);
// 0 when at least the header is there with the magic and version.
int na_header_read(const uint8_t* p, int len, uint32_t* type, uint32_t* value);
int na_registered_read(const uint8_t* p, int len, net_addr* pub);
// Records that fail their checks are left out; *count says how many passed.
int na_sessions_read(const uint8_t* p, int len, uint32_t build, uint32_t* total, na_listing out[NA_PAGE], int* count);
int na_intro_read(const uint8_t* p, int len, uint32_t* role, nw_guid* instance, net_addr* pub, net_addr* lan);
// An address from the outside that can be sent to.
int na_addr_usable(const net_addr* a);
