/*
 * Creates the engine's Windows controls and carries out single operations on them by message.
 * Plain create functions add a class name and style bits and go on to control_create, which fills
 * in the window handle. Constructors work in a fixed order: base record, cleared words, class
 * table, then the create function read from that table, because the base step writes a class table
 * of its own. Later operations go through sm, which takes the window handle from the record, so
 * the control has to be created first.
 */
#include "game/engine/widget_kinds.h"

#include "game/engine/calls.h"
#include "game/engine/widgets.h"
#include "game/engine/win32_records.h"
#include "game/engine/windows.h"

namespace {

// The game's class-name strings; the kinds without a text take the empty
// string just before their class name as the window name.
constexpr uint32_t C_BUTTON = 0x4e30f6, C_LISTBOX = 0x4e30fe, C_COMBOBOX = 0x4e3107, C_EDIT = 0x4e3110,
                   C_STATIC = 0x4e3115, C_LISTVIEW = 0x4e311d, C_TRACKBAR = 0x4e312c;
// LISTBOX_STYLE is WS_CHILD with WS_HSCROLL and LBS_NOTIFY; COMBOBOX_STYLE is WS_CHILD with
// WS_VSCROLL. Both therefore need no separate WS_CHILD where they are added.
constexpr uint32_t WS_CHILD = 0x40000000, LISTBOX_STYLE = 0x40100001, COMBOBOX_STYLE = 0x40200000,
                   BS_OWNERDRAW = 0xb;
// These are -1 and -2 as unsigned words, so they have to be compared for equality; a test for
// below zero would not catch them.
constexpr uint32_t LB_ERR = 0xffffffff, LB_ERRSPACE = 0xfffffffe;
constexpr uint32_t LB_ADDSTRING = 0x180, LB_GETCURSEL = 0x188, LB_GETTEXT = 0x189, LB_GETITEMDATA = 0x199,
                   LB_SETITEMDATA = 0x19a, LVM_INSERTITEMA = 0x1007, LVM_SETITEMTEXTA = 0x102e, WM_SETTEXT = 0x0c,
                   WM_GETTEXT = 0x0d, BM_SETSTYLE = 0xf4;
// LVIF_TEXT (1), LVIF_PARAM (4) and LVIF_STATE (8) together.
constexpr uint32_t LVIF_TEXT_STATE_PARAM = 13;
constexpr uint32_t TEXT_BUTTON_PICTURES = 12, PICTURE_BUTTON_PICTURES = 4;
// Copied in this order into the text_colours of each new text button.
constexpr uint32_t TEXT_BUTTON_COLOURS[4] = {0x808000, 0xffff00, 0xffffff, 0x7f7f7f};

// The send is synchronous: records and buffers whose addresses go in the parameters need to stay
// valid only until it returns.
uint32_t sm(const rt_callbacks* cb, uint32_t w, uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0)
{
    return en_win(cb, "SendMessageA", {window_object{w}.hwnd(), message, wparam, lparam});
}

// The class's create-window slot with the nine creation words.
uint32_t create_slot(const rt_callbacks* cb, uint32_t fn, std::initializer_list<uint32_t> words)
{
    // The length of the list is the argument count, so the same helper serves nine-word creation,
    // the list's eight words (it has no text) and the four-word setup call. The record w comes
    // first in each list.
    return uint32_t(cb->call(cb->user, fn, words.begin(), int(words.size())));
}

// Slot is a callable that maps an index to a picture slot, which lets one loop serve both
// plain_picture and text_picture.
template <class Slot>
void clear_pictures(const rt_callbacks* cb, Slot slot, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        component_clear(cb, slot(i).address());
}

// The handler words a constructor clears: the button handler, or both list events.
void clear_words(uint32_t from, uint32_t count)
{
    // The view has ten elements because the longest run cleared is a list's two events of five
    // words each; a larger count would leave the view.
    for (uint32_t i = 0; i < count; i++)
        guest::array<uint32_t, 10>{from}[i] = 0;
}

} // namespace

uint32_t create_button(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                           uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const button_widget b{w};
    // The combined style is kept in the record as well as passed on, so the record holds what the
    // window was asked for, WS_CHILD included.
    b.window_style() = style | WS_CHILD;
    return control_create(cb, w, C_BUTTON, parent, id, text, b.window_style(), x, y, width, height);
}

uint32_t create_listbox(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                            uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return control_create(cb, w, C_LISTBOX, parent, id, C_LISTBOX - 1, style | LISTBOX_STYLE, x, y,
                              width, height);
}

uint32_t create_combobox(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                             uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return control_create(cb, w, C_COMBOBOX, parent, id, C_COMBOBOX - 1, style | COMBOBOX_STYLE, x,
                              y, width, height);
}

uint32_t create_edit(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                         uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return control_create(cb, w, C_EDIT, parent, id, text, style | WS_CHILD, x, y, width, height);
}

uint32_t create_static(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                           uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return control_create(cb, w, C_STATIC, parent, id, text, style | WS_CHILD, x, y, width, height);
}

// The style is passed on as given, with no WS_CHILD added, so a caller that wants a child window
// has to include that bit itself.
uint32_t create_listview(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                             uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return control_create(cb, w, C_LISTVIEW, parent, id, C_LISTVIEW - 1, style, x, y, width, height);
}

uint32_t create_trackbar(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                             uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    return control_create(cb, w, C_TRACKBAR, parent, id, C_TRACKBAR - 1, style | WS_CHILD, x, y,
                              width, height);
}

// Builds the record only; no window exists when it returns. The third argument just travels to
// widget_base_create, which ignores it.
uint32_t picture_button_create(const rt_callbacks* cb, uint32_t w, uint32_t word)
{
    widget_base_create(cb, w, word);
    const button_widget b{w};
    clear_pictures(cb, [&](uint32_t k) { return b.plain_picture(k); }, PICTURE_BUTTON_PICTURES);
    // Has to come after widget_base_create, which writes the base class table to the same word.
    b.base().class_table() = WG_PICTURE_BUTTON_CLASS;
    // A handler is five words: target, plain function, thunk, this offset and the third word. Zero
    // in target and plain means that no handler is set.
    clear_words(b.handler().address(), 5);
    return w;
}

// Record and window in one step. The result of the create call is dropped and w is returned either
// way, so the return value does not tell whether the window was made.
uint32_t widget_base_init(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                              uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    picture_button_create(cb, w, parent);
    const button_widget b{w};
    b.window_style() = style | WS_CHILD;
    // methods_of goes through the class table, so this reaches the picture button's create
    // function, also when a text button is being built, whose own table is set only later.
    create_slot(cb, methods_of(w).create(),
                {w, parent, id, text, b.window_style(), x, y, width, height});
    return w;
}

// The caller's style is split in two: its upper half goes to Windows with BS_OWNERDRAW as the
// button type, while the whole word is kept in button_style for the engine. For example 0x5000000c
// creates a window with style 0x5000000b, and the kept 0x5000000c has bit 8 set, which gives three
// states.
uint32_t widget_create_text_button(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id,
                                       uint32_t text, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                                       uint32_t height)
{
    widget_base_init(cb, w, parent, id, text, (style & 0xffff0000) | BS_OWNERDRAW, x, y, width, height);
    const button_widget b{w};
    clear_pictures(cb, [&](uint32_t k) { return b.text_picture(k); }, TEXT_BUTTON_PICTURES);
    b.base().class_table() = WG_TEXT_BUTTON_CLASS;
    b.picture_flags_word() = 0;
    b.button_style() = style;
    b.state() = 0;
    // Bit 8 selects three states instead of two; widget_cycle_input wraps the state at this count.
    b.state_count() = style & 8 ? 3 : 2;
    for (uint32_t i = 0; i < 4; i++)
        b.text_colours()[i] = TEXT_BUTTON_COLOURS[i];
    // Runs last, because the setup function is looked up in the table set above and then finds
    // pictures, state and colours already initialised.
    create_slot(cb, methods_of(w).setup(), {w, 1, WG_TEXT_BUTTON_CLASS, text});
    return w;
}

uint32_t widget_create_panel(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                                 uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    widget_base_create(cb, w, parent);
    const list_widget l{w};
    l.base().class_table() = WG_LIST_CLASS;
    // Ten words from event1 cover both event handlers, so fire finds neither a member nor a plain
    // function until one is set.
    clear_words(l.event1().address(), 10);
    create_slot(cb, methods_of(w).create(),
                {w, parent, id, style | LISTBOX_STYLE, x, y, width, height});
    return w;
}

uint32_t widget_create_sprite(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                  uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    widget_base_create(cb, w, parent);
    const button_widget b{w};
    b.base().class_table() = WG_SPRITE_CLASS;
    // Only the handler is cleared here; unlike the picture button, this kind has no picture slots
    // reset, and its style is not stored in the record.
    clear_words(b.handler().address(), 5);
    create_slot(cb, methods_of(w).create(),
                {w, parent, id, text, style | WS_CHILD, x, y, width, height});
    return w;
}

uint32_t widget_image_create(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                 uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    widget_base_create(cb, w, parent);
    widget{w}.class_table() = WG_IMAGE_CLASS;
    // The create function is read from a fixed word, not through methods_of as in the other
    // constructors.
    create_slot(cb, engine_words::image_create_slot, {w, parent, id, text, style | WS_CHILD, x, y, width, height});
    return w;
}

// Splits the style as widget_create_text_button does, but for a record that is already
// constructed: pictures, state, colours and class table stay as they are. It returns the status of
// control_create, not w.
uint32_t widget_style_finalize(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                   uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    button_widget{w}.button_style() = style;
    button_widget{w}.state_count() = style & 8 ? 3 : 2;
    return create_button(cb, w, parent, id, text, (style & 0xffff0000) | BS_OWNERDRAW, x, y, width, height);
}

// Zeroes the four words and releases nothing, so a slot that still owns a resource or palette has
// to be freed before it is cleared.
uint32_t component_clear(const rt_callbacks*, uint32_t slot)
{
    const picture_slot p{slot};
    p.resource() = 0;
    p.bits() = 0;
    p.info() = 0;
    p.palette() = 0;
    return slot;
}

uint32_t list_add_item(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t data)
{
    const uint32_t i = sm(cb, w, LB_ADDSTRING, 0, text);
    // An error code must not go on as an index, so the data is stored only for a row that was
    // really added. The index comes from the list itself because a sorted list may place the text
    // anywhere.
    if (i == LB_ERR || i == LB_ERRSPACE)
        return i;
    return sm(cb, w, LB_SETITEMDATA, i, data);
}

// Changes no selection: it returns the data word attached to the selected row. With no selection
// the inner message gives LB_ERR, the outer one fails on that index and LB_ERR is returned, which
// looks the same as a data word of 0xffffffff.
uint32_t list_select_current(const rt_callbacks* cb, uint32_t w)
{
    return sm(cb, w, LB_GETITEMDATA, sm(cb, w, LB_GETCURSEL));
}

uint32_t list_get_cursel(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, LB_GETCURSEL); }
// LB_GETTEXT takes no size, so the buffer must hold the whole text and its terminator.
uint32_t list_text(const rt_callbacks* cb, uint32_t w, uint32_t index, uint32_t buffer)
{
    return sm(cb, w, LB_GETTEXT, index, buffer);
}

uint32_t listview_insert(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t index, uint32_t data)
{
    // The item is built in the scratch frame, which listview_get_text uses too, so nothing in it
    // may be relied on after the call.
    const win32::lvitem item{cb->frame};
    item.mask() = LVIF_TEXT_STATE_PARAM;
    item.item() = int32_t(index);
    item.sub_item() = 0;
    item.state() = 0;
    // With a zero mask no state bit is applied, although the state field is marked as valid.
    item.state_mask() = 0;
    item.text() = text;
    item.text_max() = int32_t(en_win(cb, "lstrlenA", {text}));
    item.lparam() = data;
    return sm(cb, w, LVM_INSERTITEMA, 0, item.address());
}

// Writes a cell, whatever the name says: text is the input. LVM_SETITEMTEXTA takes the row from
// wparam and reads only the text and the column from the record, so the other fields are left
// unset. Column 0 is the row's own label.
uint32_t listview_get_text(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t item, uint32_t sub_item)
{
    const win32::lvitem lv{cb->frame};
    lv.text() = text;
    lv.sub_item() = int32_t(sub_item);
    return sm(cb, w, LVM_SETITEMTEXTA, item, lv.address());
}

uint32_t window_get_text(const rt_callbacks* cb, uint32_t w, uint32_t buffer, uint32_t size)
{
    return sm(cb, w, WM_GETTEXT, size, buffer);
}
uint32_t widget_set_label(const rt_callbacks* cb, uint32_t w, uint32_t text)
{
    return sm(cb, w, WM_SETTEXT, 0, text);
}
uint32_t widget_set_style_msg(const rt_callbacks* cb, uint32_t w, uint32_t style, uint32_t redraw)
{
    // Replaces the stored style entirely; bits missing from the argument, such as WS_CHILD,
    // disappear from the record's copy.
    button_widget{w}.window_style() = style;
    return sm(cb, w, BM_SETSTYLE, style, redraw);
}

uint32_t sm_f0(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, 0xf0); }
uint32_t sm_f1(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0xf1, a2); }
uint32_t sm_f2(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, 0xf2); }
uint32_t sm_f3(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0xf3, a2); }
uint32_t button_click(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, 0xf5); }
uint32_t edit_limit_text(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0xc5, 0, a2); }
uint32_t combo_add(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x143, 0, a2); }
uint32_t combo_get(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, 0x147); }
uint32_t combo_set(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x14e, a2); }
uint32_t list_add(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x180, 0, a2); }
uint32_t list_insert(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3) { return sm(cb, w, 0x181, a2, a3); }
uint32_t list_delete(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x182, a2); }
uint32_t list_reset(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, 0x184); }
uint32_t list_set_cursel(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x186, a2); }
uint32_t list_count(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, 0x18b); }
uint32_t list_item_data(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x199, a2); }
uint32_t list_find_exact(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3)
{
    return sm(cb, w, 0x1a2, a2, a3);
}
uint32_t trackbar_get(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, 0x400); }
uint32_t trackbar_set(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3) { return sm(cb, w, 0x405, a2, a3); }
// Packs two 16-bit limits into one word, a2 low and a3 high: 10 and 100 give 0x0064000a. The mask
// keeps a negative a2 from overwriting the high half. The last argument, a4, is the one sent as
// wparam.
uint32_t trackbar_range(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3, uint32_t a4)
{
    return sm(cb, w, 0x406, a4, a3 << 16 | (a2 & 0xffff));
}
uint32_t trackbar_ticks(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3)
{
    return sm(cb, w, 0x414, a2, a3);
}
uint32_t trackbar_page(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x415, 0, a2); }
uint32_t sm_1001(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x1001, 0, a2); }
uint32_t listview_item_count(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, 0x1004); }
uint32_t listview_ensure_visible(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3)
{
    return sm(cb, w, 0x1013, a2, a3);
}
uint32_t sm_1024(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x1024, 0, a2); }
uint32_t sm_1026(const rt_callbacks* cb, uint32_t w, uint32_t a2) { return sm(cb, w, 0x1026, 0, a2); }
