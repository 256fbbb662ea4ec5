/*
 * Reads mouse buttons and cursor position, turns the position into axis values, and moves the
 * cursor within the client area. Callers take a mouse_ctx, run operations on it with a host
 * mouse_state, and store the context to hand changed button words back to the game. System access
 * goes through the mouse_be table, whose standard entries pass data by way of the guest scratch
 * block. Client conversions use the window kept in the context, so hwnd has to run before s2c or
 * c2s. The axis functions make no system call and work from the state last filled by init or poll.
 */
#include "game/platform/mouse.h"

#include "game/engine/calls.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstring>

namespace {

// The game's own copies of the key path and the value name.
constexpr uint32_t T_MOUSE_PATH = 0x4e3648, T_SWAP_VALUE = 0x4e365c;
constexpr uint32_t HKEY_CURRENT_USER = 0x80000001;
constexpr uint32_t SM_MOUSEPRESENT = 19, SM_CMOUSEBUTTONS = 43;
// GetAsyncKeyState sets the high bit while the key is down and the low bit when it was pressed
// since the previous call. Testing both also catches a click that began and ended between two
// polls.
constexpr uint32_t KEY_DOWN_BITS = 0x8001;

// The scratch block: a point, the key, the data length and buffer, a key
// path and a value name.
constexpr uint32_t MZ_TEXT = 80;
// The fields must not overlap, since key and path stay in use from reg_init to reg_close. The name
// starts at 176 and takes 80 bytes, which ends exactly at 256.
struct mouse_scratch : guest::record<mouse_scratch, 256> {
    using record::record;
    auto point() const { return block<win32::point, 0>(); }
    auto key() const { return field<uint32_t, 8>(); }
    auto length() const { return field<uint32_t, 12>(); }
    auto data() const { return fields<char, 16, MZ_TEXT>(); }
    auto path() const { return fields<char, 96, MZ_TEXT>(); }
    auto name() const { return fields<char, 176, MZ_TEXT>(); }
};

// The system call needs a guest address, so the host point is copied to scratch and read back
// afterwards. It is read back whatever the result, so callers must judge by the returned value.
uint32_t point_call(mouse_ctx* c, const char* fn, int32_t* point, bool window)
{
    const win32::point p = mouse_scratch{c->scratch}.point();
    p.x() = point[0];
    p.y() = point[1];
    const uint32_t r = window ? en_win(c->cb, fn, {c->window, p.address()}) : en_win(c->cb, fn, {p.address()});
    point[0] = p.x();
    point[1] = p.y();
    return r;
}

// The game's own text when it holds the same, else a bounded copy in scratch.
uint32_t game_text(uint32_t own, uint32_t copy, const char* s)
{
    // Guest code can read only guest memory, so a host string cannot be passed directly; the
    // result is a guest address either way.
    if (g_str(own, MZ_TEXT) == s)
        return own;
    g_strput(copy, s, MZ_TEXT - 1);
    return copy;
}

int32_t mb_gsm(mouse_ctx* c, int32_t index) { return int32_t(en_win(c->cb, "GetSystemMetrics", {uint32_t(index)})); }
uint32_t mb_gaks(mouse_ctx* c, uint32_t key) { return en_win(c->cb, "GetAsyncKeyState", {key}); }
uint32_t mb_gcp(mouse_ctx* c, int32_t* point) { return point_call(c, "GetCursorPos", point, false); }
uint32_t mb_s2c(mouse_ctx* c, int32_t* point) { return point_call(c, "ScreenToClient", point, true); }
uint32_t mb_c2s(mouse_ctx* c, int32_t* point) { return point_call(c, "ClientToScreen", point, true); }
uint32_t mb_scp(mouse_ctx* c, int32_t x, int32_t y)
{
    return en_win(c->cb, "SetCursorPos", {uint32_t(x), uint32_t(y)});
}
// Keeps the window in the context as well as returning it; point_call reads it from there.
uint32_t mb_hwnd(mouse_ctx* c) { return c->window = en_call(c->cb, gf::main_window_get); }
int32_t mb_w(mouse_ctx* c) { return int32_t(en_call(c->cb, gf::screen_get_width)); }
int32_t mb_h(mouse_ctx* c) { return int32_t(en_call(c->cb, gf::screen_get_height)); }

// Must come before mb_reg_open, which uses both the key prepared here and the path kept in the
// context.
void mb_reg_init(mouse_ctx* c, const char* path)
{
    const mouse_scratch s{c->scratch};
    c->path = game_text(T_MOUSE_PATH, s.path().address(), path);
    en_call(c->cb, gf::reg_set_path, s.key().address(), 0, c->path);
}

uint32_t mb_reg_open(mouse_ctx* c, uint32_t root)
{
    return en_call(c->cb, gf::reg_open, mouse_scratch{c->scratch}.key().address(), root, c->path);
}

uint32_t mb_reg_read(mouse_ctx* c, const char* name, char* buffer, uint32_t* length)
{
    const mouse_scratch s{c->scratch};
    const uint32_t at = game_text(T_SWAP_VALUE, s.name().address(), name);
    // Limits both copies to the scratch buffer. The caller's bytes are copied in first, so those
    // the read does not write come back unchanged.
    const uint32_t n = std::min(*length, MZ_TEXT);
    g_write(s.data().address(), buffer, n);
    s.length() = *length;
    const uint32_t r =
        en_call(c->cb, gf::reg_read_data, s.key().address(), at, s.data().address(), s.length().address());
    *length = s.length();
    g_read(s.data().address(), buffer, n);
    return r;
}

void mb_reg_close(mouse_ctx* c) { en_call(c->cb, gf::reg_flush, mouse_scratch{c->scratch}.key().address()); }

// Any failure to open or read the setting counts as not swapped. The key is closed only after a
// successful open.
bool swapped(mouse_ctx* c)
{
    c->be->reg_init(c, "Control Panel\\Mouse");
    if (c->be->reg_open(c, HKEY_CURRENT_USER) != 0)
        return false;
    char data[MZ_TEXT] = {};
    uint32_t length = MZ_TEXT;
    bool swap = false;
    if (c->be->reg_read(c, "SwapMouseButtons", data, &length) == 0) {
        data[MZ_TEXT - 1] = 0;
        // Only the exact text "1" counts; "0", "10" and an empty value do not.
        swap = data[0] == '1' && data[1] == 0;
    }
    c->be->reg_close(c);
    return swap;
}

bool key_down(mouse_ctx* c, uint32_t key) { return (c->be->gaks(c, key) & KEY_DOWN_BITS) != 0; }

// How far past the half of the extent the coordinate lies, scaled to the
// range plus the dead zone and less the dead zone. The arithmetic is wide,
// so a cursor far outside the window still gives a value within the range.
int32_t axis_beyond(int32_t at, int32_t extent, const mouse_state* r)
{
    if (!r->present)
        return 0;
    // With extent 640, range 127 and dead zone 25, a coordinate of 480 lies 160 past the half: 160
    // * 152 / 320 = 76, less 25 gives 51. At 360 the scaled value is 19, inside the dead zone, so
    // the result is 0. The far edge gives the full 127.
    const int64_t range = int64_t(r->range) + r->dead_zone, half = extent / 2, d = at - half,
                  rest = int64_t(extent) - half;
    const int64_t v = d < 0 || rest == 0 ? 0 : d * range / rest;
    return int32_t(std::max<int64_t>(std::min(v, range) - r->dead_zone, 0));
}

int32_t axis_before(int32_t at, int32_t extent, const mouse_state* r)
{
    if (!r->present)
        return 0;
    const int64_t range = int64_t(r->range) + r->dead_zone, half = extent / 2;
    // The mirror of axis_beyond: at 160 of 640 the distance is again 160 and the result 51. An
    // extent of 0 or 1 has a half of 0 and must not reach the division.
    const int64_t v = half == 0 || at - half >= 0 ? 0 : (half - at) * range / (half < 0 ? -half : half);
    return int32_t(std::max<int64_t>(std::min(v, range) - r->dead_zone, 0));
}

uint32_t move_to(mouse_ctx* c, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The upper bounds are exclusive: in 640 by 480, (639, 479) is accepted and (640, 0) is
    // refused with 0, leaving the cursor where it is.
    if (x < 0 || x >= w || y < 0 || y >= h)
        return 0;
    c->be->hwnd(c);
    int32_t p[2] = {x, y};
    const uint32_t r = c->be->c2s(c, p);
    c->be->scp(c, p[0], p[1]);
    return r;
}

// The cursor's client position, (-1, -1) where it cannot be had.
void client_pos(mouse_ctx* c, int32_t* p)
{
    p[0] = p[1] = -1;
    c->be->gcp(c, p);
    c->be->s2c(c, p);
}

} // namespace

// Filled by position, so the order must follow mouse_be. Several entries share a signature, and
// swapping s2c with c2s, for instance, would still compile.
const mouse_be s_mouse_be = {0,     mb_gsm,      mb_gaks,     mb_gcp,      mb_s2c,      mb_c2s,      mb_scp,
                             mb_hwnd, mb_w,      mb_h,        mb_reg_init, mb_reg_open, mb_reg_read, mb_reg_close};

// The button words are copies: changes made through the context reach the game only by
// pf_mouse_ctx_store. Window and path start at 0 until hwnd and reg_init set them.
mouse_ctx pf_mouse_ctx(const rt_callbacks* cb, uint32_t scratch)
{
    return {mouse_key_primary, mouse_key_secondary, mouse_key_middle, mouse_swap_unread, &s_mouse_be, cb, scratch, 0,
            0};
}

void pf_mouse_ctx_store(const mouse_ctx* c)
{
    mouse_key_primary = c->primary;
    mouse_key_secondary = c->secondary;
    mouse_key_middle = c->middle;
    mouse_swap_unread = c->unread;
}

uint32_t pf_mouse_init(mouse_ctx* c, mouse_state* r)
{
    *r = {};
    r->x = r->y = -1;
    r->dead_zone = 25;
    r->width = 640;
    r->height = 480;
    r->range = 127;
    c->middle = 4;
    const bool present = c->be->gsm(c, SM_MOUSEPRESENT) != 0;
    r->buttons = present ? c->be->gsm(c, SM_CMOUSEBUTTONS) : 0;
    r->present = present ? 1 : 0;
    // The registry is read only while the flag is set. Later calls keep the primary and secondary
    // keys already in the context, provided the cleared flag was stored back.
    if (c->unread) {
        c->primary = 1;
        c->secondary = 2;
        if (swapped(c)) {
            c->primary = 2;
            c->secondary = 1;
        }
        c->unread = 0;
    }
    return 0;
}

uint32_t pf_mouse_reread_swap(mouse_ctx* c)
{
    if (swapped(c)) {
        c->primary = 2;
        c->secondary = 1;
    }
    return 0;
}

uint32_t pf_mouse_poll(mouse_ctx* c, mouse_state* r)
{
    // Without a mouse the state is left untouched, including the bits and position of an earlier
    // poll.
    if (!r->present)
        return 0;
    r->bits = 0;
    r->primary_down = r->secondary_down = r->middle_down = 0;
    c->be->hwnd(c);
    if (key_down(c, c->primary)) {
        r->bits = 1;
        r->primary_down = 1;
    }
    if (key_down(c, c->secondary)) {
        r->bits |= 2;
        r->secondary_down = 1;
    }
    if (key_down(c, c->middle)) {
        r->bits |= 4;
        r->middle_down = 1;
    }
    int32_t p[2] = {0, 0};
    c->be->gcp(c, p);
    if (c->be->s2c(c, p)) {
        r->x = p[0];
        r->y = p[1];
    } else
        r->x = r->y = -1;
    // Refreshed on each poll because the axis functions and pf_mouse_centered_pos measure from
    // half of these sizes.
    r->width = c->be->w(c);
    r->height = c->be->h(c);
    return 0;
}

uint32_t pf_mouse_cursor_client(mouse_ctx* c, const mouse_state* r, int32_t* point)
{
    if (!r->present)
        return 0;
    c->be->hwnd(c);
    c->be->gcp(c, point);
    return c->be->s2c(c, point);
}

uint32_t pf_mouse_centered_pos(mouse_ctx* c, const mouse_state* r, int32_t* x, int32_t* y)
{
    if (!r->present)
        return 0;
    c->be->hwnd(c);
    int32_t p[2] = {0, 0};
    c->be->gcp(c, p);
    const uint32_t ok = c->be->s2c(c, p);
    // The origin moves to the centre and y turns to point up: in 640 by 480, client (480, 120)
    // becomes (160, 120). When the conversion fails, x and y keep the caller's values.
    if (ok) {
        *x = int32_t(int64_t(p[0]) - r->width / 2);
        *y = int32_t(int64_t(r->height / 2) - p[1]);
    }
    return ok;
}

int32_t pf_mouse_axis_right(const mouse_state* r) { return axis_beyond(r->x, r->width, r); }
int32_t pf_mouse_axis_left(const mouse_state* r) { return axis_before(r->x, r->width, r); }
int32_t pf_mouse_axis_down(const mouse_state* r) { return axis_beyond(r->y, r->height, r); }
int32_t pf_mouse_axis_up(const mouse_state* r) { return axis_before(r->y, r->height, r); }

uint32_t pf_mouse_set_cursor_pt(mouse_ctx* c, const int32_t* point)
{
    return pf_mouse_set_cursor(c, point[0], point[1]);
}

uint32_t pf_mouse_set_cursor(mouse_ctx* c, int32_t x, int32_t y)
{
    const int32_t w = c->be->w(c), h = c->be->h(c);
    return move_to(c, x, y, w, h);
}

// Keeps the cursor's present y. If that lies outside the client area, move_to refuses the whole
// move, even when x itself is in range.
uint32_t pf_mouse_set_cursor_x(mouse_ctx* c, const mouse_state* r, int32_t x)
{
    if (!r->present)
        return 0;
    int32_t p[2];
    c->be->hwnd(c);
    client_pos(c, p);
    return move_to(c, x, p[1], c->be->w(c), c->be->h(c));
}

uint32_t pf_mouse_set_cursor_y(mouse_ctx* c, const mouse_state* r, int32_t y)
{
    if (!r->present)
        return 0;
    int32_t p[2];
    c->be->hwnd(c);
    client_pos(c, p);
    return move_to(c, p[0], y, c->be->w(c), c->be->h(c));
}

// Asks the system afresh instead of using the last poll, and works without a mouse_state. The
// query can use up the pressed-since bit that a later poll would have seen.
uint32_t pf_mouse_primary_down(mouse_ctx* c) { return key_down(c, c->primary) ? 1 : 0; }
uint32_t pf_mouse_secondary_down(mouse_ctx* c) { return key_down(c, c->secondary) ? 1 : 0; }
