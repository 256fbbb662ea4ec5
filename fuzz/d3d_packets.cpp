// The Direct3D road over texture pages and packets of any bytes: a page's
// size and scales fitted to device limits of any values, then one packet
// drawn through a device that only counts. Nothing may read or write outside
// guest memory, overflow, or loop without end.
#include "game/engine/texture_pages.h"
#include "game/platform/d3d_draw.h"
#include "game/platform/d3d_texture_pages.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t SCALES = 0x1000000, PACKET = 0x1800000, PACKET_ROOM = 20 + 255 * 32;

uint32_t states, vertices;

uint32_t count_srs(uint32_t, uint32_t, uint32_t)
{
    states++;
    return 0;
}

uint32_t count_draw(uint32_t, uint32_t, uint32_t, const d3d_vertex*, uint32_t, uint32_t count, uint32_t)
{
    vertices += count;
    return 0;
}

const d3d_be COUNTING = {0, count_srs, count_draw};

uint64_t no_call(void*, uint32_t, const uint32_t*, int) { return 0; }

uint32_t word(const uint8_t* d)
{
    uint32_t w;
    memcpy(&w, d, 4);
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool reserved = rt_mem_reserve() == 0;
    if (!reserved || size < 36)
        return 0;
    const rt_callbacks cb = {rt_mem_cb, no_call, nullptr, 0x3800000};
    // A page's size, its two scales and the device's square flag and limits.
    const uint32_t page = word(data) % EN_TEXTURE_COUNT, entry = EN_TEXTURE_PAGES + 48 * page;
    g_wr32(entry + 4, word(data + 4));
    g_wr32(entry + 8, word(data + 8));
    g_wr32(SCALES, word(data + 12));
    g_wr32(SCALES + 4, word(data + 16));
    g_wr32(PF_TEX_SQUARE_ONLY, data[20] & 1);
    g_wr32(PF_TEX_MAX_W, word(data + 24) & 0xffff);
    g_wr32(PF_TEX_MAX_H, word(data + 28) & 0xffff);
    fit_texture_size(&cb, page, SCALES, SCALES + 4);
    g_wr32(entry + 44, data[32] & 0x80);
    g_wr32(EN_D3D_TEXTURES + 24 * page + 4, data[33]);

    const size_t n = std::min<size_t>(size - 36, PACKET_ROOM);
    g_fill(PACKET, 0, PACKET_ROOM);
    g_write(PACKET, data + 36, n);
    d3d_draw_context c = {0x5000, PF_D3D_TEXTURE_CACHE, PF_D3D_STATES, PF_D3D_TEXTURES, &COUNTING};
    d3d_draw_prim(&c, PACKET);
    return 0;
}
