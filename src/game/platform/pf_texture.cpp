#include "game/platform/pf_texture.h"

#include "game/engine/en_common.h"
#include "game/engine/en_texture.h"
#include "host/gamelib/watcom_crt.h"

uint32_t pf4_tex_pages_free(const rt_callbacks* cb)
{
    // One buffer per page at most: a count past that is not the game's.
    const int32_t count = int32_t(g_rd32(PF_TEX_BUFFER_COUNT));
    for (int32_t i = 0; i < count && uint32_t(i) < EN_TEXTURE_COUNT; i++)
        en_call(cb, PF_FREE, {g_rd32(PF_TEX_BUFFERS + 4 * uint32_t(i)) - PF_TEX_BUFFER_OFFSET});
    g_wr32(PF_TEX_BUFFER_COUNT, 0);
    return 0;
}
