// AVI files of the game's movie format, written from a description: the
// synthetic game's opening movie, and the movie tests' files of what ffmpeg
// never writes (rec lists, palette changes, empty frames, Indeo video, sizes
// that lie).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkgame {

// One chunk of the movi list, in file order: "00dc" a frame of stream 0,
// "00pc" a palette change, "01wb" sound of stream 1.
struct avi_chunk_def {
    std::string id;
    std::vector<uint8_t> data;
};

// A file with a video stream 0 and, when sound_tag is not 0, a sound stream
// 1. Layout: RIFF "AVI ", LIST hdrl {avih, LIST strl {strh "vids", strf
// BITMAPINFOHEADER}, LIST strl {strh "auds", strf WAVEFORMATEX}}, LIST movi
// {the chunks, grouped by rec_every into LIST "rec " lists when not 0}, no
// index. riff_size replaces the RIFF size when not 0.
struct avi_def {
    uint32_t us_per_frame = 40000;
    std::string fourcc = "IV32";
    int32_t width = 64;
    int32_t height = 48; // negative: rows top-down
    uint16_t sound_tag = 0;
    uint16_t channels = 1;
    uint32_t rate = 11025;
    uint16_t bits = 8;
    std::vector<avi_chunk_def> chunks;
    int rec_every = 0;
    uint32_t riff_size = 0;
};
std::vector<uint8_t> avi_bytes(const avi_def& def);

// The same file with the chunks of its movi list grouped per_list at a time
// into LIST "rec " lists; everything else kept byte for byte (an idx1 index
// then points at the wrong places).
std::vector<uint8_t> avi_in_rec_lists(const std::vector<uint8_t>& avi, int per_list);

// An Indeo 3 key frame that libavcodec decodes to a picture full of detail:
// a 16-byte frame header {number, 0, checksum, size}, the 32-byte picture
// header {version 32, key-frame flag, size in bits, codebook 0, height,
// width, plane offsets}, 16 zero bytes, then the Y, V and U planes. Each
// plane is one intra cell of mode 0: no motion vectors, the tree codes 0xB0,
// the mode byte 0, then two codes below 195 for every 4-pixel line, drawn
// from seed. width and height: multiples of 16 from 16 x 16 to 640 x 480.
std::vector<uint8_t> indeo3_frame(int width, int height, uint32_t seed);

} // namespace mkgame
