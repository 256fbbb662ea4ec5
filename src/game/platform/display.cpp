/*
 * Locks, fills, restores and presents the display's picture on a host snapshot of the guest's
 * display object. pf_display_snapshot copies the fields, an operation works on that copy, and its
 * effects go through the disp_be table to functions that call DirectDraw or the game. The table's
 * ctx must point at a context for the same snapshot before an operation runs, since blits and
 * write-backs read it. Changes to the lock pointer and pitches reach guest memory through
 * pf_display_write_back, not by themselves.
 */
#include "game/platform/display.h"

#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <algorithm>
#include <initializer_list>

// Writes back just the pitch, the lock pointer and the lock pitch; other changes to the snapshot
// stay on the host.
void pf_display_write_back(const disp_ctx* c)
{
    display_object(c->display).pitch() = c->snap->pitch;
    display_target = c->snap->lock_ptr;
    display_pitch = int32_t(c->snap->lock_pitch);
}

namespace {

constexpr uint32_t LOCK_WAIT = 1;

uint32_t resolve(const display_snapshot* s, uint32_t selector)
{
    return selector == 0 ? s->draw : selector == 1 ? s->primary : selector;
}

// The descriptor lives on the guest stack because Lock takes a guest address, and dwSize has to be
// set before the call. The results are copied out before the pop, and `out` is untouched on
// failure.
uint32_t db_lock(disp_ctx*, uint32_t surface, uint32_t rect, disp_lock* out)
{
    const uint32_t desc = rt_frame_push(DDSURFACEDESC::size);
    DDSURFACEDESC(desc).dwSize() = DDSURFACEDESC::size;
    const uint32_t r = game_call(gf::IDirectDrawSurface__Lock, surface, rect, desc, LOCK_WAIT, 0);
    if (r == 0)
        *out = {DDSURFACEDESC(desc).lpSurface(), DDSURFACEDESC(desc).lPitch(), int32_t(DDSURFACEDESC(desc).dwWidth()),
                int32_t(DDSURFACEDESC(desc).dwHeight())};
    rt_frame_pop(DDSURFACEDESC::size);
    return r;
}

uint32_t db_unlock(disp_ctx*, uint32_t surface, uint32_t pointer)
{
    return game_call(gf::IDirectDrawSurface__Unlock, surface, pointer);
}
uint32_t db_is_lost(disp_ctx*, uint32_t surface) { return game_call(gf::IDirectDrawSurface__IsLost, surface); }
uint32_t db_restore(disp_ctx*, uint32_t surface) { return game_call(gf::IDirectDrawSurface__Restore, surface); }

// A host pointer means nothing to the guest, so `rect` is compared by address: the snapshot's own
// client array becomes the client field of the guest record, and any other pointer becomes 0, the
// whole surface. A copy of the client rectangle would therefore not be recognised.
uint32_t db_blt(disp_ctx* c, uint32_t dest, const int32_t* rect, uint32_t source, uint32_t source_rect,
                uint32_t flags, uint32_t colour)
{
    const uint32_t guest_rect = rect == c->snap->client ? display_object(c->display).client().address() : 0;
    if (!(flags & DDBLT_COLOURFILL))
        return game_call(gf::IDirectDrawSurface__Blt, dest, guest_rect, source, source_rect, flags, 0);
    const uint32_t fx = rt_frame_push(DDBLTFX::size);
    DDBLTFX(fx).dwSize() = DDBLTFX::size;
    DDBLTFX(fx).dwFillColor() = colour;
    const uint32_t r = game_call(gf::IDirectDrawSurface__Blt, dest, guest_rect, source, source_rect, flags, fx);
    rt_frame_pop(DDBLTFX::size);
    return r;
}

uint32_t db_flip(disp_ctx*, uint32_t surface, uint32_t override, uint32_t flags)
{
    return game_call(gf::IDirectDrawSurface__Flip, surface, override, flags);
}

// The write-back comes first so that the game function sees this operation's lock state in guest
// memory; the three functions below do the same.
uint32_t db_set_pixels(disp_ctx* c, uint32_t pointer)
{
    pf_display_write_back(c);
    return game_call(gf::set_screen_ptr, pointer);
}

uint32_t db_set_pitch(disp_ctx* c, uint32_t pitch)
{
    pf_display_write_back(c);
    return game_call(gf::gpu_set_pitch, pitch);
}

uint32_t db_reload(disp_ctx* c)
{
    pf_display_write_back(c);
    return game_call(gf::textures_load);
}

uint32_t db_create(disp_ctx* c, uint32_t width, uint32_t height, uint32_t bits, uint32_t refresh)
{
    pf_display_write_back(c);
    return game_call(gf::ddraw_set_mode, c->display, width, height, bits, refresh);
}

// Where the window's client area starts on a locked primary. The emulated
// primary of a window is the window's own picture, smaller than a desktop:
// when the client area at its screen place would reach past the surface, it
// starts at the surface's corner, so no drawing lands outside its pixels.
uint32_t client_offset(const display_snapshot* s, const disp_lock& l, uint32_t rect)
{
    // Widened to 64 bits so the sums cannot overflow. The rectangle counts in the bounds check
    // alone, not in the offset. With the client at 100,50, size 640x480, a 1024x768 surface and
    // pitch 2048, the offset is 2048 * 50 + 2 * 100 = 102600; on a 640x480 surface 740 exceeds 640
    // and it is 0. The factor 2 assumes 16-bit pixels.
    int64_t left = s->client[0], top = s->client[1];
    int64_t x = left, y = top;
    if (rect) {
        x += std::max<int32_t>(win32::rect{rect}.left(), 0);
        y += std::max<int32_t>(win32::rect{rect}.top(), 0);
    }
    if (left < 0 || top < 0 || x + s->width > l.width || y + s->height > l.height)
        return 0;
    return uint32_t(int64_t(l.pitch) * top + 2 * left);
}

} // namespace

// Filled by position, so the order must follow the members of disp_be. The context starts null and
// has to be set before use.
disp_be s_disp_be = {nullptr,   db_lock,    db_unlock,    db_is_lost, db_restore, db_blt,
                     db_flip,   db_set_pixels, db_set_pitch, db_reload, db_create};

uint32_t pf_display_lock(display_snapshot* s, uint32_t selector, uint32_t* pointer_out, uint32_t* pitch_out,
                         uint32_t rect)
{
    const disp_be* be = s->be;
    const uint32_t surface = resolve(s, selector);
    disp_lock l{};
    const uint32_t r = be->lock(be->ctx, surface, rect, &l);
    if (r != 0)
        return r;
    if (pointer_out)
        *pointer_out = l.pointer;
    else
        s->lock_ptr = l.pointer;
    be->set_pixels(be->ctx, s->lock_ptr);
    if (pitch_out) {
        *pitch_out = l.pitch;
    } else if (l.pitch != s->pitch) {
        // Both pitches are updated before the call because db_set_pitch writes them back first. An
        // unchanged pitch needs no call.
        s->lock_pitch = s->pitch = l.pitch;
        be->set_pitch(be->ctx, l.pitch);
    }
    // After the pixel call: it sees the surface's own pointer, the rasterizer
    // the client area's.
    if (surface == s->primary && s->full_screen == 0)
        s->lock_ptr += client_offset(s, l, rect);
    return 0;
}

// The pointer is cleared even if the unlock fails.
uint32_t pf_display_unlock(display_snapshot* s, uint32_t selector, uint32_t pointer)
{
    const uint32_t r = s->be->unlock(s->be->ctx, resolve(s, selector), pointer);
    s->lock_ptr = 0;
    return r;
}

uint32_t pf_display_restore(display_snapshot* s)
{
    const disp_be* be = s->be;
    uint32_t r = 0;
    if (s->primary)
        r = be->restore(be->ctx, s->primary);
    // A draw surface that is also the back buffer belongs to the primary's flip chain and is
    // restored with it.
    if (s->draw && s->draw != s->back)
        r = be->restore(be->ctx, s->draw);
    if (s->d3d_flag)
        return be->reload(be->ctx);
    return r;
}

uint32_t pf_display_fill(display_snapshot* s, uint32_t colour, uint32_t surface)
{
    // Surface 0 means the draw surface; with neither there is nothing to fill.
    const uint32_t target = surface ? surface : s->draw;
    if (!target)
        return PF_E_FAIL;
    return s->be->blt(s->be->ctx, target, nullptr, 0, 0, DDBLT_COLOURFILL_WAIT, colour);
}

uint32_t pf_display_present(display_snapshot* s)
{
    const disp_be* be = s->be;
    if (!s->primary)
        return 0;
    // Presenting goes on after the restore, whatever that returned.
    if (be->is_lost(be->ctx, s->primary) == DDERR_SURFACELOST)
        pf_display_restore(s);
    // Without flip_enable both flip modes fall back to a plain blit from draw to primary. With it,
    // PRESENT_BLIT_FLIP copies draw to back and then flips, while PRESENT_FLIP flips straight
    // away. PRESENT_NONE reaches the end and returns 0.
    const uint8_t mode = s->present_mode;
    const bool flipping = (mode == PRESENT_BLIT_FLIP || mode == PRESENT_FLIP) && s->flip_enable;
    if (mode == PRESENT_WINDOW)
        return be->blt(be->ctx, s->primary, s->client, s->draw, 0, DDBLT_WAIT, 0);
    if (mode == PRESENT_BLIT || ((mode == PRESENT_BLIT_FLIP || mode == PRESENT_FLIP) && !flipping))
        return be->blt(be->ctx, s->primary, nullptr, s->draw, 0, DDBLT_WAIT, 0);
    if (mode == PRESENT_BLIT_FLIP)
        be->blt(be->ctx, s->back, nullptr, s->draw, 0, DDBLT_WAIT, 0);
    if (flipping)
        return be->flip(be->ctx, s->primary, 0, DDFLIP_WAIT);
    return 0;
}

// Needs a snapshot taken with the mode table, otherwise the rows are zero. With a count word of 45
// the limit is 30, so index 30 is refused.
uint32_t pf_display_set_mode_index(display_snapshot* s, int32_t n)
{
    // The table has room for 30 modes whatever the count word says.
    const int64_t count = std::min<uint32_t>(s->mode_count, DISPLAY_MODES_MAX);
    if (n < 0 || n >= count)
        return PF_E_FAIL;
    const uint32_t* m = s->modes[n];
    return s->be->create(s->be->ctx, m[0], m[1], m[2], m[3]);
}

uint32_t pf_display_mode_count(const display_snapshot* s) { return s->mode_count; }
uint32_t pf_display_field0(const display_snapshot* s) { return uint32_t(s->mode_index); }
uint32_t pf_display_width(const display_snapshot* s) { return uint32_t(s->width); }
uint32_t pf_display_height(const display_snapshot* s) { return uint32_t(s->height); }

// With 12 modes and widescreen on, index 20 becomes 11; with it off, 20 is passed on and gives
// PF_E_FAIL. An empty list fails either way.
uint32_t pf_display_set_listed_mode(display_snapshot* s, int32_t index)
{
    const int32_t count = int32_t(s->mode_count);
    // Widescreen lists the widened modes; an index past them picks the largest.
    if (qol_display_aspect() > 0 && count >= 1 && (index < 0 || index >= count))
        index = count - 1;
    return pf_display_set_mode_index(s, index);
}

// Starts from zero, so the mode rows stay zero unless asked for, though the count is copied
// regardless. The lock pointer and lock pitch come from globals outside the display object. The
// back end is attached here, but its context is left to the caller.
void pf_display_snapshot(display_snapshot* s, uint32_t d, bool with_modes)
{
    *s = display_snapshot{};
    s->mode_index = int32_t(display_object(d).mode_index());
    s->primary = display_object(d).primary();
    s->back = display_object(d).back();
    s->draw = display_object(d).draw();
    s->width = int32_t(display_object(d).width());
    s->height = int32_t(display_object(d).height());
    s->pitch = display_object(d).pitch();
    s->flip_enable = display_object(d).flip_enable();
    s->full_screen = display_object(d).full_screen();
    s->present_mode = display_object(d).present_mode();
    for (uint32_t i = 0; i < 4; i++)
        s->client[i] = display_object(d).client()[i];
    s->mode_count = display_object(d).modes().count();
    if (with_modes)
        for (uint32_t i = 0; i < DISPLAY_MODES_MAX; i++) {
            const listed_mode m = display_object(d).modes().mode(i);
            s->modes[i][0] = m.width();
            s->modes[i][1] = m.height();
            s->modes[i][2] = m.bits();
            s->modes[i][3] = m.refresh();
        }
    s->lock_ptr = display_target;
    s->lock_pitch = uint32_t(display_pitch.get());
    s->d3d_flag = d3d_flag;
    s->be = &s_disp_be;
}
