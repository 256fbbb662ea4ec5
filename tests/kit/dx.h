// A game image importing DDRAW.dll!DirectDrawCreate, loaded into guest
// memory with the COM and DirectDraw tables bound, and helpers that call the
// emulated objects the way the game does: through their method tables.
#pragma once
#include "host/runtime/bind.h"
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_records.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

void rt_bind_host_dx_com();
void rt_bind_host_dx_ddraw();

namespace dxkit {

// SetUp both places the import here and calls through it, so the two uses must agree.
constexpr uint32_t DDRAW_CREATE_SLOT = 0xc907c0;

// Slot offsets of the methods the tests call.
enum : int {
    // Byte offsets into a method table of 32-bit pointers, so 0x18 is the seventh entry. DD_
    // offsets fit the DirectDraw object and S_ offsets a surface; the same number means different
    // methods in each, as 0x58 does for DD_WAIT_VBLANK and S_GET_DESC.
    QI = 0x00, ADDREF = 0x04, RELEASE = 0x08,
    DD_CREATE_CLIPPER = 0x10, DD_CREATE_SURFACE = 0x18, DD_ENUM_MODES = 0x20, DD_GET_DISPLAY_MODE = 0x30,
    DD_RESTORE_MODE = 0x4c, DD_SET_COOP = 0x50, DD_SET_MODE = 0x54, DD_WAIT_VBLANK = 0x58,
    S_BLT = 0x14, S_BLTFAST = 0x1c, S_FLIP = 0x2c, S_GET_ATTACHED = 0x30, S_GET_COLOR_KEY = 0x40,
    S_GET_DC = 0x44, S_GET_DESC = 0x58, S_LOCK = 0x64, S_RELEASE_DC = 0x68, S_SET_CLIPPER = 0x70,
    S_SET_COLOR_KEY = 0x74, S_UNLOCK = 0x80,
};

// Test fixture that holds a live DirectDraw object. The helpers build their arguments in guest
// memory from scratch and pass guest addresses, not host pointers, to the emulated methods.
struct Dx : kit::guest_process {
    kit::guest_scratch scratch{0x200000};
    // Guest address of the DirectDraw object, 0 until SetUp has run; create() calls through it, so
    // surfaces can be made only after that.
    uint32_t dd = 0;

    // Settings that must hold before the first present are set by the test's
    // own SetUp before calling this one.
    void SetUp() override
    {
        env.set("KX5_VSYNC", "0");
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("DDRAW.dll", DDRAW_CREATE_SLOT, {{"DirectDrawCreate"}});
        // The import has to be in the image before it is loaded, and the tables bound before the
        // slot is called below. A fatal failure in load ends SetUp here.
        ASSERT_NO_FATAL_FAILURE(load(pe));
        settings_int("debug.shot_frame", 0); // the first read writes the settings file, and says so
        bind({rt_bind_host_dx_com, rt_bind_host_dx_ddraw});
        uint32_t out = alloc(4);
        // No device GUID, the address that receives the object, and no outer object.
        const uint32_t words[3] = {0, out, 0};
        ASSERT_EQ(rt_call(DDRAW_CREATE_SLOT, words, 3), DX_OK);
        dd = g_rd32(out);
        ASSERT_NE(dd, 0u);
    }

    uint32_t alloc(uint32_t len) { return scratch.alloc(len); }
    uint32_t words(std::initializer_list<uint32_t> v) { return scratch.words(v); }
    // The casts keep the bits of negative edges, so -1 is stored as 0xffffffff and reads back as
    // -1 in a RECT.
    uint32_t rect(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        return words({uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    uint32_t call(uint32_t obj, int offset, std::initializer_list<uint32_t> args = {})
    {
        return kit::com_call(obj, offset, args);
    }
    // The flags tell DirectDraw which fields count, so values written without their flag, such as
    // the zero width and height from primary(), carry no meaning.
    uint32_t surface_desc(uint32_t flags, uint32_t caps, int32_t w, int32_t h, uint32_t backs = 0)
    {
        uint32_t desc = alloc(DDSURFACEDESC::size);
        const DDSURFACEDESC d(desc);
        d.dwSize() = DDSURFACEDESC::size;
        d.dwFlags() = flags;
        d.ddsCaps() = caps;
        d.dwWidth() = uint32_t(w);
        d.dwHeight() = uint32_t(h);
        d.dwBackBufferCount() = backs;
        return desc;
    }
    // Returns the word at the out address whatever the call answered, so a test that expects a
    // failure should pass result and check that.
    uint32_t create(uint32_t desc, uint32_t* result = nullptr)
    {
        uint32_t out = alloc(4);
        uint32_t r = call(dd, DD_CREATE_SURFACE, {desc, out, 0});
        if (result)
            *result = r;
        return g_rd32(out);
    }
    uint32_t offscreen(int32_t w, int32_t h)
    {
        return create(surface_desc(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN, w, h));
    }
    uint32_t primary(uint32_t backs, uint32_t* result = nullptr)
    {
        // The back buffer count is flagged only when there is one: primary(0) asks with DDSD_CAPS
        // alone, primary(2) also flags the count of 2.
        uint32_t flags = DDSD_CAPS | (backs ? DDSD_BACKBUFFERCOUNT : 0);
        return create(surface_desc(flags, DDSCAPS_PRIMARYSURFACE | 0x18, 0, 0, backs), result);
    }
    uint32_t back_of(uint32_t front)
    {
        uint32_t out = alloc(4);
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions can't be used in a
        // function that returns a value.
        EXPECT_EQ(call(front, S_GET_ATTACHED, {words({DDSCAPS_BACKBUFFER}), out}), DX_OK);
        uint32_t back = g_rd32(out);
        // GetAttachedSurface adds a reference for its caller. Giving it back at once leaves the
        // surface owned by its flipping chain, so tests must not release the result, nor use it
        // after the front surface is gone.
        call(back, RELEASE);
        return back;
    }
    dd_surface* rec(uint32_t surf) { return dd_surface_at(surf); }
    void put(uint32_t surf, int32_t x, int32_t y, uint16_t v)
    {
        // Pitch counts bytes and a pixel takes two: with a pitch of 1280, pixel (3, 2) lies at 2 *
        // 1280 + 3 * 2 = 2566. This writes straight to the surface's memory without Lock and
        // without clipping, so x and y must lie inside the surface.
        g_wr16(rec(surf)->pixels + uint32_t(y) * rec(surf)->pitch + uint32_t(x) * 2, v);
    }
    uint16_t get(uint32_t surf, int32_t x, int32_t y)
    {
        return g_rd16(rec(surf)->pixels + uint32_t(y) * rec(surf)->pitch + uint32_t(x) * 2);
    }
    // Rows of a surface as text-friendly vectors, for whole-picture checks.
    std::vector<std::vector<uint16_t>> picture(uint32_t surf)
    {
        // Indexed as [y][x]. Only width pixels are read from each row, so padding within the pitch
        // stays out of comparisons.
        std::vector<std::vector<uint16_t>> rows(size_t(rec(surf)->height));
        for (int32_t y = 0; y < rec(surf)->height; y++)
            for (int32_t x = 0; x < rec(surf)->width; x++)
                rows[size_t(y)].push_back(get(surf, x, y));
        return rows;
    }
    // Writes from the top left corner. Rows may differ in length, and pixels they don't cover keep
    // their values, but no row may reach past the surface.
    void set_picture(uint32_t surf, const std::vector<std::vector<uint16_t>>& rows)
    {
        for (size_t y = 0; y < rows.size(); y++)
            for (size_t x = 0; x < rows[y].size(); x++)
                put(surf, int32_t(x), int32_t(y), rows[y][x]);
    }
};

} // namespace dxkit
