// The front end's picture and Scene work: converting a full background
// picture and copying it to a surface beside a memcpy of the same bytes, and
// dispatching a frame's events through an action table beside the plain
// indirect calls of the commands it runs.
#include "game/shell/background.h"
#include "game/shell/scenes.h"
#include "host/runtime/guest_mem.h"
#include "mkgame/textures.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace scenes_bench {
namespace {

constexpr int W = 640, H = 480;
constexpr uint32_t SCENE = 0x1000000;

std::vector<uint8_t> picture()
{
    std::vector<uint16_t> p(size_t(W) * H);
    for (size_t k = 0; k < p.size(); k++)
        p[k] = uint16_t(k * 37);
    return mkgame::tim_image(p, W, H);
}

void BM_bg_convert(benchmark::State& state)
{
    std::vector<uint8_t> tim = picture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bg_tim_load(tim.data(), tim.size(), int(state.range(0))));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_bg_convert)->Arg(1)->Arg(0);

struct surface {
    std::vector<uint8_t> memory = std::vector<uint8_t>(size_t(W) * H * 2);
};

bool lock(bg_target* t)
{
    t->pixels = static_cast<surface*>(t->user)->memory.data();
    t->pitch = W * 2;
    t->bytes = uint64_t(W) * H * 2;
    return true;
}

uint32_t unlock(bg_target*)
{
    return 0;
}

void BM_bg_draw(benchmark::State& state)
{
    const std::vector<uint8_t> tim = picture();
    surface s;
    for (auto _ : state) {
        bg_target t{nullptr, 0, 0, W, H, lock, unlock, &s};
        benchmark::DoNotOptimize(bg_tim_draw(tim.data(), tim.size(), &t));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_bg_draw);

// The baseline of both: one memcpy of the picture's pixels.
void BM_bg_memcpy_baseline(benchmark::State& state)
{
    const std::vector<uint8_t> tim = picture();
    std::vector<uint8_t> out(size_t(W) * H * 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(out.data());
        memcpy(out.data(), tim.data() + 20, out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 2);
}
BENCHMARK(BM_bg_memcpy_baseline);

uint32_t runs;
void count_run(void*, uint32_t)
{
    runs++;
}

// A title-sized table (38 actions) and a busy frame's four events, each
// matching a few run-once actions.
void fill_scene()
{
    if (!rt_mem_reserved())
        rt_mem_reserve();
    g_fill(SCENE, 0, SCENE_BYTES);
    for (uint32_t k = 0; k < 38; k++)
        scene_add_action(SCENE, uint8_t(k % 8), k % 3 ? 0 : 0x2000, SA_RUN, 0x3000 + k);
}

void BM_scene_dispatch(benchmark::State& state)
{
    fill_scene();
    for (auto _ : state) {
        for (uint8_t code : {0, 3, 4, 5})
            scene_post_event(SCENE, code, 0x2000);
        benchmark::DoNotOptimize(scene_dispatch_events(SCENE, count_run, nullptr));
    }
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_scene_dispatch);

// The baseline: the same number of commands run by a plain indirect call.
void BM_scene_dispatch_baseline(benchmark::State& state)
{
    scene_run_fn fn = count_run;
    for (auto _ : state) {
        for (int k = 0; k < 20; k++) {
            benchmark::DoNotOptimize(fn);
            fn(nullptr, uint32_t(k));
        }
    }
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_scene_dispatch_baseline);

} // namespace
} // namespace scenes_bench
