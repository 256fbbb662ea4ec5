#include "game/platform/d3d_texture_pages.h"

#include "game/engine/calls.h"
#include "game/engine/texture_pages.h"
#include "host/dx/dx_service.h"
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/game_functions.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t F_ENUM_CALLBACK = 0x4bf920;
constexpr uint32_t DISPLAY = 0xc84840;
constexpr uint32_t IID_SURFACE2 = 0x4e5504, IID_TEXTURE2 = 0x4e55e4;
constexpr uint32_t UNSET = 999999;

// The page's fields.
constexpr uint32_t PG_TEXELS = 0, PG_WIDTH = 4, PG_HEIGHT = 8, PG_CLUT = 12, PG_FLAGS = 16, PG_DEPTH = 32;
constexpr uint32_t PG_KEYED = 0x10, PF_PAGE_SIZE = 48;

// DDSURFACEDESC's flags and D3DDEVICEDESC as texture creation fills them.
constexpr uint32_t SD_NEEDED = 0x1007;
constexpr uint32_t CAPS_SYSTEM_TEXTURE = 0x1800, CAPS_VIDEO_TEXTURE = 0x4005000;
constexpr uint32_t DD_SIZE = 204, DD_COLOUR_MODEL = 8;
constexpr uint32_t DDPF_ALPHA = 0x2, DDPF_PALETTE = 0x28, DDPF_RGB = 0x40;
constexpr uint32_t DDCKEY_SRCBLT = 8, DDPCAPS_8BIT_ALL = 0x44;

// The scratch frame of texture creation.
constexpr uint32_t FR_TARGET = 0, FR_SURFACE2 = 4, FR_DDRAW = 8, FR_SYSTEM = 12, FR_LOADER = 16, FR_DESC = 32,
                   FR_HW_CAPS = 160, FR_SW_CAPS = 368, FR_PALETTE = 576, FR_KEY = 1600;

uint32_t abs_diff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

void set_fl(uint32_t a, float f)
{
    uint32_t w;
    memcpy(&w, &f, 4);
    g_wr32(a, w);
}

void scale(uint32_t a, uint32_t constant) { set_fl(a, g_rdf(a) * g_rdf(constant)); }

// An interface's method, called only when there is an interface.
template <class M>
uint32_t on(const rt_callbacks* cb, M method, uint32_t object)
{
    return object ? en_call(cb, method, object) : 0;
}

// Makes the shorter side square with the longer: doubling it when twice it
// is still shorter, else halving the longer.
void square(int64_t& small, uint32_t small_scale, int64_t& large, uint32_t large_scale)
{
    if (small <= 0 || small >= large)
        return;
    if (small * 2 < large)
        while (small < large) {
            small *= 2;
            scale(small_scale, PF_TEX_DOUBLE);
        }
    else
        while (large > small) {
            scale(large_scale, PF_TEX_HALF);
            large /= 2;
        }
}

uint32_t limit(uint32_t at, uint32_t fallback)
{
    if (g_rd32(at) == 0)
        g_wr32(at, fallback);
    return g_rd32(at);
}

} // namespace

int32_t pf_tex_fit(double n, float f)
{
    const double q = std::trunc(n / double(f));
    if (!(q >= -2147483648.0 && q <= 2147483647.0))
        return INT32_MIN;
    return int32_t(q);
}

uint32_t tex_choose_format(const rt_callbacks* cb, uint32_t bits, uint32_t red, uint32_t green, uint32_t blue,
                               uint32_t alpha)
{
    const uint32_t device = en_call(cb, gf::d3d_get_device, DISPLAY);
    const uint32_t x = cb->frame;
    g_fill(x, 0, TFC_SIZE);
    g_wr32(x + TFC_BITS, bits);
    g_wr32(x + TFC_RED, red);
    g_wr32(x + TFC_GREEN, green);
    g_wr32(x + TFC_BLUE, blue);
    g_wr32(x + TFC_ALPHA, alpha);
    for (uint32_t at : {TFC_BEST_BITS, TFC_BEST_CHANNELS, TFC_BEST_ALPHA})
        g_wr32(x + at, UNSET);
    const uint32_t r = en_call(cb, gf::dev_enum_texture_formats, device, F_ENUM_CALLBACK, x);
    g_move(PF_TEX_FORMAT, x + TFC_FORMAT, PF_TEX_FORMAT_SIZE);
    return r;
}

uint32_t tex_format_enum_cb(const rt_callbacks*, uint32_t desc, uint32_t x)
{
    const DDPIXELFORMAT f = DDSURFACEDESC(desc).ddpfPixelFormat();
    const uint32_t flags = f.dwFlags(), bits = f.dwRGBBitCount();
    if ((flags & DDPF_ALPHA) || !(flags & DDPF_RGB) || bits < 8 || (bits == 8 && !(flags & DDPF_PALETTE)))
        return 1;
    const uint32_t r = uint32_t(std::popcount(f.dwRBitMask().get())), g = uint32_t(std::popcount(f.dwGBitMask().get())),
                   b = uint32_t(std::popcount(f.dwBBitMask().get())),
                   a = uint32_t(std::popcount(f.dwRGBAlphaBitMask().get()));
    const uint32_t want_a = g_rd32(x + TFC_ALPHA);
    const uint32_t bits_diff = abs_diff(bits, g_rd32(x + TFC_BITS));
    const uint32_t chan_diff = abs_diff(r, g_rd32(x + TFC_RED)) + abs_diff(g, g_rd32(x + TFC_GREEN)) +
                               abs_diff(b, g_rd32(x + TFC_BLUE)) + abs_diff(a, want_a);
    const uint32_t alpha_diff = abs_diff(want_a, a);
    const uint32_t best_bits = g_rd32(x + TFC_BEST_BITS), best_chan = g_rd32(x + TFC_BEST_CHANNELS),
                   best_alpha = g_rd32(x + TFC_BEST_ALPHA);
    bool take = false;
    if (bits_diff < best_bits) {
        g_wr32(x + TFC_BEST_BITS, bits_diff);
        g_wr32(x + TFC_BEST_CHANNELS, chan_diff);
        if (want_a && a)
            g_wr32(x + TFC_BEST_ALPHA, alpha_diff);
        take = true;
    } else if (bits_diff == best_bits && want_a == 0) {
        if (chan_diff < best_chan) {
            g_wr32(x + TFC_BEST_ALPHA, UNSET);
            g_wr32(x + TFC_BEST_CHANNELS, chan_diff);
            take = true;
        }
    } else if (bits_diff == best_bits) {
        if (best_alpha > UNSET - 1) {
            g_wr32(x + TFC_BEST_CHANNELS, chan_diff);
            if (a)
                g_wr32(x + TFC_BEST_ALPHA, alpha_diff);
            take = true;
        } else if (a > 0 && alpha_diff < best_alpha) {
            g_wr32(x + TFC_BEST_ALPHA, alpha_diff);
            g_wr32(x + TFC_BEST_CHANNELS, chan_diff);
            take = true;
        }
    }
    if (take)
        g_move(x + TFC_FORMAT, f.address(), DDPIXELFORMAT::size);
    return 1;
}

uint32_t tex_format_bits(const rt_callbacks*) { return TEX_FORMAT.dwRGBBitCount(); }

uint32_t fit_texture_size(const rt_callbacks*, uint32_t page, uint32_t sx, uint32_t sy)
{
    const uint32_t p = EN_TEXTURE_PAGES + PF_PAGE_SIZE * page;
    // Wide sizes: doubling a side toward a side near 2^31 must not overflow.
    int64_t w = pf_tex_fit(double(g_rd32(p + PG_WIDTH)), g_rdf(sx)), h = pf_tex_fit(double(g_rd32(p + PG_HEIGHT)), g_rdf(sy));
    if (g_rd32(PF_TEX_SQUARE_ONLY)) {
        square(h, sy, w, sx);
        square(w, sx, h, sy);
    }
    const int64_t max_w = limit(PF_TEX_MAX_W, 256), max_h = limit(PF_TEX_MAX_H, 256);
    limit(PF_TEX_MIN_W, 32);
    limit(PF_TEX_MIN_H, 32);
    while (w > max_w) {
        scale(sx, PF_TEX_HALF);
        w /= 2;
    }
    while (h > max_h) {
        scale(sy, PF_TEX_HALF);
        h /= 2;
    }
    return 0;
}

uint32_t tex_create(const rt_callbacks* cb, uint32_t record, uint32_t page, uint32_t sx, uint32_t sy)
{
    const uint32_t p = EN_TEXTURE_PAGES + PF_PAGE_SIZE * page, f = cb->frame;
    const uint32_t texels = g_rd32(p + PG_TEXELS), clut = g_rd32(p + PG_CLUT), width = g_rd32(p + PG_WIDTH),
                   height = g_rd32(p + PG_HEIGHT), keyed = g_rd32(p + PG_FLAGS) & PG_KEYED,
                   depth = g_rd32(p + PG_DEPTH);
    const uint32_t device = en_call(cb, gf::d3d_get_device, DISPLAY);
    en_call(cb, gf::tex_fit_size, page, sx, sy);
    if (!device)
        return 0;
    // The DirectDraw object behind the render target; the intermediates are
    // let go, the object stays in use as the device holds it.
    for (uint32_t at : {FR_TARGET, FR_SURFACE2, FR_DDRAW, FR_SYSTEM, FR_LOADER})
        g_wr32(f + at, 0);
    uint32_t dd = 0;
    if (en_call(cb, gf::dev_get_render_target, device, f + FR_TARGET) == 0 && g_rd32(f + FR_TARGET) &&
        en_call(cb, gf::rt_query_interface, g_rd32(f + FR_TARGET), IID_SURFACE2, f + FR_SURFACE2) == 0 &&
        g_rd32(f + FR_SURFACE2) && en_call(cb, gf::surface2_get_ddraw, g_rd32(f + FR_SURFACE2), f + FR_DDRAW) == 0)
        dd = g_rd32(f + FR_DDRAW);
    on(cb, gf::dd_release, dd);
    on(cb, gf::surface2_release, g_rd32(f + FR_SURFACE2));
    on(cb, gf::d3d_release, g_rd32(f + FR_TARGET));
    if (!dd)
        return 0;
    en_call(cb, gf::lib_d3d_release, record);

    const uint32_t desc = f + FR_DESC;
    g_fill(desc, 0, DDSURFACEDESC::size);
    DDSURFACEDESC(desc).dwSize() = DDSURFACEDESC::size;
    DDSURFACEDESC(desc).dwFlags() = SD_NEEDED;
    g_move(DDSURFACEDESC(desc).ddpfPixelFormat().address(), PF_TEX_FORMAT, PF_TEX_FORMAT_SIZE);
    DDSURFACEDESC(desc).dwWidth() = uint32_t(pf_tex_fit(double(int32_t(width)), g_rdf(sx)));
    DDSURFACEDESC(desc).dwHeight() = uint32_t(pf_tex_fit(double(int32_t(height)), g_rdf(sy)));
    const uint32_t bits = TEX_FORMAT.dwRGBBitCount();
    const uint32_t alpha_bits = uint32_t(std::popcount(TEX_FORMAT.dwRGBAlphaBitMask().get()));
    g_wr32(record + TR_ALPHA_BITS, alpha_bits);

    for (uint32_t at : {FR_HW_CAPS, FR_SW_CAPS}) {
        g_fill(f + at, 0, DD_SIZE);
        g_wr32(f + at, DD_SIZE);
    }
    en_call(cb, gf::dev_get_caps, device, f + FR_HW_CAPS, f + FR_SW_CAPS);
    const bool hardware = g_rd32(f + FR_HW_CAPS + DD_COLOUR_MODEL) != 0;

    auto failed = [&](uint32_t r) {
        en_call(cb, gf::lib_d3d_release, record);
        return r;
    };
    DDSURFACEDESC(desc).ddsCaps() = CAPS_SYSTEM_TEXTURE;
    uint32_t r = en_call(cb, gf::dd_create_surface, dd, desc, f + FR_SYSTEM, 0);
    if (r != 0)
        return failed(r);
    const uint32_t system = g_rd32(f + FR_SYSTEM);
    if (hardware) {
        DDSURFACEDESC(desc).ddsCaps() = CAPS_VIDEO_TEXTURE;
        r = en_call(cb, gf::dd_create_surface, dd, desc, record + TR_SURFACE, 0);
        if (r != 0)
            return failed(r);
        g_wr32(record + TR_LOADED, 1);
    } else {
        g_wr32(record + TR_SURFACE, system);
        on(cb, gf::IDirectDrawSurface__AddRef, system);
        g_wr32(record + TR_LOADED, 0);
    }
    const uint32_t surface = g_rd32(record + TR_SURFACE);
    r = en_call(cb, gf::texels_convert, record, system, texels, clut, depth, bits, TEX_FORMAT.dwRBitMask(),
                TEX_FORMAT.dwGBitMask(), TEX_FORMAT.dwBBitMask(), TEX_FORMAT.dwRGBAlphaBitMask(),
                DDSURFACEDESC(desc).dwWidth(), DDSURFACEDESC(desc).dwHeight(), g_rd32(sx), g_rd32(sy));
    if (r != 0)
        return failed(r);
    if (bits <= 8) {
        // Colour c of the 16-bit table: five bits a channel, bit 15 a flag.
        for (uint32_t i = 0; i < 256; i++) {
            const uint32_t c = g_rd16(clut + 2 * i);
            const uint32_t entry = ((c >> 10) & 31) << 3 | (((c >> 5) & 31) << 3) << 8 | ((c & 31) << 3) << 16 |
                                   (c & 0x8000 ? 0xffu << 24 : 0);
            g_wr32(f + FR_PALETTE + 4 * i, entry);
        }
        r = en_call(cb, gf::dd_create_palette, dd, DDPCAPS_8BIT_ALL, f + FR_PALETTE, record + TR_PALETTE, 0);
        if (r != 0)
            return failed(r);
        en_call(cb, gf::IDirectDrawSurface__SetPalette, system, g_rd32(record + TR_PALETTE));
        en_call(cb, gf::IDirectDrawSurface__SetPalette, surface, g_rd32(record + TR_PALETTE));
    }
    if (keyed && !(bits > 8 && alpha_bits > 0)) {
        const uint32_t key = bits > 8 ? 0 : 255;
        g_wr32(f + FR_KEY, key);
        g_wr32(f + FR_KEY + 4, key);
        en_call(cb, gf::IDirectDrawSurface__SetColorKey, system, DDCKEY_SRCBLT, f + FR_KEY);
        en_call(cb, gf::IDirectDrawSurface__SetColorKey, surface, DDCKEY_SRCBLT, f + FR_KEY);
    }
    r = en_call(cb, gf::IDirectDrawSurface__QueryInterface, surface, IID_TEXTURE2, record + TR_TEXTURE);
    if (r == 0)
        r = en_call(cb, gf::tx_get_handle, g_rd32(record + TR_TEXTURE), device, record + TR_HANDLE);
    if (r != 0)
        return failed(r);
    if (hardware) {
        r = en_call(cb, gf::IDirectDrawSurface__QueryInterface, system, IID_TEXTURE2, f + FR_LOADER);
        if (r == 0)
            en_call(cb, gf::tx_load, g_rd32(record + TR_TEXTURE), g_rd32(f + FR_LOADER));
        on(cb, gf::tx_release, g_rd32(f + FR_LOADER));
    }
    on(cb, gf::IDirectDrawSurface__Release, system);
    return 0;
}

uint32_t tex_pages_free(const rt_callbacks* cb)
{
    // One buffer per page at most: a count past that is not the game's.
    const int32_t count = int32_t(g_rd32(PF_TEX_BUFFER_COUNT));
    for (int32_t i = 0; i < count && uint32_t(i) < EN_TEXTURE_COUNT; i++)
        en_call(cb, gf::free, g_rd32(PF_TEX_BUFFERS + 4 * uint32_t(i)) - PF_TEX_BUFFER_OFFSET);
    g_wr32(PF_TEX_BUFFER_COUNT, 0);
    return 0;
}
