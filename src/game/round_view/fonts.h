// Sprite fonts: glyphs cut from font images in texture memory, one sprite
// packet per printed character; the set-up of the eight fonts and the layout
// of texts (measuring, printing through a draw callback, into sprite arrays).
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/runtime/guest_record.h"

// A glyph table holds 6-byte records: u, v, width, height, 16-bit baseline.
// A null table prints and measures nothing.
struct font_record {
    const uint8_t* glyphs;
    int32_t spacing; // added after every glyph
};

// The pen: where the next glyph goes, the texture offsets of the font's image,
// the sprite template (or the one packet font_print fills), and what draws a
// filled packet.
struct font_pen {
    int32_t* x;
    int32_t* y;
    uint8_t base_u;
    uint8_t base_v;
    uint8_t* sprite; // 24 bytes
    void (*draw)(void* user, uint8_t* packet);
    void* user;
};

constexpr uint32_t FONT_SPRITE_SIZE = 24;
constexpr int FONT_SPACE = 47, FONT_LINE = 43;

int font_glyph(uint8_t c);
int32_t font_string_width(const font_record* font, const char* text);
int32_t font_print(const font_record* font, const font_pen* pen, const char* text);
int32_t font_sprite_print(const font_record* font, const font_pen* pen, uint8_t* sprites, const char* text);
int32_t font_sprite_print_xy(const font_record* font, const font_pen* pen, int32_t x, int32_t y, uint8_t* sprites,
                             const char* text);
int32_t font_sprite_print_centered(const font_record* font, const font_pen* pen, int32_t x, int32_t y, uint8_t* sprites,
                                   const char* text);

// The font block in guest memory that font_init fills.
constexpr uint32_t FONT_BLOCK = 0x5024d0, FONT_BLOCK_SIZE = 0x350;
constexpr uint32_t FB_PEN_X = 0x0, FB_PEN_Y = 0x4, FB_BASE_U = 0x8, FB_BASE_V = 0xc, FB_TEMPLATE = 0x48,
                   FB_SPACING = 0x108, FB_PALETTE = 0x128, FB_PALETTE_SIZE = 0x200, FB_COLOURS = 0x2f4,
                   FB_GLYPHS = 0x328, FB_COLOUR_BYTE = 0x348;
constexpr uint32_t FONT_COUNT = 8, FONT_COLOURS = 26;

// A font's base texel in the font block: bytes added to every glyph's u and v.
struct font_texel : guest::record<font_texel, 8> {
    using record::record;
    auto base_u() const { return field<uint8_t, 0>(); }
    auto base_v() const { return field<uint8_t, 4>(); }
};

// The font block as a record, at the offsets font_init lays its host copy out by.
struct font_block : guest::record<font_block, FONT_BLOCK_SIZE> {
    using record::record;
    auto pen_x() const { return field<int32_t, FB_PEN_X>(); }
    auto pen_y() const { return field<int32_t, FB_PEN_Y>(); }
    font_texel texel(uint32_t f) const { return guest::element<font_texel>(address() + FB_BASE_U, int(f)); }
    // Font f's 24-byte sprite template.
    uint32_t sprite_template(uint32_t f) const { return address() + FB_TEMPLATE + FONT_SPRITE_SIZE * f; }
    auto spacings() const { return fields<int32_t, FB_SPACING, FONT_COUNT>(); }
    // Guest address of each font's glyph table, 0 for none.
    auto glyph_tables() const { return fields<uint32_t, FB_GLYPHS, FONT_COUNT>(); }
    auto colour_bytes() const { return fields<uint8_t, FB_COLOUR_BYTE, FONT_COUNT>(); }
};
constexpr font_block fonts_block{FONT_BLOCK};
constexpr uint32_t TEXTURE_PAGES = 512, TEXTURE_PAGE_SIZE = 48;

struct font_env {
    uint8_t* block;         // guest 0x5024d0
    uint8_t* pages;         // texture-page table, 512 entries
    const int32_t* page_of; // texture-page number of each font
    const uint32_t* images; // guest address of each font's image record
    void* (*mem)(void* user, uint32_t address, uint32_t width);
    uint64_t (*call3)(void* user, uint32_t function, uint32_t a, uint32_t b, uint32_t c);
    void* user;
};

// Sets up the eight fonts; the last colour converted.
uint32_t font_init(const font_env* env);
