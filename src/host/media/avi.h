// The AVI reader of the movie device: the video and sound formats from the
// header lists, and tables of the video frames and sound chunks built by
// scanning the movi list (the idx1 index is not used).
#pragma once
#include <cstdint>
#include <cstdio>

// What avi_info answers about an open movie file.
struct avi_movie_info {
    uint32_t us_per_frame;
    int32_t frames;
    uint32_t fourcc; // the video compression as its four bytes stored
    int32_t width;
    int32_t height;
    int32_t has_sound;
    int32_t rate;
    int32_t channels;
    int32_t bits;
    uint32_t sound_bytes;
};

// Where one chunk's data lies in the file.
struct avi_chunk {
    uint32_t offset;
    uint32_t size;
};

struct avi_chunk_table {
    avi_chunk* rows;
    int32_t count;
    int32_t capacity;
};

struct avi_file {
    FILE* file;
    avi_movie_info info;
    int32_t video_stream; // -1: none
    int32_t sound_stream;
    avi_chunk_table frames;
    avi_chunk_table sound;
    uint8_t* buffer; // the last frame read and its zero padding
    uint64_t buffer_capacity;
};

// The bytes of zeros behind every frame read: the decoder may read past the
// end of its input.
extern const uint32_t AVI_FRAME_PADDING;

// The open file, or null with the reason in *error (when error is given).
avi_file* avi_open(const char* path, const char** error);
// Closes and frees; null is ignored.
void avi_close(avi_file* avi);
const avi_movie_info* avi_info(const avi_file* avi);
// The size of frame n with its data (followed by AVI_FRAME_PADDING zero
// bytes) in *data; 0 for an empty chunk (a repeated frame); 0xFFFFFFFF for a
// frame outside the table, a failed read or no memory.
uint32_t avi_read_frame(avi_file* avi, int32_t n, const uint8_t** data);
// Copies the sound chunks in order into buffer until it is full or the chunks
// end; the bytes copied. A failed read ends the copy early.
uint32_t avi_read_audio(avi_file* avi, uint8_t* buffer, uint32_t length);
