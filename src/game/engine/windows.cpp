/*
 * Creates, subclasses and tears down the engine's windows, turns window messages into calls on an
 * object's class table, and runs the message loop. Creation stores the window's former procedure
 * and attaches the object to the window as a property, through which the dispatch later finds the
 * object of a control. A class slot that answers 2 sends the message on to the former procedure.
 * When the queue is empty the loop runs a game tick, while activation and menu handlers save and
 * restore the input mode, CD playback and system menu around interruptions. Records passed to
 * Win32 are built at fixed places in the callback's frame.
 */
#include "game/engine/windows.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"

namespace {

// Guest addresses of strings. Attaching, looking up and removing the object property each use a
// separate address, and a window is matched to its object only if all three name the same
// property.
constexpr uint32_t T_PROP = 0x4e3194, T_ICON = 0x4e31a8, T_SET_PROP = 0x4e31b2, T_MESSAGE = 0x4e31bc,
                   T_REMOVE_PROP = 0x4e31d0;
constexpr uint32_t ARRAY_DESCRIPTOR = 0x4e6018;
constexpr uint32_t CD = 0xc850bc;
// The indices -4 and -16 written as unsigned words, since call arguments are passed as uint32_t.
constexpr uint32_t GWL_WNDPROC = 0xfffffffc, GWL_STYLE = 0xfffffff0;
constexpr uint32_t WS_DISABLED_BIT = 0x08000000, WS_SYSMENU = 0x00080000;
constexpr uint32_t MCI_MODE_PLAY = 526;
constexpr uint32_t IDC_ARROW = 0x7f00;
// The dispatch's frame: a MENUITEMINFO first, a MSG, a POINT.
constexpr uint32_t F_ITEM_INFO = 0, F_IDLE_MSG = 44, F_POINT = 72;
constexpr uint32_t PASS = 2; // a slot's "not handled"

// A slot of the object's class table.
using class_slot_of = guest::ref<uint32_t> (window_class::*)() const;

// Calls one method of the object's class table with the object as the first word. The table is
// read at call time, so the object must be valid and its class table set.
uint32_t slot(const rt_callbacks* cb, uint32_t object, class_slot_of which, std::initializer_list<uint32_t> words)
{
    const uint32_t fn = (methods_of(object).*which)();
    // Room for the object and three arguments. A fourth argument would be dropped by the bound
    // check below.
    uint32_t w[4] = {object};
    int k = 1;
    for (uint32_t x : words)
        if (k < 4)
            w[k++] = x;
    return uint32_t(cb->call(cb->user, fn, w, k));
}

// Forwards a message to the procedure that the window had before subclassing. Without one the
// message counts as answered with 0.
uint32_t previous(const rt_callbacks* cb, uint32_t object, uint32_t hwnd, uint32_t msg, uint32_t wp, uint32_t lp)
{
    const uint32_t prev = window_object{object}.prev_proc();
    return prev ? en_win(cb, "CallWindowProcA", {prev, hwnd, msg, wp, lp}) : 0;
}

// The window's teardown shared by WM_CLOSE and win32_destroy_window.
uint32_t close_window(const rt_callbacks* cb, window_object o)
{
    // The handle is read once and used throughout, as the object's copy is cleared at the end.
    const uint32_t h = o.hwnd();
    en_win(cb, "ShowWindow", {h, 0});
    // RemovePropA returns the stored value, or 0 if there was none. The former procedure is put
    // back only when the property was there, so the messages that DestroyWindow sends go to that
    // procedure.
    if (en_win(cb, "RemovePropA", {h, T_REMOVE_PROP}) != 0 && o.prev_proc() != 0)
        en_win(cb, "SetWindowLongA", {h, GWL_WNDPROC, o.prev_proc()});
    // The parent has to be queried while the window still exists. Only a window without one posts
    // the quit message that ends game_loop_run.
    if (en_win(cb, "GetParent", {h}) == 0)
        en_win(cb, "PostQuitMessage", {0});
    const uint32_t r = en_win(cb, "DestroyWindow", {h});
    // Marks the object as windowless, so a later destroy_window or window_obj_destroy does not
    // destroy the handle again.
    o.hwnd() = 0;
    return r;
}

// Handles WM_COMMAND and the second half of WM_NOTIFY. A nonzero lParam is looked up as a control,
// and a zero one means a menu item or an accelerator.
uint32_t command(const rt_callbacks* cb, uint32_t object, uint32_t hwnd, uint32_t msg, uint32_t wp, uint32_t lp,
                 uint32_t fallback)
{
    uint32_t r;
    if (lp != 0) {
        // A WM_NOTIFY's lParam names no control: its notify slot's 2 still goes on.
        const uint32_t control = en_win(cb, "GetPropA", {lp, T_PROP});
        // A WM_COMMAND from a window without an object arrives with fallback 0, so it ends here
        // and is not forwarded.
        r = control ? slot(cb, control, &window_class::on_control_command, {wp >> 16, 0}) : fallback;
    } else {
        // Uses bytes 0 to 43 of the frame, clear of the idle message at 44 and the point at 72
        // that wndproc builds in the same frame.
        const win32::menuiteminfo info{cb->frame + F_ITEM_INFO};
        g_fill(info.address(), 0, win32::menuiteminfo::size);
        info.struct_size() = win32::menuiteminfo::size;
        info.mask() = MIIM_DATA;
        // The 0 after the identifier makes this a lookup by command identifier, not by position.
        // If it fails, the zeroed record leaves item_data() at 0 and the command goes to the
        // object's on_command slot.
        en_win(cb, "GetMenuItemInfoA",
               {en_win(cb, "GetMenu", {window_object{object}.hwnd()}), wp & 0xffff, 0, info.address()});
        // A function attached to the item takes precedence over the class slot. It receives the
        // notification code first and the identifier second, the reverse of on_command.
        const uint32_t data = info.item_data();
        if (data)
            r = en_call_at(cb, data, {wp >> 16, wp & 0xffff});
        else
            r = slot(cb, object, &window_class::on_command, {wp & 0xffff, wp >> 16, 0});
    }
    return r == PASS ? previous(cb, object, hwnd, msg, wp, lp) : r;
}

// Saves the input mode, switches to mode 0 and marks the menu as in use before calling hook k. The
// hook's result is dropped, so the message always counts as handled.
uint32_t menu_resume(const rt_callbacks* cb, uint32_t object, uint32_t value, uint32_t k)
{
    const application_object o{object};
    // Must precede the switch to mode 0, or menu_done would restore 0 instead of the mode that was
    // active.
    o.input_mode() = en_call(cb, gf::input_mode_get);
    en_call(cb, gf::input_mode_set, 0);
    en_win(cb, "DrawMenuBar", {o.window().hwnd()});
    o.menu_in_use() = 1;
    if (const uint32_t fn = o.hooks()[k])
        en_call_at(cb, fn, {object, value, o.hook_data()[k]});
    return 0;
}

// Undoes menu_resume: it restores the saved input mode and clears the menu mark before calling
// hook k, so the hook already runs in the restored mode. It relies on a menu_resume having saved
// the mode.
uint32_t menu_done(const rt_callbacks* cb, uint32_t object, uint32_t value, uint32_t k)
{
    const application_object o{object};
    en_call(cb, gf::input_mode_set, o.input_mode().get());
    o.menu_in_use() = 0;
    if (const uint32_t fn = o.hooks()[k])
        en_call_at(cb, fn, {object, value, o.hook_data()[k]});
    return 0;
}

} // namespace

uint32_t window_obj_init(const rt_callbacks* cb, uint32_t object)
{
    const window_object o{object};
    o.class_table() = EN_BASE_CLASS;
    o.hwnd() = 0;
    // Only stored here. create_main_window installs it as the window's procedure.
    o.proc() = EN_SUBCLASS_PROC;
    o.accel() = 0;
    o.menu() = 0;
    en_call(cb, gf::widget_set_nav_links, object, 0, 0, 0, 0, 0, 0);
    // This word is shared by all objects, so initialising one window object clears the lock for
    // every widget.
    engine_words::widget_lock = 0;
    return object;
}

// Flag 4 frees the memory block found through the object's block header and returns at once,
// whatever the other flags are. Otherwise the accelerator table and window are released, and flag
// 2 also frees the object, whose returned address must then not be used.
uint32_t window_obj_destroy(const rt_callbacks* cb, uint32_t object, uint32_t flags)
{
    if (flags & 4) {
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, object, ARRAY_DESCRIPTOR));
        return object;
    }
    const window_object o{object};
    // From here on, slot calls reach the base class's methods, not those of a derived class whose
    // part is already gone.
    o.class_table() = EN_BASE_CLASS;
    if (o.accel()) {
        en_win(cb, "DestroyAcceleratorTable", {o.accel()});
        o.accel() = 0;
    }
    if (o.hwnd())
        en_win(cb, "DestroyWindow", {o.hwnd()});
    if (flags & 2)
        en_call(cb, gf::object_delete, object);
    return object;
}

uint32_t register_class(const rt_callbacks* cb, uint32_t name, uint32_t instance, uint32_t style,
                            uint32_t brush)
{
    const win32::wndclass wc{cb->frame};
    // Leaves the extra byte counts and the menu name at 0, as they are not set below.
    g_fill(wc.address(), 0, win32::wndclass::size);
    wc.style() = style;
    // The value held in the engine word, not the word's address. Windows of this class start with
    // this procedure, and create_main_window then saves it as prev_proc().
    wc.wnd_proc() = engine_words::def_window_proc_slot;
    wc.instance() = instance;
    wc.icon() = en_win(cb, "LoadIconA", {instance, T_ICON});
    // Instance 0 selects the system's own cursor, while the icon above comes from the module's
    // resources.
    wc.cursor() = en_win(cb, "LoadCursorA", {0, IDC_ARROW});
    wc.background() = brush;
    wc.class_name() = name;
    // The class atom is 16 bits wide, so the upper half of the result is cut off. Zero means that
    // registration failed.
    return en_win(cb, "RegisterClassA", {wc.address()}) & 0xffff;
}

uint32_t create_main_window(const rt_callbacks* cb, uint32_t object, uint32_t ex_style, uint32_t class_name,
                                uint32_t title, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                                uint32_t height, uint32_t parent, uint32_t menu, uint32_t instance)
{
    const window_object o{object};
    engine_words::window_instance = instance;
    // The menu is given by resource number in the low 16 bits. With 0 nothing is loaded and the
    // object's current menu handle is used.
    if (menu)
        o.menu() = en_win(cb, "LoadMenuA", {instance, menu & 0xffff});
    // Messages sent during creation, such as WM_CREATE, go to the class's own procedure, because
    // the subclassing comes later.
    const uint32_t h = en_win(cb, "CreateWindowExA", {ex_style, class_name, title, style, x, y, width, height,
                                                      parent, o.menu(), engine_words::window_instance, 0});
    o.hwnd() = h;
    if (!h)
        return 0;
    // Saved before the replacement below, so that a message arriving right after it can already be
    // forwarded.
    o.prev_proc() = en_win(cb, "GetWindowLongA", {h, GWL_WNDPROC});
    en_win(cb, "SetWindowLongA", {h, GWL_WNDPROC, o.proc()});
    en_win(cb, "SetPropA", {h, T_SET_PROP, object});
    // Registered messages get numbers from 0xc000 up, so this one cannot clash with the fixed
    // cases of wndproc, which answers it with 1.
    o.message() = en_win(cb, "RegisterWindowMessageA", {T_MESSAGE});
    return 1;
}

// Without a window nothing is called and the object's address is returned; otherwise the result is
// that of DestroyWindow.
uint32_t destroy_window(const rt_callbacks* cb, uint32_t object)
{
    const window_object o{object};
    return o.hwnd() ? close_window(cb, o) : object;
}

// Changes the style bit directly, so no WM_ENABLE is sent as EnableWindow would do. Enabling a
// window of style 0x58000000 writes 0x50000000. The result is the former style.
uint32_t window_enable(const rt_callbacks* cb, uint32_t o, uint32_t enable)
{
    const uint32_t h = window_object{o}.hwnd();
    const uint32_t style = en_win(cb, "GetWindowLongA", {h, GWL_STYLE});
    return en_win(cb, "SetWindowLongA",
                  {h, GWL_STYLE, enable ? style & ~WS_DISABLED_BIT : style | WS_DISABLED_BIT});
}

uint32_t wndproc(const rt_callbacks* cb, uint32_t o, uint32_t hwnd, uint32_t msg, uint32_t wp, uint32_t lp)
{
    // The halves are zero-extended: lParam 0x00640032 gives x = 50 and y = 100.
    const uint32_t x = lp & 0xffff, y = lp >> 16;
    // Turns a slot's answer into the message's result: 2 forwards the message to the former
    // procedure, and any other value is returned as it is.
    auto rule = [&](uint32_t r) { return r == PASS ? previous(cb, o, hwnd, msg, wp, lp) : r; };
    switch (msg) {
    case 0x0002: return 0;
    case 0x0003: return rule(slot(cb, o, &window_class::on_move, {x, y}));
    case 0x0005: return rule(slot(cb, o, &window_class::on_size, {x, y}));
    case 0x0007: return rule(slot(cb, o, &window_class::on_set_focus, {wp}));
    case 0x0008: return rule(slot(cb, o, &window_class::on_kill_focus, {wp}));
    case 0x000f: return rule(slot(cb, o, &window_class::on_paint, {wp}));
    // For WM_CLOSE any nonzero answer permits closing, including 2. The handle is tested after the
    // slot has run, since the handler may have destroyed the window itself.
    case 0x0010:
        if (slot(cb, o, &window_class::on_close, {}) != 0 && window_object{o}.hwnd() != 0)
            close_window(cb, window_object{o});
        return 0;
    // WM_QUERYENDSESSION asks the same slot, but here the answer is the result: 0 refuses the end
    // of the session and 2 leaves it to the former procedure.
    case 0x0011: return rule(slot(cb, o, &window_class::on_close, {}));
    case 0x0014: return rule(slot(cb, o, &window_class::on_erase_bkgnd, {wp}));
    case 0x001c: return rule(slot(cb, o, &window_class::on_activate_app, {wp}));
    case 0x0021: return rule(slot(cb, o, &window_class::on_mouse_activate, {wp, x}));
    case 0x0024: return rule(slot(cb, o, &window_class::on_get_min_max_info, {lp}));
    // The parent receives WM_DRAWITEM, but the control's object draws. If that object answers 2,
    // the message goes on to the parent's former procedure.
    case 0x002b: {
        const uint32_t control = en_win(cb, "GetPropA", {win32::drawitemstruct{lp}.hwnd_item(), T_PROP});
        return control ? rule(slot(cb, control, &window_class::on_draw_item, {lp})) : 0;
    }
    case 0x004e: {
        const uint32_t control = en_win(cb, "GetPropA", {win32::nmhdr{lp}.hwnd_from(), T_PROP});
        if (!control)
            return command(cb, o, hwnd, msg, wp, lp, 0);
        // The mouse position of the last message, in screen coordinates packed into one word. It
        // is unpacked and converted to the control's client area before the notify slot gets it.
        const uint32_t p = en_win(cb, "GetMessagePos");
        const win32::point pt{cb->frame + F_POINT};
        pt.x() = int32_t(p & 0xffff);
        pt.y() = int32_t(p >> 16);
        en_win(cb, "ScreenToClient", {window_object{control}.hwnd(), pt.address()});
        const uint32_t r = slot(cb, control, &window_class::on_notify, {uint32_t(pt.x()), uint32_t(pt.y()), lp});
        // The lParam here is a record's address, so command normally finds no control for it and
        // uses r as the answer.
        return command(cb, o, hwnd, msg, wp, lp, r);
    }
    case 0x0100: return rule(slot(cb, o, &window_class::on_key_down, {wp, lp}));
    case 0x0101: return rule(slot(cb, o, &window_class::on_key_up, {wp, lp}));
    case 0x0102: return rule(slot(cb, o, &window_class::on_char, {wp, lp}));
    // For system keys only the answer 1 stops the message. Even 0 is forwarded, so the default
    // handling of Alt combinations still runs.
    case 0x0104:
    case 0x0105: {
        const class_slot_of which = msg == 0x0104 ? &window_class::on_sys_key_down : &window_class::on_sys_key_up;
        const uint32_t r = slot(cb, o, which, {wp});
        return r == 1 ? 1 : previous(cb, o, hwnd, msg, wp, lp);
    }
    case 0x0111: return command(cb, o, hwnd, msg, wp, lp, 0);
    case 0x0112: return rule(slot(cb, o, &window_class::on_sys_command, {wp}));
    case 0x0113: return rule(slot(cb, o, &window_class::on_timer, {wp}));
    case 0x0116: return rule(slot(cb, o, &window_class::on_init_menu, {wp}));
    // WM_ENTERIDLE: wParam 2 comes from a menu and 0 from a dialog box, whose window is then in
    // lParam.
    case 0x0121: {
        if (wp == 2)
            return rule(slot(cb, o, &window_class::on_enter_idle, {}));
        if (wp != 0)
            return 0;
        const uint32_t dialog = en_win(cb, "GetPropA", {lp, T_PROP});
        if (!dialog)
            return 0;
        uint32_t r = 0;
        // Calls the dialog's idle slot until a message is waiting. The peek does not remove it, so
        // the dialog's own loop still receives it. If one is waiting at the start, the slot is not
        // called and the result is 0.
        while (en_win(cb, "PeekMessageA", {cb->frame + F_IDLE_MSG, 0, 0, 0, 0}) == 0)
            r = slot(cb, dialog, &window_class::on_enter_idle, {});
        return rule(r);
    }
    // The control colour messages. The slot's result is a brush handle, so it is returned without
    // the test for 2.
    case 0x0132: case 0x0133: case 0x0134: case 0x0135: case 0x0136: case 0x0137: case 0x0138: {
        const uint32_t control = en_win(cb, "GetPropA", {lp, T_PROP});
        if (!control)
            return previous(cb, o, hwnd, msg, wp, lp);
        return slot(cb, control, &window_class::on_ctl_color, {wp});
    }
    case 0x0200: return rule(slot(cb, o, &window_class::on_mouse_move, {x, y}));
    case 0x0201: return rule(slot(cb, o, &window_class::on_lbutton_down, {x, y}));
    case 0x0202: return rule(slot(cb, o, &window_class::on_lbutton_up, {x, y}));
    case 0x0203: return rule(slot(cb, o, &window_class::on_lbutton_dblclk, {x, y}));
    case 0x0204: return rule(slot(cb, o, &window_class::on_rbutton_down, {x, y}));
    case 0x0205: return rule(slot(cb, o, &window_class::on_rbutton_up, {x, y}));
    case 0x0206: return rule(slot(cb, o, &window_class::on_rbutton_dblclk, {x, y}));
    case 0x0211: return rule(slot(cb, o, &window_class::on_enter_menu_loop, {wp}));
    case 0x0212: return rule(slot(cb, o, &window_class::on_exit_menu_loop, {wp}));
    case 0x0218: return rule(slot(cb, o, &window_class::on_power_broadcast, {wp}));
    case 0x030f: return rule(slot(cb, o, &window_class::on_query_new_palette, {}));
    case 0x0310: return rule(slot(cb, o, &window_class::on_palette_is_changing, {wp}));
    case 0x0311: return rule(slot(cb, o, &window_class::on_palette_changed, {wp}));
    case 0x03b9: return rule(slot(cb, o, &window_class::on_mci_notify, {wp, lp}));
    default:
        // The registered number is known only at run time, so it cannot be a case label.
        if (msg == window_object{o}.message())
            return 1;
        return previous(cb, o, hwnd, msg, wp, lp);
    }
}

// Sends WM_SIZE straight to the former procedure, so the object's on_size slot is not entered
// again. A size of 640 by 480 is packed as 0x01e00280.
uint32_t wndproc_size(const rt_callbacks* cb, uint32_t object, uint32_t width, uint32_t height, uint32_t type)
{
    const window_object o{object};
    const uint32_t prev = o.prev_proc();
    if (!prev)
        return 0;
    return en_win(cb, "CallWindowProcA", {prev, o.hwnd(), 0x0005, type, (height << 16) | (width & 0xffff)});
}

// The same bypass for WM_COMMAND: the identifier goes in the low half and the notification code in
// the high half of wParam.
uint32_t wndproc_command(const rt_callbacks* cb, uint32_t object, uint32_t id, uint32_t code, uint32_t control)
{
    const window_object o{object};
    const uint32_t prev = o.prev_proc();
    if (!prev)
        return 0;
    return en_win(cb, "CallWindowProcA", {prev, o.hwnd(), 0x0111, (code << 16) | (id & 0xffff), control});
}

uint32_t window_paint(const rt_callbacks* cb, uint32_t o)
{
    const win32::paintstruct ps{cb->frame};
    const uint32_t h = window_object{o}.hwnd();
    // If painting cannot begin, 2 hands WM_PAINT to the former procedure. EndPaint is not called,
    // as there is no successful BeginPaint to match.
    if (en_win(cb, "BeginPaint", {h, ps.address()}) == 0)
        return PASS;
    const win32::rect rc = ps.paint();
    const int32_t l = rc.left(), t = rc.top(), r = rc.right(), b = rc.bottom();
    // The differences are taken in 64 bits so that extreme coordinates cannot overflow. An empty
    // area presents nothing, but EndPaint below is still needed.
    if (int64_t(r) - l > 0 && int64_t(b) - t > 0)
        en_call(cb, gf::present_frame_rect, rc.address());
    en_win(cb, "EndPaint", {h, ps.address()});
    return 0;
}

// Limits resizing to client areas from 100 by 100 to 640 by 480. The limits are window sizes, so
// the frame, caption and menu bar are added first.
uint32_t window_frame_sizes(const rt_callbacks* cb, uint32_t o, uint32_t info)
{
    const uint32_t h = window_object{o}.hwnd();
    const uint32_t style = en_win(cb, "GetWindowLongA", {h, GWL_STYLE});
    const uint32_t menu = en_win(cb, "GetMenu", {h}) != 0;
    // The smallest and the largest client areas, as window sizes.
    const win32::rect a{cb->frame}, b = a.next();
    a.left() = 0;
    a.top() = 0;
    a.right() = 100;
    a.bottom() = 100;
    b.left() = 0;
    b.top() = 0;
    b.right() = 640;
    b.bottom() = 480;
    // Grows the rectangle in place, moving left and top below 0. With 4-pixel borders and a
    // 20-pixel caption, 0, 0, 100, 100 would become -4, -24, 104, 104, a window of 108 by 128.
    en_win(cb, "AdjustWindowRect", {a.address(), style, menu});
    en_win(cb, "AdjustWindowRect", {b.address(), style, menu});
    const win32::minmaxinfo mmi{info};
    const win32::point least = mmi.min_track_size(), most = mmi.max_track_size();
    least.x() = int32_t(uint32_t(a.right()) - uint32_t(a.left()));
    least.y() = int32_t(uint32_t(a.bottom()) - uint32_t(a.top()));
    most.x() = int32_t(uint32_t(b.right()) - uint32_t(b.left()));
    most.y() = int32_t(uint32_t(b.bottom()) - uint32_t(b.top()));
    return 0;
}

uint32_t game_loop_run(const rt_callbacks* cb)
{
    const win32::msg m{cb->frame};
    const uint32_t h = en_call(cb, gf::ddraw_get_hwnd, EN_APP);
    for (;;) {
        // The last argument removes the message from the queue. An empty queue gives the time to a
        // game tick, and a nonzero tick ends the loop with the wParam of the message record.
        if (en_win(cb, "PeekMessageA", {m.address(), 0, 0, 0, 1}) == 0) {
            if (en_call(cb, gf::game_tick, EN_APP) != 0)
                return m.wparam();
            continue;
        }
        // Fetched for each message, so a changed accelerator table takes effect at once.
        const uint32_t accel = en_call(cb, gf::ddraw_get_accel, EN_APP);
        const uint32_t msg = m.message();
        if (msg == 0x1c && m.hwnd() == h && m.wparam() == 0)
            en_call(cb, gf::cursor_unclip, EN_DISPLAY);
        // WM_QUIT leaves by a long jump to the quit point, not by returning, so that point must
        // have been set before the loop runs.
        if (msg == 0x12)
            en_call(cb, gf::crt_longjmp, EN_QUIT_POINT, 1);
        // A translated key has already been sent to the main window as a command. Dispatching it
        // as well would handle the key twice.
        if (accel && en_win(cb, "TranslateAcceleratorA", {h, accel, m.address()}) != 0)
            continue;
        en_win(cb, "TranslateMessage", {m.address()});
        en_win(cb, "DispatchMessageA", {m.address()});
    }
}

// Runs nothing itself: it reports the active word that window_activate maintains.
uint32_t run_game_tick(const rt_callbacks*, uint32_t o)
{
    return application_object{o}.active();
}

uint32_t window_activate(const rt_callbacks* cb, uint32_t object, uint32_t active)
{
    const application_object o{object};
    // A repeated activation state changes nothing. This keeps a second deactivation from
    // overwriting the saved system menu bit and CD state.
    if (active == o.active())
        return PASS;
    const uint32_t h = o.window().hwnd();
    const uint32_t style = en_win(cb, "GetWindowLongA", {h, GWL_STYLE});
    o.active() = active;
    if (active) {
        // The system menu is taken away only if deactivation had added it, that is, if the window
        // had none before.
        if (engine_words::saved_sysmenu == 0)
            en_win(cb, "SetWindowLongA", {h, GWL_STYLE, style & ~WS_SYSMENU});
        en_call(cb, gf::input_mode_reset);
        en_call(cb, gf::ddraw_restore_and_clip, EN_DISPLAY);
        if (engine_words::cd_was_playing)
            en_call(cb, gf::cd_command, CD, 2);
        en_call(cb, gf::clock_us_mark);
    } else {
        engine_words::saved_sysmenu = style & WS_SYSMENU;
        if (!(style & WS_SYSMENU))
            en_win(cb, "SetWindowLongA", {h, GWL_STYLE, style | WS_SYSMENU});
        // Zeroed first, so that a query which writes nothing is not taken for a playing disc.
        const guest::ref<uint32_t> mode{cb->frame};
        mode = 0;
        en_call(cb, gf::cd_get_mode, CD, mode.address());
        const bool playing = mode == MCI_MODE_PLAY;
        // Remembered so that activation sends command 2 only when command 3 was sent here.
        engine_words::cd_was_playing = playing;
        if (playing)
            en_call(cb, gf::cd_command, CD, 3);
        en_call(cb, gf::cursor_unclip, EN_DISPLAY);
    }
    return PASS;
}

// Calls hook 0, passing the object both first and last. Without a hook it answers 2, so the
// message is forwarded.
uint32_t timer_cb_60(const rt_callbacks* cb, uint32_t o)
{
    const application_object app{o};
    const uint32_t fn = app.hooks()[0];
    return fn ? en_call_at(cb, fn, {o, app.hook_data()[0], o}) : PASS;
}

// Switches the input mode and marks the menu even when hook 1 is not set. timer_cb_68 is the
// counterpart that restores them.
uint32_t ui_resume_64(const rt_callbacks* cb, uint32_t o, uint32_t value)
{
    return menu_resume(cb, o, value, 1);
}

uint32_t timer_cb_68(const rt_callbacks* cb, uint32_t o, uint32_t value)
{
    return menu_done(cb, o, value, 2);
}

// Without hook 3 neither the input mode nor the menu mark is touched, unlike ui_resume_64.
uint32_t ui_resume_6c(const rt_callbacks* cb, uint32_t o, uint32_t value)
{
    return application_object{o}.hooks()[3] ? menu_resume(cb, o, value, 3) : 0;
}

// Restores the input mode only when hook 4 is set, so hooks 3 and 4 have to be set or cleared as a
// pair.
uint32_t timer_cb_70(const rt_callbacks* cb, uint32_t o, uint32_t value)
{
    return application_object{o}.hooks()[4] ? menu_done(cb, o, value, 4) : 0;
}
