// Track bars (a channel, tick marks and a thumb, driven by keys and the
// mouse) and scroll bars, which are drawn and otherwise inert.
#include "host/win32/user32/ctl.h"

#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"

#include <algorithm>

namespace {

// Maps a value range onto pixels and back, and reports each user action to the parent as a scroll
// message. trackbar_proc and trackbar_paint both take their layout from geometry, so hit tests and
// drawing agree on where the thumb is. Position changes go through set_position, which clamps and
// marks for repaint, and scroll then tells the parent. The tracking field carries a mouse press
// from button down through moves to button up. The parent may destroy the window while it handles
// a message, so the state is updated before scroll is called.
constexpr uint32_t TBM_GETPOS = 0x400, TBM_GETRANGEMIN = 0x401, TBM_GETRANGEMAX = 0x402, TBM_SETPOS = 0x405,
                   TBM_SETRANGE = 0x406, TBM_SETRANGEMIN = 0x407, TBM_SETRANGEMAX = 0x408,
                   TBM_CLEARTICS = 0x409, TBM_SETSEL = 0x40A, TBM_SETSELSTART = 0x40B, TBM_SETSELEND = 0x40C,
                   TBM_GETNUMTICS = 0x410, TBM_SETTICFREQ = 0x414, TBM_SETPAGESIZE = 0x415,
                   TBM_GETPAGESIZE = 0x416, TBM_SETLINESIZE = 0x417, TBM_GETLINESIZE = 0x418,
                   TBM_GETTHUMBRECT = 0x419, TBM_GETCHANNELRECT = 0x41A;
constexpr uint32_t TBS_AUTOTICKS = 1, TBS_VERT = 2, TBS_TOP = 4, TBS_BOTH = 8, TBS_NOTICKS = 0x10,
                   TBS_NOTHUMB = 0x80;
constexpr uint32_t TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
                   TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;
constexpr int32_t IDLE = 0, DRAGGING = 1, PAGING = 2;

// Where values lie across a track bar w x h.
struct track_geometry {
    // Pixels the thumb can travel: the width less 13 at each end, so it is negative in a window
    // narrower than 26.
    int64_t length; // L
    int32_t centre; // the channel's centre row
    // At least 1, even for an empty or reversed range, because positions are divided by it.
    int64_t range;  // R
};

// Worked out afresh from the current size and limits. The channel moves 4 pixels away from the
// side with ticks: for height 40 the centre is 16 with ticks below, 24 with ticks above and 20
// with both. Without a window snapshot the style is not consulted and ticks below are assumed.
track_geometry geometry(const dlg_window* r, bool snapshot, uint32_t style, int32_t w, int32_t h)
{
    track_geometry g;
    g.length = int64_t(w) - 26;
    g.centre = h / 2;
    if (!snapshot)
        g.centre -= 4;
    else if (style & TBS_BOTH)
        ;
    else if (style & TBS_TOP)
        g.centre += 4;
    else
        g.centre -= 4;
    g.range = r->maximum > r->minimum ? int64_t(r->maximum) - r->minimum : 1;
    return g;
}

// The column of a value's tick. For width 126 and range 0 to 50, value 25 lies at 100 * 25 / 50 +
// 13 = 63. Multiplying before dividing keeps the precision, and 64 bits keep the product from
// overflowing.
int64_t value_x(const dlg_window* r, const track_geometry& g, int64_t v)
{
    return g.length * (v - r->minimum) / g.range + 13;
}

// Thumb travel from the left end, without the margin. Users add 8 for the left edge of the
// 11-pixel thumb, which puts its middle on the column from value_x.
int64_t thumb_left(const dlg_window* r, const track_geometry& g)
{
    return g.length * (int64_t(r->position) - r->minimum) / g.range;
}

// Takes 64 bits so that a position plus a large step can be limited before it is narrowed.
int32_t clamp(const dlg_window* r, int64_t v)
{
    return v < r->minimum ? r->minimum : v > r->maximum ? r->maximum : int32_t(v);
}

// Does not notify the parent; callers that act for the user call scroll afterwards.
void set_position(dlg_window* r, int64_t v)
{
    r->position = clamp(r, v);
    r->dirty = 1;
}

// Sends WM_VSCROLL or WM_HSCROLL by style, with the bar's handle as lparam. Does nothing if the
// window is gone or has no parent.
void scroll(uint32_t hwnd, uint32_t code)
{
    win_info wi;
    dlg_window* r = dlg_find(hwnd);
    if (!r || !dlg_info(hwnd, &wi) || !wi.parent)
        return;
    uint32_t wparam = code;
    // The two thumb codes carry the low 16 bits of the position in the upper half: position 300
    // while dragging gives 0x012C0005. A parent that needs more bits has to ask with TBM_GETPOS.
    if (code == TB_THUMBTRACK || code == TB_THUMBPOSITION)
        wparam |= uint32_t(r->position) << 16;
    dlg_send(wi.parent, wi.style & TBS_VERT ? WM_VSCROLL : WM_HSCROLL, wparam, hwnd);
}

// Without a page size of at least 1, a page is a fifth of the range: 20 for 0 to 100.
int64_t page_of(const dlg_window* r)
{
    return r->page_size < 1 ? (int64_t(r->maximum) - r->minimum) / 5 : r->page_size;
}

// Works out the target in 64 bits and leaves the limits to set_position. The parent is told even
// when the position was already at its limit. Returns 0 for other keys.
int track_key(dlg_window* r, uint32_t key)
{
    int64_t line = std::max(r->line_size, 1), page = page_of(r), p = r->position;
    uint32_t code;
    switch (key) {
    case VK_PRIOR: p -= page, code = TB_PAGEUP; break;
    case VK_NEXT: p += page, code = TB_PAGEDOWN; break;
    case VK_END: p = std::max(r->minimum, r->maximum), code = TB_BOTTOM; break;
    case VK_HOME: p = std::min(r->minimum, r->maximum), code = TB_TOP; break;
    case VK_LEFT:
    case VK_UP: p -= line, code = TB_LINEUP; break;
    case VK_RIGHT:
    case VK_DOWN: p += line, code = TB_LINEDOWN; break;
    default: return 0;
    }
    // Stored before the message goes out, so a parent that reads the position in its handler gets
    // the new one.
    set_position(r, p);
    scroll(r->handle, code);
    return 1;
}

// Stores a guest RECT as left, top, right, bottom; a null address is ignored.
void write_rect(uint32_t at, int64_t l, int64_t t, int64_t r, int64_t b)
{
    if (!at)
        return;
    g_wr32(at, uint32_t(l));
    g_wr32(at + 4, uint32_t(t));
    g_wr32(at + 8, uint32_t(r));
    g_wr32(at + 12, uint32_t(b));
}

// Ticks start 11 pixels from the centre, just clear of the thumb's 10 on either side. The long
// ones, used for the ends of the range, reach one pixel further.
void ticks_at(uint32_t dc, int64_t x, bool top, bool bottom, int32_t c, bool long_tick, uint32_t colour)
{
    int32_t xi = int32_t(x);
    if (bottom)
        gdi_line_v(dc, xi, c + 11, c + (long_tick ? 16 : 15), colour);
    if (top)
        gdi_line_v(dc, xi, c - (long_tick ? 15 : 14), c - 11, colour);
}

} // namespace

// Returns 1 for messages it handles, with the answer in *result, and 0 for the rest.
int trackbar_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result)
{
    uint32_t hwnd = r->handle;
    win_info wi;
    bool snapshot = dlg_info(hwnd, &wi);
    track_geometry g = geometry(r, snapshot, wi.style, wi.width, wi.height);
    // Taken before the message changes anything, so mouse hits are tested against the position the
    // thumb had when the message came in.
    int64_t t = thumb_left(r, g);
    *result = 0;
    switch (message) {
    case TBM_GETPOS: *result = uint32_t(r->position); return 1;
    case TBM_GETRANGEMIN: *result = uint32_t(r->minimum); return 1;
    case TBM_GETRANGEMAX: *result = uint32_t(r->maximum); return 1;
    case TBM_SETPOS:
        set_position(r, int32_t(lparam));
        return 1;
    // Both limits are packed into lparam as unsigned halves: 0x00640000 means 0 to 100. Negative
    // limits need the separate minimum and maximum messages.
    case TBM_SETRANGE:
        r->minimum = int32_t(lparam & 0xFFFF);
        r->maximum = int32_t(lparam >> 16);
        // Setting the position to itself clamps it to the new limits and requests a repaint.
        set_position(r, r->position);
        return 1;
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        (message == TBM_SETRANGEMIN ? r->minimum : r->maximum) = int32_t(lparam);
        set_position(r, r->position);
        return 1;
    case TBM_CLEARTICS:
    case TBM_SETSEL:
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
        return 1;
    // Both ends are counted: 0 to 100 in steps of 20 gives 6. Without a frequency only the two end
    // ticks count.
    case TBM_GETNUMTICS:
        *result = r->tick_freq < 1 ? 2 : uint32_t((int64_t(r->maximum) - r->minimum) / r->tick_freq + 1);
        return 1;
    case TBM_SETTICFREQ:
        r->tick_freq = int32_t(wparam);
        r->dirty = 1;
        return 1;
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE: {
        // A reference to whichever field the message means, so the old size can be returned before
        // it is replaced.
        int32_t& size = message == TBM_SETPAGESIZE ? r->page_size : r->line_size;
        *result = uint32_t(size);
        size = int32_t(lparam);
        return 1;
    }
    case TBM_GETPAGESIZE: *result = uint32_t(r->page_size); return 1;
    case TBM_GETLINESIZE: *result = uint32_t(r->line_size); return 1;
    case TBM_GETTHUMBRECT:
        // The same 11 by 20 box that trackbar_paint draws.
        write_rect(lparam, t + 8, g.centre - 10, t + 19, g.centre + 10);
        return 1;
    case TBM_GETCHANNELRECT:
        write_rect(lparam, 8, g.centre - 2, int64_t(wi.width) - 8, g.centre + 2);
        return 1;
    case WM_KEYDOWN:
        return track_key(r, wparam);
    case WM_KEYUP:
        // These codes are contiguous and cover exactly the eight keys track_key handles, so
        // releasing one of them ends the tracking.
        if (wparam < VK_PRIOR || wparam > VK_DOWN)
            return 0;
        scroll(hwnd, TB_ENDTRACK);
        return 1;
    case WM_MOUSEMOVE: {
        if (r->tracking != DRAGGING)
            return 1;
        int64_t x = lo16(lparam), v;
        // Left of the travel area means the minimum; on the right, x is capped at 13 pixels from
        // the edge.
        if (x < 13) {
            v = r->minimum;
        } else {
            x = std::min<int64_t>(x, int64_t(wi.width) - 13);
            int64_t d = std::max<int64_t>(int64_t(wi.width) - 26, 1);
            // Doubling, adding 1 and halving rounds to the nearest value. With d = 100 and range 0
            // to 10, x = 68 gives 55 * 10 * 2 / 100 = 11, then 12 / 2 = 6, while x = 67 gives 5.
            v = r->minimum + ((x - 13) * (int64_t(r->maximum) - r->minimum) * 2 / d + 1) / 2;
        }
        // Moves that stay within the same value send nothing.
        if (v != r->position) {
            set_position(r, v);
            scroll(hwnd, TB_THUMBTRACK);
        }
        return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        dlg_set_focus(hwnd);
        // Changing the focus can run other handlers, so the window may be gone by now.
        if (!(r = dlg_find(hwnd)))
            return 1;
        dlg_capture(hwnd);
        int64_t x = lo16(lparam);
        // The thumb can be grabbed from t + 7 to t + 19. With t = 50, x from 57 to 69 starts a
        // drag, 40 pages back and 80 pages forward.
        if (x < t + 7 || x > t + 19) {
            bool up = x < t + 13;
            set_position(r, int64_t(r->position) + (up ? -page_of(r) : page_of(r)));
            // Keeps later moves from dragging the thumb, while the release still sends
            // TB_ENDTRACK. Set before scroll, after which r may no longer be valid.
            r->tracking = PAGING;
            scroll(hwnd, up ? TB_PAGEUP : TB_PAGEDOWN);
        } else {
            r->tracking = DRAGGING;
            // The thumb is drawn in a lighter colour while dragged.
            r->dirty = 1;
        }
        return 1;
    }
    case WM_LBUTTONUP: {
        if (r->tracking == IDLE)
            return 1;
        // Tracking is saved and cleared, and the capture released, before the parent hears of it,
        // so its handler finds the bar idle.
        int32_t was = r->tracking;
        r->tracking = IDLE;
        r->dirty = 1;
        dlg_capture(0);
        if (was == DRAGGING)
            scroll(hwnd, TB_THUMBPOSITION);
        // The parent may have destroyed the window on the previous message.
        if (dlg_find(hwnd))
            scroll(hwnd, TB_ENDTRACK);
        return 1;
    }
    default:
        return 0;
    }
}

void trackbar_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h)
{
    uint32_t hwnd = r->handle, k;
    win_info wi;
    bool snapshot = dlg_info(hwnd, &wi);
    dlg_ctlcolor(hwnd, WM_CTLCOLORSTATIC, dc, 0xC0C0C0, &k);
    int focused = dlg_focus() == hwnd;
    // Asking for the background colour can run the parent's handler, so r is looked up again
    // before use.
    if (!(r = dlg_find(hwnd)))
        return;
    track_geometry g = geometry(r, snapshot, wi.style, w, h);
    int32_t c = g.centre;
    gdi_fill(dc, 0, 0, w, h, k);
    gdi_fill(dc, 8, c - 2, w - 7, c + 2, 0xFFFFFF);
    gdi_edge(dc, 8, c - 2, w - 7, c + 2, 1);
    if (!(wi.style & TBS_NOTICKS)) {
        // Without automatic ticks the step is the whole range, which leaves just the two end
        // ticks.
        int64_t step = (wi.style & TBS_AUTOTICKS) && r->tick_freq >= 1 ? r->tick_freq : g.range;
        // Ticks are light on a dark background. The three colour bytes are summed and compared
        // with 384, half of 768: 0xC0C0C0 sums to 576 and gets black ticks.
        uint32_t colour = (k & 0xFF) + (k >> 8 & 0xFF) + (k >> 16 & 0xFF) < 384 ? 0xC0C0C0 : 0;
        bool both = wi.style & TBS_BOTH, top = both || (wi.style & TBS_TOP), bottom = both || !(wi.style & TBS_TOP);
        int64_t lo = r->minimum, hi = std::max<int64_t>(r->maximum, lo);
        int64_t first = value_x(r, g, lo), last = value_x(r, g, hi);
        // Bounds the work by the width instead of the range. At width 126 the column loop takes
        // over above 102 steps, so a range of millions does not mean millions of lines.
        if ((hi - lo) / step > std::max<int64_t>(g.length, 0) + 2) {
            // More ticks than columns: consecutive ticks are at most a column
            // apart, so every column between the ends carries one.
            for (int64_t x = first; x <= last; x++)
                ticks_at(dc, x, top, bottom, c, x == first || x == last, colour);
        } else {
            for (int64_t v = lo;; v += step) {
                // The last tick is pulled back to the maximum: 0 to 100 in steps of 30 draws at 0,
                // 30, 60, 90 and 100.
                int64_t at = std::min(v, hi);
                ticks_at(dc, value_x(r, g, at), top, bottom, c, v == lo || at == hi, colour);
                if (at >= hi)
                    break;
            }
        }
    }
    if (!(wi.style & TBS_NOTHUMB)) {
        int64_t t = thumb_left(r, g);
        // Limited to half the 32-bit range so that adding the thumb's width of 11 cannot overflow.
        int32_t l = int32_t(std::clamp<int64_t>(t + 8, INT32_MIN / 2, INT32_MAX / 2));
        gdi_fill(dc, l, c - 10, l + 11, c + 10, r->tracking == DRAGGING ? 0xE0E0E0 : 0xC0C0C0);
        gdi_edge(dc, l, c - 10, l + 11, c + 10, 0);
    }
    if (focused)
        focus_rect(dc, 0, 0, w, h);
}

void scrollbar_paint(dlg_window*, uint32_t dc, int32_t w, int32_t h) { gdi_fill(dc, 0, 0, w, h, 0xE0E0E0); }
