// A picture button's drawing: one 80 x 30 picture of 256 colours drawn from
// its bitmap resource through the game's StretchDIBits import into a
// control's picture, beside a memcpy of the same 32-bit pixels.
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "kit/pe_resources.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace widgets_bench {
namespace {

constexpr int32_t W = 80, H = 30;
constexpr uint32_t SLOT = 0x2000000, RECT = 0x2000100;
constexpr uint32_t BITMAP_LOAD = 0x4aa098, DIB_STRETCH = 0x4aa2d8;

// An 8-bit DIB: its header, 256 colours and rows of every index.
std::vector<uint8_t> dib()
{
    const uint32_t stride = (W + 3) & ~3u;
    std::vector<uint8_t> b(40 + 1024 + stride * H, 0);
    const uint32_t header[5] = {40, uint32_t(W), uint32_t(H), 0x00080001, 0};
    memcpy(b.data(), header, sizeof header);
    for (uint32_t i = 0; i < 256; i++) {
        const uint32_t quad = i * 0x010101u ^ 0x00400080u;
        memcpy(&b[40 + 4 * i], &quad, 4);
    }
    for (uint32_t y = 0; y < uint32_t(H); y++)
        for (uint32_t x = 0; x < uint32_t(W); x++)
            b[40 + 1024 + y * stride + x] = uint8_t(x * 3 + y);
    return b;
}

struct button : kit::guest_process {
    void TestBody() override {}
    uint32_t dc = 0;
    gdi_canvas canvas{};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(W) * H);
    button()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        mkgame::pe_builder pe = en_test::widget_image();
        kit::pe_resources r;
        r.add(2, 201, 1033, dib());
        r.add_to(pe, 0x4f0000);
        start_program(pe);
        bind_all();
        const uint32_t load[3] = {SLOT, 0, 201};
        rt_call(BITMAP_LOAD, load, 3);
        const uint32_t rect[4] = {0, 0, uint32_t(W), uint32_t(H)};
        for (uint32_t i = 0; i < 4; i++)
            g_wr32(RECT + 4 * i, rect[i]);
        canvas = {pixels.data(), W, H};
        dc = gdi_dc_for(&canvas, 0, 0);
    }
    ~button() override { gdi_dc_free(dc); }
};

void BM_PictureButtonDraw(benchmark::State& state)
{
    button b;
    const uint32_t words[4] = {SLOT, b.dc, RECT, RECT};
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(DIB_STRETCH, words, 4));
    state.counters["pixels"] = benchmark::Counter(double(W * H), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PictureButtonDraw);

// The baseline: copying the picture's 32-bit pixels once.
void BM_CopyPicture(benchmark::State& state)
{
    std::vector<uint32_t> a(size_t(W) * H, 0x12345678), b(size_t(W) * H);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_CopyPicture);

} // namespace
} // namespace widgets_bench
