// DirectDraw: the import DirectDrawCreate, IDirectDraw and IDirectDraw2, 16-bit
// surfaces in guest memory with a flip chain of up to two back buffers,
// clippers, the display modes offered and the refusal of Direct3D.
#pragma once
#include "host/dx/dx_com.h"
#include "host/win32/gdi32/win32_gdi.h"

#include <cstdint>

constexpr uint32_t DDERR_ALREADYINITIALIZED = 0x88760005;
constexpr uint32_t DDERR_INVALIDRECT = 0x88760096;
constexpr uint32_t DDERR_PRIMARYSURFACEALREADYEXISTS = 0x887600C8;
constexpr uint32_t DDERR_NOCLIPPERATTACHED = 0x887600CD;
constexpr uint32_t DDERR_NOCOLORKEY = 0x887600D7;
constexpr uint32_t DDERR_NOPALETTEATTACHED = 0x887600E1;
constexpr uint32_t DDERR_NOTFOUND = 0x887600FF;
constexpr uint32_t DDERR_UNSUPPORTEDMODE = 0x88760244;

// DDSCAPS bits.
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x4;
constexpr uint32_t DDSCAPS_FLIP = 0x10;
constexpr uint32_t DDSCAPS_FRONTBUFFER = 0x20;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t DDSCAPS_TEXTURE = 0x1000;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr uint32_t DDSCAPS_VISIBLE = 0x8000;
constexpr uint32_t DDSCAPS_LOCALVIDMEM = 0x10000000;

// DDSURFACEDESC flags (the record itself: host/dx/dx_records.h).
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x20;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;

constexpr int DD_MAX_SURFACES = 256;
constexpr int32_t DD_MAX_SIDE = 4096;

// The private data of an IDirectDrawSurface object.
struct dd_surface {
    uint32_t pixels; // guest address of pitch x height bytes
    int32_t width, height;
    uint32_t pitch;
    uint32_t caps;
    uint32_t primary;
    dx_object* attached[2];
    int32_t nattached;
    dx_object* parent;
    dx_object* clipper;
    uint32_t dc;
    // From GetDC to ReleaseDC, GDI draws through dc into the pixels by way of
    // the device context gdi_dc and its picture over the surface.
    uint32_t gdi_dc;
    gdi_canvas canvas;
    uint8_t* snapshot;
    uint32_t key_on, key_low, key_high;
    uint32_t palette;
    int32_t used_width, used_height;
};

// The display state every IDirectDraw object shares.
struct dd_display {
    uint32_t coop;
    int32_t width, height, bits, refresh; // 0 while no mode is set (windowed play)
    dx_object* primary;
    dx_object* surfaces[DD_MAX_SURFACES];
    int32_t nsurfaces;
};

extern dd_display dd_state;
extern dx_iface I_DD, I_DD2, I_SURF, I_CLIP;

// The colour masks of every surface's 16-bit pixels.
struct dd_masks {
    uint32_t red, green, blue;
};
dd_masks dd_pixel_masks();

// The live surface at a guest address, or null.
dd_surface* dd_surface_at(uint32_t address);
inline dd_surface* dd_surf(dx_object* obj)
{
    return static_cast<dd_surface*>(obj->priv);
}

// Destroys every surface and forgets the display state; runs before the COM
// objects' reset, while guest memory is still there.
void dd_reset();

// The import "DDRAW.dll!DirectDrawCreate": (guid, out, outer).
uint64_t dd_direct_draw_create(const uint32_t* w, int n);
