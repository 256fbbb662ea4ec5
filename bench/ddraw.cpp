// DirectDraw frame costs: Flip with its present, and 640 x 480 surface blits,
// the keyed one beside the plain one.
#include "host/runtime/bind.h"
#include "host/dx/dx_blit.h"
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_records.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "kit/guest.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>

// Times DirectDraw calls made through the guest's COM interface on one display set-up shared by
// all three benchmarks. The set-up creates the DirectDraw object, sets a 16-bit mode, then makes a
// flipping front surface and two off-screen ones, with call parameters and results passed in guest
// memory. The benchmarks flip the front surface or copy picture a onto b. What one of them changes
// on a surface, such as a's colour key, stays for those that run later.
void rt_bind_host_dx_com();
void rt_bind_host_dx_ddraw();

namespace ddraw_bench {
namespace {

struct ddraw_bench {
    kit::test_env env; // keeps the developer's settings out of it
    uint32_t scratch = 0x200000;
    uint32_t dd = 0, front = 0, a = 0, b = 0;

    ddraw_bench()
    {
        env.set("KX5_VSYNC", "0");
        env.set("KX5_SCALE", "1");
        rt_mem_reserve();
        rt_bind_host_dx_com();
        rt_bind_host_dx_ddraw();
        uint32_t out = take(4);
        const uint32_t create[3] = {0, out, 0};
        dd_direct_draw_create(create, 3);
        dd = g_rd32(out);
        // The mode comes before the surfaces because the front one is given no size of its own and
        // takes the display's.
        call(dd, 0x54, {640, 480, 16});
        front = surface(0x21, 0x218, 0, 0, 1);
        a = surface(0x7, 0x40, 640, 480, 0);
        b = surface(0x7, 0x40, 640, 480, 0);
        // The upper half of the 32-bit product spreads the pixel values: pixel 0 gets 0 and pixel
        // 1 gets 0x9e37. With a key of 0, the keyed copy therefore still has nearly every pixel to
        // write.
        for (uint32_t i = 0; i < 640 * 480; i++)
            g_wr16(dd_surface_at(a)->pixels + i * 2, uint16_t(i * 2654435761u >> 16));
    }
    // Hands out guest memory in steps of 16 bytes, so 4 bytes use 16 and 20 use 32. Nothing is
    // given back.
    uint32_t take(uint32_t len)
    {
        uint32_t at = scratch;
        scratch += (len + 15) & ~15u;
        return at;
    }
    uint32_t call(uint32_t obj, int offset, std::initializer_list<uint32_t> args)
    {
        return kit::com_call(obj, offset, args);
    }
    // The flags tell DirectDraw which descriptor fields count: 0x21 covers the caps and the back
    // buffer count, 0x7 the caps, height and width.
    uint32_t surface(uint32_t flags, uint32_t caps, int32_t w, int32_t h, uint32_t backs)
    {
        uint32_t desc = take(DDSURFACEDESC::size), out = take(4);
        const DDSURFACEDESC d(desc);
        d.dwSize() = DDSURFACEDESC::size;
        d.dwFlags() = flags;
        d.ddsCaps() = caps;
        d.dwWidth() = uint32_t(w);
        d.dwHeight() = uint32_t(h);
        d.dwBackBufferCount() = backs;
        call(dd, 0x18, {desc, out, 0});
        return g_rd32(out);
    }
};

// Built on the first call, which each benchmark makes before its timed loop.
ddraw_bench& bench()
{
    static ddraw_bench b;
    return b;
}

void BM_FlipAndPresent(benchmark::State& state)
{
    ddraw_bench& d = bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.call(d.front, 0x2c, {0, 0}));
}
BENCHMARK(BM_FlipAndPresent);

// The unscaled, unkeyed, unclipped copy: 480 row moves.
void BM_Blt640x480(benchmark::State& state)
{
    ddraw_bench& d = bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.call(d.b, 0x14, {0, d.a, 0, 0, 0}));
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_Blt640x480);

// The same picture with a colour key, beside the plain Blt timed in the same
// run: the counter "x_plain" is the keyed Blt's time over the plain one's.
void BM_Blt640x480Keyed(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    ddraw_bench& d = bench();
    uint32_t key = d.take(8);
    // Low and high end of the key are both 0, so only pixels of value 0 are left out.
    g_wr32(key, 0);
    g_wr32(key + 4, 0);
    d.call(d.a, 0x74, {8, key});
    constexpr int rounds = 1000;
    const auto p0 = clock::now();
    // The plain copies run outside the state loop and stay out of the reported time. They pass no
    // flags, so the key already set on a does not apply to them.
    for (int i = 0; i < rounds; i++)
        benchmark::DoNotOptimize(d.call(d.b, 0x14, {0, d.a, 0, 0, 0}));
    const double plain = std::chrono::duration<double, std::nano>(clock::now() - p0).count() / rounds;
    double keyed = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(d.call(d.b, 0x14, {0, d.a, 0, DDBLT_KEYSRC, 0}));
        keyed += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 2);
    state.counters["plain_us"] = plain / 1000;
    state.counters["x_plain"] = keyed / double(state.iterations()) / plain;
}
BENCHMARK(BM_Blt640x480Keyed);

} // namespace
} // namespace ddraw_bench
