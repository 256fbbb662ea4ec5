#include "game/net/lobby_screen.h"

#include "game/net/screen_calls.h"
#include "host/runtime/game_functions.h"

namespace {

using netui::call;
using netui::win;

constexpr uint32_t BACKGROUND = 0x9f6c20, T_PICTURE = 0x4e28f2, DATA_FOLDER = 1;
constexpr uint32_t OP_CREATE = 49, WS_CHILD_REPORT = 0x40000001;
constexpr uint32_t LVM_GETITEMA = 0x1005, LVM_INSERTCOLUMNA = 0x101b, LVM_GETITEMTEXTA = 0x102d;
constexpr uint32_t LVIF_TEXT = 1, LVIF_PARAM = 4, LVCF_ALL = 0x0f;
// LVITEM and LVCOLUMN fields.
constexpr uint32_t LI_MASK = 0, LI_ITEM = 4, LI_SUB_ITEM = 8, LI_TEXT = 20, LI_CAPACITY = 24, LI_PARAM = 32,
                   LI_SIZE = 40;
constexpr uint32_t LC_MASK = 0, LC_FORMAT = 4, LC_WIDTH = 8, LC_TEXT = 12, LC_SUB_ITEM = 20, LC_SIZE = 24;

uint32_t window_of(uint32_t view) { return g_rd32(view); }

} // namespace

uint32_t lobby_next_screen(uint32_t result)
{
    switch (result) {
    case 0: return LS_CONNECTION;
    case 2: return LS_JOIN;
    case 3: return LS_HOST;
    case 5: return LS_CAR_SELECT;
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
    g_wr32(object + netui::WIDGET_CLASS, LV_CLASS);
    call(gf::init_common_controls);
    netui::class_op(object, OP_CREATE, {parent, id, style | WS_CHILD_REPORT, x, y, width, height});
    return object;
}

uint32_t listview_item_data(const rt_callbacks* cb, uint32_t view, uint32_t item)
{
    const uint32_t it = cb->frame;
    g_fill(it, 0, LI_SIZE);
    g_wr32(it + LI_MASK, LVIF_PARAM);
    g_wr32(it + LI_ITEM, item);
    win("SendMessageA", {window_of(view), LVM_GETITEMA, 0, it});
    return g_rd32(it + LI_PARAM);
}

uint32_t listview_item_text(const rt_callbacks* cb, uint32_t view, uint32_t item, uint32_t sub_item, uint32_t buffer,
                      uint32_t capacity)
{
    const uint32_t it = cb->frame;
    g_fill(it, 0, LI_SIZE);
    g_wr32(it + LI_MASK, LVIF_TEXT);
    g_wr32(it + LI_ITEM, item);
    g_wr32(it + LI_SUB_ITEM, sub_item);
    g_wr32(it + LI_TEXT, buffer);
    g_wr32(it + LI_CAPACITY, capacity);
    win("SendMessageA", {window_of(view), LVM_GETITEMTEXTA, item, it});
    return 0;
}

uint32_t listview_insert_column(const rt_callbacks* cb, uint32_t view, uint32_t format, uint32_t width, uint32_t title,
                      uint32_t column)
{
    const uint32_t c = cb->frame;
    g_fill(c, 0, LC_SIZE);
    g_wr32(c + LC_MASK, LVCF_ALL);
    g_wr32(c + LC_FORMAT, format);
    g_wr32(c + LC_WIDTH, width);
    g_wr32(c + LC_TEXT, title);
    g_wr32(c + LC_SUB_ITEM, column);
    win("SendMessageA", {window_of(view), LVM_INSERTCOLUMNA, column, c});
    return 0;
}
