// Surface blits, flips, device contexts and presenting the primary surface.
#pragma once
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_service.h"

#include <cstdint>

constexpr uint32_t DDBLT_COLORFILL = 0x400;
constexpr uint32_t DDBLT_KEYSRC = 0x8000;
constexpr uint32_t DDBLTFAST_SRCCOLORKEY = 0x1;
constexpr uint32_t DDBLTFX_dwFillColor = 80;

// IDirectDrawSurface methods: Blt(this, dest rect, source, source rect,
// flags, fx), BltFast(this, x, y, source, source rect, trans), Flip(this,
// override, flags), GetDC(this, out), ReleaseDC(this, dc).
uint64_t dd_blt(const uint32_t* w, int n);
uint64_t dd_blt_fast(const uint32_t* w, int n);
uint64_t dd_flip(const uint32_t* w, int n);
uint64_t dd_get_dc(const uint32_t* w, int n);
uint64_t dd_release_dc(const uint32_t* w, int n);
// Ends GDI's drawing through a surface's device-context value.
void dd_close_dc(dd_surface* s);

// A rectangle {x, y, width, height}; 64-bit, since the game's RECT edges may
// be anything and their differences must not wrap.
struct dd_rect {
    int64_t x, y, w, h;
};

// Copies src_rect of src to dst_rect of dst, stretching, keying (source
// pixels within low..high are skipped) and clipping to both surfaces.
void dd_copy(dd_surface* dst, dd_rect d, const dd_surface* src, dd_rect s, bool keyed, uint16_t low, uint16_t high);
// Shows the primary after drawing into the rectangle r of it.
void dd_present_primary(dd_surface* primary, dd_rect r);
