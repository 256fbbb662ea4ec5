// The audio callback with 32 playing effect buffers and the CD stream: its
// cost per second of audio ("realtime" is seconds of audio mixed per second).
#include "host/media/cd_audio.h"
#include "host/media/cd_image.h"
#include "host/dx/dx_mem.h"
#include "host/runtime/guest_mem.h"
#include "host/media/snd_mix.h"
#include "kit/disc.h"
#include "kit/env.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace mix_bench {
namespace {

constexpr int FRAMES = 1024; // what SDL asks for

// Once per process: the buffers, and a CD image of 20 s of raw sectors.
void mix_setup(kit::temp_dir& dir)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    rt_mem_reserve();
    for (int i = 0; i < 32; i++) {
        snd_buffer* b = new snd_buffer{};
        bool wide = i % 2;
        b->channels = wide ? 2 : 1;
        b->bits = wide ? 16 : 8;
        b->align = b->channels * b->bits / 8;
        b->rate = wide ? 44100 : 22050;
        b->freq = i % 3 == 0 ? 0 : 11025 + 1000 * uint32_t(i);
        b->volume = -100 * i;
        b->pan = (i - 16) * 300;
        b->playing = 1;
        b->looping = 1;
        uint32_t len = 44100 * uint32_t(b->align) / 2;
        b->store = new snd_store{dx_mem_alloc(len), len, 1};
        for (uint32_t k = 0; k < len; k++)
            g_wr8(b->store->addr + k, uint8_t(k * 37 + i));
        snd_slots[i] = b;
    }
    dir.write("disc.bin", kit::disc_pattern(75 * 20));
    std::string cue = dir.write("disc.cue", "FILE disc.bin BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    setenv("KX5_CDIMAGE", cue.c_str(), 1);
    cd_image* image = cd_audio_init(nullptr);
    SDL_PauseAudioDevice(snd_audio_device(), 1);
    if (image)
        cd_audio_play(0, uint32_t(cd_image_end_lba(image)));
}

void BM_mix(benchmark::State& state)
{
    // Kept for the run and removed at its end.
    static kit::test_env env;
    static kit::temp_dir dir;
    static const bool set_up = (mix_setup(dir), true);
    (void)env;
    (void)set_up;
    if (!state.range(0))
        cd_audio_stop();
    else if (!cd_audio_end()) {
        state.SkipWithError("no CD stream (no audio device?)");
        return;
    }
    static int16_t out[FRAMES * 2];
    for (auto _ : state) {
        if (state.range(0) && cd_audio_state() != CD_PLAYING)
            cd_audio_play(0, cd_audio_end());
        snd_mix(nullptr, reinterpret_cast<uint8_t*>(out), FRAMES * 4);
        benchmark::DoNotOptimize(out);
    }
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * FRAMES / 44100.0, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(int64_t(state.iterations()) * FRAMES);
}

} // namespace

BENCHMARK(BM_mix)->Arg(0)->Arg(1)->ArgName("cd");
} // namespace mix_bench
