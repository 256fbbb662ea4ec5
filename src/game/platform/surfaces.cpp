/*
 * Creates, connects and releases the DirectDraw surfaces behind a display object, and looks after
 * its window and cursor. Mode set-up fills the object's primary and draw words either from a flip
 * chain or from a lone primary plus a system-memory surface, and present_mode records how a frame
 * reaches the screen. The draw word may name the back buffer or a surface of its own, which
 * release has to tell apart. surface_count follows successful creates and surface releases.
 * Structures handed to the system are built in cb->frame.
 */
#include "game/platform/surfaces.h"

#include "game/engine/calls.h"
#include "game/engine/win32_records.h"
#include "game/platform/ddraw.h"
#include "game/platform/display.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t SDF_CAPS = 1, SDF_CAPS_SIZE = 7, SDF_BACK_COUNT = 0x20;
// The index is -16; the conversion keeps its bit pattern, 0xfffffff0, for the 32-bit words en_win
// takes.
constexpr uint32_t GWL_STYLE = uint32_t(-16);

uint32_t create(const rt_callbacks* cb, uint32_t display, uint32_t out, uint32_t width, uint32_t height,
                uint32_t caps, uint32_t backs)
{
    return en_call(cb, gf::ddraw_create_surface, display, out, width, height, caps, backs);
}

uint32_t release_surfaces(const rt_callbacks* cb, uint32_t display, uint32_t keep)
{
    return en_call(cb, gf::ddraw_release_surfaces, display, keep);
}

// Every surface carries the 3D-device cap while the Direct3D road is taken.
uint32_t with_3d(uint32_t caps) { return d3d_flag ? caps | CAPS_3D_DEVICE : caps; }

// A step of -1 becomes 0xffffffff, and adding that wraps round to one less: 3 becomes 2.
void count_surfaces(int32_t by) { surface_count += uint32_t(by); }

// Surface 0 stands for the current draw surface, so a caller need not know whether that is the
// back buffer or a separate one.
uint32_t on_surface(uint32_t display, uint32_t surface) { return surface ? surface : display_object(display).draw(); }

} // namespace

uint32_t pf_error_box(const rt_callbacks* cb, uint32_t number, uint32_t word)
{
    // The box takes two words for its text; these errors fill only the first.
    return en_call(cb, gf::error_box, number, word, 0);
}

uint32_t pf_quit(const rt_callbacks* cb) { return en_call(cb, gf::game_longjmp_quit); }

// Callers here return 0 straight after this, so none of their later steps runs on a missing
// surface should the quit call come back.
void pf_error_quit(const rt_callbacks* cb, uint32_t number, uint32_t word)
{
    pf_error_box(cb, number, word);
    pf_quit(cb);
}

// Writes the new surface's address through out and returns DirectDraw's result, 0 on success; only
// then is the surface counted.
uint32_t create_surface(const rt_callbacks* cb, uint32_t display, uint32_t out, uint32_t width,
                                  uint32_t height, uint32_t caps, uint32_t backs)
{
    const DDSURFACEDESC desc(cb->frame);
    g_fill(desc.address(), 0, DDSURFACEDESC::size);
    // DirectDraw checks dwSize before it accepts the structure, so it has to be set again after
    // the fill.
    desc.dwSize() = DDSURFACEDESC::size;
    uint32_t flags = SDF_CAPS;
    // With both sizes 0 the size flags stay out, as for a primary, which takes the display mode's
    // size. If either is given, 7 marks caps, height and width as valid together.
    if (width || height) {
        flags = SDF_CAPS_SIZE;
        desc.dwHeight() = height;
        desc.dwWidth() = width;
    }
    if (backs)
        flags |= SDF_BACK_COUNT;
    // An unsized chain with 2 back buffers gets 1 | 0x20 = 0x21; without back buffers the count
    // field is written but not flagged.
    desc.dwFlags() = flags;
    desc.dwBackBufferCount() = backs;
    desc.ddsCaps() = caps;
    const uint32_t r =
        en_call(cb, gf::IDirectDraw__CreateSurface, display_object(display).ddraw2(), desc.address(), out, 0);
    if (r == 0)
        count_surfaces(1);
    return r;
}

// slot is the address of the word that holds the surface, not the surface itself. The word is
// cleared whatever reference count Release returns, so it can't be released twice through the same
// slot. Without a DirectDraw object the slot is left untouched.
uint32_t ddraw_release_surface(const rt_callbacks* cb, uint32_t display, uint32_t slot)
{
    if (!display_object(display).ddraw2())
        return 0;
    uint32_t r = 0;
    const guest::ref<uint32_t> surface(slot);
    if (const uint32_t s = surface) {
        r = en_call(cb, gf::IDirectDrawSurface__Release, s);
        count_surfaces(-1);
    }
    surface = 0;
    return r;
}

// Returns the last result obtained: the primary's remaining reference count if there is a primary,
// otherwise the draw surface's, otherwise the detach result. The three words are cleared when that
// last count is 0, or when nothing was there to release and keep is 0.
uint32_t release_display_surfaces(const rt_callbacks* cb, uint32_t display, uint32_t keep)
{
    uint32_t r = en_call(cb, gf::ddraw_detach_clipper, display);
    bool released = false;
    const uint32_t draw = display_object(display).draw(), primary = display_object(display).primary();
    // A draw word equal to back names a buffer of the primary's chain, which goes with the
    // primary; releasing it here as well would drop a reference this object does not hold
    // separately.
    if (draw && draw != display_object(display).back()) {
        r = en_call(cb, gf::IDirectDrawSurface__Release, draw);
        count_surfaces(-1);
        released = true;
    }
    if (primary) {
        r = en_call(cb, gf::IDirectDrawSurface__Release, primary);
        count_surfaces(-1);
        released = true;
    }
    // A surface someone still holds keeps its word.
    if ((released && r == 0) || (!released && keep == 0)) {
        display_object(display).primary() = 0;
        display_object(display).back() = 0;
        display_object(display).draw() = 0;
    }
    return r;
}

// Tries ever weaker chains and keeps the first that succeeds: two back buffers, one, then one
// without the CAPS_VIDEO demand (0x4218 less 0x4000 is 0x218). It returns 0 on failure too;
// failures are reported through pf_error_quit.
uint32_t ddraw_create_flip_chain(const rt_callbacks* cb, uint32_t display)
{
    // Starting at a failure value sends a driver with no_2d_in_3d straight to the single back
    // buffer.
    uint32_t r = 1;
    if (!THE_DDRAW_CAPS.no_2d_in_3d())
        r = create(cb, display, display_object(display).primary().address(), 0, 0, with_3d(CAPS_FLIP_CHAIN), 2);
    if (r != 0)
        r = create(cb, display, display_object(display).primary().address(), 0, 0, with_3d(CAPS_FLIP_CHAIN), 1);
    if (r != 0)
        r = create(cb, display, display_object(display).primary().address(), 0, 0, with_3d(CAPS_FLIP_CHAIN_ANY), 1);
    // The low 12 bits are the code part shown to the player: 0x8876017c gives 0x17c, or 380.
    // Surfaces are released before the box is put up.
    if (r != 0) {
        release_surfaces(cb, display, r & 0xfff);
        pf_error_quit(cb, 13, r & 0xfff);
        return 0;
    }
    // The scratch: the caps asked for and then read back, and a surface made.
    const guest::array<uint32_t, 2> scratch(cb->frame);
    const guest::ref<uint32_t> caps = scratch[0], out = scratch[1];
    // GetAttachedSurface takes the caps by address and searches the primary's attachments for a
    // match; the same word receives the back buffer's real caps further down.
    caps = CAPS_BACK_BUFFER;
    r = en_call(cb, gf::IDirectDrawSurface__GetAttachedSurface, display_object(display).primary(), caps.address(),
                display_object(display).back().address());
    if (r != 0) {
        release_surfaces(cb, display, r & 0xfff);
        pf_error_quit(cb, 11, r & 0xfff);
        return 0;
    }
    // The plain flip set-up is stored first, so it stands unchanged if the extra surface below is
    // not wanted or can't be made.
    display_object(display).draw() = display_object(display).back();
    display_object(display).present_mode() = PRESENT_FLIP;
    en_call(cb, gf::IDirectDrawSurface__GetCaps, display_object(display).back(), caps.address());
    if ((caps & CAPS_VIDEO) && THE_DDRAW_CAPS.bank_switched()) {
        // Drawing into bank-switched video memory is slow: the game draws in
        // system memory and copies before each flip. Without that surface the
        // back buffer stays the draw surface.
        out = 0;
        if (create(cb, display, out.address(), display_object(display).width(), display_object(display).height(),
                   CAPS_SYSTEM, 0) == 0) {
            // Draw now differs from back, which is what makes release_display_surfaces release it
            // separately.
            display_object(display).draw() = out;
            display_object(display).present_mode() = PRESENT_BLIT_FLIP;
        }
    }
    return 0;
}

// Set-up without a flip chain: the primary has no back buffers, and drawing goes to a
// system-memory surface of the display's size. The back word is not written here.
uint32_t ddraw_create_window_surfaces(const rt_callbacks* cb, uint32_t display)
{
    uint32_t r = create(cb, display, display_object(display).primary().address(), 0, 0, with_3d(CAPS_PRIMARY), 0);
    if (r != 0) {
        pf_error_quit(cb, 12, r & 0xfff);
        return 0;
    }
    r = create(cb, display, display_object(display).draw().address(), display_object(display).width(), display_object(display).height(),
               with_3d(CAPS_SYSTEM), 0);
    if (r != 0) {
        pf_error_quit(cb, 15, r & 0xfff);
        return 0;
    }
    // Both modes copy from the draw surface; the full-screen word only decides which kind of copy
    // is recorded.
    display_object(display).present_mode() = display_object(display).full_screen() ? PRESENT_BLIT : PRESENT_WINDOW;
    return 0;
}

// The clipper is made and tied to the window once, then kept in the display object; later calls
// only attach it to the current primary. Errors here show a box and return the code without
// quitting.
uint32_t ddraw_attach_clipper(const rt_callbacks* cb, uint32_t display)
{
    if (!display_object(display).clipper()) {
        if (display_object(display).ddraw2()) {
            const uint32_t r =
                en_call(cb, gf::IDirectDraw__CreateClipper, display_object(display).ddraw2(), 0, display_object(display).clipper().address(), 0);
            if (r != 0) {
                pf_error_box(cb, 16, r & 0xfff);
                return r;
            }
        }
        const uint32_t r =
            en_call(cb, gf::IDirectDrawClipper__SetHWnd, display_object(display).clipper(), 0, display_object(display).window());
        if (r != 0) {
            pf_error_box(cb, 17, r & 0xfff);
            return r;
        }
    }
    if (display_object(display).primary())
        return en_call(cb, gf::IDirectDrawSurface__SetClipper, display_object(display).primary(), display_object(display).clipper());
    return 0;
}

// Takes the clipper off the primary before dropping the display's own reference. SetClipper is
// called only if GetClipper reports one attached; the result returned is from these calls, not
// from the clipper's Release.
uint32_t detach_clipper(const rt_callbacks* cb, uint32_t display)
{
    uint32_t r = 0;
    if (const uint32_t primary = display_object(display).primary()) {
        r = en_call(cb, gf::IDirectDrawSurface__GetClipper, primary, cb->frame);
        if (r == 0)
            r = en_call(cb, gf::IDirectDrawSurface__SetClipper, primary, 0);
    }
    if (const uint32_t clipper = display_object(display).clipper()) {
        en_call(cb, gf::IDirectDrawClipper__Release, clipper);
        display_object(display).clipper() = 0;
    }
    return r;
}

uint32_t ddraw_flip_to_gdi(const rt_callbacks* cb, uint32_t display)
{
    const uint32_t dd = display_object(display).ddraw2();
    return dd ? en_call(cb, gf::IDirectDraw__FlipToGDISurface, dd) : 0;
}

// A context must go back through ddraw_release_dc with the same surface argument, and with the
// draw word unchanged if that argument was 0.
uint32_t ddraw_get_dc(const rt_callbacks* cb, uint32_t display, uint32_t out, uint32_t surface)
{
    return en_call(cb, gf::IDirectDrawSurface__GetDC, on_surface(display, surface), out);
}

uint32_t ddraw_release_dc(const rt_callbacks* cb, uint32_t display, uint32_t dc, uint32_t surface)
{
    return en_call(cb, gf::IDirectDrawSurface__ReleaseDC, on_surface(display, surface), dc);
}

uint32_t ddraw_wait_vblank(const rt_callbacks* cb, uint32_t display)
{
    const uint32_t dd = display_object(display).ddraw2();
    return dd ? en_call(cb, gf::IDirectDraw__WaitForVerticalBlank, dd, 1, 0) : 0;
}

uint32_t ddraw_set_flip(const rt_callbacks*, uint32_t display, uint32_t on)
{
    display_object(display).flip_enable() = on;
    return display;
}

// An output address of 0 means the caller does not want that mask.
uint32_t ddraw_get_pixel_masks(const rt_callbacks* cb, uint32_t display, uint32_t red, uint32_t green,
                                   uint32_t blue, uint32_t alpha)
{
    const DDSURFACEDESC desc(cb->frame);
    g_fill(desc.address(), 0, DDSURFACEDESC::size);
    desc.dwSize() = DDSURFACEDESC::size;
    // On failure the descriptor is wiped, so the requested masks read as 0 and not as leftovers of
    // the call.
    if (en_call(cb, gf::IDirectDrawSurface__GetSurfaceDesc, display_object(display).primary(), desc.address()) != 0)
        g_fill(desc.address(), 0, DDSURFACEDESC::size);
    const uint32_t out[4] = {red, green, blue, alpha};
    for (uint32_t i = 0; i < 4; i++)
        if (out[i])
            guest::ref<uint32_t>{out[i]} = desc.ddpfPixelFormat().masks()[i];
    return 0;
}

// Windowed, width and height are those of the client area; full screen, they are the whole
// window's and the position is forced to 0, 0.
uint32_t ddraw_resize_window(const rt_callbacks* cb, uint32_t display, uint32_t x, uint32_t y, uint32_t width,
                                 uint32_t height)
{
    const uint32_t window = display_object(display).window();
    const win32::rect r(cb->frame);
    if (display_object(display).full_screen()) {
        x = y = 0;
    }
    r.left() = int32_t(x);
    r.top() = int32_t(y);
    r.right() = int32_t(x + width);
    r.bottom() = int32_t(y + height);
    if (!display_object(display).full_screen()) {
        const uint32_t style = en_win(cb, "GetWindowLongA", {window, GWL_STYLE});
        // Grows the rectangle by borders, caption and menu. With x 0, width 640 and 3-pixel
        // borders, left becomes -3 and right 643, so the window is 646 wide; the unsigned
        // subtraction below gives the same.
        en_win(cb, "AdjustWindowRect", {r.address(), style, en_win(cb, "GetMenu", {window}) != 0});
    }
    const uint32_t left = uint32_t(r.left().get()), top = uint32_t(r.top().get());
    en_win(cb, "MoveWindow", {window, left, top, uint32_t(r.right().get()) - left, uint32_t(r.bottom().get()) - top, 1});
    return 0;
}

// Stores the client area as screen edges, taking only its size from the system: a 640 by 480 area
// at 100, 50 becomes 100, 50, 740, 530. Full screen leaves the stored edges alone.
uint32_t ddraw_set_client_origin(const rt_callbacks* cb, uint32_t display, uint32_t x, uint32_t y)
{
    if (display_object(display).full_screen())
        return 0;
    const win32::rect r(cb->frame);
    en_win(cb, "GetClientRect", {display_object(display).window(), r.address()});
    const uint32_t w = uint32_t(r.right().get()) - uint32_t(r.left().get()),
                   h = uint32_t(r.bottom().get()) - uint32_t(r.top().get());
    const uint32_t edges[4] = {x, y, x + w, y + h};
    for (uint32_t i = 0; i < 4; i++)
        display_object(display).client()[i] = edges[i];
    return 0;
}

// ShowCursor moves a counter up or down rather than setting a state, so repeated requests must be
// dropped or the counter would drift. An unchanged request returns display, a changed one the new
// counter.
uint32_t ddraw_show_cursor(const rt_callbacks* cb, uint32_t display, uint32_t show)
{
    if (show == display_object(display).cursor_shown())
        return display;
    display_object(display).cursor_shown() = show;
    return en_win(cb, "ShowCursor", {show});
}

uint32_t cursor_unclip(const rt_callbacks* cb)
{
    // A null rectangle lets the cursor move over the whole screen again.
    en_win(cb, "ClipCursor", {0});
    return 0;
}
