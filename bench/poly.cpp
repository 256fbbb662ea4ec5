// The polygon path at 640 x 480: scene drawing of 128 objects with 1,024 mesh
// instances (textured cubes; the draw list keeps 1,000), and the polygon renderer alone on the draw list
// they make, each beside the rasterizer's own flush of the frame it built,
// measured in the same run. "x_flush" is the front end's time over the
// flush's; "polys_per_s" counts polygon records through the renderer. On the
// Direct3D road the renderer writes ready-vertex packets instead, beside a
// memcpy of the same packet bytes ("x_memcpy").
#include "game/raster/context.h"
#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "game/render/polygons.h"
#include "game/render/scene_draw.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "mkgame/model.h"
#include "kit/poly.h"
#include "kit/raster.h"
#include "raster_frame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

void rt_bind_engine_poly();
void rt_bind_engine_anim();

namespace poly_bench {
namespace {

using namespace bench_frame;

constexpr uint32_t MODEL = 0x1200000, OBJECTS = 0x1300000;
constexpr int OBJECTS_N = 128, MESHES = 8, FACES = 6;

// The engine's wrapper, which hands the draw list on to the renderer.
uint64_t renderer_wrapper(const uint32_t* w, int n)
{
    return rt_call(0x48e9b8, w, n < 4 ? n : 4);
}

std::unique_ptr<scene_ctx> scene(new scene_ctx{});

void setup_once()
{
    static bool done;
    if (done)
        return;
    done = true;
    bench_frame::start();
    rt_bind_engine_poly();
    rt_bind_engine_anim();
    rt_bind(0x48e9a8, renderer_wrapper, "en2_polygon_renderer_wrapper");
    call(0x4ad5e0, {2});
    kit::poly_frame();
    kit::scene_camera();
    raster_test::make_page(0, 64, 64, [](int x, int y) { return uint8_t((x / 8 + y / 8) % 2 ? 200 : 40 + x + y); },
                           [](int, int t) { return uint16_t(t * 0x0101); });
    // Each object: eight cubes around its centre, each a mesh of its own.
    mkgame::dpc_builder b;
    std::vector<uint32_t> parts;
    for (int i = 0; i < MESHES; i++)
        parts.push_back(b.offset(i & 1 ? 60 : -60, i & 2 ? 60 : -60, i & 4 ? 60 : -60, {b.cube(25, 0, 64)}));
    const uint32_t root = b.group({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], parts[7]}, 200);
    b.roots = {root};
    std::vector<uint8_t> file = b.file();
    dpc_relocate(file.data(), file.size(), MODEL, 0);
    g_write(MODEL, file.data(), file.size());
    for (int i = 0; i < OBJECTS_N; i++)
        kit::scene_object(OBJECTS + scene_object::size * uint32_t(i), MODEL + root, (i % 8 - 4) * 260 + 130, (i % 3 - 1) * 150,
                          1200 + (i / 8) * 250, i * 97, i * 61);
}

void clear_frame()
{
    kit::ot_clear_forward(kit::POLY_R);
    ordering_table{kit::POLY_R}.packet_ptr() = PACKETS;
}

void scene_front_end()
{
    sc_in(scene.get());
    en_scene_draw(scene.get(), kit::POLY_R, 0);
    sc_out(scene.get());
    sc_tables_out(&scene->walk);
}

// The rasterizer's own road: the bound frame begin and the ordering-table flush.
void flush()
{
    call(0x4ad848);
    call(0x49681c, {kit::POLY_ENTRIES, 0});
    benchmark::ClobberMemory();
}

double ns_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

template <class Front>
void run(benchmark::State& state, Front front)
{
    double front_ns = 0, flush_ns = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        clear_frame();
        auto t0 = std::chrono::steady_clock::now();
        front();
        front_ns += ns_since(t0);
        t0 = std::chrono::steady_clock::now();
        flush();
        flush_ns += ns_since(t0);
        frames++;
    }
    const uint32_t packets_end = ordering_table{kit::POLY_R}.packet_ptr().get();
    state.counters["front_us"] = front_ns / double(frames) / 1000;
    state.counters["flush_us"] = flush_ns / double(frames) / 1000;
    state.counters["x_flush"] = front_ns / flush_ns;
    const double polygons = double(g_rd32(PW_GUEST_COUNT)) * FACES;
    state.counters["polys_per_s"] = polygons * double(frames) / (front_ns * 1e-9);
    state.counters["packet_bytes"] = double(packets_end - PACKETS);
    state.counters["instances"] = double(g_rd32(PW_GUEST_COUNT));
}

void BM_scene_drawing(benchmark::State& state)
{
    setup_once();
    run(state, scene_front_end);
}

// The renderer on the scene's draw list, already in guest memory.
void BM_polygon_renderer(benchmark::State& state)
{
    setup_once();
    clear_frame();
    scene_front_end();
    const uint32_t count = g_rd32(PW_GUEST_COUNT);
    run(state, [count] { call(0x48e9b8, {kit::POLY_R, PW_GUEST_ITEMS, count, pw_mirror(0, 0)}); });
}

// The renderer on the Direct3D road: ready-vertex packets linked at the heads
// of their chains, beside a copy of as many bytes as it wrote.
void BM_polygon_renderer_direct3d(benchmark::State& state)
{
    setup_once();
    clear_frame();
    scene_front_end();
    const uint32_t count = g_rd32(PW_GUEST_COUNT);
    g_wr32(D3D_FLAG, 1);
    double render_ns = 0, copy_ns = 0;
    int64_t frames = 0;
    uint32_t bytes = 0;
    for (auto _ : state) {
        clear_frame();
        auto t0 = std::chrono::steady_clock::now();
        call(0x48e9b8, {kit::POLY_R, PW_GUEST_ITEMS, count, pw_mirror(0, 0)});
        render_ns += ns_since(t0);
        bytes = ordering_table{kit::POLY_R}.packet_ptr().get() - PACKETS;
        t0 = std::chrono::steady_clock::now();
        g_move(PACKETS + 0x800000, PACKETS, bytes);
        benchmark::ClobberMemory();
        copy_ns += ns_since(t0);
        frames++;
    }
    g_wr32(D3D_FLAG, 0);
    state.counters["render_us"] = render_ns / double(frames) / 1000;
    state.counters["memcpy_us"] = copy_ns / double(frames) / 1000;
    state.counters["x_memcpy"] = render_ns / copy_ns;
    state.counters["packet_bytes"] = double(bytes);
    state.counters["polys_per_s"] = double(count) * FACES * double(frames) / (render_ns * 1e-9);
}

BENCHMARK(BM_scene_drawing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_polygon_renderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_polygon_renderer_direct3d)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace poly_bench
