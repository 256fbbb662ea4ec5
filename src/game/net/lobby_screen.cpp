/*
 * Paints the lobby's background, runs its dialog and returns the address of the function for the
 * screen that follows. The list-view functions each build one item or column record in the
 * caller's frame, zero it, set the mask for the fields in use and send it to the control.
 * SendMessageA returns only when the control is done, so the record need not outlive the call.
 */
#include "game/net/lobby_screen.h"

#include "game/engine/win32_records.h"
#include "game/net/screen_calls.h"
#include "host/runtime/game_functions.h"

namespace {

using netui::call;
using netui::win;

constexpr uint32_t BACKGROUND = 0x9f6c20, T_PICTURE = 0x4e28f2, DATA_FOLDER = 1;
constexpr uint32_t OP_CREATE = 49, WS_CHILD_REPORT = 0x40000001;
constexpr uint32_t LVM_GETITEMA = 0x1005, LVM_INSERTCOLUMNA = 0x101b, LVM_GETITEMTEXTA = 0x102d;
constexpr uint32_t LVIF_TEXT = 1, LVIF_PARAM = 4, LVCF_ALL = 0x0f;
// The bytes the game clears for an item record: a later LVITEM's size.
constexpr uint32_t LI_CLEARED = 40;

uint32_t window_of(uint32_t view) { return widget(view).hwnd(); }

} // namespace

uint32_t lobby_next_screen(uint32_t result)
{
    switch (result) {
    case 0: return LS_CONNECTION;
    case 2: return LS_JOIN;
    case 3: return LS_HOST;
    case 5: return LS_CAR_SELECT;
    // Result 1 ends up here together with any value not listed, so an unexpected result still
    // leads to a screen.
    default: return LS_TITLE;
    }
}

uint32_t lobby_screen(const rt_callbacks* cb)
{
    const uint32_t path = cb->frame;
    g_fill(path, 0, 260);
    call(gf::file_build_path, path, T_PICTURE, DATA_FOLDER);
    call(gf::render_set_background, BACKGROUND, path);
    call(gf::background_blit, BACKGROUND);
    call(gf::present_frame);
    const uint32_t next = lobby_next_screen(call(gf::net_dialog_run));
    call(gf::picture_release, BACKGROUND);
    return next;
}

uint32_t listview_ctor(const rt_callbacks*, uint32_t object, uint32_t parent, uint32_t id, uint32_t style,
                      uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    call(gf::widget_base_create, object, parent);
    widget(object).class_table() = LV_CLASS;
    // Registers the list-view window class, which must exist before the create operation below can
    // make a window of it.
    call(gf::init_common_controls);
    netui::class_op(object, OP_CREATE, {parent, id, style | WS_CHILD_REPORT, x, y, width, height});
    return object;
}

uint32_t listview_item_data(const rt_callbacks* cb, uint32_t view, uint32_t item)
{
    const win32::lvitem it{cb->frame};
    g_fill(it.address(), 0, LI_CLEARED);
    it.mask() = LVIF_PARAM;
    it.item() = int32_t(item);
    win("SendMessageA", {window_of(view), LVM_GETITEMA, 0, it.address()});
    // Stays at the 0 from the fill unless the control wrote the item's value.
    return it.lparam();
}

uint32_t listview_item_text(const rt_callbacks* cb, uint32_t view, uint32_t item, uint32_t sub_item, uint32_t buffer,
                      uint32_t capacity)
{
    const win32::lvitem it{cb->frame};
    g_fill(it.address(), 0, LI_CLEARED);
    it.mask() = LVIF_TEXT;
    it.item() = int32_t(item);
    it.sub_item() = int32_t(sub_item);
    it.text() = buffer;
    it.text_max() = int32_t(capacity);
    // This message takes the item's index as its own parameter; the text lands in the caller's
    // buffer, and the length the control reports is dropped.
    win("SendMessageA", {window_of(view), LVM_GETITEMTEXTA, item, it.address()});
    return 0;
}

uint32_t listview_insert_column(const rt_callbacks* cb, uint32_t view, uint32_t format, uint32_t width, uint32_t title,
                      uint32_t column)
{
    const win32::lvcolumn c{cb->frame};
    g_fill(c.address(), 0, win32::lvcolumn::size);
    // 0x0f is 1 + 2 + 4 + 8: format, width, text and sub-item are all valid.
    c.mask() = LVCF_ALL;
    c.format() = int32_t(format);
    c.width() = int32_t(width);
    c.text() = title;
    c.sub_item() = int32_t(column);
    win("SendMessageA", {window_of(view), LVM_INSERTCOLUMNA, column, c.address()});
    return 0;
}
