// DirectDraw set-up of the display object: its interfaces, the mode list,
// the capability flags, setting a mode in a window or full screen, the
// refresh rate, and tearing it all down again.
#pragma once
#include "host/dx/dx_service.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t PF_COOP_CACHE = 0x4e86ac;       // flags of the last SetCooperativeLevel
constexpr guest::ref<uint32_t> coop_cache{PF_COOP_CACHE};
constexpr uint32_t PF_DEVICE_ID = 0x4e5594;        // the game's Direct3D device identifier
constexpr uint32_t PF_IID_DIRECTDRAW2 = 0x4e54e4;
constexpr uint32_t PF_IID_DIRECT3D2 = 0x4e5564;
constexpr uint32_t PF_REG_DEVICE_NAME = 0x4e3684, PF_REG_D3D_NAME = 0x4e3694; // registry value names
// From the caps base: the display's mode table (its view is the display
// object's), the driver's and the emulation's capabilities, and the four
// flags derived from the driver's.
struct ddraw_caps_block : guest::record<ddraw_caps_block, 1228> {
    using record::record;
    auto driver() const { return block<DDCAPS, 484>(); }
    auto emulation() const { return block<DDCAPS, 848>(); }
    auto accelerated_3d() const { return field<uint32_t, 1212>(); }
    auto bank_switched() const { return field<uint32_t, 1216>(); }
    auto stretch() const { return field<uint32_t, 1220>(); }
    auto no_2d_in_3d() const { return field<uint32_t, 1224>(); }
};
constexpr uint32_t PF_CAPS_BASE = 0xc848e0;
constexpr ddraw_caps_block THE_DDRAW_CAPS{PF_CAPS_BASE};

constexpr uint32_t COOP_NORMAL = 8, COOP_ENUMERATE = 0x17, COOP_FULL_SCREEN = 0x13;
constexpr uint32_t DDERR_NODIRECTDRAWSUPPORT = 0x887600de, DDERR_NODIRECTDRAWHW = 0x88760233,
                   DDERR_HWNDALREADYSET = 0x8876023b;

uint32_t ddraw_init(const rt_callbacks* cb, uint32_t display, uint32_t request);
uint32_t set_display_mode(const rt_callbacks* cb, uint32_t display, uint32_t width, uint32_t height,
                            uint32_t bits, uint32_t refresh);
uint32_t enter_fullscreen(const rt_callbacks* cb, uint32_t display);
uint32_t ddraw_release(const rt_callbacks* cb, uint32_t display, uint32_t all);
uint32_t ddraw_restore_and_clip(const rt_callbacks* cb, uint32_t display, uint32_t unused1, uint32_t unused2,
                                    uint32_t pass);
uint32_t ddraw_enum_modes_cb(const rt_callbacks* cb, uint32_t desc, uint32_t table);
uint32_t mode_compare(const rt_callbacks* cb, uint32_t a, uint32_t b);
uint32_t read_ddraw_caps(const rt_callbacks* cb, uint32_t display, uint32_t base);
uint32_t ddraw_get_refresh_rate(const rt_callbacks* cb, uint32_t display);
uint32_t measure_refresh_rate(const rt_callbacks* cb, uint32_t display);
uint32_t d3d_is_active(const rt_callbacks* cb);
// Releases the Direct3D device, its viewport, materials and textures; each
// release only of an interface that is there.
uint32_t release_d3d_device(const rt_callbacks* cb, uint32_t display);
