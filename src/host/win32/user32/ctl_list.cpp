// List boxes and combo boxes: the item store they share with list views, the
// rows they draw with one routine, and the combo box's drop-down list.
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/win32_memory.h"

#include <algorithm>

namespace {

// Holds items, selection and scroll position for list boxes and combo boxes in the window record.
// items_insert, items_delete, search and copy_text work on that store for both controls, and
// list_draw paints the rows for both. A combo box adds dropped and hot: while the list is open,
// keys and mouse move hot only, and combo_close turns it into the selection. Notifications can
// destroy the window, so the record is looked up again by handle wherever it is needed after one.
// Drawing and mouse code share fixed pixel offsets and must be changed together.
constexpr uint32_t LB_ADDSTRING = 0x180, LB_INSERTSTRING = 0x181, LB_DELETESTRING = 0x182,
                   LB_RESETCONTENT = 0x184, LB_SETSEL = 0x185, LB_SETCURSEL = 0x186, LB_GETSEL = 0x187,
                   LB_GETCURSEL = 0x188, LB_GETTEXT = 0x189, LB_GETTEXTLEN = 0x18A, LB_GETCOUNT = 0x18B,
                   LB_SELECTSTRING = 0x18C, LB_GETTOPINDEX = 0x18E, LB_FINDSTRING = 0x18F,
                   LB_SETTOPINDEX = 0x197, LB_GETITEMRECT = 0x198, LB_GETITEMDATA = 0x199,
                   LB_SETITEMDATA = 0x19A, LB_GETITEMHEIGHT = 0x1A1, LB_FINDSTRINGEXACT = 0x1A2;
constexpr uint32_t CB_ADDSTRING = 0x143, CB_DELETESTRING = 0x144, CB_GETCOUNT = 0x146, CB_GETCURSEL = 0x147,
                   CB_GETLBTEXT = 0x148, CB_GETLBTEXTLEN = 0x149, CB_INSERTSTRING = 0x14A,
                   CB_RESETCONTENT = 0x14B, CB_FINDSTRING = 0x14C, CB_SELECTSTRING = 0x14D,
                   CB_SETCURSEL = 0x14E, CB_SHOWDROPDOWN = 0x14F, CB_GETITEMDATA = 0x150,
                   CB_SETITEMDATA = 0x151, CB_GETITEMHEIGHT = 0x154, CB_GETDROPPEDSTATE = 0x157,
                   CB_FINDSTRINGEXACT = 0x158;
constexpr uint32_t LBS_NOTIFY = 1, LBS_SORT = 2, LBS_OWNERDRAW = 0x30, LBS_HASSTRINGS = 0x40,
                   LBS_DISABLENOSCROLL = 0x1000;
constexpr uint32_t LBN_SELCHANGE = 1, LBN_DBLCLK = 2;
constexpr uint32_t CBS_SORT = 0x100;
constexpr uint32_t CBN_SELCHANGE = 1, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;
constexpr uint32_t ERR = 0xFFFFFFFF;
constexpr uint32_t WHITE = 0xFFFFFF, LIGHT = 0xC0C0C0, SHADOW = 0x808080, HIGHLIGHT = 0x800000;

// Folds ASCII letters only, so accented letters in a code page still compare by byte value.
uint8_t fold(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

// _strnicmp over at most n bytes (n < 0: whole texts).
int compare(const std::string& a, const std::string& b, int64_t n = -1)
{
    size_t limit = n < 0 ? SIZE_MAX : size_t(n);
    for (size_t i = 0; i < limit; i++) {
        // Reading past the end yields 0, so a text that is the start of another sorts before it,
        // and both ending together compare equal.
        uint8_t ca = i < a.size() ? fold(uint8_t(a[i])) : 0, cb = i < b.size() ? fold(uint8_t(b[i])) : 0;
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

// The signed cast makes 0xFFFFFFFF and other values with the top bit set fail the first test, so
// an unsigned message parameter can be passed in directly.
bool valid(const dlg_window* r, uint32_t index) { return int32_t(index) >= 0 && int32_t(index) < r->count(); }

// The first item from start + 1 on (wrapping, ending with start itself; from
// item 0 for a negative start) whose text begins with, or equals, s.
uint32_t search(const dlg_window* r, uint32_t start, const std::string& s, bool exact)
{
    int32_t n = r->count();
    for (int32_t k = 0; k < n; k++) {
        // With four items and start 2 the order is 3, 0, 1, 2; a negative start gives 0, 1, 2, 3.
        // The sum is 64-bit because start may be as large as 0x7FFFFFFF. An empty list never
        // reaches the division by n.
        int32_t i = int32_t(start) < 0 ? k : int32_t((int64_t(start) + 1 + k) % n);
        const std::string& t = r->items[size_t(i)].text;
        // A prefix match compares only as many bytes as s has, so an empty s matches the first
        // item tried.
        if (exact ? compare(t, s) == 0 : compare(t, s, int64_t(s.size())) == 0)
            return uint32_t(i);
    }
    return ERR;
}

// Leaves hot alone, which a combo box therefore has to clear for itself.
void reset(dlg_window* r)
{
    r->items.clear();
    r->selection = -1;
    r->top = 0;
    r->dirty = 1;
}

// A buffer address of 0 skips the copy, but the length is still returned.
uint32_t copy_text(const dlg_window* r, uint32_t index, uint32_t buffer)
{
    if (!valid(r, index))
        return ERR;
    const std::string& t = r->items[index].text;
    if (buffer)
        w32_put_str(buffer, t.c_str(), 0);
    return uint32_t(t.size());
}

// Puts the top so that row index lies among the rows visible rows.
void show_row(dlg_window* r, int32_t index, int32_t rows)
{
    if (index < 0)
        return;
    // Scrolls by the least amount needed. With top 0 and 5 rows, index 7 gives top 3, so rows 3 to
    // 7 show; an index already in view changes nothing.
    if (index < r->top)
        r->top = index;
    else if (index >= r->top + rows)
        r->top = index - rows + 1;
    r->top = std::max(r->top, 0);
}

int32_t listbox_rows(const dlg_window* r, const win_info& wi)
{
    // Two pixels go to the border. Both the divisor and the result are kept at 1 or more, so
    // neither a tiny window nor a font height of 0 breaks the paging arithmetic.
    return std::max(1, (wi.height - 2) / std::max(ctl_font_height(r), 1));
}

void listbox_notify(uint32_t hwnd, const win_info& wi, uint32_t code)
{
    if (wi.style & LBS_NOTIFY)
        dlg_notify(hwnd, code);
}

// Works out a target row that may lie outside the list, then brings it into range. Returns 0 only
// for keys it does not use; an empty list still consumes the others.
int listbox_key(dlg_window* r, const win_info& wi, uint32_t key)
{
    uint32_t hwnd = r->handle;
    int32_t s = r->selection, n = r->count(), rows = listbox_rows(r, wi);
    int64_t target;
    switch (key) {
    case VK_PRIOR: target = int64_t(s) - rows; break;
    // A list without a selection, at -1, pages down as if from row 0.
    case VK_NEXT: target = std::min<int64_t>(int64_t(std::max(s, 0)) + rows, n - 1); break;
    case VK_END: target = n - 1; break;
    case VK_HOME: target = 0; break;
    case VK_LEFT:
    case VK_UP: target = s < 0 ? 0 : int64_t(s) - 1; break;
    case VK_RIGHT:
    case VK_DOWN: target = int64_t(s) + 1; break;
    default: return 0;
    }
    if (n == 0)
        return 1;
    int32_t next = s;
    // Going above the first row selects row 0. If row 0 is selected already, the selection stays,
    // no notice is sent, and the list is just scrolled to the top.
    if (target < 0) {
        if (s == 0)
            r->top = 0;
        else
            next = 0;
    } else {
        next = int32_t(std::min<int64_t>(target, n - 1));
    }
    if (next != s) {
        r->selection = next;
        r->dirty = 1;
        listbox_notify(hwnd, wi, LBN_SELCHANGE);
        // The handler may have destroyed the window or changed the list, so scrolling below uses
        // the renewed record's selection and not next.
        if (!(r = dlg_find(hwnd)))
            return 1;
    }
    show_row(r, r->selection, rows);
    r->dirty = 1;
    return 1;
}

void listbox_click(dlg_window* r, uint32_t message, uint32_t lparam)
{
    uint32_t hwnd = r->handle;
    dlg_set_focus(hwnd);
    win_info wi;
    // Both the record and the window information are read after the focus change, which may have
    // destroyed the window.
    if (!(r = dlg_find(hwnd)) || !dlg_info(hwnd, &wi))
        return;
    int32_t x = lo16(lparam), y = hi16(lparam), n = r->count(), rows = listbox_rows(r, wi);
    // The bar is 16 pixels wide with one pixel of border beside it, hence 17. The test rows < n
    // also keeps the upper bound of the clamp below positive.
    if ((wi.style & WS_VSCROLL) && x >= wi.width - 17 && rows < n) {
        int32_t at = y - 1;
        if (at < 16)
            r->top--;
        else if (at >= wi.height - 17)
            r->top++;
        else
            r->top += at < wi.height / 2 ? -rows : rows;
        r->top = std::clamp(r->top, 0, n - rows);
        r->dirty = 1;
        return;
    }
    // The first row starts below one pixel of border. With top 3 and rows 13 high, a click at y =
    // 30 gives 3 + 29 / 13 = row 5.
    int64_t row = int64_t(r->top) + (y - 1) / std::max(ctl_font_height(r), 1);
    if (row < 0 || row >= n)
        return;
    if (row != r->selection) {
        r->selection = int32_t(row);
        r->dirty = 1;
    }
    // Sent even when the clicked row was already selected.
    listbox_notify(hwnd, wi, LBN_SELCHANGE);
    // The first notice may have closed the window, so the second depends on the record still being
    // there.
    if (message == WM_LBUTTONDBLCLK && dlg_find(hwnd))
        listbox_notify(hwnd, wi, LBN_DBLCLK);
}

// The text an add or insert message gives: none for an owner-drawn list
// without strings, whose lParam is item data.
std::string added_text(uint32_t style, uint32_t lparam)
{
    if ((style & LBS_OWNERDRAW) && !(style & LBS_HASSTRINGS))
        return std::string();
    return dlg_guest_str(lparam);
}

int32_t combo_rows(const dlg_window* r)
{
    // Undoes the sum in ctl_dropdown_height, which is rows times font height plus 2 for the frame.
    return (ctl_dropdown_height(r) - 2) / std::max(ctl_font_height(r), 1);
}

void combo_open(dlg_window* r)
{
    uint32_t hwnd = r->handle;
    // Sent before anything is measured, so a handler that fills the list now still affects the row
    // count and scroll position below.
    dlg_notify(hwnd, CBN_DROPDOWN);
    if (!(r = dlg_find(hwnd)))
        return;
    r->hot = r->selection;
    r->top = 0;
    r->dropped = 1;
    int32_t rows = combo_rows(r);
    // Opens with the selected row in view: selection 10 with 8 rows gives top 3, and the selection
    // is the last row shown.
    if (r->selection >= rows)
        r->top = r->selection - rows + 1;
    // Capture brings clicks outside the control here as well, where combo_mouse uses them to close
    // the list.
    dlg_capture(hwnd);
    r->dirty = 1;
}

// Ends the drop-down state before the first notice, so a handler that reads the state or moves the
// focus finds the list already closed. The notices go out as CBN_SELENDOK or CBN_SELENDCANCEL,
// then CBN_SELCHANGE if the selection changed, then CBN_CLOSEUP.
void combo_close(dlg_window* r, bool accept)
{
    uint32_t hwnd = r->handle;
    r->dropped = 0;
    dlg_capture(0);
    r->dirty = 1;
    if (!accept) {
        dlg_notify(hwnd, CBN_SELENDCANCEL);
    } else if (r->hot >= 0 && r->hot < r->count() && r->hot != r->selection) {
        r->selection = r->hot;
        dlg_notify(hwnd, CBN_SELENDOK);
        // r is not used after the first notice; the remaining ones need only the handle and a
        // check that the window still exists.
        if (dlg_find(hwnd))
            dlg_notify(hwnd, CBN_SELCHANGE);
    } else {
        dlg_notify(hwnd, CBN_SELENDOK);
    }
    if (dlg_find(hwnd))
        dlg_notify(hwnd, CBN_CLOSEUP);
}

int combo_key(dlg_window* r, uint32_t key)
{
    uint32_t hwnd = r->handle;
    int32_t n = r->count();
    // With the list open, arrows move only hot, so Escape can leave without touching the
    // selection. With it closed, they change the selection at once and notify.
    if (r->dropped) {
        switch (key) {
        case VK_RETURN:
        case VK_F4: combo_close(r, true); return 1;
        case VK_ESCAPE: combo_close(r, false); return 1;
        case VK_LEFT:
        case VK_UP: r->hot = std::max(r->hot - 1, 0); break;
        case VK_RIGHT:
        case VK_DOWN: r->hot = std::min(r->hot + 1, n - 1); break;
        default: return 0;
        }
        show_row(r, r->hot, std::max(combo_rows(r), 1));
        r->dirty = 1;
        return 1;
    }
    int32_t s = r->selection, next = s;
    switch (key) {
    case VK_LEFT:
    case VK_UP: next = s < 0 ? 0 : s == 0 ? 0 : s - 1; break;
    case VK_RIGHT:
    case VK_DOWN: next = s + 1 < n ? s + 1 : s; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = n - 1; break;
    case VK_F4: combo_open(r); return 1;
    default: return 0;
    }
    // Must come before next is stored, because in an empty list Home gives 0 and End gives -1,
    // neither of which is a row.
    if (n == 0 || next == s)
        return 1;
    r->selection = next;
    r->dirty = 1;
    dlg_notify(hwnd, CBN_SELCHANGE);
    return 1;
}

void combo_mouse(dlg_window* r, uint32_t message, uint32_t lparam)
{
    uint32_t hwnd = r->handle;
    win_info wi;
    dlg_info(hwnd, &wi);
    int32_t x = lo16(lparam), y = hi16(lparam), f = std::max(ctl_font_height(r), 1);
    // The face is f + 8 high and the list has a one-pixel frame, so the first row starts at f + 9.
    // With f = 13 and top 0, y = 22 is row 0 and y = 35 is row 1; anything higher gives -1.
    int64_t row = y >= f + 9 ? int64_t(r->top) + (y - f - 9) / f : -1;
    bool item = row >= 0 && row < r->count();
    if (message == WM_MOUSEMOVE) {
        if (r->dropped && item && row != r->hot) {
            r->hot = int32_t(row);
            r->dirty = 1;
        }
        return;
    }
    // The press that opens the list ends here; the matching release is swallowed by combo_proc, so
    // it does not close the list again.
    if (!r->dropped) {
        dlg_set_focus(hwnd);
        if ((r = dlg_find(hwnd)))
            combo_open(r);
        return;
    }
    if (x < 0 || x >= wi.width) {
        // A press beside the control cancels. On the face it accepts the hot row, and in the list
        // it first makes the row under the pointer hot.
        combo_close(r, false);
    } else if (y >= 0 && y <= f + 7) {
        combo_close(r, true);
    } else if (y >= f + 9 && y < f + 8 + ctl_dropdown_height(r)) {
        if (item)
            r->hot = int32_t(row);
        combo_close(r, true);
    } else {
        combo_close(r, false);
    }
}

void arrow(uint32_t dc, int32_t centre, int32_t row, int step)
{
    for (int32_t i = 0; i < 4; i++)
        gdi_line_h(dc, centre - i, centre + i + 1, row + step * i, 0);
}

} // namespace

int32_t items_insert(dlg_window* r, int32_t index, const std::string& text, int sorted)
{
    int32_t n = r->count(), pos = n;
    if (sorted) {
        // Stops at the first item that sorts after the new one, so equal texts keep the order in
        // which they were added. The index argument is ignored when sorting.
        for (int32_t i = 0; i < n; i++)
            if (compare(r->items[size_t(i)].text, text) > 0) {
                pos = i;
                break;
            }
    } else if (index >= 0 && index < n) {
        pos = index;
    }
    list_item item;
    item.text = text;
    r->items.insert(r->items.begin() + pos, std::move(item));
    // Keeps the same item selected when a row goes in at or before it: selection 2 becomes 3 after
    // an insertion at 1. With no selection, -1 is always below pos and stays.
    if (r->selection >= pos)
        r->selection++;
    r->dirty = 1;
    return pos;
}

// Returns the number of items left, or -1 for an index out of range. Deleting the selected item
// clears the selection, and deleting one before it moves the selection down by one.
int32_t items_delete(dlg_window* r, int32_t index)
{
    if (index < 0 || index >= r->count())
        return -1;
    r->items.erase(r->items.begin() + index);
    if (r->selection == index)
        r->selection = -1;
    else if (index < r->selection)
        r->selection--;
    r->dirty = 1;
    return r->count();
}

// Paints rows from r->top until bottom is reached, cutting the last one short if it does not fit.
// A highlighted value of 0 or more replaces the selection, which is how an open combo box shows
// its hot row; list boxes pass -1. The text colours found in dc are put back at the end.
void list_draw(const dlg_window* r, uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
               uint32_t background, int32_t highlighted, int focused)
{
    uint32_t ink = gdi_dc_text_color(dc), back = gdi_dc_bk_color(dc);
    gdi_dc_select_font(dc, r->font ? r->font : gdi_default_font());
    int32_t f = std::max(ctl_font_height(r), 1);
    int32_t hl = highlighted >= 0 ? highlighted : r->selection;
    int64_t y = top;
    for (int32_t i = std::max(r->top, 0); i < r->count() && y < bottom; i++, y += f) {
        int32_t y0 = int32_t(y), y1 = int32_t(std::min<int64_t>(y + f, bottom));
        if (i == hl) {
            gdi_fill(dc, left, y0, right, y1, HIGHLIGHT);
            gdi_dc_reset_colors(dc, WHITE, back, GDI_TRANSPARENT);
            if (focused)
                focus_rect(dc, left, y0, right, y0 + f);
        } else {
            gdi_fill(dc, left, y0, right, y1, background);
            gdi_dc_reset_colors(dc, ink, back, GDI_TRANSPARENT);
        }
        const std::string& t = r->items[size_t(i)].text;
        int32_t l = left + 2, tt = y0, rr = right - 1, b = y1;
        gdi_draw_text(dc, t.c_str(), int32_t(t.size()), &l, &tt, &rr, &b, 0x824);
    }
    gdi_dc_reset_colors(dc, ink, back, GDI_TRANSPARENT);
}

int32_t ctl_dropdown_height(const dlg_window* r)
{
    win_info wi;
    dlg_info(r->handle, &wi);
    int32_t f = std::max(ctl_font_height(r), 1);
    // Takes the space the window height leaves below the face; a window too low for even one row
    // gets 8. With height 100 and f = 13, fit is 79 / 13 = 6, so 20 items give 6 * 13 + 2 = 80.
    int32_t fit = (wi.height - f - 8) / f;
    if (fit < 1)
        fit = 8;
    // An empty list still opens with room for one blank row.
    int32_t rows = std::min(std::max(r->count(), 1), fit);
    return f * rows + 2;
}

// A closed combo box reacts only on its face, though its window may be as high as face and list
// together. With a font height of 13 the face is 21, and an open list adds its own height.
int32_t ctl_hit_height(const dlg_window* r, uint32_t style, int32_t height)
{
    if (r->kind != KIND_COMBO || (style & 3) == 1)
        return height;
    int32_t face = ctl_font_height(r) + 8;
    return r->dropped ? face + ctl_dropdown_height(r) : face;
}

void ctl_paint_dropdown(dlg_window* r, uint32_t dc, int32_t w, int32_t h)
{
    uint32_t hwnd = r->handle, k;
    dlg_ctlcolor(hwnd, WM_CTLCOLORLISTBOX, dc, WHITE, &k);
    if (!(r = dlg_find(hwnd)))
        return;
    gdi_fill(dc, 0, 0, w, h, k);
    gdi_frame(dc, 0, 0, w, h, 0);
    // The one-pixel inset matches the 2 added in ctl_dropdown_height. If hot is -1, list_draw
    // falls back to the selection.
    list_draw(r, dc, 1, 1, w - 1, h - 1, k, r->hot, 0);
}

// Returns 1 for messages settled here and leaves the answer in *result, which starts at 0. Changes
// asked for by message send no notices; those come from keys and clicks.
int listbox_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result)
{
    uint32_t hwnd = r->handle;
    win_info wi;
    dlg_info(hwnd, &wi);
    int32_t f = ctl_font_height(r);
    *result = 0;
    switch (message) {
    case LB_ADDSTRING:
        *result = uint32_t(items_insert(r, -1, added_text(wi.style, lparam), (wi.style & LBS_SORT) != 0));
        return 1;
    case LB_INSERTSTRING:
        *result = uint32_t(items_insert(r, int32_t(wparam), added_text(wi.style, lparam), 0));
        return 1;
    case LB_DELETESTRING:
        *result = uint32_t(items_delete(r, int32_t(wparam)));
        return 1;
    case LB_RESETCONTENT:
        reset(r);
        return 1;
    case LB_SETSEL:
        if (wparam && (int32_t(lparam) == -1 || valid(r, lparam)))
            r->selection = int32_t(lparam);
        r->dirty = 1;
        return 1;
    // An index out of range clears the selection and answers ERR, so passing -1 is the way to
    // deselect.
    case LB_SETCURSEL:
        if (valid(r, wparam)) {
            r->selection = int32_t(wparam);
            show_row(r, r->selection, listbox_rows(r, wi));
            *result = wparam;
        } else {
            r->selection = -1;
            *result = ERR;
        }
        r->dirty = 1;
        return 1;
    case LB_GETSEL:
        *result = !valid(r, wparam) ? ERR : int32_t(wparam) == r->selection ? 1 : 0;
        return 1;
    case LB_GETCURSEL:
        *result = uint32_t(r->selection);
        return 1;
    case LB_GETTEXT:
        *result = copy_text(r, wparam, lparam);
        return 1;
    case LB_GETTEXTLEN:
        *result = valid(r, wparam) ? uint32_t(r->items[wparam].text.size()) : ERR;
        return 1;
    case LB_GETCOUNT:
        *result = uint32_t(r->count());
        return 1;
    // The three messages share one search that begins after row wparam. Only LB_SELECTSTRING acts
    // on the result, and a failed search leaves the selection as it was.
    case LB_SELECTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        *result = search(r, wparam, dlg_guest_str(lparam), message == LB_FINDSTRINGEXACT);
        if (message == LB_SELECTSTRING && *result != ERR) {
            r->selection = int32_t(*result);
            show_row(r, r->selection, listbox_rows(r, wi));
            r->dirty = 1;
        }
        return 1;
    case LB_GETTOPINDEX:
        *result = uint32_t(r->top);
        return 1;
    case LB_SETTOPINDEX:
        // The last item may become the top row, even if blank space then shows below it.
        r->top = int32_t(wparam) < 0 ? 0 : std::min(int32_t(wparam), std::max(r->count() - 1, 0));
        r->dirty = 1;
        return 1;
    case LB_GETITEMRECT:
        if (!valid(r, wparam)) {
            *result = ERR;
            return 1;
        }
        if (lparam) {
            // Measured from the top row, so a row scrolled out above gets a negative position.
            // With f = 13, top 2 and index 4 the rectangle runs from 27 to 40. The four values are
            // written as left, top, right and bottom.
            int64_t top = int64_t(f) * (int64_t(wparam) - r->top) + 1;
            g_wr32(lparam, 1);
            g_wr32(lparam + 4, uint32_t(top));
            g_wr32(lparam + 8, uint32_t(wi.width - 1));
            g_wr32(lparam + 12, uint32_t(top + f));
        }
        *result = 1;
        return 1;
    case LB_GETITEMDATA:
        *result = valid(r, wparam) ? r->items[wparam].data : ERR;
        return 1;
    case LB_SETITEMDATA:
        if (valid(r, wparam))
            r->items[wparam].data = lparam;
        return 1;
    case LB_GETITEMHEIGHT:
        *result = uint32_t(f);
        return 1;
    case WM_KEYDOWN:
        return listbox_key(r, wi, wparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        listbox_click(r, message, lparam);
        return 1;
    default:
        return 0;
    }
}

// Uses the same item store as listbox_proc, but has to keep hot valid as well when items are
// removed.
int combo_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result)
{
    uint32_t hwnd = r->handle;
    win_info wi;
    dlg_info(hwnd, &wi);
    *result = 0;
    switch (message) {
    case CB_ADDSTRING:
        *result = uint32_t(items_insert(r, -1, dlg_guest_str(lparam), (wi.style & CBS_SORT) != 0));
        return 1;
    case CB_INSERTSTRING:
        *result = uint32_t(items_insert(r, int32_t(wparam), dlg_guest_str(lparam), 0));
        return 1;
    case CB_DELETESTRING:
        *result = uint32_t(items_delete(r, int32_t(wparam)));
        // The list may now be shorter than hot, and -1 means that no row is hot.
        if (r->hot >= r->count())
            r->hot = -1;
        return 1;
    case CB_GETCOUNT:
        *result = uint32_t(r->count());
        return 1;
    case CB_GETCURSEL:
        *result = uint32_t(r->selection);
        return 1;
    case CB_GETLBTEXT:
        *result = copy_text(r, wparam, lparam);
        return 1;
    case CB_GETLBTEXTLEN:
        *result = valid(r, wparam) ? uint32_t(r->items[wparam].text.size()) : ERR;
        return 1;
    case CB_RESETCONTENT:
        reset(r);
        r->hot = -1;
        return 1;
    case CB_FINDSTRING:
    case CB_SELECTSTRING:
    case CB_FINDSTRINGEXACT:
        *result = search(r, wparam, dlg_guest_str(lparam), message == CB_FINDSTRINGEXACT);
        if (message == CB_SELECTSTRING && *result != ERR) {
            r->selection = int32_t(*result);
            r->dirty = 1;
        }
        return 1;
    // Sends no CBN_SELCHANGE; that notice is kept for choices made by keyboard or mouse.
    case CB_SETCURSEL:
        r->selection = valid(r, wparam) ? int32_t(wparam) : -1;
        *result = uint32_t(r->selection);
        r->dirty = 1;
        return 1;
    case CB_SHOWDROPDOWN:
        // Acts only when the state really changes, so repeated requests do not repeat the notices.
        // Closing this way cancels and drops the hot row.
        if (wparam && !r->dropped)
            combo_open(r);
        else if (!wparam && r->dropped)
            combo_close(r, false);
        *result = 1;
        return 1;
    case CB_GETITEMDATA:
        *result = valid(r, wparam) ? r->items[wparam].data : ERR;
        return 1;
    case CB_SETITEMDATA:
        if (valid(r, wparam))
            r->items[wparam].data = lparam;
        return 1;
    case CB_GETITEMHEIGHT:
        *result = uint32_t(ctl_font_height(r));
        return 1;
    case CB_GETDROPPEDSTATE:
        *result = uint32_t(r->dropped);
        return 1;
    // The text of the control is that of the selected item, or empty when there is no selection.
    case WM_GETTEXT: {
        const std::string t = valid(r, uint32_t(r->selection)) ? r->items[size_t(r->selection)].text : "";
        if (wparam && lparam)
            w32_put_str(lparam, t.c_str(), wparam);
        *result = uint32_t(t.size());
        return 1;
    }
    case WM_GETTEXTLENGTH:
        *result = valid(r, uint32_t(r->selection)) ? uint32_t(r->items[size_t(r->selection)].text.size()) : 0;
        return 1;
    // An open list holds the mouse capture, so losing the focus has to close it; the hot row is
    // dropped.
    case WM_KILLFOCUS:
        if (r->dropped)
            combo_close(r, false);
        return 0;
    case WM_KEYDOWN:
        return combo_key(r, wparam);
    // Alt with Up or Down toggles the list, and closing it this way accepts the hot row.
    case WM_SYSKEYDOWN:
        if (wparam != VK_UP && wparam != VK_DOWN)
            return 0;
        if (r->dropped)
            combo_close(r, true);
        else
            combo_open(r);
        return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        combo_mouse(r, message, lparam);
        return 1;
    case WM_LBUTTONUP:
        return 1;
    default:
        return 0;
    }
}

void listbox_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h)
{
    uint32_t hwnd = r->handle, k;
    win_info wi;
    dlg_info(hwnd, &wi);
    dlg_ctlcolor(hwnd, WM_CTLCOLORLISTBOX, dc, WHITE, &k);
    int focused = dlg_focus() == hwnd;
    if (!(r = dlg_find(hwnd)))
        return;
    gdi_fill(dc, 0, 0, w, h, k);
    int32_t m = 0, inner = h;
    // m becomes the inset at the left and top, w and h the limits at the right and bottom, and
    // inner the height between the borders. It is taken from the full h, so it must be computed
    // before h is reduced.
    if (wi.ex_style & WS_EX_CLIENTEDGE) {
        gdi_edge(dc, 0, 0, w, h, 1);
        m = 2, inner = h - 4;
        w -= 2, h -= 2;
    } else if (wi.style & WS_BORDER) {
        gdi_frame(dc, 0, 0, w, h, 0);
        m = 1, inner = h - 2;
        w -= 1, h -= 1;
    }
    int32_t f = std::max(ctl_font_height(r), 1);
    int32_t rows = std::max(1, inner / f), n = r->count();
    // With LBS_DISABLENOSCROLL the bar stays visible when all rows fit, but then only its arrows
    // are drawn, without a thumb.
    if ((wi.style & WS_VSCROLL) && (rows < n || (wi.style & LBS_DISABLENOSCROLL))) {
        gdi_fill(dc, w - 16, m, w, h, 0xE0E0E0);
        gdi_fill(dc, w - 16, m, w, m + 16, LIGHT);
        gdi_edge(dc, w - 16, m, w, m + 16, 0);
        gdi_fill(dc, w - 16, h - 16, w, h, LIGHT);
        gdi_edge(dc, w - 16, h - 16, w, h, 0);
        arrow(dc, w - 9, m + 6, 1);
        arrow(dc, w - 9, h - 7, -1);
        int32_t track = inner - 32;
        if (rows < n && track > 8) {
            // The thumb takes the visible share of the track, at least 8 pixels, and moves through
            // what is left. With m = 2, track 64, 8 rows and 32 items it is 16 high; top 12 puts
            // it at 18 + 48 * 12 / 24 = 42. The test rows < n above keeps the divisor from being
            // 0.
            int32_t thumb = int32_t(std::max<int64_t>(8, int64_t(rows) * track / n));
            int64_t at = m + 16 + int64_t(track - thumb) * r->top / (n - rows);
            gdi_fill(dc, w - 16, int32_t(at), w, int32_t(at + thumb), LIGHT);
            gdi_edge(dc, w - 16, int32_t(at), w, int32_t(at + thumb), 0);
        }
        // The rows must end where the bar begins, or list_draw would paint over it.
        w -= 16;
    }
    list_draw(r, dc, m, m, w, h, k, -1, focused);
}

// Paints only the face, whose height of f + 8 follows from the font, so the height passed in is
// ignored. ctl_hit_height and combo_mouse rely on the same figure.
void combo_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t)
{
    uint32_t hwnd = r->handle, k;
    win_info wi;
    dlg_info(hwnd, &wi);
    dlg_ctlcolor(hwnd, WM_CTLCOLORLISTBOX, dc, WHITE, &k);
    int focused = dlg_focus() == hwnd;
    if (!(r = dlg_find(hwnd)))
        return;
    int disabled = (wi.style & WS_DISABLED) != 0;
    int32_t f = ctl_font_height(r);
    gdi_fill(dc, 0, 0, w, f + 8, disabled ? LIGHT : k);
    gdi_edge(dc, 0, 0, w, f + 8, 1);
    gdi_fill(dc, w - 18, 2, w - 2, f + 6, LIGHT);
    if (r->dropped)
        gdi_frame(dc, w - 18, 2, w - 2, f + 6, SHADOW);
    else
        gdi_edge(dc, w - 18, 2, w - 2, f + 6, 0);
    // While the list is open the arrow moves one pixel right and down, so the button looks
    // pressed.
    int32_t shift = r->dropped ? 1 : 0;
    for (int32_t i = 0; i < 4; i++)
        gdi_line_h(dc, w - 14 + i + shift, w - 14 + i + shift + 7 - 2 * i, (f + 8) / 2 - 1 + i + shift,
                   disabled ? SHADOW : 0);
    std::string t = valid(r, uint32_t(r->selection)) ? r->items[size_t(r->selection)].text : "";
    gdi_dc_select_font(dc, r->font ? r->font : gdi_default_font());
    uint32_t ink = gdi_dc_text_color(dc);
    // The highlight belongs to the face only while the list is closed; once open, the hot row in
    // the list carries it.
    if (focused && !r->dropped) {
        gdi_fill(dc, 3, 3, w - 19, f + 5, HIGHLIGHT);
        gdi_dc_reset_colors(dc, disabled ? SHADOW : WHITE, HIGHLIGHT, GDI_TRANSPARENT);
    } else {
        gdi_dc_reset_colors(dc, disabled ? SHADOW : ink, k, GDI_TRANSPARENT);
    }
    int32_t l = 5, tt = 2, rr = w - 20, b = f + 6;
    gdi_draw_text(dc, t.c_str(), int32_t(t.size()), &l, &tt, &rr, &b, 0x824);
    if (focused && !r->dropped)
        focus_rect(dc, 3, 3, w - 19, f + 5);
}
