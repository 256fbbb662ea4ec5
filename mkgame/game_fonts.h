// The sprite fonts of the synthetic game.
#pragma once
#include "mkgame/pe_builder.h"

#include <cstdint>
#include <vector>

namespace mkgame {

// The fonts' picture: the file name the image record names, where it lies
// in the image, and the record itself.
constexpr const char* FONT_FILE = "SHELLDB1\\FONTS.IMG";
constexpr uint32_t FONT_RECORD = 0x4e9900, FONT_NAME_AT = 0x4e9920;

// The picture in the 4-bit image loader's format: width - 1 and height - 1
// (16 bits each), then a byte per texel, a colour table entry; around the
// strokes the colour key 255.
std::vector<uint8_t> font_picture();
// The glyph tables, page numbers and image records, into the image.
void font_data(pe_builder& pe);

} // namespace mkgame
