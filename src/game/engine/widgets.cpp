/*
 * Ties each widget record to its window and gives it behaviour. A record is first initialised,
 * then attached to an existing dialog control or a new window, and then subclassed, which also
 * stores the record as a window property so that it can be found from a handle. Keys lead to the
 * widget's handler or along its navigation links, while notifications lead to the handlers, with a
 * member handler taking precedence over a plain function. Below these come small accessors for
 * widgets, input devices and engine globals.
 */
#include "game/engine/widgets.h"

#include "game/engine/calls.h"
#include "game/engine/dialogs.h"
#include "game/engine/input.h"
#include "game/engine/picture.h"
#include "game/engine/windows.h"
#include "game/engine/winmain.h"
#include "host/gamelib/crt_records.h"
#include "host/runtime/game_functions.h"

namespace {

// The widget's property: set under one copy of the name, read back under
// another (the game holds identical texts at both addresses).
constexpr uint32_t T_PROP = 0x4e3194, T_SET_PROP = 0x4e31b2;
constexpr uint32_t WIDGET_ARRAY = 0x4e595c, DELETE_ARRAY = 0x4e5920;
// The window-long offsets -4 and -16 as unsigned words.
constexpr uint32_t GWL_WNDPROC = 0xfffffffc, GWL_STYLE = 0xfffffff0;
constexpr uint32_t WS_DISABLED_BIT = 0x08000000;
constexpr uint32_t COLOR_BTNTEXT = 18, COLOR_BTNFACE = 15, BK_OPAQUE = 2;
constexpr uint32_t BM_GETSTATE = 0xf2, BM_CLICK = 0xf5, BS_OWNERDRAW = 0xb;
constexpr uint32_t VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_SPACE = 32, VK_LEFT = 0x25, VK_UP = 0x26,
                   VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr uint32_t PASS = 2; // "not handled"
// Ends the search when disabled widgets link in a ring that does not lead back to the start, such
// as w to A, A to B and B to A.
constexpr int NAV_MAX_HOPS = 200;

// Globals of the accessors.
constexpr uint32_t EH_DEFAULT_SLOT = 0xc8b9f0, EH_DEFAULT = 0x4e84ac;
constexpr uint32_t RESET_A_CLASS = 0x4e58fc; // the picture object's class table
// An object with a table of 8-byte entries whose address is its word +4.
struct entry_table_object : guest::record<entry_table_object, 8> {
    using record::record;
    auto table() const { return field<uint32_t, 4>(); }
};
struct table_entry : guest::record<table_entry, 8> {
    using record::record;
    auto first() const { return field<uint32_t, 0>(); }
};
// The input-device object's reset values.
constexpr uint32_t COOP_NONEXCLUSIVE_FOREGROUND = 6, EVENTS_PER_READ = 10;

uint32_t hwnd(uint32_t w)
{
    return widget{w}.hwnd();
}

// Calls a class-table function with w as the first word. At most three further words fit; more
// would be dropped silently, so the array has to grow with any longer call.
uint32_t class_slot(const rt_callbacks* cb, uint32_t w, uint32_t fn, std::initializer_list<uint32_t> words)
{
    uint32_t a[4] = {w};
    int k = 1;
    for (uint32_t x : words)
        if (k < 4)
            a[k++] = x;
    return uint32_t(cb->call(cb->user, fn, a, k));
}

// Looks only at the widget's own style bit. GetWindowLongA gives 0 on failure, so a widget without
// a valid window counts as enabled.
bool window_enabled(const rt_callbacks* cb, uint32_t w)
{
    return (en_win(cb, "GetWindowLongA", {hwnd(w), GWL_STYLE}) & WS_DISABLED_BIT) == 0;
}

// A member handler: its thunk gives the function, which is then called on the
// target (adjusted by the this offset).
template <class Handler>
void call_member(const rt_callbacks* cb, uint32_t w, Handler at)
{
    // With target 0x1000 and offset 8 both calls receive 0x1008. The first call only yields the
    // function's address; the second one runs the handler.
    const uint32_t t = at.target() + at.this_offset();
    const uint32_t fn = en_call_at(cb, at.thunk(), {t, at.thunk().address(), t, w});
    en_call_at(cb, fn, {t, w, t, w});
}

template <class Handler>
bool has_member(Handler at)
{
    // Both words are needed: set_plain clears the target but leaves an old thunk in place.
    return at.target() != 0 && at.thunk() != 0;
}

// Leaves the plain function as it is. Callers test has_member first, so the member wins while its
// target and thunk are set.
template <class Handler>
uint32_t set_member(Handler at, const en_wg_member& m)
{
    at.target() = m.target;
    at.thunk() = m.thunk;
    at.this_offset() = m.offset;
    at.third() = m.third;
    return m.third;
}

template <class Handler>
void set_plain(Handler at, uint32_t function)
{
    // Clearing the target alone switches the member handler off, because has_member requires it;
    // otherwise the old member would still run before the new function.
    at.target() = 0;
    at.plain() = function;
}

// Returns 1 if a handler ran, and 0 for an event other than 1 or 2 or when none is set. A plain
// function receives the event and its value, a member handler only the widget.
uint32_t fire(const rt_callbacks* cb, uint32_t w, uint32_t event, uint32_t value)
{
    if (event != 1 && event != 2)
        return 0;
    const list_handler at = event == 1 ? list_widget{w}.event1() : list_widget{w}.event2();
    if (has_member(at)) {
        call_member(cb, w, at);
        return 1;
    }
    if (const uint32_t fn = at.plain()) {
        en_call_at(cb, fn, {w, event, value, w});
        return 1;
    }
    return 0;
}

} // namespace

uint32_t widget_base_create(const rt_callbacks* cb, uint32_t w, uint32_t)
{
    const widget g{w};
    en_call(cb, gf::window_obj_init, w);
    // Set before methods_of is used below, which looks up set_face through this table.
    g.class_table() = WG_BASE_CLASS;
    g.text_colour() = en_win(cb, "GetSysColor", {COLOR_BTNTEXT});
    g.face_colour() = en_win(cb, "GetSysColor", {COLOR_BTNFACE});
    // destroy_widget_record deletes whatever nonzero handle stands here, so a new record must not
    // keep a leftover value.
    g.brush() = 0;
    class_slot(cb, w, methods_of(w).set_face(), {g.face_colour()});
    g.bk_mode() = BK_OPAQUE;
    g.dialog_item() = 0;
    return w;
}

// Returns 0 on success and 1 if the window could not be created.
uint32_t control_create(const rt_callbacks* cb, uint32_t w, uint32_t class_name, uint32_t parent, uint32_t id,
                            uint32_t window_name, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                            uint32_t height)
{
    const widget g{w};
    g.id() = id;
    // A control that already exists under this id is adopted; the class name, text, style and
    // position matter only when none is found.
    const uint32_t found = en_win(cb, "GetDlgItem", {parent, id});
    g.hwnd() = found;
    g.dialog_item() = 0;
    if (found) {
        // A control of a modal dialog's template belongs to the dialog.
        const dialog_object dialog{en_win(cb, "GetPropA", {parent, T_PROP})};
        // Marks the window as not owned, which makes destroy_widget_record forget the handle
        // instead of destroying the window.
        if (dialog && dialog.modal() == 1)
            g.dialog_item() = 1;
    } else {
        const uint32_t h = en_win(cb, "CreateWindowExA", {0, class_name, window_name, style, x, y, width, height,
                                                          parent, id, engine_words::window_instance, 0});
        g.hwnd() = h;
        // Leaves before subclassing, since there is no window to attach to; the stored handle is
        // then 0.
        if (!h)
            return 1;
    }
    window_subclass(cb, w);
    g.focus_on_activate() = 0;
    return 0;
}

// Must run once per window. A second call would save the engine's own procedure as the previous
// one, and messages passed on would come back to it.
uint32_t window_subclass(const rt_callbacks* cb, uint32_t w)
{
    const window_object o{w};
    const uint32_t h = o.hwnd();
    // Read before the replacement below, after which the original procedure could no longer be
    // found.
    o.prev_proc() = en_win(cb, "GetWindowLongA", {h, GWL_WNDPROC});
    en_win(cb, "SetWindowLongA", {h, GWL_WNDPROC, o.proc()});
    // The link from window back to record, which control_create, focus_widget and others look up.
    return en_win(cb, "SetPropA", {h, T_SET_PROP, w});
}

// Bit 4 treats w as the first element of an array: the block found from it is freed and nothing
// else is done. Otherwise the widget is torn down, and bit 2 also frees its memory, after which
// the returned address must not be used.
uint32_t destroy_widget_record(const rt_callbacks* cb, uint32_t w, uint32_t flags)
{
    if (flags & 4) {
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, w, WIDGET_ARRAY));
        return w;
    }
    const widget g{w};
    // From here on calls through the table reach the base class, not a derived class whose part is
    // already gone.
    g.class_table() = WG_BASE_CLASS;
    if (g.dialog_item())
        g.hwnd() = 0; // the dialog's window outlives the widget
    if (const uint32_t brush = g.brush())
        en_win(cb, "DeleteObject", {brush});
    en_call(cb, gf::win32_destroy_window, w, 1);
    const uint32_t r = en_call(cb, gf::window_obj_destroy, w, 1);
    if (flags & 2)
        en_call(cb, gf::object_delete, r);
    return r;
}

uint32_t widget_delete(const rt_callbacks* cb, uint32_t w, uint32_t flags)
{
    if (flags & 4) {
        en_call(cb, gf::object_delete, en_call(cb, gf::block_header, w, DELETE_ARRAY));
        return w;
    }
    // Bit 2 is not passed down; the memory is released here, after the teardown.
    const uint32_t r = en_call(cb, gf::widget_destroy, w, 1);
    if (flags & 2)
        en_call(cb, gf::object_delete, r);
    return r;
}

// The element count is read from the block that holds the array, and the block's address is
// returned, not the array's. A null array gives 0.
uint32_t destroy_array_block(const rt_callbacks* cb, uint32_t array, uint32_t descriptor)
{
    if (!array)
        return 0;
    const crt_array_block block = crt_array_block::holding(array);
    en_call(cb, gf::crt_array_destroy, array, block.count(), descriptor);
    return block.address();
}

uint32_t main_window_get(const rt_callbacks* cb)
{
    return en_call(cb, gf::ddraw_get_hwnd, EN_APP);
}

// Returns the widget that had the focus before, or 0 if that window carries no widget property.
uint32_t focus_widget(const rt_callbacks* cb, uint32_t w)
{
    const uint32_t previous = en_win(cb, "SetFocus", {hwnd(w)});
    return en_win(cb, "GetPropA", {previous, T_PROP});
}

uint32_t has_focus(const rt_callbacks* cb, uint32_t w)
{
    return en_win(cb, "GetFocus") == hwnd(w);
}

// Answers "not handled" even after taking the focus, so the activation still gets its usual
// processing.
uint32_t widget_focus_on_activate(const rt_callbacks* cb, uint32_t w)
{
    if (widget{w}.focus_on_activate() == 1)
        en_call(cb, gf::widget_set_focus, w);
    return PASS;
}

uint32_t is_window_enabled(const rt_callbacks* cb, uint32_t w)
{
    return window_enabled(cb, w);
}

uint32_t show_window(const rt_callbacks* cb, uint32_t w, uint32_t command)
{
    return en_win(cb, "ShowWindow", {hwnd(w), command});
}

// A rect of 0 marks the whole client area.
uint32_t invalidate(const rt_callbacks* cb, uint32_t w, uint32_t rect, uint32_t erase)
{
    return en_win(cb, "InvalidateRect", {hwnd(w), rect, erase});
}

// Returns PASS when the key is not for navigation, the widget has no link that way or the lock is
// set. It returns 0 when the key is used up, even if the focus stays.
uint32_t navigate_widgets(const rt_callbacks* cb, uint32_t w, uint32_t key)
{
    if (widget{w}.nav_flag() == 0 || engine_words::widget_lock != 0)
        return PASS;
    // The link's index: up, down, left, right, back-tab, tab.
    uint32_t link;
    switch (key) {
    // The key-down flag is bit 15, so the cast to 16 bits turns 0x8000 into a negative number; as
    // an unsigned word it would never be below zero.
    case VK_TAB: link = int16_t(en_win(cb, "GetAsyncKeyState", {VK_SHIFT})) < 0 ? 4 : 5; break;
    case VK_LEFT: link = 2; break;
    case VK_UP: link = 0; break;
    case VK_RIGHT: link = 3; break;
    case VK_DOWN: link = 1; break;
    default: return PASS;
    }
    uint32_t target = widget{w}.nav_links()[link];
    if (target == 0)
        return PASS;
    // A widget linked to itself swallows the key without moving the focus.
    if (target == w)
        return 0;
    // Skip disabled widgets along the same direction; a chain that ends or
    // comes back leaves the focus where it is.
    for (int hop = 0; hop < NAV_MAX_HOPS && !window_enabled(cb, target); hop++) {
        // If w links to a disabled A and A to an enabled B, the focus goes to B. If A links to
        // nothing or back to w, the key is consumed and nothing moves.
        const uint32_t next = widget{target}.nav_links()[link];
        if (next == 0 || next == w)
            return 0;
        target = next;
    }
    const uint32_t previous = en_win(cb, "SetFocus", {hwnd(target)});
    en_win(cb, "GetPropA", {previous, T_PROP});
    return 0;
}

// Return calls the enter function, space is swallowed and other keys go to navigation.
uint32_t dialog_key(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t x, uint32_t y)
{
    if (key == VK_RETURN) {
        class_slot(cb, w, methods_of(w).enter(), {1});
        return 0;
    }
    if (key == VK_SPACE)
        return 0;
    return en_call(cb, gf::widget_navigate, w, key, x, y);
}

uint32_t button_key(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t)
{
    if (key == VK_RETURN) {
        class_slot(cb, w, methods_of(w).enter(), {0, widget{w}.class_table(), w});
        // Goes through Windows, so the parent gets a normal click notification;
        // button_key_activate calls the handler directly instead.
        en_win(cb, "SendMessageA", {hwnd(w), BM_CLICK, 0, 0});
        return 0;
    }
    return key == VK_SPACE ? 0 : PASS;
}

// Return without any handler falls through to navigation like other keys.
uint32_t button_key_activate(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t extra)
{
    const button_handler at = button_widget{w}.handler();
    if (key == VK_RETURN) {
        if (has_member(at)) {
            call_member(cb, w, at);
            return 0;
        }
        if (const uint32_t fn = at.plain()) {
            // Passes VK_RETURN where activate_widget passes 0, so a plain function can tell a key
            // press from a click.
            en_call_at(cb, fn, {w, VK_RETURN, at.target(), w});
            return 0;
        }
    }
    return en_call(cb, gf::widget_navigate, w, key, extra, w);
}

// Returns 1 only if a handler ran.
uint32_t activate_widget(const rt_callbacks* cb, uint32_t w, uint32_t notification, uint32_t extra)
{
    const button_handler at = button_widget{w}.handler();
    if (notification != 0) // only BN_CLICKED
        return 0;
    if (has_member(at)) {
        call_member(cb, w, at);
        return 1;
    }
    if (const uint32_t fn = at.plain()) {
        en_call_at(cb, fn, {w, 0, extra, w});
        return 1;
    }
    return 0;
}

uint32_t widget_fire_a(const rt_callbacks* cb, uint32_t w, uint32_t event, uint32_t value)
{
    return fire(cb, w, event, value);
}

uint32_t widget_fire_b(const rt_callbacks* cb, uint32_t w, uint32_t event, uint32_t value)
{
    return fire(cb, w, event, value);
}

uint32_t widget_cycle_input(const rt_callbacks* cb, uint32_t w, uint32_t notification, uint32_t extra)
{
    const button_widget b{w};
    if (notification == 0 && (b.button_style() & 4)) {
        // A count of 0 (a record the game never set up) would divide by zero.
        const uint32_t count = b.state_count();
        // With three states repeated clicks give 1, 2, 0. The state moves before the notification
        // is passed on, so a handler already sees the new value.
        b.state() = count ? (b.state() + 1) % count : 0;
        en_win(cb, "InvalidateRect", {hwnd(w), 0, 0});
    }
    return en_call(cb, gf::widget_activate, w, notification, extra);
}

uint32_t widget_highlight(const rt_callbacks* cb, uint32_t w, uint32_t state)
{
    // An unchanged state causes no repaint.
    if (state != button_widget{w}.state()) {
        button_widget{w}.state() = state;
        en_win(cb, "InvalidateRect", {hwnd(w), 0, 0});
    }
    return 0;
}

uint32_t button_state(const rt_callbacks* cb, uint32_t w)
{
    // The two low bits of BM_GETSTATE are the check state, which the engine keeps in the record
    // for its owner-drawn buttons. They are replaced and the others kept: an answer of 4 with
    // state 2 gives 6.
    return (en_win(cb, "SendMessageA", {hwnd(w), BM_GETSTATE, 0, 0}) & ~3u) | button_widget{w}.state();
}

// Same split as at creation: the whole word for the engine, the upper half with BS_OWNERDRAW for
// the window. The current state is not reset.
uint32_t button_set_style(const rt_callbacks* cb, uint32_t w, uint32_t style, uint32_t redraw)
{
    button_widget{w}.button_style() = style;
    button_widget{w}.state_count() = (style & 8) ? 3 : 2;
    en_call(cb, gf::widget_set_style_msg, w, (style & 0xffff0000) | BS_OWNERDRAW, redraw);
    if (redraw == 1)
        en_win(cb, "InvalidateRect", {hwnd(w), 0, 0});
    return 0;
}

uint32_t pages_each(const rt_callbacks* cb, uint32_t object)
{
    const joystick_device o{object};
    for (uint32_t i = 0; i < o.count(); i++) {
        // The index and device are made current before the release call, which gets only the
        // object and the position counted from 1.
        o.current() = i;
        o.device() = o.devices()[i];
        en_call(cb, gf::dinput_device_release, object, i + 1);
    }
    return object;
}

// Gives the address of the word at offset 4, not its value.
uint32_t en_wg_field4_addr(const rt_callbacks*, uint32_t object)
{
    return entry_table_object{object}.table().address();
}

uint32_t en_wg_entry(const rt_callbacks*, uint32_t object, uint32_t i)
{
    // Entries are 8 bytes apart, so index 3 reads at table + 24. The index is signed and not
    // checked; the caller has to keep it within the table.
    return guest::element<table_entry>(entry_table_object{object}.table(), int32_t(i)).first();
}

void default_handler_slot_set(const rt_callbacks*)
{
    guest::ref<uint32_t>{EH_DEFAULT_SLOT} = EH_DEFAULT;
}

void en_wg_list_push(const rt_callbacks*, uint32_t record)
{
    // The old head is saved first; in the other order the record would link to itself and the rest
    // of the chain would be lost. The latest record stands first.
    static_object_record{record}.next() = engine_words::exit_chain;
    engine_words::exit_chain = record;
}

// Only overwrites the words; an image or surface the object still holds is not released.
uint32_t en_wg_reset_a(const rt_callbacks*, uint32_t object)
{
    const picture_object p{object};
    p.image() = 0;
    p.pixels() = 0;
    p.blit_x() = 0;
    p.blit_y() = 0;
    p.surface() = 0;
    p.class_table() = RESET_A_CLASS;
    return object;
}

uint32_t en_wg_zero(const rt_callbacks*)
{
    return 0;
}

uint32_t en_wg_word(const rt_callbacks*, uint32_t object, uint32_t index)
{
    // The object's words by index, whatever the object.
    return guest::array<uint32_t, 4>{object}[index];
}

uint32_t en_wg_reset_b(const rt_callbacks*, uint32_t object)
{
    const keyboard_device o{object};
    const key_queue q = o.queue();
    // With all positions and counts at zero the queue is empty.
    q.puts() = 0;
    q.read() = 0;
    q.spare() = 0;
    q.write() = 0;
    o.queue_spare() = 0;
    o.buffered() = 0;
    o.coop_level() = COOP_NONEXCLUSIVE_FOREGROUND;
    o.events() = EVENTS_PER_READ;
    return object;
}

void en_wg_key_states_clear(const rt_callbacks*, uint32_t object)
{
    const auto keys = keyboard_device{object}.keys();
    for (uint32_t i = 0; i < keys.size(); i++)
        keys[i] = 0;
}

// Returns the lowest index whose byte is exactly 0x80. A result of 0 means none was found, or
// entry 0.
uint8_t en_wg_key_state_find_pressed(const rt_callbacks*, uint32_t object)
{
    const auto keys = keyboard_device{object}.keys();
    for (uint32_t i = 0; i < keys.size(); i++)
        if (keys[i] == 0x80)
            return uint8_t(i);
    return 0;
}

// The caller picks the word by passing the widget accessor that returns a reference to it.
uint32_t en_wg_set_field(const rt_callbacks*, uint32_t w, guest::ref<uint32_t> (widget::*field)() const,
                         uint32_t value)
{
    (widget{w}.*field)() = value;
    return 1;
}

uint32_t en_wg_set_bk_mode(const rt_callbacks*, uint32_t w, uint32_t mode)
{
    widget{w}.bk_mode() = mode;
    return 0;
}

uint32_t en_wg_set_member(const rt_callbacks*, button_handler at, const en_wg_member& m)
{
    return set_member(at, m);
}

uint32_t en_wg_set_member(const rt_callbacks*, list_handler at, const en_wg_member& m)
{
    return set_member(at, m);
}

void en_wg_set_plain(const rt_callbacks*, button_handler at, uint32_t function)
{
    set_plain(at, function);
}

void en_wg_set_plain(const rt_callbacks*, list_handler at, uint32_t function)
{
    set_plain(at, function);
}

uint32_t en_wg_get_c4(const rt_callbacks*, uint32_t w)
{
    return button_widget{w}.state();
}

void en_wg_set_colors(const rt_callbacks*, uint32_t w, uint32_t b, uint32_t c)
{
    button_widget{w}.frame_colour() = b;
    button_widget{w}.frame_shadow() = c;
}

void en_wg_store_instance(const rt_callbacks*, uint32_t instance)
{
    // control_create passes this word to CreateWindowExA, so it has to be stored before the first
    // window is made.
    engine_words::window_instance = instance;
}

uint32_t en_wg_set_nav_links(const rt_callbacks*, uint32_t w, const en_wg_links& l)
{
    // The order has to match the link numbers in navigate_widgets, where up is 0 and tab is 5.
    const uint32_t links[6] = {l.up, l.down, l.left, l.right, l.back_tab, l.tab};
    bool any = false;
    for (uint32_t x : links)
        any = any || x != 0;
    widget{w}.nav_flag() = any;
    // With no link given the old ones stay in the record, but the cleared flag keeps
    // navigate_widgets from following them.
    if (any)
        for (uint32_t i = 0; i < 6; i++)
            widget{w}.nav_links()[i] = links[i];
    return w;
}

uint32_t en_wg_nav_link(const rt_callbacks*, uint32_t w, uint32_t i)
{
    return i <= 5 ? widget{w}.nav_links()[i].get() : 0;
}

void widget_lock_set(const rt_callbacks*, uint32_t value)
{
    // Any nonzero value makes navigate_widgets answer "not handled" for every widget.
    engine_words::widget_lock = value;
}

uint32_t app_instance_get(const rt_callbacks*)
{
    // A different word from window_instance, which en_wg_store_instance sets.
    return engine_words::instance;
}

uint8_t en_wg_get_focus(const rt_callbacks*, uint32_t kind, uint32_t i)
{
    switch (kind) {
    // Keys have two entries for each index and this returns the first: index 3 reads entry 6.
    // Mouse and joystick have one entry each.
    case 1: return input::key_pairs[2 * i];
    case 2: return input::mouse_bindings[i];
    case 4: return input::joy_bindings[i];
    default: return 0;
    }
}
