// VGA8X8.FNT: 256 glyphs of 8 one-byte rows, bit n of a row = the pixel in
// column n from the left. Glyphs 0 to 32 are empty; glyph c from 33 up fills
// rows 1 to 6 over font_width(c) columns from column font_left(c), so every
// glyph's ink box, width and left offset are known to the tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkgame {

int font_left(int c);  // 0 or 1
int font_width(int c); // 3 to 6; 0 for an empty glyph
std::vector<uint8_t> vga_font();
// Writes the 2048-byte font (or its first `bytes` bytes) to path.
bool write_vga_font(const std::string& path, size_t bytes = 2048);

// A sprite font's glyph table: 77 records of u, v, width, height and a 16-bit
// baseline, every field known from the index; glyph 11 ('.') has no height.
struct sprite_glyph {
    uint8_t u, v, width, height;
    int16_t baseline;
};
sprite_glyph sprite_glyph_at(int index);
std::vector<uint8_t> sprite_glyphs();
// A glyph table of the given records, as the game holds it.
std::vector<uint8_t> sprite_glyph_table(const std::vector<sprite_glyph>& glyphs);

} // namespace mkgame
