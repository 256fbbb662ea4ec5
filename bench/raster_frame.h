// The software rasterizer set up at 640 x 480 on a surface in guest memory,
// as the raster and polygon benchmarks both draw: the rasterizer's tables
// bound with stand-ins for the game's random numbers and surface lock.
#pragma once
#include "game/raster/context.h"
#include "game/render/ordering_table.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>
#include <vector>

void rt_bind_render();
void rt_bind_engine_render();

namespace bench_frame {

constexpr uint32_t SURFACE = 0x1000000;
// Packets go past the game's own buffers, which a frame this full would overrun.
constexpr uint32_t PACKETS = 0x2000000;
constexpr int SW = 640, SH = 480, PITCH = 1280;

inline uint64_t no_op(const uint32_t*, int)
{
    return 0;
}

inline uint64_t rand_double(const uint32_t*, int)
{
    static uint32_t state = 1;
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
}

inline uint64_t call(uint32_t address, std::initializer_list<uint32_t> words = {})
{
    std::vector<uint32_t> w(words);
    return rt_call(address, w.data(), int(w.size()));
}

// Binds the rasterizer's tables afresh (another file's benchmarks may have
// bound before) with the stand-ins, then starts the rasterizer on the surface.
inline void start()
{
    rt_mem_reserve();
    rt_binds_clear();
    rt_bind_render();
    rt_bind_engine_render();
    rt_bind(0x4899c2, rand_double, "crt_rand");
    rt_bind(gf::display_lock_whole, no_op, "lock");
    rt_bind(gf::display_unlock_whole, no_op, "unlock");
    g_wr8(GPU_PIXEL_MODE, 1);
    g_wr32(DISPLAY_TARGET, SURFACE);
    g_wr32(DISPLAY_PITCH, PITCH);
    call(0x4ad360);
    call(0x4ad760, {PITCH});
    call(0x4ad3d4, {0, SW, SH, 0, SW - 1, 0, SH - 1});
}

} // namespace bench_frame
