/*
 * Turns text into sprite packets and fills the font tables that this needs. A character becomes a
 * glyph index, the index selects a 6-byte glyph record, and that record supplies the size and
 * texture fields of a packet. Measuring and printing share this path. The pen position lives
 * behind pointers, so one print leaves it where the next can continue. font_init builds the block
 * that holds the glyph tables, spacings and sprite templates, then enters the fonts in the
 * texture-page table and converts the text colours.
 */
#include "game/round_view/fonts.h"

#include "host/runtime/game_functions.h"

#include <cstring>

namespace
{

struct glyph {
    uint8_t u, v, width, height;
    int16_t baseline;
};

// The index is not checked, and the table must not be null, so the callers test font->glyphs
// first. Glyph 11, for example, starts at byte 66.
glyph glyph_at(const font_record* font, int index)
{
    const uint8_t* g = font->glyphs + 6 * index;
    glyph out{g[0], g[1], g[2], g[3], 0};
    // The baseline is copied bytewise because the table gives no alignment guarantee for a 16-bit
    // read.
    memcpy(&out.baseline, g + 4, 2);
    return out;
}

void put16(uint8_t* p, int32_t v)
{
    const int16_t w = int16_t(v);
    memcpy(p, &w, 2);
}

// The packet fields of one glyph at the pen; the command byte is left alone.
void fill_glyph(uint8_t* p, const font_pen* pen, const glyph& g, int32_t x)
{
    p[4] = p[5] = p[6] = 255;
    put16(p + 8, x);
    // The pen's y is a baseline, while the packet wants the top edge. With y 100, baseline 2 and
    // height 10 the sprite starts at 92.
    put16(p + 10, *pen->y + g.baseline - g.height);
    put16(p + 12, g.width);
    put16(p + 14, g.height);
    // Texture coordinates are bytes and wrap at 256: a base of 250 plus a glyph u of 10 gives 4.
    p[16] = uint8_t(pen->base_u + g.u);
    p[17] = uint8_t(pen->base_v + g.v);
    p[18] = uint8_t(pen->base_u + g.u + g.width);
    p[19] = uint8_t(pen->base_v + g.v + g.height);
}

constexpr char BACKSPACE = 8, NEWLINE = 10, RETURN = 13;

} // namespace

// Maps a character to its glyph index. The run from '0' to '|' maps straight to 0 to 76, so 'A' is
// 17. The punctuation below '0' borrows slots from that run: '!' shares 44 with the backslash and
// '.' shares 11 with ';'. Anything else becomes a space.
int font_glyph(uint8_t c)
{
    if (c >= '0' && c <= '|')
        return c - '0';
    switch (c) {
    case '!':
        return 44;
    case '\'':
        return 48;
    case '*':
        return 75;
    case ',':
        return 46;
    case '.':
        return 11;
    default:
        return FONT_SPACE;
    }
}

// A newline restarts the count, so the result is the width of the last line, not of the widest.
// The spacing after the final glyph is included.
int32_t font_string_width(const font_record* font, const char* text)
{
    if (!font->glyphs)
        return 0;
    int32_t w = 0;
    for (const char* c = text; *c; c++) {
        if (*c == BACKSPACE)
            w -= 1;
        else if (*c == NEWLINE)
            w = 0;
        else if (*c != RETURN)
            w += glyph_at(font, font_glyph(uint8_t(*c))).width + font->spacing;
    }
    return w;
}

// Every glyph goes through the one packet at pen->sprite, so the draw callback must be done with
// it on return: the next glyph overwrites it. The result is the number of characters passed, also
// when there is no glyph table and the pen stays put.
int32_t font_print(const font_record* font, const font_pen* pen, const char* text)
{
    int32_t count = 0;
    if (!font->glyphs) {
        while (text[count])
            count++;
        return count;
    }
    const int32_t line = glyph_at(font, FONT_LINE).height;
    const int32_t space = glyph_at(font, FONT_SPACE).width;
    // The running x is kept locally; the pen's own x is updated just before a glyph is drawn and
    // once more at the end.
    int32_t x = *pen->x;
    for (; text[count]; count++) {
        const char c = text[count];
        if (c == BACKSPACE) {
            x -= 1;
        } else if (c == NEWLINE) {
            *pen->y += line;
            x = 0;
        } else if (c == RETURN) {
            *pen->y += line;
        } else if (c == ' ') {
            x += space + font->spacing;
        } else {
            const glyph g = glyph_at(font, font_glyph(uint8_t(c)));
            // An empty glyph is skipped without moving the pen, not even by the spacing.
            if (!g.width || !g.height)
                continue;
            fill_glyph(pen->sprite, pen, g, x);
            // Clears the semi-transparency bit of the command byte, which fill_glyph leaves as it
            // was.
            pen->sprite[7] &= uint8_t(~2);
            *pen->x = x;
            if (pen->draw)
                pen->draw(pen->user, pen->sprite);
            x += g.width + font->spacing;
        }
    }
    *pen->x = x;
    return count;
}

// Each character owns one 24-byte slot, including spaces and control characters, whose slots are
// left untouched. The array therefore needs 24 bytes per character of text: "A B" fills slots 0
// and 2.
int32_t font_sprite_print(const font_record* font, const font_pen* pen, uint8_t* sprites, const char* text)
{
    int32_t count = 0;
    if (!font->glyphs) {
        while (text[count])
            count++;
        return count;
    }
    const int32_t line = glyph_at(font, FONT_LINE).height;
    const int32_t space = glyph_at(font, FONT_SPACE).width;
    for (uint8_t* r = sprites; text[count]; count++, r += FONT_SPRITE_SIZE) {
        const char c = text[count];
        if (c == BACKSPACE) {
            *pen->x -= 1;
        } else if (c == NEWLINE) {
            *pen->x = 0;
            *pen->y += line;
        } else if (c == RETURN) {
            *pen->y += line;
        } else if (c == ' ') {
            *pen->x += space + font->spacing;
        } else {
            const glyph g = glyph_at(font, font_glyph(uint8_t(c)));
            // The template comes first, because fill_glyph sets only part of the packet; the
            // command byte comes from here.
            memcpy(r, pen->sprite, FONT_SPRITE_SIZE);
            fill_glyph(r, pen, g, *pen->x);
            if (pen->draw)
                pen->draw(pen->user, r);
            *pen->x += g.width + font->spacing;
        }
    }
    return count;
}

int32_t font_sprite_print_xy(const font_record* font, const font_pen* pen, int32_t x, int32_t y, uint8_t* sprites,
                             const char* text)
{
    *pen->x = x;
    *pen->y = y;
    return font_sprite_print(font, pen, sprites, text);
}

// A width of 41 centred on 160 starts at 140. For text with newlines the width is that of the last
// line.
int32_t font_sprite_print_centered(const font_record* font, const font_pen* pen, int32_t x, int32_t y, uint8_t* sprites,
                                   const char* text)
{
    // The game halves by an arithmetic shift: an odd width rounds toward minus infinity.
    *pen->x = x - (font_string_width(font, text) >> 1);
    *pen->y = y;
    return font_sprite_print(font, pen, sprites, text);
}

namespace
{

constexpr uint32_t TABLE_PINK = 0x4e6c60, TABLE_SCORE = 0x4e7206, TABLE_SPEED = 0x4e6ffc, TABLE_SMALL = 0x4e6e2e,
                   TABLE_LAST = 0x4e7038;
// Indexed by font number. Fonts 0, 1 and 5 share one table, as do 2 and 3, so they may differ in
// spacing and image but not in glyph shapes.
constexpr uint32_t GLYPH_TABLES[FONT_COUNT] = {TABLE_PINK,  TABLE_PINK, TABLE_SCORE, TABLE_SCORE,
                                               TABLE_SPEED, TABLE_PINK, TABLE_SMALL, TABLE_LAST};
constexpr int32_t SPACINGS[FONT_COUNT] = {-1, -1, 0, 0, 3, 7, -1, 1};
// One entry short of FONT_COUNT: the last font takes its byte from its image record.
constexpr int8_t COLOUR_BYTES[FONT_COUNT - 1] = {-19, -10, -16, -11, -11, -7, -18};

// Image record of a font.
constexpr uint32_t IMG_PICTURE = 0, IMG_LOADED = 4, IMG_CLUT = 8, IMG_CLUT_A = 12, IMG_CLUT_B = 16, IMG_COLOUR = 20,
                   IMG_SIZE = 24;

struct rgb {
    uint8_t r, g, b;
};
constexpr rgb PINK{252, 144, 184};

// Indices without a case of their own come out pink.
rgb palette_colour(uint32_t i)
{
    switch (i) {
    case 1:
        return {255, 255, 0};
    case 2:
    case 25:
        return {0, 0, 0};
    case 3:
        return {0, 252, 0};
    case 4:
        return {0, 0, 252};
    case 20:
        return {100, 255, 100};
    default:
        return PINK;
    }
}

// A declared game function of three words through the record's call.
template <uint32_t A, int... C>
uint64_t call3(const font_env* env, game_fn<A, C...> f, uint32_t a, uint32_t b, uint32_t c)
{
    const auto w = game_args(f, a, b, c);
    return env->call3(env->user, A, w.w[0], w.w[1], w.w[2]);
}

void put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
uint32_t get32(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

} // namespace

uint32_t font_init(const font_env* env)
{
    uint8_t* b = env->block;
    put32(b + FB_PEN_X, 0);
    put32(b + FB_PEN_Y, 0);
    for (uint32_t f = 0; f < FONT_COUNT; f++) {
        put32(b + FB_GLYPHS + 4 * f, GLYPH_TABLES[f]);
        put32(b + FB_SPACING + 4 * f, uint32_t(SPACINGS[f]));
    }
    for (uint32_t f = 0; f < FONT_COUNT; f++) {
        const uint32_t image = env->images[f];
        uint8_t* img = static_cast<uint8_t*>(env->mem(env->user, image, IMG_SIZE));
        // The loaded word lives in the image record, so a colour table is loaded once even if
        // font_init runs again or two fonts name the same image.
        if (!get32(img + IMG_LOADED)) {
            const uint32_t clut =
                uint32_t(call3(env, gf::Load4BitClut, get32(img + IMG_PICTURE), image + IMG_CLUT_A, image + IMG_CLUT_B));
            put32(img + IMG_CLUT, clut);
            put32(img + IMG_LOADED, 1);
        }
        // Pages are counted down from the end of the table: page number 0 becomes entry 511.
        const int64_t page = int64_t(TEXTURE_PAGES - 1) - env->page_of[f];
        uint8_t* t = b + FB_TEMPLATE + FONT_SPRITE_SIZE * f;
        t[7] = 0x7c;
        t[5] = 32;
        put32(t + 16, 0);
        put32(t + 20, uint32_t(page));
        // A page number outside the table leaves the table alone.
        if (page >= 0 && page < TEXTURE_PAGES) {
            uint8_t* e = env->pages + TEXTURE_PAGE_SIZE * uint32_t(page);
            // Copies three adjacent words at once: the colour table result and the two words after
            // it, whose addresses were passed to the load call.
            memcpy(e, img + IMG_CLUT, 12);
            // This is a guest address, not a host pointer. All fonts point at the same palette
            // area, which is zeroed below.
            put32(e + 12, FONT_BLOCK + FB_PALETTE);
            put32(e + 16, 1);
            put32(e + 32, 1);
            put32(e + 40, 1);
            put32(e + 44, 0);
        }
        b[FB_COLOUR_BYTE + f] = f == FONT_COUNT - 1 ? img[IMG_COLOUR] : uint8_t(COLOUR_BYTES[f]);
    }
    memset(b + FB_PALETTE, 0, FB_PALETTE_SIZE);
    uint32_t last = 0;
    for (uint32_t i = 0; i < FONT_COLOURS; i++) {
        const rgb c = palette_colour(i);
        // The table keeps the low 16 bits of each colour, while the return value is the full word
        // of the last one.
        last = uint32_t(call3(env, gf::gpu_rgb_to_16, c.r, c.g, c.b));
        put16(b + FB_COLOURS + 2 * i, int32_t(last));
    }
    return last;
}
