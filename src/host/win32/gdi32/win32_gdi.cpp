/*
 * Draws text, fills and bitmaps in software and answers the guest's GDI32 calls, together with a
 * few from USER32 and COMCTL32. A picture is either a host array of 32-bit pixels or 16-bit rows
 * in guest memory, and pixel_at, put_pixel and paint hide the difference. Guest-facing functions
 * unpack argument words with rt_arg; drawing then finds the context with as_dc and its picture
 * with target_of, adds the context's origin and clips before it writes. Objects are gdi_object
 * records behind W32_GDI handles. Stock objects, the default font, the shared palette and the
 * glyph tables are file-wide state made on first use and cleared by gdi_reset. Character widths
 * come from font_load, so code that measures or draws text must call it first.
 */
#include "host/win32/gdi32/win32_gdi.h"

#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/win32_file.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_user.h"
#include "host/win32/user32/win32_window.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int STOCKS = 20;
// gdi_draw_text keeps its lines in a fixed array of this size; text after the 64th line is neither
// measured nor drawn.
constexpr int MAX_LINES = 64;
// Limit for each side of a converted bitmap, which bounds one allocation to 4096 * 4096 pixels of
// 4 bytes, or 64 MiB.
constexpr int32_t DIB_MAX = 4096;
constexpr uint32_t RT_BITMAP = 2;
constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;
// These two operations need no source picture, so gdi_bit_blt handles them before it looks at the
// source context.
constexpr uint32_t ROP_BLACKNESS = 0x42, ROP_WHITENESS = 0xff0062;
constexpr uint32_t ROP_SRCAND = 0x8800c6, ROP_SRCPAINT = 0xee0086, ROP_SRCINVERT = 0x660046;

// Handles by stock index; 0 means the object has not been made yet.
uint32_t stocks[STOCKS];
uint32_t default_font;
// The one handle every SelectPalette call returns. It has no record behind it, and release refuses
// to free it.
uint32_t shared_palette;

// Device-context values handed out elsewhere and the device contexts behind them.
struct dc_alias {
    // The value is looked up here only when it has no GDI record of its own, so a real object
    // takes precedence over an alias.
    uint32_t value, dc;
};
std::vector<dc_alias> aliases;

// The font tables of VGA8X8.FNT.
struct font_tables {
    // Eight bytes for each character, top row first; bit 0 is the leftmost column.
    uint8_t glyphs[2048];
    // Inked width in unscaled pixels, without the gap to the next character, which advance adds.
    uint8_t widths[256];
    // First inked column. draw_char subtracts it so that the ink starts exactly at the pen.
    uint8_t lefts[256];
    int32_t state; // 0 not tried, 1 loaded, -1 missing
};
font_tables font;

// The hollow box drawn for characters from 33 up when the font is missing:
// columns 1 to 5 of rows 1 to 6.
constexpr uint8_t BOX[8] = {0x00, 0x3e, 0x22, 0x22, 0x22, 0x22, 0x3e, 0x00};

// Fills the glyph, width and left tables on the first call. Later calls return at once, whether
// the file was found or not, until gdi_reset sets the state back to 0.
void font_load()
{
    if (font.state != 0)
        return;
    char path[4096];
    w32_host_path("VGA8X8.FNT", path, sizeof path);
    size_t got = 0;
    FILE* f = path[0] ? fopen(path, "rb") : nullptr;
    if (f) {
        got = fread(font.glyphs, 1, sizeof font.glyphs, f);
        fclose(f);
    }
    // A short file counts as missing: the partly read glyphs are cleared, so real shapes and boxes
    // are never mixed.
    if (got != sizeof font.glyphs) {
        font.state = -1;
        memset(font.glyphs, 0, sizeof font.glyphs);
        // The dialogs' text is drawn as boxes.
        const std::string held = "it holds " + std::to_string(got) + " of its " + std::to_string(sizeof font.glyphs) +
                                 " bytes";
        rt_file_unread_host(path, !f ? RT_FILE_MISSING : got == 0 ? RT_FILE_EMPTY : held.c_str());
        // These numbers match BOX, whose ink spans columns 1 to 5: left 1 and width 5. Characters
        // up to 32 draw nothing and get width 3.
        for (int c = 0; c < 256; c++) {
            font.widths[c] = c <= 32 ? 3 : 5;
            font.lefts[c] = c <= 32 ? 0 : 1;
        }
        return;
    }
    font.state = 1;
    for (int c = 0; c < 256; c++) {
        // The rows are ORed together to find which columns hold ink. Rows 0x18 and 0x24 give 0x3c,
        // so lo is 2 and hi is 5: left 2, width 4.
        uint8_t bits = 0;
        for (int row = 0; row < 8; row++)
            bits |= font.glyphs[c * 8 + row];
        // A blank glyph, such as a space, still needs a width. It must also leave here, because
        // the two scans below stop only at a set bit.
        if (!bits) {
            font.widths[c] = 3;
            font.lefts[c] = 0;
            continue;
        }
        int lo = 0, hi = 7;
        while (!(bits & (1 << lo)))
            lo++;
        while (!(bits & (1 << hi)))
            hi--;
        font.lefts[c] = uint8_t(lo);
        font.widths[c] = uint8_t(hi - lo + 1);
    }
}

// Returns the eight rows of a character. Null means there is no shape to draw, which happens only
// without the font file; draw_char can still underline such a character.
const uint8_t* glyph(uint8_t c)
{
    if (font.state == 1)
        return &font.glyphs[c * 8];
    return c > 32 ? BOX : nullptr;
}

// Sizes of text drawn with one font.
struct metrics {
    // In pixels: s is the scale of one font dot, b is 1 for bold, g the glyph height, line the
    // distance between text lines and gap the empty rows above the glyph.
    int64_t s, b, g, line, gap;
};

metrics font_metrics(const gdi_object* f)
{
    if (!f || f->kind != GDI_FONT)
        return {1, 0, 8, 13, 2};
    // The sign is ignored. Widening before the negation keeps INT32_MIN from overflowing.
    int64_t h = f->height < 0 ? -int64_t(f->height) : f->height;
    metrics m;
    // From 22 up the scale is the height over 12, rounded to nearest: 29 gives 2 and 30 gives 3.
    m.s = (h == 0 || h < 22) ? 1 : (h + 6) / 12;
    m.b = f->weight >= 600 ? 1 : 0;
    m.g = 8 * m.s;
    if (h == 0)
        m.line = 13;
    else if (8 * m.s + 2 >= h)
        m.line = 10 * m.s + 1;
    else
        m.line = h;
    m.gap = (m.line - m.g) / 2;
    return m;
}

// Distance to the next character: width, one column of gap and one more for bold, scaled. Width 5
// in bold at scale 2 gives 2 * (5 + 1 + 1) = 14.
int64_t advance(const metrics& m, uint8_t c) { return m.s * (font.widths[c] + 1 + m.b); }

// Saturates instead of wrapping, so coordinates computed in 64 bits stay on the correct side when
// narrowed.
int32_t clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Makes a zeroed record and its handle. The record belongs to the handle from then on and is
// deleted by release or gdi_reset.
gdi_object* new_object(int32_t kind, uint32_t* handle)
{
    auto* o = new gdi_object{};
    o->kind = kind;
    *handle = w32_handle_new(W32_GDI, o);
    return o;
}

// Style 0 is a solid brush, the only style gdi_brush_color reports a color for. A non-zero stock
// flag makes release leave the brush alone.
uint32_t make_brush(uint32_t color, int32_t style, int32_t stock)
{
    uint32_t h;
    gdi_object* o = new_object(GDI_BRUSH, &h);
    o->color = color & 0xffffff;
    o->style = style;
    o->stock = stock;
    return h;
}

uint32_t make_font(int32_t height, int32_t weight, int32_t italic, int32_t underline, const char* face,
                   int32_t stock)
{
    uint32_t h;
    gdi_object* o = new_object(GDI_FONT, &h);
    o->height = height;
    o->weight = weight;
    o->italic = italic;
    o->underline = underline;
    o->stock = stock;
    // A face name longer than the field is cut and still terminated.
    snprintf(o->face, sizeof o->face, "%s", face);
    return h;
}

// Makes a stock object the first time its index is asked for and returns the same handle
// afterwards. An index of 20 or more gives 0.
uint32_t stock(uint32_t i)
{
    if (i >= STOCKS)
        return 0;
    if (stocks[i])
        return stocks[i];
    static const uint32_t brushes[] = {0xffffff, 0xc0c0c0, 0x808080, 0x404040, 0x000000};
    uint32_t h = 0;
    if (i <= 4) {
        h = make_brush(brushes[i], 0, 1);
    } else if (i == 5) {
        // The hollow brush: style 1 makes gdi_brush_color report no color, so fills with it draw
        // nothing.
        h = make_brush(0, 1, 1);
    } else if (i <= 8) {
        gdi_object* o = new_object(GDI_PEN, &h);
        o->color = i == 6 ? 0xffffff : 0;
        o->style = i == 8 ? 1 : 0;
        o->stock = 1;
    } else if (i == 9 || i == 15) {
        // Index 15 is the default palette in Win32. Here it has a black brush record, so selecting
        // it fills the context's brush slot.
        h = make_brush(0, 0, 1);
    } else if (i == 13) {
        h = make_font(16, 700, 0, 0, "System", 1);
    } else if (i == 17) {
        h = make_font(-11, 400, 0, 0, "MS Sans Serif", 1);
    } else {
        h = make_font(16, 400, 0, 0, "System", 1);
    }
    stocks[i] = h;
    return h;
}

// Resolves a context handle or an alias of one. Other kinds of object give null, and callers treat
// null as nothing to draw on.
gdi_object* as_dc(uint32_t handle)
{
    gdi_object* o = gdi_get(handle);
    if (!o)
        for (const dc_alias& a : aliases)
            if (a.value == handle)
                o = gdi_get(a.dc);
    return o && o->kind == GDI_DC ? o : nullptr;
}

gdi_object* as_font(uint32_t handle)
{
    gdi_object* o = gdi_get(handle);
    return o && o->kind == GDI_FONT ? o : nullptr;
}

// Frees a GDI handle and its record; stock objects and the shared palette
// stay, as other holders still use them.
void release(uint32_t handle)
{
    // The type test comes first, so values of other handle types, and aliases that are no GDI
    // handles, pass through without effect.
    if (w32_handle_type(handle) != W32_GDI || handle == shared_palette)
        return;
    // Palettes and image lists have no record; for them only the handle is freed.
    gdi_object* o = gdi_get(handle);
    if (o && o->stock)
        return;
    if (o) {
        // A context may still name the freed handle. as_font and target_of look handles up at each
        // use and do not keep the pointer.
        delete[] o->bitmap.pixels;
        delete o;
    }
    w32_handle_free(handle);
}

// The picture a device context draws into, or null.
gdi_canvas* target_of(const gdi_object* dc)
{
    if (!dc || dc->kind != GDI_DC)
        return nullptr;
    // The target was supplied to gdi_dc_for and is not owned by the context, so it has to outlive
    // it.
    gdi_canvas* c = dc->target;
    // A memory context draws into its selected bitmap. Until one is selected there is no picture,
    // and drawing calls do nothing.
    if (dc->memory) {
        gdi_object* b = gdi_get(dc->bmp);
        c = b && b->kind == GDI_BITMAP ? &b->bitmap : nullptr;
    }
    // Pictures without storage or with an empty side are rejected here, so callers need no further
    // test of the size.
    if (!c || (!c->pixels && !c->rows16) || c->width <= 0 || c->height <= 0)
        return nullptr;
    return c;
}

// An 8-bit channel scaled into a 16-bit picture's mask, and back.
uint32_t pack_channel(uint32_t v8, uint32_t mask)
{
    int bits = std::popcount(mask);
    // A mask without bits, or with more than 8, cannot be scaled by these shifts and yields 0 for
    // the channel.
    if (bits < 1 || bits > 8)
        return 0;
    // Keeps the top bits: 200 under mask 0x7c00 becomes 200 >> 3 = 25, then 25 << 10 = 0x6400.
    return (v8 >> (8 - bits)) << std::countr_zero(mask) & mask;
}

// Scales by division so that a full channel returns to 255. The round trip loses precision: 25 of
// 31 gives 205, where pack_channel started from 200.
uint32_t unpack_channel(uint32_t v16, uint32_t mask)
{
    int bits = std::popcount(mask);
    if (bits < 1 || bits > 8)
        return 0;
    return ((v16 & mask) >> std::countr_zero(mask)) * 255 / ((1u << bits) - 1);
}

uint16_t pack16(const gdi_canvas* c, uint32_t pixel)
{
    return uint16_t(pack_channel(pixel >> 16 & 0xff, c->red_mask) | pack_channel(pixel >> 8 & 0xff, c->green_mask) |
                    pack_channel(pixel & 0xff, c->blue_mask));
}

// Guest address of a 16-bit pixel. The pitch counts bytes, while x counts pixels of two bytes.
uint32_t row16(const gdi_canvas* c, int64_t x, int64_t y)
{
    return uint32_t(c->rows16 + uint64_t(y) * c->pitch + uint64_t(x) * 2);
}

// The pixel at (x, y), which lies inside the picture, as 0xAARRGGBB.
uint32_t pixel_at(const gdi_canvas* c, int64_t x, int64_t y)
{
    // Host pictures have no padding, so the row stride equals the width.
    if (c->pixels)
        return c->pixels[y * c->width + x];
    uint32_t v = g_rd16(row16(c, x, y));
    return 0xff000000u | unpack_channel(v, c->red_mask) << 16 | unpack_channel(v, c->green_mask) << 8 |
           unpack_channel(v, c->blue_mask);
}

// Does no range check; the caller must have clipped x and y to the picture. The 16-bit form drops
// alpha.
void put_pixel(gdi_canvas* c, int64_t x, int64_t y, uint32_t pixel)
{
    if (c->pixels)
        c->pixels[y * c->width + x] = pixel;
    else
        g_wr16(row16(c, x, y), pack16(c, pixel));
}

// A rectangle in the picture's pixels, right and bottom exclusive.
struct box {
    // 64 bits wide, so adding a context's origin to extreme 32-bit coordinates cannot overflow.
    int64_t x0, y0, x1, y1;
};

box whole(const gdi_canvas* c) { return {0, 0, c->width, c->height}; }

// Boxes that do not overlap give one whose end lies at or before its start: {0,0,10,10} and
// {20,0,30,10} give {20,0,10,10}. The loops in paint then run zero times.
box meet(box a, box b)
{
    return {a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1,
            a.y1 < b.y1 ? a.y1 : b.y1};
}

void paint(gdi_canvas* c, box r, uint32_t pixel)
{
    // Clipping here lets callers pass boxes that lie partly or wholly outside the picture.
    r = meet(r, whole(c));
    if (!c->pixels) {
        // The color is packed once for the box rather than once for each pixel.
        uint16_t v = pack16(c, pixel);
        for (int64_t y = r.y0; y < r.y1; y++)
            for (int64_t x = r.x0; x < r.x1; x++)
                g_wr16(row16(c, x, y), v);
        return;
    }
    for (int64_t y = r.y0; y < r.y1; y++)
        for (int64_t x = r.x0; x < r.x1; x++)
            c->pixels[y * c->width + x] = pixel;
}

// One drawn character of a line after prefix processing.
struct drawn {
    uint8_t c;
    // Set for the character after a lone '&'; draw_char underlines it.
    bool marked;
};

// A line's characters: a lone '&' marks the next one, "&&" draws one '&' and
// a '&' at the end of the line is dropped.
std::vector<drawn> prefixed(const char* text, size_t a, size_t b, bool prefix)
{
    std::vector<drawn> out;
    for (size_t i = a; i < b; i++) {
        uint8_t c = uint8_t(text[i]);
        if (prefix && c == '&') {
            if (i + 1 >= b)
                break;
            i++;
            uint8_t next = uint8_t(text[i]);
            // In "&File" the F is marked and the '&' is not stored. In "A&&B" the second '&' is
            // stored unmarked.
            out.push_back({next, next != '&'});
            continue;
        }
        out.push_back({c, false});
    }
    return out;
}

// Adds the same advances by which gdi_draw_text moves the pen, so alignment and background match
// the drawn text.
int64_t width_of(const std::vector<drawn>& line, const metrics& m)
{
    int64_t w = 0;
    for (const drawn& d : line)
        w += advance(m, d.c);
    return w;
}

// Draws one character with its left edge at pen and the top of its line at top, both in picture
// coordinates with the origin already added.
void draw_char(gdi_canvas* c, box clip, const metrics& m, const drawn& d, bool underline, int64_t pen,
               int64_t top, uint32_t pixel)
{
    if (const uint8_t* rows = glyph(d.c)) {
        int64_t left = font.lefts[d.c];
        for (int row = 0; row < 8; row++)
            for (int n = 0; n < 8; n++)
                if (rows[row] & (1 << n)) {
                    // Each set bit becomes a block of s by s pixels. With s 2, left 1 and gap 4,
                    // bit 3 of row 2 lands at pen + 4, top + 8.
                    int64_t x = pen + m.s * (n - left), y = top + m.gap + m.s * row;
                    // Bold doubles the width of each block to the right; advance allows the extra
                    // column for it.
                    paint(c, meet(clip, {x, y, x + m.s * (1 + m.b), y + m.s}), pixel);
                }
    }
    if (d.marked || underline) {
        // The underline is one pixel thick at any scale and directly below the glyph. It spans the
        // whole advance, so neighboring underlines join.
        int64_t y = top + m.gap + m.g;
        paint(c, meet(clip, {pen, y, pen + advance(m, d.c), y + 1}), pixel);
    }
}

// Reads a guest text of count bytes, or up to its terminator when count < 0;
// a text cut by the end of guest memory stops there.
std::string guest_text(uint32_t address, int64_t count)
{
    if (count < 0)
        return g_str(address, GUEST_SIZE);
    std::span<const uint8_t> bytes = g_span(address, std::min<uint64_t>(uint64_t(count), g_room(address)));
    // Zero bytes inside a counted text are kept, which is why callers pass the string's size along
    // and do not measure it again.
    return std::string(bytes.begin(), bytes.end());
}

// 0x00RRGGBB of the DIB pixel at (row, col) of the picture at bits.
uint32_t dib_pixel(uint32_t bits, int64_t stride, uint32_t bpp, uint32_t table, int64_t row, int64_t col)
{
    // Neither row nor col is checked here; the caller keeps them inside the DIB. The row is
    // counted in storage order, so flipping is also left to the caller.
    uint64_t line = uint64_t(bits) + uint64_t(row * stride);
    switch (bpp) {
    case 1:
    case 4:
    case 8: {
        uint64_t bit = uint64_t(col) * bpp;
        uint8_t byte = g_rd8(uint32_t(line + bit / 8));
        // The leftmost pixel sits in the highest bits. At 1 bit per pixel, column 10 is byte 1,
        // shifted right by 7 - 2 = 5; at 4 bits an even column is the high nibble.
        uint32_t index = bpp == 8 ? byte : bpp == 4 ? (col & 1 ? byte & 0xf : byte >> 4) : (byte >> (7 - bit % 8)) & 1;
        // Table entries are blue, green, red and a spare byte. Read as a little-endian word they
        // already form 0x00RRGGBB once the spare byte is masked off.
        return g_rd32(table + 4 * index) & 0xffffff;
    }
    case 16: {
        uint32_t v = g_rd16(uint32_t(line + uint64_t(col) * 2));
        // Five bits for each channel, scaled so that 31 becomes 255; 16 becomes 131.
        uint32_t r = (v >> 10 & 31) * 255 / 31, g = (v >> 5 & 31) * 255 / 31, b = (v & 31) * 255 / 31;
        return r << 16 | g << 8 | b;
    }
    case 24: {
        uint32_t p = uint32_t(line + uint64_t(col) * 3);
        return uint32_t(g_rd8(p + 2)) << 16 | uint32_t(g_rd8(p + 1)) << 8 | g_rd8(p);
    }
    case 32:
        return g_rd32(uint32_t(line + uint64_t(col) * 4)) & 0xffffff;
    default:
        return 0;
    }
}

// DIB rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 151
// / 32 = 4 words, or 16 bytes.
int64_t dib_stride(uint32_t bpp, int64_t width) { return (int64_t(bpp) * width + 31) / 32 * 4; }

int64_t magnitude(int32_t v) { return v < 0 ? -int64_t(v) : v; }

uint64_t text_out(uint32_t dc, int32_t x, int32_t y, int32_t right, int32_t bottom, uint32_t text, int32_t count,
                  uint32_t flags)
{
    // A negative count means no text here, whereas DrawTextA reads up to the terminator for it.
    std::string s = guest_text(text, count < 0 ? 0 : count);
    int32_t l = x, t = y, r = right, b = bottom;
    gdi_draw_text(dc, s.c_str(), int32_t(s.size()), &l, &t, &r, &b, flags);
    return 1;
}

} // namespace

// Swaps red and blue, since a COLORREF holds red in its low byte, and makes the pixel opaque:
// 0x0000ff becomes 0xffff0000.
uint32_t gdi_pixel(uint32_t colorref)
{
    return 0xff000000u | (colorref & 0xff) << 16 | (colorref & 0xff00) | (colorref >> 16 & 0xff);
}

// Deletes every record it finds in the handle table, stock objects included, which release would
// keep. Pointers from gdi_get and handles held elsewhere are dead afterwards.
void gdi_reset()
{
    for (uint32_t h = W32_HANDLE_BASE + 4; h < W32_HANDLE_BASE + 4 * W32_HANDLES; h += 4)
        if (gdi_object* o = gdi_get(h)) {
            delete[] o->bitmap.pixels;
            delete o;
            w32_handle_free(h);
        }
    // The cached handles now name deleted objects; zeroing them makes the next request build new
    // ones.
    memset(stocks, 0, sizeof stocks);
    default_font = 0;
    shared_palette = 0;
    aliases.clear();
    font = {};
}

// The returned record is borrowed and lasts only until release or gdi_reset deletes it. Handles
// created without a record give null.
gdi_object* gdi_get(uint32_t handle)
{
    return static_cast<gdi_object*>(w32_handle_get(handle, W32_GDI));
}

uint32_t gdi_default_font()
{
    // Marked as stock so that a DeleteObject call cannot free a font that new contexts start with.
    if (!default_font)
        default_font = make_font(-11, 400, 0, 0, "MS Sans Serif", 1);
    return default_font;
}

// Makes a context with black text on an opaque white background, a white brush and a black pen.
// The origin is added to later drawing coordinates, so one picture can serve several windows.
uint32_t gdi_dc_for(gdi_canvas* target, int32_t origin_x, int32_t origin_y)
{
    // The result is dropped. On the first call this creates the system font before the default
    // font and the context, which fixes the order in which they take handles.
    stock(13);
    uint32_t font_handle = gdi_default_font();
    uint32_t h;
    gdi_object* o = new_object(GDI_DC, &h);
    o->target = target;
    o->origin_x = origin_x;
    o->origin_y = origin_y;
    o->text_color = 0;
    o->bk_color = 0xffffff;
    o->bk_mode = GDI_OPAQUE;
    o->font = font_handle;
    o->brush = stock(0);
    o->pen = stock(7);
    return h;
}

void gdi_dc_free(uint32_t dc)
{
    // An alias passes this test, but release frees only real GDI handles, so the context behind an
    // alias stays.
    if (as_dc(dc))
        release(dc);
}

// Removing the old entry first keeps one entry at most for each value. A dc of 0 just removes the
// alias.
void gdi_dc_alias(uint32_t value, uint32_t dc)
{
    for (size_t i = 0; i < aliases.size(); i++)
        if (aliases[i].value == value) {
            aliases.erase(aliases.begin() + ptrdiff_t(i));
            break;
        }
    if (dc)
        aliases.push_back({value, dc});
}

int gdi_is_dc(uint32_t handle) { return as_dc(handle) != nullptr; }

// For a handle that is no context, this and the two getters below return what a new context starts
// with: black text, white background, opaque mode.
uint32_t gdi_dc_text_color(uint32_t dc)
{
    gdi_object* d = as_dc(dc);
    return d ? d->text_color : 0;
}

uint32_t gdi_dc_bk_color(uint32_t dc)
{
    gdi_object* d = as_dc(dc);
    return d ? d->bk_color : 0xffffff;
}

int32_t gdi_dc_bk_mode(uint32_t dc)
{
    gdi_object* d = as_dc(dc);
    return d ? d->bk_mode : GDI_OPAQUE;
}

void gdi_dc_reset_colors(uint32_t dc, uint32_t text_color, uint32_t bk_color, int32_t mode)
{
    if (gdi_object* d = as_dc(dc)) {
        d->text_color = text_color & 0xffffff;
        d->bk_color = bk_color & 0xffffff;
        d->bk_mode = mode;
    }
}

uint32_t gdi_dc_font(uint32_t dc)
{
    gdi_object* d = as_dc(dc);
    return d ? d->font : 0;
}

void gdi_dc_select_font(uint32_t dc, uint32_t font_handle)
{
    gdi_object* d = as_dc(dc);
    // Other handles are ignored, so the context keeps its previous font.
    if (d && as_font(font_handle))
        d->font = font_handle;
}

// Measures one run of characters without interpreting any: '&' and line ends count with their own
// widths, unlike in gdi_draw_text. Without the font file "AB" in a regular font is 2 * (5 + 1) =
// 12 wide.
int32_t gdi_text_width(uint32_t font_handle, const char* text, int32_t length)
{
    font_load();
    metrics m = font_metrics(as_font(font_handle));
    size_t len = !text ? 0 : length < 0 ? strlen(text) : size_t(length);
    int64_t w = 0;
    for (size_t i = 0; i < len; i++)
        w += advance(m, uint8_t(text[i]));
    return clamp32(w);
}

// Needs no font_load, because line heights depend on the font's record and not on the glyphs.
int32_t gdi_font_height(uint32_t font_handle) { return clamp32(font_metrics(as_font(font_handle)).line); }

void gdi_fill(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref)
{
    gdi_object* d = as_dc(dc);
    gdi_canvas* c = target_of(d);
    if (!c)
        return;
    // The rectangle is in the context's coordinates; widening the origin makes the sums below
    // 64-bit.
    int64_t ox = d->origin_x, oy = d->origin_y;
    paint(c, {left + ox, top + oy, right + ox, bottom + oy}, gdi_pixel(colorref));
}

void gdi_frame(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colorref)
{
    // Besides skipping empty frames, this ensures that left + 1 and right - 1 cannot overflow.
    if (left >= right || top >= bottom)
        return;
    gdi_fill(dc, left, top, right, top + 1, colorref);
    gdi_fill(dc, left, bottom - 1, right, bottom, colorref);
    gdi_fill(dc, left, top, left + 1, bottom, colorref);
    gdi_fill(dc, right - 1, top, right, bottom, colorref);
}

// x1 is exclusive. For y at INT32_MAX the clamp makes the box empty, so nothing is drawn.
void gdi_line_h(uint32_t dc, int32_t x0, int32_t x1, int32_t y, uint32_t colorref)
{
    gdi_fill(dc, x0, y, x1, clamp32(int64_t(y) + 1), colorref);
}

void gdi_line_v(uint32_t dc, int32_t x, int32_t y0, int32_t y1, uint32_t colorref)
{
    gdi_fill(dc, x, y0, clamp32(int64_t(x) + 1), y1, colorref);
}

// Draws two nested one-pixel frames that look raised or sunken. The top and left lines stop one
// pixel short, leaving the bottom-left and top-right corners to the bottom and right lines: with
// right = 10 the outer top line covers columns up to 8, and the right line takes 9.
void gdi_edge(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int sunken)
{
    constexpr uint32_t LIGHT = 0xc0c0c0, SHADOW = 0x808080, BLACK = 0, WHITE = 0xffffff;
    int64_t l = left, t = top, r = right, b = bottom;
    uint32_t outer_lt = sunken ? SHADOW : LIGHT, outer_rb = sunken ? WHITE : BLACK;
    uint32_t inner_lt = sunken ? BLACK : WHITE, inner_rb = sunken ? LIGHT : SHADOW;
    gdi_line_h(dc, clamp32(l), clamp32(r - 1), clamp32(t), outer_lt);
    gdi_line_v(dc, clamp32(l), clamp32(t), clamp32(b - 1), outer_lt);
    gdi_line_h(dc, clamp32(l), clamp32(r), clamp32(b - 1), outer_rb);
    gdi_line_v(dc, clamp32(r - 1), clamp32(t), clamp32(b), outer_rb);
    gdi_line_h(dc, clamp32(l + 1), clamp32(r - 2), clamp32(t + 1), inner_lt);
    gdi_line_v(dc, clamp32(l + 1), clamp32(t + 1), clamp32(b - 2), inner_lt);
    gdi_line_h(dc, clamp32(l + 1), clamp32(r - 1), clamp32(b - 2), inner_rb);
    gdi_line_v(dc, clamp32(r - 2), clamp32(t + 1), clamp32(b - 1), inner_rb);
}

// Splits the text into lines, then either measures them or draws them. It returns the height of
// the lines in both cases. Only DT_CALCRECT changes the rectangle, and then only right and bottom.
int32_t gdi_draw_text(uint32_t dc, const char* text, int32_t length, int32_t* left, int32_t* top,
                      int32_t* right, int32_t* bottom, uint32_t flags)
{
    font_load();
    gdi_object* d = as_dc(dc);
    // Without a valid context the default font is used, so measuring works even where drawing
    // cannot.
    metrics m = font_metrics(as_font(d ? d->font : gdi_default_font()));
    size_t len = !text ? 0 : length < 0 ? strlen(text) : size_t(length);
    bool prefix = !(flags & DT_NOPREFIX), single = flags & DT_SINGLELINE;
    bool wrap = (flags & DT_WORDBREAK) && !single;
    int64_t l = *left, t = *top, r = *right, b = *bottom, room = r - l;

    struct span {
        size_t a, b;
    };
    span lines[MAX_LINES];
    int count = 0;
    // Empty text still counts as one line and so has a height. In single-line mode line ends are
    // treated as ordinary characters.
    if (single || len == 0) {
        lines[count++] = {0, len};
    } else {
        for (size_t start = 0; start < len && count < MAX_LINES;) {
            size_t end = start;
            while (end < len && text[end] != '\n' && text[end] != '\r')
                end++;
            size_t cut = end;
            if (wrap && end > start) {
                // Widths grow one character at a time; a lone '&' adds nothing
                // until the character it marks.
                int64_t w = 0;
                bool amp = false;
                size_t space = SIZE_MAX;
                for (size_t i = start; i < end; i++) {
                    uint8_t c = uint8_t(text[i]);
                    // A space at the very start of a line is no break point, since cutting there
                    // would leave the line empty.
                    if (c == ' ' && i > start)
                        space = i;
                    if (amp)
                        amp = false, w += advance(m, c);
                    else if (prefix && c == '&')
                        amp = true;
                    else
                        w += advance(m, c);
                    // A line keeps at least one character even if that is wider than the room;
                    // otherwise the loop would make no progress.
                    if (i > start && w > room) {
                        // Breaks at the last space, or inside the word when there is none. With
                        // letters 6 wide, spaces 4 and room 30, "AB CD EF" passes 30 at the second
                        // space (32), so the line is "AB CD" and the next starts at E.
                        cut = space != SIZE_MAX ? space : i;
                        break;
                    }
                }
            }
            lines[count++] = {start, cut};
            size_t next = cut;
            // "\r\n" is skipped as one line end, and the space a line was broken at is dropped. A
            // final line end adds no empty line, because start then equals len.
            if (next < len && text[next] == '\r')
                next++;
            if (next < len && (text[next] == '\n' || text[next] == ' '))
                next++;
            start = next > start ? next : start + 1;
        }
    }
    int64_t height = m.line * count;

    if (flags & DT_CALCRECT) {
        int64_t widest = 0;
        for (int i = 0; i < count; i++) {
            int64_t w = width_of(prefixed(text, lines[i].a, lines[i].b, prefix), m);
            widest = w > widest ? w : widest;
        }
        // Wrapped text that fills the room or exceeds it keeps its right edge; in the other cases
        // the edge moves to the widest line.
        if (widest < room || !wrap)
            *right = clamp32(l + widest);
        *bottom = clamp32(t + height);
        return clamp32(height);
    }

    gdi_canvas* c = target_of(d);
    if (!c)
        return clamp32(height);
    int64_t ox = d->origin_x, oy = d->origin_y;
    // Even with DT_NOCLIP the picture bounds apply; the stop at clip.x1 below relies on them.
    box clip = flags & DT_NOCLIP ? whole(c) : meet(whole(c), {l + ox, t + oy, r + ox, b + oy});
    int64_t y = t;
    // Vertical placement applies to single-line text only. A line of 11 in a box of height 30
    // starts (30 - 11) / 2 = 9 below the top.
    if (single && (flags & DT_VCENTER))
        y = t + (b - t - m.line) / 2;
    else if (single && (flags & DT_BOTTOM))
        y = b - m.line;
    gdi_object* f = as_font(d->font);
    bool underline = f && f->underline;
    uint32_t ink = gdi_pixel(d->text_color);
    for (int i = 0; i < count; i++, y += m.line) {
        std::vector<drawn> line = prefixed(text, lines[i].a, lines[i].b, prefix);
        int64_t w = width_of(line, m);
        int64_t x = l;
        // If the line is wider than the room, the offset turns negative and the text overhangs
        // both sides about equally.
        if (flags & DT_CENTER)
            x = l + (room - w) / 2;
        else if (flags & DT_RIGHT)
            x = r - w;
        x += ox;
        int64_t row = y + oy;
        // Painted before the characters, and only as wide as this line's text, not across the
        // whole rectangle.
        if (d->bk_mode == GDI_OPAQUE)
            paint(c, meet(clip, {x, row, x + w, row + m.line}), gdi_pixel(d->bk_color));
        for (const drawn& ch : line) {
            // The pen only moves right, so nothing after this point can be visible.
            if (x >= clip.x1)
                break;
            draw_char(c, clip, m, ch, underline, x, row, ink);
            x += advance(m, ch.c);
        }
    }
    return clamp32(height);
}

uint32_t gdi_brush_color(uint32_t brush, int* ok)
{
    *ok = 0;
    // Win32 lets a small number stand in for a brush handle: the system color index plus one, so
    // 16 asks for index 15.
    if (brush >= 1 && brush <= 31) {
        *ok = 1;
        uint32_t index = brush - 1;
        // Through the game's own import slot when it has one, else USER32's.
        return uint32_t(dlg_import_slot("GetSysColor") ? dlg_import("GetSysColor", &index, 1)
                                                       : w32_get_sys_color(&index, 1));
    }
    gdi_object* o = gdi_get(brush);
    // Hollow brushes and other objects leave *ok at 0, which tells the caller to draw nothing; the
    // returned 0 alone would look like black.
    if (o && o->kind == GDI_BRUSH && o->style == 0) {
        *ok = 1;
        return o->color;
    }
    return 0;
}

// Converts a packed DIB of header, color table and rows into opaque 32-bit pixels, top row first.
// On success the caller owns the array in *out; on failure *out is untouched and nothing has been
// allocated.
int gdi_bitmap_from_dib(uint32_t data, uint32_t size, gdi_canvas* out)
{
    // The fields read below lie within the first 40 bytes, so a shorter block is refused before
    // any read.
    if (size < 40)
        return 0;
    uint32_t header = g_rd32(data);
    int32_t width = int32_t(g_rd32(data + 4)), height = int32_t(g_rd32(data + 8));
    uint32_t bpp = g_rd16(data + 14), used = g_rd32(data + 32);
    int64_t h = magnitude(height);
    if (header < 40 || header > size || width < 1 || width > DIB_MAX || h < 1 || h > DIB_MAX)
        return 0;
    // A zero count means a full table for up to 8 bits: 256 entries at 8 bits, so after a 40-byte
    // header the pixels start at 40 + 1024 = 1064.
    uint64_t colors = used ? used : bpp <= 8 ? uint64_t(1) << bpp : 0;
    uint64_t pixels_at = uint64_t(header) + 4 * colors;
    int64_t stride = dib_stride(bpp, width);
    // Computed in 64 bits so that a huge color count cannot wrap around and pass the test.
    if (pixels_at + uint64_t(stride) * uint64_t(h) > size)
        return 0;
    auto* pixels = new uint32_t[size_t(width) * size_t(h)];
    uint32_t table = data + header, bits = uint32_t(data + pixels_at);
    for (int64_t i = 0; i < h; i++) {
        // A positive height means the bottom row is stored first: of 3 rows, output row 0 comes
        // from stored row 2.
        int64_t row = height < 0 ? i : h - 1 - i;
        for (int64_t j = 0; j < width; j++)
            pixels[i * width + j] = 0xff000000u | dib_pixel(bits, stride, bpp, table, row, j);
    }
    *out = {pixels, width, int32_t(h)};
    return 1;
}

uint64_t w32dlg_FillRect(const uint32_t* w, int n)
{
    uint32_t dc = rt_arg(w, n, 0), rect = rt_arg(w, n, 1);
    int ok = 0;
    uint32_t color = gdi_brush_color(rt_arg(w, n, 2), &ok);
    // The guest rectangle is four words: left, top, right and bottom, the last two exclusive. A
    // brush without a color draws nothing, yet the call still returns 1.
    if (ok && rect)
        gdi_fill(dc, int32_t(g_rd32(rect)), int32_t(g_rd32(rect + 4)), int32_t(g_rd32(rect + 8)),
                 int32_t(g_rd32(rect + 12)), color);
    return 1;
}

uint64_t w32dlg_FrameRect(const uint32_t* w, int n)
{
    uint32_t dc = rt_arg(w, n, 0), rect = rt_arg(w, n, 1);
    int ok = 0;
    uint32_t color = gdi_brush_color(rt_arg(w, n, 2), &ok);
    if (ok && rect)
        gdi_frame(dc, int32_t(g_rd32(rect)), int32_t(g_rd32(rect + 4)), int32_t(g_rd32(rect + 8)),
                  int32_t(g_rd32(rect + 12)), color);
    return 1;
}

uint64_t w32dlg_DrawTextA(const uint32_t* w, int n)
{
    uint32_t dc = rt_arg(w, n, 0), text = rt_arg(w, n, 1), rect = rt_arg(w, n, 3);
    int32_t count = int32_t(rt_arg(w, n, 2));
    uint32_t format = rt_arg(w, n, 4);
    if (n < 4 || !rect || !text)
        return 0;
    std::string s = guest_text(text, count);
    int32_t l = int32_t(g_rd32(rect)), t = int32_t(g_rd32(rect + 4));
    int32_t r = int32_t(g_rd32(rect + 8)), b = int32_t(g_rd32(rect + 12));
    int32_t height = gdi_draw_text(dc, s.c_str(), int32_t(s.size()), &l, &t, &r, &b, format);
    // Only a measuring call changes the guest's rectangle, and left and top never change.
    if (format & DT_CALCRECT) {
        g_wr32(rect + 8, uint32_t(r));
        g_wr32(rect + 12, uint32_t(b));
    }
    return uint32_t(height);
}

uint64_t w32dlg_LoadBitmapA(const uint32_t* w, int n)
{
    uint32_t entry = w32_find_resource(RT_BITMAP, rt_arg(w, n, 1));
    if (!entry)
        return 0;
    gdi_canvas pixels{};
    // The resource entry holds an offset from the module's base and a size. The pixels are
    // converted at once, so the bitmap no longer depends on the resource.
    if (!gdi_bitmap_from_dib(W32_MODULE + g_rd32(entry), g_rd32(entry + 4), &pixels))
        return 0;
    uint32_t h;
    // The record takes over the pixel array, and release later deletes both.
    new_object(GDI_BITMAP, &h)->bitmap = pixels;
    return h;
}

uint64_t gdi_bit_blt(const uint32_t* w, int n)
{
    gdi_object* dst = as_dc(rt_arg(w, n, 0));
    gdi_canvas* dc = target_of(dst);
    if (!dc)
        return 1;
    int64_t x = int32_t(rt_arg(w, n, 1)), y = int32_t(rt_arg(w, n, 2));
    int64_t cx = int32_t(rt_arg(w, n, 3)), cy = int32_t(rt_arg(w, n, 4));
    // Calls with fewer than nine words carry no operation and act as a plain copy.
    uint32_t rop = n >= 9 ? rt_arg(w, n, 8) : 0xcc0020;
    if (n >= 9 && (rop == ROP_BLACKNESS || rop == ROP_WHITENESS)) {
        paint(dc, {x + dst->origin_x, y + dst->origin_y, x + cx + dst->origin_x, y + cy + dst->origin_y},
              gdi_pixel(rop == ROP_WHITENESS ? 0xffffff : 0));
        return 1;
    }
    gdi_object* src = as_dc(rt_arg(w, n, 5));
    gdi_canvas* sc = target_of(src);
    if (!sc || cx <= 0 || cy <= 0)
        return 1;
    // Both contexts have their own origin, so source and destination are shifted separately.
    int64_t sx = int32_t(rt_arg(w, n, 6)) + int64_t(src->origin_x), sy = int32_t(rt_arg(w, n, 7)) + int64_t(src->origin_y);
    int64_t dx = x + dst->origin_x, dy = y + dst->origin_y;
    // The j and i for which both the source and the destination pixel exist.
    int64_t j0 = 0, j1 = cx, i0 = 0, i1 = cy;
    // With sx at -3, j starts at 3: the first three columns have no source pixel, and their
    // destination keeps its content.
    j0 = std::max({j0, -sx, -dx});
    j1 = std::min({j1, sc->width - sx, dc->width - dx});
    i0 = std::max({i0, -sy, -dy});
    i1 = std::min({i1, sc->height - sy, dc->height - dy});
    if (j0 >= j1 || i0 >= i1)
        return 1;
    // A copy within one picture reads everything before it writes.
    std::vector<uint32_t> from(size_t((i1 - i0) * (j1 - j0)));
    for (int64_t i = i0; i < i1; i++)
        for (int64_t j = j0; j < j1; j++)
            from[size_t((i - i0) * (j1 - j0) + (j - j0))] = pixel_at(sc, sx + j, sy + i);
    for (int64_t i = i0; i < i1; i++)
        for (int64_t j = j0; j < j1; j++) {
            uint32_t s = from[size_t((i - i0) * (j1 - j0) + (j - j0))];
            uint32_t d = pixel_at(dc, dx + j, dy + i);
            switch (rop) {
            case ROP_SRCAND:
                d &= s;
                break;
            case ROP_SRCPAINT:
                d |= s;
                break;
            case ROP_SRCINVERT:
                d ^= s;
                break;
            default:
                // An operation not listed above acts as a plain copy.
                d = s;
                break;
            }
            // Combining the pixels can destroy alpha; XOR of two opaque pixels gives 0, so it is
            // set again.
            put_pixel(dc, dx + j, dy + i, d | 0xff000000u);
        }
    return 1;
}

uint64_t gdi_create_compatible_dc(const uint32_t*, int)
{
    uint32_t h = gdi_dc_for(nullptr, 0, 0);
    gdi_object* d = gdi_get(h);
    d->font = stock(13);
    // Makes target_of use the selected bitmap instead of the null target given above.
    d->memory = 1;
    return h;
}

uint64_t gdi_create_font(const uint32_t* w, int n)
{
    char face[32] = "";
    if (uint32_t name = rt_arg(w, n, 13))
        g_strget(name, face, sizeof face);
    int32_t height = int32_t(rt_arg(w, n, 0)), weight = int32_t(rt_arg(w, n, 4));
    if (getenv("KX5_DLG_LOG"))
        fprintf(stderr, "kx5 host: CreateFontA %d weight %d '%s'\n", height, weight, face);
    // Italic and underline are reduced to 0 or 1. Underline affects drawing, while italic is only
    // kept for GetObjectA to report.
    return make_font(height, weight, rt_arg(w, n, 5) ? 1 : 0, rt_arg(w, n, 6) ? 1 : 0, face, 0);
}

// Palettes are bare handles without colors; nothing here draws through one.
uint64_t gdi_create_palette(const uint32_t*, int) { return w32_handle_new(W32_GDI, nullptr); }

uint64_t gdi_create_solid_brush(const uint32_t* w, int n) { return make_brush(rt_arg(w, n, 0), 0, 0); }

uint64_t gdi_delete_dc(const uint32_t* w, int n)
{
    release(rt_arg(w, n, 0));
    return 1;
}

uint64_t gdi_delete_object(const uint32_t* w, int n)
{
    uint32_t h = rt_arg(w, n, 0);
    // Contexts are left for DeleteDC to free. Stock objects are kept by release itself.
    if (!as_dc(h))
        release(h);
    return 1;
}

uint64_t gdi_ext_text_out(const uint32_t* w, int n)
{
    if (n < 5)
        return 1;
    uint32_t dc = rt_arg(w, n, 0), options = rt_arg(w, n, 3), rect = rt_arg(w, n, 4), text = rt_arg(w, n, 5);
    int32_t x = int32_t(rt_arg(w, n, 1)), y = int32_t(rt_arg(w, n, 2));
    // The text call needs a rectangle, but with DT_NOCLIP and left alignment its right and bottom
    // edges have no effect.
    int32_t right = clamp32(int64_t(x) + 4096), bottom = clamp32(int64_t(y) + 4096);
    uint32_t flags = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
    // The fill has to come before the text, which it would otherwise cover.
    if (rect && (options & ETO_OPAQUE))
        gdi_fill(dc, int32_t(g_rd32(rect)), int32_t(g_rd32(rect + 4)), int32_t(g_rd32(rect + 8)),
                 int32_t(g_rd32(rect + 12)), gdi_dc_bk_color(dc));
    if (rect && (options & ETO_CLIPPED)) {
        right = int32_t(g_rd32(rect + 8));
        bottom = int32_t(g_rd32(rect + 12));
        flags &= ~DT_NOCLIP;
    }
    if (text)
        text_out(dc, x, y, right, bottom, text, int32_t(rt_arg(w, n, 6)), flags);
    return 1;
}

// Describes a fixed screen of 640 by 480 at 96 dots per inch; only the color depth can be set.
// Unlisted indexes give 0.
uint64_t gdi_get_device_caps(const uint32_t* w, int n)
{
    if (n < 2)
        return 0;
    switch (rt_arg(w, n, 1)) {
    case 8:
        return 640;
    case 10:
        return 480;
    case 12:
        return uint32_t(settings_int("debug.bpp", 16));
    case 14:
        return 1;
    case 24:
        return 0xffffffff;
    case 88:
    case 90:
        return 96;
    default:
        return 0;
    }
}

uint64_t gdi_get_object(const uint32_t* w, int n)
{
    constexpr uint32_t LOGFONT_SIZE = 60, BITMAP_SIZE = 24;
    gdi_object* o = gdi_get(rt_arg(w, n, 0));
    int32_t kind = o ? o->kind : 0;
    uint32_t size = rt_arg(w, n, 1), buffer = rt_arg(w, n, 2);
    uint32_t need = kind == GDI_FONT ? LOGFONT_SIZE : kind == GDI_BITMAP ? BITMAP_SIZE : 0;
    if (n < 2)
        return need;
    // For handles that are neither font nor bitmap, the size the caller asked with is returned
    // unchanged.
    if (n < 3 || (kind != GDI_FONT && kind != GDI_BITMAP))
        return need ? need : size;
    if (!buffer)
        return need;
    if (size <= 4095)
        g_fill(buffer, 0, size);
    // A buffer that is too small has been cleared but gets no fields; the return value tells the
    // size required.
    if (size < need)
        return need;
    if (kind == GDI_FONT) {
        // Offsets follow LOGFONTA, whose face name starts at byte 28. Fields not written here keep
        // the zeros from g_fill.
        g_wr32(buffer, uint32_t(o->height));
        g_wr32(buffer + 16, uint32_t(o->weight));
        g_wr8(buffer + 20, uint8_t(o->italic));
        g_wr8(buffer + 21, uint8_t(o->underline));
        g_write(buffer + 28, o->face, sizeof o->face);
    } else {
        g_wr32(buffer + 4, uint32_t(o->bitmap.width));
        g_wr32(buffer + 8, uint32_t(o->bitmap.height));
        // Bitmaps are described as they are held, 4 bytes for each pixel, whatever depth their
        // resource had.
        g_wr32(buffer + 12, uint32_t(o->bitmap.width) * 4);
        g_wr16(buffer + 16, 1);
        g_wr16(buffer + 18, 32);
    }
    return need;
}

uint64_t gdi_get_stock_object(const uint32_t* w, int n) { return stock(n < 1 ? 0 : rt_arg(w, n, 0)); }

uint64_t gdi_get_text_extent_point32(const uint32_t* w, int n)
{
    uint32_t dc = rt_arg(w, n, 0), text = rt_arg(w, n, 1), out = rt_arg(w, n, 3);
    int32_t count = int32_t(rt_arg(w, n, 2));
    // A handle that is no context is measured with the default font instead of failing.
    uint32_t f = as_dc(dc) ? gdi_dc_font(dc) : gdi_default_font();
    std::string s = text ? guest_text(text, count < 0 ? 0 : count) : std::string();
    int32_t cx = gdi_text_width(f, s.c_str(), int32_t(s.size()));
    if (out) {
        g_wr32(out, uint32_t(cx));
        g_wr32(out + 4, uint32_t(gdi_font_height(f)));
    }
    return 1;
}

uint64_t gdi_get_text_face(const uint32_t* w, int n)
{
    uint32_t size = rt_arg(w, n, 1), buffer = rt_arg(w, n, 2);
    if (buffer && size)
        g_strput(buffer, "Fixedsys", size);
    // The name is the same whichever font is selected; 9 is its 8 letters and the terminator.
    return 9;
}

uint64_t gdi_get_text_metrics(const uint32_t* w, int n)
{
    constexpr uint32_t TEXTMETRIC_SIZE = 56;
    uint32_t dc = rt_arg(w, n, 0), out = rt_arg(w, n, 1);
    if (!out)
        return 1;
    gdi_object* f = as_font(as_dc(dc) ? gdi_dc_font(dc) : gdi_default_font());
    metrics m = font_metrics(f);
    int32_t ascent = int32_t((m.g + m.line) / 2);
    g_fill(out, 0, TEXTMETRIC_SIZE);
    g_wr32(out + 0, uint32_t(m.line));
    g_wr32(out + 4, uint32_t(ascent));
    g_wr32(out + 8, uint32_t(m.line - ascent));
    // The average is a 5-column glyph plus its gap, the maximum a full 8 columns plus the gap. The
    // extra column for bold is not included.
    g_wr32(out + 20, uint32_t(6 * m.s));
    g_wr32(out + 24, uint32_t(9 * m.s));
    g_wr32(out + 28, m.b ? 700 : 400);
    g_wr8(out + 44, 32);
    g_wr8(out + 45, 255);
    g_wr8(out + 46, 32);
    g_wr8(out + 47, 32);
    g_wr8(out + 51, 0x22);
    return 1;
}

uint64_t gdi_realize_palette(const uint32_t*, int) { return 0; }

// The object's kind decides which slot of the context it replaces, and the former handle is
// returned so the guest can put it back. A bad context or a handle without a record changes
// nothing and gives the white stock brush.
uint64_t gdi_select_object(const uint32_t* w, int n)
{
    gdi_object* d = as_dc(rt_arg(w, n, 0));
    uint32_t h = rt_arg(w, n, 1);
    gdi_object* o = gdi_get(h);
    if (!d || !o)
        return stock(0);
    uint32_t* slot;
    switch (o->kind) {
    case GDI_FONT:
        slot = &d->font;
        break;
    case GDI_BRUSH:
        slot = &d->brush;
        break;
    case GDI_PEN:
        slot = &d->pen;
        break;
    case GDI_BITMAP:
        slot = &d->bmp;
        break;
    default:
        return 0;
    }
    uint32_t previous = *slot;
    *slot = h;
    // A new context has no bitmap selected, so the first bitmap gets the white stock brush as its
    // predecessor.
    return previous ? previous : stock(0);
}

uint64_t gdi_select_palette(const uint32_t*, int)
{
    if (!shared_palette)
        shared_palette = w32_handle_new(W32_GDI, nullptr);
    return shared_palette;
}

// Like the two setters below, returns the previous setting, or a new context's setting when the
// handle is no context.
uint64_t gdi_set_bk_color(const uint32_t* w, int n)
{
    gdi_object* d = as_dc(rt_arg(w, n, 0));
    if (!d)
        return 0xffffff;
    uint32_t previous = d->bk_color;
    d->bk_color = rt_arg(w, n, 1) & 0xffffff;
    return previous;
}

uint64_t gdi_set_text_color(const uint32_t* w, int n)
{
    gdi_object* d = as_dc(rt_arg(w, n, 0));
    if (!d)
        return 0;
    uint32_t previous = d->text_color;
    d->text_color = rt_arg(w, n, 1) & 0xffffff;
    return previous;
}

uint64_t gdi_set_bk_mode(const uint32_t* w, int n)
{
    gdi_object* d = as_dc(rt_arg(w, n, 0));
    if (!d)
        return GDI_OPAQUE;
    uint32_t previous = uint32_t(d->bk_mode);
    // Stored without a check. gdi_draw_text paints a background for GDI_OPAQUE alone, so other
    // values act as transparent.
    d->bk_mode = int32_t(rt_arg(w, n, 1));
    return previous;
}

// Scales part of a DIB onto the picture by picking the nearest stored pixel, without blending. It
// returns the number of source rows even when nothing was visible.
uint64_t gdi_stretch_dib_bits(const uint32_t* w, int n)
{
    if (n < 9)
        return 0;
    int32_t src_h = int32_t(rt_arg(w, n, 8));
    uint32_t bits = rt_arg(w, n, 9), info = rt_arg(w, n, 10);
    gdi_object* d = as_dc(rt_arg(w, n, 0));
    gdi_canvas* c = target_of(d);
    if (n < 11 || !bits || !info || !c)
        return uint32_t(src_h);
    int64_t xd = int32_t(rt_arg(w, n, 1)) + int64_t(d->origin_x), yd = int32_t(rt_arg(w, n, 2)) + int64_t(d->origin_y);
    // Negative extents are used by their size only, so they do not mirror the picture.
    int64_t dw = magnitude(int32_t(rt_arg(w, n, 3))), dh = magnitude(int32_t(rt_arg(w, n, 4)));
    int64_t xs = int32_t(rt_arg(w, n, 5)), ys = int32_t(rt_arg(w, n, 6));
    int64_t sw = magnitude(int32_t(rt_arg(w, n, 7))), sh = magnitude(src_h);
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
        return uint32_t(sh);
    int32_t width = int32_t(g_rd32(info + 4)), height = int32_t(g_rd32(info + 8));
    uint32_t bpp = g_rd16(info + 14), table = info + g_rd32(info);
    int64_t stride = dib_stride(bpp, width), rows = magnitude(height);
    // Destination rows and columns are cut to the picture beforehand, since put_pixel does no
    // check.
    int64_t i0 = std::max<int64_t>(0, -yd), i1 = std::min<int64_t>(dh, c->height - yd);
    int64_t j0 = std::max<int64_t>(0, -xd), j1 = std::min<int64_t>(dw, c->width - xd);
    for (int64_t i = i0; i < i1; i++) {
        // In a bottom-up DIB stored rows count from the bottom. Stretching 2 rows to 4 with ys at
        // 0, i = 0 reads row (3 * 2) / 4 = 1, the upper one, and i = 3 reads row 0.
        int64_t row = height < 0 ? ys + (i * sh) / dh : ys + ((dh - 1 - i) * sh) / dh;
        // Source positions outside the DIB are skipped, and the destination keeps its old pixels
        // there.
        if (row < 0 || row >= rows)
            continue;
        for (int64_t j = j0; j < j1; j++) {
            int64_t col = xs + (j * sw) / dw;
            if (col < 0 || col >= width)
                continue;
            put_pixel(c, xd + j, yd + i, 0xff000000u | dib_pixel(bits, stride, bpp, table, row, col));
        }
    }
    return uint32_t(sh);
}

uint64_t gdi_text_out(const uint32_t* w, int n)
{
    uint32_t text = rt_arg(w, n, 3);
    if (n < 4 || !text)
        return 1;
    int32_t x = int32_t(rt_arg(w, n, 1)), y = int32_t(rt_arg(w, n, 2));
    return text_out(rt_arg(w, n, 0), x, y, clamp32(int64_t(x) + 4096), clamp32(int64_t(y) + 4096), text,
                    int32_t(rt_arg(w, n, 4)), DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
}

uint64_t gdi_init_common_controls(const uint32_t*, int) { return 0; }

// An image list is a bare handle like a palette; added images are not kept, and ImageList_Destroy
// just frees the handle.
uint64_t gdi_image_list_create(const uint32_t*, int) { return w32_handle_new(W32_GDI, nullptr); }

uint64_t gdi_image_list_add(const uint32_t*, int) { return 0; }

uint64_t gdi_image_list_destroy(const uint32_t* w, int n)
{
    release(rt_arg(w, n, 0));
    return 1;
}

// Connects guest import names to the functions above. GDI32 and COMCTL32 entries carry the module
// name, while the USER32 ones at the end are given by bare function name.
RT_BIND_TABLE(win32_gdi)
{
    rt_bind_import("GDI32.dll!BitBlt", gdi_bit_blt);
    rt_bind_import("GDI32.dll!CreateCompatibleDC", gdi_create_compatible_dc);
    rt_bind_import("GDI32.dll!CreateFontA", gdi_create_font);
    rt_bind_import("GDI32.dll!CreatePalette", gdi_create_palette);
    rt_bind_import("GDI32.dll!CreateSolidBrush", gdi_create_solid_brush);
    rt_bind_import("GDI32.dll!DeleteDC", gdi_delete_dc);
    rt_bind_import("GDI32.dll!DeleteObject", gdi_delete_object);
    rt_bind_import("GDI32.dll!ExtTextOutA", gdi_ext_text_out);
    rt_bind_import("GDI32.dll!GetDeviceCaps", gdi_get_device_caps);
    rt_bind_import("GDI32.dll!GetObjectA", gdi_get_object);
    rt_bind_import("GDI32.dll!GetStockObject", gdi_get_stock_object);
    rt_bind_import("GDI32.dll!GetTextExtentPoint32A", gdi_get_text_extent_point32);
    rt_bind_import("GDI32.dll!GetTextFaceA", gdi_get_text_face);
    rt_bind_import("GDI32.dll!GetTextMetricsA", gdi_get_text_metrics);
    rt_bind_import("GDI32.dll!RealizePalette", gdi_realize_palette);
    rt_bind_import("GDI32.dll!SelectObject", gdi_select_object);
    rt_bind_import("GDI32.dll!SelectPalette", gdi_select_palette);
    rt_bind_import("GDI32.dll!SetBkColor", gdi_set_bk_color);
    rt_bind_import("GDI32.dll!SetBkMode", gdi_set_bk_mode);
    rt_bind_import("GDI32.dll!SetTextColor", gdi_set_text_color);
    rt_bind_import("GDI32.dll!StretchDIBits", gdi_stretch_dib_bits);
    rt_bind_import("GDI32.dll!TextOutA", gdi_text_out);
    // InitCommonControls is imported by ordinal; its slot is known.
    if (rt_import_slot("COMCTL32.dll!#17"))
        rt_bind_import("COMCTL32.dll!#17", gdi_init_common_controls);
    else
        rt_bind(0xc906f4, gdi_init_common_controls, "COMCTL32.dll!#17");
    rt_bind_import("COMCTL32.dll!ImageList_Add", gdi_image_list_add);
    rt_bind_import("COMCTL32.dll!ImageList_Create", gdi_image_list_create);
    rt_bind_import("COMCTL32.dll!ImageList_Destroy", gdi_image_list_destroy);
    // The USER32 functions that draw into a device context.
    w32_bind_user_import("DrawTextA", w32dlg_DrawTextA);
    w32_bind_user_import("FillRect", w32dlg_FillRect);
    w32_bind_user_import("FrameRect", w32dlg_FrameRect);
}
