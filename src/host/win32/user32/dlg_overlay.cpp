/*
 * Paints dialogs and their controls into per-window pictures, merges these into one overlay image
 * for the presenter, and maps the mouse back onto the windows. w32dlg_tick repaints records whose
 * signature or dirty flag has changed and raises dlg_overlay_changed; w32dlg_overlay recomposes
 * when that flag is set. z_order supplies the back-to-front order for painting, composing and,
 * read in reverse, hit testing. Device contexts from GetDC and BeginPaint draw straight into the
 * same pictures, so releasing one raises the flag too.
 */
#include "host/win32/user32/dlg_overlay.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/ctl.h"
#include "host/win32/user32/win32_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

int32_t dlg_overlay_changed = 1;

namespace {

constexpr int MAX_ANCESTORS = 16;
constexpr uint32_t TICK_MS = 15;
constexpr uint32_t REDRAW_MS = 60;
constexpr uint32_t SS_NOTIFY = 0x100;
constexpr uint32_t FNV_BASIS = 0x811C9DC5, FNV_PRIME = 0x01000193;
constexpr uint32_t GDI_HANDLE_FIRST = 0x1004, GDI_HANDLE_END = 0x2000;

// DRAWITEMSTRUCT, 48 bytes.
constexpr uint32_t DIS_SIZE = 48, DIS_TYPE = 0, DIS_ID = 4, DIS_ITEM = 8, DIS_ACTION = 12, DIS_STATE = 16,
                   DIS_HWND = 20, DIS_DC = 24, DIS_RECT = 28, DIS_DATA = 44;
// PAINTSTRUCT's fields that BeginPaint fills.
constexpr uint32_t PS_DC = 0, PS_ERASE = 4, PS_RECT = 8;

// State shared by the tick and the presenter. last_present_ms is 0 until the first presentation,
// last is the time of the latest tick, and any is set when the composed image holds at least one
// window.
struct overlay_state {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    int32_t any = 0;
    uint32_t last_present_ms = 0;
    uint32_t last = 0;
    int32_t in_tick = 0;
    dlg_overlay_image image{};
};

overlay_state ov;
dlg_client_size_fn client_size_hook;
dlg_redraw_fn redraw_hook;

// Resizes a picture (keeping its pixels when the size holds) and clears it.
void picture_size(gdi_canvas* c, int32_t w, int32_t h)
{
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Only the pixel buffer is replaced. Device contexts refer to the gdi_canvas itself, so those
    // already open follow the new size.
    if (!c->pixels || c->width != w || c->height != h) {
        delete[] c->pixels;
        c->pixels = new uint32_t[size_t(w) * size_t(h)];
        c->width = w;
        c->height = h;
    }
    // Zero pixels have no top byte set, which blit treats as undrawn.
    memset(c->pixels, 0, sizeof(uint32_t) * size_t(w) * size_t(h));
}

// A device context may outlive the window whose picture it draws into (the
// game keeps a GetDC): it is turned into one that draws nothing.
void detach_dcs(const gdi_canvas* c)
{
    for (uint32_t h = GDI_HANDLE_FIRST; h < GDI_HANDLE_END; h += 4) {
        gdi_object* o = gdi_get(h);
        if (o && o->kind == GDI_DC && o->target == c)
            o->target = nullptr;
    }
}

// The top-level window above hwnd; 0 when a snapshot on the way fails.
uint32_t top_of(uint32_t hwnd)
{
    uint32_t w = hwnd;
    for (int i = 0; i < MAX_ANCESTORS; i++) {
        win_info wi;
        if (!dlg_info(w, &wi))
            return 0;
        if (!(wi.style & WS_CHILD))
            return w;
        // A child without a parent leads to dlg_info(0), which fails and so gives 0.
        w = wi.parent;
    }
    return w;
}

// Mixes whole 32-bit words instead of bytes, which is enough to notice a change in a window's
// state.
uint32_t fnv(std::initializer_list<uint32_t> words)
{
    uint32_t h = FNV_BASIS;
    for (uint32_t v : words)
        h = (h ^ v) * FNV_PRIME;
    return h;
}

void blit(const gdi_canvas& src, int32_t x, int32_t y)
{
    for (int32_t i = 0; i < src.height; i++) {
        // Positions are added in 64 bits, so a window placed far outside the screen is clipped
        // instead of wrapping around into view.
        int64_t ty = int64_t(y) + i;
        if (ty < 0 || ty >= ov.height)
            continue;
        for (int32_t j = 0; j < src.width; j++) {
            int64_t tx = int64_t(x) + j;
            uint32_t p = src.pixels[size_t(i) * size_t(src.width) + size_t(j)];
            // A pixel counts as drawn when its top byte is nonzero; others let the windows below
            // show through.
            if (p > 0xFFFFFF && tx >= 0 && tx < ov.width)
                ov.pixels[size_t(ty) * size_t(ov.width) + size_t(tx)] = p;
        }
    }
}

void paint_dialog(dlg_window* r, const win_info& wi)
{
    uint32_t hwnd = r->handle;
    int32_t c = dlg_caption(wi.style);
    // The picture includes the frame: 3 pixels left, right and below, and the caption height
    // above. A captioned 200 x 100 client area gives 206 x 124.
    int32_t W = wi.width + 6, H = wi.height + 3 + c;
    picture_size(&r->picture, W, H);
    W = r->picture.width;
    uint32_t dc = gdi_dc_for(&r->picture, 0, 0);
    gdi_fill(dc, 0, 0, W, H, 0xC0C0C0);
    gdi_edge(dc, 0, 0, W, H, 0);
    if (c == 21) {
        // A dialog that has ended but still has its record gets a grey title bar.
        gdi_fill(dc, 3, 3, W - 3, 20, r->ended ? 0x808080 : 0x800000);
        uint32_t font_words[14] = {uint32_t(-11), 0, 0, 0, 700};
        uint32_t font = uint32_t(gdi_create_font(font_words, 14));
        gdi_dc_select_font(dc, font);
        gdi_dc_reset_colors(dc, 0xFFFFFF, 0x800000, GDI_TRANSPARENT);
        int32_t l = 7, t = 3, rr = W - 23, b = 20;
        gdi_draw_text(dc, r->text ? r->text->c_str() : "", -1, &l, &t, &rr, &b, 0x824);
        // The default font goes back in first, so that the bold one is no longer selected when it
        // is deleted.
        gdi_dc_select_font(dc, gdi_default_font());
        const uint32_t del[1] = {font};
        gdi_delete_object(del, 1);
        gdi_fill(dc, W - 21, 5, W - 5, 19, 0xC0C0C0);
        gdi_edge(dc, W - 21, 5, W - 5, 19, 0);
        // Draws the close cross as two strokes, each two pixels wide, over six rows. With W = 206
        // the first row covers x 189, 190, 195 and 196, and the last 190, 191, 194 and 195.
        for (int32_t k = 0; k < 6; k++) {
            for (int32_t x : {W - 17 + k, W - 16 + k, W - 11 - k, W - 10 - k})
                gdi_fill(dc, x, 9 + k, x + 1, 10 + k, 0);
        }
    }
    gdi_dc_free(dc);
    // The second context has its origin at the client area's corner, so the dialog's own
    // procedure, asked for its background brush, sees client coordinates.
    dc = gdi_dc_for(&r->picture, 3, c);
    gdi_dc_reset_colors(dc, 0, 0xC0C0C0, GDI_OPAQUE);
    uint32_t brush = dlg_send(hwnd, WM_CTLCOLORDLG, dc, hwnd);
    int ok = 0;
    uint32_t colour = gdi_brush_color(brush, &ok);
    gdi_fill(dc, 0, 0, wi.width, wi.height, ok ? colour : 0xC0C0C0);
    gdi_dc_free(dc);
}

void paint_owner_drawn(dlg_window* r, const win_info& wi, uint32_t dc, uint32_t focus, int button)
{
    // Collects the ODS bits of DRAWITEMSTRUCT: 1 selected, 6 greyed and disabled, 8 checked, 0x10
    // focus. A pressed button with the focus gives 0x11.
    uint32_t state = 0;
    if (r->pressed)
        state |= 1;
    if (wi.style & WS_DISABLED)
        state |= 6;
    if (r->check != 0)
        state |= 8;
    if (r->handle == focus)
        state |= 0x10;
    uint32_t dis = rt_frame_push(DIS_SIZE);
    g_wr32(dis + DIS_TYPE, button ? 4 : 5);
    g_wr32(dis + DIS_ID, wi.id);
    g_wr32(dis + DIS_ITEM, 0);
    g_wr32(dis + DIS_ACTION, 1);
    g_wr32(dis + DIS_STATE, state);
    g_wr32(dis + DIS_HWND, r->handle);
    g_wr32(dis + DIS_DC, dc);
    g_wr32(dis + DIS_RECT + 8, uint32_t(wi.width));
    g_wr32(dis + DIS_RECT + 12, uint32_t(wi.height));
    g_wr32(dis + DIS_DATA, 0);
    // Owner-drawn controls are painted by their parent, which gets the structure's guest address;
    // the frame is released once it has answered.
    if (wi.parent)
        dlg_send(wi.parent, WM_DRAWITEM, wi.id, dis);
    rt_frame_pop(DIS_SIZE);
}

void paint_control(dlg_window* r, const win_info& wi, uint32_t focus)
{
    int32_t w = std::max(wi.width, 1), h = std::max(wi.height, 1);
    // Except for the simple style (1), a combo's picture holds just the closed field, font height
    // plus 8. Its list is drawn by compose, directly below that.
    if (r->kind == KIND_COMBO && (wi.style & 3) != 1)
        h = ctl_font_height(r) + 8;
    picture_size(&r->picture, w, h);
    uint32_t dc = gdi_dc_for(&r->picture, 0, 0);
    if (r->font)
        gdi_dc_select_font(dc, r->font);
    bool owner_button = r->kind == KIND_BUTTON && (wi.style & 0xF) == 0xB;
    bool owner_static = r->kind == KIND_STATIC && (wi.style & 0x1F) == 0xD;
    if (owner_button || owner_static)
        paint_owner_drawn(r, wi, dc, focus, owner_button);
    else
        ctl_paint(r, dc, w, h);
    gdi_dc_free(dc);
}

// Redraws the whole overlay from the stored pictures, back to front. Nothing is repainted here
// except open combo lists, which have no picture of their own.
void compose()
{
    int32_t w, h;
    dlg_display_size(&w, &h);
    if (w != ov.width || h != ov.height) {
        ov.pixels.assign(size_t(w) * size_t(h), 0);
        ov.width = w;
        ov.height = h;
    } else {
        std::fill(ov.pixels.begin(), ov.pixels.end(), 0);
    }
    ov.any = 0;
    uint32_t list[DLG_RECORDS];
    int n = z_order(list);
    for (int i = 0; i < n; i++) {
        dlg_window* r = dlg_find(list[i]);
        win_info wi;
        int32_t x, y;
        if (!r || !r->picture.pixels || !shown(r, &wi, &x, &y))
            continue;
        if (r->kind == KIND_DIALOG)
            blit(r->picture, x - 3, y - dlg_caption(wi.style));
        else
            blit(r->picture, x, y);
        ov.any = 1;
    }
    // Open lists lie over every window.
    for (int i = 0; i < n; i++) {
        dlg_window* r = dlg_find(list[i]);
        win_info wi;
        int32_t x, y;
        if (!r || r->kind != KIND_COMBO || !r->dropped || !shown(r, &wi, &x, &y))
            continue;
        int32_t f = ctl_font_height(r);
        gdi_canvas list_pic{};
        picture_size(&list_pic, wi.width, ctl_dropdown_height(r));
        uint32_t dc = gdi_dc_for(&list_pic, 0, 0);
        if (r->font)
            gdi_dc_select_font(dc, r->font);
        ctl_paint_dropdown(r, dc, list_pic.width, list_pic.height);
        gdi_dc_free(dc);
        blit(list_pic, x, y + f + 8);
        delete[] list_pic.pixels;
        ov.any = 1;
    }
}

} // namespace

void dlg_display_size(int32_t* w, int32_t* h)
{
    *w = 640;
    *h = 480;
    // The hook overrides the 640 x 480 set above. The clamp after it keeps both sides at 1 or more
    // for whoever allocates by them.
    if (client_size_hook)
        client_size_hook(w, h);
    *w = std::max(*w, 1);
    *h = std::max(*h, 1);
}

// WS_CAPTION is two bits, so both must be set: a window with just a border gets the 3-pixel frame.
// The result is the distance from the picture's top to the client area.
int32_t dlg_caption(uint32_t style) { return (style & WS_CAPTION) == WS_CAPTION ? 21 : 3; }

// Adds up child offsets to the top-level window. A control at (10, 20) in a dialog at (100, 50)
// gives (110, 70). Fails, leaving *x and *y untouched, if a child on the way is hidden.
int abs_pos(uint32_t hwnd, int32_t* x, int32_t* y)
{
    int32_t ax = 0, ay = 0;
    uint32_t w = hwnd;
    for (int i = 0; i < MAX_ANCESTORS; i++) {
        win_info wi;
        if (!dlg_info(w, &wi))
            return 0;
        if (wi.style & WS_CHILD) {
            if (!(wi.style & WS_VISIBLE))
                return 0;
            ax += wi.x;
            ay += wi.y;
            w = wi.parent;
            continue;
        }
        // A top-level window without a record adds nothing, so positions are relative to it.
        if (dlg_find(w)) {
            ax += wi.x;
            ay += wi.y;
        }
        *x = ax;
        *y = ay;
        return 1;
    }
    return 0;
}

int shown(const dlg_window* r, win_info* info, int32_t* x, int32_t* y)
{
    if (!dlg_info(r->handle, info) || !(info->style & WS_VISIBLE) || !abs_pos(r->handle, x, y))
        return 0;
    uint32_t top = top_of(r->handle);
    // abs_pos checks the visibility of children only, so a hidden dialog above the control has to
    // be caught here.
    if (top && top != r->handle && dlg_find(top)) {
        win_info ti;
        if (!dlg_info(top, &ti) || !(ti.style & WS_VISIBLE))
            return 0;
    }
    return 1;
}

// Looks for text as a case-sensitive part of any caption, list item or sub-item. Items count
// whenever their window is shown, whether or not they are scrolled into view.
int dlg_text_shown(const char* text)
{
    auto holds = [text](const std::string& s) { return s.find(text) != std::string::npos; };
    for (int i = 0; i < dlg_nwins; i++) {
        const dlg_window* r = dlg_wins[i];
        win_info wi;
        int32_t x, y;
        if (!r || !shown(r, &wi, &x, &y))
            continue;
        if (r->text && holds(*r->text))
            return 1;
        for (const list_item& item : r->items) {
            if (holds(item.text))
                return 1;
            for (const std::optional<std::string>& column : item.sub)
                if (column && holds(*column))
                    return 1;
        }
    }
    return 0;
}

// Back to front: controls that belong to no recorded window first, then each dialog followed by
// its own controls. Dialog A with a1, dialog B and a loose c give c, A, a1, B.
int z_order(uint32_t* out)
{
    // The records are kept in creation order already.
    uint32_t tops[DLG_RECORDS];
    for (int i = 0; i < dlg_nwins; i++)
        tops[i] = dlg_wins[i]->kind == KIND_DIALOG ? 0 : top_of(dlg_wins[i]->handle);
    int n = 0;
    for (int i = 0; i < dlg_nwins; i++)
        if (dlg_wins[i]->kind != KIND_DIALOG && !dlg_find(tops[i]))
            out[n++] = dlg_wins[i]->handle;
    for (int d = 0; d < dlg_nwins; d++) {
        if (dlg_wins[d]->kind != KIND_DIALOG)
            continue;
        uint32_t dialog = dlg_wins[d]->handle;
        out[n++] = dialog;
        for (int i = 0; i < dlg_nwins; i++)
            if (dlg_wins[i]->kind != KIND_DIALOG && tops[i] == dialog)
                out[n++] = dlg_wins[i]->handle;
    }
    return n;
}

uint32_t dlg_top_modal()
{
    // Searches from the newest record, so that of nested modal dialogs the innermost one still
    // running wins.
    for (int i = dlg_nwins - 1; i >= 0; i--) {
        const dlg_window* r = dlg_wins[i];
        if (r->kind == KIND_DIALOG && r->modal && !r->ended)
            return r->handle;
    }
    return 0;
}

// Frees the composed pixels, so a pixel pointer taken earlier from w32dlg_overlay must not be used
// after this.
void dlg_overlay_reset()
{
    ov = overlay_state{};
    dlg_overlay_changed = 1;
}

void dlg_picture_free(dlg_window* r)
{
    // Contexts are detached before the picture goes, as they hold its address and could otherwise
    // draw into freed memory.
    detach_dcs(&r->picture);
    delete[] r->picture.pixels;
    r->picture = gdi_canvas{};
}

void w32dlg_set_presenter(dlg_client_size_fn client_size, dlg_redraw_fn redraw)
{
    client_size_hook = client_size;
    redraw_hook = redraw;
}

void w32dlg_tick()
{
    // Painting sends messages to guest code, which may come back here; in_tick turns such a nested
    // call away.
    if (ov.in_tick || dlg_nwins == 0)
        return;
    uint32_t now = w32_ms();
    // Unsigned subtraction survives the clock wrapping: last 0xFFFFFFFA and now 9 give 15. A
    // pending change skips the wait.
    if (uint32_t(now - ov.last) < TICK_MS && !dlg_overlay_changed)
        return;
    ov.in_tick = 1;
    ov.last = now;
    uint32_t focus = dlg_focus();
    uint32_t list[DLG_RECORDS];
    int n = z_order(list);
    for (int i = 0; i < n; i++) {
        dlg_window* r = dlg_find(list[i]);
        if (!r)
            continue;
        win_info wi;
        int32_t x, y;
        if (!shown(r, &wi, &x, &y)) {
            // Signature 1 marks a hidden window: the overlay is recomposed once when it
            // disappears, and the mismatch repaints it when it returns.
            if (r->signature != 1)
                dlg_overlay_changed = 1;
            r->signature = 1;
            continue;
        }
        // Changes every 500 ms for the focused edit, which forces the repaint that makes its caret
        // blink.
        uint32_t caret = r->kind == KIND_EDIT && r->handle == focus ? now / 500 : 0;
        uint32_t sig = fnv({wi.style, uint32_t(x), uint32_t(y), uint32_t(wi.width), uint32_t(wi.height),
                            r->handle == focus ? 1u : 0u, uint32_t(r->pressed), uint32_t(r->dropped), caret, 0});
        if (sig == r->signature && !r->dirty)
            continue;
        // Cleared before painting, so an invalidation made during the paint survives to the next
        // tick.
        r->dirty = 0;
        if (r->kind == KIND_DIALOG)
            paint_dialog(r, wi);
        else
            paint_control(r, wi, focus);
        dlg_overlay_changed = 1;
        // Looked up again because the messages sent while painting may have destroyed the window
        // and its record.
        if ((r = dlg_find(list[i])))
            r->signature = sig;
    }
    // Asks for a redraw only if something was presented before and then nothing for over 60 ms; a
    // program that presents steadily picks up the change by itself.
    if (dlg_overlay_changed && ov.last_present_ms != 0 && uint32_t(now - ov.last_present_ms) > REDRAW_MS &&
        redraw_hook)
        redraw_hook();
    if (uint32_t modal = dlg_top_modal())
        controller_keys(modal);
    ov.in_tick = 0;
}

const dlg_overlay_image* w32dlg_overlay(int presenting)
{
    if (presenting) {
        uint32_t now = w32_ms();
        // 0 is reserved for "never presented", so a clock reading of 0 is stored as 1.
        ov.last_present_ms = now ? now : 1;
    }
    if (dlg_nwins == 0)
        return nullptr;
    // changed tells the caller whether the pixels were rebuilt in this call, so an unchanged image
    // need not be taken over again.
    ov.image.changed = 0;
    if (dlg_overlay_changed) {
        compose();
        dlg_overlay_changed = 0;
        ov.image.changed = 1;
    }
    ov.image.pixels = ov.pixels.empty() ? nullptr : ov.pixels.data();
    ov.image.width = ov.width;
    ov.image.height = ov.height;
    ov.image.any = ov.any;
    return &ov.image;
}

// Gives the window for a mouse event and makes *x and *y relative to it. 0 means the event is
// swallowed; with no hit and no modal dialog, hwnd and the coordinates come back unchanged.
uint32_t w32dlg_mouse_target(uint32_t hwnd, int32_t* x, int32_t* y)
{
    if (dlg_nwins == 0)
        return hwnd;
    // A captured window gets the event wherever the pointer is, so the coordinates may be negative
    // or beyond its size.
    if (dlg_find(dlg_capture_hwnd)) {
        int32_t ax = 0, ay = 0;
        abs_pos(dlg_capture_hwnd, &ax, &ay);
        *x -= ax;
        *y -= ay;
        return dlg_capture_hwnd;
    }
    uint32_t modal = dlg_top_modal();
    uint32_t list[DLG_RECORDS];
    int n = z_order(list);
    for (int i = n - 1; i >= 0; i--) {
        dlg_window* r = dlg_find(list[i]);
        win_info wi;
        int32_t x0, y0;
        if (!r || !shown(r, &wi, &x0, &y0))
            continue;
        int64_t left, top, right, bottom;
        if (r->kind == KIND_DIALOG) {
            // The frame and caption belong to the dialog. With its client corner at (100, 50), a
            // click on the caption at (105, 40) arrives as (5, -10).
            left = int64_t(x0) - 3;
            top = int64_t(y0) - dlg_caption(wi.style);
            right = int64_t(x0) + wi.width + 3;
            bottom = int64_t(y0) + wi.height + 3;
        } else {
            // Statics without SS_NOTIFY and group boxes let the mouse through to what lies behind
            // them.
            if (r->kind == KIND_STATIC && !(wi.style & SS_NOTIFY))
                continue;
            if (r->kind == KIND_BUTTON && (wi.style & 0xF) == 7)
                continue;
            left = x0;
            top = y0;
            right = int64_t(x0) + wi.width;
            bottom = int64_t(y0) + ctl_hit_height(r, wi.style, wi.height);
        }
        if (*x < left || *x >= right || *y < top || *y >= bottom)
            continue;
        // The frontmost hit decides: outside the modal dialog, or on a disabled window, the event
        // goes nowhere instead of to a window further back.
        if (modal && r->handle != modal && !dlg_inside(r->handle, modal))
            return 0;
        if (wi.style & WS_DISABLED)
            return 0;
        *x -= x0;
        *y -= y0;
        return r->handle;
    }
    return modal ? 0 : hwnd;
}

namespace {

uint32_t dc_for_window(uint32_t hwnd)
{
    dlg_window* r = dlg_find(hwnd);
    // A window without a record or not yet painted still gets a valid context, one that draws
    // nothing.
    if (!r || !r->picture.pixels)
        return gdi_dc_for(nullptr, 0, 0);
    if (r->kind != KIND_DIALOG)
        return gdi_dc_for(&r->picture, 0, 0);
    win_info wi;
    dlg_info(hwnd, &wi);
    // Shifts the origin past the frame, so that (0, 0) is the client corner as callers of GetDC
    // expect.
    return gdi_dc_for(&r->picture, 3, dlg_caption(wi.style));
}

void release_dc(uint32_t dc)
{
    if (gdi_is_dc(dc))
        gdi_dc_free(dc);
    else if (w32_handle_type(dc) == W32_GDI)
        w32_handle_free(dc);
    // The caller may have drawn into a picture without the tick noticing, so the overlay is
    // composed again.
    dlg_overlay_changed = 1;
}

} // namespace

uint64_t w32dlg_GetDC(const uint32_t* w, int n) { return dc_for_window(rt_arg(w, n, 0)); }

uint64_t w32dlg_ReleaseDC(const uint32_t* w, int n)
{
    release_dc(rt_arg(w, n, 1));
    return 1;
}

uint64_t w32dlg_BeginPaint(const uint32_t* w, int n)
{
    uint32_t hwnd = rt_arg(w, n, 0), ps = rt_arg(w, n, 1);
    uint32_t dc = dc_for_window(hwnd);
    if (ps) {
        win_info wi;
        dlg_info(hwnd, &wi);
        g_wr32(ps + PS_DC, dc);
        // Reports that no background erase is left to do, and below it the whole window as the
        // area to paint. A failed snapshot gives an empty rectangle.
        g_wr32(ps + PS_ERASE, 0);
        g_wr32(ps + PS_RECT, 0);
        g_wr32(ps + PS_RECT + 4, 0);
        g_wr32(ps + PS_RECT + 8, uint32_t(wi.width));
        g_wr32(ps + PS_RECT + 12, uint32_t(wi.height));
    }
    return dc;
}

uint64_t w32dlg_EndPaint(const uint32_t* w, int n)
{
    uint32_t ps = rt_arg(w, n, 1);
    // The context is taken from the PAINTSTRUCT, where BeginPaint stored it.
    release_dc(ps ? g_rd32(ps + PS_DC) : 0);
    return 1;
}
