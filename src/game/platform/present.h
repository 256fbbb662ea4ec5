// Frame-level display operations: presenting the picture or a rectangle of
// it, and clearing the draw surface to the fog colour (with DirectDraw, or
// with a screen-sized quad on the Direct3D road).
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

constexpr uint32_t PF_SHADE_MODE_CACHE = 0xc84f74;
constexpr uint32_t PF_TEXTURE_CACHE = 0x4e86b0; // the texture page last set; 0x7fff: none
constexpr uint32_t PF_CLEAR_MARGIN = 0x4e369d;  // a double added to the screen size

uint32_t ddraw_present_rect(const rt_callbacks* cb, uint32_t display, uint32_t rect);
uint32_t ddraw_fill_rect_fog(const rt_callbacks* cb, uint32_t display, uint32_t rect);
uint32_t d3d_clear_fog(const rt_callbacks* cb, uint32_t display);
