// The platform library's texture pages of the Direct3D road.
#pragma once
#include "host/dx/dx_service.h"
#include "host/runtime/bind.h"

#include <cstdint>

// The buffers of the pages loaded as Direct3D textures: a count, then that
// many guest pointers, each 0x2000 bytes into its heap block.
constexpr uint32_t PF_TEX_BUFFERS = 0xbe0350;
constexpr uint32_t PF_TEX_BUFFER_COUNT = 0x4e85d8;
constexpr uint32_t PF_TEX_BUFFER_OFFSET = 0x2000;

// Frees every page buffer through the game's free and empties the list; with
// no Direct3D texture (the count 0) it frees nothing. Returns 0.
uint32_t tex_pages_free(const rt_callbacks* cb);

// The chosen texture pixel format (a DDPIXELFORMAT) and the device's limits.
constexpr uint32_t PF_TEX_FORMAT = 0xc8b350, PF_TEX_FORMAT_SIZE = 32;
constexpr DDPIXELFORMAT TEX_FORMAT{PF_TEX_FORMAT};
constexpr uint32_t PF_TEX_SQUARE_ONLY = 0xc84f50, PF_TEX_MAX_W = 0xc84f54, PF_TEX_MAX_H = 0xc84f58,
                   PF_TEX_MIN_W = 0xc84f5c, PF_TEX_MIN_H = 0xc84f60;
// The game's factors for halving and doubling a texture's size.
constexpr uint32_t PF_TEX_HALF = 0x4e491c, PF_TEX_DOUBLE = 0x4e4920;
// The format-choice context: wanted bits and channels, the best differences
// so far, then the best format.
constexpr uint32_t TFC_BITS = 0, TFC_RED = 4, TFC_GREEN = 8, TFC_BLUE = 12, TFC_ALPHA = 16, TFC_BEST_BITS = 20,
                   TFC_BEST_CHANNELS = 24, TFC_BEST_ALPHA = 28, TFC_FORMAT = 32, TFC_SIZE = 64;
// A Direct3D texture record (512 from 0xa2dc48, one per page).
constexpr uint32_t TR_HANDLE = 0, TR_ALPHA_BITS = 4, TR_TEXTURE = 8, TR_SURFACE = 12, TR_PALETTE = 16,
                   TR_LOADED = 20;

// trunc(n / f) as an integer; 0x80000000 when that is not a number or does
// not fit in 32 bits.
int32_t pf_tex_fit(double n, float f);

uint32_t tex_choose_format(const rt_callbacks* cb, uint32_t bits, uint32_t red, uint32_t green, uint32_t blue,
                               uint32_t alpha);
// One offered format (a DDSURFACEDESC) scored against the context; 1 goes on.
uint32_t tex_format_enum_cb(const rt_callbacks* cb, uint32_t desc, uint32_t context);
uint32_t tex_format_bits(const rt_callbacks* cb);
// Fits the page's size to the device, scaling the two floats at sx and sy.
uint32_t fit_texture_size(const rt_callbacks* cb, uint32_t page, uint32_t sx, uint32_t sy);
uint32_t tex_create(const rt_callbacks* cb, uint32_t record, uint32_t page, uint32_t sx, uint32_t sy);
