// The Indeo glue over libavcodec: decoders by four-character code, frames
// decoded as ffmpeg decodes them, the conversion to 32-bit pixels, and where
// the decoders' log lines go.
#include "host/media/indeo.h"

#include "host/media/avi.h"
#include "kit/avi.h"
#include "kit/env.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <string>
#include <vector>

namespace indeo_test {
namespace {

// Packs four characters with the first in the lowest byte, so "IV32" becomes 0x32335649. The casts
// to uint8_t keep a character above 0x7F from sign-extending over the other bytes. The string must
// have four readable bytes.
uint32_t code(const char* s)
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// A frame with the zero padding the decoder may read.
std::vector<uint8_t> padded(std::vector<uint8_t> frame)
{
    frame.resize(frame.size() + AVI_FRAME_PADDING, 0);
    return frame;
}

// Passes the frame's own size, not the padded one, so the zeros are never counted as frame data.
// The padded copy dies on return, yet callers read the picture afterwards, so its planes must not
// point into that copy.
int decode(indeo_decoder* d, const std::vector<uint8_t>& frame, indeo_picture* p)
{
    std::vector<uint8_t> data = padded(frame);
    return indeo_decode(d, data.data(), int32_t(frame.size()), p);
}

TEST(Indeo, DecodersOpenByTheirFourCharacterCodes)
{
    struct row {
        const char* fourcc;
        int32_t codec;
        AVCodecID id;
    };
    // A codec of 0 marks a code that must be refused. The lower and mixed case rows show that the
    // letters' case does not matter, while IV33 and IV50 show that a similar-looking code is not
    // enough.
    const row rows[] = {
        {"IV31", INDEO_3, AV_CODEC_ID_INDEO3}, {"IV32", INDEO_3, AV_CODEC_ID_INDEO3},
        {"iv32", INDEO_3, AV_CODEC_ID_INDEO3}, {"iv41", INDEO_4, AV_CODEC_ID_INDEO4},
        {"Iv41", INDEO_4, AV_CODEC_ID_INDEO4}, {"IV50", 0, AV_CODEC_ID_NONE},
        {"IV33", 0, AV_CODEC_ID_NONE},         {"MJPG", 0, AV_CODEC_ID_NONE},
        {"\0\0\0\0", 0, AV_CODEC_ID_NONE},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.fourcc);
        EXPECT_EQ(indeo_supported(code(r.fourcc)), r.codec != 0);
        indeo_decoder* d = indeo_open(code(r.fourcc), 64, 48);
        ASSERT_EQ(d != nullptr, r.codec != 0);
        // For a refused code the null was already the expected answer, so there is nothing to
        // inspect or close.
        if (!d)
            continue;
        EXPECT_EQ(d->codec, r.codec);
        EXPECT_EQ(d->context->codec_id, r.id);
        EXPECT_EQ(d->width, 64);
        EXPECT_EQ(d->height, 48);
        indeo_close(d);
    }
    // A supported code is still refused when a dimension is zero or negative.
    EXPECT_EQ(indeo_open(code("IV32"), 0, 48), nullptr);
    EXPECT_EQ(indeo_open(code("IV41"), 64, -1), nullptr);
    indeo_close(nullptr);
}

TEST(Indeo, PlanesBecomePixelsByTheFormula)
{
    struct row {
        uint8_t y, u, v;
        uint32_t pixel;
    };
    // Luma runs from 16 for black to 235 for white, so a grey of 128 becomes (128 - 16) * 255 /
    // 219 = 130, which is 0x82. The 01 in the green row pins the rounding exactly.
    const row rows[] = {
        {16, 128, 128, 0xFF000000}, {235, 128, 128, 0xFFFFFFFF}, {81, 90, 240, 0xFFFF0000},
        {145, 54, 34, 0xFF00FF01},  {41, 240, 110, 0xFF0000FF},  {128, 128, 128, 0xFF828282},
        // The extremes, where every sum is clamped at one end or the other.
        {255, 255, 255, 0xFFFF7DFF}, {0, 0, 0, 0xFF008700},      {255, 0, 0, 0xFF4AFF14},
        {0, 255, 255, 0xFFB800ED},
    };
    for (const row& r : rows) {
        uint8_t y = r.y, u = r.u, v = r.v;
        // A 1 x 1 picture still has one sample in each chroma plane, so three single bytes with
        // pitches of 1 describe it completely.
        indeo_picture p = {{&y, &u, &v}, {1, 1, 1}, 1, 1};
        uint32_t out = 0;
        EXPECT_EQ(indeo_to_xrgb(&p, &out, 4), 1);
        EXPECT_EQ(out, r.pixel) << int(r.y) << " " << int(r.u) << " " << int(r.v);
    }

    // One chroma sample covers 4 x 4 pixels; output rows are the pitch apart.
    const int W = 6, H = 5, PITCH = 8; // pixels per output row
    // The 6 x 5 picture is no multiple of 4 either way, so its chroma planes round up to 2 x 2.
    // The one differing sample, us[1][1], covers just the pixels at x 4 and 5 of row 4.
    std::vector<uint8_t> luma(W * H, 235);
    uint8_t us[2][2] = {{128, 128}, {128, 255}}, vs[2][2] = {{128, 128}, {128, 128}};
    indeo_picture p = {{luma.data(), &us[0][0], &vs[0][0]}, {W, 2, 2}, W, H};
    // Columns 6 and 7 lie between the picture's width and the pitch. The filler shows whether a
    // row is written past its width.
    std::vector<uint32_t> out(PITCH * H, 0x12345678);
    // The output pitch is in bytes, 8 * 4 = 32, while the returned value is the width in pixels.
    EXPECT_EQ(indeo_to_xrgb(&p, out.data(), PITCH * 4), W);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < PITCH; x++) {
            // Raising U to 255 on white leaves red alone and blue already clamped at 255, so just
            // green falls, to 0xCD.
            uint32_t want = x >= W ? 0x12345678 : x >= 4 && y >= 4 ? 0xFFFFCDFF : 0xFFFFFFFF;
            EXPECT_EQ(out[size_t(y * PITCH + x)], want) << x << "," << y;
        }
}

TEST(Indeo, AKeyFrameDecodesAsFfmpegDecodesIt)
{
    kit::temp_dir dir;
    const int W = 64, H = 48;
    std::vector<uint8_t> frame = mkgame::indeo3_frame(W, H, 7);
    mkgame::avi_def def;
    def.width = W;
    def.height = H;
    def.chunks = {{"00dc", frame}};
    std::string path = dir.write("iv32.avi", mkgame::avi_bytes(def));
    std::string out = dir.file("yuv");
    // The ffmpeg program must be on the path. Its messages are dropped, so a failure shows up as a
    // nonzero exit status.
    ASSERT_EQ(system(("ffmpeg -v error -y -i '" + path + "' -f rawvideo -pix_fmt yuv410p '" + out + "' >/dev/null 2>&1")
                         .c_str()),
              0);
    std::string want = kit::read_file(out);
    // Raw yuv410p is three planes packed without padding: 64 * 48 + 2 * 16 * 12 = 3456 bytes.
    ASSERT_EQ(want.size(), size_t(W * H + 2 * (W / 4) * (H / 4)));

    indeo_decoder* d = indeo_open(code("IV32"), W, H);
    ASSERT_NE(d, nullptr);
    indeo_picture p{};
    ASSERT_EQ(decode(d, frame, &p), 1);
    ASSERT_EQ(p.width, W);
    ASSERT_EQ(p.height, H);
    std::string got;
    // Rows are copied one at a time because a pitch may be larger than the row's width. Planes 0,
    // 1 and 2 must come out in the order in which ffmpeg writes Y, U and V.
    for (int plane = 0; plane < 3; plane++) {
        int w = plane ? W / 4 : W, h = plane ? H / 4 : H;
        for (int y = 0; y < h; y++)
            got.append(reinterpret_cast<const char*>(p.planes[plane] + y * p.pitches[plane]), size_t(w));
    }
    EXPECT_EQ(got, want);
    EXPECT_NE(got.substr(0, W), std::string(W, got[0])); // a picture with detail, not a flat one
    indeo_close(d);
}

TEST(Indeo, BadFramesAreRefusedAndTheNextGoodOneDecodes)
{
    indeo_decoder* d = indeo_open(code("IV31"), 64, 48);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> good = mkgame::indeo3_frame(64, 48, 1);
    std::vector<uint8_t> data = padded(good);
    indeo_picture p{};
    // A null frame, an empty one and a null decoder all give 0, which means no picture. A damaged
    // frame gives a negative value instead, and 1 means a picture was stored.
    EXPECT_EQ(indeo_decode(d, nullptr, 100, &p), 0);
    EXPECT_EQ(indeo_decode(d, data.data(), 0, &p), 0);
    EXPECT_EQ(indeo_decode(nullptr, data.data(), int32_t(good.size()), &p), 0);
    std::vector<uint8_t> broken = good;
    broken[8] ^= 1; // the frame header's checksum
    testing::internal::CaptureStderr();
    EXPECT_LT(decode(d, broken, &p), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(decode(d, good, &p), 1);

    // A sync frame (16 bytes of picture data) gives no picture and leaves the
    // last one as it was.
    std::vector<uint32_t> before(64 * 48), after(64 * 48);
    // The same p is converted again after the sync frame, so the planes it points at must survive
    // that decode unchanged.
    indeo_to_xrgb(&p, before.data(), 64 * 4);
    std::vector<uint8_t> sync = good;
    // The size is kept in bits, little-endian in bytes 20 to 23, so 16 * 8 = 128 fits in the first
    // byte and the other three are cleared.
    sync[20] = 16 * 8, sync[21] = sync[22] = sync[23] = 0;
    indeo_picture none{};
    EXPECT_EQ(decode(d, sync, &none), 0);
    EXPECT_EQ(none.planes[0], nullptr);
    indeo_to_xrgb(&p, after.data(), 64 * 4);
    EXPECT_EQ(after, before);

    // A frame that announces a larger picture is cut to the decoder's size.
    EXPECT_EQ(decode(d, mkgame::indeo3_frame(128, 96, 2), &p), 1);
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 48);
    indeo_close(d);
}

TEST(Indeo, DecoderLogLinesGoWhereIndeoLogSays)
{
    kit::test_env env;
    std::vector<uint8_t> broken = mkgame::indeo3_frame(64, 48, 1);
    broken[8] ^= 1;
    struct row {
        const char* value; // null: unset
        bool printed;
    };
    // Unset, empty and "0" keep the decoder quiet. "yes" prints just as "1" does, so the value is
    // not read as a number.
    const row rows[] = {{"1", true}, {nullptr, false}, {"", false}, {"0", false}, {"yes", true}};
    for (const row& r : rows) {
        if (r.value)
            env.set("INDEO_LOG", r.value);
        else
            env.unset("INDEO_LOG");
        // A new decoder is opened after the variable changes, so the test holds whether the
        // setting is read on opening or on decoding.
        indeo_decoder* d = indeo_open(code("IV32"), 64, 48);
        ASSERT_NE(d, nullptr);
        indeo_picture p{};
        testing::internal::CaptureStderr();
        EXPECT_LT(decode(d, broken, &p), 0);
        std::string log = testing::internal::GetCapturedStderr();
        // The prefix must stand at the very start of the captured text. A quiet row is held to
        // more below: nothing at all may be printed.
        EXPECT_EQ(log.find("indeo: ") == 0, r.printed) << (r.value ? r.value : "unset") << ": " << log;
        if (!r.printed) {
            EXPECT_EQ(log, "");
        }
        indeo_close(d);
    }
}

} // namespace
} // namespace indeo_test
