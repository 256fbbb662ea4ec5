// Text written with GDI straight onto the draw surface: an optional shadow
// copy first, then the text, in the colours and font of a text style record.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The text style record: colours are three words {red, green, blue} of
// which the low bytes count.
constexpr uint32_t TS_TEXT = 0, TS_BACK = 12, TS_SHADOW = 24, TS_BK_MODE = 36, TS_SHADOW_ON = 52,
                   TS_SHADOW_OFFSET = 56, TS_FONT = 60, TS_SAVED_FONT = 64;

uint32_t text_draw(const rt_callbacks* cb, uint32_t style, uint32_t text, uint32_t x, uint32_t y);
uint32_t text_draw_centered(const rt_callbacks* cb, uint32_t style, uint32_t text, uint32_t cx, uint32_t cy);
uint32_t text_width(const rt_callbacks* cb, uint32_t style, uint32_t text);
uint32_t text_height(const rt_callbacks* cb, uint32_t style, uint32_t text);
uint32_t text_set_color(const rt_callbacks* cb, uint32_t style, uint32_t red, uint32_t green, uint32_t blue);
uint32_t text_set_shadow(const rt_callbacks* cb, uint32_t style, uint32_t on, uint32_t offset);
