// Textures and the 3D rasterizer: the fill rate of one full-screen textured
// 3D quad through each fill kernel beside a memset of the surface; the
// scene the kit makes of 3,000 items (2,137 packets once clipped to the
// screen, 1,928 of them textured 3D polygons) drawn as the ordering
// table's flush draws it, by 1, 2 or 4 threads, at the game's size and
// through the scaling layer at scales 2, 3 and 4 with its composition; the
// composition alone beside a memcpy of its bytes; and SDL2's software
// renderer drawing the scene's triangles into a 16-bit surface, in the same
// run. Counters: "x_memset" and "x_memcpy" are times over the baseline's,
// "us_setup", "us_bands" and "us_compose" a frame's time in its three
// phases (frame begin and the packets' set-up, while the workers' bands draw
// them; what the bands have left to draw after the last packet; the
// composition, which the game's size has not),
// "x_native_scene" the SDL renderer's time over this rasterizer's for the
// whole scene (as many threads as the rasterizer chooses; "_1" with one,
// "_4" with four), though SDL draws only its textured 3D polygons,
// "x_same_triangles" the same over this rasterizer's for those polygons
// alone, so that both draw the same triangles, and
// "x_quarter_frame" the time over a quarter of a 60 Hz frame.
#include "game/raster/bands.h"
#include "game/raster/context.h"
#include "game/raster/internal_scale.h"
#include "game/raster/packets.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/env.h"
#include "kit/raster_scene.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace texture_bench {
namespace {

using namespace raster_test;

constexpr uint32_t DEPTH_CUE = 0x4e85f8, LIT = 0x4e82cc, FOG_FILL = 0x4e85f4, LOW_DETAIL = 0x4e861c;
constexpr double QUARTER_FRAME_NS = 1e9 / 60 / 4;

// Made by the first benchmark, removed at the run's end.
std::unique_ptr<kit::test_env> env;

// Guest memory, the bound rasterizer on a 640 x 480 surface and the scene's
// pages, made afresh for each benchmark.
void setup(int scale)
{
    if (!env)
        env = std::make_unique<kit::test_env>();
    if (scale > 1)
        env->set("KX5_INTERNAL_SCALE", std::to_string(scale).c_str());
    else
        env->unset("KX5_INTERNAL_SCALE");
    settings_reset();
    qol_gpu_reset();
    rt_mem_reserve();
    memset(&G, 0, sizeof G);
    rt_binds_clear();
    rt_bind_render();
    rt_bind(CRT_RAND, game_rand, "crt_rand");
    g_wr8(GPU_PIXEL_MODE, 1);
    g_wr32(DISPLAY_TARGET, SURFACE);
    g_wr32(DISPLAY_PITCH, PITCH);
    call(GPU_INIT_AT);
    call(GPU_SET_PITCH_AT, {PITCH});
    call(GPU_VP_SETUP_AT, {0, SW, SH, 0, SW - 1, 0, SH - 1});
    call(GPU_VP_SELECT_AT, {2});
    scene_setup();
    sync_in();
}

double now_ns()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The mean time of a baseline over enough rounds.
template <class Fn>
double baseline_ns(Fn fn)
{
    constexpr int rounds = 200;
    fn();
    const double t0 = now_ns();
    for (int i = 0; i < rounds; i++) {
        fn();
        benchmark::ClobberMemory();
    }
    return (now_ns() - t0) / rounds;
}

double memset_ns(size_t bytes)
{
    static std::vector<uint8_t> block;
    block.resize(bytes);
    int v = 0;
    return baseline_ns([&] { memset(block.data(), ++v, bytes); });
}

double memcpy_ns(size_t bytes)
{
    static std::vector<uint8_t> from, to;
    from.resize(bytes, 1);
    to.resize(bytes);
    return baseline_ns([&] { memcpy(to.data(), from.data(), bytes); });
}

// Where a frame's time goes: the frame begin and the packets' set-up (and
// whatever is drawn at once), the bands' drawing left at the batch's end, and
// the composition.
double phase_ns[3];

template <class Draw>
double run(benchmark::State& state, Draw draw)
{
    // A first frame outside the count: its pages and the workers' start
    // would otherwise make the library settle on a handful of frames.
    draw();
    for (double& p : phase_ns)
        p = 0;
    double total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double t0 = now_ns();
        draw();
        benchmark::ClobberMemory();
        total += now_ns() - t0;
        frames++;
    }
    return frames ? total / double(frames) : 0;
}

// Packets written into guest memory once, drawn from their host views.
struct frame {
    std::vector<const uint8_t*> views;
    std::vector<uint32_t> at;
    uint32_t end = 0; // past its last packet
};

frame place(const std::vector<bytes>& packets, uint32_t at = PACKETS)
{
    frame f;
    for (const bytes& b : packets) {
        g_write(at, b.data(), b.size());
        uint8_t unused[GPU_PACKET_BYTES];
        f.views.push_back(gpu_packet_at(at, unused));
        f.at.push_back(at);
        at += 256;
    }
    f.end = at;
    return f;
}

void draw_native(const frame& f)
{
    gpu_frame_begin(G);
    for (const uint8_t* p : f.views)
        gpu3d_dispatch_all(G, &S3, G.lights, p);
}

// The game's road: the bound frame begin, then the packets as one batch, as
// the ordering table's flush hands them over (drawn by the workers' bands).
void draw_batch(const frame& f)
{
    const double t0 = now_ns();
    call(GPU_FRAME_BEGIN_AT);
    gpu_batch batch{};
    for (uint32_t at : f.at)
        if (!gpu_batch_dispatch(batch, at))
            call(GPU_DISPATCH_AT, {at});
    const double t1 = now_ns();
    gpu_batch_end(batch);
    phase_ns[0] += t1 - t0;
    phase_ns[1] += now_ns() - t1;
}

const uint16_t* draw_scaled(const frame& f)
{
    draw_batch(f);
    int32_t w, h, pitch;
    const double t0 = now_ns();
    const uint16_t* composed = qol_gpu_compose(reinterpret_cast<const uint16_t*>(g_span(SURFACE, g_room(SURFACE)).data()),
                                               SW, SH, PITCH, &w, &h, &pitch);
    phase_ns[2] += now_ns() - t0;
    return composed;
}

std::vector<bytes> scene_packets()
{
    return in_draw_order(textured_scene(3000, 5));
}

// The kernels a full-screen quad goes through, set by the game's flags.
struct kernel_case {
    uint16_t flags;
    uint32_t lit, fog_fill, low_detail;
    bool marked; // an overlay-marking quad in front of it
};

void BM_fill(benchmark::State& state, kernel_case k)
{
    setup(1);
    g_wr32(DEPTH_CUE, 1);
    g_wr32(LIT, k.lit);
    g_wr32(FOG_FILL, k.fog_fill);
    g_wr32(LOW_DETAIL, k.low_detail);
    sync_in();
    std::vector<bytes> packets;
    if (k.marked)
        packets.push_back(flat_on({{0, 0}, {SW, 0}, {SW, SH}, {0, SH}}, 0, 0, 2, 0x3, 0).build());
    poly3d quad = flat_on({{0, 0}, {SW, 0}, {SW, SH}, {0, SH}}, 0, 0, 2, k.flags, 2);
    quad.fog = 2000;
    packets.push_back(quad.build());
    const frame f = place(packets);
    const double base = memset_ns(size_t(PITCH) * SH);
    const double t = run(state, [&] { draw_native(f); });
    state.counters["x_memset"] = t / base;
    state.counters["ns_per_pixel"] = t / (SW * SH);
}

// The scene at a scale (first argument) drawn by a number of threads (second;
// 0: as many as the rasterizer chooses; at a scale the game's own surface is
// one band, drawn by the workers while they wait for the scaled picture's).
void BM_scene(benchmark::State& state)
{
    const int scale = int(state.range(0));
    setup(scale);
    gpu_set_threads(int(state.range(1)));
    const frame f = place(scene_packets());
    const size_t bytes = size_t(PITCH) * SH * size_t(scale * scale);
    const double base = memset_ns(bytes);
    double t;
    if (scale == 1) {
        t = run(state, [&] { draw_batch(f); });
        const double frames = double(std::max<int64_t>(state.iterations(), 1));
        state.counters["us_setup"] = phase_ns[0] / 1e3 / frames;
        state.counters["us_bands"] = phase_ns[1] / 1e3 / frames;
    } else {
        if (!draw_scaled(f)) {
            state.SkipWithError("no composed frame");
            return;
        }
        t = run(state, [&] { draw_scaled(f); });
        const double frames = double(std::max<int64_t>(state.iterations(), 1));
        state.counters["us_setup"] = phase_ns[0] / 1e3 / frames;
        state.counters["us_bands"] = phase_ns[1] / 1e3 / frames;
        state.counters["us_compose"] = phase_ns[2] / 1e3 / frames;
    }
    gpu_set_threads(0);
    state.counters["x_memset"] = t / base;
    state.counters["x_quarter_frame"] = t / QUARTER_FRAME_NS;
}

// The composition at a scale (first argument) by a number of threads (second).
void BM_compose(benchmark::State& state)
{
    const int scale = int(state.range(0));
    setup(scale);
    gpu_set_threads(int(state.range(1)));
    const frame f = place(scene_packets());
    draw_scaled(f);
    const double base = memcpy_ns(size_t(PITCH) * SH * size_t(scale * scale));
    int32_t w, h, pitch;
    const double t = run(state, [&] {
        qol_gpu_compose(reinterpret_cast<const uint16_t*>(g_span(SURFACE, g_room(SURFACE)).data()), SW, SH, PITCH, &w, &h, &pitch);
    });
    gpu_set_threads(0);
    state.counters["x_memcpy"] = t / base;
}

// The scene's textured 3D polygons as SDL triangles: positions in pixels,
// texture coordinates from the packet's planes at each vertex, one list per page.
struct sdl_scene {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> pages;
    std::vector<std::vector<SDL_Vertex>> triangles;
    size_t count = 0;
    std::vector<bytes> drawn; // the packets whose triangles it draws

    sdl_scene(const std::vector<bytes>& packets)
    {
        surface = SDL_CreateRGBSurfaceWithFormat(0, SW, SH, 16, SDL_PIXELFORMAT_RGB565);
        renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
        if (!renderer)
            return;
        for (uint32_t p = 0; p < 6; p++) {
            const uint32_t e = TEXTURE_PAGE_TABLE + 48 * p;
            const uint32_t texels = g_rd32(e), w = g_rd32(e + 4), h = g_rd32(e + 8), clut = g_rd32(e + 12);
            std::vector<uint16_t> pixels(size_t(w) * h);
            for (size_t k = 0; k < pixels.size(); k++)
                pixels[k] = g_rd16(clut + 2 * g_rd8(texels + uint32_t(k)));
            SDL_Texture* t =
                SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STATIC, int(w), int(h));
            SDL_UpdateTexture(t, nullptr, pixels.data(), int(2 * w));
            pages.push_back(t);
        }
        triangles.resize(pages.size());
        for (const bytes& b : packets) {
            if ((b[7] & 0xFD) != 0xA0 || !(b[4] & 1))
                continue;
            auto f = [&](int at) {
                float v;
                memcpy(&v, b.data() + at, 4);
                return double(v);
            };
            const uint32_t page = uint32_t(b[12] | b[13] << 8) & 0x1FF;
            if (page >= pages.size())
                continue;
            const double pw = g_rd32(TEXTURE_PAGE_TABLE + 48 * page + 4),
                         ph = g_rd32(TEXTURE_PAGE_TABLE + 48 * page + 8);
            std::vector<SDL_Vertex> poly;
            for (int k = 0; k < b[6] && k < 8; k++) {
                int32_t sx, sy;
                memcpy(&sx, b.data() + 120 + 8 * k, 4);
                memcpy(&sy, b.data() + 124 + 8 * k, 4);
                const double dx = sx - f(112), dy = sy - f(116);
                const double w = f(44) * dx + f(72) * dy + f(100);
                const double u = (f(20) * dx + f(48) * dy + f(76)) / w / 4096;
                const double v = (f(24) * dx + f(52) * dy + f(80)) / w / 4096;
                poly.push_back({{float((sx - 512) / 32.0), float((sy - 512) / 32.0)},
                                {255, 255, 255, 255},
                                {float(u / pw), float(v / ph)}});
            }
            for (size_t k = 2; k < poly.size(); k++) {
                SDL_Vertex t[3] = {poly[0], poly[k - 1], poly[k]};
                // SDL's textures do not repeat: the coordinates are moved (and
                // where they span more than the page, squeezed) into it.
                for (int axis = 0; axis < 2; axis++) {
                    auto c = [&](SDL_Vertex& q) -> float& { return axis ? q.tex_coord.y : q.tex_coord.x; };
                    const float lo = std::min({c(t[0]), c(t[1]), c(t[2])}), hi = std::max({c(t[0]), c(t[1]), c(t[2])});
                    const float squeeze = hi - lo > 1 ? 1 / (hi - lo) : 1;
                    const float shift = std::floor(lo);
                    for (SDL_Vertex& q : t)
                        c(q) = std::clamp(squeeze < 1 ? (c(q) - lo) * squeeze : c(q) - shift, 0.0f, 1.0f);
                }
                triangles[page].insert(triangles[page].end(), t, t + 3);
                count++;
            }
            drawn.push_back(b);
        }
        for (SDL_Texture* t : pages)
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    }
    ~sdl_scene()
    {
        for (SDL_Texture* t : pages)
            SDL_DestroyTexture(t);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (surface)
            SDL_FreeSurface(surface);
    }
    void draw()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (size_t p = 0; p < pages.size(); p++)
            if (!triangles[p].empty())
                SDL_RenderGeometry(renderer, pages[p], triangles[p].data(), int(triangles[p].size()), nullptr, 0);
        SDL_RenderFlush(renderer);
    }
};

// SDL's software renderer drawing the scene's triangles, beside this
// rasterizer drawing the whole scene at the game's size.
void BM_sdl_peer(benchmark::State& state)
{
    setup(1);
    const std::vector<bytes> packets = scene_packets();
    const frame f = place(packets);
    sdl_scene sdl(packets);
    if (!sdl.renderer) {
        state.SkipWithError("no SDL software renderer");
        return;
    }
    gpu_set_threads(1);
    const double one = baseline_ns([&] { draw_batch(f); });
    gpu_set_threads(4);
    const double four = baseline_ns([&] { draw_batch(f); });
    gpu_set_threads(0);
    const double chosen = baseline_ns([&] { draw_batch(f); });
    // The packets SDL draws, after the scene's in guest memory; the workers
    // share the rows by what they took in earlier frames, so a few frames
    // go first.
    const frame same = place(sdl.drawn, f.end);
    for (int i = 0; i < 20; i++)
        draw_batch(same);
    const double same_ns = baseline_ns([&] { draw_batch(same); });
    const double t = run(state, [&] { sdl.draw(); });
    state.counters["triangles"] = double(sdl.count);
    state.counters["x_same_triangles"] = t / same_ns;
    state.counters["x_native_scene"] = t / chosen;
    state.counters["x_native_scene_1"] = t / one;
    state.counters["x_native_scene_4"] = t / four;
}

} // namespace

BENCHMARK_CAPTURE(BM_fill, standard, kernel_case{0x1, 0, 0, 0, false})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_fill, standard_keyed, kernel_case{0x9, 0, 0, 0, false})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_fill, low_detail, kernel_case{0x1, 0, 0, 1, false})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_fill, fog_fill, kernel_case{0x1, 1, 1, 0, false})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_fill, overlay_mark, kernel_case{0x3, 0, 0, 0, false})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_fill, overlay_fill, kernel_case{0x41, 0, 0, 0, true})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scene)
    ->Args({1, 0})->Args({1, 1})->Args({1, 2})->Args({1, 4})
    ->Args({2, 4})->Args({3, 4})
    ->Args({4, 0})->Args({4, 1})->Args({4, 2})->Args({4, 4})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_compose)->Args({2, 4})->Args({3, 4})->Args({4, 1})->Args({4, 4})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sdl_peer)->Unit(benchmark::kMicrosecond);
} // namespace texture_bench
