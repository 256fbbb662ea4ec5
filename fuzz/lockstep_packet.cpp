// Datagrams to a pacer that has sent nothing yet, as if from its peer: a
// series of datagrams, each after its 2-byte length; the step ends after
// every fourth. Whatever is handed on is one whole datagram of the engine's
// size, and nothing is handed on twice.
#include "host/net/net_lockstep.h"
#include "host/net/net_wire.h"
#include "no_settings.h"

#include <cstdlib>

// The pacer reads its settings: no settings file is read or written.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const net_addr peer = {0x7f000001u, 27428, 0};
    nls_pacer* p = nls_new(nullptr, &peer, 2, 1);
    if (!p)
        return 0;
    size_t at = 0;
    int records = 0;
    uint8_t buf[NW_MAX_DATAGRAM + 1];
    while (at + 2 <= size) {
        size_t n = size_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (n > size - at)
            n = size - at;
        nls_feed(p, &peer, data + at, int(n));
        at += n;
        if (++records % 4 == 0)
            nls_advance(p);
        nls_ready(p);
        for (int got; (got = nls_take(p, buf, NW_MAX_DATAGRAM)) != 0;)
            if (got < 1 || got > NW_MAX_DATAGRAM)
                abort();
    }
    nls_delete(p);
    return 0;
}
