// The Indeo decoder glue: libavcodec's Indeo 3 and Indeo 4 decoders opened by
// the movie's four-character code, fed one AVI frame at a time, and the
// decoded YUV 4:1:0 picture turned into 32-bit pixels for the presenter.
#pragma once
#include <cstdarg>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

constexpr int32_t INDEO_3 = 3, INDEO_4 = 4;

struct indeo_decoder {
    int32_t width;
    int32_t height;
    int32_t codec; // INDEO_3 or INDEO_4
    AVCodecContext* context;
    AVFrame* frame;    // the last picture, reused for every picture
    AVFrame* incoming; // what the decoder gives, moved to frame when it is a picture
    AVPacket* packet;  // points at the caller's data, never owns it
};

// The planes belong to the decoder and stay valid until its next decode that
// gives a picture, or its close.
struct indeo_picture {
    const uint8_t* planes[3]; // Y, U, V
    int32_t pitches[3];
    int32_t width;
    int32_t height;
};

// 1 for IV31, IV32 and IV41 in any letter case, else 0.
int indeo_supported(uint32_t fourcc);
// A decoder, or null for another code, a size not above 0 or a decoder that
// cannot start.
indeo_decoder* indeo_open(uint32_t fourcc, int32_t width, int32_t height);
// Null is ignored.
void indeo_close(indeo_decoder* decoder);
// 1 with *picture filled (when given) for a decoded picture, never larger
// than the size the decoder was opened with; 0 for no data, no decoder or no
// picture; the decoder's negative error for a frame it cannot decode. The
// data must be followed by AVI_FRAME_PADDING zero bytes.
int indeo_decode(indeo_decoder* decoder, const uint8_t* data, int32_t size, indeo_picture* picture);
// Writes the picture as 0xFFRRGGBB pixels, rows pitch bytes apart; returns
// its width.
int32_t indeo_to_xrgb(const indeo_picture* picture, uint32_t* out, int32_t pitch);
// libavcodec's log output: "indeo: " and the message on standard error when
// INDEO_LOG is set, not empty and not "0..."; nothing less important than
// debug messages (level 48).
void indeo_log(void* context, int level, const char* format, va_list args);
