/*
 * Checks the sprite font at two levels. The layout tests run the font functions on host memory: a
 * fixture supplies a glyph table, a pen and a callback that keeps a copy of each packet, and the
 * tests compare packets and final pen position with values worked out from the glyph metrics. The
 * set-up tests write page numbers and image records into guest memory, run the guest routine at
 * 0x45289c, then read back the font block and the texture-page table. Both fill memory with marker
 * bytes first, so a byte left alone can be told from a written one.
 */
#include "game/raster/context.h"
#include "game/raster/packets.h"
#include "game/round_view/fonts.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "mkgame/font.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

void rt_bind_gameplay2();
void rt_bind_render();

namespace fonts_test {
namespace
{

// Copies through memcpy because the packet is a plain byte array: this needs no alignment and
// breaks no aliasing rule. The sign matters, since a glyph may sit at a negative x such as -7.
int16_t s16(const uint8_t* p)
{
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}

// The font block's fields by guest address, the glyph and sprite sizes, and
// the texture-page table, pinned whole.
TEST(FontBlockLayout, TheBlockGlyphsAndPagesWhole)
{
    // The parts of the block follow one another: eight 24-byte templates from 0x502518 end at
    // 0x5025d8, where eight 4-byte spacings start. The colours are no separate part but the tail
    // of the palette: 0x5027c4 is 460 bytes in, so the 26 two-byte colours are entries 230 to 255.
    // Moving one field shifts the addresses after it.
    const std::pair<int64_t, int64_t> fields[] = {
        {FONT_BLOCK, 0x5024d0},
        {FONT_BLOCK + FB_PEN_X, 0x5024d0},
        {FONT_BLOCK + FB_PEN_Y, 0x5024d4},
        {FONT_BLOCK + FB_BASE_U, 0x5024d8},
        {FONT_BLOCK + FB_BASE_V, 0x5024dc},
        {FONT_BLOCK + FB_TEMPLATE, 0x502518},
        {FONT_BLOCK + FB_SPACING, 0x5025d8},
        {FONT_BLOCK + FB_PALETTE, 0x5025f8},
        {FONT_BLOCK + FB_PALETTE + FB_PALETTE_SIZE, 0x5027f8},
        {FONT_BLOCK + FB_COLOURS, 0x5027c4},
        {FONT_BLOCK + FB_GLYPHS, 0x5027f8},
        {FONT_BLOCK + FB_COLOUR_BYTE, 0x502818},
        {FONT_BLOCK + FONT_BLOCK_SIZE, 0x502818 + 8},
        {fonts_block.address(), 0x5024d0},
        {fonts_block.pen_y().address(), 0x5024d4},
        {fonts_block.texel(3).base_u().address(), 0x5024d8 + 24},
        {fonts_block.texel(3).base_v().address(), 0x5024dc + 24},
        {fonts_block.sprite_template(3), 0x502518 + 72},
        {fonts_block.spacings()[3].address(), 0x5025d8 + 12},
        {fonts_block.glyph_tables()[3].address(), 0x5027f8 + 12},
        {fonts_block.colour_bytes()[3].address(), 0x502818 + 3},
        {FONT_COUNT, 8},
        {FONT_COLOURS, 26},
        {FONT_SPRITE_SIZE, 24},
        {FONT_SPACE, 47},
        {FONT_LINE, 43},
        {TEXTURE_PAGES, 512},
        {TEXTURE_PAGE_SIZE, 48},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST(SpriteFont, GlyphIndexes)
{
    // Characters without a glyph of their own fall back to 47, the space. char(200) is negative
    // where char is signed, so the call below casts to uint8_t to pass 200 and not a huge or
    // negative index.
    const struct {
        char c;
        int glyph;
    } cases[] = {{'0', 0},  {'9', 9},  {'A', 17}, {'|', 76}, {'!', 44}, {'\'', 48}, {'*', 75},
                 {',', 46}, {'.', 11}, {' ', 47}, {'}', 47}, {'/', 47}, {'\n', 47}, {char(200), 47}};
    for (auto c : cases)
        EXPECT_EQ(font_glyph(uint8_t(c.c)), c.glyph) << int(c.c);
}

// A font over the kit's glyph table, a pen at (pen_x, pen_y) with base
// offsets, and a draw callback that records each packet it is handed.
struct FontLayout : testing::Test {
    // Order matters from here on: font takes a pointer into glyphs, and pen takes the addresses of
    // pen_x, pen_y and sprite, so those members are declared first. The glyph vector must not be
    // resized afterwards.
    std::vector<uint8_t> glyphs = mkgame::sprite_glyphs();
    font_record font{glyphs.data(), 2};
    int32_t pen_x = 10, pen_y = 50;
    uint8_t sprite[FONT_SPRITE_SIZE] = {};
    std::vector<std::vector<uint8_t>> drawn;
    // The 3 and 200 are the base texture offsets that expect_glyph adds to each glyph's u and v.
    // Printing moves pen_x and pen_y themselves, through the pointers.
    font_pen pen{&pen_x, &pen_y, 3, 200, sprite, record, this};

    FontLayout()
    {
        // Each template byte has its own value, so a copied byte shows where it came from: byte 7
        // is 0xa7 and byte 20 is 0xb4.
        for (uint32_t i = 0; i < FONT_SPRITE_SIZE; i++)
            sprite[i] = uint8_t(0xa0 + i);
    }
    static void record(void* user, uint8_t* packet)
    {
        // Keeps the 24 bytes and not the pointer, so storage reused for a later glyph cannot
        // change an earlier record.
        static_cast<FontLayout*>(user)->drawn.emplace_back(packet, packet + FONT_SPRITE_SIZE);
    }
    // The font's spacing of 2 is added after every glyph, the last one of a text included.
    int32_t advance(char c) const { return mkgame::sprite_glyph_at(font_glyph(uint8_t(c))).width + font.spacing; }
    int32_t line() const { return mkgame::sprite_glyph_at(FONT_LINE).height; }

    // The glyph's fields as a packet at (x, pen y) carries them.
    void expect_glyph(const uint8_t* p, char c, int32_t x, int32_t y) const
    {
        // The pen's y is moved by baseline minus height to get the packet's top edge. Texture
        // coordinates are bytes, so the expected sums are cut to 8 bits and wrap past 255, which
        // the base of 200 makes possible for tall offsets.
        const mkgame::sprite_glyph g = mkgame::sprite_glyph_at(font_glyph(uint8_t(c)));
        EXPECT_EQ(p[4], 255);
        EXPECT_EQ(p[5], 255);
        EXPECT_EQ(p[6], 255);
        EXPECT_EQ(s16(p + 8), x);
        EXPECT_EQ(s16(p + 10), y + g.baseline - g.height);
        EXPECT_EQ(s16(p + 12), g.width);
        EXPECT_EQ(s16(p + 14), g.height);
        EXPECT_EQ(p[16], uint8_t(3 + g.u));
        EXPECT_EQ(p[17], uint8_t(200 + g.v));
        EXPECT_EQ(p[18], uint8_t(3 + g.u + g.width));
        EXPECT_EQ(p[19], uint8_t(200 + g.v + g.height));
    }
};

TEST_F(FontLayout, WidthMeasuresTheLastLine)
{
    // A newline starts the measure again from 0, so "WIDE\nAB" is as wide as "AB" and "AB\n" is 0
    // wide. A carriage return adds nothing, and a backspace takes one unit off.
    const struct {
        const char* text;
        int32_t width;
    } cases[] = {{"", 0},
                 {"AB", advance('A') + advance('B')},
                 {"WIDE\nAB", advance('A') + advance('B')},
                 {"AB\r", advance('A') + advance('B')},
                 {"A\bB", advance('A') - 1 + advance('B')},
                 {"A B", advance('A') + advance(' ') + advance('B')},
                 {"AB\n", 0}};
    for (auto c : cases)
        EXPECT_EQ(font_string_width(&font, c.text), c.width) << c.text;
    // A font without a glyph table measures and prints nothing, but counts the characters.
    const font_record none{nullptr, 5};
    EXPECT_EQ(font_string_width(&none, "AB"), 0);
    uint8_t sprites[2 * FONT_SPRITE_SIZE] = {};
    EXPECT_EQ(font_print(&none, &pen, "AB"), 2);
    EXPECT_EQ(font_sprite_print(&none, &pen, sprites, "AB"), 2);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(pen_x, 10);
}

TEST_F(FontLayout, SpritePrintFillsOneSlotPerCharacter)
{
    uint8_t sprites[6 * FONT_SPRITE_SIZE];
    memset(sprites, 0x55, sizeof sprites);
    // Six characters use six slots, but only four packets are drawn: the space and the newline
    // take slots 1 and 3 without filling them. The caller's array therefore needs room for the
    // whole text, not just its visible glyphs.
    EXPECT_EQ(font_sprite_print(&font, &pen, sprites, "A B\n.C"), 6);
    const int32_t x_b = 10 + advance('A') + advance(' ');
    ASSERT_EQ(drawn.size(), 4u);
    expect_glyph(sprites, 'A', 10, 50);
    expect_glyph(sprites + 2 * FONT_SPRITE_SIZE, 'B', x_b, 50);
    // A newline puts x at 0, not back at the 10 where the print began.
    expect_glyph(sprites + 4 * FONT_SPRITE_SIZE, '.', 0, 50 + line());
    expect_glyph(sprites + 5 * FONT_SPRITE_SIZE, 'C', advance('.'), 50 + line());
    // The template's other bytes come along; the slots of the space and the newline stay as they were.
    EXPECT_EQ(sprites[7], 0xa7);
    EXPECT_EQ(sprites[20], 0xb4);
    for (int slot : {1, 3})
        for (uint32_t i = 0; i < FONT_SPRITE_SIZE; i++)
            EXPECT_EQ(sprites[slot * FONT_SPRITE_SIZE + i], 0x55);
    EXPECT_EQ(drawn[1], std::vector<uint8_t>(sprites + 2 * FONT_SPRITE_SIZE, sprites + 3 * FONT_SPRITE_SIZE));
    EXPECT_EQ(pen_x, advance('.') + advance('C'));
    EXPECT_EQ(pen_y, 50 + line());
}

TEST_F(FontLayout, PrintSkipsEmptyGlyphsAndClearsTheBlendBit)
{
    // Six characters are counted and three drawn. The dot neither draws nor advances here, unlike
    // in font_sprite_print, and the backspace moves the pen back by 1. The carriage return goes
    // down a line but keeps x, so C follows B's right edge.
    EXPECT_EQ(font_print(&font, &pen, "A.\bB\rC"), 6);
    ASSERT_EQ(drawn.size(), 3u);
    const int32_t x_b = 10 + advance('A') - 1;
    expect_glyph(drawn[0].data(), 'A', 10, 50);
    expect_glyph(drawn[1].data(), 'B', x_b, 50);
    expect_glyph(drawn[2].data(), 'C', x_b + advance('B'), 50 + line());
    // Bit 1 of byte 7 is cleared, turning the template's 0xa7 into 0xa5; font_sprite_print leaves
    // that byte as it is.
    EXPECT_EQ(drawn[0][7], 0xa7 & ~2);
    EXPECT_EQ(pen_x, x_b + advance('B') + advance('C'));
}

TEST_F(FontLayout, PrintAtAndCentredPlaceThePen)
{
    uint8_t sprites[4 * FONT_SPRITE_SIZE] = {};
    font_sprite_print_xy(&font, &pen, -7, 33, sprites, "A");
    expect_glyph(sprites, 'A', -7, 33);
    // Halved by an arithmetic shift: odd widths round toward minus infinity.
    const struct {
        // Three backspaces measure -3, and -3 >> 1 is -2, so the text starts at 100 + 2 = 102.
        // Division would truncate to -1 and give 101.
        const char* text;
        int32_t x;
    } cases[] = {{"A", 100 - (advance('A') >> 1)},
                 {"\b\b\b", 102},
                 {"\b", 101},
                 {"AB", 100 - (advance('A') + advance('B')) / 2}};
    // Guards the "A" case: with an even width it would no longer exercise the rounding.
    ASSERT_EQ(advance('A') % 2, 1);
    for (auto c : cases) {
        font_sprite_print_centered(&font, &pen, 100, 20, sprites, c.text);
        EXPECT_EQ(pen_y, 20);
        const std::string t = c.text;
        // The pen ends at the start plus the text's width: "\b\b\b" starts at 102 and ends at 99.
        const int32_t printed = t[0] == '\b' ? -int32_t(t.size()) : font_string_width(&font, c.text);
        EXPECT_EQ(pen_x, c.x + printed) << c.text;
    }
}

// The set-up through its binding, with the game's colour conversion and a
// recording double for the CLUT load.
struct FontInit : kit::guest_process {
    kit::call_log log;
    static constexpr uint32_t IMAGES = 0x600000, PICTURES = 0x610000, PAGES = 0xa30c48;

    FontInit()
    {
        bind({rt_bind_gameplay2, rt_bind_render});
        log.stand_in(0x4960bc, "Load4BitClut");
        // Returns the picture's address plus one, so each font gets a different CLUT result that
        // can be traced back to its image.
        log.answer = [](const std::string&, const std::vector<uint32_t>& w) { return w[0] + 1; };
        // Two parallel tables drive the set-up, page numbers at 0x4e73d4 and image pointers at
        // 0x4e73f4. Each image is a 32-byte record whose first word points to its picture.
        for (uint32_t f = 0; f < FONT_COUNT; f++) {
            g_wr32(0x4e73d4 + 4 * f, 10 + f);
            g_wr32(0x4e73f4 + 4 * f, IMAGES + 32 * f);
            g_wr32(IMAGES + 32 * f, PICTURES + 0x100 * f);
            g_wr8(IMAGES + 32 * f + 20, uint8_t(0x40 + f));
        }
        g_fill(FONT_BLOCK, 0xee, FONT_BLOCK_SIZE);
    }
    uint32_t init() { return uint32_t(rt_call(0x45289c, nullptr, 0)); }
};

TEST_F(FontInit, FillsTemplatesPagesAndFontTables)
{
    // Font 3's image is loaded already: it keeps its CLUT result.
    g_wr32(IMAGES + 3 * 32 + 4, 1);
    g_wr32(IMAGES + 3 * 32 + 8, 0x1234);
    init();
    // Eight fonts but seven loads, as font 3 is skipped; the fourth line in the log is therefore
    // font 4's.
    ASSERT_EQ(log.lines.size(), 7u);
    EXPECT_EQ(log.lines[0], kit::call_line("Load4BitClut", {PICTURES, IMAGES + 12, IMAGES + 16}));
    EXPECT_EQ(log.lines[3],
              kit::call_line("Load4BitClut", {PICTURES + 0x400, IMAGES + 4 * 32 + 12, IMAGES + 4 * 32 + 16}));
    const uint32_t glyphs[] = {0x4e6c60, 0x4e6c60, 0x4e7206, 0x4e7206, 0x4e6ffc, 0x4e6c60, 0x4e6e2e, 0x4e7038};
    const int32_t spacing[] = {-1, -1, 0, 0, 3, 7, -1, 1};
    const uint8_t colour[] = {uint8_t(-19), uint8_t(-10), uint8_t(-16), uint8_t(-11),
                              uint8_t(-11), uint8_t(-7),  uint8_t(-18), 0x47};
    EXPECT_EQ(g_rd32(FONT_BLOCK), 0u);
    EXPECT_EQ(g_rd32(FONT_BLOCK + 4), 0u);
    for (uint32_t f = 0; f < FONT_COUNT; f++) {
        SCOPED_TRACE(f);
        // Page numbers count down from the table's end: font 0's number 10 becomes index 501, and
        // font 7's 17 becomes 494.
        const uint32_t image = IMAGES + 32 * f, page = 511 - (10 + f);
        const uint32_t clut = f == 3 ? 0x1234 : PICTURES + 0x100 * f + 1;
        EXPECT_EQ(g_rd32(image + 4), 1u);
        EXPECT_EQ(g_rd32(image + 8), clut);
        EXPECT_EQ(g_rd32(0x5027f8 + 4 * f), glyphs[f]);
        EXPECT_EQ(int32_t(g_rd32(0x5025d8 + 4 * f)), spacing[f]);
        EXPECT_EQ(g_rd8(0x502818 + f), colour[f]);
        const uint32_t t = 0x502518 + 24 * f;
        EXPECT_EQ(g_rd8(t + 7), 0x7c);
        EXPECT_EQ(g_rd8(t + 5), 32);
        // Byte 4 still holds the fill, which shows that the set-up leaves this template byte
        // alone.
        EXPECT_EQ(g_rd8(t + 4), 0xee);
        EXPECT_EQ(g_rd32(t + 16), 0u);
        EXPECT_EQ(g_rd32(t + 20), page);
        const uint32_t e = PAGES + 48 * page;
        const uint32_t entry[] = {clut, 0, 0, 0x5025f8, 1, 0, 0, 0, 1, 0, 1, 0};
        for (uint32_t i = 0; i < 12; i++)
            EXPECT_EQ(g_rd32(e + 4 * i), entry[i]) << i;
    }
}

TEST_F(FontInit, ConvertsTheColoursInBothPixelFormats)
{
    const struct {
        uint8_t r, g, b;
    } rgb[FONT_COLOURS] = {{252, 144, 184}, {255, 255, 0},   {0, 0, 0},       {0, 252, 0},     {0, 0, 252},
                           {252, 144, 184}, {252, 144, 184}, {252, 144, 184}, {252, 144, 184}, {252, 144, 184},
                           {252, 144, 184}, {252, 144, 184}, {252, 144, 184}, {252, 144, 184}, {252, 144, 184},
                           {252, 144, 184}, {252, 144, 184}, {252, 144, 184}, {252, 144, 184}, {252, 144, 184},
                           {100, 255, 100}, {252, 144, 184}, {252, 144, 184}, {252, 144, 184}, {252, 144, 184},
                           {0, 0, 0}};
    for (uint8_t mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        g_wr8(GPU_PIXEL_MODE, mode);
        // Refilled for each mode, so results of the first pass cannot satisfy the second.
        g_fill(FONT_BLOCK, 0xee, FONT_BLOCK_SIZE);
        // The return value is black in the current format, the same as the last colour of the
        // table.
        EXPECT_EQ(init(), gpu_rgb_to_16(mode, 0, 0, 0));
        for (uint32_t i = 0; i < FONT_COLOURS; i++)
            EXPECT_EQ(g_rd16(0x5027c4 + 2 * i), gpu_rgb_to_16(mode, rgb[i].r, rgb[i].g, rgb[i].b)) << i;
        // The 230 palette entries below the colours must have been cleared, since the fill left
        // them at 0xeeee.
        for (uint32_t a = 0x5025f8; a < 0x5027c4; a += 2)
            ASSERT_EQ(g_rd16(a), 0) << std::hex << a;
    }
}

// The table's first and last pages (512 of them) take a font's entry.
TEST_F(FontInit, TheTablesFirstAndLastPagesTakeAnEntry)
{
    // 511 - 511 is index 0 and 511 - 0 is index 511, the two ends of the valid range.
    g_wr32(0x4e73d4, 511);
    g_wr32(0x4e73d4 + 4, 0);
    g_fill(PAGES, 0x11, 48 * 512);
    init();
    for (uint32_t page : {0u, 511u}) {
        SCOPED_TRACE(page);
        const uint32_t e = PAGES + 48 * page;
        EXPECT_EQ(g_rd32(e + 12), 0x5025f8u);
        EXPECT_EQ(g_rd32(e + 16), 1u);
        EXPECT_EQ(g_rd32(e + 44), 0u);
    }
}

// A page number beyond the table leaves the table alone but still fills the template.
TEST_F(FontInit, PageNumberOutsideTheTableWritesNoEntry)
{
    // These give 511 + 5 = 516 and 511 - 600 = -89, one past each end of the table.
    g_wr32(0x4e73d4, uint32_t(-5));
    g_wr32(0x4e73d4 + 4, 600);
    // The fill takes in one entry before the table and one after it, hence 514 entries starting 48
    // bytes early.
    g_fill(PAGES - 48, 0x11, 48 * 514);
    init();
    EXPECT_EQ(g_rd32(0x502518 + 20), 516u);
    EXPECT_EQ(g_rd32(0x502518 + 24 + 20), uint32_t(-89));
    for (int32_t page = -1; page <= 512; page++) {
        // Fonts 2 to 7 keep numbers 12 to 17 and still write indexes 494 to 499, so those are left
        // out. For page -1 the unsigned sum wraps round to 48 bytes before the table.
        if (page < 511 - 17 || page > 511 - 12) {
            ASSERT_EQ(g_rd32(PAGES + uint32_t(48 * page)), 0x11111111u) << page;
        }
    }
}

} // namespace
} // namespace fonts_test
