#include "game/platform/pf_movie.h"

#include "host/runtime/guest_mem.h"

uint32_t pf2_movie_init(const rt_callbacks* cb)
{
    // No reply buffer and no notification window: only the result counts.
    const uint32_t words[4] = {PF_MOVIE_CHECK_TEXT, 0, 0, 0};
    const uint32_t r = uint32_t(cb->call(cb->user, PF_MCI_SEND_STRING_SLOT, words, 4));
    g_wr32(PF_MOVIE_AVAILABLE, r == 0 ? 1 : 0);
    return r;
}
