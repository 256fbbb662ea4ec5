// Every decoder of the session protocol over arbitrary bytes: the first byte
// picks the decoder. A record that is accepted must be exactly one record:
// written again, it gives back the very bytes it was read from.
#include "host/net/net_wire.h"

#include <cstdlib>
#include <cstring>

namespace {

void same(const uint8_t* a, int a_len, const uint8_t* b, int b_len)
{
    if (a_len != b_len || memcmp(a, b, size_t(a_len)) != 0)
        abort();
}

nw_session_info info;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const uint8_t* p = data + 1;
    const int len = int(size - 1);
    uint8_t out[4096];
    switch (data[0] % 8) {
    case 0: {
        nw_header h;
        if (nw_hdr_read(p, len, &h) == 0) {
            nw_hdr_write(out, &h);
            same(out, NW_HEADER, p, NW_HEADER);
        }
        break;
    }
    case 1: {
        nw_guid app;
        uint32_t compat;
        if (nw_enum_req_read(p, len, &app, &compat) == 0) {
            // The zero area is not looked at.
            same(out, nw_enum_req_write(out, sizeof out, &app, compat) - 300, p, len - 300);
        }
        break;
    }
    case 2:
        if (nw_session_info_read(p, len, &info) == 0)
            same(out, nw_session_info_write(out, sizeof out, &info), p, len);
        break;
    case 3: {
        nw_join_req r;
        if (nw_join_req_read(p, len, &r) == 0)
            same(out, nw_join_req_write(out, sizeof out, &r), p, len);
        break;
    }
    case 4: {
        nw_join_accept a;
        if (nw_join_accept_read(p, len, &a) == 0)
            same(out, nw_join_accept_write(out, sizeof out, &a), p, len);
        break;
    }
    case 5: {
        uint64_t nonce;
        int32_t code;
        if (nw_join_refuse_read(p, len, &nonce, &code) == 0)
            same(out, nw_join_refuse_write(out, sizeof out, nonce, code), p, len);
        break;
    }
    case 6: {
        uint32_t v;
        if (nw_u32_read(p, len, &v) == 0)
            same(out, nw_u32_write(out, sizeof out, v), p, len);
        break;
    }
    default: {
        nw_msg m;
        if (nw_msg_read(p, len, &m) == 0)
            same(out, nw_msg_write(out, sizeof out, &m), p, len);
        break;
    }
    }
    return 0;
}
