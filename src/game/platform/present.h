// Frame-level display operations: presenting the picture or a rectangle of
// it, and clearing the draw surface to the fog colour (with DirectDraw, or
// with a screen-sized quad on the Direct3D road).
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A margin the Direct3D clear adds to the screen size.
constexpr guest::ref<double> clear_margin{0x4e369d};

uint32_t ddraw_present_rect(const rt_callbacks* cb, uint32_t display, uint32_t rect);
uint32_t ddraw_fill_rect_fog(const rt_callbacks* cb, uint32_t display, uint32_t rect);
uint32_t d3d_clear_fog(const rt_callbacks* cb, uint32_t display);
