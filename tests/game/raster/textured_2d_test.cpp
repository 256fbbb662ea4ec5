// Textured 2D packets: sprites, triangles and polygons draw their page's
// texels through its colour table, leave texel 255 open when keyed, and take
// the shifted colour row of their shade.
#include "game/raster/textured_2d.h"

#include "kit/raster.h"

namespace raster_test {
namespace textured_2d_test {
namespace {

// Page 0: 64 x 64 texels, texel (x, y) = x + 3y (never 255); colour row k
// maps texel t to 0x4000 + 0x100 k + t.
uint16_t row_colour(int k, int t)
{
    return uint16_t(0x4000 + 0x100 * k + t);
}
uint8_t texel_at(int x, int y)
{
    return uint8_t(x + 3 * y);
}

struct RasterTexture : Raster {
    uint32_t clut = 0;
    void SetUp() override
    {
        Raster::SetUp();
        clut = make_page(0, 64, 64, texel_at, row_colour);
    }
    // The page's own colour of the texel at (x, y).
    static uint16_t texel_colour(int x, int y) { return row_colour(16, texel_at(x, y)); }
};

TEST_F(RasterTexture, SpriteDrawsEachTexelAtItsPixel)
{
    draw(sprite(100, 50, 16, 16, 0));
    EXPECT_EQ(mismatches([](int x, int y) {
                  return in_rect(x, y, 100, 50, 116, 66) ? texel_colour(x - 100, y - 50) : uint16_t(0);
              }),
              0);
}

TEST_F(RasterTexture, SpriteWindowStretchesItsTexels)
{
    // u 0..32 over 16 pixels: every second texel; v 8..24 over 16: one a row.
    draw(sprite_window(10, 20, 16, 16, 0, 8, 32, 24, 0));
    EXPECT_EQ(mismatches([](int x, int y) {
                  return in_rect(x, y, 10, 20, 26, 36) ? texel_colour(2 * (x - 10), 8 + y - 20) : uint16_t(0);
              }),
              0);
}

// Triangles and polygons whose texture coordinates follow their pixels draw
// texel (x, y) at pixel (x, y) inside their outline.
TEST_F(RasterTexture, TrianglesAndPolygonsMapTexelsToTheirPixels)
{
    const tex_poly_ref ref[3] = {{0, 0, 0, 0}, {64, 0, 64 << 12, 0}, {0, 64, 0, 64 << 12}};
    struct shape_case {
        const char* what;
        bytes packet;
    };
    const shape_case cases[] = {
        {"0x24", tex_tri({0, 0, 0, 0}, {60, 0, 60, 0}, {0, 60, 0, 60}, 0)},
        {"0x2C", tex_tri({0, 0, 0, 0}, {60, 0, 60, 0}, {0, 60, 0, 60}, 0, 0x2C)},
        {"0x26 (semi-transparent)", tex_tri({0, 0, 0, 0}, {60, 0, 60, 0}, {0, 60, 0, 60}, 0, 0x26)},
        {"0x90", tex_poly(0x8, 0, ref, 0, {{0, 0}, {60, 0}, {0, 60}})},
    };
    for (const shape_case& k : cases) {
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        call(GPU_FRAME_BEGIN_AT);
        draw(k.packet);
        int drawn = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                const uint16_t c = px(x, y);
                if (!c)
                    continue;
                drawn++;
                ASSERT_EQ(c, texel_colour(x, y)) << k.what << ": " << x << ", " << y;
                ASSERT_LT(x + y, 61) << k.what;
            }
        EXPECT_NEAR(drawn, 60 * 60 / 2, 90) << k.what;
    }
}

// A packet whose edges all pass outside the viewport while it encloses it
// fills the whole viewport, and nothing outside it.
TEST_F(RasterTexture, APacketEnclosingTheViewportFillsIt)
{
    const tex_poly_ref ref[3] = {{0, 0, 0, 0}, {64, 0, 64 << 12, 0}, {0, 64, 0, 64 << 12}};
    struct shape_case {
        const char* what;
        bytes packet;
    };
    const shape_case cases[] = {
        {"0x24", tex_tri({-3000, -3000, 0, 0}, {5000, -3000, 0, 0}, {-3000, 5000, 0, 0}, 0)},
        {"0x74", sprite(-100, -100, 900, 700, 0)},
        {"0x90", tex_poly(0x8, 0, ref, 0, {{-200, -200}, {840, -200}, {840, 680}, {-200, 680}})},
    };
    call(GPU_VP_SETUP_AT, {0, SW, SH, 64, 575, 40, 439});
    for (const shape_case& k : cases) {
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        call(GPU_VP_SELECT_AT, {2});
        call(GPU_FRAME_BEGIN_AT);
        call(GPU_VP_SELECT_AT, {0});
        draw(k.packet);
        int wrong = 0;
        for (int y = 0; y < SH; y++)
            for (int x = 0; x < SW; x++)
                wrong += (px(x, y) != 0) != in_rect(x, y, 64, 40, 576, 440);
        EXPECT_EQ(wrong, 0) << k.what;
    }
}

// Texel 255 of a keyed packet stays open: a farther packet fills it.
TEST_F(RasterTexture, ColourKeyLeavesPixelsOpenForFartherPackets)
{
    make_page(
        1, 16, 16, [](int x, int) { return uint8_t(x < 8 ? 255 : x); }, row_colour);
    draw(sprite(0, 0, 16, 16, 1));
    draw(tex_tri({0, 20, 0, 0}, {40, 20, 15, 0}, {0, 60, 0, 15}, 1));
    draw(rect(GREEN24, 0, 0, SW, SH));
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(px(x, y), x < 8 ? GREEN : row_colour(16, x)) << x << ", " << y;
    // The triangle's texels 0..7 are keyed, 8 on drawn.
    EXPECT_EQ(px(2, 22), GREEN);
    EXPECT_EQ(px(25, 22), row_colour(16, 9));
}

// 0x90: texel 255 is drawn through the table without mode bit 3; with depth
// cueing the shade index moves the table on by twice its value in bytes,
// unless mode bit 6 keeps the page's own.
TEST_F(RasterTexture, PolygonShadeShiftsTheColourTable)
{
    make_page(
        1, 16, 16, [](int, int) { return uint8_t(255); }, row_colour);
    const tex_poly_ref ref[3] = {{0, 0, 0, 0}, {16, 0, 16 << 12, 0}, {0, 16, 0, 16 << 12}};
    const std::vector<pt> square = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
    struct shade_case {
        const char* what;
        uint32_t depth_cue;
        uint16_t mode;
        uint32_t page;
        int32_t shade;
        uint16_t want; // at (2, 2)
    };
    const shade_case cases[] = {
        {"no key", 0, 0x0, 1, 0, row_colour(16, 255)},
        {"keyed", 0, 0x8, 1, 0, GREEN},
        {"shade 3, depth cue on", 1, 0x0, 0, 3, row_colour(16, texel_at(2, 2) + 3)},
        {"shade 3, depth cue off", 0, 0x0, 0, 3, texel_colour(2, 2)},
        {"shade 3, mode bit 6", 1, 0x40, 0, 3, texel_colour(2, 2)},
        {"shade 256: the next row", 1, 0x0, 0, 256, row_colour(17, texel_at(2, 2))},
    };
    for (const shade_case& k : cases) {
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        g_wr32(0x4e85f8, k.depth_cue);
        call(GPU_FRAME_BEGIN_AT);
        draw(tex_poly(k.mode, k.shade, ref, k.page, square));
        draw(rect(GREEN24, 0, 0, SW, SH));
        EXPECT_EQ(px(2, 2), k.want) << k.what;
    }
}

// A texture word with any of bits 9..11 names no page: texels are read from
// guest address 0 through a colour table at 0; so are page entries outside
// the table's 512.
TEST_F(RasterTexture, TextureWordWithoutAPageReadsFromGuestZero)
{
    g_wr8(0, 7);
    g_wr16(14, 0x1234); // colour 7 of a table at address 0
    for (uint32_t word : {0x0E00u, 0x0200u, 0x0A05u}) {
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        call(GPU_FRAME_BEGIN_AT);
        draw(sprite(10, 10, 8, 8, word));
        EXPECT_EQ(G.regs.tex_base, 0u);
        EXPECT_EQ(G.regs.tex_clut, 0u);
        EXPECT_EQ(G.regs.tex_log2w, 8);
        EXPECT_EQ(px(10, 10), 0x1234) << std::hex << word;
        EXPECT_EQ(px(17, 17), g_rd16(2 * g_rd8(7 * 256 + 7))) << std::hex << word;
    }
}

// A page whose texels lie at the end of guest memory: what lies past it reads
// as 0, and nothing is read outside guest memory.
TEST_F(RasterTexture, PagesAtTheEndOfGuestMemoryReadNothingBeyondIt)
{
    const uint32_t texels = GUEST_SIZE - 64;
    g_fill(texels, 3, 64);
    texture_page(2, texels, 64, 64, GUEST_SIZE - 4);
    g_wr16(GUEST_SIZE - 4, 0x1111);
    g_wr16(GUEST_SIZE - 2, 0x2222);
    draw(sprite(0, 0, 64, 64, 2));
    // Row 0 reads texel 3, whose colour lies past the end: 0.
    EXPECT_EQ(px(5, 0), 0x0000);
    // Rows below read past the end: the colour table's first entry.
    EXPECT_EQ(px(5, 5), 0x1111);
    // Texels inside memory, the colour table at its end: colours 0 and 1
    // are its last two entries, the others lie past it and read as 0.
    g_fill(SURFACE, 0, size_t(PITCH) * SH);
    call(GPU_FRAME_BEGIN_AT);
    texture_page(3, g_rd32(TEXTURE_PAGE_TABLE), 64, 64, GUEST_SIZE - 4);
    draw(sprite(0, 0, 64, 64, 3));
    EXPECT_EQ(mismatches([](int x, int y) {
                  const int t = in_rect(x, y, 0, 0, 64, 64) ? texel_at(x, y) : 2;
                  return t == 0 ? uint16_t(0x1111) : t == 1 ? uint16_t(0x2222) : uint16_t(0);
              }),
              0);
}

} // namespace
} // namespace textured_2d_test
} // namespace raster_test
