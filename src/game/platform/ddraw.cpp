/*
 * Brings up, switches and tears down DirectDraw for the display object, a record whose fields hold
 * the interfaces, mode and window state. ddraw_init reads the registry, creates the interface,
 * settles d3d_flag, then fills and sorts the mode table; set_display_mode looks a mode up there
 * and builds surfaces in a window or through the full-screen route. d3d_flag steers the width
 * limit, the flip chain and device creation, so it has to be settled before those steps run.
 * coop_cache remembers the last cooperative level requested and saves repeated calls. Teardown
 * runs from Direct3D to surfaces to interfaces.
 */
#include "game/platform/ddraw.h"

#include "game/engine/calls.h"
#include "game/engine/win32_records.h"
#include "game/engine/windows.h"
#include "game/platform/display.h"
#include "game/platform/surfaces.h"
#include "host/dx/dx_service.h"
#include "host/runtime/game_functions.h"

namespace {

// Guest code addresses, passed as the callbacks of the mode enumeration and of the sort.
constexpr uint32_t F_ENUM_MODES_CB = 0x4b592c;
constexpr uint32_t F_MODE_COMPARE = 0x4b584c;
// Direct3D methods at their fixed slot addresses; the emulation offers none.
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002;
// STYLE_KEEP is the complement of STYLE_POPUP | STYLE_WINDOW (0x80ca0000), so masking with it
// drops both looks and one of them can then be set afresh.
constexpr uint32_t GWL_STYLE = uint32_t(-16), STYLE_KEEP = 0x7f35ffff, STYLE_WINDOW = 0xca0000,
                   STYLE_POPUP = 0x80000000;
constexpr uint32_t DESKTOP_BITS_INDEX = 12;
// Makes DirectDraw report each refresh rate of a size as a mode of its own, so one size can fill
// several table entries.
constexpr uint32_t ENUM_REFRESH_RATES = 1;
constexpr uint32_t MEASURE_PRESENTS = 50;
// The scratch frame of the set-up: the registry key, the identifier read
// from the registry, its size word, a probed interface and a rectangle.
struct setup_frame : guest::record<setup_frame, 80> {
    using record::record;
    auto key() const { return field<uint32_t, 0>(); }
    auto id() const { return fields<uint8_t, 16, DEVICE_ID_SIZE>(); }
    auto id_size() const { return field<uint32_t, 32>(); }
    auto probe() const { return field<uint32_t, 48>(); }
    auto clip() const { return block<win32::rect, 64>(); }
};

// Skips the call and reports success when the level asked for is the one last recorded. Code that
// sets a level without this helper has to update coop_cache too, or a later call here would be
// skipped wrongly.
uint32_t coop(const rt_callbacks* cb, uint32_t display, uint32_t dd, uint32_t flags)
{
    if (flags == coop_cache.get())
        return 0;
    coop_cache = flags;
    return en_call(cb, gf::IDirectDraw__SetCooperativeLevel, dd, display_object(display).window(), flags);
}

// Releases the interface held in a field of the display, if any, and clears it.
template <class M>
uint32_t release_field(const rt_callbacks* cb, guest::ref<uint32_t> field, M method)
{
    // The field is cleared before the call, so code that runs during the release finds no
    // interface there. The result is what the release method returns, or 0 for an empty field.
    const uint32_t obj = field;
    field = 0;
    return obj ? en_call(cb, method, obj) : 0;
}

uint32_t create(const rt_callbacks* cb, uint32_t display, uint32_t id)
{
    uint32_t r = en_win(cb, "DirectDrawCreate", {id, display_object(display).ddraw().address(), 0});
    if (r != 0)
        return r;
    if (const uint32_t dd2 = display_object(display).ddraw2()) {
        r = coop(cb, display, dd2, COOP_NORMAL);
        if (r != 0)
            return r;
    }
    // The newer interface is written straight into the ddraw2 field. The first one has then served
    // its purpose and is released whether or not the query worked; the query's result is what the
    // caller gets.
    r = en_call(cb, gf::IUnknown__QueryInterface, display_object(display).ddraw(), PF_IID_DIRECTDRAW2, display_object(display).ddraw2().address());
    release_field(cb, display_object(display).ddraw(), gf::IUnknown__Release);
    return r;
}

// The device goes first because it was made from the Direct3D interface, which is released last.
void release_d3d(const rt_callbacks* cb, uint32_t display)
{
    en_call(cb, gf::d3d_release_device, display);
    release_field(cb, display_object(display).extra(), gf::IUnknown__Release);
    release_field(cb, display_object(display).d3d(), gf::d3d_release);
}

// Full screen limits the cursor to 0,0 to width,height; in a window the null rectangle lifts the
// limit. The rectangle sits in the scratch frame because the Win32 calls take a guest address.
void confine_cursor(const rt_callbacks* cb, uint32_t display)
{
    if (display_object(display).full_screen()) {
        const uint32_t clip = setup_frame(cb->frame).clip().address();
        en_win(cb, "SetRect", {clip, 0, 0, display_object(display).width(), display_object(display).height()});
        en_win(cb, "ClipCursor", {clip});
    } else {
        en_win(cb, "ClipCursor", {0});
    }
}

// Swaps the frame style and leaves the other bits alone. For example 0x14cf0000 masked gives
// 0x14050000; with STYLE_POPUP it becomes 0x94050000, with STYLE_WINDOW 0x14cf0000 again.
void set_style(const rt_callbacks* cb, uint32_t window, uint32_t on)
{
    const uint32_t style = (en_win(cb, "GetWindowLongA", {window, GWL_STYLE}) & STYLE_KEEP) | on;
    en_win(cb, "SetWindowLongA", {window, GWL_STYLE, style});
}

} // namespace

// Returns 0 on success or the creation error. It can be called again on a live display: the old
// interfaces are then torn down and everything is rebuilt, unless the early return below applies.
uint32_t ddraw_init(const rt_callbacks* cb, uint32_t d, uint32_t request)
{
    const setup_frame f(cb->frame);
    const uint32_t key = f.key().address(), id = f.id().address();
    // Runs while no interface exists. ClientToScreen converts one point in place, hence two calls,
    // one for the corner at words 0 and 1 and one for words 2 and 3: a 640x480 client area at
    // 100,50 ends as 100,50,740,530.
    if (!display_object(d).ddraw2()) {
        const uint32_t window = en_call(cb, gf::ddraw_get_hwnd, EN_APP);
        display_object(d).window() = window;
        en_win(cb, "GetClientRect", {window, display_object(d).client().address()});
        en_win(cb, "ClientToScreen", {window, display_object(d).client().address()});
        en_win(cb, "ClientToScreen", {window, display_object(d).client()[2].address()});
        const uint32_t dc = en_win(cb, "GetDC", {window});
        display_object(d).desktop_bits() = en_win(cb, "GetDeviceCaps", {dc, DESKTOP_BITS_INDEX});
        en_win(cb, "ReleaseDC", {window, dc});
    }
    en_call(cb, gf::reg_set_path, key, 0);
    // Cleared before the registry is read, so a key that cannot be opened leaves no identifier and
    // no Direct3D request.
    g_fill(id, 0, DEVICE_ID_SIZE);
    g_fill(display_object(d).device_id().address(), 0, DEVICE_ID_SIZE);
    display_object(d).d3d_request() = 0;
    if (en_call(cb, gf::reg_open, key, HKEY_LOCAL_MACHINE, 0) == 0) {
        f.id_size() = DEVICE_ID_SIZE;
        en_call(cb, gf::reg_read_data, key, PF_REG_DEVICE_NAME, id, f.id_size().address());
        en_call(cb, gf::reg_read_int, key, PF_REG_D3D_NAME, display_object(d).d3d_request().address());
        en_call(cb, gf::reg_flush, key);
    }
    // A request for Direct3D that the registry does not back leaves a working set-up untouched.
    if (request == 1 && display_object(d).d3d_request() == 0 && display_object(d).ddraw2())
        return 0;
    // The interface itself is released last, since restoring the cooperative level and the display
    // mode still goes through it.
    if (const uint32_t dd2 = display_object(d).ddraw2()) {
        release_d3d(cb, d);
        coop(cb, d, dd2, COOP_NORMAL);
        en_call(cb, gf::ddraw_release_surfaces, d, 0);
        en_call(cb, gf::IDirectDraw__RestoreDisplayMode, dd2);
        release_field(cb, display_object(d).ddraw2(), gf::IDirectDraw__Release);
    }
    release_field(cb, display_object(d).ddraw(), gf::IUnknown__Release);
    g_move(display_object(d).device_id().address(), PF_DEVICE_ID, DEVICE_ID_SIZE);
    // Direct3D needs both the caller's request and a registry value of exactly 1, and it forces
    // full screen.
    const uint32_t d3d = request == 1 && display_object(d).d3d_request() == 1;
    d3d_flag = d3d;
    if (d3d)
        display_object(d).full_screen() = 1;
    uint32_t r;
    // A zero first byte, as the fill above leaves it, counts as no identifier and selects the
    // default device.
    if (d3d && f.id()[0]) {
        // An identifier this machine does not offer falls back to the default device.
        r = create(cb, d, id);
        if (r != 0)
            r = create(cb, d, 0);
    } else {
        r = create(cb, d, 0);
    }
    // Two errors have a box of their own; the others share box 9, which gets the low 12 bits of
    // the code, so 0x8876023b would be passed as 0x23b (571).
    if (r != 0) {
        if (r == DDERR_NODIRECTDRAWSUPPORT)
            pf_error_box(cb, 19, 0);
        else if (r == DDERR_NODIRECTDRAWHW)
            pf_error_box(cb, 20, 0);
        else
            pf_error_box(cb, 9, r & 0xfff);
        return r;
    }
    const uint32_t dd2 = display_object(d).ddraw2();
    // The registry can ask for Direct3D where the interface is refused: the
    // flag goes before anything depends on it, and the software road stays.
    if (d3d) {
        // The interface is queried just to learn whether it exists and is released at once. A
        // refusal clears d3d_flag but not the local d3d, so the steps below must test the flag.
        const guest::ref<uint32_t> probe = f.probe();
        probe = 0;
        if (en_call(cb, gf::IDirectDraw__QueryInterface, dd2, PF_IID_DIRECT3D2, probe.address()) == 0)
            en_call(cb, gf::IUnknown__Release, probe);
        else
            d3d_flag = 0;
    }
    // The callback appends at the count, so the count is reset before the enumeration. The table's
    // address travels as the context argument and arrives there as `table`.
    const mode_list modes = THE_DISPLAY.modes();
    modes.count() = 0;
    coop(cb, d, dd2, COOP_ENUMERATE);
    en_call(cb, gf::IDirectDraw__EnumDisplayModes, dd2, ENUM_REFRESH_RATES, 0, modes.address(), F_ENUM_MODES_CB);
    coop(cb, d, dd2, COOP_NORMAL);
    // Enumeration order is up to the driver; sorting puts the largest mode last, which
    // pf_display_set_listed_mode relies on. Mode indices refer to this sorted order.
    en_call(cb, gf::crt_qsort, modes.mode(0).address(), modes.count(), listed_mode::size, F_MODE_COMPARE);
    en_call(cb, gf::ddraw_get_caps, d, PF_CAPS_BASE);
    if (d3d_flag.get())
        en_call(cb, gf::d3d_init, d);
    return 0;
}

// Keeps 16-bit modes up to 800 wide with Direct3D and up to 640 without; height is not limited. So
// 800x600x16 is listed with d3d_flag set and dropped without it. Returning 1 keeps the enumeration
// going even when a mode is dropped.
uint32_t ddraw_enum_modes_cb(const rt_callbacks*, uint32_t desc, uint32_t table)
{
    const DDSURFACEDESC offered(desc);
    const uint32_t width = offered.dwWidth(), bits = offered.ddpfPixelFormat().dwRGBBitCount();
    const uint32_t widest = d3d_flag.get() ? 800 : 640;
    const mode_list list(table);
    const uint32_t count = list.count();
    // The table holds 30 modes; more are not listed.
    if (bits == 16 && width <= widest && count < DISPLAY_MODES_MAX) {
        const listed_mode m = list.mode(count);
        m.width() = width;
        m.height() = offered.dwHeight();
        m.bits() = bits;
        m.refresh() = offered.dwRefreshRate();
        list.count() = count + 1;
    }
    return 1;
}

// Orders by bits, then width, then height. The unsigned difference is read as signed by the sort:
// 640 - 800 gives 0xffffff60, which is -160, so 640 comes first. The refresh rate is not compared,
// so modes that differ in it alone have no set order.
uint32_t mode_compare(const rt_callbacks*, uint32_t a, uint32_t b)
{
    const listed_mode x(a), y(b);
    for (const auto& [p, q] : {std::pair{x.bits(), y.bits()}, {x.width(), y.width()}, {x.height(), y.height()}})
        if (const uint32_t diff = p - q)
            return diff;
    return 0;
}

uint32_t read_ddraw_caps(const rt_callbacks* cb, uint32_t d, uint32_t base)
{
    const ddraw_caps_block block(base);
    const DDCAPS driver = block.driver(), emulation = block.emulation();
    // GetCaps requires dwSize to be filled in. The loop variables are views of guest memory, so
    // writing through them reaches the block.
    for (const DDCAPS& caps : {driver, emulation}) {
        g_fill(caps.address(), 0, DDCAPS::size);
        caps.dwSize() = DDCAPS::size;
    }
    const uint32_t r =
        en_call(cb, gf::IDirectDraw__GetCaps, display_object(d).ddraw2(), driver.address(), emulation.address());
    if (r != 0)
        return r;
    // The flags come from the driver's words, not the emulation's, and a failed GetCaps leaves
    // their former values. For example dwCaps 0x201 has bits 0 and 9 set: accelerated_3d and
    // stretch become 1, bank_switched 0.
    const uint32_t caps = driver.dwCaps(), caps2 = driver.dwCaps2();
    block.accelerated_3d() = caps & 1;
    block.bank_switched() = (caps >> 27) & 1;
    block.stretch() = (caps >> 9) & 1;
    block.no_2d_in_3d() = (caps2 >> 1) & 1;
    return 0;
}

uint32_t set_display_mode(const rt_callbacks* cb, uint32_t d, uint32_t width, uint32_t height, uint32_t bits,
                            uint32_t refresh)
{
    en_call(cb, gf::clear_and_present, 0);
    // The device renders into the surfaces, so it is released before them.
    if (d3d_flag.get())
        en_call(cb, gf::d3d_release_device, d);
    en_call(cb, gf::ddraw_release_surfaces, d, 0);
    int32_t index = -1;
    const mode_list modes = THE_DISPLAY.modes();
    const uint32_t count = modes.listed();
    // Takes the first match; a refresh of 0 accepts any rate. With 640x480x16 listed at 60 and 75
    // Hz, asking for 75 finds the second and asking for 0 the first. An unlisted mode is still
    // set, with mode_index at -1.
    for (uint32_t i = 0; i < count && index < 0; i++) {
        const listed_mode m = modes.mode(i);
        if (m.width() == width && m.height() == height && m.bits() == bits && (refresh == 0 || m.refresh() == refresh))
            index = int32_t(i);
    }
    // Stored before the full-screen branch, because enter_fullscreen takes size, depth and rate
    // from the object and not as arguments.
    display_object(d).mode_index() = index;
    display_object(d).bits() = bits;
    display_object(d).width() = width;
    display_object(d).height() = height;
    display_object(d).refresh() = refresh;
    const auto client = display_object(d).client();
    // The corner stays where it is and the far edges follow the new size: 100,50 with 640x480
    // gives 740,530.
    client[2] = client[0] + int32_t(width);
    client[3] = client[1] + int32_t(height);
    const uint32_t window = display_object(d).window();
    uint32_t result;
    if (display_object(d).full_screen() == 0) {
        set_style(cb, window, STYLE_WINDOW);
        const uint32_t dd2 = display_object(d).ddraw2();
        if (dd2 && coop_cache.get() != COOP_NORMAL) {
            coop_cache = COOP_NORMAL;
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
            // ShowCursor counts its calls up and down, so it is called only when the wanted state
            // differs from the recorded one; repeating it would push the counter out of step.
            const uint32_t show = en_call(cb, gf::input_mode_get) == 0;
            if (show != display_object(d).cursor_shown()) {
                display_object(d).cursor_shown() = show;
                en_win(cb, "ShowCursor", {show});
            }
        }
    }
    en_call(cb, gf::ddraw_resize_window, d, display_object(d).client()[0], display_object(d).client()[1], width, height);
    en_call(cb, gf::display_pixel_format);
    en_call(cb, gf::clear_and_present, 0);
    if (result == 0) {
        en_call(cb, gf::view_resize_all, width, height);
        en_call(cb, gf::view_border_call, 0, 0);
    }
    // A Direct3D failure is returned at once and skips the cursor and refresh steps; otherwise the
    // caller gets the result of making the surfaces.
    uint32_t r = 0;
    if (d3d_flag.get()) {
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

// Surfaces are released first, then the window becomes a popup, then the exclusive level is taken,
// and after that the mode is switched and new surfaces are made. SetDisplayMode depends on the
// cooperative level being set beforehand.
uint32_t enter_fullscreen(const rt_callbacks* cb, uint32_t d)
{
    display_object(d).full_screen() = 1;
    en_call(cb, gf::ddraw_release_surfaces, d, 0);
    const uint32_t window = display_object(d).window(), dd2 = display_object(d).ddraw2();
    set_style(cb, window, STYLE_POPUP);
    if (dd2 && coop_cache.get() != COOP_FULL_SCREEN) {
        coop_cache = COOP_FULL_SCREEN;
        const uint32_t r = en_call(cb, gf::IDirectDraw__SetCooperativeLevel, dd2, window, COOP_FULL_SCREEN);
        // DDERR_HWNDALREADYSET says the window was already set for this interface, which is no
        // obstacle here.
        if (r != 0 && r != DDERR_HWNDALREADYSET) {
            pf_error_quit(cb, 14, r & 0xfff);
            return 0;
        }
    }
    if (dd2)
        en_call(cb, gf::IDirectDraw__RestoreDisplayMode, dd2);
    const uint32_t width = display_object(d).width(), height = display_object(d).height(), bits = display_object(d).bits();
    if (en_call(cb, gf::IDirectDraw__SetDisplayMode, dd2, width, height, bits, display_object(d).refresh(), 0) != 0) {
        // The box's text shows width and height; bits rides along unread.
        en_call(cb, gf::error_box, 10, width, height, bits);
        pf_quit(cb);
        return 0;
    }
    // Direct3D gets a flip chain regardless of flip_enable; the software renderer gets one only if
    // that field is set.
    const bool flip = d3d_flag.get() || display_object(d).flip_enable();
    const uint32_t result =
        (flip ? en_call(cb, gf::ddraw_create_flip_chain, d) : en_call(cb, gf::ddraw_create_window_surfaces, d));
    en_call(cb, gf::ddraw_attach_clipper, d);
    return result;
}

// Overwrites the refresh field, so the rate requested at the mode set is replaced by the one
// found. Without an interface it returns PF_E_FAIL, which is not a rate, and leaves the field
// alone.
uint32_t measure_refresh_rate(const rt_callbacks* cb, uint32_t d)
{
    const uint32_t dd2 = display_object(d).ddraw2();
    if (!dd2)
        return PF_E_FAIL;
    display_object(d).refresh() = 0;
    if (en_call(cb, gf::IDirectDraw__GetMonitorFrequency, dd2, display_object(d).refresh().address()) != 0) {
        if (display_object(d).full_screen() == 1) {
            // One present runs before the clock starts, so start-up work stays out of the measured
            // span. If 50 presents take 833350 microseconds, each takes 16667 and the integer
            // division gives 59 Hz. The unsigned difference survives one wrap of the clock.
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
            display_object(d).refresh() = per_present ? 1000000u / per_present : 0;
        } else {
            display_object(d).refresh() = 0;
        }
    }
    return display_object(d).refresh();
}

// With `all` at 0 the DirectDraw interface stays, ready for another mode set; otherwise the
// interfaces go too. The result is that of the last step performed.
uint32_t ddraw_release(const rt_callbacks* cb, uint32_t d, uint32_t all)
{
    const uint32_t dd2 = display_object(d).ddraw2();
    if (dd2)
        release_d3d(cb, d);
    if (dd2 && coop_cache.get() != COOP_NORMAL) {
        coop_cache = COOP_NORMAL;
        en_call(cb, gf::IDirectDraw__SetCooperativeLevel, dd2, display_object(d).window(), COOP_NORMAL);
    }
    uint32_t r = en_call(cb, gf::ddraw_release_surfaces, d, 0);
    if (dd2)
        r = en_call(cb, gf::IDirectDraw__RestoreDisplayMode, dd2);
    if (!all)
        return r;
    // Tested before the call because release_field returns 0 for an empty field, which would
    // replace the earlier result.
    if (display_object(d).ddraw2())
        r = release_field(cb, display_object(d).ddraw2(), gf::IDirectDraw__Release);
    if (display_object(d).ddraw())
        r = release_field(cb, display_object(d).ddraw(), gf::IUnknown__Release);
    return r;
}

uint32_t ddraw_restore_and_clip(const rt_callbacks* cb, uint32_t d, uint32_t, uint32_t, uint32_t pass)
{
    if (!display_object(d).primary())
        return 0;
    // The restore runs without the texture reload; the mode set reloads.
    const uint32_t d3d = d3d_flag.get();
    // pf_display_restore would reload textures while the flag is set. It is put back straight
    // after, whatever the restore returned.
    d3d_flag = 0;
    uint32_t r = en_call(cb, gf::display_restore, d);
    d3d_flag = d3d;
    if (d3d) {
        const mode_list modes = THE_DISPLAY.modes();
        const int32_t index = display_object(d).mode_index();
        // The index is -1 when the last mode set matched no table entry; there is then nothing to
        // set again and the result is PF_E_FAIL. In the Direct3D case the restore's own result is
        // dropped.
        if (index >= 0 && uint32_t(index) < modes.listed()) {
            const listed_mode m = modes.mode(uint32_t(index));
            en_call(cb, gf::ddraw_set_mode, d, m.width(), m.height(), m.bits(), m.refresh());
            r = pass;
        } else {
            r = PF_E_FAIL;
        }
    }
    confine_cursor(cb, d);
    return r;
}

uint32_t ddraw_get_refresh_rate(const rt_callbacks*, uint32_t d) { return display_object(d).refresh(); }
uint32_t d3d_is_active(const rt_callbacks*) { return d3d_flag.get(); }

uint32_t release_d3d_device(const rt_callbacks* cb, uint32_t d)
{
    release_field(cb, display_object(d).background_material(), gf::mat_release);
    release_field(cb, display_object(d).white_material(), gf::mat_release);
    // The viewport is detached while both it and the device still exist; the device itself is
    // released at the end. Cleared fields make a second call skip these releases.
    if (const uint32_t viewport = display_object(d).viewport()) {
        if (const uint32_t device = display_object(d).device())
            en_call(cb, gf::device_delete_viewport, device, viewport);
        release_field(cb, display_object(d).viewport(), gf::vp_release);
    }
    en_call(cb, gf::files_close_all);
    release_field(cb, display_object(d).device(), gf::dev_release);
    return 0;
}
