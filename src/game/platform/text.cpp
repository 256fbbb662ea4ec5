#include "game/platform/text.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "host/runtime/game_functions.h"

namespace {

// The frame: the device context word, then the SIZE a measurement fills.
constexpr uint32_t S_DC = 0, S_SIZE = 8;

uint32_t colorref(uint32_t style, uint32_t at)
{
    return (g_rd32(style + at) & 0xff) | (g_rd32(style + at + 4) & 0xff) << 8 | (g_rd32(style + at + 8) & 0xff) << 16;
}

uint32_t get_dc(const rt_callbacks* cb)
{
    en_call(cb, gf::ddraw_get_dc, EN_DISPLAY, cb->frame + S_DC, 0);
    return g_rd32(cb->frame + S_DC);
}

void release_dc(const rt_callbacks* cb, uint32_t dc)
{
    en_call(cb, gf::ddraw_release_dc, EN_DISPLAY, dc, 0);
}

void colors(const rt_callbacks* cb, uint32_t style, uint32_t dc, uint32_t offset)
{
    en_win(cb, "SetBkColor", {dc, colorref(style, TS_BACK)});
    en_win(cb, "SetTextColor", {dc, colorref(style, offset)});
    en_win(cb, "SetBkMode", {dc, g_rd32(style + TS_BK_MODE)});
}

uint32_t extent(const rt_callbacks* cb, uint32_t text, uint32_t which)
{
    const uint32_t dc = get_dc(cb);
    const uint32_t length = en_win(cb, "lstrlenA", {text});
    en_win(cb, "GetTextExtentPoint32A", {dc, text, length, cb->frame + S_SIZE});
    release_dc(cb, dc);
    return g_rd32(cb->frame + S_SIZE + 4 * which);
}

// Steps shared by both draws once the context is had and the font selected.
uint32_t draw_passes(const rt_callbacks* cb, uint32_t style, uint32_t dc, uint32_t text, uint32_t length,
                     int32_t x, int32_t y)
{
    if (g_rd32(style + TS_SHADOW_ON)) {
        const int32_t d = int32_t(g_rd32(style + TS_SHADOW_OFFSET));
        colors(cb, style, dc, TS_SHADOW);
        en_win(cb, "TextOutA", {dc, uint32_t(x + d), uint32_t(y + d), text, length});
    }
    colors(cb, style, dc, TS_TEXT);
    const uint32_t r = en_win(cb, "TextOutA", {dc, uint32_t(x), uint32_t(y), text, length});
    if (const uint32_t font = g_rd32(style + TS_FONT); font != 0)
        en_win(cb, "SelectObject", {dc, g_rd32(style + TS_SAVED_FONT)});
    release_dc(cb, dc);
    return r;
}

void select_font(const rt_callbacks* cb, uint32_t style, uint32_t dc)
{
    if (const uint32_t font = g_rd32(style + TS_FONT); font != 0)
        g_wr32(style + TS_SAVED_FONT, en_win(cb, "SelectObject", {dc, font}));
}

} // namespace

uint32_t text_draw(const rt_callbacks* cb, uint32_t style, uint32_t text, uint32_t x, uint32_t y)
{
    const uint32_t dc = get_dc(cb);
    const uint32_t length = en_win(cb, "lstrlenA", {text});
    select_font(cb, style, dc);
    return draw_passes(cb, style, dc, text, length, int32_t(x), int32_t(y));
}

uint32_t text_draw_centered(const rt_callbacks* cb, uint32_t style, uint32_t text, uint32_t cx, uint32_t cy)
{
    const uint32_t dc = get_dc(cb);
    const uint32_t length = en_win(cb, "lstrlenA", {text});
    // Measured before the style's font is selected, as the game does.
    en_win(cb, "GetTextExtentPoint32A", {dc, text, length, cb->frame + S_SIZE});
    select_font(cb, style, dc);
    const int32_t width = int32_t(g_rd32(cb->frame + S_SIZE)), height = int32_t(g_rd32(cb->frame + S_SIZE + 4));
    return draw_passes(cb, style, dc, text, length, int32_t(cx) - width / 2, int32_t(cy) - height / 2);
}

uint32_t text_width(const rt_callbacks* cb, uint32_t, uint32_t text) { return extent(cb, text, 0); }
uint32_t text_height(const rt_callbacks* cb, uint32_t, uint32_t text) { return extent(cb, text, 1); }

uint32_t text_set_color(const rt_callbacks*, uint32_t style, uint32_t red, uint32_t green, uint32_t blue)
{
    g_wr32(style + TS_TEXT, red);
    g_wr32(style + TS_TEXT + 4, green);
    g_wr32(style + TS_TEXT + 8, blue);
    return style;
}

uint32_t text_set_shadow(const rt_callbacks*, uint32_t style, uint32_t on, uint32_t offset)
{
    g_wr32(style + TS_SHADOW_ON, on);
    g_wr32(style + TS_SHADOW_OFFSET, offset);
    return style;
}
