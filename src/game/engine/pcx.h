// PCX pictures as the engine reads them: the 128-byte header and the
// run-length scan lines, each plane's byte cut to its top five bits and
// shifted into place in a 16-bit pixel.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t PCX_HEADER = 128;
constexpr uint32_t PCX_XMIN = 4, PCX_YMIN = 6, PCX_XMAX = 8, PCX_YMAX = 10, PCX_PLANES = 65,
                   PCX_BYTES_PER_LINE = 66;

struct pcx_info {
    int32_t width, height; // from the corners; may be zero or negative in a bad file
    uint32_t planes, bytes_per_line;
};

// The header's fields; false when the file is shorter than the header.
bool pcx_read_header(const uint8_t* file, uint64_t size, pcx_info* out);

// Decodes the scan lines after the header. Each finished row (and a row left
// unfinished at the end of the file) is handed to emit with its width pixels,
// the planes ORed together; a row whose line's bytes cannot reach its width
// is handed on as far as they can (the pixels past that stay 0). Nothing is
// decoded without a plane, a byte per line or a positive size; decoding stops
// at the end of the file. The number of rows handed out.
using pcx_row_sink = void (*)(void* user, uint32_t row, const uint16_t* pixels, uint32_t width);
uint32_t pcx_decode(const uint8_t* file, uint64_t size, const pcx_info& info, const std::vector<int32_t>& shifts,
                    pcx_row_sink emit, void* user);
