// The sprite fonts: one picture of the synthetic game's lettering that every
// font cuts its glyphs from, their glyph tables and image records.
#include "mkgame/game_fonts.h"

#include "mkgame/font.h"
#include "mkgame/game_art.h"
#include "mkgame/game_data.h"

namespace mkgame {

namespace {

constexpr int FONT_WIDTH = 256, FONT_HEIGHT = 128;
constexpr int CELL_W = 8, CELL_H = 10, PER_ROW = FONT_WIDTH / CELL_W;
// The colour table entry of the lettering: the font colours start at entry
// 230 of the fonts' table, and colour 1 is yellow. The fonts' page is keyed,
// so texel 255 leaves the screen alone: a glyph's box is wider than its
// strokes and overlaps the next letter where the spacing is negative.
constexpr uint8_t INK = 231, KEY = 255;

// The character that glyph g shows.
char glyph_char(int g)
{
    switch (g) {
    case 11: return '.';
    case 44: return '!';
    case 46: return ',';
    case 47: return ' ';
    case 48: return '\'';
    case 75: return '*';
    default: break;
    }
    const char c = char('0' + g);
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

std::vector<uint8_t> font_picture()
{
    std::vector<uint8_t> b = {uint8_t(FONT_WIDTH - 1), uint8_t((FONT_WIDTH - 1) >> 8), uint8_t(FONT_HEIGHT - 1),
                              uint8_t((FONT_HEIGHT - 1) >> 8)};
    std::vector<uint8_t> texels(FONT_WIDTH * FONT_HEIGHT, KEY);
    for (int g = 0; g < 77; g++) {
        uint8_t rows[7];
        if (!letter_rows(glyph_char(g), rows))
            continue;
        const int u = g % PER_ROW * CELL_W, v = g / PER_ROW * CELL_H;
        for (int y = 0; y < 7; y++)
            for (int x = 0; x < 5; x++)
                if (rows[y] >> (4 - x) & 1)
                    texels[size_t((v + y) * FONT_WIDTH + u + x)] = INK;
    }
    b.insert(b.end(), texels.begin(), texels.end());
    return b;
}

void font_data(pe_builder& pe)
{
    std::vector<sprite_glyph> glyphs;
    for (int g = 0; g < 77; g++) {
        const bool space = glyph_char(g) == ' ';
        glyphs.push_back({uint8_t(g % PER_ROW * CELL_W), uint8_t(g / PER_ROW * CELL_H), uint8_t(space ? 4 : 6),
                          uint8_t(space ? 0 : 8), 8});
    }
    const std::vector<uint8_t> table = sprite_glyph_table(glyphs);
    for (uint32_t at : {0x4e6c60u, 0x4e6e2eu, 0x4e7038u, 0x4e7206u})
        pe.poke(at, table);
    // The score font's table has room for the ten digits.
    pe.poke(0x4e6ffc, std::vector<uint8_t>(table.begin(), table.begin() + 60));
    put_text(pe, FONT_NAME_AT, FONT_FILE);
    put_words(pe, FONT_RECORD, {FONT_NAME_AT, 0, 0, 0, 0, 231});
    for (uint32_t f = 0; f < 8; f++) {
        pe.poke32(0x4e73d4 + 4 * f, 0); // every font on texture page 511
        pe.poke32(0x4e73f4 + 4 * f, FONT_RECORD);
    }
}

} // namespace mkgame
