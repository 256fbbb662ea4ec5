/*
 * Computes font data from the glyph index alone, so that expected values can be worked out without
 * reading the font back. vga_font draws its bars from font_left and font_width, and the sprite
 * table is packed from sprite_glyph_at.
 */
#include "mkgame/font.h"

#include <cstdio>

namespace mkgame {

int font_left(int c) { return c > 32 ? c % 2 : 0; }

int font_width(int c) { return c > 32 ? 3 + c % 4 : 0; }

std::vector<uint8_t> vga_font()
{
    std::vector<uint8_t> font(2048, 0);
    for (int c = 33; c < 256; c++) {
        // Glyph 33 has left 1 and width 4, so bits 1 to 4 are set: 0x1E. The furthest column
        // reached is 6.
        uint8_t row = 0;
        for (int n = font_left(c); n < font_left(c) + font_width(c); n++)
            row = uint8_t(row | 1 << n);
        for (int r = 1; r <= 6; r++)
            font[size_t(c) * 8 + size_t(r)] = row;
    }
    return font;
}

bool write_vga_font(const std::string& path, size_t bytes)
{
    std::vector<uint8_t> font = vga_font();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(font.data(), 1, bytes < font.size() ? bytes : font.size(), f) ==
              (bytes < font.size() ? bytes : font.size());
    // The file is closed even after a short write, and a failing close also counts as failure.
    return fclose(f) == 0 && ok;
}

sprite_glyph sprite_glyph_at(int i)
{
    // u wraps at 256, so glyph 32 has u 0 again.
    return {uint8_t(8 * i), uint8_t(60 + i), uint8_t(i == 11 ? 2 : 3 + i % 5), uint8_t(i == 11 ? 0 : 5 + i % 3),
            int16_t(6 + i % 4)};
}

std::vector<uint8_t> sprite_glyph_table(const std::vector<sprite_glyph>& glyphs)
{
    std::vector<uint8_t> out;
    for (const sprite_glyph& g : glyphs)
        out.insert(out.end(), {g.u, g.v, g.width, g.height, uint8_t(g.baseline), uint8_t(g.baseline >> 8)});
    return out;
}

std::vector<uint8_t> sprite_glyphs()
{
    std::vector<sprite_glyph> glyphs;
    for (int i = 0; i < 77; i++)
        glyphs.push_back(sprite_glyph_at(i));
    return sprite_glyph_table(glyphs);
}

} // namespace mkgame
