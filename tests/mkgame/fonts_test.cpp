// The sprite fonts' picture and glyph tables of the synthetic game.
#include "host/runtime/pe.h"
#include "mkgame/game.h"
#include "mkgame/game_fonts.h"

#include <gtest/gtest.h>

#include <vector>

namespace mkgame_fonts_test {
namespace {

// Every glyph of font 0's table is cut from the picture: inside its box the
// texels are the lettering's colour (231) on its strokes and the colour key
// (255) elsewhere, so a box that reaches over the next letter (spacing -1)
// leaves that letter whole. 'A' (glyph 17) has the box 6 x 8 at (136, 0).
TEST(FontPicture, EveryGlyphsBoxIsTheColourKeyOutsideItsStrokes)
{
    const std::vector<uint8_t> exe = mkgame::game_exe().build();
    pe_image pe{};
    ASSERT_EQ(pe_open(&pe, exe.data(), exe.size()), 0);
    const uint8_t* glyphs = pe_at(&pe, 0x4e6c60, 77 * 6);
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(glyphs + 17 * 6, glyphs + 18 * 6), std::vector<uint8_t>({136, 0, 6, 8, 8, 0}));

    const std::vector<uint8_t> picture = mkgame::font_picture();
    ASSERT_EQ(picture.size(), 4u + 256 * 128);
    EXPECT_EQ(picture[0] | picture[1] << 8, 255);
    EXPECT_EQ(picture[2] | picture[3] << 8, 127);
    auto texel = [&](int u, int v) { return picture[size_t(4 + 256 * v + u)]; };
    int boxes = 0;
    for (int g = 0; g < 77; g++) {
        const uint8_t* r = glyphs + 6 * g;
        if (r[2] == 0 || r[3] == 0)
            continue;
        boxes++;
        int ink = 0, key = 0;
        for (int v = r[1]; v < r[1] + r[3]; v++)
            for (int u = r[0]; u < r[0] + r[2]; u++) {
                ink += texel(u, v) == 231;
                key += texel(u, v) == 255;
            }
        EXPECT_EQ(ink + key, r[2] * r[3]) << "glyph " << g;
        EXPECT_GT(key, 0) << "glyph " << g;
        // The box's last column is where the next letter starts.
        for (int v = r[1]; v < r[1] + r[3]; v++)
            EXPECT_EQ(texel(r[0] + r[2] - 1, v), 255) << "glyph " << g << " row " << v;
    }
    EXPECT_EQ(boxes, 76);
    // 'A': its apex on the box's first row, its crossbar full.
    EXPECT_EQ(texel(136 + 2, 0), 231);
    EXPECT_EQ(texel(136, 0), 255);
    EXPECT_EQ(texel(136 + 4, 3), 231);
}

} // namespace
} // namespace mkgame_fonts_test
