/*
 * Draws through the GDI layer into a 240 by 160 pixel array and checks the pixels, return values
 * and guest records that result. Functions the game calls take an array of 32-bit words and a
 * count, so they are reached through call(), while host helpers such as gdi_fill are called
 * directly. Strings, rectangles and results pass through fixed guest addresses that later calls
 * overwrite, so a result must be read before its area is used again. The base fixture puts a font
 * file in the data folder before drawing starts; the derived ones add a bitmap resource or leave
 * the font out.
 */
#include "host/win32/gdi32/win32_gdi.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/user32/win32_window.h"
#include "kit/env.h"
#include "mkgame/font.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"
#include "kit/pe_resources.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace win32_gdi_test {
namespace {

constexpr uint32_t TEXT = GUEST_HEAP_BASE;          // guest strings
constexpr uint32_t RECT = GUEST_HEAP_BASE + 0x1000; // a guest RECT
constexpr uint32_t OUT = GUEST_HEAP_BASE + 0x2000;  // records GDI writes
constexpr uint32_t DIB = GUEST_HEAP_BASE + 0x3000;  // a BITMAPINFO and its bits
// GDI colours hold red in the low byte (0x00BBGGRR), while canvas pixels are 0xAARRGGBB with alpha
// 0xff. RED, 0x0000ff, therefore shows up in the picture as PX_RED, 0xffff0000.
constexpr uint32_t RED = 0x0000ff, GREEN = 0x00ff00, BLUE = 0xff0000;
constexpr uint32_t PX_RED = 0xffff0000, PX_WHITE = 0xffffffff, PX_BLACK = 0xff000000;
constexpr uint32_t PX_LIGHT = 0xffc0c0c0, PX_SHADOW = 0xff808080;

// The vector's size becomes the argument count, so a test can pass fewer words than a function
// takes and check how it copes.
uint64_t call(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> words)
{
    return fn(words.data(), int(words.size()));
}

// The advance of character c at scale s in the kit's font.
int advance(int c, int s = 1, int bold = 0)
{
    // A character with no columns of its own, such as the space, counts as 3 wide. One blank
    // column follows the glyph and bold adds another, all multiplied by the scale: a width of 4 at
    // scale 2 advances 2 * (4 + 1) = 10.
    int w = mkgame::font_width(c);
    return s * ((w ? w : 3) + 1 + bold);
}

// Bounding box and number of the pixels of one colour. It starts inside out so that the first hit
// sets all four edges; with no hit, count stays 0 and the edges mean nothing.
struct ink {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0; // x1, y1 exclusive
};

// The canvas keeps a bare pointer into px, so px may be refilled but must not be resized during a
// test. Pixels start at 0, which no drawn colour equals because drawing sets alpha to 0xff; 0
// therefore means untouched.
struct Gdi : kit::guest_process {
    static constexpr int W = 240, H = 160;
    std::vector<uint32_t> px = std::vector<uint32_t>(W * H, 0);
    gdi_canvas canvas{nullptr, W, H};
    uint32_t dc = 0;

    // SetUp asks this instead of the constructor, so an override in a derived fixture takes
    // effect.
    virtual bool with_font() { return true; }
    void SetUp() override
    {
        env.set("KX5_DATA", env.root.path.c_str());
        if (with_font()) {
            ASSERT_TRUE(mkgame::write_vga_font(env.root.file("VGA8X8.FNT")));
        }
        canvas.pixels = px.data();
        dc = gdi_dc_for(&canvas, 0, 0);
    }

    uint32_t at(int x, int y) const { return px[size_t(y * W + x)]; }
    // The search window is half open and must lie inside the picture, since at() does no bounds
    // check. The edges returned are picture coordinates, not offsets into the window.
    ink ink_of(uint32_t pixel, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H) const
    {
        ink k;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                if (at(x, y) == pixel) {
                    k.x0 = std::min(k.x0, x), k.y0 = std::min(k.y0, y);
                    k.x1 = std::max(k.x1, x + 1), k.y1 = std::max(k.y1, y + 1);
                    k.count++;
                }
        return k;
    }
    void clear() { std::fill(px.begin(), px.end(), 0); }
    // Draws text in red on nothing at (x, y).
    int32_t draw(const char* text, uint32_t flags, int32_t l = 0, int32_t t = 0, int32_t r = W, int32_t b = H)
    {
        // Colours are set again for each draw, so earlier calls on the same device context have no
        // influence. Transparent mode leaves the background at 0, and the red pixels are then
        // exactly the text.
        gdi_dc_reset_colors(dc, RED, 0xffffff, GDI_TRANSPARENT);
        // A length of -1 means up to the terminator. The rectangle is this function's own copy, so
        // changes made to it are dropped and the caller sees just the height.
        return gdi_draw_text(dc, text, -1, &l, &t, &r, &b, flags);
    }
    // DT_CALCRECT of text in a rectangle of width w: {right, bottom, height}.
    std::vector<int32_t> measure(const std::string& text, int32_t w, uint32_t flags)
    {
        // The rectangle starts at (10, 20) with no height, so a right or bottom edge that forgot
        // the origin would show. One 11-row line must give bottom 31.
        int32_t l = 10, t = 20, r = 10 + w, b = 20;
        int32_t h = gdi_draw_text(dc, text.c_str(), int32_t(text.size()), &l, &t, &r, &b, flags | DT_CALCRECT);
        return {r, b, h};
    }
    uint32_t font(int32_t height, int32_t weight, int32_t underline = 0)
    {
        // Fourteen words in the order of CreateFontA's parameters: height first, weight fifth,
        // underline seventh, and the rest zero.
        std::vector<uint32_t> w(14, 0);
        w[0] = uint32_t(height);
        w[4] = uint32_t(weight);
        w[6] = uint32_t(underline);
        return uint32_t(gdi_create_font(w.data(), 14));
    }
    uint32_t text(const std::string& s)
    {
        // The size includes the terminator. The same address is used every time, so a second text
        // replaces the first.
        g_strput(TEXT, s.c_str(), s.size() + 1);
        return TEXT;
    }
    void rect(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        g_wr32(RECT, uint32_t(l)), g_wr32(RECT + 4, uint32_t(t));
        g_wr32(RECT + 8, uint32_t(r)), g_wr32(RECT + 12, uint32_t(b));
    }
};

// The height and weight asked for, then what must come out: the glyph scale, the extra bold
// column, the line height, and the blank rows above the 8-row glyph cell.
struct metric_case {
    int32_t height, weight;
    int scale, bold, line, gap;
};

TEST_F(Gdi, FontMetricsFollowTheHeightAndWeight)
{
    // The gap is half of what the line height leaves beside the scaled 8-row cell, rounded down:
    // height 22 gives scale 2 and (22 - 16) / 2 = 3. A negative height counts by its size, 10 is
    // raised to 11, and 0 selects 13.
    const metric_case cases[] = {
        {-11, 400, 1, 0, 11, 1}, {16, 400, 1, 0, 16, 4}, {24, 400, 2, 0, 24, 4}, {22, 400, 2, 0, 22, 3},
        {10, 400, 1, 0, 11, 1},  {0, 400, 1, 0, 13, 2},  {-11, 700, 1, 1, 11, 1},
    };
    for (const metric_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " weight " << c.weight);
        uint32_t f = font(c.height, c.weight);
        gdi_dc_select_font(dc, f);
        EXPECT_EQ(gdi_font_height(f), c.line);
        EXPECT_EQ(gdi_text_width(f, "AB", -1), advance('A', c.scale, c.bold) + advance('B', c.scale, c.bold));
        clear();
        EXPECT_EQ(draw("A", 0, 0, 0), c.line);
        // 'A' fills rows 1..6 over four columns.
        ink k = ink_of(PX_RED);
        EXPECT_EQ(k.x0, 0);
        // The glyph's last column is number 3, drawn scale pixels wide and as much again in bold.
        // Scale 2 without bold ends at 6 + 2 = 8; scale 1 in bold ends at 3 + 2 = 5.
        EXPECT_EQ(k.x1, c.scale * 3 + c.scale * (1 + c.bold));
        // Row 0 of the glyph cell is blank, so ink starts one scaled row below the gap: at height
        // 24 that is 4 + 2 = 6, and it ends at 4 + 14 = 18.
        EXPECT_EQ(k.y0, c.gap + c.scale);
        EXPECT_EQ(k.y1, c.gap + 7 * c.scale);
    }
    // Handle 0 and a handle of another kind both fall back to the 13 rows that a font of height 0
    // has.
    EXPECT_EQ(gdi_font_height(0), 13);
    EXPECT_EQ(gdi_font_height(dc), 13); // not a font
}

TEST_F(Gdi, TextMetricsOfTheDefaultFontAndTheSystemFont)
{
    // The record is a TEXTMETRICA: height at 0, ascent at 4, descent at 8, average width at 20,
    // weight at 28, and the pitch and family byte at 51. Ascent and descent add up to the height,
    // 9 + 2 = 11.
    EXPECT_EQ(call(gdi_get_text_metrics, {dc, OUT}), 1u);
    EXPECT_EQ(g_rd32(OUT), 11u);
    EXPECT_EQ(g_rd32(OUT + 4), 9u);
    EXPECT_EQ(g_rd32(OUT + 8), 2u);
    EXPECT_EQ(g_rd32(OUT + 20), 6u);
    EXPECT_EQ(g_rd32(OUT + 28), 400u);
    EXPECT_EQ(g_rd8(OUT + 51), 0x22);
    // A device context made this way starts with the system font, 16 rows high and bold, unlike
    // the 11-row font of the fixture's context.
    uint32_t mem = uint32_t(call(gdi_create_compatible_dc, {0}));
    call(gdi_get_text_metrics, {mem, OUT});
    EXPECT_EQ(g_rd32(OUT), 16u);
    EXPECT_EQ(g_rd32(OUT + 4), 12u);
    EXPECT_EQ(g_rd32(OUT + 28), 700u);
    call(gdi_get_text_extent_point32, {dc, text("AB"), 2, OUT});
    EXPECT_EQ(g_rd32(OUT), uint32_t(advance('A') + advance('B')));
    EXPECT_EQ(g_rd32(OUT + 4), 11u);
    // The size of 4 includes the terminator, so three characters arrive, while the returned 9 is
    // not limited by that size.
    EXPECT_EQ(call(gdi_get_text_face, {dc, 4, OUT}), 9u);
    EXPECT_EQ(g_str(OUT, GUEST_SIZE), "Fix");
}

TEST_F(Gdi, EmptyTextDrawsNothingAndIsOneLineHigh)
{
    EXPECT_EQ(draw("", 0), 11);
    EXPECT_EQ(ink_of(PX_RED).count, 0);
    // Nothing is measured sideways, so the right edge falls back to the left one, 10, but the
    // bottom still moves one line down, from 20 to 31.
    EXPECT_EQ(measure("", 100, 0), (std::vector<int32_t>{10, 31, 11}));
    EXPECT_EQ(gdi_text_width(gdi_default_font(), "", 0), 0);
}

TEST_F(Gdi, AmpersandsMarkUnderlinesAndDoubleAmpersandsDrawOne)
{
    // "&&" draws what "&" draws without prefix processing.
    draw("x&&y", 0);
    std::vector<uint32_t> doubled = px;
    clear();
    draw("x&y", DT_NOPREFIX);
    EXPECT_EQ(px, doubled);

    // "&A" draws A and a line under its whole advance on the row below the glyph.
    clear();
    draw("&AB", 0);
    // One gap row and the eight glyph rows come first in the line, which puts the underline on row
    // 9.
    int underline_row = 1 + 8;
    ink line = ink_of(PX_RED, 0, underline_row, W, underline_row + 1);
    EXPECT_EQ(line.x0, 0);
    EXPECT_EQ(line.x1, advance('A'));
    // B has no underline, so the ink ends with its glyph and not with the blank column after it.
    EXPECT_EQ(ink_of(PX_RED).x1, advance('A') + mkgame::font_width('B'));

    // A last lone '&' is dropped.
    clear();
    draw("AB&", 0);
    std::vector<uint32_t> cut = px;
    clear();
    draw("AB", 0);
    EXPECT_EQ(px, cut);
    // The prefix character takes no room in the measured width either.
    EXPECT_EQ(measure("&AB", 100, 0)[0], 10 + advance('A') + advance('B'));
}

TEST_F(Gdi, LinesBreakAtLineEndsAndWordsAndStopAt64)
{
    const int L = 11;
    int one = advance('o') + advance('n') + advance('e');
    std::string many;
    // One line more than the limit of 64; the last one must not add to the height.
    for (int i = 0; i < 65; i++)
        many += "a\n";
    // With word breaking, a line takes at least one character however narrow the rectangle, so
    // "abc" at width 1 makes three lines. In " abc" the width holds exactly the space and 'a',
    // giving " a", "b" and "c". A line feed at the end of the text starts no further line, and
    // DT_SINGLELINE ignores line feeds altogether.
    struct {
        const char* name;
        std::string text;
        int32_t width;
        uint32_t flags;
        int lines;
    } cases[] = {
        {"crlf", "one\r\ntwo", 100, 0, 2},
        {"lf", "one\ntwo", 100, 0, 2},
        {"final lf", "one\n", 100, 0, 1},
        {"single line", "one\ntwo", 100, DT_SINGLELINE, 1},
        {"65 lines", many, 100, 0, 64},
        {"fits", "one two", 200, DT_WORDBREAK, 1},
        {"breaks at the space", "one two", one + advance(' ') + 2, DT_WORDBREAK, 2},
        {"narrower than a character", "abc", 1, DT_WORDBREAK, 3},
        {"leading space is no break point", " abc", advance(' ') + advance('a'), DT_WORDBREAK, 3},
        {"no wrap without the flag", "one two", 5, 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> m = measure(c.text, c.width, c.flags);
        EXPECT_EQ(m[2], c.lines * L);
        // The rectangle's top stays at 20, so the 64 lines that remain of 65 give a height of 704
        // and a bottom of 724.
        EXPECT_EQ(m[1], 20 + c.lines * L);
    }
    // The right edge: the widest line when it fits or without wrapping, else kept.
    EXPECT_EQ(measure("one two", one + advance(' ') + 2, DT_WORDBREAK)[0], 10 + one);
    // A single character is already wider than 3, so the right edge stays at 10 + 3 instead of
    // growing.
    EXPECT_EQ(measure("abcdef", 3, DT_WORDBREAK)[0], 13);
    int whole = 0;
    for (char c : std::string("one two"))
        whole += advance(c);
    // Without DT_WORDBREAK the given width of 5 does not count, and the right edge moves out to
    // the end of the whole line.
    EXPECT_EQ(measure("one two", 5, 0)[0], 10 + whole);
}

TEST_F(Gdi, AlignmentAndClipping)
{
    int w = advance('A');
    draw("A", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0, 0, 100, 41);
    ink k = ink_of(PX_RED);
    // Centring goes by the advance, which includes the blank column after the glyph, and not by
    // the ink alone.
    EXPECT_EQ(k.x0, (100 - w) / 2);
    // The 11-row line starts at (41 - 11) / 2 = 15; the gap row and the blank first glyph row put
    // the ink at 17.
    EXPECT_EQ(k.y0, (41 - 11) / 2 + 1 + 1);
    clear();
    draw("A", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 0, 0, 100, 40);
    k = ink_of(PX_RED);
    EXPECT_EQ(k.x0, 100 - w);
    // The line starts at 40 - 11 = 29, and the same two blank rows put the ink at 31.
    EXPECT_EQ(k.y0, 40 - 11 + 2);
    // Clipped to the rectangle unless DT_NOCLIP.
    clear();
    draw("AAAA", 0, 0, 0, 7, 40);
    EXPECT_EQ(ink_of(PX_RED).x1, 7);
    clear();
    draw("AAAA", DT_NOCLIP, 0, 0, 7, 40);
    EXPECT_GT(ink_of(PX_RED).x1, 7);
}

TEST_F(Gdi, TextOutFillsItsBoxInOpaqueModeOnly)
{
    // Only the text colour is set, so the box shows the defaults of a new device context: opaque
    // mode and a white background.
    call(gdi_set_text_color, {dc, RED});
    EXPECT_EQ(call(gdi_text_out, {dc, 5, 6, text("AB"), 2}), 1u);
    ink white = ink_of(PX_WHITE);
    EXPECT_EQ(white.x0, 5);
    EXPECT_EQ(white.y0, 6);
    EXPECT_EQ(white.y1, 6 + 11);
    // Red ends with the last column of B's glyph, while the white box goes on to the end of B's
    // advance.
    EXPECT_EQ(ink_of(PX_RED).x1, 5 + advance('A') + mkgame::font_width('B'));
    EXPECT_EQ(white.x1, 5 + advance('A') + advance('B'));
    clear();
    // Mode 1 is transparent, and the call returns the mode it replaces, 2 for opaque.
    EXPECT_EQ(call(gdi_set_bk_mode, {dc, 1}), 2u);
    call(gdi_text_out, {dc, 5, 6, text("AB"), 2});
    EXPECT_EQ(ink_of(PX_WHITE).count, 0);
    EXPECT_GT(ink_of(PX_RED).count, 0);
}

TEST_F(Gdi, DrawTextAReadsTheGameTextAndWritesTheMeasuredRectangle)
{
    rect(10, 20, 200, 20);
    // 0xffffffff is -1, so the text is read up to its terminator. Two lines of 11 rows return 22
    // and move the bottom from 20 to 42.
    EXPECT_EQ(call(w32dlg_DrawTextA, {dc, text("one\ntwo"), 0xffffffff, RECT, DT_CALCRECT}), 22u);
    EXPECT_EQ(g_rd32(RECT + 12), 42u);
    EXPECT_EQ(g_rd32(RECT + 8), uint32_t(10 + advance('t') + advance('w') + advance('o')));
    EXPECT_EQ(call(w32dlg_DrawTextA, {dc, text("x"), 1, 0, 0}), 0u); // no rectangle
    EXPECT_EQ(call(w32dlg_DrawTextA, {dc, 0, 1, RECT, 0}), 0u);
    // A text without a terminator at the very end of guest memory stops there.
    uint32_t last = GUEST_SIZE - 3;
    // These three bytes are the last of guest memory, which leaves no room for a terminator. Both
    // -1 and the oversized count of 1000 must stop after "abc".
    g_write(last, "abc", 3);
    rect(0, 0, 200, 0);
    EXPECT_EQ(call(w32dlg_DrawTextA, {dc, last, 0xffffffff, RECT, DT_CALCRECT}), 11u);
    EXPECT_EQ(g_rd32(RECT + 8), uint32_t(advance('a') + advance('b') + advance('c')));
    EXPECT_EQ(call(w32dlg_DrawTextA, {dc, last, 1000, RECT, DT_CALCRECT}), 11u);
}

TEST_F(Gdi, FillsAndFramesAreRightAndBottomExclusive)
{
    // Columns 2 to 5 and rows 3 to 4 are filled, 4 * 2 = 8 pixels.
    gdi_fill(dc, 2, 3, 6, 5, GREEN);
    ink k = ink_of(0xff00ff00);
    EXPECT_EQ((std::vector<int>{k.x0, k.y0, k.x1, k.y1, k.count}), (std::vector<int>{2, 3, 6, 5, 8}));
    clear();
    gdi_frame(dc, 10, 10, 15, 14, BLUE);
    k = ink_of(0xff0000ff);
    // A frame of 5 by 4 has two full rows of 5 and two side pixels in each of the two rows
    // between, 10 + 4 = 14.
    EXPECT_EQ((std::vector<int>{k.x0, k.y0, k.x1, k.y1, k.count}), (std::vector<int>{10, 10, 15, 14, 14}));
    EXPECT_EQ(at(12, 12), 0u);
    clear();
    gdi_frame(dc, 10, 10, 10, 14, BLUE); // empty
    // Of rows -5 to 0 just row 0 lies in the picture, so exactly W pixels turn red.
    gdi_fill(dc, -5, -5, W + 5, 1, RED);  // clipped to the picture
    EXPECT_EQ(ink_of(0xff0000ff).count, 0);
    EXPECT_EQ(ink_of(PX_RED).count, W);
    // Through a device context with an origin.
    clear();
    uint32_t inner = gdi_dc_for(&canvas, 100, 50);
    // The horizontal line covers x 0 to 2 and the vertical one y 1 to 2, five pixels without
    // overlap. The origin (100, 50) shifts both, so the ink ends at y 50 + 3 = 53.
    gdi_line_h(inner, 0, 3, 0, GREEN);
    gdi_line_v(inner, 0, 1, 3, GREEN);
    EXPECT_EQ(ink_of(0xff00ff00).x0, 100);
    EXPECT_EQ(ink_of(0xff00ff00).y1, 53);
    EXPECT_EQ(ink_of(0xff00ff00).count, 5);
    gdi_dc_free(inner);
    EXPECT_FALSE(gdi_is_dc(inner));
}

TEST_F(Gdi, EdgesDrawTwoPixelBordersRaisedOrSunken)
{
    struct {
        int sunken;
        uint32_t outer_lt, outer_rb, inner_lt, inner_rb;
    } cases[] = {
        {0, PX_LIGHT, PX_BLACK, PX_WHITE, PX_SHADOW},
        {1, PX_SHADOW, PX_WHITE, PX_BLACK, PX_LIGHT},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.sunken);
        // A filler value that no edge colour equals shows which pixels the border leaves alone.
        std::fill(px.begin(), px.end(), 0x12345678u);
        // The rectangle spans x 10 to 19 and y 10 to 17. The outer ring runs along those limits
        // and the inner ring one pixel further in, at 11 and 18 across and 11 and 16 down.
        gdi_edge(dc, 10, 10, 20, 18, c.sunken);
        EXPECT_EQ(at(10, 10), c.outer_lt);
        EXPECT_EQ(at(18, 10), c.outer_lt);
        EXPECT_EQ(at(10, 16), c.outer_lt);
        EXPECT_EQ(at(19, 10), c.outer_rb); // the bottom and right lines take the corners
        EXPECT_EQ(at(10, 17), c.outer_rb);
        EXPECT_EQ(at(19, 17), c.outer_rb);
        EXPECT_EQ(at(11, 11), c.inner_lt);
        EXPECT_EQ(at(17, 11), c.inner_lt);
        EXPECT_EQ(at(18, 11), c.inner_rb);
        EXPECT_EQ(at(11, 16), c.inner_rb);
        EXPECT_EQ(at(12, 12), 0x12345678u); // the inside stays
        EXPECT_EQ(at(20, 10), 0x12345678u);
    }
}

TEST_F(Gdi, BrushesOfFillRectAndFrameRect)
{
    rect(0, 0, 4, 4);
    uint32_t brush = uint32_t(call(gdi_create_solid_brush, {0x123456}));
    EXPECT_EQ(call(w32dlg_FillRect, {dc, RECT, brush}), 1u);
    // The colour 0x123456 has red 0x56, green 0x34 and blue 0x12, so the pixel is 0xff563412.
    EXPECT_EQ(at(3, 3), 0xff563412u);
    // A system colour index + 1 is GetSysColor's colour.
    uint32_t face = 15;
    uint32_t want = gdi_pixel(uint32_t(w32_get_sys_color(&face, 1)));
    // Brush value 16 stands for system colour 15. The frame is one pixel wide, so (2, 2) keeps the
    // earlier fill.
    EXPECT_EQ(call(w32dlg_FrameRect, {dc, RECT, 16}), 1u);
    EXPECT_EQ(at(0, 0), want);
    EXPECT_EQ(at(2, 2), 0xff563412u);
    // A hollow brush or a handle that is no brush draws nothing and still succeeds.
    clear();
    EXPECT_EQ(call(w32dlg_FillRect, {dc, RECT, uint32_t(call(gdi_get_stock_object, {5}))}), 1u);
    EXPECT_EQ(call(w32dlg_FillRect, {dc, RECT, dc}), 1u);
    EXPECT_EQ(ink_of(0).count, W * H);
    int ok = 1;
    // The colour 0 is also black, so the flag is what tells failure apart. It starts at 1 to show
    // that the call clears it.
    EXPECT_EQ(gdi_brush_color(0, &ok), 0u);
    EXPECT_EQ(ok, 0);
}

TEST_F(Gdi, ObjectsSelectionAndDeletion)
{
    uint32_t white = uint32_t(call(gdi_get_stock_object, {0}));
    // A missing index is treated as 0, the white brush, while index 20 has no object and gives 0.
    EXPECT_EQ(call(gdi_get_stock_object, {}), white);
    EXPECT_EQ(call(gdi_get_stock_object, {20}), 0u);
    uint32_t brush = uint32_t(call(gdi_create_solid_brush, {RED}));
    uint32_t fresh = gdi_dc_for(nullptr, 0, 0);
    // Selecting returns the object it replaces; a new device context starts with the white stock
    // brush.
    EXPECT_EQ(call(gdi_select_object, {fresh, brush}), white);
    EXPECT_EQ(call(gdi_select_object, {fresh, white}), brush);
    EXPECT_EQ(call(gdi_select_object, {brush, white}), white); // not a device context
    EXPECT_EQ(call(gdi_select_object, {fresh, 0x1ffc}), white); // no object
    EXPECT_EQ(call(gdi_select_object, {fresh, dc}), 0u);        // another kind
    // Stock objects and device contexts survive DeleteObject.
    EXPECT_EQ(call(gdi_delete_object, {white}), 1u);
    EXPECT_EQ(call(gdi_delete_object, {fresh}), 1u);
    EXPECT_TRUE(gdi_is_dc(fresh));
    EXPECT_EQ(call(gdi_get_stock_object, {0}), white);
    EXPECT_NE(gdi_get(white), nullptr);
    EXPECT_EQ(call(gdi_delete_object, {brush}), 1u);
    EXPECT_EQ(w32_handle_type(brush), 0);
    EXPECT_EQ(call(gdi_delete_dc, {fresh}), 1u);
    EXPECT_EQ(w32_handle_type(fresh), 0);
    // Queries of handles that are no device context answer the defaults.
    EXPECT_EQ(call(gdi_set_bk_color, {white, 0}), 0xffffffu);
    EXPECT_EQ(call(gdi_set_text_color, {white, 0}), 0u);
    EXPECT_EQ(call(gdi_set_bk_mode, {white, 1}), 2u);
    // Colours keep 24 bits, so the top byte of 0x1234567 is dropped and 0x234567 stays.
    EXPECT_EQ(call(gdi_set_bk_color, {dc, 0x1234567}), 0xffffffu);
    EXPECT_EQ(gdi_dc_bk_color(dc), 0x234567u);
    // GetObjectA of a font.
    uint32_t f = font(-20, 700);
    // A font answers 60, the size of a LOGFONTA, with no buffer, with one that is too small and
    // with one that fits. The height keeps its sign in the first word, and the weight is at offset
    // 16.
    EXPECT_EQ(call(gdi_get_object, {f}), 60u);
    EXPECT_EQ(call(gdi_get_object, {f, 40, OUT}), 60u);
    EXPECT_EQ(call(gdi_get_object, {f, 60, OUT}), 60u);
    EXPECT_EQ(int32_t(g_rd32(OUT)), -20);
    EXPECT_EQ(g_rd32(OUT + 16), 700u);
    EXPECT_EQ(call(gdi_get_object, {white, 33, OUT}), 33u);
    // Index 12 is BITSPIXEL and index 88 is LOGPIXELSX; a call without an index answers 0.
    EXPECT_EQ(call(gdi_get_device_caps, {dc, 12}), 16u);
    EXPECT_EQ(call(gdi_get_device_caps, {dc, 88}), 96u);
    EXPECT_EQ(call(gdi_get_device_caps, {dc}), 0u);
}

TEST_F(Gdi, StretchDIBitsScalesBottomUpAndTopDownPictures)
{
    // A 2 x 2 24-bit DIB: rows of 8 bytes, the bottom row first.
    g_fill(DIB, 0, 64);
    // Fields of a BITMAPINFOHEADER: its size, the width at 4, the height at 8 and the bits per
    // pixel at 14. Pixels are stored blue, green, red, and the 6 bytes of a row are padded to 8.
    g_wr32(DIB, 40);
    g_wr32(DIB + 4, 2);
    g_wr32(DIB + 8, 2);
    g_wr16(DIB + 14, 24);
    uint32_t bits = DIB + 40;
    const uint8_t bottom[8] = {0, 0, 255, 0, 255, 0, 0, 0}; // red, green
    const uint8_t top[8] = {255, 0, 0, 255, 255, 255, 0, 0}; // blue, white
    g_write(bits, bottom, 8);
    g_write(bits + 8, top, 8);
    // Each source pixel becomes a 2 by 2 block at x and y 1 to 4. The row stored last is the top,
    // so blue is at (1, 1) and red at the lower left. The result is the number of source rows.
    EXPECT_EQ(call(gdi_stretch_dib_bits, {dc, 1, 1, 4, 4, 0, 0, 2, 2, bits, DIB, 0, 0xcc0020}), 2u);
    EXPECT_EQ(at(1, 1), 0xff0000ffu);
    EXPECT_EQ(at(4, 2), PX_WHITE);
    EXPECT_EQ(at(2, 4), PX_RED);
    EXPECT_EQ(at(3, 3), 0xff00ff00u);
    EXPECT_EQ(at(5, 5), 0u);
    g_wr32(DIB + 8, uint32_t(-2)); // top-down: the first row is the top
    EXPECT_EQ(call(gdi_stretch_dib_bits, {dc, 1, 1, 4, 4, 0, 0, 2, uint32_t(-2), bits, DIB, 0, 0}), 2u);
    EXPECT_EQ(at(1, 1), PX_RED);
    // Without bits nothing can be drawn, and the source height of 7 comes back as it was passed.
    EXPECT_EQ(call(gdi_stretch_dib_bits, {dc, 0, 0, 4, 4, 0, 0, 2, 7, 0, DIB}), 7u); // no bits
    EXPECT_EQ(call(gdi_stretch_dib_bits, {dc, 0, 0, 4, 4, 0, 0, 2}), 0u); // fewer than nine
    // Far outside the picture, huge sizes only touch what is inside.
    EXPECT_EQ(call(gdi_stretch_dib_bits, {dc, 0x80000000, 0x80000000, 0x7fffffff, 0x7fffffff, 0, 0, 2, 2, bits, DIB}),
              2u);
}

TEST_F(Gdi, BitBltCopiesBetweenDeviceContexts)
{
    std::vector<uint32_t> src_px(16 * 16, 0xff112233u);
    // This marks (2, 3) in the source picture. The source context has its origin at (1, 1), so the
    // blit below reaches it as (1, 2).
    src_px[3 * 16 + 2] = 0xff445566u;
    gdi_canvas src_canvas{src_px.data(), 16, 16};
    uint32_t src = gdi_dc_for(&src_canvas, 1, 1);
    EXPECT_EQ(call(gdi_bit_blt, {dc, 5, 5, 3, 3, src, 1, 2, 0xcc0020}), 1u);
    EXPECT_EQ(at(5, 5), 0xff445566u);
    EXPECT_EQ(at(7, 7), 0xff112233u);
    EXPECT_EQ(at(8, 8), 0u);
    EXPECT_EQ(call(gdi_bit_blt, {dc, 5, 5, 1, 1, src, 1, 2, 0x660046}), 1u); // SRCINVERT
    // Source and destination are equal here, so the exclusive or gives 0 for the colour, and the
    // alpha is still 0xff.
    EXPECT_EQ(at(5, 5), 0xff000000u);
    EXPECT_EQ(call(gdi_bit_blt, {dc, 0, 0, 2, 2, 0, 0, 0, 0xff0062}), 1u); // WHITENESS
    EXPECT_EQ(at(1, 1), PX_WHITE);
    // A memory device context draws into the bitmap selected into it.
    uint32_t mem = uint32_t(call(gdi_create_compatible_dc, {dc}));
    gdi_fill(mem, 0, 0, 4, 4, RED); // no bitmap yet: nothing, no harm
    // The box covers the whole picture, but its source points there begin at (100000, 100000), far
    // outside the 16 by 16 source.
    EXPECT_EQ(call(gdi_bit_blt, {dc, uint32_t(-100000), uint32_t(-100000), 0x7fffffff, 0x7fffffff, src, 0, 0, 0xcc0020}), 1u);
}

// LoadBitmapA over a bitmap resource of the game image.
struct GdiBitmap : Gdi {
    std::vector<uint8_t> dib; // the resource data: a BMP file without its 14-byte file header

    void load(const std::vector<uint8_t>& data)
    {
        mkgame::pe_builder pe = mkgame::game_image();
        kit::pe_resources res;
        // Type 2 is RT_BITMAP. The same data goes in under a number and under a name, so both ways
        // of looking it up can be tested.
        res.add(2, 101, 1033, data);
        res.add(2, "LOGO", 1033, data);
        res.add_to(pe, 0x4f0000);
        // A failed assertion leaves this helper alone and not the calling test, which then goes on
        // without a loaded image.
        ASSERT_EQ(kit::load_image(pe), 0);
    }
};

TEST_F(GdiBitmap, LoadBitmapAConvertsAn8BitBmpMadeByImageMagick)
{
    // A 6 x 4 picture of 24 colours: ImageMagick keeps it as an 8-bit palette picture.
    std::string ppm = "P6\n6 4\n255\n";
    // Red depends on x alone and green on y alone, so all 24 colours differ. The largest values,
    // 200, 180 and 74, fit in a byte.
    auto colour = [](int x, int y) { return std::vector<uint8_t>{uint8_t(x * 40), uint8_t(y * 60), uint8_t(x * 7 + y * 13)}; };
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            for (uint8_t b : colour(x, y))
                ppm += char(b);
    std::string in = env.root.write("in.ppm", ppm), out = env.root.file("out.bmp");
    kit::run_result r = kit::run_program("/usr/bin/convert", {in, "-type", "palette", "-compress", "none", "BMP3:" + out});
    if (r.exit_code != 0)
        GTEST_SKIP() << "ImageMagick's convert is not usable: " << r.err;
    std::string bmp = kit::read_file(out);
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the depth at offset 14
    // + 14 = 28 can be read.
    ASSERT_GT(bmp.size(), 54u);
    ASSERT_EQ(bmp[28], 8) << "not an 8-bit picture";
    load(std::vector<uint8_t>(bmp.begin() + 14, bmp.end()));

    uint32_t h = uint32_t(call(w32dlg_LoadBitmapA, {0x400000, 101}));
    ASSERT_NE(h, 0u);
    gdi_object* o = gdi_get(h);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->kind, GDI_BITMAP);
    ASSERT_EQ(o->bitmap.width, 6);
    ASSERT_EQ(o->bitmap.height, 4);
    // The converted pixels run from the top row down, although a BMP normally stores its bottom
    // row first.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++) {
            std::vector<uint8_t> c = colour(x, y);
            EXPECT_EQ(o->bitmap.pixels[y * 6 + x], 0xff000000u | c[0] << 16 | c[1] << 8 | c[2]) << x << "," << y;
        }
    // A BITMAP record has the width at 4, the bytes per row at 12 and the depth at 18. The depth
    // is 32 because the pixels were converted, which makes 6 * 4 = 24 bytes a row.
    EXPECT_EQ(call(gdi_get_object, {h, 24, OUT}), 24u);
    EXPECT_EQ(g_rd32(OUT + 4), 6u);
    EXPECT_EQ(g_rd32(OUT + 12), 24u);
    EXPECT_EQ(g_rd16(OUT + 18), 32u);
    // By name, and blitted out of a memory device context.
    g_strput(TEXT, "logo", 5);
    uint32_t named = uint32_t(call(w32dlg_LoadBitmapA, {0x400000, TEXT}));
    ASSERT_NE(named, 0u);
    uint32_t mem = uint32_t(call(gdi_create_compatible_dc, {0}));
    call(gdi_select_object, {mem, named});
    call(gdi_bit_blt, {dc, 10, 10, 6, 4, mem, 0, 0, 0xcc0020});
    // Destination (15, 13) is the bitmap's last pixel, (5, 3). It is compared with the copy loaded
    // by number.
    EXPECT_EQ(at(15, 13), o->bitmap.pixels[3 * 6 + 5]);
    // The bitmap is still selected into mem at this point, and deleting it succeeds all the same.
    EXPECT_EQ(call(gdi_delete_object, {named}), 1u);
    EXPECT_EQ(w32_handle_type(named), 0);
}

TEST_F(GdiBitmap, BitmapHeadersThatDoNotFitGiveZero)
{
    // Builds a 40-byte info header, room for two colour table entries and the given number of zero
    // pixel bytes. The entry count used goes to offset 32, so a case can claim more colours than
    // the data has room for.
    auto header = [](int32_t w, int32_t h, uint16_t bpp, uint32_t used, size_t pixels) {
        std::vector<uint8_t> d(40 + 4 * 2 + pixels, 0);
        auto put = [&](size_t o, uint32_t v) { memcpy(&d[o], &v, 4); };
        put(0, 40);
        put(4, uint32_t(w));
        put(8, uint32_t(h));
        d[12] = 1;
        d[14] = uint8_t(bpp);
        put(32, used);
        return d;
    };
    // Rows are padded to 4 bytes, so 8 by 2 at 1 bit needs exactly 8 bytes and a third row would
    // need 12. The 4097-wide case brings its full 4100 bytes, so the width alone is refused. The
    // height 0x80000000 has no positive counterpart, and 0xffffffff table entries of 4 bytes
    // overflow 32 bits.
    struct {
        const char* name;
        std::vector<uint8_t> data;
        bool loads;
    } cases[] = {
        {"good 1-bit", header(8, 2, 1, 2, 8), true},
        {"zero width", header(0, 2, 1, 2, 8), false},
        {"too wide", header(4097, 1, 8, 2, 4100), false},
        {"zero height", header(8, 0, 1, 2, 8), false},
        {"most negative height", header(8, int32_t(0x80000000), 1, 2, 8), false},
        {"pixels cut short", header(8, 3, 1, 2, 8), false},
        {"huge colour table", header(8, 2, 8, 0xffffffff, 8), false},
        {"header shorter than its size field", std::vector<uint8_t>(20, 0x28), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pixels start out null, so delete[] below does nothing when a refused header leaves
        // them unset. After a success the caller owns them.
        gdi_canvas out{};
        std::vector<uint8_t>& d = c.data;
        g_write(DIB, d.data(), d.size());
        EXPECT_EQ(gdi_bitmap_from_dib(DIB, uint32_t(d.size()), &out), c.loads ? 1 : 0);
        delete[] out.pixels;
    }
    load(header(0, 2, 1, 2, 8));
    EXPECT_EQ(call(w32dlg_LoadBitmapA, {0x400000, 101}), 0u);
    EXPECT_EQ(call(w32dlg_LoadBitmapA, {0x400000, 102}), 0u); // no such resource
    EXPECT_EQ(call(w32dlg_LoadBitmapA, {}), 0u);
}

struct GdiNoFont : Gdi {
    bool with_font() override { return false; }
};

TEST_F(GdiNoFont, TextIsDrawnAsHollowBoxesAndTheMissingFontIsToldOnce)
{
    testing::internal::CaptureStderr();
    draw("A B", 0);
    // Row 50 keeps this second text out of the windows searched below, which end at row 20.
    draw("C", 0, 0, 50);
    std::string err = testing::internal::GetCapturedStderr();
    const std::string told = "pellvane: VGA8X8.FNT cannot be read whole (it is missing); the game goes on without it\n";
    EXPECT_NE(err.find(told), std::string::npos) << err;
    // The first and the last match are the same, so two draws printed the message once.
    EXPECT_EQ(err.find(told), err.rfind(told)) << err;
    EXPECT_EQ(gdi_text_width(gdi_default_font(), "A B", 3), 6 + 4 + 6);
    // The box of 'A': five columns by six rows, one row below the top gap of 1.
    ink a = ink_of(PX_RED, 0, 0, 6, 20);
    // The outline of 5 by 6 has two rows of 5 and two pixels in each of the four rows between, 10
    // + 8 = 18. Its top is row 2, where a font's 'A' also starts.
    EXPECT_EQ((std::vector<int>{a.x0, a.y0, a.x1, a.y1, a.count}), (std::vector<int>{0, 2, 5, 8, 18}));
    EXPECT_EQ(at(2, 4), 0u); // hollow
    ink b = ink_of(PX_RED, 6, 0, W, 20);
    EXPECT_EQ(b.x0, 10); // the space advanced 4 and drew nothing
    EXPECT_EQ(measure("", 10, 0)[2], 11);
}

} // namespace
} // namespace win32_gdi_test
