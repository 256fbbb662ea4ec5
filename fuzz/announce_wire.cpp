// The readers of the announce server's datagrams over arbitrary bytes: an
// accepted datagram yields only what passed its checks.
#include "host/net/net_announce_wire.h"

#include <cstdlib>

// Drops input whose header is refused, then hands the same bytes to the session, introduction and
// registration readers in turn. Each may refuse them, but one that accepts must yield values in
// range and a usable public address, or the process aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int len = int(size > 4096 ? 4096 : size);
    uint32_t type, value;
    if (na_header_read(data, len, &type, &value) != 0)
        return 0;
    uint32_t total = 0, role = 0;
    // Starts out of range, so a reader that accepts without setting the count aborts below.
    int count = -1;
    na_listing out[NA_PAGE];
    if (na_sessions_read(data, len, 0x50560200u, &total, out, &count) == 0) {
        if (count < 0 || count > NA_PAGE || uint32_t(count) > total)
            abort();
        for (int i = 0; i < count; i++)
            if (!na_addr_usable(&out[i].pub) || out[i].info.count > NA_MAX_SEATS ||
                out[i].info.desc.max_players > NA_MAX_SEATS)
                abort();
    }
    nw_guid g;
    net_addr pub, lan;
    if (na_intro_read(data, len, &role, &g, &pub, &lan) == 0 && (role > 1 || !na_addr_usable(&pub)))
        abort();
    if (na_registered_read(data, len, &pub) == 0 && !na_addr_usable(&pub))
        abort();
    return 0;
}
