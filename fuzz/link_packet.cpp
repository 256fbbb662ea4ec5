// Datagrams for one link in a fixed state: eight messages in flight, two
// early ones held. The input is a series of datagrams, each after its 2-byte
// length; a refused one must leave the link exactly as it was.
#include "host/net/net_link.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

void drop(void*, const uint8_t*, int) {}
void deliver(void*, int, const uint8_t*, int) {}

void fixed_link(nl_link* l)
{
    const nl_out out = {drop, nullptr};
    nl_init(l, 1, 2, 0x77, 5000, 1000);
    const uint8_t m[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; i++)
        nl_send_rel(l, m, 8, 1000, &out);
    for (uint16_t seq : {2, 5}) {
        uint8_t dg[NW_HEADER + 1];
        nw_header h = {NW_REL_DATA, 2, 1, 0x77, seq, 0, 0};
        nw_hdr_write(dg, &h);
        dg[NW_HEADER] = 9;
        nl_on_packet(l, &h, dg + NW_HEADER, 1, 1001, &out, nullptr, deliver, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nl_link link;
    fixed_link(&link);
    const nl_out out = {drop, nullptr};
    uint32_t now = 1100;
    size_t at = 0;
    while (at + 2 <= size) {
        size_t n = size_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (n > size - at)
            n = size - at;
        const uint8_t* dg = data + at;
        at += n;
        nw_header h;
        if (nw_hdr_read(dg, int(n), &h) != 0)
            continue;
        nl_link before;
        memcpy(&before, &link, sizeof link);
        int rc = nl_on_packet(&link, &h, dg + NW_HEADER, int(n) - NW_HEADER, now, &out, nullptr, deliver, nullptr);
        if (rc < 0 && memcmp(&before, &link, sizeof link) != 0)
            abort();
        nl_tick(&link, now, &out);
        now += 37;
    }
    nl_free(&link);
    return 0;
}
