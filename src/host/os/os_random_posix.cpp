/*
 * Fills a buffer from getrandom, going on after short or interrupted draws until len bytes are in
 * or an error ends it.
 */
#include "host/os/os_random.h"

#include <cerrno>
#include <cstdint>
#include <sys/random.h>

int os_random(void* buf, size_t len)
{
    uint8_t* p = static_cast<uint8_t*>(buf);
    while (len > 0) {
        ssize_t n = getrandom(p, len, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        p += n;
        len -= size_t(n);
    }
    return 0;
}
