// Text written with GDI straight onto the draw surface: an optional shadow
// copy first, then the text, in the colours and font of a text style record.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The text style record: colours are three words {red, green, blue} of
// which the low bytes count.
struct text_style : guest::record<text_style, 100> {
    using record::record;
    // The seventeen words its constructor sets from a table.
    auto words() const { return fields<uint32_t, 0, 17>(); }
    auto text_colour() const { return fields<uint32_t, 0, 3>(); }
    auto back_colour() const { return fields<uint32_t, 12, 3>(); }
    auto shadow_colour() const { return fields<uint32_t, 24, 3>(); }
    // The GDI background mode: 1 transparent, 2 opaque.
    auto bk_mode() const { return field<uint32_t, 36>(); }
    auto shadow_on() const { return field<uint32_t, 52>(); }
    // Added to x and y.
    auto shadow_offset() const { return field<int32_t, 56>(); }
    // 0 for the device context's own font.
    auto font() const { return field<uint32_t, 60>(); }
    // The font selected before font(), kept while drawing.
    auto saved_font() const { return field<uint32_t, 64>(); }
    // The face name, in GDI's 32 characters.
    auto face() const { return fields<char, 68, 32>(); }
};

uint32_t text_draw(const rt_callbacks* cb, uint32_t style, uint32_t text, uint32_t x, uint32_t y);
uint32_t text_draw_centered(const rt_callbacks* cb, uint32_t style, uint32_t text, uint32_t cx, uint32_t cy);
uint32_t text_width(const rt_callbacks* cb, uint32_t style, uint32_t text);
uint32_t text_height(const rt_callbacks* cb, uint32_t style, uint32_t text);
uint32_t text_set_color(const rt_callbacks* cb, uint32_t style, uint32_t red, uint32_t green, uint32_t blue);
uint32_t text_set_shadow(const rt_callbacks* cb, uint32_t style, uint32_t on, uint32_t offset);
