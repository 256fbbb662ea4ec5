// Single-line edit controls: the text with its caret and selection, the limit,
// password, number, case and read-only styles.
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/win32_memory.h"

#include <algorithm>

namespace {

// Edits one string through a caret and an anchor, with the selection being whatever lies between
// the two. Typing, deleting and EM_REPLACESEL all go through edit_insert, which replaces the
// selection and applies the length limit; deleting is an insertion of nothing. edit_proc maps
// messages onto those steps and edit_paint derives scrolling, masking and highlight afresh on each
// paint. Notifications and focus changes may destroy the record, so state is stored before them
// and the record is looked up again if it is needed afterwards.
constexpr uint32_t EM_GETSEL = 0xB0, EM_SETSEL = 0xB1, EM_GETLINECOUNT = 0xBA, EM_REPLACESEL = 0xC2,
                   EM_LIMITTEXT = 0xC5, EM_SETREADONLY = 0xCF, EM_GETLIMITTEXT = 0xD5;
constexpr uint32_t EN_SETFOCUS = 0x100, EN_KILLFOCUS = 0x200, EN_CHANGE = 0x300, EN_UPDATE = 0x400;
constexpr uint32_t ES_MULTILINE = 4, ES_UPPERCASE = 8, ES_LOWERCASE = 0x10, ES_PASSWORD = 0x20,
                   ES_READONLY = 0x800, ES_NUMBER = 0x2000;
constexpr int32_t DEFAULT_LIMIT = 30000;

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Lets callers treat a record without text as an empty string. The reference points into r->text,
// so it must not be used after that text is replaced.
const std::string& text_of(const dlg_window* r)
{
    static const std::string empty;
    return r->text ? *r->text : empty;
}

int32_t length(const dlg_window* r) { return int32_t(text_of(r).size()); }

// Replaces the selection by s, cut to what the limit leaves room for.
void edit_insert(dlg_window* r, const std::string& s)
{
    const std::string& t = text_of(r);
    int32_t len = int32_t(t.size());
    // Caret and anchor may lie outside the present text, so they are brought into range before
    // being used as offsets.
    int32_t b = clamp(r->caret, 0, len), a = clamp(r->anchor, 0, len);
    int32_t lo = std::min(a, b), hi = std::max(a, b);
    // Only the text that stays counts against the limit. With "hello", selection 1 to 3, limit 6
    // and "abcdef" to insert, rest is 3, so n drops to 3 and the result is "habclo" with the caret
    // at 4.
    int64_t rest = len - (hi - lo), n = int64_t(s.size());
    int64_t limit = r->limit > 0 ? r->limit : DEFAULT_LIMIT;
    if (rest + n > limit)
        n = limit - rest;
    // Text already longer than the limit makes n negative; then the selection is removed and
    // nothing is added.
    n = std::max<int64_t>(n, 0);
    // Built completely before the assignment, because t still refers to the string being replaced.
    std::string next = t.substr(0, size_t(lo)) + s.substr(0, size_t(n)) + t.substr(size_t(hi));
    r->text = std::move(next);
    r->caret = r->anchor = lo + int32_t(n);
    r->dirty = 1;
}

bool has_selection(const dlg_window* r)
{
    int32_t len = length(r);
    // Compares the clamped positions, so a caret and an anchor that both lie past the end count as
    // no selection.
    return clamp(r->caret, 0, len) != clamp(r->anchor, 0, len);
}

// EN_UPDATE then EN_CHANGE; the record may be gone afterwards.
void changed(uint32_t hwnd)
{
    dlg_notify(hwnd, EN_UPDATE);
    if (dlg_find(hwnd))
        dlg_notify(hwnd, EN_CHANGE);
}

void typed(dlg_window* r, uint32_t style, uint32_t c)
{
    uint32_t hwnd = r->handle;
    // Control characters such as Tab, Enter and Escape are dropped; backspace is the one
    // exception.
    if ((style & ES_READONLY) || (c < 32 && c != VK_BACK))
        return;
    if (c == VK_BACK) {
        // With nothing selected, backspace first selects the character before the caret, and the
        // common deletion below removes it.
        if (r->caret > 0 && !has_selection(r))
            r->anchor = r->caret - 1;
        if (has_selection(r))
            edit_insert(r, "");
        changed(hwnd);
        return;
    }
    // The text holds one byte per character, so larger codes cannot be stored.
    if (c > 255)
        c = '?';
    // The digit rule comes before the case styles, and lower case wins when both case styles are
    // set. Case is changed for ASCII letters only, by 32: 'a' is 97 and 'A' is 65.
    if (style & ES_NUMBER) {
        if (c < '0' || c > '9')
            return;
    } else if ((style & ES_UPPERCASE) && !(style & ES_LOWERCASE)) {
        if (c >= 'a' && c <= 'z')
            c -= 32;
    } else if (style & ES_LOWERCASE) {
        if (c >= 'A' && c <= 'Z')
            c += 32;
    }
    edit_insert(r, std::string(1, char(c)));
    changed(hwnd);
}

} // namespace

int edit_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result)
{
    uint32_t hwnd = r->handle;
    win_info wi;
    dlg_info(hwnd, &wi);
    int32_t count = length(r);
    *result = 0;
    switch (message) {
    case WM_SETFOCUS:
        // Gaining the focus selects the whole text, with the caret at its end.
        r->anchor = 0;
        r->caret = count;
        r->dirty = 1;
        dlg_notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        r->anchor = r->caret;
        r->dirty = 1;
        dlg_notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_SETTEXT:
        // The new text replaces the old one whole and does not pass through edit_insert, so the
        // length limit is not applied.
        r->text = dlg_guest_str(lparam);
        r->anchor = r->caret = 0;
        r->dirty = 1;
        *result = 1;
        return 1;
    case EM_GETSEL: {
        // The caret may stand before the anchor, so the ends are put in order first. A selection
        // from 2 to 5 is returned as 0x00050002, besides being written to the addresses that are
        // not 0.
        uint32_t lo = uint32_t(std::min(r->caret, r->anchor)), hi = uint32_t(std::max(r->caret, r->anchor));
        if (wparam)
            g_wr32(wparam, lo);
        if (lparam)
            g_wr32(lparam, hi);
        *result = (hi & 0xFFFF) << 16 | (lo & 0xFFFF);
        return 1;
    }
    case EM_SETSEL: {
        // A negative or too large end means the end of the text. With five characters, (0, -1)
        // selects all of them and (2, 9) selects 2 to 5, while a negative start selects nothing
        // and puts the caret at the end position.
        int32_t end = int32_t(lparam) < 0 || int32_t(lparam) >= count ? count : int32_t(lparam);
        if (int32_t(wparam) < 0) {
            r->anchor = r->caret = end;
        } else {
            r->anchor = std::min(int32_t(wparam), count);
            r->caret = end;
        }
        r->dirty = 1;
        *result = 1;
        return 1;
    }
    case EM_GETLINECOUNT:
        *result = 1;
        return 1;
    case EM_REPLACESEL:
        edit_insert(r, dlg_guest_str(lparam));
        return 1;
    case EM_LIMITTEXT:
        // A limit of 0 asks for the largest one. A record limit below 1 counts as unset and means
        // DEFAULT_LIMIT, both in edit_insert and in EM_GETLIMITTEXT.
        r->limit = wparam ? int32_t(wparam) : 0x7FFFFFFE;
        return 1;
    case EM_SETREADONLY:
        dlg_call("SetWindowLongA",
                 {hwnd, uint32_t(GWL_STYLE), wparam ? wi.style | ES_READONLY : wi.style & ~ES_READONLY});
        // The style call can reach other window code, so the old pointer is not trusted after it.
        if ((r = dlg_find(hwnd)))
            r->dirty = 1;
        *result = 1;
        return 1;
    case EM_GETLIMITTEXT:
        *result = uint32_t(r->limit < 1 ? DEFAULT_LIMIT : r->limit);
        return 1;
    case WM_KEYDOWN:
        switch (wparam) {
        case VK_HOME: r->caret = 0; break;
        case VK_END: r->caret = count; break;
        case VK_LEFT: r->caret = std::max(r->caret - 1, 0); break;
        case VK_RIGHT: r->caret = std::min(r->caret + 1, count); break;
        case VK_DELETE:
            if (wi.style & ES_READONLY)
                return 1;
            // Works like backspace in the other direction: the next character is selected, then
            // removed. At the end of the text there is nothing to select, and no notice is sent.
            if (!has_selection(r)) {
                if (clamp(r->caret, 0, count) >= count)
                    return 1;
                r->anchor = r->caret + 1;
            }
            edit_insert(r, "");
            dlg_notify(hwnd, EN_CHANGE);
            return 1;
        default:
            return 0;
        }
        // Each caret key drops the selection by bringing the anchor along.
        r->anchor = r->caret;
        r->dirty = 1;
        return 1;
    case WM_CHAR:
        typed(r, wi.style, wparam);
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        dlg_set_focus(hwnd);
        if (!(r = dlg_find(hwnd)))
            return 1;
        const std::string& t = text_of(r);
        uint32_t font = r->font ? r->font : gdi_default_font();
        int32_t room = lo16(lparam) - 2, n = 0;
        // Counts the leading characters that fit whole to the left of the pointer, so the caret
        // lands in front of the one clicked. With characters 8 wide and the pointer at 20, room is
        // 18 and n stops at 2.
        while (n < int32_t(t.size()) && gdi_text_width(font, t.c_str(), n + 1) <= room)
            n++;
        r->caret = r->anchor = n;
        r->dirty = 1;
        return 1;
    }
    default:
        return 0;
    }
}

void edit_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h)
{
    uint32_t hwnd = r->handle, k;
    win_info wi;
    dlg_info(hwnd, &wi);
    int disabled = (wi.style & WS_DISABLED) != 0;
    // Read-only and disabled controls request colours as a static does, with a grey default in
    // place of white.
    if (disabled || (wi.style & ES_READONLY))
        dlg_ctlcolor(hwnd, WM_CTLCOLORSTATIC, dc, 0xC0C0C0, &k);
    else
        dlg_ctlcolor(hwnd, WM_CTLCOLOREDIT, dc, 0xFFFFFF, &k);
    int focused = dlg_focus() == hwnd;
    if (!(r = dlg_find(hwnd)))
        return;
    gdi_fill(dc, 0, 0, w, h, k);
    int32_t m = 0, x = 2, u = w, hh = h;
    if (wi.ex_style & WS_EX_CLIENTEDGE) {
        gdi_edge(dc, 0, 0, w, h, 1);
        m = 2, x = 4, u = w - 4, hh = h - 2;
    } else if (wi.style & WS_BORDER) {
        gdi_frame(dc, 0, 0, w, h, 0);
        m = 1, x = 3, u = w - 2, hh = h - 1;
    }
    std::string shown = text_of(r);
    // The mask has the same length as the text, so caret and selection offsets fit it unchanged.
    if (wi.style & ES_PASSWORD)
        shown.assign(shown.size(), '*');
    int32_t count = int32_t(shown.size());
    uint32_t font = r->font ? r->font : gdi_default_font();
    gdi_dc_select_font(dc, font);
    int32_t caret = clamp(r->caret, 0, count);
    int32_t cw = gdi_text_width(font, shown.c_str(), caret);
    // Moves the text left once the caret would pass the right end. Without a border, w = 100 and a
    // caret offset of 120 give x = 2 - (120 - 96) = -22, so the caret is drawn at 98.
    if (cw >= u - 3)
        x -= cw - (u - 4);
    int32_t f = gdi_font_height(font);
    // A single line is centred between the borders. With a client edge, h = 24 and a font height
    // of 16, y is 2 + (22 - 2 - 16) / 2 = 4.
    int32_t y = wi.style & ES_MULTILINE ? m + 1 : m + (hh - m - f) / 2;
    uint32_t ink = disabled ? 0x808080 : gdi_dc_text_color(dc);
    gdi_dc_reset_colors(dc, ink, k, GDI_TRANSPARENT);
    int32_t l = x, t = y, rr = w + 4096, b = y + f;
    gdi_draw_text(dc, shown.c_str(), count, &l, &t, &rr, &b, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    if (focused && !(r->caret < 0 && r->anchor < 0)) {
        int32_t a = clamp(r->anchor, 0, count);
        int32_t lo = std::min(a, caret), hi = std::max(a, caret);
        if (lo < hi) {
            // The selected part is painted over the full line already drawn. Both ends are
            // measured from the start of the text, so the highlighted characters fall on the ones
            // beneath.
            int32_t x0 = x + gdi_text_width(font, shown.c_str(), lo), x1 = x + gdi_text_width(font, shown.c_str(), hi);
            gdi_fill(dc, x0, y, x1, y + f, 0x800000);
            gdi_dc_reset_colors(dc, 0xFFFFFF, 0x800000, GDI_TRANSPARENT);
            l = x0, t = y, rr = x1, b = y + f;
            gdi_draw_text(dc, shown.c_str() + lo, hi - lo, &l, &t, &rr, &b, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        }
    }
    // The caret shows during even half seconds and is left out during odd ones, so it blinks only
    // as often as the control is repainted.
    if (focused && (w32_ms() / 500) % 2 == 0)
        gdi_fill(dc, x + cw, y, x + cw + 1, y + f, 0);
}
