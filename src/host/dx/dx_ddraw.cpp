/*
 * Answers the game's DirectDraw calls for display, surface and clipper objects, in 16-bit colour
 * only. The bind table at the end builds the method tables in guest memory; DirectDrawCreate hands
 * out the first object, and the surfaces and clippers come from its methods. A method takes its
 * guest words with the object first and returns results through guest addresses. The display
 * objects share dd_state, which holds the mode, the primary and the list of live surfaces, so the
 * cooperative level has to be set before the mode that reads it. A surface owns its pixels and
 * back buffers, and surface_dtor takes them down together.
 */
#include "host/dx/dx_ddraw.h"
#include "host/dx/dx_records.h"

#include "host/dx/dx_blit.h"
#include "host/dx/dx_mem.h"
#include "host/dx/dx_sdl.h"
#include "host/os/os.h"
#include "host/os/os_thread.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <cstdlib>

dd_display dd_state;

dx_iface I_DD = {"IDirectDraw", 0, {0x6C14DB80}};
dx_iface I_DD2 = {"IDirectDraw2", 0, {0xB3A6F3E0}};
// All three identifiers are answered by the same object and the same method table, so a surface
// keeps one address and one reference count whichever of them the game asks for.
dx_iface I_SURF = {"IDirectDrawSurface", 0, {0x6C14DB81, 0x57805885, 0xDA044E00}};
dx_iface I_CLIP = {"IDirectDrawClipper", 0, {0x6C14DB85}};

namespace {

constexpr uint32_t IID_DIRECTDRAW = 0x6C14DB80;
constexpr uint32_t IID_DIRECTDRAW2 = 0xB3A6F3E0;
constexpr uint32_t IID_DIRECT3D = 0x3BBA0080;
constexpr uint32_t IID_DIRECT3D2 = 0x6AAE1EC1;
constexpr uint32_t IID_DIRECT3D3 = 0xBB223240;

// The one kind of colour key that is kept: the source key of a blit.
constexpr uint32_t DDCOLORKEY_SRCBLT = 0x8;
// Reported as both total and free video memory. Nothing is subtracted as surfaces are made, so the
// game sees the same amount throughout.
constexpr uint32_t VIDMEM = 0x400000;

struct mode {
    int32_t width, height;
};
// What EnumDisplayModes reports, in this order. SetDisplayMode does not consult the list and takes
// any 16-bit size within DD_MAX_SIDE.
constexpr mode MODES[] = {{320, 200}, {320, 240}, {400, 300}, {512, 384},
                          {640, 400}, {640, 480}, {800, 600}, {1024, 768}};

// -1 means not read yet; dd_reset puts it back so that the setting is read again.
int vblank_wait = -1; // setting debug.vblank, read once

uint32_t arg(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

// Null when the first word is not a live surface; the surface methods turn that into
// DX_E_INVALIDARG.
dx_object* live_surface(const uint32_t* w, int n)
{
    return n > 0 ? dx_obj_get(w[0], &I_SURF) : nullptr;
}

void write_pixel_format(DDPIXELFORMAT pf)
{
    g_fill(pf.address(), 0, DDPIXELFORMAT::size);
    // The masks follow the pixel layout in use, so what the game is told here agrees with
    // dd_pixel_masks.
    dd_masks m = dd_pixel_masks();
    pf.dwSize() = DDPIXELFORMAT::size;
    pf.dwFlags() = 0x40;
    pf.dwRGBBitCount() = 16;
    pf.dwRBitMask() = m.red;
    pf.dwGBitMask() = m.green;
    pf.dwBBitMask() = m.blue;
}

// Callers fill this by position, with width before height, so a field moved or inserted here
// silently shifts the values in every initialiser.
struct desc_fields {
    uint32_t flags;
    int32_t width, height;
    uint32_t pitch, backs, refresh, surface, caps;
};

// Every field not named is 0; a dwSize the caller set is kept.
void write_desc(uint32_t at, const desc_fields& d, bool keep_size)
{
    const DDSURFACEDESC desc(at);
    // The size is read before the fill below wipes it. A caller that left it 0 gets the standard
    // size, and the fill covers the standard size whatever the caller wrote.
    uint32_t size = keep_size ? desc.dwSize().get() : 0;
    g_fill(at, 0, DDSURFACEDESC::size);
    desc.dwSize() = size ? size : DDSURFACEDESC::size;
    desc.dwFlags() = d.flags;
    desc.dwHeight() = uint32_t(d.height);
    desc.dwWidth() = uint32_t(d.width);
    desc.lPitch() = d.pitch;
    desc.dwBackBufferCount() = d.backs;
    desc.dwRefreshRate() = d.refresh;
    desc.lpSurface() = d.surface;
    write_pixel_format(desc.ddpfPixelFormat());
    desc.ddsCaps() = d.caps;
}

// Each optional flag goes with its field: 0x20 with the back-buffer count, 0x40000 with the
// refresh rate of a primary, 0x800 with the pixel address. An address of 0 therefore describes the
// surface without giving access to its pixels.
void write_surface_desc(uint32_t at, const dd_surface* s, uint32_t address)
{
    uint32_t flags = 0x100F;
    if (s->nattached > 0)
        flags |= 0x20;
    if (s->primary)
        flags |= 0x40000;
    if (address)
        flags |= 0x800;
    write_desc(at, {flags, s->width, s->height, s->pitch, uint32_t(s->nattached), s->primary ? 60u : 0u, address, s->caps},
               true);
}

// Runs from destroy when the last reference goes. It first unhooks the surface from everything
// that points at it, namely back buffers, front buffer, primary and surface list, and frees the
// memory last.
void surface_dtor(dx_object* obj)
{
    dd_surface* s = dd_surf(obj);
    for (int i = 0; i < s->nattached; i++) {
        dx_object* back = s->attached[i];
        // Clearing parent first keeps the back buffer's own destructor from shifting the attached
        // array while this loop walks it.
        dd_surf(back)->parent = nullptr;
        // A back buffer does not outlive its front buffer: whatever count the game still holds,
        // the next release is made the last one.
        back->refs = 1;
        dx_obj_release(back);
    }
    s->nattached = 0;
    // A back buffer the game released to the end leaves its chain, so the
    // front buffer never reaches a dead record.
    if (s->parent) {
        dd_surface* front = dd_surf(s->parent);
        for (int i = 0; i < front->nattached; i++)
            if (front->attached[i] == obj) {
                // Closing the gap keeps the order of the chain: with back buffers A and B, losing
                // A leaves B as the first.
                for (int j = i + 1; j < front->nattached; j++)
                    front->attached[j - 1] = front->attached[j];
                front->nattached--;
                break;
            }
    }
    // Gives back the reference that surf_set_clipper took.
    if (s->clipper)
        dx_obj_release(s->clipper);
    free(s->snapshot);
    dd_close_dc(s);
    if (dd_state.primary == obj)
        dd_state.primary = nullptr;
    for (int i = 0; i < dd_state.nsurfaces; i++)
        if (dd_state.surfaces[i] == obj) {
            // The last entry fills the hole, so the list stays dense but loses its order: removing
            // A from A, B, C leaves C, B.
            dd_state.surfaces[i] = dd_state.surfaces[--dd_state.nsurfaces];
            break;
        }
    dx_mem_free(s->pixels);
    free(s);
}

// Returns a surface with one reference, or null with nothing left allocated. The size must already
// be within range, because the byte count is computed without an overflow check. Once dx_obj_new
// succeeds, the object owns the record and its pixels, and only a release may free them.
dx_object* make_surface(int32_t width, int32_t height, uint32_t caps, uint32_t primary)
{
    if (dd_state.nsurfaces >= DD_MAX_SURFACES)
        return nullptr;
    dd_surface* s = static_cast<dd_surface*>(calloc(1, sizeof(dd_surface)));
    if (!s)
        return nullptr;
    s->width = width;
    s->height = height;
    // Two bytes per pixel, rounded up to a multiple of 4: width 5 gives 10 + 3 = 13, cut to 12,
    // while width 640 gives 1280 unchanged.
    s->pitch = (uint32_t(width) * 2 + 3) & ~3u;
    s->caps = caps;
    s->primary = primary;
    s->pixels = dx_mem_alloc(s->pitch * uint32_t(height));
    if (!s->pixels) {
        free(s);
        return nullptr;
    }
    dx_object* obj = dx_obj_new(&I_SURF, s, surface_dtor);
    if (!obj) {
        dx_mem_free(s->pixels);
        free(s);
        return nullptr;
    }
    dd_state.surfaces[dd_state.nsurfaces++] = obj;
    return obj;
}

// Builds the front buffer and its back buffers as one unit. Its size comes from the display mode,
// or from the window when no mode is set; a size in the game's description is not used.
uint64_t create_primary(uint32_t caps, uint32_t memory, uint32_t backs, uint32_t out)
{
    if (dd_state.primary)
        return DDERR_PRIMARYSURFACEALREADYEXISTS;
    int32_t width = dd_state.width, height = dd_state.height;
    if (width == 0) {
        dx_sdl_client_size(&width, &height);
        if (qol_display_aspect() > 0) {
            // With a display aspect set, a small window still gets a primary at least 480 high and
            // as wide as 640x480 becomes when widened. A larger window keeps its own size.
            width = std::max(width, qol_display_wide_width(640, 480));
            height = std::max(height, 480);
        }
    }
    // Two back buffers are the longest chain that surf_get_attached_surface can walk.
    if (backs > 2)
        return DX_E_INVALIDARG;
    // The game's memory bits are replaced by the normalised ones in memory, so video and system
    // memory are never both set.
    uint32_t front_caps = (caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) | memory | DDSCAPS_VISIBLE;
    if (backs > 0)
        front_caps |= DDSCAPS_FRONTBUFFER;
    dx_object* front = make_surface(width, height, front_caps, 1);
    if (!front)
        return DX_E_OUTOFMEMORY;
    dd_surface* fs = dd_surf(front);
    for (uint32_t i = 0; i < backs; i++) {
        uint32_t back_caps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) | memory;
        if (i == 0)
            back_caps |= DDSCAPS_BACKBUFFER;
        dx_object* back = make_surface(width, height, back_caps, 0);
        if (!back) {
            // Releasing the front buffer also takes down the back buffers already attached to it.
            dx_obj_release(front);
            return DX_E_OUTOFMEMORY;
        }
        dd_surf(back)->parent = front;
        fs->attached[fs->nattached++] = back;
    }
    // Recorded only when the chain is complete, so a failed attempt leaves the way open for
    // another. No reference is taken: surface_dtor clears the pointer when the surface goes.
    dd_state.primary = front;
    g_wr32(out, front->guest);
    return DX_OK;
}

uint64_t dd_create_surface(const uint32_t* w, int n)
{
    uint32_t desc = arg(w, n, 1), out = arg(w, n, 2);
    if (!desc || !out)
        return DX_E_INVALIDARG;
    // Cleared up front, so each failure below leaves the game with a null pointer.
    g_wr32(out, 0);
    const DDSURFACEDESC d(desc);
    // A field counts only when its flag is set, otherwise it is taken as 0. A plain surface
    // without a width or height flag thus fails the range check further down.
    uint32_t flags = d.dwFlags();
    uint32_t caps = flags & DDSD_CAPS ? d.ddsCaps().get() : 0;
    int32_t width = flags & DDSD_WIDTH ? int32_t(d.dwWidth()) : 0;
    int32_t height = flags & DDSD_HEIGHT ? int32_t(d.dwHeight()) : 0;
    uint32_t backs = flags & DDSD_BACKBUFFERCOUNT ? d.dwBackBufferCount().get() : 0;
    if (flags & DDSD_PIXELFORMAT) {
        uint32_t bits = d.ddpfPixelFormat().dwRGBBitCount();
        // A bit count of 0 passes as not stated. The colour masks are not compared, so a game
        // asking for another 16-bit layout still gets the one in use.
        if (bits != 0 && bits != 16) {
            dx_log_once("CreateSurface: %u bit pixel format refused (16 bit only)", bits);
            return DX_E_INVALIDARG;
        }
    }
    uint32_t memory = caps & DDSCAPS_VIDEOMEMORY ? DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    if (caps & DDSCAPS_PRIMARYSURFACE)
        return create_primary(caps, memory, backs, out);
    // This limit also keeps the byte count in make_surface from being computed for negative or
    // absurd sizes. A back-buffer count has no effect from here on; only a primary gets a chain.
    if (width < 1 || width > DD_MAX_SIDE || height < 1 || height > DD_MAX_SIDE)
        return DX_E_INVALIDARG;
    uint32_t own = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) | memory;
    if (!(caps & DDSCAPS_TEXTURE))
        own |= DDSCAPS_OFFSCREENPLAIN;
    dx_object* obj = make_surface(width, height, own, 0);
    if (!obj)
        return DX_E_OUTOFMEMORY;
    g_wr32(out, obj->guest);
    return DX_OK;
}

// Called by dx_unk_qi before its own identifier check, with out already known to be nonzero.
// Returning 0 hands the request back, which is how an object asked for its own interface or for
// IUnknown gets the ordinary answer.
int qi_hook(dx_object* obj, uint32_t iid, uint32_t out, uint32_t* result)
{
    if (obj->iface != &I_DD && obj->iface != &I_DD2)
        return 0;
    if (iid == IID_DIRECT3D || iid == IID_DIRECT3D2 || iid == IID_DIRECT3D3) {
        dx_log_once("no Direct3D: the game uses its software renderer");
        g_wr32(out, 0);
        *result = DX_E_NOINTERFACE;
        return 1;
    }
    dx_iface* other = nullptr;
    if (obj->iface == &I_DD && iid == IID_DIRECTDRAW2)
        other = &I_DD2;
    else if (obj->iface == &I_DD2 && iid == IID_DIRECTDRAW)
        other = &I_DD;
    if (!other)
        return 0;
    // The other interface is a separate object with its own count of 1, not a second face of this
    // one. That works because neither holds private data: both act on dd_state.
    dx_object* made = dx_obj_new(other, nullptr, nullptr);
    g_wr32(out, made ? made->guest : 0);
    *result = made ? DX_OK : DX_E_OUTOFMEMORY;
    return 1;
}

// Fixed answers that look neither at the object nor at the arguments, unlike the surface versions
// further down, which first check for a live surface.
uint64_t dd_zero(const uint32_t*, int) { return DX_OK; }
uint64_t dd_notimpl(const uint32_t*, int) { return DX_E_NOTIMPL; }
uint64_t dd_initialize(const uint32_t*, int) { return DDERR_ALREADYINITIALIZED; }

void clipper_dtor(dx_object* obj)
{
    free(obj->priv);
}

uint64_t dd_create_clipper(const uint32_t* w, int n)
{
    uint32_t out = arg(w, n, 2);
    if (!out)
        return DX_E_INVALIDARG;
    // The private data is a single window handle, 0 until SetHWnd stores one; clipper_dtor frees
    // it.
    uint32_t* hwnd = static_cast<uint32_t*>(calloc(1, sizeof(uint32_t)));
    dx_object* obj = hwnd ? dx_obj_new(&I_CLIP, hwnd, clipper_dtor) : nullptr;
    if (!obj) {
        free(hwnd);
        g_wr32(out, 0);
        return DX_E_OUTOFMEMORY;
    }
    g_wr32(out, obj->guest);
    return DX_OK;
}

uint64_t dd_create_palette(const uint32_t* w, int n)
{
    // The out word is cleared as well as refused, so a game that skips the result check finds a
    // null palette.
    if (arg(w, n, 3))
        g_wr32(arg(w, n, 3), 0);
    dx_log_once("IDirectDraw::CreatePalette refused (16 bit only)");
    return DX_E_NOTIMPL;
}

uint64_t dd_duplicate_surface(const uint32_t* w, int n)
{
    if (arg(w, n, 2))
        g_wr32(arg(w, n, 2), 0);
    return DX_E_NOTIMPL;
}

// Calls the game back once for each mode that passes the width and height filter; without a
// description every mode passes. The filter and the reported record use the plain width, and
// widening happens afterwards in the list the callback has filled.
uint64_t dd_enum_display_modes(const uint32_t* w, int n)
{
    uint32_t want = arg(w, n, 2), context = arg(w, n, 3), callback = arg(w, n, 4);
    if (n < 5 || !callback)
        return DX_E_INVALIDARG;
    const DDSURFACEDESC wanted(want);
    uint32_t want_flags = want ? wanted.dwFlags().get() : 0;
    uint32_t desc = rt_frame_push(DDSURFACEDESC::size);
    for (const mode& m : MODES) {
        if ((want_flags & DDSD_WIDTH) && int32_t(wanted.dwWidth()) != m.width)
            continue;
        if ((want_flags & DDSD_HEIGHT) && int32_t(wanted.dwHeight()) != m.height)
            continue;
        // One record on the guest frame serves all calls. It is rewritten each time, so nothing
        // the callback changed in it carries over to the next mode.
        write_desc(desc, {0x4100E, m.width, m.height, uint32_t(m.width) * 2, 0, 60, 0, 0}, false);
        uint32_t before = context ? g_rd32(context) : 0;
        const uint32_t words[2] = {desc, context};
        uint32_t more = uint32_t(dx_call_cb(callback, words, 2));
        // The game's callback appends {width, height, bits, refresh} after a
        // count word; a widened mode is stored with its wide width.
        int32_t wide = qol_display_wide_width(m.width, m.height);
        // The entry is touched only if the count rose by exactly one during the callback. With 2
        // entries before, the new one lies at 4 + 16 * 2 = 36 bytes past context, and its width
        // and height must match the mode just reported; other layouts are left alone.
        if (wide != m.width && context && before < 30 && g_rd32(context) == before + 1) {
            uint32_t entry = context + 4 + 16 * before;
            if (int32_t(g_rd32(entry)) == m.width && int32_t(g_rd32(entry + 4)) == m.height)
                g_wr32(entry, uint32_t(wide));
        }
        // The game ends the enumeration by returning 0. Leaving by break rather than return
        // matters, because the guest frame still has to be popped.
        if (more == 0)
            break;
    }
    rt_frame_pop(DDSURFACEDESC::size);
    return DX_OK;
}

// DDCAPS grew across DirectX versions; no version is near this size, so a
// larger dwSize is treated as garbage rather than clearing that much memory.
constexpr uint32_t DDCAPS_MAX_SIZE = 1024;

void fill_caps(uint32_t at)
{
    uint32_t size = at ? g_rd32(at) : 0;
    // The last word written covers bytes 132 to 135, so a record shorter than 136 bytes is left
    // untouched, as is a null one.
    if (size <= 135 || size > DDCAPS_MAX_SIZE)
        return;
    // Starts after the first word, so the caller's size survives.
    g_fill(at + 4, 0, size - 4);
    g_wr32(at + 4, 0x04400240);
    g_wr32(at + 8, 0);
    g_wr32(at + 12, 0x200);
    g_wr32(at + 60, VIDMEM);
    g_wr32(at + 64, VIDMEM);
    g_wr32(at + 132, 0xCA7C);
}

uint64_t dd_get_caps(const uint32_t* w, int n)
{
    fill_caps(arg(w, n, 1));
    fill_caps(arg(w, n, 2));
    return DX_OK;
}

uint64_t dd_get_display_mode(const uint32_t* w, int n)
{
    uint32_t desc = arg(w, n, 1);
    if (!desc)
        return DX_E_INVALIDARG;
    int32_t width = dd_state.width, height = dd_state.height;
    // Without a set mode the window's client size stands in for the desktop.
    if (width == 0)
        dx_sdl_client_size(&width, &height);
    write_desc(desc, {0x4100F, width, height, uint32_t(width) * 2, 0, 60, 0, 0}, true);
    return DX_OK;
}

uint64_t dd_get_fourcc_codes(const uint32_t* w, int n)
{
    if (!arg(w, n, 1))
        return DX_E_INVALIDARG;
    // Stores a count of zero: there are no special formats to list.
    g_wr32(arg(w, n, 1), 0);
    return DX_OK;
}

uint64_t dd_get_gdi_surface(const uint32_t* w, int n)
{
    uint32_t out = arg(w, n, 1);
    if (!out)
        return DX_E_INVALIDARG;
    if (!dd_state.primary) {
        g_wr32(out, 0);
        return DDERR_NOTFOUND;
    }
    // The game receives a reference of its own, to be released like any other, although the
    // surface existed before.
    dx_obj_addref(dd_state.primary);
    g_wr32(out, dd_state.primary->guest);
    return DX_OK;
}

uint64_t dd_get_monitor_frequency(const uint32_t* w, int n)
{
    if (!arg(w, n, 1))
        return DX_E_INVALIDARG;
    // A refresh of 0 means that none was asked for, and is reported as 60.
    g_wr32(arg(w, n, 1), uint32_t(dd_state.refresh ? dd_state.refresh : 60));
    return DX_OK;
}

uint64_t dd_get_vertical_blank_status(const uint32_t* w, int n)
{
    if (!arg(w, n, 1))
        return DX_E_INVALIDARG;
    // Imitates the blank from the clock: the first 2 of every 17 ms count as blank, so 34 ms gives
    // 1 and 40 ms gives 0. A game polling for the change sees it within a frame.
    g_wr32(arg(w, n, 1), uint32_t(os_clock_ms()) % 17 < 2 ? 1 : 0);
    return DX_OK;
}

uint64_t dd_restore_display_mode(const uint32_t*, int)
{
    // Width 0 is the mark for no mode set, which makes later size queries follow the window.
    // Surfaces already made keep their size.
    dd_state.width = dd_state.height = dd_state.bits = dd_state.refresh = 0;
    dx_sdl_set_mode(0, 0, 0);
    return DX_OK;
}

uint64_t dd_set_cooperative_level(const uint32_t* w, int n)
{
    dd_state.coop = arg(w, n, 2);
    dx_sdl_set_hwnd(arg(w, n, 1));
    return DX_OK;
}

uint64_t dd_set_display_mode(const uint32_t* w, int n)
{
    int32_t width = int32_t(arg(w, n, 1)), height = int32_t(arg(w, n, 2)), bits = int32_t(arg(w, n, 3));
    if (n < 3 || width < 1 || width > DD_MAX_SIDE || height < 1 || height > DD_MAX_SIDE)
        return DX_E_INVALIDARG;
    if (bits != 16) {
        dx_log_once("SetDisplayMode %dx%dx%d refused (16 bit only)", width, height, bits);
        return DDERR_UNSUPPORTEDMODE;
    }
    dd_state.width = width;
    dd_state.height = height;
    dd_state.bits = 16;
    dd_state.refresh = int32_t(arg(w, n, 4));
    // Bit 0 of the cooperative level is passed on with the size, so a level set after this call
    // has no influence on this mode.
    dx_sdl_set_mode(width, height, int32_t(dd_state.coop & 1));
    return DX_OK;
}

uint64_t dd_wait_for_vertical_blank(const uint32_t*, int)
{
    if (vblank_wait < 0)
        vblank_wait = settings_bool("debug.vblank", 1);
    if (!vblank_wait)
        return DX_OK;
    uint64_t t = uint32_t(os_clock_ms());
    // t * 15 / 250 counts the whole 60ths of a second so far, and next is the start of the
    // following one in ms: t = 100 gives 6, then 7 * 1000 / 60 = 116, a sleep of 16 ms.
    uint64_t next = ((t * 15 / 250) + 1) * 1000 / 60;
    // Rounding can put next at t itself, as at t = 116, and then there is no sleep. Testing t <
    // next first also keeps the unsigned difference from wrapping.
    if (t < next && next - t <= 17)
        os_sleep_us((next - t) * 1000);
    return DX_OK;
}

uint64_t dd_get_available_vid_mem(const uint32_t* w, int n)
{
    if (n >= 3 && arg(w, n, 2))
        g_wr32(arg(w, n, 2), VIDMEM);
    if (n >= 4 && arg(w, n, 3))
        g_wr32(arg(w, n, 3), VIDMEM);
    return DX_OK;
}

// Surface methods whose whole answer is a fixed result for a live surface.
uint64_t surf_zero(const uint32_t* w, int n)
{
    return live_surface(w, n) ? DX_OK : DX_E_INVALIDARG;
}
uint64_t surf_notimpl(const uint32_t* w, int n)
{
    return live_surface(w, n) ? DX_E_NOTIMPL : DX_E_INVALIDARG;
}
uint64_t surf_initialize(const uint32_t* w, int n)
{
    return live_surface(w, n) ? DDERR_ALREADYINITIALIZED : DX_E_INVALIDARG;
}

uint64_t surf_add_attached_surface(const uint32_t* w, int n)
{
    if (!live_surface(w, n))
        return DX_E_INVALIDARG;
    // Chains are built only by create_primary, so the request is reported as done without linking
    // anything.
    dx_log_once("IDirectDrawSurface::AddAttachedSurface (ignored)");
    return DX_OK;
}

// Reports the first back buffer only, hence a single callback whose result is not needed.
uint64_t surf_enum_attached_surfaces(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    uint32_t context = arg(w, n, 1), callback = arg(w, n, 2);
    if (!obj || n < 3 || !callback)
        return DX_E_INVALIDARG;
    dd_surface* s = dd_surf(obj);
    if (s->nattached == 0)
        return DX_OK;
    dx_object* back = s->attached[0];
    uint32_t desc = rt_frame_push(DDSURFACEDESC::size);
    write_surface_desc(desc, dd_surf(back), 0);
    // The reference is for the callback, which receives the surface as its own to release.
    dx_obj_addref(back);
    const uint32_t words[3] = {back->guest, desc, context};
    dx_call_cb(callback, words, 3);
    rt_frame_pop(DDSURFACEDESC::size);
    return DX_OK;
}

uint64_t surf_get_attached_surface(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    uint32_t caps = arg(w, n, 1), out = arg(w, n, 2);
    if (!obj || n < 3 || !out)
        return DX_E_INVALIDARG;
    dd_surface* s = dd_surf(obj);
    dx_object* found = nullptr;
    // Walks the chain as a ring. With front F and back buffers A and B, F gives A, A gives B and B
    // gives F; with A alone, A gives F. The requested capabilities matter only on the front
    // buffer, since a back buffer has nothing attached and goes by its parent.
    if (caps && s->nattached > 0 && (g_rd32(caps) & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP)))
        found = s->attached[0];
    else if (s->parent) {
        dd_surface* front = dd_surf(s->parent);
        found = front->nattached == 2 && front->attached[0] == obj ? front->attached[1] : s->parent;
    }
    if (!found) {
        g_wr32(out, 0);
        return DDERR_NOTFOUND;
    }
    dx_obj_addref(found);
    g_wr32(out, found->guest);
    return DX_OK;
}

uint64_t surf_get_caps(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    if (!obj || !arg(w, n, 1))
        return DX_E_INVALIDARG;
    g_wr32(arg(w, n, 1), dd_surf(obj)->caps);
    return DX_OK;
}

uint64_t surf_get_clipper(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    uint32_t out = arg(w, n, 1);
    if (!obj || !out)
        return DX_E_INVALIDARG;
    dx_object* clip = dd_surf(obj)->clipper;
    if (!clip) {
        g_wr32(out, 0);
        return DDERR_NOCLIPPERATTACHED;
    }
    dx_obj_addref(clip);
    g_wr32(out, clip->guest);
    return DX_OK;
}

uint64_t surf_get_color_key(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    uint32_t out = arg(w, n, 2);
    if (!obj || !out)
        return DX_E_INVALIDARG;
    dd_surface* s = dd_surf(obj);
    if (!(arg(w, n, 1) & DDCOLORKEY_SRCBLT) || !s->key_on)
        return DDERR_NOCOLORKEY;
    g_wr32(out, s->key_low);
    g_wr32(out + 4, s->key_high);
    return DX_OK;
}

uint64_t surf_get_palette(const uint32_t* w, int n)
{
    if (arg(w, n, 1))
        g_wr32(arg(w, n, 1), 0);
    return DDERR_NOPALETTEATTACHED;
}

uint64_t surf_get_pixel_format(const uint32_t* w, int n)
{
    if (!live_surface(w, n) || !arg(w, n, 1))
        return DX_E_INVALIDARG;
    write_pixel_format(DDPIXELFORMAT(arg(w, n, 1)));
    return DX_OK;
}

uint64_t surf_get_surface_desc(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    if (!obj || !arg(w, n, 1))
        return DX_E_INVALIDARG;
    write_surface_desc(arg(w, n, 1), dd_surf(obj), 0);
    return DX_OK;
}

// Gives the game the guest address of the pixels, which is the surface's real storage and not a
// copy. Nothing is noted on the surface, so Unlock can be the fixed answer surf_zero.
uint64_t surf_lock(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    uint32_t rect = arg(w, n, 1), desc = arg(w, n, 2);
    if (!obj || !desc)
        return DX_E_INVALIDARG;
    dd_surface* s = dd_surf(obj);
    uint32_t address = s->pixels;
    if (rect) {
        // Negative corners are pulled to 0. Only left and top are read, as the right and bottom
        // edges do not change the address.
        int32_t left = std::max(int32_t(g_rd32(rect)), 0), top = std::max(int32_t(g_rd32(rect + 4)), 0);
        // A corner past the surface would hand out an address outside its pixels.
        if (left >= s->width || top >= s->height)
            return DDERR_INVALIDRECT;
        // With a pitch of 1280, left 10 and top 2 give 20 + 2560 = 2580 bytes past the start.
        address += uint32_t(left) * 2 + uint32_t(top) * s->pitch;
    }
    write_surface_desc(desc, s, address);
    return DX_OK;
}

uint64_t surf_set_clipper(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    if (!obj)
        return DX_E_INVALIDARG;
    dx_object* clip = nullptr;
    if (arg(w, n, 1)) {
        clip = dx_obj_get(arg(w, n, 1), &I_CLIP);
        if (!clip)
            return DX_E_INVALIDARG;
        // The new clipper is referenced before the old one is released. If both are the same and
        // the surface holds the only reference, the other order would destroy it in between.
        dx_obj_addref(clip);
    }
    dd_surface* s = dd_surf(obj);
    if (s->clipper)
        dx_obj_release(s->clipper);
    s->clipper = clip;
    return DX_OK;
}

uint64_t surf_set_color_key(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    if (!obj)
        return DX_E_INVALIDARG;
    dd_surface* s = dd_surf(obj);
    uint32_t flags = arg(w, n, 1), key = arg(w, n, 2);
    if (!(flags & DDCOLORKEY_SRCBLT))
        return DX_OK;
    // A key record switches keying on, and a null one switches it off.
    if (n >= 3 && key) {
        uint32_t low = g_rd32(key) & 0xffff;
        s->key_on = 1;
        s->key_low = low;
        // Keeps the range from being empty: low 0xF81F with high 0 becomes 0xF81F to 0xF81F, a
        // single colour.
        s->key_high = std::max(low, g_rd32(key + 4) & 0xffff);
    } else if (n >= 2) {
        s->key_on = 0;
    }
    return DX_OK;
}

uint64_t surf_set_palette(const uint32_t* w, int n)
{
    dx_object* obj = live_surface(w, n);
    if (!obj)
        return DX_E_INVALIDARG;
    dd_surf(obj)->palette = arg(w, n, 1);
    return DX_OK;
}

// The result points into the clipper's private data, so it is good for reading and writing the
// handle only while the clipper lives.
uint32_t* clipper_hwnd(const uint32_t* w, int n)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], &I_CLIP) : nullptr;
    return obj ? static_cast<uint32_t*>(obj->priv) : nullptr;
}

uint64_t clip_get_clip_list(const uint32_t* w, int n)
{
    return clipper_hwnd(w, n) ? DDERR_NOCLIPPERATTACHED : DX_E_INVALIDARG;
}

uint64_t clip_get_hwnd(const uint32_t* w, int n)
{
    uint32_t* hwnd = clipper_hwnd(w, n);
    if (!hwnd || !arg(w, n, 1))
        return DX_E_INVALIDARG;
    g_wr32(arg(w, n, 1), *hwnd);
    return DX_OK;
}

uint64_t clip_initialize(const uint32_t* w, int n)
{
    return clipper_hwnd(w, n) ? DDERR_ALREADYINITIALIZED : DX_E_INVALIDARG;
}

uint64_t clip_is_clip_list_changed(const uint32_t* w, int n)
{
    if (!clipper_hwnd(w, n) || !arg(w, n, 1))
        return DX_E_INVALIDARG;
    // The clip list is never kept, so it cannot have changed.
    g_wr32(arg(w, n, 1), 0);
    return DX_OK;
}

uint64_t clip_set_clip_list(const uint32_t* w, int n)
{
    return clipper_hwnd(w, n) ? DX_OK : DX_E_INVALIDARG;
}

uint64_t clip_set_hwnd(const uint32_t* w, int n)
{
    uint32_t* hwnd = clipper_hwnd(w, n);
    if (!hwnd)
        return DX_E_INVALIDARG;
    *hwnd = arg(w, n, 2);
    return DX_OK;
}

// Serves both IDirectDraw and IDirectDraw2, so the last row is reachable through either. Each
// offset is 4 times the slot index of the COM interface and must not be renumbered, since the game
// calls by position.
const dx_method M_DD[] = {
    {0x00, dx_unk_qi, "IDirectDraw::QueryInterface"},
    {0x04, dx_unk_addref, "IDirectDraw::AddRef"},
    {0x08, dx_unk_release, "IDirectDraw::Release"},
    {0x0c, dd_zero, "IDirectDraw::Compact"},
    {0x10, dd_create_clipper, "IDirectDraw::CreateClipper"},
    {0x14, dd_create_palette, "IDirectDraw::CreatePalette"},
    {0x18, dd_create_surface, "IDirectDraw::CreateSurface"},
    {0x1c, dd_duplicate_surface, "IDirectDraw::DuplicateSurface"},
    {0x20, dd_enum_display_modes, "IDirectDraw::EnumDisplayModes"},
    {0x24, dd_zero, "IDirectDraw::EnumSurfaces"},
    {0x28, dd_zero, "IDirectDraw::FlipToGDISurface"},
    {0x2c, dd_get_caps, "IDirectDraw::GetCaps"},
    {0x30, dd_get_display_mode, "IDirectDraw::GetDisplayMode"},
    {0x34, dd_get_fourcc_codes, "IDirectDraw::GetFourCCCodes"},
    {0x38, dd_get_gdi_surface, "IDirectDraw::GetGDISurface"},
    {0x3c, dd_get_monitor_frequency, "IDirectDraw::GetMonitorFrequency"},
    {0x40, dd_notimpl, "IDirectDraw::GetScanLine"},
    {0x44, dd_get_vertical_blank_status, "IDirectDraw::GetVerticalBlankStatus"},
    {0x48, dd_initialize, "IDirectDraw::Initialize"},
    {0x4c, dd_restore_display_mode, "IDirectDraw::RestoreDisplayMode"},
    {0x50, dd_set_cooperative_level, "IDirectDraw::SetCooperativeLevel"},
    {0x54, dd_set_display_mode, "IDirectDraw::SetDisplayMode"},
    {0x58, dd_wait_for_vertical_blank, "IDirectDraw::WaitForVerticalBlank"},
    {0x5c, dd_get_available_vid_mem, "IDirectDraw2::GetAvailableVidMem"},
};

const dx_method M_SURF[] = {
    {0x00, dx_unk_qi, "IDirectDrawSurface::QueryInterface"},
    {0x04, dx_unk_addref, "IDirectDrawSurface::AddRef"},
    {0x08, dx_unk_release, "IDirectDrawSurface::Release"},
    {0x0c, surf_add_attached_surface, "IDirectDrawSurface::AddAttachedSurface"},
    {0x10, surf_notimpl, "IDirectDrawSurface::AddOverlayDirtyRect"},
    {0x14, dd_blt, "IDirectDrawSurface::Blt"},
    {0x18, surf_notimpl, "IDirectDrawSurface::BltBatch"},
    {0x1c, dd_blt_fast, "IDirectDrawSurface::BltFast"},
    {0x20, surf_zero, "IDirectDrawSurface::DeleteAttachedSurface"},
    {0x24, surf_enum_attached_surfaces, "IDirectDrawSurface::EnumAttachedSurfaces"},
    {0x28, surf_notimpl, "IDirectDrawSurface::EnumOverlayZOrders"},
    {0x2c, dd_flip, "IDirectDrawSurface::Flip"},
    {0x30, surf_get_attached_surface, "IDirectDrawSurface::GetAttachedSurface"},
    {0x34, surf_zero, "IDirectDrawSurface::GetBltStatus"},
    {0x38, surf_get_caps, "IDirectDrawSurface::GetCaps"},
    {0x3c, surf_get_clipper, "IDirectDrawSurface::GetClipper"},
    {0x40, surf_get_color_key, "IDirectDrawSurface::GetColorKey"},
    {0x44, dd_get_dc, "IDirectDrawSurface::GetDC"},
    {0x48, surf_zero, "IDirectDrawSurface::GetFlipStatus"},
    {0x4c, surf_notimpl, "IDirectDrawSurface::GetOverlayPosition"},
    {0x50, surf_get_palette, "IDirectDrawSurface::GetPalette"},
    {0x54, surf_get_pixel_format, "IDirectDrawSurface::GetPixelFormat"},
    {0x58, surf_get_surface_desc, "IDirectDrawSurface::GetSurfaceDesc"},
    {0x5c, surf_initialize, "IDirectDrawSurface::Initialize"},
    {0x60, surf_zero, "IDirectDrawSurface::IsLost"},
    {0x64, surf_lock, "IDirectDrawSurface::Lock"},
    {0x68, dd_release_dc, "IDirectDrawSurface::ReleaseDC"},
    {0x6c, surf_zero, "IDirectDrawSurface::Restore"},
    {0x70, surf_set_clipper, "IDirectDrawSurface::SetClipper"},
    {0x74, surf_set_color_key, "IDirectDrawSurface::SetColorKey"},
    {0x78, surf_notimpl, "IDirectDrawSurface::SetOverlayPosition"},
    {0x7c, surf_set_palette, "IDirectDrawSurface::SetPalette"},
    {0x80, surf_zero, "IDirectDrawSurface::Unlock"},
    {0x84, surf_notimpl, "IDirectDrawSurface::UpdateOverlay"},
    {0x88, surf_notimpl, "IDirectDrawSurface::UpdateOverlayDisplay"},
    {0x8c, surf_notimpl, "IDirectDrawSurface::UpdateOverlayZOrder"},
    {0x90, surf_notimpl, "IDirectDrawSurface2::GetDDInterface"},
    {0x94, surf_zero, "IDirectDrawSurface2::PageLock"},
    {0x98, surf_zero, "IDirectDrawSurface2::PageUnlock"},
};

const dx_method M_CLIP[] = {
    {0x00, dx_unk_qi, "IDirectDrawClipper::QueryInterface"},
    {0x04, dx_unk_addref, "IDirectDrawClipper::AddRef"},
    {0x08, dx_unk_release, "IDirectDrawClipper::Release"},
    {0x0c, clip_get_clip_list, "IDirectDrawClipper::GetClipList"},
    {0x10, clip_get_hwnd, "IDirectDrawClipper::GetHWnd"},
    {0x14, clip_initialize, "IDirectDrawClipper::Initialize"},
    {0x18, clip_is_clip_list_changed, "IDirectDrawClipper::IsClipListChanged"},
    {0x1c, clip_set_clip_list, "IDirectDrawClipper::SetClipList"},
    {0x20, clip_set_hwnd, "IDirectDrawClipper::SetHWnd"},
};

// Takes the row count from the array type, so a table that gains rows needs no count kept by hand.
template <size_t N>
constexpr int rows(const dx_method (&)[N])
{
    return int(N);
}

} // namespace

// The 16-bit layout is 5-6-5 or 5-5-5, and the difference shows in green and red: full green is
// 0x07E0 in the first and 0x03E0 in the second.
dd_masks dd_pixel_masks()
{
    if (dx_sdl_is_565())
        return {0xF800, 0x07E0, 0x001F};
    return {0x7C00, 0x03E0, 0x001F};
}

dd_surface* dd_surface_at(uint32_t address)
{
    dx_object* obj = dx_obj_get(address, &I_SURF);
    return obj ? dd_surf(obj) : nullptr;
}

void dd_reset()
{
    // Each surface goes as its last release would take it, so the clippers
    // and back buffers it holds are released in turn.
    while (rt_mem_reserved() && dd_state.nsurfaces > 0) {
        dx_object* s = dd_state.surfaces[dd_state.nsurfaces - 1];
        // Forcing the count to 1 makes the release below the last one. surface_dtor then shortens
        // the list, which is what lets this loop end; a front buffer may take several entries with
        // it.
        s->refs = 1;
        dx_obj_release(s);
    }
    dd_state = {};
    vblank_wait = -1;
}

uint64_t dd_direct_draw_create(const uint32_t* w, int n)
{
    // A plain function has no object word, so the out address is word 1, after the device
    // identifier.
    uint32_t out = arg(w, n, 1);
    if (!out)
        return DX_E_INVALIDARG;
    dx_object* obj = dx_obj_new(&I_DD, nullptr, nullptr);
    g_wr32(out, obj ? obj->guest : 0);
    return obj ? DX_OK : DX_E_OUTOFMEMORY;
}

RT_BIND_TABLE(host_dx_ddraw)
{
    // The method tables live in guest memory; start-up loads the image first.
    if (!rt_mem_reserved())
        return;
    // The slot count must cover the highest offset in the rows: 0x5c / 4 + 1 = 24 here, and 0x98 /
    // 4 + 1 = 39 for surfaces.
    dx_iface_build(&I_DD, M_DD, rows(M_DD), 24, 0);
    dx_iface_build(&I_DD2, M_DD, rows(M_DD), 24, 1);
    dx_iface_build(&I_SURF, M_SURF, rows(M_SURF), 39, 2);
    dx_iface_build(&I_CLIP, M_CLIP, rows(M_CLIP), 9, 7);
    // dx_com_reset clears the hook, so it is set again each time the tables are bound.
    dx_qi_hook = qi_hook;
    rt_bind_import("DDRAW.dll!DirectDrawCreate", dd_direct_draw_create);
}
