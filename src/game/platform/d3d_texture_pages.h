// The platform library's texture pages of the Direct3D road.
#pragma once
#include "game/engine/texture_pages.h"
#include "host/dx/dx_service.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The buffers of the pages loaded as Direct3D textures: a count, then that
// many guest pointers, each 0x2000 bytes into its heap block.
constexpr uint32_t PF_TEX_BUFFERS = 0xbe0350;
constexpr uint32_t PF_TEX_BUFFER_OFFSET = 0x2000;
constexpr guest::array<uint32_t, 512> tex_buffers{PF_TEX_BUFFERS};
constexpr guest::ref<int32_t> tex_buffer_count{0x4e85d8};

// Frees every page buffer through the game's free and empties the list; with
// no Direct3D texture (the count 0) it frees nothing. Returns 0.
uint32_t tex_pages_free(const rt_callbacks* cb);

// The chosen texture pixel format and the device's limits.
constexpr uint32_t PF_TEX_FORMAT = 0xc8b350;
constexpr DDPIXELFORMAT TEX_FORMAT{PF_TEX_FORMAT};
constexpr uint32_t PF_TEX_SQUARE_ONLY = 0xc84f50, PF_TEX_MAX_W = 0xc84f54, PF_TEX_MAX_H = 0xc84f58;
constexpr guest::ref<uint32_t> tex_square_only{PF_TEX_SQUARE_ONLY}, tex_max_width{PF_TEX_MAX_W},
    tex_max_height{PF_TEX_MAX_H}, tex_min_width{0xc84f5c}, tex_min_height{0xc84f60};
// The game's factors for halving and doubling a texture's size.
constexpr guest::ref<float> tex_half{0x4e491c}, tex_double{0x4e4920};

// The format-choice context: wanted bits and channels, the best differences
// so far, then the best format.
struct texture_format_choice : guest::record<texture_format_choice, 64> {
    using record::record;
    auto bits() const { return field<uint32_t, 0>(); }
    auto red() const { return field<uint32_t, 4>(); }
    auto green() const { return field<uint32_t, 8>(); }
    auto blue() const { return field<uint32_t, 12>(); }
    auto alpha() const { return field<uint32_t, 16>(); }
    auto best_bits() const { return field<uint32_t, 20>(); }
    auto best_channels() const { return field<uint32_t, 24>(); }
    auto best_alpha() const { return field<uint32_t, 28>(); }
    auto format() const { return block<DDPIXELFORMAT, 32>(); }
};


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
