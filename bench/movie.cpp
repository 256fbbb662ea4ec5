// One 320 x 240 movie frame: decoded by libavcodec's Indeo 3 decoder and
// converted into the movie picture, beside the conversion alone and a plain
// copy of the picture's bytes.
#include "host/media/avi.h"
#include "host/media/indeo.h"
#include "kit/avi.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace movie_bench {
namespace {

constexpr int W = 320, H = 240;
// Four bytes for each pixel: 320 * 240 * 4 = 307200.
constexpr int64_t PICTURE_BYTES = int64_t(W) * H * 4;

struct movie_frame {
    std::vector<uint8_t> data; // the frame and the decoder's padding
    int32_t size;
    indeo_decoder* decoder;
    std::vector<uint32_t> picture = std::vector<uint32_t>(size_t(W) * H);

    movie_frame()
    {
        data = mkgame::indeo3_frame(W, H, 1);
        // Taken before the padding is added, so the decoder is told the length of the frame alone.
        size = int32_t(data.size());
        // libavcodec may read a little past the end of its input, so zeroed bytes must follow the
        // frame.
        data.resize(data.size() + AVI_FRAME_PADDING, 0);
        // The first letter goes in the lowest byte, which makes the code 0x32335649.
        decoder = indeo_open('I' | 'V' << 8 | '3' << 16 | '2' << 24, W, H);
    }
};

movie_frame& frame()
{
    // Built on the first call, then shared by the decoding and converting benchmarks; it is never
    // deleted, so its buffers and decoder last until the process ends.
    static movie_frame* f = new movie_frame;
    return *f;
}

void BM_movie_decode_convert(benchmark::State& state)
{
    movie_frame& f = frame();
    indeo_picture p{};
    for (auto _ : state) {
        if (indeo_decode(f.decoder, f.data.data(), f.size, &p) != 1) {
            state.SkipWithError("the frame did not decode");
            return;
        }
        indeo_to_xrgb(&p, f.picture.data(), W * 4);
        benchmark::DoNotOptimize(f.picture.data());
    }
    // Counts picture bytes, not compressed ones, so the rate compares directly with the other two
    // benchmarks.
    state.SetBytesProcessed(int64_t(state.iterations()) * PICTURE_BYTES);
    state.counters["frame_bytes"] = double(f.size);
}

void BM_movie_convert(benchmark::State& state)
{
    movie_frame& f = frame();
    indeo_picture p{};
    // Decoded once, outside the timing; the loop converts this same picture again and again.
    if (indeo_decode(f.decoder, f.data.data(), f.size, &p) != 1) {
        state.SkipWithError("the frame did not decode");
        return;
    }
    for (auto _ : state) {
        indeo_to_xrgb(&p, f.picture.data(), W * 4);
        benchmark::DoNotOptimize(f.picture.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PICTURE_BYTES);
}

// The baseline: the picture's bytes copied once.
void BM_movie_copy(benchmark::State& state)
{
    std::vector<uint32_t> from(size_t(W) * H, 0xFF123456), to(size_t(W) * H);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), size_t(PICTURE_BYTES));
        // Lets the buffer's address escape first, so that the clobber after it makes the compiler
        // keep the copy.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * PICTURE_BYTES);
}

} // namespace

BENCHMARK(BM_movie_decode_convert);
BENCHMARK(BM_movie_convert);
BENCHMARK(BM_movie_copy);
} // namespace movie_bench
