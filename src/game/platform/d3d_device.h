// The Direct3D road's set-up: IDirect3D2 from DirectDraw, the device on the
// draw surface with its viewport and two materials, the capabilities the
// texture code reads, the render-state block and the frame's scene brackets.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The render-state block: the values the game wants and the drawing's caches.
struct render_state_block : guest::record<render_state_block, 108> {
    using record::record;
    // Also the drawing's shade-mode cache.
    auto shade() const { return field<uint32_t, 0>(); }
    auto fill() const { return field<uint32_t, 4>(); }
    auto antialias() const { return field<uint32_t, 16>(); }
    auto dither() const { return field<uint32_t, 20>(); }
    auto perspective() const { return field<uint32_t, 24>(); }
    auto specular() const { return field<uint32_t, 28>(); }
    auto z_enable() const { return field<uint32_t, 32>(); }
    auto z_write() const { return field<uint32_t, 36>(); }
    auto z_func() const { return field<uint32_t, 40>(); }
    auto texture_blend() const { return field<uint32_t, 44>(); }
    auto filter() const { return field<uint32_t, 48>(); }
    // The drawing's caches: alpha blending on, the filter, the two blends.
    auto blend_on() const { return field<uint32_t, 52>(); }
    auto filter_cache() const { return field<uint32_t, 56>(); }
    auto src_blend() const { return field<uint32_t, 100>(); }
    auto dst_blend() const { return field<uint32_t, 104>(); }
};
constexpr uint32_t PF_D3D_STATE_BLOCK = 0xc84f74;
constexpr render_state_block THE_RENDER_STATES{PF_D3D_STATE_BLOCK};

// Direct3D's capability records as GetCaps fills them; the fields read here.
struct D3DPRIMCAPS : guest::record<D3DPRIMCAPS, 56> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    auto dwRasterCaps() const { return field<uint32_t, 8>(); }
    auto dwShadeCaps() const { return field<uint32_t, 28>(); }
    auto dwTextureCaps() const { return field<uint32_t, 32>(); }
};
struct D3DDEVICEDESC : guest::record<D3DDEVICEDESC, 204> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    auto dcmColorModel() const { return field<uint32_t, 8>(); }
    auto dwDevCaps() const { return field<uint32_t, 12>(); }
    auto dpcTriCaps() const { return block<D3DPRIMCAPS, 100>(); }
    auto dwMinTextureWidth() const { return field<uint32_t, 172>(); }
    auto dwMinTextureHeight() const { return field<uint32_t, 176>(); }
    auto dwMaxTextureWidth() const { return field<uint32_t, 180>(); }
    auto dwMaxTextureHeight() const { return field<uint32_t, 184>(); }
};
// The viewport and material descriptions the set-up hands Direct3D.
struct D3DVIEWPORT2 : guest::record<D3DVIEWPORT2, 44> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    auto dwX() const { return field<uint32_t, 4>(); }
    auto dwY() const { return field<uint32_t, 8>(); }
    auto dwWidth() const { return field<uint32_t, 12>(); }
    auto dwHeight() const { return field<uint32_t, 16>(); }
    auto dvClipX() const { return field<float, 20>(); }
    auto dvClipY() const { return field<float, 24>(); }
    auto dvClipWidth() const { return field<float, 28>(); }
    auto dvClipHeight() const { return field<float, 32>(); }
    auto dvMinZ() const { return field<float, 36>(); }
    auto dvMaxZ() const { return field<float, 40>(); }
};
struct D3DMATERIAL : guest::record<D3DMATERIAL, 80> {
    using record::record;
    auto dwSize() const { return field<uint32_t, 0>(); }
    // Red, green, blue, alpha.
    auto diffuse() const { return fields<float, 4, 4>(); }
    auto ambient() const { return fields<float, 20, 4>(); }
    auto specular() const { return fields<float, 36, 4>(); }
    auto power() const { return field<float, 68>(); }
    auto dwRampSize() const { return field<uint32_t, 76>(); }
};

// The device descriptions (hardware, then software) and the capability
// words derived from them.
constexpr uint32_t PF_D3D_CAPS = 0xc84dac;
constexpr guest::ref<uint32_t> d3d_hardware{0xc84f44}, d3d_nonlocal_textures{0xc84f64},
    d3d_stipple_alpha{0xc84f68}, d3d_flat_alpha{0xc84f6c}, d3d_gouraud_alpha{0xc84f70}, d3d_no_z_hsr{0xc84fe0};

uint32_t d3d_init(const rt_callbacks* cb, uint32_t display);
uint32_t d3d_get_device_caps(const rt_callbacks* cb, uint32_t display, uint32_t base);
uint32_t d3d_device_create(const rt_callbacks* cb, uint32_t display);
uint32_t d3d_get_device(const rt_callbacks* cb, uint32_t display);
uint32_t d3d_begin_scene(const rt_callbacks* cb, uint32_t display);
uint32_t d3d_end_scene(const rt_callbacks* cb, uint32_t display);
uint32_t apply_render_states(const rt_callbacks* cb, uint32_t display);
uint32_t create_materials(const rt_callbacks* cb, uint32_t display);
uint32_t d3d_set_background_color(const rt_callbacks* cb, uint32_t display, uint32_t red, uint32_t green,
                                      uint32_t blue);

