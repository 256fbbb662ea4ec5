/*
 * Turns dialog template resources into live windows and runs modal dialogs. A template is parsed
 * from guest memory into host structures, then create_dialog makes the frame window, its font and
 * its controls through the USER32 entry points and sends WM_INITDIALOG. The modeless entry point
 * returns the handle at that stage, while the modal one goes on to pump messages until the
 * dialog's record is marked ended, disappears, or WM_QUIT arrives. Window and dialog procedures
 * can destroy a dialog during these calls, so its record is looked up again by handle after them
 * instead of being held by pointer.
 */
#include "host/win32/user32/dlg_template.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/dlg_manager.h"
#include "host/win32/user32/dlg_overlay.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win_records.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t RT_DIALOG = 5;
constexpr uint32_t DS_SETFONT = 0x40, DS_CENTER = 0x800;
constexpr uint32_t SW_HIDE = 0, SW_SHOW = 5;
// The guest frame holds two strings side by side: the window title in bytes 0 to 255 and a class
// name from byte 256, at most 64 bytes long.
constexpr uint32_t FRAME = 512, TITLE_ROOM = 256, CLASS_AT = 256, CLASS_ROOM = 64;
constexpr uint32_t MSG_BYTES = 32;

// "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" for the
// ordinals 0x80 to 0x85, then "#32770": made once in the fake area.
const char* const SYSTEM_CLASSES[7] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox", "#32770"};
// Guest addresses of the class names, 0 until first used. They belong to the bound image, so they
// must be cleared when another one is bound.
uint32_t cached[7];

uint32_t static_class(int i)
{
    if (!cached[i])
        cached[i] = w32_static_str(SYSTEM_CLASSES[i]);
    return cached[i];
}

// A read position with its end, in 64 bits so that at + n cannot wrap near the top of the 32-bit
// guest range. Aligning may push at beyond end; fits then fails, even for 0 bytes.
struct reader {
    uint64_t at, end;
    bool fits(uint64_t n) const { return at + n <= end; }
};

// Converts dialog units to pixels, rounding toward zero: a width of 50 with base 6 and 4 units per
// base is 50 * 6 / 4 = 75.
int32_t units(int32_t v, int32_t base, int32_t per) { return v * base / per; }

// The controls of the template, made one after another.
void create_items(const dlg_template& t, uint32_t dialog, uint32_t instance, uint32_t font, uint32_t frame,
                  uint32_t* initial_focus, int32_t base_x, int32_t base_y)
{
    for (const dlg_item_template& it : t.items) {
        uint32_t cls;
        if (it.class_ordinal >= 0x80 && it.class_ordinal <= 0x85) {
            cls = static_class(it.class_ordinal - 0x80);
        } else if (it.class_ordinal >= 0) {
            // Another ordinal is passed as the number itself where a class name's address would
            // go.
            cls = uint32_t(it.class_ordinal);
        } else {
            // One guest buffer serves all the controls in turn, so a name written here lasts until
            // the next control overwrites it.
            w32_put_str(frame + CLASS_AT, it.class_name, CLASS_ROOM);
            cls = frame + CLASS_AT;
        }
        uint32_t title = 0;
        if (it.title_ordinal < 0) {
            w32_put_str(frame, it.title, TITLE_ROOM);
            title = frame;
        }
        // Horizontal values scale by base_x / 4 and vertical ones by base_y / 8. The control's id
        // travels in the menu argument, as CreateWindowEx expects for a child window.
        uint32_t item = dlg_call("CreateWindowExA",
                                 {it.ex_style, cls, title, it.style | WS_CHILD, uint32_t(units(it.x, base_x, 4)),
                                  uint32_t(units(it.y, base_y, 8)), uint32_t(units(it.cx, base_x, 4)),
                                  uint32_t(units(it.cy, base_y, 8)), dialog, it.id, instance, it.data});
        // A control that cannot be made is reported and skipped; the dialog still opens with the
        // others.
        if (!item) {
            fprintf(stderr, "kx5 host: dialog item %u (%s) not created\n", it.id,
                    it.class_ordinal >= 0 ? "system" : it.class_name);
            continue;
        }
        dlg_send(item, WM_SETFONT, font, 0);
        // The first enabled tab stop in template order becomes the control offered to
        // WM_INITDIALOG.
        if (!*initial_focus && (it.style & WS_TABSTOP) && !(it.style & WS_DISABLED))
            *initial_focus = item;
        // The first button whose low style bits are 1 (BS_DEFPUSHBUTTON) becomes the default; a
        // default_id of 0 means none has been found yet.
        dlg_window* d = dlg_find(dialog);
        if (d && it.class_ordinal == 0x80 && (it.style & 0xF) == 1 && d->default_id == 0)
            d->default_id = int32_t(it.id);
    }
}

// The dialog template resource of that name: its address and size, or 0 (said
// on stderr) when there is none or it runs past its resource.
uint32_t find_template(const char* who, uint32_t name, uint32_t* size)
{
    // The resource entry starts with the data's offset from the module base, followed by its size.
    // The parse below serves as a bounds check and its result is dropped; create_dialog parses the
    // template again.
    uint32_t entry = w32_find_resource(RT_DIALOG, name);
    uint32_t rva = entry ? g_rd32(entry) : 0;
    if (!rva) {
        fprintf(stderr, "kx5 host: %s: no template %x\n", who, name);
        return 0;
    }
    *size = g_rd32(entry + 4);
    dlg_template t;
    if (!dlg_template_read(W32_MODULE + rva, *size, &t)) {
        fprintf(stderr, "kx5 host: %s: template %x runs past its resource\n", who, name);
        return 0;
    }
    return W32_MODULE + rva;
}

// Covers the key messages up to 0x108 and the mouse messages up to 0x20E. The modal loop uses it
// to keep input from windows outside the dialog.
bool keyboard_or_mouse(uint32_t message)
{
    return (message >= WM_KEYDOWN && message <= 0x108) || (message >= WM_MOUSEMOVE && message <= 0x20E);
}

} // namespace

// The first 16-bit word decides the form: 0 is an empty string, 0xFFFF announces an ordinal in the
// next word, and anything else is already the first character. *at moves only on success.
int rd_sz(uint64_t* at, uint64_t end, char* out, uint32_t n, int32_t* ordinal)
{
    out[0] = 0;
    *ordinal = -1;
    uint64_t p = *at;
    if (p + 2 > end)
        return 0;
    uint16_t first = g_rd16(uint32_t(p));
    if (first == 0) {
        *at = p + 2;
        return 1;
    }
    if (first == 0xFFFF) {
        if (p + 4 > end)
            return 0;
        *ordinal = g_rd16(uint32_t(p + 2));
        *at = p + 4;
        return 1;
    }
    uint32_t k = 0;
    for (;;) {
        if (p + 2 > end) {
            out[0] = 0;
            return 0;
        }
        uint16_t c = g_rd16(uint32_t(p));
        p += 2;
        if (c == 0)
            break;
        // One byte stays free for the terminator, so a 64-byte buffer keeps 63 characters. Reading
        // goes on to the terminating zero regardless, because the next field starts behind it.
        if (k + 1 < n)
            out[k++] = c < 256 ? char(c) : '?';
    }
    out[k] = 0;
    *at = p;
    return 1;
}

int dlg_template_read(uint32_t address, uint32_t size, dlg_template* out)
{
    *out = dlg_template{};
    reader r{address, uint64_t(address) + size};
    if (r.end > GUEST_SIZE)
        return 0;
    // The extended form opens with version 1 and the signature 0xFFFF. Its header puts the
    // extended style before the style, the reverse of the plain form.
    if (r.fits(4) && g_rd16(address) == 1 && g_rd16(address + 2) == 0xFFFF) {
        if (!r.fits(16))
            return 0;
        out->extended = 1;
        out->ex_style = g_rd32(address + 8);
        out->style = g_rd32(address + 12);
        r.at += 16;
    } else {
        if (!r.fits(8))
            return 0;
        out->style = g_rd32(address);
        out->ex_style = g_rd32(address + 4);
        r.at += 8;
    }
    if (!r.fits(10))
        return 0;
    uint32_t p = uint32_t(r.at);
    uint16_t count = g_rd16(p);
    out->x = int16_t(g_rd16(p + 2));
    out->y = int16_t(g_rd16(p + 4));
    out->cx = int16_t(g_rd16(p + 6));
    out->cy = int16_t(g_rd16(p + 8));
    r.at += 10;
    int32_t title_ordinal;
    if (!rd_sz(&r.at, r.end, out->menu, sizeof out->menu, &out->menu_ordinal) ||
        !rd_sz(&r.at, r.end, out->class_name, sizeof out->class_name, &out->class_ordinal) ||
        !rd_sz(&r.at, r.end, out->title, sizeof out->title, &title_ordinal))
        return 0;
    out->point_size = 8;
    if (out->style & DS_SETFONT) {
        out->has_font = 1;
        // The plain form stores just the point size here; the extended one adds weight, italic and
        // character set, which are skipped.
        uint32_t extra = out->extended ? 6 : 2;
        if (!r.fits(extra))
            return 0;
        out->point_size = g_rd16(uint32_t(r.at));
        r.at += extra;
        int32_t ignored;
        if (!rd_sz(&r.at, r.end, out->typeface, sizeof out->typeface, &ignored))
            return 0;
    }
    for (uint32_t i = 0; i < count; i++) {
        dlg_item_template it{};
        // Items start on 4-byte boundaries of the guest address: one ending at 0x1002 is followed
        // by one at 0x1004.
        r.at = (r.at + 3) & ~uint64_t(3);
        if (!r.fits(out->extended ? 24 : 18))
            return 0;
        p = uint32_t(r.at);
        if (out->extended) {
            it.help_id = g_rd32(p);
            it.ex_style = g_rd32(p + 4);
            it.style = g_rd32(p + 8);
            p += 12;
        } else {
            it.style = g_rd32(p);
            it.ex_style = g_rd32(p + 4);
            p += 8;
        }
        it.x = int16_t(g_rd16(p));
        it.y = int16_t(g_rd16(p + 2));
        it.cx = int16_t(g_rd16(p + 4));
        it.cy = int16_t(g_rd16(p + 6));
        // The extended id is 32 bits wide; its low 16 bits are kept, matching the plain form.
        it.id = out->extended ? g_rd32(p + 8) & 0xFFFF : g_rd16(p + 8);
        r.at += out->extended ? 24 : 18;
        if (!rd_sz(&r.at, r.end, it.class_name, sizeof it.class_name, &it.class_ordinal) ||
            !rd_sz(&r.at, r.end, it.title, sizeof it.title, &it.title_ordinal) || !r.fits(2))
            return 0;
        it.data_size = g_rd16(uint32_t(r.at));
        r.at += 2;
        if (!r.fits(it.data_size))
            return 0;
        it.data = it.data_size ? uint32_t(r.at) : 0;
        r.at += it.data_size;
        out->items.push_back(it);
    }
    return 1;
}

void dlg_templates_reset() { memset(cached, 0, sizeof cached); }

// The window is created hidden, then gets its procedure, font and controls, and is shown last, so
// WM_INITDIALOG finds every control that could be made. Returns 0 if the template does not parse
// or the window has no record.
uint32_t create_dialog(uint32_t instance, uint32_t address, uint32_t size, uint32_t parent, uint32_t proc,
                       uint32_t param, int modal)
{
    dlg_template t;
    if (!dlg_template_read(address, size, &t))
        return 0;
    // Pixel size of the base units. A 10-point font gives base_y = 130 >> 3 = 16 and base_x = 16 *
    // 6 / 13 = 7; 8 points gives 13 and 6, the same as without a font. Sizes up to 5 use 4 by 8.
    int32_t base_x = 6, base_y = 13;
    if (t.has_font) {
        base_x = 4, base_y = 8;
        if (t.point_size > 5) {
            base_y = (int32_t(t.point_size) * 13) >> 3;
            base_x = base_y * 6 / 13;
        }
    }
    int32_t x = units(t.x, base_x, 4), y = units(t.y, base_y, 8);
    int32_t width = units(t.cx, base_x, 4), height = units(t.cy, base_y, 8);
    bool child = t.style & WS_CHILD, centre = t.style & DS_CENTER;
    // Centres on DS_CENTER, or when a non-child dialog is placed at 0,0. The 18 caption pixels
    // count toward the height, and y lands below them: 200 high with a caption on a 480-high
    // display gives 262 / 2 + 18 = 149.
    if ((!child || centre) && (centre || (t.x == 0 && t.y == 0))) {
        int32_t dw, dh;
        dlg_display_size(&dw, &dh);
        int32_t c = (t.style & WS_CAPTION) == WS_CAPTION ? 18 : 0;
        x = (dw - width) / 2;
        y = (dh - height - c) / 2 + c;
    }
    if (dlg_log() >= 1)
        fprintf(stderr, "kx5 host: dialog '%s' %s %dx%d at %d,%d, %d items\n", t.title, modal ? "modal" : "modeless",
                width, height, x, y, int(t.items.size()));

    uint32_t frame = rt_frame_push(FRAME);
    w32_put_str(frame, t.title, TITLE_ROOM);
    // Set just around the creation of the dialog window itself and cleared before its controls are
    // made.
    dlg_pending_proc = proc;
    uint32_t dialog = dlg_call("CreateWindowExA", {t.ex_style, static_class(6), frame, t.style & ~WS_VISIBLE,
                                                   uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height),
                                                   parent, 0, instance, 0});
    dlg_pending_proc = 0;
    dlg_window* d = dlg_find(dialog);
    if (!dialog || !d) {
        rt_frame_pop(FRAME);
        return 0;
    }
    d->modal = modal;
    dlg_call("SetWindowLongA", {dialog, uint32_t(DWL_DLGPROC), proc});
    // A negative height asks for character height in pixels: 8 points give -(8 * 4 / 3) = -10. The
    // fifth word is the weight, 400 for normal.
    uint32_t font_words[14] = {uint32_t(-(int32_t(t.point_size) * 4 / 3)), 0, 0, 0, 400};
    uint32_t font = uint32_t(gdi_create_font(font_words, 14));
    if ((d = dlg_find(dialog))) {
        d->font = font;
        d->own_font = font;
    }
    uint32_t initial_focus = 0;
    create_items(t, dialog, instance, font, frame, &initial_focus, base_x, base_y);
    rt_frame_pop(FRAME);

    // Recorded before WM_INITDIALOG, whose handler may move the focus itself.
    if ((d = dlg_find(dialog)))
        d->focus_before = dlg_focus();
    uint32_t answer = dlg_send(dialog, WM_INITDIALOG, initial_focus, param);
    // A zero answer means the dialog procedure has chosen the focus, so it is left alone.
    if (answer && initial_focus && dlg_find(dialog))
        dlg_set_focus(initial_focus);
    if (dlg_find(dialog) && (t.style & WS_VISIBLE))
        dlg_call("ShowWindow", {dialog, SW_SHOW});
    return dialog;
}

uint64_t w32dlg_CreateDialogParamA(const uint32_t* w, int n)
{
    uint32_t size = 0;
    uint32_t address = find_template("CreateDialogParamA", rt_arg(w, n, 1), &size);
    if (!address)
        return 0;
    return create_dialog(rt_arg(w, n, 0), address, size, rt_arg(w, n, 2), rt_arg(w, n, 3), rt_arg(w, n, 4), 0);
}

uint64_t w32dlg_DialogBoxParamA(const uint32_t* w, int n)
{
    uint32_t parent = rt_arg(w, n, 2), size = 0;
    uint32_t address = find_template("DialogBoxParamA", rt_arg(w, n, 1), &size);
    if (!address)
        return 0xFFFFFFFF;
    uint32_t dialog = create_dialog(rt_arg(w, n, 0), address, size, parent, rt_arg(w, n, 3), rt_arg(w, n, 4), 1);
    // The dialog may already have been destroyed while handling WM_INITDIALOG; the call then fails
    // with -1.
    dlg_window* d = dlg_find(dialog);
    if (!d)
        return 0xFFFFFFFF;
    // Copied out now because the record may be gone by the time the loop ends.
    uint32_t focus_before = d->focus_before;
    if (parent)
        dlg_call("EnableWindow", {parent});
    dlg_call("ShowWindow", {dialog, SW_SHOW});
    uint32_t msg = rt_frame_push(MSG_BYTES);
    bool quit = false;
    uint32_t quit_code = 0;
    for (;;) {
        d = dlg_find(dialog);
        if (dlg_nwins == 0 || !d || d->ended)
            break;
        if (!dlg_call("PeekMessageA", {msg, 0, 0, 0, PM_REMOVE})) {
            d = dlg_find(dialog);
            // The parent hears WM_ENTERIDLE once per idle spell. The queue is then checked again
            // before waiting, since the handler may have posted messages.
            if (d && !d->idle_sent && parent) {
                d->idle_sent = 1;
                dlg_send(parent, WM_ENTERIDLE, 0, dialog);
                continue;
            }
            controller_keys(dialog);
            dlg_call("WaitMessage", {});
            if ((d = dlg_find(dialog)))
                d->idle_sent = 0;
            continue;
        }
        uint32_t hwnd = g_rd32(msg + MSG_HWND), message = g_rd32(msg + MSG_MESSAGE);
        // WM_QUIT ends this loop too. It is posted again after the clean-up so that the outer
        // message loop also sees it.
        if (message == WM_QUIT) {
            quit = true;
            quit_code = g_rd32(msg + MSG_WPARAM);
            break;
        }
        if ((d = dlg_find(dialog)))
            d->idle_sent = 0;
        if (!hwnd) {
            if (!keyboard_or_mouse(message)) {
                dlg_call("TranslateMessage", {msg});
                dlg_call("DispatchMessageA", {msg});
            }
        } else if (dlg_inside(hwnd, dialog)) {
            dialog_message(dialog, msg, hwnd, message, g_rd32(msg + MSG_WPARAM));
        } else if (!keyboard_or_mouse(message)) {
            // Other windows still get their remaining messages, such as paints and timers, while
            // the dialog is open.
            dlg_call("TranslateMessage", {msg});
            dlg_call("DispatchMessageA", {msg});
        }
    }
    rt_frame_pop(MSG_BYTES);
    d = dlg_find(dialog);
    // The result is -1 when the dialog was destroyed without leaving a record to read.
    int32_t result = d ? d->result : -1;
    // The parent is enabled before the dialog goes away and before the focus may return to it.
    if (parent)
        dlg_call("EnableWindow", {parent, 1});
    if (dlg_find(dialog))
        dlg_call("DestroyWindow", {dialog});
    dlg_set_focus(focus_before ? focus_before : parent);
    if (quit)
        dlg_call("PostQuitMessage", {quit_code});
    if (dlg_log() >= 1)
        fprintf(stderr, "kx5 host: dialog ended: %d\n", result);
    return uint32_t(result);
}

// Marks the dialog as ended instead of destroying it, so a dialog procedure can call it and still
// return normally. The modal loop sees the mark on its next pass, takes the result and destroys
// the window; a modeless dialog is just hidden.
uint64_t w32dlg_EndDialog(const uint32_t* w, int n)
{
    uint32_t dialog = rt_arg(w, n, 0);
    dlg_window* d = dlg_find(dialog);
    if (!d || d->kind != KIND_DIALOG)
        return 0;
    d->ended = 1;
    d->result = int32_t(rt_arg(w, n, 1));
    d->dirty = 1;
    if (!d->modal)
        dlg_call("ShowWindow", {dialog, SW_HIDE});
    return 1;
}
