// The Direct3D road's set-up: IDirect3D2 from DirectDraw, the device on the
// draw surface with its viewport and two materials, the capabilities the
// texture code reads, the render-state block and the frame's scene brackets.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The render-state block: the values the game wants and the drawing's caches.
constexpr uint32_t PF_D3D_STATE_BLOCK = 0xc84f74, PF_D3D_STATE_BYTES = 108;
constexpr uint32_t RSB_SHADE = 0x00, RSB_FILL = 0x04, RSB_ANTIALIAS = 0x10, RSB_DITHER = 0x14,
                   RSB_PERSPECTIVE = 0x18, RSB_SPECULAR = 0x1c, RSB_Z = 0x20, RSB_Z_WRITE = 0x24, RSB_Z_FUNC = 0x28,
                   RSB_TEXTURE_BLEND = 0x2c, RSB_FILTER = 0x30, RSB_ALPHA_BLEND = 0x34, RSB_FILTER_CACHE = 0x38;
// The device descriptions and the capability words derived from them.
constexpr uint32_t PF_D3D_CAPS = 0xc84dac, PF_D3D_DESC_SIZE = 204;
constexpr uint32_t PF_D3D_HARDWARE = 0xc84f44, PF_D3D_NONLOCAL = 0xc84f64, PF_D3D_STIPPLE_ALPHA = 0xc84f68,
                   PF_D3D_FLAT_ALPHA = 0xc84f6c, PF_D3D_GOURAUD_ALPHA = 0xc84f70, PF_D3D_NO_Z_HSR = 0xc84fe0;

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

// fixed globals read elsewhere
constexpr guest::ref<uint32_t> d3d_gouraud_alpha{PF_D3D_GOURAUD_ALPHA};
