// The software rasterizer at 640 x 480: the frame begin, flat fills, a frame
// of 3,000 mixed packets and a 3D scene of 3,000 packets, each beside a memset
// of the same surface. The counter "x_memset" is the case's time over the
// memset's, both measured in the same run; "_flush" cases go the game's road,
// through the bound frame begin and the ordering-table flush, whose batch the
// workers draw (their number the case's argument). BM_sdl_flat_peer draws the
// flat scene's triangles with SDL2's software renderer; its counter
// "x_flat_scene" is SDL's time over the flush's with as many threads as the
// rasterizer chooses ("_1" with one, "_4" with four).
#include "game/raster/bands.h"
#include "game/raster/context.h"
#include "game/raster/packets.h"
#include "game/raster/tile_grid.h"
#include "game/render/ordering_table.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "raster_frame.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace raster_bench {
namespace {

using namespace bench_frame;

constexpr uint32_t R = 0x510e70, E = R + 4; // the table and its entry 0

void setup_once()
{
    static bool done;
    if (done)
        return;
    done = true;
    bench_frame::start();
    call(0x4ad5e0, {2});
}

struct frame {
    std::vector<uint32_t> packets; // nearest first
    std::vector<uint32_t> depth;
};

// A packet and the ordering-table entry it hangs on.
struct item {
    std::vector<uint8_t> bytes;
    uint32_t depth;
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

// A packet with a random 24-bit colour and 16-bit points from +8.
item flat(uint8_t command, std::initializer_list<std::pair<int, int>> points, uint32_t depth)
{
    item it{std::vector<uint8_t>(8 + 4 * points.size()), depth};
    uint8_t* p = it.bytes.data();
    p[4] = uint8_t(rnd(256)), p[5] = uint8_t(rnd(256)), p[6] = uint8_t(rnd(256));
    p[7] = command;
    int at = 8;
    for (auto [x, y] : points) {
        put16(p, at, x), put16(p, at + 2, y);
        at += 4;
    }
    return it;
}

// A 0xB0 polygon: a regular n-gon of radius r pixels around (x, y).
item polygon(int x, int y, int r, int n, uint32_t depth)
{
    static const int cx[8] = {0, 71, 100, 71, 0, -71, -100, -71}, cy[8] = {-100, -71, 0, 71, 100, 71, 0, -71};
    item it{std::vector<uint8_t>(8 + 8 * size_t(n)), depth};
    uint8_t* p = it.bytes.data();
    put16(p, 4, rnd(65536));
    p[6] = uint8_t(n);
    p[7] = 0xB0;
    for (int k = 0; k < n; k++) {
        const int j = k * 8 / n;
        put32(p, 8 + 8 * k, 32 * x + 512 + 32 * r * cx[j] / 100);
        put32(p, 12 + 8 * k, 32 * y + 512 + 32 * r * cy[j] / 100);
    }
    return it;
}

// 48 flat 80 x 80 quads tiling the surface, all at depth 0.
std::vector<item> tiles_frame()
{
    std::vector<item> v;
    for (int i = 0; i < 48; i++) {
        const int x = 80 * (i % 8), y = 80 * (i / 8);
        v.push_back(flat(0x28, {{x, y}, {x + 80, y}, {x, y + 80}, {x + 80, y + 80}}, 0));
    }
    return v;
}

// 3,000 packets of 6 to 30 pixels across (triangles, rectangles, 6-sided
// polygons, lines) scattered at random depths.
std::vector<item> mixed_frame()
{
    std::vector<item> v;
    for (int i = 0; i < 3000; i++) {
        const int kind = rnd(100), x = rnd(SW), y = rnd(SH);
        const uint32_t depth = uint32_t(rnd(4095));
        if (kind < 40) {
            const int w = 6 + rnd(24), h = 6 + rnd(24);
            v.push_back(flat(0x20, {{x, y}, {x + w, y + rnd(h)}, {x + rnd(w), y + h}}, depth));
        } else if (kind < 70) {
            const int w = 4 + rnd(28), h = 4 + rnd(28);
            v.push_back(flat(0x28, {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}, depth));
        } else if (kind < 85) {
            v.push_back(polygon(x, y, 6 + rnd(12), 6, depth));
        } else {
            v.push_back(flat(0x40, {{x, y}, {x + rnd(60) - 30, y + rnd(60) - 30}}, depth));
        }
    }
    return v;
}

// A 3D scene of 3,000 packets as the game's frames hold them: a ground mesh
// in perspective whose triangles shrink from a few hundred pixels at the
// bottom to a pixel or two at the horizon, clusters of small triangles
// standing on it, mountains and sky behind, and a HUD in front.
std::vector<item> scene_frame()
{
    std::vector<item> v;
    constexpr int BANDS = 40, COLS = 25, HORIZON = 180;
    // Band k runs from y[k] up to y[k + 1]; heights shrink by 7 % a band.
    int ys[BANDS + 1];
    double y = SH, h = 22.3;
    for (int k = 0; k <= BANDS; k++, y -= h, h *= 0.93)
        ys[k] = int(y + 0.5);
    ys[BANDS] = HORIZON;
    // The game clips its polygons to the screen: the road stays inside it.
    auto half = [&](int k) { return 20 + 300.0 * (ys[k] - HORIZON) / (SH - HORIZON); };
    auto vx = [&](int k, int c) { return int(320 - half(k) + 2 * half(k) * c / COLS); };
    auto depth_of = [&](int k) { return uint32_t(40 + 3000 * k / BANDS); };
    for (int k = 0; k < BANDS; k++)
        for (int c = 0; c < COLS; c++) {
            // Clockwise on the screen: top-left, top-right, bottom-right / bottom-left.
            const int x00 = vx(k + 1, c), x01 = vx(k + 1, c + 1), x10 = vx(k, c), x11 = vx(k, c + 1);
            const int top = ys[k + 1], bottom = ys[k];
            v.push_back(flat(0x20, {{x00, top}, {x01, top}, {x11, bottom}}, depth_of(k)));
            v.push_back(flat(0x20, {{x00, top}, {x11, bottom}, {x10, bottom}}, depth_of(k)));
        }
    // Mountains along the horizon and the sky above them, farthest of all.
    for (int i = 0; i < 40; i++) {
        const int x = 16 * i - 20, w = 40 + rnd(60), top = HORIZON - 10 - rnd(50);
        v.push_back(flat(0x20, {{x, HORIZON}, {x + w / 2, top}, {x + w, HORIZON}}, 3600));
    }
    for (int i = 0; i < 4; i++)
        v.push_back(flat(0x28, {{160 * i, 0}, {160 * i + 160, 0}, {160 * i, HORIZON}, {160 * i + 160, HORIZON}},
                         4000));
    // The fields beside the road.
    v.push_back(flat(0x28, {{0, HORIZON}, {300, HORIZON}, {0, SH}, {0, SH}}, 3900));
    v.push_back(flat(0x20, {{340, HORIZON}, {SW, HORIZON}, {SW, SH}}, 3900));
    // HUD: gauges, text blocks and a few lines, nearest.
    for (int i = 0; i < 12; i++)
        v.push_back(polygon(40 + 50 * i, 440, 10 + rnd(10), 8, 0));
    for (int i = 0; i < 120; i++) {
        const int x = 8 + 6 * (i % 40), y = 8 + 10 * (i / 40);
        v.push_back(flat(0x28, {{x, y}, {x + 5, y}, {x, y + 7}, {x + 5, y + 7}}, 0));
    }
    for (int i = 0; i < 20; i++)
        v.push_back(flat(0x40, {{500 + 6 * i, 20}, {500 + 6 * i + rnd(9) - 4, 60}}, 0));
    // Objects standing on the ground up to 3,000 packets: triangles of a
    // size that goes with their band, a little nearer than the band.
    while (v.size() < 3000) {
        const int k = rnd(BANDS - 4), c = rnd(COLS);
        const double scale = double(ys[k] - ys[k + 1]) / (ys[0] - ys[1]);
        const int cx = vx(k, c), cy = ys[k];
        for (int t = 0; t < 24 && v.size() < 3000; t++) {
            const int s = 2 + int((6 + rnd(30)) * scale);
            const int x = std::clamp(cx + int((rnd(60) - 30) * scale), 0, SW - 40), yy = cy - int(rnd(50) * scale);
            const uint32_t depth = depth_of(k) - 20 - uint32_t(rnd(10));
            v.push_back(flat(0x20, {{x, yy}, {x + s, yy + rnd(s / 2 + 1)}, {x + rnd(s), yy + s}}, depth));
        }
    }
    return v;
}

// Writes the packets of a frame into guest memory and hangs them on a fresh
// ordering table by depth.
frame build(const std::vector<item>& items)
{
    frame f;
    uint32_t at = PACKETS;
    for (const item& it : items) {
        g_write(at, it.bytes.data(), it.bytes.size());
        f.packets.push_back(at);
        f.depth.push_back(it.depth);
        at += 144;
    }
    // The clear of the software road, then the packets by depth.
    g_wr32(R, E);
    const ordering_table table{R};
    for (uint32_t k = 0; k + 1 < ordering_table::chains; k++) {
        table.entries()[k] = E + 4 * (k + 1);
        table.tails()[k] = E + 4 * k;
    }
    table.entries()[ordering_table::chains - 1] = 0;
    ordering_table_ptr = R;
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
    std::span<uint8_t> s = g_span(SURFACE, size_t(PITCH) * SH);
    constexpr int rounds = 1000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) {
        memset(s.data(), i, s.size());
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
    // A first frame outside the count: its pages and the workers' start
    // would otherwise make the library settle on a handful of frames.
    draw();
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

void BM_frame_begin(benchmark::State& state)
{
    setup_once();
    sync_in();
    run(state, [] {
        gpu_frame_begin(G);
        benchmark::ClobberMemory();
    });
}

// The game's own frame clear: the bound frame begin with its synchronisation.
void BM_frame_begin_bound(benchmark::State& state)
{
    setup_once();
    run(state, [] {
        call(0x4ad848);
        benchmark::ClobberMemory();
    });
}

template <std::vector<item> (*Make)()>
void BM_direct(benchmark::State& state)
{
    setup_once();
    lcg = 12345;
    const frame f = build(Make());
    sync_in();
    run(state, [&] { draw_direct(f); });
}

template <std::vector<item> (*Make)()>
void BM_flush(benchmark::State& state)
{
    setup_once();
    lcg = 12345;
    build(Make());
    gpu_set_threads(int(state.range(0)));
    run(state, [&] { draw_flush(); });
    gpu_set_threads(0);
}

void BM_flat_fills(benchmark::State& state)
{
    BM_direct<tiles_frame>(state);
}
void BM_flat_fills_flush(benchmark::State& state)
{
    BM_flush<tiles_frame>(state);
}
void BM_mixed_3000(benchmark::State& state)
{
    BM_direct<mixed_frame>(state);
}
void BM_mixed_3000_flush(benchmark::State& state)
{
    BM_flush<mixed_frame>(state);
}
void BM_scene_3000(benchmark::State& state)
{
    BM_direct<scene_frame>(state);
}
void BM_scene_3000_flush(benchmark::State& state)
{
    BM_flush<scene_frame>(state);
}

double mean_ns(void (*fn)())
{
    constexpr int rounds = 200;
    fn();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++)
        fn();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

// The flat scene's triangles, quads and polygons as SDL triangles in their
// own colours, drawn farthest first into a 16-bit surface.
void BM_sdl_flat_peer(benchmark::State& state)
{
    setup_once();
    lcg = 12345;
    std::vector<item> items = scene_frame();
    build(items);
    std::stable_sort(items.begin(), items.end(), [](const item& a, const item& b) { return a.depth > b.depth; });
    std::vector<SDL_Vertex> v;
    auto at = [](const uint8_t* p, int k) {
        return SDL_FPoint{float(int16_t(p[8 + 4 * k] | p[9 + 4 * k] << 8)),
                          float(int16_t(p[10 + 4 * k] | p[11 + 4 * k] << 8))};
    };
    for (const item& it : items) {
        const uint8_t* p = it.bytes.data();
        const SDL_Color rgb = {p[4], p[5], p[6], 255};
        auto tri = [&](SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, SDL_Color k) {
            v.push_back({a, k, {0, 0}});
            v.push_back({b, k, {0, 0}});
            v.push_back({c, k, {0, 0}});
        };
        if (p[7] == 0x20) {
            tri(at(p, 0), at(p, 1), at(p, 2), rgb);
        } else if (p[7] == 0x28) {
            tri(at(p, 0), at(p, 1), at(p, 3), rgb);
            tri(at(p, 0), at(p, 3), at(p, 2), rgb);
        } else if (p[7] == 0xB0) {
            const uint16_t c = uint16_t(p[4] | p[5] << 8);
            const SDL_Color k = {uint8_t((c >> 11) << 3), uint8_t((c >> 5 & 63) << 2), uint8_t((c & 31) << 3), 255};
            std::vector<SDL_FPoint> q;
            for (int j = 0; j < p[6]; j++) {
                int32_t x, y;
                memcpy(&x, p + 8 + 8 * j, 4);
                memcpy(&y, p + 12 + 8 * j, 4);
                q.push_back({float((x - 512) / 32.0), float((y - 512) / 32.0)});
            }
            for (size_t j = 2; j < q.size(); j++)
                tri(q[0], q[j - 1], q[j], k);
        }
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, SW, SH, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    gpu_set_threads(1);
    const double one = mean_ns(draw_flush);
    gpu_set_threads(4);
    const double four = mean_ns(draw_flush);
    gpu_set_threads(0);
    const double chosen = mean_ns(draw_flush);
    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderGeometry(renderer, nullptr, v.data(), int(v.size()), nullptr, 0);
        SDL_RenderFlush(renderer);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        frames++;
    }
    state.counters["triangles"] = double(v.size() / 3);
    state.counters["x_flat_scene"] = total / double(frames) / chosen;
    state.counters["x_flat_scene_1"] = total / double(frames) / one;
    state.counters["x_flat_scene_4"] = total / double(frames) / four;
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

} // namespace

BENCHMARK(BM_frame_begin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_frame_begin_bound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_flat_fills)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_flat_fills_flush)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mixed_3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mixed_3000_flush)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scene_3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scene_3000_flush)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sdl_flat_peer)->Unit(benchmark::kMicrosecond);
} // namespace raster_bench
