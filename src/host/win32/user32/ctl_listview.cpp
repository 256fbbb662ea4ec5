// List views: report-style lists of up to five text columns, selected by keys
// and the mouse, telling their parent through WM_NOTIFY.
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/win32_memory.h"

#include <algorithm>

namespace {

// Keeps each list's rows, selection and scroll offset in its dlg_window and serves them to guest
// code through window messages. listview_proc is the entry point: item messages go through
// lv_set_from and lv_get, which copy between a guest LVITEMA and a stored row, while keys and
// clicks end in lv_select, which moves the selection and tells the parent. listview_paint draws
// from the same rows, using column widths shared by all lists. The parent's handler runs inside
// lv_notify and may change or destroy the list, so code that goes on after a notification looks
// the window up again by handle.
constexpr uint32_t LVM_GETBKCOLOR = 0x1000, LVM_SETBKCOLOR = 0x1001, LVM_GETIMAGELIST = 0x1002,
                   LVM_SETIMAGELIST = 0x1003, LVM_GETITEMCOUNT = 0x1004, LVM_GETITEMA = 0x1005,
                   LVM_SETITEMA = 0x1006, LVM_INSERTITEMA = 0x1007, LVM_DELETEITEM = 0x1008,
                   LVM_DELETEALLITEMS = 0x1009, LVM_GETNEXTITEM = 0x100C, LVM_ENSUREVISIBLE = 0x1013,
                   LVM_INSERTCOLUMNA = 0x101B, LVM_SETCOLUMNWIDTH = 0x101E, LVM_SETTEXTCOLOR = 0x1024,
                   LVM_SETTEXTBKCOLOR = 0x1026, LVM_SETITEMSTATE = 0x102B, LVM_GETITEMSTATE = 0x102C,
                   LVM_GETITEMTEXTA = 0x102D, LVM_SETITEMTEXTA = 0x102E;
constexpr uint32_t LVIF_TEXT = 1, LVIF_IMAGE = 2, LVIF_PARAM = 4, LVIF_STATE = 8;
constexpr uint32_t LVIS_FOCUSED = 1, LVIS_SELECTED = 2, LVCF_WIDTH = 2;
constexpr uint32_t NM_CLICK = 0xFFFFFFFE, NM_DBLCLK = 0xFFFFFFFD, LVN_ITEMCHANGED = 0xFFFFFF9B;
constexpr uint32_t TEXT_CALLBACK = 0xFFFFFFFF;
constexpr int COLUMNS = 5;
// Kept apart from cols_w, which messages overwrite, so that a reset has the starting widths to
// copy back.
const int32_t FIRST_WIDTHS[COLUMNS] = {120, 80, 80, 80, 80};

// LVITEMA.
constexpr uint32_t LVI_MASK = 0, LVI_ITEM = 4, LVI_SUBITEM = 8, LVI_STATE = 12, LVI_STATEMASK = 16,
                   LVI_TEXT = 20, LVI_TEXTMAX = 24, LVI_IMAGE = 28, LVI_PARAM = 32;
// LVCOLUMNA.
constexpr uint32_t LVC_MASK = 0, LVC_CX = 8;
// NMLISTVIEW, 48 bytes.
constexpr uint32_t NM_SIZE = 48, NM_FROM = 0, NM_ID = 4, NM_CODE = 8, NM_ITEM = 12, NM_NEWSTATE = 20,
                   NM_OLDSTATE = 24, NM_CHANGED = 28, NM_PARAM = 40;

// One set of column widths for every list view of the program.
int32_t cols_w[COLUMNS] = {120, 80, 80, 80, 80};

// Also rejects -1, which stands for "no selection" and "no row", so callers can pass those values
// straight in.
bool valid(const dlg_window* r, int32_t i) { return i >= 0 && i < r->count(); }

// Whole rows that fit between the 2-pixel margins: height 100 with a 13-pixel font gives 96 / 13 =
// 7. Both max calls matter, the inner one against division by zero, the outer one so that a tiny
// window still counts one row.
int32_t rows_of(const dlg_window* r, const win_info& wi)
{
    return std::max(1, (wi.height - 4) / std::max(ctl_font_height(r), 1));
}

// Scrolls by the least amount that shows the row. With top 0 and 7 rows, index 12 moves top to 6,
// so rows 6 to 12 show. The sum is taken in 64 bits because top + rows could overflow.
void ensure_visible(dlg_window* r, int32_t index, int32_t rows)
{
    if (index < r->top)
        r->top = index;
    else if (int64_t(index) >= int64_t(r->top) + rows)
        r->top = index - rows + 1;
    r->dirty = 1;
}

// Builds an NMLISTVIEW in guest memory and sends it to the parent; a list without a parent sends
// nothing. Item -1 is allowed and goes out as 0xFFFFFFFF without a row parameter.
void lv_notify(uint32_t hwnd, uint32_t code, int32_t item, uint32_t new_state, uint32_t old_state)
{
    win_info wi;
    dlg_window* r = dlg_find(hwnd);
    if (!r || !dlg_info(hwnd, &wi) || !wi.parent)
        return;
    uint32_t nm = rt_frame_push(NM_SIZE);
    g_wr32(nm + NM_FROM, hwnd);
    g_wr32(nm + NM_ID, wi.id);
    g_wr32(nm + NM_CODE, code);
    g_wr32(nm + NM_ITEM, uint32_t(item));
    g_wr32(nm + NM_NEWSTATE, new_state);
    g_wr32(nm + NM_OLDSTATE, old_state);
    g_wr32(nm + NM_CHANGED, LVIF_STATE);
    if (valid(r, item))
        g_wr32(nm + NM_PARAM, r->items[size_t(item)].data);
    // The structure lives only for this call, and the pop must match the push in size. The handler
    // may have destroyed the window, so r is not used after this.
    dlg_send(wi.parent, WM_NOTIFY, wi.id, nm);
    rt_frame_pop(NM_SIZE);
}

// Moves the single selection and does nothing if the row is missing or already selected. Going
// from row 2 to row 5 sends two notices: row 2 from state 3 to 0, then row 5 from 0 to 3, where 3
// is focused plus selected.
void lv_select(dlg_window* r, int32_t index)
{
    uint32_t hwnd = r->handle;
    if (!valid(r, index) || index == r->selection)
        return;
    int32_t old = r->selection;
    if (valid(r, old)) {
        r->items[size_t(old)].state &= ~(LVIS_FOCUSED | LVIS_SELECTED);
        lv_notify(hwnd, LVN_ITEMCHANGED, old, 0, 3);
        // The parent has just run and may have destroyed the list or removed rows, so both the
        // pointer and the index are checked anew.
        if (!(r = dlg_find(hwnd)) || !valid(r, index))
            return;
    }
    // The new state is stored before the second notice, so a parent that queries the list from its
    // handler sees the row selected.
    r->selection = index;
    r->items[size_t(index)].state |= LVIS_FOCUSED | LVIS_SELECTED;
    r->dirty = 1;
    lv_notify(hwnd, LVN_ITEMCHANGED, index, 3, 0);
}

// Copies into row i just the fields named in the item's mask. The caller must pass a valid i, as
// it is not checked here. Unlike lv_select, this sends no notification.
void lv_set_from(dlg_window* r, int32_t i, uint32_t item)
{
    uint32_t mask = g_rd32(item + LVI_MASK), text = g_rd32(item + LVI_TEXT);
    int32_t sub = int32_t(g_rd32(item + LVI_SUBITEM));
    r->dirty = 1;
    list_item& it = r->items[size_t(i)];
    // A null pointer or the callback marker leaves the stored text as it was.
    if ((mask & LVIF_TEXT) && text != 0 && text != TEXT_CALLBACK) {
        // Subitem 0 is the row's own text; subitem 1 is stored in sub[0], and so on. Numbers
        // beyond DLG_SUBITEMS are ignored.
        if (sub == 0)
            it.text = dlg_guest_str(text);
        else if (sub >= 1 && sub <= DLG_SUBITEMS)
            it.sub[sub - 1] = dlg_guest_str(text);
    }
    // Image, parameter and state belong to the whole row, so an item that names another column
    // stops here.
    if (sub != 0)
        return;
    if (mask & LVIF_IMAGE)
        it.image = int32_t(g_rd32(item + LVI_IMAGE));
    if (mask & LVIF_PARAM)
        it.data = g_rd32(item + LVI_PARAM);
    if (mask & LVIF_STATE) {
        uint32_t state_mask = g_rd32(item + LVI_STATEMASK);
        // Changes just the bits in the state mask: old state 3 with mask 2 and new state 0 leaves
        // 1.
        it.state = (it.state & ~state_mask) | (g_rd32(item + LVI_STATE) & state_mask);
        if (it.state & LVIS_SELECTED)
            r->selection = i;
    }
}

// Fills the guest item with the fields its mask asks for. Returns 0 and writes nothing when the
// row does not exist.
uint32_t lv_get(const dlg_window* r, uint32_t item)
{
    int32_t i = int32_t(g_rd32(item + LVI_ITEM));
    if (!valid(r, i))
        return 0;
    const list_item& it = r->items[size_t(i)];
    uint32_t mask = g_rd32(item + LVI_MASK), text = g_rd32(item + LVI_TEXT);
    int32_t sub = int32_t(g_rd32(item + LVI_SUBITEM)), room = int32_t(g_rd32(item + LVI_TEXTMAX));
    // The size is read as signed, so zero and values from 0x80000000 up count as no room and the
    // buffer is left alone.
    if ((mask & LVIF_TEXT) && text && room > 0) {
        // Stays null for a column that has no text or is out of range; the caller then gets an
        // empty string rather than an untouched buffer.
        const std::string* s = nullptr;
        if (sub == 0)
            s = &it.text;
        else if (sub >= 1 && sub <= DLG_SUBITEMS && it.sub[sub - 1])
            s = &*it.sub[sub - 1];
        w32_put_str(text, s ? s->c_str() : "", uint32_t(room));
    }
    if (mask & LVIF_PARAM)
        g_wr32(item + LVI_PARAM, it.data);
    if (mask & LVIF_STATE)
        g_wr32(item + LVI_STATE, it.state & g_rd32(item + LVI_STATEMASK));
    if (mask & LVIF_IMAGE)
        g_wr32(item + LVI_IMAGE, uint32_t(it.image));
    return 1;
}

// Returns 0 for keys it does not use, which listview_proc passes on as "not handled".
int listview_key(dlg_window* r, const win_info& wi, uint32_t key)
{
    uint32_t hwnd = r->handle;
    int64_t s = r->selection;
    switch (key) {
    case VK_UP: s -= 1; break;
    case VK_DOWN: s += 1; break;
    case VK_HOME: s = 0; break;
    case VK_END: s = r->count() - 1; break;
    default: return 0;
    }
    // With no selection, s starts at -1, so Down gives 0 and Up gives -2, clamped to 0. In an
    // empty list the result is also 0, which lv_select rejects.
    s = std::clamp<int64_t>(s, 0, std::max(r->count() - 1, 0));
    lv_select(r, int32_t(s));
    // The parent may have closed the list or chosen another row during the notices, so this
    // scrolls to the current selection rather than to s.
    if ((r = dlg_find(hwnd)) && r->selection >= 0)
        ensure_visible(r, r->selection, rows_of(r, wi));
    return 1;
}

// Takes the focus, selects the row under the mouse and then reports the click. Changing the focus
// can run other handlers, hence the second lookup.
void listview_click(dlg_window* r, uint32_t message, uint32_t lparam)
{
    uint32_t hwnd = r->handle;
    dlg_set_focus(hwnd);
    if (!(r = dlg_find(hwnd)))
        return;
    // The 2 is the top margin used by listview_paint. With a 13-pixel font and top 5, y = 30 gives
    // 5 + 28 / 13 = row 7.
    int64_t row = int64_t(r->top) + (hi16(lparam) - 2) / std::max(ctl_font_height(r), 1);
    if (row >= 0 && row < r->count())
        lv_select(r, int32_t(row));
    else
        row = -1;
    // A click below the last row keeps the selection and is reported with item -1. lv_notify finds
    // the window by handle, so this holds even if lv_select's notices destroyed it.
    lv_notify(hwnd, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK, int32_t(row), 0, 0);
}

} // namespace

// The widths outlive any single window, so they have to be put back explicitly.
void ctl_listview_reset() { std::copy(FIRST_WIDTHS, FIRST_WIDTHS + COLUMNS, cols_w); }

// Returns 1 when the message is handled, with the answer in *result, and 0 when it is left to the
// caller. wparam is read as a signed row number, so 0xFFFFFFFF becomes -1.
int listview_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result)
{
    uint32_t hwnd = r->handle;
    win_info wi;
    dlg_info(hwnd, &wi);
    int32_t index = int32_t(wparam);
    *result = 0;
    switch (message) {
    case LVM_GETBKCOLOR:
        *result = r->lv_background;
        return 1;
    case LVM_SETBKCOLOR:
    case LVM_SETTEXTCOLOR:
        if (message == LVM_SETBKCOLOR)
            r->lv_background = lparam, r->background_set = 1;
        else
            r->lv_text_color = lparam, r->text_color_set = 1;
        r->dirty = 1;
        *result = 1;
        return 1;
    case LVM_GETIMAGELIST:
    case LVM_SETIMAGELIST:
        return 1;
    case LVM_GETITEMCOUNT:
        *result = uint32_t(r->count());
        return 1;
    case LVM_GETITEMA:
        *result = lparam ? lv_get(r, lparam) : 0;
        return 1;
    case LVM_SETITEMA: {
        // A null item turns into row -1, which valid rejects.
        int32_t i = lparam ? int32_t(g_rd32(lparam + LVI_ITEM)) : -1;
        if (valid(r, i)) {
            lv_set_from(r, i, lparam);
            *result = 1;
        }
        return 1;
    }
    case LVM_INSERTITEMA: {
        if (!lparam) {
            *result = 0xFFFFFFFF;
            return 1;
        }
        // Adds an empty row first and then fills it like any other. The index that items_insert
        // returns is used from here on, not the one requested.
        int32_t at = items_insert(r, int32_t(g_rd32(lparam + LVI_ITEM)), "", 0);
        // Clears the subitem in the guest's own structure. Otherwise lv_set_from would take the
        // item for a single column and skip image, parameter and state.
        g_wr32(lparam + LVI_SUBITEM, 0);
        lv_set_from(r, at, lparam);
        *result = uint32_t(at);
        return 1;
    }
    case LVM_DELETEITEM:
        *result = items_delete(r, index) < 0 ? 0 : 1;
        return 1;
    case LVM_DELETEALLITEMS:
        r->items.clear();
        r->selection = -1;
        r->top = 0;
        r->dirty = 1;
        *result = 1;
        return 1;
    case LVM_GETNEXTITEM: {
        // The search starts after the given row, so -1 begins at row 0. With neither state bit in
        // lparam the next row matches at once; with both, either one is enough.
        int64_t from = std::max<int64_t>(int64_t(index) + 1, 0);
        uint32_t want = lparam & 3;
        *result = 0xFFFFFFFF;
        for (int64_t i = from; i < r->count(); i++)
            if (want == 0 || (r->items[size_t(i)].state & want)) {
                *result = uint32_t(i);
                break;
            }
        return 1;
    }
    case LVM_ENSUREVISIBLE:
        ensure_visible(r, index, rows_of(r, wi));
        *result = 1;
        return 1;
    case LVM_INSERTCOLUMNA:
        // Just the width is kept, and only if the mask says it is present; the answer is the
        // requested index either way.
        if (index >= 0 && index < COLUMNS && lparam && (g_rd32(lparam + LVC_MASK) & LVCF_WIDTH))
            cols_w[index] = int32_t(g_rd32(lparam + LVC_CX));
        *result = wparam;
        return 1;
    case LVM_SETCOLUMNWIDTH:
        if (index >= 0 && index < COLUMNS)
            cols_w[index] = int32_t(lparam & 0xFFFF);
        *result = 1;
        return 1;
    case LVM_SETTEXTBKCOLOR:
        *result = 1;
        return 1;
    case LVM_SETITEMSTATE: {
        *result = 1;
        if (!lparam)
            return 1;
        uint32_t state = g_rd32(lparam + LVI_STATE), mask = g_rd32(lparam + LVI_STATEMASK);
        // Index -1 addresses all rows. In an empty list last is then -1, so the loop does not run
        // and the selection stays.
        int32_t first = index < 0 ? 0 : index, last = index < 0 ? r->count() - 1 : index;
        if (index >= 0 && !valid(r, index))
            return 1;
        for (int32_t i = first; i <= last; i++)
            r->items[size_t(i)].state = (r->items[size_t(i)].state & ~mask) | (state & mask);
        // There is one selection index, so selecting all of four rows leaves it on row 3, the
        // last.
        if ((mask & state & LVIS_SELECTED) && last >= 0)
            r->selection = last;
        r->dirty = 1;
        return 1;
    }
    case LVM_GETITEMSTATE:
        *result = valid(r, index) ? r->items[size_t(index)].state & lparam : 0;
        return 1;
    case LVM_GETITEMTEXTA: {
        if (!lparam)
            return 1;
        // Rewrites the guest's item into a text request for row wparam, so that lv_get can serve
        // it; subitem, buffer and size stay as the caller set them.
        g_wr32(lparam + LVI_ITEM, wparam);
        g_wr32(lparam + LVI_MASK, LVIF_TEXT);
        uint32_t text = g_rd32(lparam + LVI_TEXT);
        // Measured in the guest buffer after the copy, so a text cut to fit reports its cut
        // length.
        if (lv_get(r, lparam) && text)
            *result = uint32_t(g_strnlen(text, g_room(text)));
        return 1;
    }
    case LVM_SETITEMTEXTA:
        if (valid(r, index) && lparam) {
            // Forces a text-only update, whatever mask the caller left in the item.
            g_wr32(lparam + LVI_MASK, LVIF_TEXT);
            lv_set_from(r, index, lparam);
            *result = 1;
        }
        return 1;
    case WM_KEYDOWN:
        return listview_key(r, wi, wparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        listview_click(r, message, lparam);
        return 1;
    default:
        return 0;
    }
}

void listview_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h)
{
    uint32_t b = r->background_set ? r->lv_background & 0xFFFFFF : 0xFFFFFF;
    // Text is black until a colour is set, and 0xFFFFFFFF also means black.
    uint32_t t = r->text_color_set ? (r->lv_text_color == 0xFFFFFFFF ? 0 : r->lv_text_color & 0xFFFFFF) : 0;
    gdi_fill(dc, 0, 0, w, h, b);
    gdi_edge(dc, 0, 0, w, h, 1);
    gdi_dc_select_font(dc, r->font ? r->font : gdi_default_font());
    int32_t f = ctl_font_height(r);
    // y is the bottom edge of the row being drawn, so the loop stops before a row that would not
    // fit whole.
    int64_t y = int64_t(f) + 2;
    for (int32_t i = std::max(r->top, 0); i < r->count() && y < h - 1; i++, y += f) {
        // The highlight follows the selection index, not the state bits, so at most one row is
        // highlighted.
        bool selected = i == r->selection;
        int32_t y1 = int32_t(y), y0 = int32_t(y - f);
        gdi_fill(dc, 2, y0, w - 2, y1, selected ? 0x800000 : b);
        gdi_dc_reset_colors(dc, selected ? 0xFFFFFF : t, b, GDI_TRANSPARENT);
        if (w <= 4)
            continue;
        int64_t x = 4;
        const list_item& it = r->items[size_t(i)];
        for (int j = 0; j < COLUMNS && x < w; j++) {
            // A column without text draws nothing but still takes up its width, which keeps later
            // columns aligned.
            const std::string* s = j == 0 ? &it.text : it.sub[j - 1] ? &*it.sub[j - 1] : nullptr;
            if (s) {
                // Leaves a 4-pixel gap before the next column: a first column 120 wide spans 4 to
                // 120, and the second starts at 124.
                int32_t l = int32_t(x), tt = y0, rr = int32_t(x + cols_w[j] - 4), bb = y1;
                gdi_draw_text(dc, s->c_str(), int32_t(s->size()), &l, &tt, &rr, &bb, 0x824);
            }
            x += cols_w[j];
        }
    }
}
