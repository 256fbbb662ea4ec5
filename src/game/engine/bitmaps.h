// The device-independent bitmaps of the game's bitmap resources: the
// BITMAPINFOHEADER, its colour table and the pixel rows behind it, checked
// against the resource's size before anything reads them.
#pragma once
#include <cstddef>
#include <cstdint>

// BITMAPINFOHEADER.
constexpr uint32_t BIH_SIZE = 0, BIH_WIDTH = 4, BIH_HEIGHT = 8, BIH_BIT_COUNT = 14, BIH_COMPRESSION = 16,
                   BIH_CLR_USED = 32, BIH_BYTES = 40;

struct en_dib_layout {
    uint32_t colours; // entries of the colour table
    uint32_t bits;    // offset of the pixel rows: the header's size and the table
};

// The colour count as the engine takes it: biClrUsed when set, else the
// table of a 1-, 4- or 8-bit picture, else none.
uint32_t en_dib_colours(uint32_t clr_used, uint32_t bit_count);

// False for a resource the engine refuses: shorter than its header, table or
// rows, a header under 40 bytes, no width or height, a bit count other than
// 1, 4, 8, 16, 24 or 32, compressed rows, or more than 256 colours.
bool en_dib_check(const uint8_t* data, size_t size, en_dib_layout* out);
