/*
 * Finds the blocks of a TIM image and swaps red and blue in its 16-bit pixels.
 */
#include "game/engine/tim.h"

#include <cstring>

namespace {

tim_block block_at(const uint8_t* p)
{
    tim_block b;
    memcpy(&b, p, sizeof b);
    return b;
}

} // namespace

uint64_t tim_parse_headers(const uint8_t* image, uint64_t length, tim_block* clut, tim_block* pixels)
{
    *clut = {};
    *pixels = {};
    if (length < TIM_BLOCKS + TIM_BLOCK_HEAD)
        return 0;
    uint64_t at = TIM_BLOCKS;
    if (image[TIM_FLAGS] & TIM_HAS_CLUT) {
        *clut = block_at(image + at);
        // The image block's head must still fit: a 524-byte colour-table block puts it at 532 and
        // needs 544 bytes.
        if (length < uint64_t(clut->length) + TIM_BLOCKS + TIM_BLOCK_HEAD) {
            *clut = {};
            return 0;
        }
        at += clut->length;
    }
    *pixels = block_at(image + at);
    return at + pixels->length;
}

void tim_convert_pixels(uint8_t* pixels, uint64_t count, int to565)
{
    // Pure red 0x001f becomes 0xf800 in RGB565 and 0x7c00 in RGB555.
    for (uint64_t k = 0; k < count; k++) {
        uint16_t c;
        memcpy(&c, pixels + 2 * k, 2);
        if (to565)
            c = uint16_t(((c >> 10) & 0x1f) | ((c & 0x3e0) << 1) | (c << 11));
        else
            c = uint16_t(((c << 10) & 0x7c00) | (c & 0x83e0) | ((c >> 10) & 0x1f));
        memcpy(pixels + 2 * k, &c, 2);
    }
}
