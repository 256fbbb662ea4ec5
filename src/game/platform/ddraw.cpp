#include "game/platform/ddraw.h"

#include "game/engine/calls.h"
#include "game/engine/windows.h"
#include "game/platform/display.h"
#include "game/platform/surfaces.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t F_ENUM_MODES_CB = 0x4b592c;
constexpr uint32_t F_MODE_COMPARE = 0x4b584c;
// Direct3D methods at their fixed slot addresses; the emulation offers none.
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002;
constexpr uint32_t GWL_STYLE = uint32_t(-16), STYLE_KEEP = 0x7f35ffff, STYLE_WINDOW = 0xca0000,
                   STYLE_POPUP = 0x80000000;
constexpr uint32_t DESKTOP_BITS_INDEX = 12;
constexpr uint32_t ENUM_REFRESH_RATES = 1;
constexpr uint32_t SD_HEIGHT_AT = 8, SD_WIDTH_AT = 12, SD_REFRESH_AT = 24, SD_BITS_AT = 84;
constexpr uint32_t CAPS_WORD = 4, CAPS2_WORD = 8;
constexpr uint32_t MEASURE_PRESENTS = 50;
// The scratch frame of the set-up: the registry key, the identifier read
// from the registry, its size word, a probed interface and a rectangle.
constexpr uint32_t S_KEY = 0, S_ID = 16, S_ID_SIZE = 32, S_PROBE = 48, S_RECT = 64;

uint32_t rd(uint32_t display, uint32_t field) { return g_rd32(display + field); }

uint32_t coop(const rt_callbacks* cb, uint32_t display, uint32_t dd, uint32_t flags)
{
    if (flags == g_rd32(PF_COOP_CACHE))
        return 0;
    g_wr32(PF_COOP_CACHE, flags);
    return en_call(cb, gf::IDirectDraw__SetCooperativeLevel, dd, rd(display, DSP_WINDOW), flags);
}

// Releases the interface held in a field of the display, if any, and clears it.
template <class M>
uint32_t release_field(const rt_callbacks* cb, uint32_t display, uint32_t field, M method)
{
    const uint32_t obj = rd(display, field);
    g_wr32(display + field, 0);
    return obj ? en_call(cb, method, obj) : 0;
}

uint32_t create(const rt_callbacks* cb, uint32_t display, uint32_t id)
{
    uint32_t r = en_win(cb, "DirectDrawCreate", {id, display + DSP_DDRAW, 0});
    if (r != 0)
        return r;
    if (const uint32_t dd2 = rd(display, DSP_DDRAW2)) {
        r = coop(cb, display, dd2, COOP_NORMAL);
        if (r != 0)
            return r;
    }
    r = en_call(cb, gf::IUnknown__QueryInterface, rd(display, DSP_DDRAW), PF_IID_DIRECTDRAW2, display + DSP_DDRAW2);
    release_field(cb, display, DSP_DDRAW, gf::IUnknown__Release);
    return r;
}

void release_d3d(const rt_callbacks* cb, uint32_t display)
{
    en_call(cb, gf::d3d_release_device, display);
    release_field(cb, display, DSP_EXTRA, gf::IUnknown__Release);
    release_field(cb, display, DSP_D3D, gf::d3d_release);
}

void confine_cursor(const rt_callbacks* cb, uint32_t display)
{
    if (rd(display, DSP_FULL_SCREEN)) {
        const uint32_t rect = cb->frame + S_RECT;
        en_win(cb, "SetRect", {rect, 0, 0, rd(display, DSP_WIDTH), rd(display, DSP_HEIGHT)});
        en_win(cb, "ClipCursor", {rect});
    } else {
        en_win(cb, "ClipCursor", {0});
    }
}

void set_style(const rt_callbacks* cb, uint32_t window, uint32_t on)
{
    const uint32_t style = (en_win(cb, "GetWindowLongA", {window, GWL_STYLE}) & STYLE_KEEP) | on;
    en_win(cb, "SetWindowLongA", {window, GWL_STYLE, style});
}

} // namespace

uint32_t ddraw_init(const rt_callbacks* cb, uint32_t d, uint32_t request)
{
    const uint32_t f = cb->frame, key = f + S_KEY, id = f + S_ID;
    if (!rd(d, DSP_DDRAW2)) {
        const uint32_t window = en_call(cb, gf::ddraw_get_hwnd, EN_APP);
        g_wr32(d + DSP_WINDOW, window);
        en_win(cb, "GetClientRect", {window, d + DSP_CLIENT});
        en_win(cb, "ClientToScreen", {window, d + DSP_CLIENT});
        en_win(cb, "ClientToScreen", {window, d + DSP_CLIENT + 8});
        const uint32_t dc = en_win(cb, "GetDC", {window});
        g_wr32(d + DSP_DESKTOP_BITS, en_win(cb, "GetDeviceCaps", {dc, DESKTOP_BITS_INDEX}));
        en_win(cb, "ReleaseDC", {window, dc});
    }
    en_call(cb, gf::reg_set_path, key, 0);
    g_fill(id, 0, DSP_DEVICE_ID_SIZE);
    g_fill(d + DSP_DEVICE_ID, 0, DSP_DEVICE_ID_SIZE);
    g_wr32(d + DSP_D3D_REQUEST, 0);
    if (en_call(cb, gf::reg_open, key, HKEY_LOCAL_MACHINE, 0) == 0) {
        g_wr32(f + S_ID_SIZE, DSP_DEVICE_ID_SIZE);
        en_call(cb, gf::reg_read_data, key, PF_REG_DEVICE_NAME, id, f + S_ID_SIZE);
        en_call(cb, gf::reg_read_int, key, PF_REG_D3D_NAME, d + DSP_D3D_REQUEST);
        en_call(cb, gf::reg_flush, key);
    }
    if (request == 1 && rd(d, DSP_D3D_REQUEST) == 0 && rd(d, DSP_DDRAW2))
        return 0;
    if (const uint32_t dd2 = rd(d, DSP_DDRAW2)) {
        release_d3d(cb, d);
        coop(cb, d, dd2, COOP_NORMAL);
        en_call(cb, gf::ddraw_release_surfaces, d, 0);
        en_call(cb, gf::IDirectDraw__RestoreDisplayMode, dd2);
        release_field(cb, d, DSP_DDRAW2, gf::IDirectDraw__Release);
    }
    release_field(cb, d, DSP_DDRAW, gf::IUnknown__Release);
    g_move(d + DSP_DEVICE_ID, PF_DEVICE_ID, DSP_DEVICE_ID_SIZE);
    const uint32_t d3d = request == 1 && rd(d, DSP_D3D_REQUEST) == 1;
    g_wr32(D3D_FLAG, d3d);
    if (d3d)
        g_wr32(d + DSP_FULL_SCREEN, 1);
    uint32_t r;
    if (d3d && g_rd8(id)) {
        // An identifier this machine does not offer falls back to the default device.
        r = create(cb, d, id);
        if (r != 0)
            r = create(cb, d, 0);
    } else {
        r = create(cb, d, 0);
    }
    if (r != 0) {
        if (r == DDERR_NODIRECTDRAWSUPPORT)
            pf_error_box(cb, 19, 0);
        else if (r == DDERR_NODIRECTDRAWHW)
            pf_error_box(cb, 20, 0);
        else
            pf_error_box(cb, 9, r & 0xfff);
        return r;
    }
    const uint32_t dd2 = rd(d, DSP_DDRAW2);
    // The registry can ask for Direct3D where the interface is refused: the
    // flag goes before anything depends on it, and the software road stays.
    if (d3d) {
        const uint32_t probe = f + S_PROBE;
        g_wr32(probe, 0);
        if (en_call(cb, gf::IDirectDraw__QueryInterface, dd2, PF_IID_DIRECT3D2, probe) == 0)
            en_call(cb, gf::IUnknown__Release, g_rd32(probe));
        else
            g_wr32(D3D_FLAG, 0);
    }
    g_wr32(PF_MODE_COUNT, 0);
    coop(cb, d, dd2, COOP_ENUMERATE);
    en_call(cb, gf::IDirectDraw__EnumDisplayModes, dd2, ENUM_REFRESH_RATES, 0, PF_MODE_COUNT, F_ENUM_MODES_CB);
    coop(cb, d, dd2, COOP_NORMAL);
    en_call(cb, gf::crt_qsort, PF_MODE_TABLE, g_rd32(PF_MODE_COUNT), PF_MODE_SIZE, F_MODE_COMPARE);
    en_call(cb, gf::ddraw_get_caps, d, PF_CAPS_BASE);
    if (g_rd32(D3D_FLAG))
        en_call(cb, gf::d3d_init, d);
    return 0;
}

uint32_t ddraw_enum_modes_cb(const rt_callbacks*, uint32_t desc, uint32_t table)
{
    const uint32_t width = g_rd32(desc + SD_WIDTH_AT), bits = g_rd32(desc + SD_BITS_AT);
    const uint32_t widest = g_rd32(D3D_FLAG) ? 800 : 640;
    const uint32_t count = g_rd32(table);
    // The table holds 30 modes; more are not listed.
    if (bits == 16 && width <= widest && count < PF_MODE_MAX) {
        const uint32_t e = table + 4 + PF_MODE_SIZE * count;
        g_wr32(e + MODE_WIDTH, width);
        g_wr32(e + MODE_HEIGHT, g_rd32(desc + SD_HEIGHT_AT));
        g_wr32(e + MODE_BITS, bits);
        g_wr32(e + MODE_REFRESH, g_rd32(desc + SD_REFRESH_AT));
        g_wr32(table, count + 1);
    }
    return 1;
}

uint32_t mode_compare(const rt_callbacks*, uint32_t a, uint32_t b)
{
    for (uint32_t field : {MODE_BITS, MODE_WIDTH, MODE_HEIGHT})
        if (const uint32_t diff = g_rd32(a + field) - g_rd32(b + field))
            return diff;
    return 0;
}

uint32_t read_ddraw_caps(const rt_callbacks* cb, uint32_t d, uint32_t base)
{
    const uint32_t driver = base + CAPS_DRIVER_AT, emulation = base + CAPS_EMULATION_AT;
    for (uint32_t caps : {driver, emulation}) {
        g_fill(caps, 0, DDCAPS_SIZE);
        g_wr32(caps, DDCAPS_SIZE);
    }
    const uint32_t r = en_call(cb, gf::IDirectDraw__GetCaps, rd(d, DSP_DDRAW2), driver, emulation);
    if (r != 0)
        return r;
    const uint32_t caps = g_rd32(driver + CAPS_WORD), caps2 = g_rd32(driver + CAPS2_WORD);
    const uint32_t flags = base + CAPS_FLAGS_AT;
    g_wr32(flags, caps & 1);                // 3D acceleration
    g_wr32(flags + 4, (caps >> 27) & 1);    // bank-switched display memory
    g_wr32(flags + 8, (caps >> 9) & 1);     // stretching blits
    g_wr32(flags + 12, (caps2 >> 1) & 1);   // no 2D operations during a 3D scene
    return 0;
}

uint32_t set_display_mode(const rt_callbacks* cb, uint32_t d, uint32_t width, uint32_t height, uint32_t bits,
                            uint32_t refresh)
{
    en_call(cb, gf::clear_and_present, 0);
    if (g_rd32(D3D_FLAG))
        en_call(cb, gf::d3d_release_device, d);
    en_call(cb, gf::ddraw_release_surfaces, d, 0);
    int32_t index = -1;
    const uint32_t count = g_rd32(PF_MODE_COUNT) < PF_MODE_MAX ? g_rd32(PF_MODE_COUNT) : PF_MODE_MAX;
    for (uint32_t i = 0; i < count && index < 0; i++) {
        const uint32_t e = PF_MODE_TABLE + PF_MODE_SIZE * i;
        if (g_rd32(e + MODE_WIDTH) == width && g_rd32(e + MODE_HEIGHT) == height && g_rd32(e + MODE_BITS) == bits &&
            (refresh == 0 || g_rd32(e + MODE_REFRESH) == refresh))
            index = int32_t(i);
    }
    g_wr32(d + DSP_MODE_INDEX, uint32_t(index));
    g_wr32(d + DSP_BITS, bits);
    g_wr32(d + DSP_WIDTH, width);
    g_wr32(d + DSP_HEIGHT, height);
    g_wr32(d + DSP_REFRESH, refresh);
    g_wr32(d + DSP_CLIENT + 8, rd(d, DSP_CLIENT) + width);
    g_wr32(d + DSP_CLIENT + 12, rd(d, DSP_CLIENT + 4) + height);
    const uint32_t window = rd(d, DSP_WINDOW);
    uint32_t result;
    if (rd(d, DSP_FULL_SCREEN) == 0) {
        set_style(cb, window, STYLE_WINDOW);
        const uint32_t dd2 = rd(d, DSP_DDRAW2);
        if (dd2 && g_rd32(PF_COOP_CACHE) != COOP_NORMAL) {
            g_wr32(PF_COOP_CACHE, COOP_NORMAL);
            const uint32_t r = en_call(cb, gf::IDirectDraw__SetCooperativeLevel, dd2, window, COOP_NORMAL);
            if (r != 0) {
                pf_error_quit(cb, 14, r & 0xfff);
                return 0;
            }
        }
        en_call(cb, gf::ddraw_release_surfaces, d, 0);
        if (dd2)
            en_call(cb, gf::IDirectDraw__RestoreDisplayMode, dd2);
        result = en_call(cb, gf::ddraw_create_window_surfaces, d);
        en_call(cb, gf::ddraw_attach_clipper, d);
    } else {
        result = en_call(cb, gf::ddraw_enter_fullscreen, d);
        if (result == 0) {
            const uint32_t show = en_call(cb, gf::input_mode_get) == 0;
            if (show != rd(d, DSP_CURSOR_SHOWN)) {
                g_wr32(d + DSP_CURSOR_SHOWN, show);
                en_win(cb, "ShowCursor", {show});
            }
        }
    }
    en_call(cb, gf::ddraw_resize_window, d, rd(d, DSP_CLIENT), rd(d, DSP_CLIENT + 4), width, height);
    en_call(cb, gf::display_pixel_format);
    en_call(cb, gf::clear_and_present, 0);
    if (result == 0) {
        en_call(cb, gf::view_resize_all, width, height);
        en_call(cb, gf::view_border_call, 0, 0);
    }
    uint32_t r = 0;
    if (g_rd32(D3D_FLAG)) {
        r = en_call(cb, gf::d3d_device_create, d);
        if (r == 0)
            r = en_call(cb, gf::textures_load);
    }
    if (r != 0)
        return r;
    confine_cursor(cb, d);
    en_call(cb, gf::ddraw_measure_refresh, d);
    return result;
}

uint32_t enter_fullscreen(const rt_callbacks* cb, uint32_t d)
{
    g_wr32(d + DSP_FULL_SCREEN, 1);
    en_call(cb, gf::ddraw_release_surfaces, d, 0);
    const uint32_t window = rd(d, DSP_WINDOW), dd2 = rd(d, DSP_DDRAW2);
    set_style(cb, window, STYLE_POPUP);
    if (dd2 && g_rd32(PF_COOP_CACHE) != COOP_FULL_SCREEN) {
        g_wr32(PF_COOP_CACHE, COOP_FULL_SCREEN);
        const uint32_t r = en_call(cb, gf::IDirectDraw__SetCooperativeLevel, dd2, window, COOP_FULL_SCREEN);
        if (r != 0 && r != DDERR_HWNDALREADYSET) {
            pf_error_quit(cb, 14, r & 0xfff);
            return 0;
        }
    }
    if (dd2)
        en_call(cb, gf::IDirectDraw__RestoreDisplayMode, dd2);
    const uint32_t width = rd(d, DSP_WIDTH), height = rd(d, DSP_HEIGHT), bits = rd(d, DSP_BITS);
    if (en_call(cb, gf::IDirectDraw__SetDisplayMode, dd2, width, height, bits, rd(d, DSP_REFRESH), 0) != 0) {
        // The box's text shows width and height; bits rides along unread.
        en_call(cb, gf::error_box, 10, width, height, bits);
        pf_quit(cb);
        return 0;
    }
    const bool flip = g_rd32(D3D_FLAG) || rd(d, DSP_FLIP_ENABLE);
    const uint32_t result =
        (flip ? en_call(cb, gf::ddraw_create_flip_chain, d) : en_call(cb, gf::ddraw_create_window_surfaces, d));
    en_call(cb, gf::ddraw_attach_clipper, d);
    return result;
}

uint32_t measure_refresh_rate(const rt_callbacks* cb, uint32_t d)
{
    const uint32_t dd2 = rd(d, DSP_DDRAW2);
    if (!dd2)
        return PF_E_FAIL;
    g_wr32(d + DSP_REFRESH, 0);
    if (en_call(cb, gf::IDirectDraw__GetMonitorFrequency, dd2, d + DSP_REFRESH) != 0) {
        if (rd(d, DSP_FULL_SCREEN) == 1) {
            en_call(cb, gf::clear_and_present, 0);
            en_call(cb, gf::present_frame);
            const uint32_t t0 = en_call(cb, gf::clock_us);
            uint32_t t1 = t0;
            for (uint32_t i = 0; i < MEASURE_PRESENTS; i++) {
                en_call(cb, gf::present_frame);
                t1 = en_call(cb, gf::clock_us);
            }
            // Presents faster than a microsecond each measure nothing: 0 Hz.
            const uint32_t per_present = (t1 - t0) / MEASURE_PRESENTS;
            g_wr32(d + DSP_REFRESH, per_present ? 1000000u / per_present : 0);
        } else {
            g_wr32(d + DSP_REFRESH, 0);
        }
    }
    return rd(d, DSP_REFRESH);
}

uint32_t ddraw_release(const rt_callbacks* cb, uint32_t d, uint32_t all)
{
    const uint32_t dd2 = rd(d, DSP_DDRAW2);
    if (dd2)
        release_d3d(cb, d);
    if (dd2 && g_rd32(PF_COOP_CACHE) != COOP_NORMAL) {
        g_wr32(PF_COOP_CACHE, COOP_NORMAL);
        en_call(cb, gf::IDirectDraw__SetCooperativeLevel, dd2, rd(d, DSP_WINDOW), COOP_NORMAL);
    }
    uint32_t r = en_call(cb, gf::ddraw_release_surfaces, d, 0);
    if (dd2)
        r = en_call(cb, gf::IDirectDraw__RestoreDisplayMode, dd2);
    if (!all)
        return r;
    if (rd(d, DSP_DDRAW2))
        r = release_field(cb, d, DSP_DDRAW2, gf::IDirectDraw__Release);
    if (rd(d, DSP_DDRAW))
        r = release_field(cb, d, DSP_DDRAW, gf::IUnknown__Release);
    return r;
}

uint32_t ddraw_restore_and_clip(const rt_callbacks* cb, uint32_t d, uint32_t, uint32_t, uint32_t pass)
{
    if (!rd(d, DSP_PRIMARY))
        return 0;
    // The restore runs without the texture reload; the mode set reloads.
    const uint32_t d3d = g_rd32(D3D_FLAG);
    g_wr32(D3D_FLAG, 0);
    uint32_t r = en_call(cb, gf::display_restore, d);
    g_wr32(D3D_FLAG, d3d);
    if (d3d) {
        const uint32_t count = g_rd32(PF_MODE_COUNT) < PF_MODE_MAX ? g_rd32(PF_MODE_COUNT) : PF_MODE_MAX;
        const int32_t index = int32_t(rd(d, DSP_MODE_INDEX));
        if (index >= 0 && uint32_t(index) < count) {
            const uint32_t e = PF_MODE_TABLE + PF_MODE_SIZE * uint32_t(index);
            en_call(cb, gf::ddraw_set_mode, d, g_rd32(e + MODE_WIDTH), g_rd32(e + MODE_HEIGHT), g_rd32(e + MODE_BITS),
                                     g_rd32(e + MODE_REFRESH));
            r = pass;
        } else {
            r = PF_E_FAIL;
        }
    }
    confine_cursor(cb, d);
    return r;
}

uint32_t ddraw_get_refresh_rate(const rt_callbacks*, uint32_t d) { return rd(d, DSP_REFRESH); }
uint32_t d3d_is_active(const rt_callbacks*) { return g_rd32(D3D_FLAG); }

uint32_t release_d3d_device(const rt_callbacks* cb, uint32_t d)
{
    release_field(cb, d, DSP_BG_MATERIAL, gf::mat_release);
    release_field(cb, d, DSP_WHITE_MATERIAL, gf::mat_release);
    if (const uint32_t viewport = rd(d, DSP_VIEWPORT)) {
        if (const uint32_t device = rd(d, DSP_DEVICE))
            en_call(cb, gf::device_delete_viewport, device, viewport);
        release_field(cb, d, DSP_VIEWPORT, gf::vp_release);
    }
    en_call(cb, gf::files_close_all);
    release_field(cb, d, DSP_DEVICE, gf::dev_release);
    return 0;
}
