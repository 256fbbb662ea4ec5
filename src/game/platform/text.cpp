/*
 * Draws and measures text with GDI on the display's draw surface. A draw takes a device context,
 * measures the string's length, selects the style's font, writes the shadow and text passes, then
 * puts the old font back and releases the context. Each context obtained must be released on the
 * same path, since the surface is tied up by GDI meanwhile. The previous font is parked in the
 * style record itself, so selecting and restoring have to come in pairs.
 */
#include "game/platform/text.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "host/runtime/game_functions.h"

namespace {

// The frame: the device context word, then the SIZE a measurement fills.
struct text_frame : guest::record<text_frame, 16> {
    using record::record;
    // The context word sits at 0 and the two size words at 8 and 12, so a measurement never
    // overwrites the context.
    auto dc() const { return field<uint32_t, 0>(); }
    auto extent() const { return fields<int32_t, 8, 2>(); }
};

// Packs red into the low byte, as GDI expects: {255, 128, 0} gives 0x0080ff. Higher bits are
// dropped, so 300 counts as 44.
uint32_t colorref(guest::array<uint32_t, 3> c)
{
    return (c[0] & 0xff) | (c[1] & 0xff) << 8 | (c[2] & 0xff) << 16;
}

uint32_t get_dc(const rt_callbacks* cb)
{
    const text_frame f{cb->frame};
    en_call(cb, gf::ddraw_get_dc, EN_DISPLAY, f.dc().address(), 0);
    return f.dc();
}

void release_dc(const rt_callbacks* cb, uint32_t dc)
{
    en_call(cb, gf::ddraw_release_dc, EN_DISPLAY, dc, 0);
}

void colors(const rt_callbacks* cb, text_style style, uint32_t dc, guest::array<uint32_t, 3> colour)
{
    en_win(cb, "SetBkColor", {dc, colorref(style.back_colour())});
    en_win(cb, "SetTextColor", {dc, colorref(colour)});
    en_win(cb, "SetBkMode", {dc, style.bk_mode()});
}

// which picks the word of the SIZE: 0 for width, 1 for height. No style font is selected, so the
// figures are for the context's own font.
uint32_t extent(const rt_callbacks* cb, uint32_t text, uint32_t which)
{
    const uint32_t dc = get_dc(cb);
    const uint32_t length = en_win(cb, "lstrlenA", {text});
    const auto size = text_frame{cb->frame}.extent();
    en_win(cb, "GetTextExtentPoint32A", {dc, text, length, size.address()});
    release_dc(cb, dc);
    return uint32_t(size[which].get());
}

// Steps shared by both draws once the context is had and the font selected.
uint32_t draw_passes(const rt_callbacks* cb, text_style style, uint32_t dc, uint32_t text, uint32_t length,
                     int32_t x, int32_t y)
{
    // The shadow goes first so that the text lies over it; a negative offset puts it up and to the
    // left.
    if (style.shadow_on()) {
        const int32_t d = style.shadow_offset();
        colors(cb, style, dc, style.shadow_colour());
        en_win(cb, "TextOutA", {dc, uint32_t(x + d), uint32_t(y + d), text, length});
    }
    colors(cb, style, dc, style.text_colour());
    // This pass's result is the one returned; the shadow's is ignored.
    const uint32_t r = en_win(cb, "TextOutA", {dc, uint32_t(x), uint32_t(y), text, length});
    // Uses the same test as select_font, since saved_font is only fresh when a font was selected.
    // It must happen before the context is given up.
    if (style.font() != 0)
        en_win(cb, "SelectObject", {dc, style.saved_font()});
    release_dc(cb, dc);
    return r;
}

void select_font(const rt_callbacks* cb, text_style style, uint32_t dc)
{
    if (const uint32_t font = style.font(); font != 0)
        style.saved_font() = en_win(cb, "SelectObject", {dc, font});
}

} // namespace

uint32_t text_draw(const rt_callbacks* cb, uint32_t style, uint32_t text, uint32_t x, uint32_t y)
{
    const uint32_t dc = get_dc(cb);
    const uint32_t length = en_win(cb, "lstrlenA", {text});
    select_font(cb, text_style{style}, dc);
    return draw_passes(cb, text_style{style}, dc, text, length, int32_t(x), int32_t(y));
}

uint32_t text_draw_centered(const rt_callbacks* cb, uint32_t style, uint32_t text, uint32_t cx, uint32_t cy)
{
    const uint32_t dc = get_dc(cb);
    const uint32_t length = en_win(cb, "lstrlenA", {text});
    // Measured before the style's font is selected, as the game does.
    const auto size = text_frame{cb->frame}.extent();
    en_win(cb, "GetTextExtentPoint32A", {dc, text, length, size.address()});
    select_font(cb, text_style{style}, dc);
    const int32_t width = size[0], height = size[1];
    // Halves are cut to whole pixels: a width of 101 centred on 320 starts at 320 - 50 = 270.
    return draw_passes(cb, text_style{style}, dc, text, length, int32_t(cx) - width / 2, int32_t(cy) - height / 2);
}

uint32_t text_width(const rt_callbacks* cb, uint32_t, uint32_t text) { return extent(cb, text, 0); }
uint32_t text_height(const rt_callbacks* cb, uint32_t, uint32_t text) { return extent(cb, text, 1); }

// Changes the text colour only; background and shadow colours keep their values. The style address
// is handed back.
uint32_t text_set_color(const rt_callbacks*, uint32_t style, uint32_t red, uint32_t green, uint32_t blue)
{
    const auto c = text_style{style}.text_colour();
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    return style;
}

uint32_t text_set_shadow(const rt_callbacks*, uint32_t style, uint32_t on, uint32_t offset)
{
    text_style{style}.shadow_on() = on;
    // The word is read as signed, so 0xfffffffe means -2.
    text_style{style}.shadow_offset() = int32_t(offset);
    return style;
}
