// The texture pages: the texture-page table with its header, the Direct3D
// texture record of each page and the scale table of the Direct3D loading.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t EN_TEXTURE_COUNT = 512;

constexpr uint32_t EN_TEXTURE_PAGES = 0xa30c48;
constexpr uint32_t EN_TEXTURE_PAGES_BYTES = 0x6000;
// The table's header: pages registered, and the next free index.
constexpr uint32_t EN_TEXTURE_HEADER = 0xa36c48;
struct texture_page_header : guest::record<texture_page_header, 16> {
    using record::record;
    auto count() const { return field<uint32_t, 0>(); }
    // Pages registered with flag bit 5.
    auto kept() const { return field<uint32_t, 4>(); }
    auto next_free() const { return field<uint32_t, 12>(); }
};
constexpr texture_page_header TEXTURE_HEADER{EN_TEXTURE_HEADER};

// One Direct3D texture record per page, in use while its handle is not 0.
constexpr uint32_t EN_D3D_TEXTURES = 0xa2dc48;
constexpr uint32_t EN_D3D_TEXTURE_SIZE = 24;
struct d3d_texture : guest::record<d3d_texture, EN_D3D_TEXTURE_SIZE> {
    using record::record;
    auto handle() const { return field<uint32_t, 0>(); }
    // The number of alpha bits of the chosen format.
    auto alpha_bits() const { return field<int32_t, 4>(); }
    // IDirect3DTexture2 of the texture surface.
    auto texture() const { return field<uint32_t, 8>(); }
    // The surface the device uses: in video memory, or the system one itself.
    auto surface() const { return field<uint32_t, 12>(); }
    auto palette() const { return field<uint32_t, 16>(); }
    // 1 when a system-memory surface was loaded into a video-memory one.
    auto loaded_separately() const { return field<uint32_t, 20>(); }
};
inline d3d_texture d3d_texture_of(uint32_t page) { return guest::element<d3d_texture>(EN_D3D_TEXTURES, int32_t(page)); }

// An entry of the Direct3D loading's scale table: the page, its size, the
// size divided by its two divisors, which shrink the page to fit the budget.
struct texture_scale : guest::record<texture_scale, 24> {
    using record::record;
    auto page() const { return field<uint32_t, 0>(); }
    // Width x height x bytes per texel; 0 for an empty page.
    auto bytes() const { return field<uint32_t, 4>(); }
    // Truncated toward zero; -2^31 outside the 32-bit range.
    auto scaled() const { return field<int32_t, 8>(); }
    auto u_divisor() const { return field<float, 12>(); }
    auto v_divisor() const { return field<float, 16>(); }
};

// The tables lie end to end.
static_assert(EN_D3D_TEXTURES + EN_D3D_TEXTURE_SIZE * EN_TEXTURE_COUNT == EN_TEXTURE_PAGES);
static_assert(EN_TEXTURE_PAGES + EN_TEXTURE_PAGES_BYTES == EN_TEXTURE_HEADER);
