#include "game/engine/widget_kinds.h"

#include "game/engine/calls.h"
#include "game/engine/widgets.h"
#include "game/engine/windows.h"

namespace {

// The game's class-name strings; the kinds without a text take the empty
// string just before their class name as the window name.
constexpr uint32_t C_BUTTON = 0x4e30f6, C_LISTBOX = 0x4e30fe, C_COMBOBOX = 0x4e3107, C_EDIT = 0x4e3110,
                   C_STATIC = 0x4e3115, C_LISTVIEW = 0x4e311d, C_TRACKBAR = 0x4e312c;
constexpr uint32_t WS_CHILD = 0x40000000, LISTBOX_STYLE = 0x40100001, COMBOBOX_STYLE = 0x40200000,
                   BS_OWNERDRAW = 0xb;
constexpr uint32_t IMAGE_CREATE_SLOT = 0x4e51c0;
constexpr uint32_t LB_ERR = 0xffffffff, LB_ERRSPACE = 0xfffffffe;
constexpr uint32_t LB_ADDSTRING = 0x180, LB_GETCURSEL = 0x188, LB_GETTEXT = 0x189, LB_GETITEMDATA = 0x199,
                   LB_SETITEMDATA = 0x19a, LVM_INSERTITEMA = 0x1007, LVM_SETITEMTEXTA = 0x102e, WM_SETTEXT = 0x0c,
                   WM_GETTEXT = 0x0d, BM_SETSTYLE = 0xf4;
// LVITEMA.
constexpr uint32_t LV_MASK = 0, LV_ITEM = 4, LV_SUB_ITEM = 8, LV_STATE = 12, LV_STATE_MASK = 16, LV_TEXT = 20,
                   LV_TEXT_MAX = 24, LV_PARAM = 32, LVIF_TEXT_STATE_PARAM = 13;
constexpr uint32_t TEXT_BUTTON_PICTURES = 12, PICTURE_BUTTON_PICTURES = 4;
constexpr uint32_t TEXT_BUTTON_COLOURS[4] = {0x808000, 0xffff00, 0xffffff, 0x7f7f7f};

uint32_t sm(const rt_callbacks* cb, uint32_t w, uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0)
{
    return en_win(cb, "SendMessageA", {g_rd32(w + WO_HWND), message, wparam, lparam});
}

// The class's create-window slot with the nine creation words.
uint32_t create_slot(const rt_callbacks* cb, uint32_t fn, std::initializer_list<uint32_t> words)
{
    return uint32_t(cb->call(cb->user, fn, words.begin(), int(words.size())));
}

void clear_pictures(const rt_callbacks* cb, uint32_t at, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        component_clear(cb, at + WG_PICTURE_SLOT * i);
}

} // namespace

uint32_t create_button(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                           uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    g_wr32(w + WG_STYLE, style | WS_CHILD);
    return control_create(cb, w, C_BUTTON, parent, id, text, g_rd32(w + WG_STYLE), x, y, width, height);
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

uint32_t picture_button_create(const rt_callbacks* cb, uint32_t w, uint32_t word)
{
    widget_base_create(cb, w, word);
    clear_pictures(cb, w + WG_PICTURES, PICTURE_BUTTON_PICTURES);
    g_wr32(w + WO_CLASS, WG_PICTURE_BUTTON_CLASS);
    for (uint32_t at = 84; at <= 100; at += 4)
        g_wr32(w + at, 0);
    return w;
}

uint32_t widget_base_init(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                              uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    picture_button_create(cb, w, parent);
    g_wr32(w + WG_STYLE, style | WS_CHILD);
    create_slot(cb, g_rd32(g_rd32(w + WO_CLASS) + WG_SLOT_CREATE),
                {w, parent, id, text, g_rd32(w + WG_STYLE), x, y, width, height});
    return w;
}

uint32_t widget_create_text_button(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id,
                                       uint32_t text, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                                       uint32_t height)
{
    widget_base_init(cb, w, parent, id, text, (style & 0xffff0000) | BS_OWNERDRAW, x, y, width, height);
    clear_pictures(cb, w + WG_TEXT_PICTURES, TEXT_BUTTON_PICTURES);
    g_wr32(w + WO_CLASS, WG_TEXT_BUTTON_CLASS);
    g_wr32(w + WG_PICTURE_FLAGS, 0);
    g_wr32(w + WG_BUTTON_STYLE, style);
    g_wr32(w + WG_STATE, 0);
    g_wr32(w + WG_STATE_COUNT, style & 8 ? 3 : 2);
    for (uint32_t i = 0; i < 4; i++)
        g_wr32(w + WG_TEXT_COLOURS + 4 * i, TEXT_BUTTON_COLOURS[i]);
    create_slot(cb, g_rd32(WG_TEXT_BUTTON_CLASS + WG_SLOT_SETUP), {w, 1, WG_TEXT_BUTTON_CLASS, text});
    return w;
}

uint32_t widget_create_panel(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                                 uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    widget_base_create(cb, w, parent);
    g_wr32(w + WO_CLASS, WG_LIST_CLASS);
    for (uint32_t at = 84; at <= 120; at += 4)
        g_wr32(w + at, 0);
    create_slot(cb, g_rd32(WG_LIST_CLASS + WG_SLOT_CREATE),
                {w, parent, id, style | LISTBOX_STYLE, x, y, width, height});
    return w;
}

uint32_t widget_create_sprite(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                  uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    widget_base_create(cb, w, parent);
    g_wr32(w + WO_CLASS, WG_SPRITE_CLASS);
    for (uint32_t at = 84; at <= 100; at += 4)
        g_wr32(w + at, 0);
    create_slot(cb, g_rd32(WG_SPRITE_CLASS + WG_SLOT_CREATE),
                {w, parent, id, text, style | WS_CHILD, x, y, width, height});
    return w;
}

uint32_t widget_image_create(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                 uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    widget_base_create(cb, w, parent);
    g_wr32(w + WO_CLASS, WG_IMAGE_CLASS);
    create_slot(cb, g_rd32(IMAGE_CREATE_SLOT), {w, parent, id, text, style | WS_CHILD, x, y, width, height});
    return w;
}

uint32_t widget_style_finalize(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                   uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    g_wr32(w + WG_BUTTON_STYLE, style);
    g_wr32(w + WG_STATE_COUNT, style & 8 ? 3 : 2);
    return create_button(cb, w, parent, id, text, (style & 0xffff0000) | BS_OWNERDRAW, x, y, width, height);
}

uint32_t component_clear(const rt_callbacks*, uint32_t slot)
{
    for (uint32_t at : {16u, 12u, 8u, 0u})
        g_wr32(slot + at, 0);
    return slot;
}

uint32_t list_add_item(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t data)
{
    const uint32_t i = sm(cb, w, LB_ADDSTRING, 0, text);
    if (i == LB_ERR || i == LB_ERRSPACE)
        return i;
    return sm(cb, w, LB_SETITEMDATA, i, data);
}

uint32_t list_select_current(const rt_callbacks* cb, uint32_t w)
{
    return sm(cb, w, LB_GETITEMDATA, sm(cb, w, LB_GETCURSEL));
}

uint32_t list_get_cursel(const rt_callbacks* cb, uint32_t w) { return sm(cb, w, LB_GETCURSEL); }
uint32_t list_text(const rt_callbacks* cb, uint32_t w, uint32_t index, uint32_t buffer)
{
    return sm(cb, w, LB_GETTEXT, index, buffer);
}

uint32_t listview_insert(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t index, uint32_t data)
{
    const uint32_t item = cb->frame;
    g_wr32(item + LV_MASK, LVIF_TEXT_STATE_PARAM);
    g_wr32(item + LV_ITEM, index);
    g_wr32(item + LV_SUB_ITEM, 0);
    g_wr32(item + LV_STATE, 0);
    g_wr32(item + LV_STATE_MASK, 0);
    g_wr32(item + LV_TEXT, text);
    g_wr32(item + LV_TEXT_MAX, en_win(cb, "lstrlenA", {text}));
    g_wr32(item + LV_PARAM, data);
    return sm(cb, w, LVM_INSERTITEMA, 0, item);
}

uint32_t listview_get_text(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t item, uint32_t sub_item)
{
    const uint32_t lv = cb->frame;
    g_wr32(lv + LV_TEXT, text);
    g_wr32(lv + LV_SUB_ITEM, sub_item);
    return sm(cb, w, LVM_SETITEMTEXTA, item, lv);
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
    g_wr32(w + WG_STYLE, style);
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
