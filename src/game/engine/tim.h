// TIM images: a header, an optional colour-table block and an image block of
// 16-bit pixels in 15-bit colour with red in the low bits.
#pragma once
#include <cstdint>

constexpr uint32_t TIM_FLAGS = 4; // bit 3 of this byte: a colour-table block follows
constexpr uint32_t TIM_HAS_CLUT = 0x8;
constexpr uint32_t TIM_BLOCKS = 8;
constexpr uint32_t TIM_BLOCK_HEAD = 12; // 32-bit length of the whole block, then 16-bit x, y, width, height

// A block head as handed back, in the file's order.
struct tim_block {
    uint32_t length;
    int16_t x, y, width, height;
};
static_assert(sizeof(tim_block) == TIM_BLOCK_HEAD);

// Reads the block heads (a missing colour table as all zero): the offset of
// the end of the image block, or 0 when the image is too short for its heads.
// The end is not compared with length: a caller that copies the pixels does so.
uint64_t tim_parse_headers(const uint8_t* image, uint64_t length, tim_block* clut, tim_block* pixels);

// Converts count pixels in place to the surfaces' RGB565 (bit 15 dropped) or
// RGB555 (bit 15 kept), both with red in the high bits.
void tim_convert_pixels(uint8_t* pixels, uint64_t count, int to565);
