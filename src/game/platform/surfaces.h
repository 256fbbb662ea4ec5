// The display object's surfaces: the primary, the flip chain with its
// fall-backs, the draw surface, the clipper, device contexts, and the main
// window's place, style and cursor.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t PF_SURFACE_COUNT = 0xc85004; // live surfaces
constexpr guest::ref<uint32_t> surface_count{PF_SURFACE_COUNT};
// Capability flags the DirectDraw set-up derives from the driver's caps
// (THE_DDRAW_CAPS), by address.
constexpr uint32_t PF_CAPS_3D = 0xc84d9c, PF_CAPS_BANKED = 0xc84da0, PF_CAPS_STRETCH = 0xc84da4,
                   PF_CAPS_NO_2D_IN_3D = 0xc84da8;

constexpr uint32_t CAPS_PRIMARY = 0x200, CAPS_FLIP_CHAIN = 0x4218, CAPS_FLIP_CHAIN_ANY = 0x218,
                   CAPS_SYSTEM = 0x800, CAPS_3D_DEVICE = 0x2000, CAPS_VIDEO = 0x4000, CAPS_BACK_BUFFER = 4;

// The game's error box followed by its quit call: the mode-switch failures.
void pf_error_quit(const rt_callbacks* cb, uint32_t number, uint32_t word);
uint32_t pf_error_box(const rt_callbacks* cb, uint32_t number, uint32_t word);
uint32_t pf_quit(const rt_callbacks* cb);

uint32_t create_surface(const rt_callbacks* cb, uint32_t display, uint32_t out, uint32_t width,
                                  uint32_t height, uint32_t caps, uint32_t backs);
uint32_t ddraw_release_surface(const rt_callbacks* cb, uint32_t display, uint32_t slot);
uint32_t release_display_surfaces(const rt_callbacks* cb, uint32_t display, uint32_t keep);
uint32_t ddraw_create_flip_chain(const rt_callbacks* cb, uint32_t display);
uint32_t ddraw_create_window_surfaces(const rt_callbacks* cb, uint32_t display);
uint32_t ddraw_attach_clipper(const rt_callbacks* cb, uint32_t display);
uint32_t detach_clipper(const rt_callbacks* cb, uint32_t display);
uint32_t ddraw_flip_to_gdi(const rt_callbacks* cb, uint32_t display);
uint32_t ddraw_get_dc(const rt_callbacks* cb, uint32_t display, uint32_t out, uint32_t surface);
uint32_t ddraw_release_dc(const rt_callbacks* cb, uint32_t display, uint32_t dc, uint32_t surface);
uint32_t ddraw_wait_vblank(const rt_callbacks* cb, uint32_t display);
uint32_t ddraw_set_flip(const rt_callbacks* cb, uint32_t display, uint32_t on);
uint32_t ddraw_get_pixel_masks(const rt_callbacks* cb, uint32_t display, uint32_t red, uint32_t green,
                                   uint32_t blue, uint32_t alpha);
uint32_t ddraw_resize_window(const rt_callbacks* cb, uint32_t display, uint32_t x, uint32_t y, uint32_t width,
                                 uint32_t height);
uint32_t ddraw_set_client_origin(const rt_callbacks* cb, uint32_t display, uint32_t x, uint32_t y);
uint32_t ddraw_show_cursor(const rt_callbacks* cb, uint32_t display, uint32_t show);
uint32_t cursor_unclip(const rt_callbacks* cb);
