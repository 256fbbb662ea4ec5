// The dialog overlay's costs with a set-up screen of 24 controls open: the
// repaint pass while nothing changes, and a repaint and composition of every
// picture, beside a copy of one display-sized overlay.
#include "host/win32/user32/dlg_overlay.h"
#include "host/win32/user32/win32_dialog.h"
#include "kit/dialogs.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace dialogs_bench {
namespace {

struct screen : dlgkit::Dialogs {
    void TestBody() override {}
    screen()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SetUp();
        const char* classes[] = {"Button", "Static", "Edit", "ListBox", "ComboBox", "msctls_trackbar32"};
        for (int i = 0; i < 24; i++)
            control(classes[i % 6], 0, 10 + (i % 4) * 150, 10 + (i / 4) * 70, 140, 60, uint32_t(i + 1),
                    "Control " + std::to_string(i));
        repaint();
    }
    ~screen() override { TearDown(); }
};

void BM_IdleRepaintPass(benchmark::State& state)
{
    screen s;
    for (auto _ : state) {
        dlg_overlay_changed = 1; // past the 15 ms gate; every signature is unchanged
        w32dlg_tick();
    }
}
BENCHMARK(BM_IdleRepaintPass);

void BM_RepaintAndComposeAll(benchmark::State& state)
{
    screen s;
    for (auto _ : state) {
        for (int i = 0; i < dlg_nwins; i++)
            dlg_wins[i]->dirty = 1;
        dlg_overlay_changed = 1;
        w32dlg_tick();
        benchmark::DoNotOptimize(w32dlg_overlay(0));
    }
}
BENCHMARK(BM_RepaintAndComposeAll);

// The baseline: copying one 640 x 480 overlay.
void BM_CopyOverlay(benchmark::State& state)
{
    std::vector<uint32_t> a(640 * 480, 0x12345678), b(640 * 480);
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_CopyOverlay);

} // namespace
} // namespace dialogs_bench
