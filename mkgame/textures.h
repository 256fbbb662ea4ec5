// Texture-page containers ("TCPM", version 67) and TIM images of the game's
// formats, built from the pages and pictures a test describes.
#pragma once
#include <cstdint>
#include <vector>

namespace mkgame {

// A colour table entry of a page, 15-bit with red high, as the page
// registration widens it to the screen's 16 bits.
constexpr uint16_t clut15(int r, int g, int b)
{
    return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

struct tpc_page {
    uint32_t flags;               // bits 0..1 depth class, 0x8 own colour table, 0x10, 0x20, 0x40, 0x80
    uint16_t width_units, height; // the width in 16-bit units: twice that many texels
    std::vector<uint8_t> texels;  // width x height bytes
    std::vector<uint16_t> clut;   // 256 colours, with its own colour table
    uint32_t owner = 0;           // without: index in the file of the page whose table it uses
};

// Offsets of a page's parts in the container, as tpc_container laid them out.
struct tpc_layout {
    uint32_t record; // its length word
    uint32_t clut;   // its own colour table (0 without one)
    uint32_t texels; // where the registration takes its texels from
};

// A container of the pages; result is the word a new table's registration
// returns. A page without its own colour table carries its dimension word
// where its texels start (as the game reads them) and its texels after it.
std::vector<uint8_t> tpc_container(const std::vector<tpc_page>& pages, uint32_t result = 0,
                                   std::vector<tpc_layout>* layout = nullptr);

// A TIM image of width x height 16-bit pixels (15-bit colour, red low), with
// a colour-table block before them when clut is not empty.
std::vector<uint8_t> tim_image(const std::vector<uint16_t>& pixels, int16_t width, int16_t height,
                               const std::vector<uint16_t>& clut = {}, int16_t clut_width = 0);

} // namespace mkgame
