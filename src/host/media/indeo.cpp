/*
 * Decodes Indeo video frames with libavcodec and turns the planes into 32-bit pixels by table
 * lookup. A decoder is opened for one code and size, takes one frame at a time, and hands out
 * pointers into its own last picture, which the conversion reads before the next picture replaces
 * it. The logging switch is shared by all decoders and set again at each open.
 */
#include "host/media/indeo.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// libavutil has one log callback for the whole process, which may run on another thread than the
// open that sets this. No other data hangs on the flag, so relaxed order is enough.
std::atomic<bool> log_on;

// Sums shifted right by 8 lie in -277..534.
constexpr int32_t CLAMP_ZERO = 384, CLAMP_SPAN = 1024;

// The codec of a four-character code, letters in any case, or 0.
int32_t codec_of(uint32_t fourcc)
{
    // The first letter is in the lowest byte: 0x31345649 reads as IV41.
    char c[4];
    for (int i = 0; i < 4; i++)
        c[i] = char(toupper(int((fourcc >> (8 * i)) & 0xFF)));
    if (c[0] != 'I' || c[1] != 'V')
        return 0;
    if (c[2] == '3' && (c[3] == '1' || c[3] == '2'))
        return INDEO_3;
    if (c[2] == '4' && c[3] == '1')
        return INDEO_4;
    return 0;
}

// The terms of the conversion by sample value, and a clamp to 0..255 of a
// shifted sum: a lookup costs less than a branch on pictures full of detail.
template <typename F> constexpr std::array<int32_t, 256> by_sample(F term)
{
    std::array<int32_t, 256> t{};
    for (int32_t i = 0; i < 256; i++)
        t[size_t(i)] = term(i);
    return t;
}

// Fixed point with 8 fraction bits. Luma 16 gives 298 * 16 - 4768 = 0, which is black. The 128 in
// R_V, G_V and B_U rounds the later shift; each colour sum must contain it once, so G_U has none.
constexpr auto K = by_sample([](int32_t y) { return 298 * y - 4768; });
constexpr auto R_V = by_sample([](int32_t v) { return 409 * (v - 128) + 128; });
constexpr auto G_U = by_sample([](int32_t u) { return -100 * (u - 128); });
constexpr auto G_V = by_sample([](int32_t v) { return -208 * (v - 128) + 128; });
constexpr auto B_U = by_sample([](int32_t u) { return 516 * (u - 128) + 128; });

// Entry i holds the clamped value of i - CLAMP_ZERO, so the table covers -384..639 and leaves room
// around the sums that can occur.
constexpr std::array<uint8_t, CLAMP_SPAN> CLAMP = [] {
    std::array<uint8_t, CLAMP_SPAN> t{};
    for (int32_t i = 0; i < CLAMP_SPAN; i++) {
        int32_t v = i - CLAMP_ZERO;
        t[size_t(i)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return t;
}();

} // namespace

void indeo_log(void*, int level, const char* format, va_list args)
{
    if (!log_on.load(std::memory_order_relaxed) || level > AV_LOG_DEBUG)
        return;
    char line[1024];
    vsnprintf(line, sizeof line, format, args);
    fprintf(stderr, "indeo: %s", line);
}

int indeo_supported(uint32_t fourcc)
{
    return codec_of(fourcc) != 0;
}

indeo_decoder* indeo_open(uint32_t fourcc, int32_t width, int32_t height)
{
    int32_t codec = codec_of(fourcc);
    if (!codec || width <= 0 || height <= 0)
        return nullptr;
    // Read at every open rather than once, so a test can switch it.
    const char* env = getenv("INDEO_LOG");
    log_on.store(env && env[0] && env[0] != '0', std::memory_order_relaxed);
    av_log_set_callback(indeo_log);

    const AVCodec* c = avcodec_find_decoder(codec == INDEO_3 ? AV_CODEC_ID_INDEO3 : AV_CODEC_ID_INDEO4);
    // Zeroed, so indeo_close can clean up a decoder of which only some parts were allocated.
    indeo_decoder* d = static_cast<indeo_decoder*>(calloc(1, sizeof(indeo_decoder)));
    if (!c || !d) {
        free(d);
        return nullptr;
    }
    d->width = width;
    d->height = height;
    d->codec = codec;
    d->context = avcodec_alloc_context3(c);
    d->frame = av_frame_alloc();
    d->incoming = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (d->context) {
        d->context->width = width;
        d->context->height = height;
        d->context->codec_tag = fourcc;
        // More threads could hold pictures back for some frames, while indeo_decode expects the
        // picture of a packet right after sending it.
        d->context->thread_count = 1;
    }
    if (!d->context || !d->frame || !d->incoming || !d->packet || avcodec_open2(d->context, c, nullptr) < 0) {
        indeo_close(d);
        return nullptr;
    }
    return d;
}

void indeo_close(indeo_decoder* d)
{
    if (!d)
        return;
    avcodec_free_context(&d->context);
    av_frame_free(&d->frame);
    av_frame_free(&d->incoming);
    av_packet_free(&d->packet);
    free(d);
}

int indeo_decode(indeo_decoder* d, const uint8_t* data, int32_t size, indeo_picture* picture)
{
    if (!d || !data || size <= 0)
        return 0;
    // Not reference-counted: the decoder copies what it keeps.
    d->packet->data = const_cast<uint8_t*>(data);
    d->packet->size = size;
    int r = avcodec_send_packet(d->context, d->packet);
    // The packet must not keep pointing at the caller's data after this call.
    d->packet->data = nullptr;
    d->packet->size = 0;
    if (r < 0)
        return r;
    // Received aside, so a frame without a picture leaves the last one whole.
    r = avcodec_receive_frame(d->context, d->incoming);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
        return 0;
    if (r < 0)
        return r;
    if (!d->incoming->data[0] || !d->incoming->data[1] || !d->incoming->data[2]) {
        av_frame_unref(d->incoming);
        return 0;
    }
    // av_frame_move_ref overwrites its target without releasing it, so the old picture must be let
    // go first. Plane pointers given out earlier end here.
    av_frame_unref(d->frame);
    av_frame_move_ref(d->frame, d->incoming);
    const AVFrame* f = d->frame;
    if (picture) {
        for (int i = 0; i < 3; i++) {
            picture->planes[i] = f->data[i];
            picture->pitches[i] = f->linesize[i];
        }
        // A frame may announce a size of its own; the caller's buffer has the
        // size the decoder was opened with.
        picture->width = f->width < d->width ? f->width : d->width;
        picture->height = f->height < d->height ? f->height : d->height;
    }
    return 1;
}

int32_t indeo_to_xrgb(const indeo_picture* p, uint32_t* out, int32_t pitch)
{
    // Points into the middle of the table, so negative sums down to -384 are valid indexes.
    const uint8_t* clamp = CLAMP.data() + CLAMP_ZERO;
    for (int32_t y = 0; y < p->height; y++) {
        const uint8_t* ys = p->planes[0] + int64_t(y) * p->pitches[0];
        // One U and one V sample serve a block of 4 x 4 pixels: the pixel at x 5, y 9 takes column
        // 1 of row 2.
        const uint8_t* us = p->planes[1] + int64_t(y / 4) * p->pitches[1];
        const uint8_t* vs = p->planes[2] + int64_t(y / 4) * p->pitches[2];
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + int64_t(y) * pitch);
        for (int32_t x = 0; x < p->width; x += 4) {
            const uint8_t u = us[x / 4], v = vs[x / 4];
            const int32_t r = R_V[v], g = G_U[u] + G_V[v], b = B_U[u];
            // The last block may be narrower: at width 322 the one at 320 has 2 pixels.
            const int32_t n = p->width - x < 4 ? p->width - x : 4;
            for (int32_t i = 0; i < n; i++) {
                // For Y, U and V all 128, k is 298 * 128 - 4768 = 33376; with the rounding 128 and
                // the shift each colour is 130, so the pixel is 0xFF828282.
                const int32_t k = K[ys[x + i]];
                row[x + i] = 0xFF000000u | uint32_t(clamp[(k + r) >> 8]) << 16 | uint32_t(clamp[(k + g) >> 8]) << 8 |
                             clamp[(k + b) >> 8];
            }
        }
    }
    return p->width;
}
