// Buttons (push buttons, check boxes, three-state boxes, radio buttons, group
// boxes) and statics, and the text and focus drawing every control shares.
#include "host/win32/user32/ctl.h"

#include "host/win32/gdi32/win32_gdi.h"

#include <algorithm>

namespace {

// Keeps the state of a button in its window record and draws buttons and statics from that record.
// button_proc changes the check, pressed and tracking fields, click turns a finished press into a
// new check value and a BN_CLICKED notice, and button_paint picks one of three painters from the
// low four style bits. Calls that notify, request colours or move the focus may leave the record
// gone, so code that still needs it looks it up again by handle with dlg_find. The painters
// therefore request colours first, renew the pointer, and only then draw.
constexpr uint32_t BM_GETCHECK = 0xF0, BM_SETCHECK = 0xF1, BM_GETSTATE = 0xF2, BM_SETSTATE = 0xF3,
                   BM_SETSTYLE = 0xF4, BM_CLICK = 0xF5;
constexpr uint32_t BN_CLICKED = 0;
constexpr uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_AUTOCHECKBOX = 3, BS_RADIOBUTTON = 4,
                   BS_AUTO3STATE = 6, BS_GROUPBOX = 7, BS_USERBUTTON = 8, BS_AUTORADIOBUTTON = 9;
constexpr uint32_t BS_LEFTTEXT = 0x20;
constexpr uint32_t SS_NOPREFIX = 0x80, SS_CENTERIMAGE = 0x200, SS_SUNKEN = 0x1000;

constexpr uint32_t WHITE = 0xFFFFFF, LIGHT = 0xC0C0C0, SHADOW = 0x808080, BLACK = 0;

// The radio button's ring: '1' shadow, '2' black, '3' white, '4' light, ' '
// the inside or outside of the circle.
const char* const RING[12] = {
    "    1111    ", "  11222211  ", " 1222222221 ", " 12      23 ", "12        34", "12        34",
    "12        34", "12        34", " 1        43 ", " 34      43 ", "  33444433  ", "    3333    ",
};

// Runs once a press is complete, from the mouse, the space key or BM_CLICK. Types without a case
// keep their check value and only notify. The record may be gone on return, so callers must finish
// their own changes to r first.
void click(dlg_window* r, const win_info& wi)
{
    uint32_t hwnd = r->handle;
    switch (wi.style & 0xF) {
    case BS_AUTOCHECKBOX:
        r->check = r->check ? 0 : 1;
        break;
    case BS_AUTO3STATE:
        // Cycles 0, 1, 2 and back to 0; the value 2 is the one paint_check draws in grey.
        r->check = (r->check + 1) % 3;
        break;
    case BS_AUTORADIOBUTTON:
        // A radio button that is already on stays on and leaves its group alone, but the click is
        // still reported below.
        if (r->check == 0) {
            dlg_radio_group(hwnd);
            // The group call may have removed this window, and then there is nothing left to check
            // or notify.
            if (!(r = dlg_find(hwnd)))
                return;
            r->check = 1;
        }
        break;
    default:
        break;
    }
    // Must come before the notice, since r may no longer be valid after it.
    r->dirty = 1;
    dlg_notify(hwnd, BN_CLICKED);
}

void paint_push(dlg_window* r, uint32_t dc, int32_t w, int32_t h, int disabled)
{
    uint32_t hwnd = r->handle, k;
    // The brush returned in k goes unused, because a push button has a fixed light face. The
    // request is still made, and its effect on the text colours is overridden by the reset below.
    dlg_ctlcolor(hwnd, WM_CTLCOLORBTN, dc, LIGHT, &k);
    int is_default = dlg_is_default_button(hwnd);
    int focused = dlg_focus() == hwnd;
    if (!(r = dlg_find(hwnd)))
        return;
    gdi_dc_reset_colors(dc, BLACK, LIGHT, GDI_TRANSPARENT);
    gdi_fill(dc, 0, 0, w, h, LIGHT);
    int32_t e = 0, t = 2;
    // A default button gives its outermost pixel to a black frame, and everything else moves in by
    // one. With w = 75 the frame spans 0 to 75, the edge 1 to 74 and the text 3 to 72.
    if (is_default) {
        gdi_frame(dc, 0, 0, w, h, BLACK);
        w--, h--;
        e = 1, t = 3;
    }
    if (r->pressed)
        gdi_frame(dc, e, e, w, h, SHADOW);
    else
        gdi_edge(dc, e, e, w, h, 0);
    // Both corners of the text box move by the same pixel, so a pressed label shifts down and
    // right without changing its centring width.
    int32_t p = r->pressed ? 1 : 0;
    text_in(r, dc, t + p, t + p, w - 2 + p, h - 2 + p, DT_CENTER | DT_VCENTER | DT_SINGLELINE, disabled);
    if (focused)
        focus_rect(dc, e + 3, e + 3, w - 3, h - 3);
}

void paint_group(dlg_window* r, uint32_t dc, int32_t w, int32_t h, int disabled)
{
    uint32_t hwnd = r->handle, k;
    dlg_ctlcolor(hwnd, WM_CTLCOLORSTATIC, dc, LIGHT, &k);
    if (!(r = dlg_find(hwnd)))
        return;
    gdi_fill(dc, 0, 0, w, h, k);
    int32_t f = ctl_font_height(r);
    // The frame starts at half the font height so that its top line runs through the middle of the
    // caption. The white frame, one pixel lower and further right, gives the line its etched look
    // and has to be drawn second.
    gdi_frame(dc, 0, f / 2, w - 1, h - 1, SHADOW);
    gdi_frame(dc, 1, f / 2 + 1, w, h, WHITE);
    if (r->text && !r->text->empty()) {
        int32_t tw = gdi_text_width(r->font ? r->font : gdi_default_font(), r->text->c_str(), -1);
        // Clears a gap in the top line before the caption is drawn over it, with two pixels to
        // spare on either side. A caption 50 wide occupies 9 to 59 and the gap 7 to 61.
        gdi_fill(dc, 7, 0, tw + 11, f, k);
        text_in(r, dc, 9, 0, w - 2, f, DT_SINGLELINE, disabled);
    }
}

void paint_check(dlg_window* r, uint32_t dc, int32_t w, int32_t h, uint32_t style, int disabled)
{
    uint32_t hwnd = r->handle, k;
    dlg_ctlcolor(hwnd, WM_CTLCOLORSTATIC, dc, LIGHT, &k);
    int focused = dlg_focus() == hwnd;
    if (!(r = dlg_find(hwnd)))
        return;
    gdi_fill(dc, 0, 0, w, h, k);
    uint32_t type = style & 0xF;
    int32_t radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ? 1 : 0;
    // A check box is 13 pixels square and a radio button 12, which is why radio is kept as 0 or 1
    // and subtracted here and in the text offset.
    int32_t box = 13 - radio;
    int32_t y0 = (h - box) / 2, x0 = style & BS_LEFTTEXT ? w - box : 0;
    if (radio) {
        for (int32_t i = 0; i < 12; i++)
            for (int32_t j = 0; j < 12; j++) {
                uint32_t c;
                switch (RING[i][j]) {
                case '1': c = SHADOW; break;
                case '2': c = BLACK; break;
                case '3': c = WHITE; break;
                case '4': c = LIGHT; break;
                default:
                    // Tells blank cells inside the circle from those outside it, using doubled
                    // coordinates so that the centre at 5.5 stays a whole number. Cell (0, 0)
                    // gives 121 + 121 = 242 and keeps the background, while cell (5, 5) gives 1 +
                    // 1 = 2 and is filled.
                    if ((2 * j - 11) * (2 * j - 11) + (2 * i - 11) * (2 * i - 11) > 100)
                        continue;
                    c = disabled ? LIGHT : WHITE;
                    break;
                }
                gdi_fill(dc, x0 + j, y0 + i, x0 + j + 1, y0 + i + 1, c);
            }
        if (r->check)
            gdi_fill(dc, x0 + 4, y0 + 4, x0 + 8, y0 + 8, disabled ? SHADOW : BLACK);
    } else {
        gdi_fill(dc, x0, y0, x0 + 13, y0 + 13, disabled ? LIGHT : WHITE);
        gdi_edge(dc, x0, y0, x0 + 13, y0 + 13, 1);
        if (r->check) {
            uint32_t c = disabled || r->check == 2 ? SHADOW : BLACK;
            for (int32_t i = 0; i < 7; i++) {
                // Builds the tick from seven columns, each three pixels high. Their tops lie at 5,
                // 6, 7, 6, 5, 4 and 3 below y0, a short stroke down followed by a longer one up.
                int32_t y = i < 2 ? y0 + 5 + i : y0 + 9 - i;
                gdi_fill(dc, x0 + 3 + i, y, x0 + 4 + i, y + 3, c);
            }
        }
    }
    // Leaves four pixels between mark and label: 13 + 4 = 17 for a check box, 12 + 4 = 16 for a
    // radio button. With BS_LEFTTEXT the same gap is taken off the right end instead.
    int32_t left = style & BS_LEFTTEXT ? 0 : 17 - radio;
    int32_t right = style & BS_LEFTTEXT ? w - box - 4 : w;
    text_in(r, dc, left, 0, right, h, DT_VCENTER | DT_SINGLELINE, disabled);
    // The focus marks surround the label and not the whole control, so a control without text
    // shows none.
    if (focused && r->text && !r->text->empty()) {
        int32_t f = ctl_font_height(r);
        int32_t tw = gdi_text_width(r->font ? r->font : gdi_default_font(), r->text->c_str(), -1);
        focus_rect(dc, left - 1, (h - f) / 2, left + tw + 2, (h + f) / 2);
    }
}

} // namespace

// A font of 0 in the record stands for the default font, here and wherever text is measured or
// drawn.
int32_t ctl_font_height(const dlg_window* r) { return gdi_font_height(r->font ? r->font : gdi_default_font()); }

// Draws the record's text in the colours already set in dc and leaves its font selected there.
// Empty text returns before dc is touched.
void text_in(const dlg_window* r, uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
             uint32_t flags, int disabled)
{
    if (!r->text || r->text->empty())
        return;
    gdi_dc_select_font(dc, r->font ? r->font : gdi_default_font());
    const char* s = r->text->c_str();
    if (!disabled) {
        // gdi_draw_text takes the rectangle by address, so it gets copies; the disabled path also
        // sets them afresh before its second pass.
        int32_t l = left, t = top, rr = right, b = bottom;
        gdi_draw_text(dc, s, -1, &l, &t, &rr, &b, flags);
        return;
    }
    uint32_t text = gdi_dc_text_color(dc), back = gdi_dc_bk_color(dc);
    // Disabled text is drawn twice for an engraved look: white one pixel down and right, then grey
    // on top. The order matters, as the grey must cover the white where they overlap.
    gdi_dc_reset_colors(dc, WHITE, back, GDI_TRANSPARENT);
    int32_t l = left + 1, t = top + 1, rr = right + 1, b = bottom + 1;
    gdi_draw_text(dc, s, -1, &l, &t, &rr, &b, flags);
    gdi_dc_reset_colors(dc, SHADOW, back, GDI_TRANSPARENT);
    l = left, t = top, rr = right, b = bottom;
    gdi_draw_text(dc, s, -1, &l, &t, &rr, &b, flags);
    // Gives back the caller's text colour, but the background mode stays transparent.
    gdi_dc_reset_colors(dc, text, back, GDI_TRANSPARENT);
}

void focus_rect(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Marks every second pixel, so left = 4 and right = 10 give dots at 4, 6 and 8. The 64-bit
    // counter keeps the step of 2 from overflowing when right is near the largest 32-bit value.
    for (int64_t x = left; x < right; x += 2) {
        gdi_fill(dc, int32_t(x), top, int32_t(x) + 1, top + 1, BLACK);
        gdi_fill(dc, int32_t(x), bottom - 1, int32_t(x) + 1, bottom, BLACK);
    }
    for (int64_t y = top; y < bottom; y += 2) {
        gdi_fill(dc, left, int32_t(y), left + 1, int32_t(y) + 1, BLACK);
        gdi_fill(dc, right - 1, int32_t(y), right, int32_t(y) + 1, BLACK);
    }
}

// Returns 1 for messages settled here and 0 for the rest, which include the key and focus messages
// it has already acted on.
int button_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result)
{
    uint32_t hwnd = r->handle;
    win_info wi;
    dlg_info(hwnd, &wi);
    uint32_t type = wi.style & 0xF;
    *result = 0;
    switch (message) {
    case BM_GETCHECK:
        *result = uint32_t(r->check);
        return 1;
    case BM_SETCHECK:
        r->check = int32_t(wparam);
        r->dirty = 1;
        return 1;
    // Packs three facts into one value: the check in the low bits, 4 for pressed and 8 for focus.
    // A pressed, checked button with the focus gives 4 + 1 + 8 = 13.
    case BM_GETSTATE:
        *result = (r->pressed ? 4u : 0u) | uint32_t(r->check) | (dlg_focus() == hwnd ? 8u : 0u);
        return 1;
    case BM_SETSTATE:
        r->pressed = wparam != 0;
        r->dirty = 1;
        return 1;
    case BM_SETSTYLE:
        // Only the low 16 bits, which hold the button's own styles, are replaced. Style 0x50010003
        // with wparam 9 becomes 0x50010009, so visibility, disabling and other window styles
        // survive.
        dlg_call("SetWindowLongA", {hwnd, uint32_t(GWL_STYLE), (wi.style & 0xFFFF0000) | (wparam & 0xFFFF)});
        if ((r = dlg_find(hwnd)))
            r->dirty = 1;
        return 1;
    case BM_CLICK:
        click(r, wi);
        return 1;
    case WM_KEYDOWN:
        // Space presses the button without setting tracking, so mouse moves do not disturb it, and
        // the click waits for the key to come up.
        if (wparam == VK_SPACE && type != BS_GROUPBOX) {
            r->pressed = 1;
            r->dirty = 1;
        }
        return 0;
    case WM_KEYUP:
        if (wparam == VK_SPACE && r->pressed) {
            // Cleared before click, which may destroy the record.
            r->pressed = 0;
            r->dirty = 1;
            click(r, wi);
        }
        return 0;
    case WM_MOUSEMOVE:
        // While the mouse button is held, pressed follows the pointer in and out of the control. A
        // release outside then finds pressed at 0 and does not click.
        if (r->tracking) {
            int32_t x = lo16(lparam), y = hi16(lparam);
            int32_t inside = x >= 0 && y >= 0 && x < wi.width && y < wi.height;
            if (inside != r->pressed) {
                r->pressed = inside;
                r->dirty = 1;
            }
        }
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX)
            return 0;
        // Moving the focus can run handlers that destroy the window, so capture and state are set
        // only after the record is found again.
        dlg_set_focus(hwnd);
        if (!(r = dlg_find(hwnd)))
            return 1;
        dlg_capture(hwnd);
        r->pressed = 1;
        r->tracking = 1;
        r->dirty = 1;
        return 1;
    case WM_LBUTTONUP:
        if (r->tracking) {
            // Remembers whether the pointer was still inside, then ends tracking and capture
            // before click, so that whatever the notice starts does not find the mouse still held.
            int was = r->pressed;
            r->pressed = 0;
            r->tracking = 0;
            dlg_capture(0);
            r->dirty = 1;
            if (was)
                click(r, wi);
        }
        return 1;
    case WM_KILLFOCUS:
        if (r->pressed && !r->tracking)
            r->pressed = 0;
        return 0;
    default:
        return 0;
    }
}

void button_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h)
{
    win_info wi;
    // Without window information there is no style to choose by, so the control is drawn as an
    // enabled push button.
    if (!dlg_info(r->handle, &wi)) {
        paint_push(r, dc, w, h, 0);
        return;
    }
    int disabled = (wi.style & WS_DISABLED) != 0;
    uint32_t type = wi.style & 0xF;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON)
        paint_push(r, dc, w, h, disabled);
    else if (type == BS_GROUPBOX)
        paint_group(r, dc, w, h, disabled);
    else
        paint_check(r, dc, w, h, wi.style, disabled);
}

void static_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h)
{
    uint32_t hwnd = r->handle, k;
    win_info wi;
    dlg_info(hwnd, &wi);
    dlg_ctlcolor(hwnd, WM_CTLCOLORSTATIC, dc, LIGHT, &k);
    if (!(r = dlg_find(hwnd)))
        return;
    int disabled = (wi.style & WS_DISABLED) != 0;
    uint32_t type = wi.style & 0x1F;
    static const uint32_t SHADES[3] = {BLACK, SHADOW, WHITE};
    switch (type) {
    // These types draw nothing here, not even a background.
    case 3:
    case 0xD:
    case 0xE:
        return;
    case 4:
    case 5:
    case 6:
        // The types are consecutive, so the offset picks the shade: 4 black, 5 grey, 6 white. The
        // frames of types 7 to 9 use the same order.
        gdi_fill(dc, 0, 0, w, h, SHADES[type - 4]);
        return;
    case 7:
    case 8:
    case 9:
        gdi_frame(dc, 0, 0, w, h, SHADES[type - 7]);
        return;
    case 0x10:
        gdi_line_h(dc, 0, w, 0, SHADOW);
        gdi_line_h(dc, 0, w, 1, WHITE);
        return;
    case 0x11:
        gdi_line_v(dc, 0, 0, h, SHADOW);
        gdi_line_v(dc, 1, 0, h, WHITE);
        return;
    case 0x12:
        gdi_frame(dc, 0, 0, w - 1, h - 1, SHADOW);
        gdi_frame(dc, 1, 1, w, h, WHITE);
        return;
    default:
        break;
    }
    gdi_fill(dc, 0, 0, w, h, k);
    // From here m is the left and top inset, while w and h become the right and bottom limits.
    // Each border moves both inward, so with all three borders and w = 100 the text runs from 4 to
    // 96.
    int32_t m = 0;
    bool border = wi.style & WS_BORDER, static_edge = (wi.style & SS_SUNKEN) || (wi.ex_style & WS_EX_STATICEDGE);
    if (border) {
        gdi_frame(dc, 0, 0, w, h, BLACK);
        w--, h--;
        m = 1;
    }
    if (static_edge) {
        gdi_line_h(dc, m, w, m, SHADOW);
        gdi_line_v(dc, m, m, h, SHADOW);
        gdi_line_h(dc, m, w, h - 1, WHITE);
        gdi_line_v(dc, w - 1, m, h, WHITE);
        w--, h--;
        m++;
    }
    if (wi.ex_style & WS_EX_CLIENTEDGE) {
        gdi_edge(dc, m, m, w, h, 1);
        w -= 2, h -= 2;
        m = 2 + (border ? 1 : 0) + (static_edge ? 1 : 0);
    }
    uint32_t flags = type == 1 ? 0x11 : type == 2 ? 0x12 : type == 0xB || type == 0xC ? 0 : DT_WORDBREAK;
    if (wi.style & SS_NOPREFIX)
        flags |= DT_NOPREFIX;
    // DT_VCENTER works only together with DT_SINGLELINE, so word breaking has to be dropped before
    // the two are added.
    if (wi.style & SS_CENTERIMAGE)
        flags = (flags & ~(DT_WORDBREAK | DT_VCENTER | DT_SINGLELINE)) | DT_VCENTER | DT_SINGLELINE;
    text_in(r, dc, m, m, w, h, flags, disabled);
}
