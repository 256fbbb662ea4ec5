// Whole datagrams for the network thread's dispatch, in one of four engine
// states: idle, hosting, joining, or a member of a session. The input is the
// state in its first byte, then datagrams, each after a sender byte and a
// 2-byte length. The engine is not started, so nothing is sent.
#include "host/net/net_session.h"

#include "host/net/net_disc.h"
#include "no_settings.h"

#include <cstddef>
#include <cstdlib>

namespace {

const uint64_t SESSION = 0x1122334455667788ull;
const net_addr SENDERS[3] = {{0x0a000001u, 27420, 0}, {0x0a000002u, 27421, 0}, {0xc0a80007u, 27420, 0}};

nw_desc fixed_desc()
{
    nw_desc d{};
    for (int i = 0; i < 16; i++)
        d.instance.b[i] = uint8_t(0xa0 + i);
    d.app = NW_KX5_APP;
    d.max_players = 8;
    return d;
}

} // namespace

// The settings are the defaults, and no settings file is written.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    ns_reset();
    const nw_desc desc = fixed_desc();
    switch (data[0] % 4) {
    case 1:
        ns_test_member(&SENDERS[0], SESSION, 1, &desc);
        break;
    case 2:
        ns_test_joining(&SENDERS[0], 0x99, &desc.instance);
        break;
    case 3:
        ns_test_member(&SENDERS[0], SESSION, 3, &desc);
        ns_create_player("local", nullptr, nullptr, 0, 0, nullptr);
        break;
    default:
        break;
    }
    uint32_t now = 5000;
    size_t at = 1;
    while (at + 3 <= size) {
        const net_addr& from = SENDERS[data[at] % 3];
        size_t n = size_t(data[at + 1] | data[at + 2] << 8);
        at += 3;
        if (n > size - at)
            n = size - at;
        ns_dispatch(&from, data + at, int(n), now);
        at += n;
        now += 37;
    }
    ns_event e;
    while (ns_recv(&e, 1) == 0) {
    }
    return 0;
}
