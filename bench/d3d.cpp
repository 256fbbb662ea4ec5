// The Direct3D road's walk of the ordering table: 3,000 packets (sprites on
// eight pages, flat triangles and ready-vertex quads) hung on 4,096 entries,
// turned into vertices and states for a device that only counts, beside a
// memcpy of the packets' bytes in the same run. Counter: "x_memcpy", the
// walk's time over the copy's.
#include "game/platform/d3d_draw.h"
#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace d3d_bench {
namespace {

constexpr uint32_t OT = 0x1000000, PACKETS = 0x1100000, PACKET_SIZE = 0x94, COUNT = 3000;

uint32_t sink;
uint32_t count_srs(uint32_t, uint32_t, uint32_t value) { return sink += value; }
uint32_t count_draw(uint32_t, uint32_t, uint32_t, const d3d_vertex* v, uint32_t, uint32_t n, uint32_t)
{
    sink += n + uint32_t(v[0].u);
    return 0;
}
const d3d_be COUNTING = {0, count_srs, count_draw};

void scene()
{
    rt_mem_reserve();
    for (uint32_t k = 0; k < 4096; k++)
        g_wr32(OT + 4 * k, k ? OT + 4 * (k - 1) : 0);
    for (uint32_t p = 0; p < 8; p++) {
        g_wr32(PF_D3D_PAGES + PF_D3D_PAGE_SIZE * p + PAGE_WIDTH, 256);
        g_wr32(PF_D3D_PAGES + PF_D3D_PAGE_SIZE * p + PAGE_HEIGHT, 256);
    }
    for (uint32_t i = 0; i < COUNT; i++) {
        const uint32_t a = PACKETS + PACKET_SIZE * i, k = (i * 2654435761u) % 4096;
        const uint8_t kind = i % 3 == 0 ? 0x74 : i % 3 == 1 ? 0x20 : 0x80;
        g_wr8(a + 7, kind);
        g_wr16(a + 8, uint16_t(i % 600));
        g_wr16(a + 10, uint16_t(i % 440));
        g_wr16(a + 12, 16);
        g_wr16(a + 14, 16);
        g_wr32(a + 16, i % 8);
        if (kind == 0x80) {
            g_wr16(a + 4, 1);
            g_wr8(a + 6, 4);
            g_wr32(a + 8, i % 8);
        }
        g_wr32(a, g_rd32(OT + 4 * k)); // inserted at the front of its entry
        g_wr32(OT + 4 * k, a);
    }
}

void BM_D3dDrawOrderingTable(benchmark::State& state)
{
    scene();
    d3d_draw_context c = {0x5000, PF_D3D_TEXTURE_CACHE, PF_D3D_STATES, PF_D3D_TEXTURES, &COUNTING};
    std::vector<uint8_t> copy(PACKET_SIZE * COUNT);
    double walk = 0, base = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        d3d_draw_ot(&c, OT);
        auto t1 = std::chrono::steady_clock::now();
        g_read(PACKETS, copy.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        auto t2 = std::chrono::steady_clock::now();
        walk += std::chrono::duration<double>(t1 - t0).count();
        base += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["x_memcpy"] = base > 0 ? walk / base : 0;
    benchmark::DoNotOptimize(sink);
    rt_mem_release();
}
BENCHMARK(BM_D3dDrawOrderingTable)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace d3d_bench
