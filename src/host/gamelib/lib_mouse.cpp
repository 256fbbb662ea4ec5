/*
 * Opens, polls and closes a mouse through DirectInput interfaces that live in guest memory, and
 * releases the interfaces of a Direct3D holder. The routines take the guest address of their
 * object as first argument and keep their state in its fields, none on the host. A mouse is
 * constructed, opened and then polled; the accessors return what the last successful poll stored,
 * and until an open succeeds both poll and accessors return early. Interface calls go through the
 * method table that the guest object points to.
 */
#include "host/gamelib/lib_mouse.h"

#include "host/runtime/bind.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

#include <initializer_list>

namespace {

constexpr uint32_t DI_VERSION = 0x500;
constexpr uint32_t DIERR_INPUTLOST = 0x8007001e;
// DISCL_NONEXCLUSIVE (2) plus DISCL_FOREGROUND (4): the device is lost when the window leaves the
// foreground, and l_mouse_poll then acquires it again.
constexpr uint32_t COOP_NONEXCLUSIVE_FOREGROUND = 6;
// DirectInput names its predefined properties by small numbers passed in place of a GUID's
// address.
constexpr uint32_t PROP_AXISMODE = 2;
constexpr uint32_t AXISMODE_REL = 1;

// The open's frame: a DIPROPDWORD {size, header size, object, how, data},
// then the device's GUID.
constexpr uint32_t OPEN_FRAME = 48;
constexpr uint32_t PD_SIZE = 0, PD_HEADER_SIZE = 4, PD_OBJECT = 8, PD_HOW = 12, PD_DATA = 16, PD_BYTES = 20;
constexpr uint32_t PD_HEADER_BYTES = 16, DIPH_DEVICE = 0;
constexpr uint32_t F_GUID = 20, GUID_BYTES = 16;
// DIMOUSESTATE: the x, y and z movement, then four button bytes.
constexpr uint32_t MS_MOVES = 0, MS_MOVES_BYTES = 12, MS_BUTTONS = 12, MS_BUTTONS_BYTES = 4, MS_BYTES = 16;

// Method offsets in the DirectInput and Direct3D tables.
enum : uint32_t {
    // Byte offsets into tables of 4-byte entries, so 12 is the fourth method; which one that is
    // depends on the interface.
    QI = 0, RELEASE = 8, DI_CREATE_DEVICE = 12, DID_GET_CAPS = 12, DID_SET_PROPERTY = 24, DID_ACQUIRE = 28,
    DID_UNACQUIRE = 32, DID_GET_STATE = 36, DID_SET_FORMAT = 44, DID_SET_COOP = 52,
};

// A method of a guest COM interface, found in its own method table.
uint32_t method(uint32_t iface, uint32_t offset, std::initializer_list<uint32_t> args = {})
{
    // The interface goes first as the method's own object, which leaves room for at most seven
    // arguments.
    uint32_t words[8] = {iface};
    int n = 1;
    for (uint32_t a : args)
        words[n++] = a;
    return uint32_t(rt_call(g_rd32(g_rd32(iface) + offset), words, n));
}

void report(uint32_t code)
{
    game_call(gf::dinput_report_error, code);
}

// A width_mask of 0x80 reads one byte and keeps its top bit, so a pressed button gives 128, not 1;
// other masks read a whole word.
uint32_t accessor(const uint32_t* w, int n, uint32_t offset, uint32_t width_mask)
{
    uint32_t m = rt_arg(w, n, 0);
    if (g_rd32(m + MOUSE_OPEN) == 0)
        return 0;
    return width_mask == 0x80 ? g_rd8(m + offset) & 0x80u : g_rd32(m + offset);
}

// Tears down the holder's interfaces; the two game routines differ only in
// their result.
void d3d_teardown(uint32_t d)
{
    if (uint32_t a = g_rd32(d + D3D_HOLDER_A)) {
        uint32_t frame = rt_frame_push(16);
        // The query's result code is not looked at: the slot starts at 0, so a query that stores
        // nothing skips the calls on other.
        g_wr32(frame, 0);
        // A holder without its second interface would call through a null
        // table: skip that call instead.
        if (uint32_t b = g_rd32(d + D3D_HOLDER_B))
            method(b, 108, {});
        method(a, QI, {D3D_IID_AT, frame});
        // QueryInterface adds a reference for its caller, so this pointer needs a release of its
        // own.
        if (uint32_t other = g_rd32(frame)) {
            method(other, 28);
            method(other, RELEASE);
        }
        method(a, RELEASE);
        g_wr32(d + D3D_HOLDER_A, 0);
        rt_frame_pop(16);
    }
    // As with the first interface, each field is cleared after its release, so a second teardown
    // finds nothing left.
    for (uint32_t at : {D3D_HOLDER_B, D3D_HOLDER_C})
        if (uint32_t i = g_rd32(d + at)) {
            method(i, RELEASE);
            g_wr32(d + at, 0);
        }
    g_wr32(d + D3D_HOLDER_WORD, 0);
}

} // namespace

// Clears the fields without releasing anything, so it must not run on an object that still holds
// interfaces.
uint64_t l_mouse_ctor(const uint32_t* w, int n)
{
    uint32_t m = rt_arg(w, n, 0);
    for (uint32_t at : {MOUSE_DI, MOUSE_DEVICE, MOUSE_ACQUIRED, MOUSE_OPEN, MOUSE_640, MOUSE_X, MOUSE_Y, MOUSE_Z,
                        MOUSE_660, MOUSE_STATE_BUTTONS})
        g_wr32(m + at, 0);
    return m;
}

// Unacquires the device before releasing it, and releases it before the DirectInput object that
// made it. Pointers are cleared once released, so a second close in a row makes no calls.
uint64_t l_mouse_close(const uint32_t* w, int n)
{
    uint32_t m = rt_arg(w, n, 0);
    if (g_rd32(m + MOUSE_ACQUIRED)) {
        g_wr32(m + MOUSE_ACQUIRED, 0);
        if (uint32_t dev = g_rd32(m + MOUSE_DEVICE))
            method(dev, DID_UNACQUIRE);
    }
    if (uint32_t dev = g_rd32(m + MOUSE_DEVICE)) {
        method(dev, RELEASE);
        g_wr32(m + MOUSE_DEVICE, 0);
    }
    if (uint32_t di = g_rd32(m + MOUSE_DI)) {
        method(di, RELEASE);
        g_wr32(m + MOUSE_DI, 0);
    }
    return m;
}

uint64_t l_mouse_open(const uint32_t* w, int n)
{
    uint32_t m = rt_arg(w, n, 0);
    uint32_t f = rt_frame_push(OPEN_FRAME);
    g_move(f + F_GUID, MOUSE_GUID_AT, GUID_BYTES);
    uint32_t instance = game_call(gf::app_instance);
    uint32_t window = game_call(gf::main_window_get);
    // An earlier device is closed first, because the calls below overwrite both interface
    // pointers.
    const uint32_t self[1] = {m};
    l_mouse_close(self, 1);
    uint32_t r = game_call_at(rt_import_slot("DINPUT.dll!DirectInputCreateA"), {instance, DI_VERSION, m + MOUSE_DI, 0});
    if (r != 0) {
        report(r);
        rt_frame_pop(OPEN_FRAME);
        return 0;
    }
    uint32_t di = g_rd32(m + MOUSE_DI);
    r = method(di, DI_CREATE_DEVICE, {f + F_GUID, m + MOUSE_DEVICE, 0});
    if (r != 0) {
        report(r);
        method(di, RELEASE);
        rt_frame_pop(OPEN_FRAME);
        return 0;
    }
    g_wr32(f + PD_SIZE, PD_BYTES);
    g_wr32(f + PD_HEADER_SIZE, PD_HEADER_BYTES);
    g_wr32(f + PD_OBJECT, 0);
    g_wr32(f + PD_HOW, DIPH_DEVICE);
    g_wr32(f + PD_DATA, AXISMODE_REL);
    uint32_t dev = g_rd32(m + MOUSE_DEVICE);
    // DirectInput needs the format, cooperative level and axis mode set before the acquire. A step
    // runs only while r is 0, so r keeps the first failure.
    r = method(dev, DID_SET_FORMAT, {MOUSE_FORMAT_AT});
    if (r == 0)
        r = method(dev, DID_SET_COOP, {window, COOP_NONEXCLUSIVE_FOREGROUND});
    if (r == 0)
        r = method(dev, DID_SET_PROPERTY, {PROP_AXISMODE, f});
    if (r == 0)
        r = method(dev, DID_ACQUIRE);
    if (r == 0) {
        // GetCaps expects the structure's size in its first word.
        g_fill(m + MOUSE_CAPS, 0, MOUSE_CAPS_SIZE);
        g_wr32(m + MOUSE_CAPS, MOUSE_CAPS_SIZE);
        r = method(dev, DID_GET_CAPS, {m + MOUSE_CAPS});
    }
    if (r != 0) {
        report(r);
        method(dev, RELEASE);
        method(di, RELEASE);
        rt_frame_pop(OPEN_FRAME);
        return 0;
    }
    g_wr32(m + MOUSE_OPEN, 1);
    rt_frame_pop(OPEN_FRAME);
    // The button count on success, where the failure paths return 0.
    return g_rd32(m + MOUSE_BUTTONS);
}

uint64_t l_mouse_poll(const uint32_t* w, int n)
{
    uint32_t m = rt_arg(w, n, 0);
    if (g_rd32(m + MOUSE_OPEN) == 0)
        return m;
    uint32_t f = rt_frame_push(MS_BYTES);
    uint32_t dev = g_rd32(m + MOUSE_DEVICE);
    uint32_t r = method(dev, DID_GET_STATE, {MS_BYTES, f});
    if (r == 0) {
        // The axes are relative, so the new movement replaces the old instead of adding to it; a
        // caller has to use it before the next poll.
        g_move(m + MOUSE_X, f + MS_MOVES, MS_MOVES_BYTES);
        g_move(m + MOUSE_STATE_BUTTONS, f + MS_BUTTONS, MS_BUTTONS_BYTES);
        g_wr32(m + MOUSE_660, 0);
    } else if (r == DIERR_INPUTLOST) {
        // Acquires again but does not read, so movement and buttons keep their last values until a
        // later poll succeeds.
        g_wr32(m + MOUSE_ACQUIRED, 0);
        r = method(dev, DID_ACQUIRE);
        if (r != 0)
            report(r);
        else
            g_wr32(m + MOUSE_ACQUIRED, 1);
    }
    rt_frame_pop(MS_BYTES);
    return r;
}

uint64_t l_mouse_x(const uint32_t* w, int n) { return accessor(w, n, MOUSE_X, 0); }
uint64_t l_mouse_y(const uint32_t* w, int n) { return accessor(w, n, MOUSE_Y, 0); }
// The game's z accessor reads the button count, not the z movement.
uint64_t l_mouse_z(const uint32_t* w, int n) { return accessor(w, n, MOUSE_BUTTONS, 0); }
uint64_t l_mouse_b0(const uint32_t* w, int n) { return accessor(w, n, MOUSE_STATE_BUTTONS, 0x80); }
uint64_t l_mouse_b1(const uint32_t* w, int n) { return accessor(w, n, MOUSE_STATE_BUTTONS + 1, 0x80); }
uint64_t l_mouse_b2(const uint32_t* w, int n) { return accessor(w, n, MOUSE_STATE_BUTTONS + 2, 0x80); }

uint64_t l_d3d_release(const uint32_t* w, int n)
{
    uint32_t d = rt_arg(w, n, 0);
    d3d_teardown(d);
    return d;
}

uint64_t l_d3d_close(const uint32_t* w, int n)
{
    d3d_teardown(rt_arg(w, n, 0));
    return 0;
}

RT_BIND_TABLE(lib_mouse)
{
    rt_bind(0x4c101c, l_d3d_close, "lib_d3d_close");
    rt_bind(0x4c1024, l_d3d_release, "lib_d3d_release");
    rt_bind(0x4c3d90, l_mouse_ctor, "lib_mouse_ctor");
    rt_bind(0x4c3e54, l_mouse_open, "lib_mouse_open");
    rt_bind(0x4c4028, l_mouse_close, "lib_mouse_close");
    rt_bind(0x4c407c, l_mouse_poll, "lib_mouse_poll");
    rt_bind(0x4c4130, l_mouse_x, "lib_mouse_dx");
    rt_bind(0x4c414c, l_mouse_y, "lib_mouse_dy");
    rt_bind(0x4c4168, l_mouse_z, "lib_mouse_dz");
    rt_bind(0x4c41c8, l_mouse_b0, "lib_mouse_button0");
    // Button 2's routine lies before button 1's in the game, so these two entries are not in
    // button order.
    rt_bind(0x4c41e8, l_mouse_b2, "lib_mouse_button2");
    rt_bind(0x4c4208, l_mouse_b1, "lib_mouse_button1");
}
