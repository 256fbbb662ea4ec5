// The software rasterizer at 640 x 480: flat fills and a frame of 3,000 mixed
// packets, each beside a memset of the same surface. The counter "x_memset"
// is the frame's time over the memset's, both measured in the same run.
#include "game/engine/ordering_table.h"
#include "game/raster/gpu_context.h"
#include "game/raster/gpu_grid.h"
#include "game/raster/gpu_packets.h"
#include "host/bind.h"
#include "host/guest_mem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

void rt_bind_render();
void rt_bind_engine_render();

namespace {

constexpr uint32_t SURFACE = 0x1000000;
constexpr int SW = 640, SH = 480, PITCH = 1280;
constexpr uint32_t R = 0x510e70, E = R + OT_ENTRIES;
constexpr uint32_t PACKETS = 0x2000000;

uint64_t no_op(const uint32_t*, int)
{
    return 0;
}

uint64_t rand_double(const uint32_t*, int)
{
    static uint32_t state = 1;
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
}

uint64_t call(uint32_t address, std::initializer_list<uint32_t> words = {})
{
    std::vector<uint32_t> w(words);
    return rt_call(address, w.data(), int(w.size()));
}

void setup_once()
{
    static bool done;
    if (done)
        return;
    done = true;
    rt_mem_reserve();
    rt_bind_render();
    rt_bind_engine_render();
    rt_bind(0x4899c2, rand_double, "crt_rand");
    rt_bind(OT_LOCK, no_op, "lock");
    rt_bind(OT_UNLOCK, no_op, "unlock");
    g_wr8(GPU_PIXEL_MODE, 1);
    g_wr32(DISPLAY_TARGET, SURFACE);
    g_wr32(DISPLAY_PITCH, PITCH);
    call(0x4ad360);
    call(0x4ad760, {PITCH});
    call(0x4ad3d4, {0, SW, SH, 0, SW - 1, 0, SH - 1});
    call(0x4ad5e0, {2});
}

struct frame {
    std::vector<uint32_t> packets; // nearest first
    std::vector<uint32_t> depth;
};

uint32_t lcg = 12345;
int rnd(int n)
{
    lcg = lcg * 1664525u + 1013904223u;
    return int((lcg >> 8) % uint32_t(n));
}

void put16(uint8_t* p, int at, int v)
{
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, int at, int v)
{
    put16(p, at, v);
    put16(p, at + 2, v >> 16);
}

// Writes the packets of a frame into guest memory and hangs them on a fresh
// ordering table by depth.
frame build(int count, bool mixed)
{
    lcg = 12345;
    frame f;
    uint32_t at = PACKETS;
    for (int i = 0; i < count; i++) {
        uint8_t p[136] = {};
        p[4] = uint8_t(rnd(256)), p[5] = uint8_t(rnd(256)), p[6] = uint8_t(rnd(256));
        int size;
        int kind = mixed ? rnd(100) : 30;
        int x = rnd(SW), y = rnd(SH);
        if (!mixed) { // tiles of 80 x 80 covering the surface
            x = 80 * (i % 8), y = 80 * (i / 8 % 6);
            p[7] = 0x28;
            put16(p, 8, x), put16(p, 10, y), put16(p, 12, x + 80), put16(p, 14, y);
            put16(p, 16, x), put16(p, 18, y + 80), put16(p, 20, x + 80), put16(p, 22, y + 80);
            size = 24;
        } else if (kind < 40) { // triangle, clockwise
            int w = 6 + rnd(24), h = 6 + rnd(24);
            p[7] = 0x20;
            put16(p, 8, x), put16(p, 10, y), put16(p, 12, x + w), put16(p, 14, y + rnd(h));
            put16(p, 16, x + rnd(w)), put16(p, 18, y + h);
            size = 20;
        } else if (kind < 70) { // rectangle
            int w = 4 + rnd(28), h = 4 + rnd(28);
            p[7] = 0x28;
            put16(p, 8, x), put16(p, 10, y), put16(p, 12, x + w), put16(p, 14, y);
            put16(p, 16, x), put16(p, 18, y + h), put16(p, 20, x + w), put16(p, 22, y + h);
            size = 24;
        } else if (kind < 85) { // hexagon in sub-pixel units
            static const int hx[6] = {0, 87, 87, 0, -87, -87}, hy[6] = {-100, -50, 50, 100, 50, -50};
            int r = 6 + rnd(12);
            put16(p, 4, rnd(65536));
            p[6] = 6;
            p[7] = 0xB0;
            for (int k = 0; k < 6; k++) {
                put32(p, 8 + 8 * k, 32 * x + 512 + 32 * r * hx[k] / 100);
                put32(p, 12 + 8 * k, 32 * y + 512 + 32 * r * hy[k] / 100);
            }
            size = 56;
        } else { // line
            p[7] = 0x40;
            put16(p, 8, x), put16(p, 10, y), put16(p, 12, x + rnd(60) - 30), put16(p, 14, y + rnd(60) - 30);
            size = 16;
        }
        g_write(at, p, size_t(size));
        f.packets.push_back(at);
        f.depth.push_back(uint32_t(mixed ? rnd(4095) : 0));
        at += 144;
    }
    // The clear of the software road, then the packets by depth.
    g_wr32(R, E);
    for (uint32_t k = 0; k + 1 < OT_COUNT; k++) {
        g_wr32(E + 4 * k, E + 4 * (k + 1));
        g_wr32(R + OT_TAILS + 4 * k, E + 4 * k);
    }
    g_wr32(E + 4 * (OT_COUNT - 1), 0);
    g_wr32(OT_RECORD_PTR, R);
    std::vector<size_t> order(f.packets.size());
    for (size_t i = 0; i < order.size(); i++) {
        order[i] = i;
        call(0x496680, {E + 4 * f.depth[i], f.packets[i]});
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return f.depth[a] < f.depth[b]; });
    std::vector<uint32_t> sorted;
    for (size_t i : order)
        sorted.push_back(f.packets[i]);
    f.packets = sorted;
    return f;
}

double memset_ns()
{
    uint8_t* s = g_span(SURFACE, size_t(PITCH) * SH);
    constexpr int rounds = 1000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) {
        memset(s, i, size_t(PITCH) * SH);
        benchmark::ClobberMemory();
    }
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / rounds;
}

// Runs the frame in the loop and reports its time beside the memset's.
template <class Draw>
void run(benchmark::State& state, Draw draw)
{
    const double base = memset_ns();
    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        draw();
        auto t1 = std::chrono::steady_clock::now();
        total += std::chrono::duration<double, std::nano>(t1 - t0).count();
        frames++;
    }
    state.counters["memset_us"] = base / 1000;
    state.counters["x_memset"] = total / double(frames) / base;
}

// The rasterizer itself: the frame begin and every packet through the packet entry.
void draw_direct(const frame& f)
{
    gpu_frame_begin(G);
    for (uint32_t at : f.packets) {
        uint8_t buf[GPU_PACKET_BYTES];
        gpu3d_dispatch_all(G, &S3, G.lights, gpu_packet_at(at, buf));
    }
    benchmark::ClobberMemory();
}

// The game's road: the bound frame begin, then the ordering-table flush
// through the dispatcher, each packet synchronising the context in and out.
void draw_flush()
{
    call(0x4ad848);
    call(0x49681c, {E, 0});
    benchmark::ClobberMemory();
}

void BM_flat_fills(benchmark::State& state)
{
    setup_once();
    const frame f = build(48, false);
    sync_in();
    run(state, [&] { draw_direct(f); });
}

void BM_flat_fills_flush(benchmark::State& state)
{
    setup_once();
    build(48, false);
    run(state, [&] { draw_flush(); });
}

void BM_mixed_3000(benchmark::State& state)
{
    setup_once();
    const frame f = build(3000, true);
    sync_in();
    run(state, [&] { draw_direct(f); });
}

void BM_mixed_3000_flush(benchmark::State& state)
{
    setup_once();
    build(3000, true);
    run(state, [&] { draw_flush(); });
}

} // namespace

BENCHMARK(BM_flat_fills)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_flat_fills_flush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mixed_3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mixed_3000_flush)->Unit(benchmark::kMicrosecond);
