/*
 * Chooses a texture pixel format, fits page sizes to the device's limits, and builds Direct3D
 * textures from the game's pages. tex_choose_format has the device enumerate its formats, while
 * tex_format_enum_cb scores an offered format against a shared context, and the winner is stored
 * in TEX_FORMAT. That must be in place before tex_create, which copies it into the surface
 * description and derives the texel conversion from it. Sizes travel as two floats in guest
 * memory: fit_texture_size adjusts them and tex_create divides the page's sides by them.
 * tex_pages_free gives the page buffers back to the game's heap.
 */
#include "game/platform/d3d_texture_pages.h"

#include "game/engine/calls.h"
#include "game/engine/texture_pages.h"
#include "game/platform/d3d_device.h"
#include "game/engine/texture_page.h"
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
// Larger than any difference in bit counts that real formats produce, so it stands for "nothing
// found yet" and the first acceptable format beats it.
constexpr uint32_t UNSET = 999999;

// The page's flag that asks for a colour key.
constexpr uint32_t PG_KEYED = 0x10;

// DDSURFACEDESC's flags and D3DDEVICEDESC as texture creation fills them.
constexpr uint32_t SD_NEEDED = 0x1007;
constexpr uint32_t CAPS_SYSTEM_TEXTURE = 0x1800, CAPS_VIDEO_TEXTURE = 0x4005000;
constexpr uint32_t DDPF_ALPHA = 0x2, DDPF_PALETTE = 0x28, DDPF_RGB = 0x40;
constexpr uint32_t DDCKEY_SRCBLT = 8, DDPCAPS_8BIT_ALL = 0x44;

// The scratch frame of texture creation: the interfaces it is handed, the
// surface description, the two device descriptions, the palette entries and
// the colour key.
struct create_frame : guest::record<create_frame, 1608> {
    using record::record;
    // The five interface words are filled in by the calls they are passed to. tex_create clears
    // them first, so a word that is still 0 means no interface was obtained and on() skips its
    // release.
    auto target() const { return field<uint32_t, 0>(); }
    auto surface2() const { return field<uint32_t, 4>(); }
    auto ddraw() const { return field<uint32_t, 8>(); }
    auto system() const { return field<uint32_t, 12>(); }
    auto loader() const { return field<uint32_t, 16>(); }
    auto desc() const { return block<DDSURFACEDESC, 32>(); }
    auto hardware() const { return block<D3DDEVICEDESC, 160>(); }
    auto software() const { return block<D3DDEVICEDESC, 368>(); }
    // 256 entries of four bytes fill offsets 576 to 1599, so the key begins at 1600 and its two
    // words end the 1608-byte record.
    auto palette() const { return fields<uint32_t, 576, 256>(); }
    // Low and high colour of the key.
    auto key() const { return fields<uint32_t, 1600, 2>(); }
};

// Subtracts the smaller from the larger, since an unsigned difference the other way round would
// wrap to a huge score.
uint32_t abs_diff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

void scale(uint32_t a, const guest::ref<float>& constant)
{
    const guest::ref<float> f(a);
    f = f.get() * constant.get();
}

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
    // The test for a positive side also guards the loops: a zero side would stay zero under
    // doubling and never catch up. The INT32_MIN that pf_tex_fit returns for an unusable size is
    // turned away here too.
    if (small <= 0 || small >= large)
        return;
    // Sides 32 and 256 double the shorter three times to 256. Sides 128 and 256 fail the test, as
    // 256 is not below 256, so the longer is halved to 128. Each step changes the stored scale
    // along with the local size.
    if (small * 2 < large)
        while (small < large) {
            small *= 2;
            scale(small_scale, tex_double);
        }
    else
        while (large > small) {
            scale(large_scale, tex_half);
            large /= 2;
        }
}

uint32_t limit(const guest::ref<uint32_t>& at, uint32_t fallback)
{
    // Zero means the device gave no limit. The fallback is written back to guest memory, so later
    // readers see it as well.
    if (at == 0)
        at = fallback;
    return at;
}

} // namespace

int32_t pf_tex_fit(double n, float f)
{
    const double q = std::trunc(n / double(f));
    // The range test is negated so that NaN, for which both comparisons are false, also takes this
    // branch. Converting such a value or an out-of-range one to int32_t would be undefined
    // behaviour.
    if (!(q >= -2147483648.0 && q <= 2147483647.0))
        return INT32_MIN;
    return int32_t(q);
}

uint32_t tex_choose_format(const rt_callbacks* cb, uint32_t bits, uint32_t red, uint32_t green, uint32_t blue,
                               uint32_t alpha)
{
    const uint32_t device = en_call(cb, gf::d3d_get_device, DISPLAY);
    const texture_format_choice x(cb->frame);
    // Clearing the whole context also clears the format block. If no offered format is acceptable,
    // it is a zeroed format that gets copied to TEX_FORMAT below.
    g_fill(x.address(), 0, texture_format_choice::size);
    x.bits() = bits;
    x.red() = red;
    x.green() = green;
    x.blue() = blue;
    x.alpha() = alpha;
    for (const guest::ref<uint32_t>& best : {x.best_bits(), x.best_channels(), x.best_alpha()})
        best = UNSET;
    const uint32_t r = en_call(cb, gf::dev_enum_texture_formats, device, F_ENUM_CALLBACK, x.address());
    g_move(PF_TEX_FORMAT, x.format().address(), DDPIXELFORMAT::size);
    return r;
}

// Bit depth decides first: a closer depth wins whatever its channels. At equal depth, channel
// differences decide when no alpha is wanted, otherwise the alpha difference does. Wanting 16 bits
// as 5-5-5-1, a first offer of 5-6-5 is taken with depth difference 0, a following 5-5-5-1
// replaces it because no alpha had been found, and a later 4-4-4-4 loses with alpha difference 3
// against 0.
uint32_t tex_format_enum_cb(const rt_callbacks*, uint32_t desc, uint32_t context)
{
    const texture_format_choice x(context);
    const DDPIXELFORMAT f = DDSURFACEDESC(desc).ddpfPixelFormat();
    const uint32_t flags = f.dwFlags(), bits = f.dwRGBBitCount();
    // Passes over alpha-only formats, formats that are not RGB, depths under 8 bits and 8-bit
    // formats without a palette. Returning 1 keeps the enumeration going.
    if ((flags & DDPF_ALPHA) || !(flags & DDPF_RGB) || bits < 8 || (bits == 8 && !(flags & DDPF_PALETTE)))
        return 1;
    // The number of set bits in a mask is the channel's width: 0xf800 counts as 5.
    const uint32_t r = uint32_t(std::popcount(f.dwRBitMask().get())), g = uint32_t(std::popcount(f.dwGBitMask().get())),
                   b = uint32_t(std::popcount(f.dwBBitMask().get())),
                   a = uint32_t(std::popcount(f.dwRGBAlphaBitMask().get()));
    const uint32_t want_a = x.alpha();
    const uint32_t bits_diff = abs_diff(bits, x.bits());
    const uint32_t chan_diff =
        abs_diff(r, x.red()) + abs_diff(g, x.green()) + abs_diff(b, x.blue()) + abs_diff(a, want_a);
    const uint32_t alpha_diff = abs_diff(want_a, a);
    const uint32_t best_bits = x.best_bits(), best_chan = x.best_channels(), best_alpha = x.best_alpha();
    bool take = false;
    if (bits_diff < best_bits) {
        x.best_bits() = bits_diff;
        x.best_channels() = chan_diff;
        if (want_a && a)
            x.best_alpha() = alpha_diff;
        take = true;
    } else if (bits_diff == best_bits && want_a == 0) {
        // The strict comparison keeps the earlier of two equally good formats.
        if (chan_diff < best_chan) {
            x.best_alpha() = UNSET;
            x.best_channels() = chan_diff;
            take = true;
        }
    } else if (bits_diff == best_bits) {
        if (best_alpha > UNSET - 1) {
            x.best_channels() = chan_diff;
            if (a)
                x.best_alpha() = alpha_diff;
            take = true;
        } else if (a > 0 && alpha_diff < best_alpha) {
            x.best_alpha() = alpha_diff;
            x.best_channels() = chan_diff;
            take = true;
        }
    }
    if (take)
        g_move(x.format().address(), f.address(), DDPIXELFORMAT::size);
    return 1;
}

uint32_t tex_format_bits(const rt_callbacks*) { return TEX_FORMAT.dwRGBBitCount(); }

uint32_t fit_texture_size(const rt_callbacks*, uint32_t page, uint32_t sx, uint32_t sy)
{
    const texture_page p = texture_page_at(page);
    // Wide sizes: doubling a side toward a side near 2^31 must not overflow.
    int64_t w = pf_tex_fit(double(p.width()), guest::ref<float>(sx)),
            h = pf_tex_fit(double(p.height()), guest::ref<float>(sy));
    if (tex_square_only) {
        // square acts only if its first side is the shorter, so the two calls cover wide and tall
        // pages.
        square(h, sy, w, sx);
        square(w, sx, h, sy);
    }
    const int64_t max_w = limit(tex_max_width, 256), max_h = limit(tex_max_height, 256);
    // The minimums are only given their defaults here; the loops below look at the maximums alone.
    limit(tex_min_width, 32);
    limit(tex_min_height, 32);
    // The local sizes are dropped at the end, and the scale floats carry the result to tex_create.
    // A width of 1024 under a limit of 256 takes two halvings, so sx is scaled twice.
    while (w > max_w) {
        scale(sx, tex_half);
        w /= 2;
    }
    while (h > max_h) {
        scale(sy, tex_half);
        h /= 2;
    }
    return 0;
}

// Returns 0 on success, and also when there is no device or no DirectDraw object. Any other
// failure hands the record to lib_d3d_release and returns the failing call's code. The scales at
// sx and sy are fitted before the device is tested, so they may change even if no texture is made.
uint32_t tex_create(const rt_callbacks* cb, uint32_t record, uint32_t page, uint32_t sx, uint32_t sy)
{
    const texture_page p = texture_page_at(page);
    const create_frame f(cb->frame);
    const d3d_texture t(record);
    const uint32_t texels = p.texels(), clut = p.clut(), width = p.width(), height = p.height(),
                   keyed = p.transparent() & PG_KEYED, depth = p.depth_class();
    const uint32_t device = en_call(cb, gf::d3d_get_device, DISPLAY);
    en_call(cb, gf::tex_fit_size, page, sx, sy);
    if (!device)
        return 0;
    // The DirectDraw object behind the render target; the intermediates are
    // let go, the object stays in use as the device holds it.
    for (const guest::ref<uint32_t>& at : {f.target(), f.surface2(), f.ddraw(), f.system(), f.loader()})
        at = 0;
    uint32_t dd = 0;
    if (en_call(cb, gf::dev_get_render_target, device, f.target().address()) == 0 && f.target() &&
        en_call(cb, gf::rt_query_interface, f.target(), IID_SURFACE2, f.surface2().address()) == 0 &&
        f.surface2() && en_call(cb, gf::surface2_get_ddraw, f.surface2(), f.ddraw().address()) == 0)
        dd = f.ddraw();
    on(cb, gf::dd_release, dd);
    on(cb, gf::surface2_release, f.surface2());
    on(cb, gf::d3d_release, f.target());
    if (!dd)
        return 0;
    // The record's former contents are released only once the DirectDraw object is at hand, so the
    // early returns above leave the record as it was.
    en_call(cb, gf::lib_d3d_release, record);

    const DDSURFACEDESC desc = f.desc();
    g_fill(desc.address(), 0, DDSURFACEDESC::size);
    desc.dwSize() = DDSURFACEDESC::size;
    desc.dwFlags() = SD_NEEDED;
    g_move(desc.ddpfPixelFormat().address(), PF_TEX_FORMAT, DDPIXELFORMAT::size);
    // Reads the scales after tex_fit_size has adjusted them, so the surface gets the fitted size
    // and not the page's own.
    desc.dwWidth() = uint32_t(pf_tex_fit(double(int32_t(width)), guest::ref<float>(sx)));
    desc.dwHeight() = uint32_t(pf_tex_fit(double(int32_t(height)), guest::ref<float>(sy)));
    const uint32_t bits = TEX_FORMAT.dwRGBBitCount();
    const uint32_t alpha_bits = uint32_t(std::popcount(TEX_FORMAT.dwRGBAlphaBitMask().get()));
    // Kept in the record because the drawing code reads it to decide whether a transparent page
    // can blend by its texture's alpha.
    t.alpha_bits() = int32_t(alpha_bits);

    for (const D3DDEVICEDESC& caps : {f.hardware(), f.software()}) {
        g_fill(caps.address(), 0, D3DDEVICEDESC::size);
        caps.dwSize() = D3DDEVICEDESC::size;
    }
    en_call(cb, gf::dev_get_caps, device, f.hardware().address(), f.software().address());
    const bool hardware = f.hardware().dcmColorModel() != 0;

    auto failed = [&](uint32_t r) {
        en_call(cb, gf::lib_d3d_release, record);
        return r;
    };
    desc.ddsCaps() = CAPS_SYSTEM_TEXTURE;
    uint32_t r = en_call(cb, gf::dd_create_surface, dd, desc.address(), f.system().address(), 0);
    if (r != 0)
        return failed(r);
    const uint32_t system = f.system();
    // With a hardware device the system surface is only a staging copy, and the record owns a
    // second surface in video memory. Without one the record shares the system surface, and the
    // extra reference balances the release at the end.
    if (hardware) {
        desc.ddsCaps() = CAPS_VIDEO_TEXTURE;
        r = en_call(cb, gf::dd_create_surface, dd, desc.address(), t.surface().address(), 0);
        if (r != 0)
            return failed(r);
        t.loaded_separately() = 1;
    } else {
        t.surface() = system;
        on(cb, gf::IDirectDrawSurface__AddRef, system);
        t.loaded_separately() = 0;
    }
    const uint32_t surface = t.surface();
    r = en_call(cb, gf::texels_convert, record, system, texels, clut, depth, bits, TEX_FORMAT.dwRBitMask(),
                TEX_FORMAT.dwGBitMask(), TEX_FORMAT.dwBBitMask(), TEX_FORMAT.dwRGBAlphaBitMask(),
                desc.dwWidth(), desc.dwHeight(), guest::ref<uint32_t>(sx), guest::ref<uint32_t>(sy));
    if (r != 0)
        return failed(r);
    if (bits <= 8) {
        // Colour c of the 16-bit table: five bits a channel, bit 15 a flag.
        for (uint32_t i = 0; i < 256; i++) {
            const uint32_t c = guest::array<uint16_t, 256>(clut)[i];
            // Widens each five-bit channel by three bits and puts red in the lowest byte: 0xfc00,
            // full red with bit 15 set, becomes 0xff0000f8.
            const uint32_t entry = ((c >> 10) & 31) << 3 | (((c >> 5) & 31) << 3) << 8 | ((c & 31) << 3) << 16 |
                                   (c & 0x8000 ? 0xffu << 24 : 0);
            f.palette()[i] = entry;
        }
        r = en_call(cb, gf::dd_create_palette, dd, DDPCAPS_8BIT_ALL, f.palette().address(), t.palette().address(), 0);
        if (r != 0)
            return failed(r);
        en_call(cb, gf::IDirectDrawSurface__SetPalette, system, t.palette());
        en_call(cb, gf::IDirectDrawSurface__SetPalette, surface, t.palette());
    }
    // A colour key is the fallback for keyed pages when the format has no alpha channel. It is
    // colour 0 in deep formats and palette index 255 in paletted ones, and equal low and high
    // bounds match that single value.
    if (keyed && !(bits > 8 && alpha_bits > 0)) {
        const uint32_t key = bits > 8 ? 0 : 255;
        f.key()[0] = key;
        f.key()[1] = key;
        en_call(cb, gf::IDirectDrawSurface__SetColorKey, system, DDCKEY_SRCBLT, f.key().address());
        en_call(cb, gf::IDirectDrawSurface__SetColorKey, surface, DDCKEY_SRCBLT, f.key().address());
    }
    // The handle obtained here is what the drawing code sends as the texture render state.
    r = en_call(cb, gf::IDirectDrawSurface__QueryInterface, surface, IID_TEXTURE2, t.texture().address());
    if (r == 0)
        r = en_call(cb, gf::tx_get_handle, t.texture(), device, t.handle().address());
    if (r != 0)
        return failed(r);
    // Loading comes last, once the texels, palette and key are on the system surface that serves
    // as its source.
    if (hardware) {
        r = en_call(cb, gf::IDirectDrawSurface__QueryInterface, system, IID_TEXTURE2, f.loader().address());
        if (r == 0)
            en_call(cb, gf::tx_load, t.texture(), f.loader());
        on(cb, gf::tx_release, f.loader());
    }
    // Drops the reference from creation. A staging surface is no longer needed, while a shared one
    // lives on through the record's own reference.
    on(cb, gf::IDirectDrawSurface__Release, system);
    return 0;
}

uint32_t tex_pages_free(const rt_callbacks* cb)
{
    // One buffer per page at most: a count past that is not the game's.
    const int32_t count = tex_buffer_count;
    for (int32_t i = 0; i < count && uint32_t(i) < EN_TEXTURE_COUNT; i++)
        en_call(cb, gf::free, tex_buffers[size_t(i)] - PF_TEX_BUFFER_OFFSET);
    tex_buffer_count = 0;
    return 0;
}
