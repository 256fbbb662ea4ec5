// The emulated windows of the nine built-in classes (Button, Static, Edit,
// ListBox, ComboBox, msctls_trackbar32, SysListView32, ScrollBar and the
// dialog class "#32770"): one host record beside each USER32 window, the
// class procedures bound in the fake area, the dialog procedure rules and the
// messages every kind shares.
#pragma once
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum dlg_kind : int32_t {
    KIND_BUTTON = 1,
    KIND_STATIC = 2,
    KIND_EDIT = 3,
    KIND_LISTBOX = 4,
    KIND_COMBO = 5,
    KIND_TRACKBAR = 6,
    KIND_LISTVIEW = 7,
    KIND_SCROLLBAR = 8,
    KIND_DIALOG = 9,
};

constexpr int DLG_RECORDS = 256;
constexpr int DLG_SUBITEMS = 4;

// Window messages and styles the dialog code uses beyond USER32's own.
constexpr uint32_t WM_ENABLE = 0x0A;
constexpr uint32_t WM_SETTEXT = 0x0C;
constexpr uint32_t WM_GETTEXT = 0x0D;
constexpr uint32_t WM_GETTEXTLENGTH = 0x0E;
constexpr uint32_t WM_SETCURSOR = 0x20;
constexpr uint32_t WM_MOUSEACTIVATE = 0x21;
constexpr uint32_t WM_DRAWITEM = 0x2B;
constexpr uint32_t WM_VKEYTOITEM = 0x2E;
constexpr uint32_t WM_CHARTOITEM = 0x2F;
constexpr uint32_t WM_SETFONT = 0x30;
constexpr uint32_t WM_GETFONT = 0x31;
constexpr uint32_t WM_QUERYDRAGICON = 0x37;
constexpr uint32_t WM_COMPAREITEM = 0x39;
constexpr uint32_t WM_NOTIFY = 0x4E;
constexpr uint32_t WM_NCHITTEST = 0x84;
constexpr uint32_t WM_GETDLGCODE = 0x87;
constexpr uint32_t WM_INITDIALOG = 0x110;
constexpr uint32_t WM_COMMAND = 0x111;
constexpr uint32_t WM_HSCROLL = 0x114;
constexpr uint32_t WM_VSCROLL = 0x115;
constexpr uint32_t WM_ENTERIDLE = 0x121;
constexpr uint32_t WM_CTLCOLORMSGBOX = 0x132;
constexpr uint32_t WM_CTLCOLOREDIT = 0x133;
constexpr uint32_t WM_CTLCOLORLISTBOX = 0x134;
constexpr uint32_t WM_CTLCOLORBTN = 0x135;
constexpr uint32_t WM_CTLCOLORDLG = 0x136;
constexpr uint32_t WM_CTLCOLORSTATIC = 0x138;
constexpr uint32_t DM_GETDEFID = 0x400;
constexpr uint32_t DM_SETDEFID = 0x401;
constexpr uint32_t DC_HASDEFID = 0x534B;
constexpr uint32_t IDOK = 1, IDCANCEL = 2;
constexpr int32_t DWL_MSGRESULT = 0, DWL_DLGPROC = 4;
constexpr int32_t GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_ID = -12;

constexpr uint32_t WS_CAPTION = 0xC00000;
constexpr uint32_t WS_BORDER = 0x800000;
constexpr uint32_t WS_VSCROLL = 0x200000;
constexpr uint32_t WS_GROUP = 0x20000;
constexpr uint32_t WS_TABSTOP = 0x10000;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x200;
constexpr uint32_t WS_EX_STATICEDGE = 0x20000;

constexpr uint32_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E;
constexpr uint32_t VK_F4 = 0x73;

// One item of a list box, combo box or list view, in display order.
struct list_item {
    std::string text;
    uint32_t data = 0; // item data, or a list view item's lParam
    std::optional<std::string> sub[DLG_SUBITEMS]; // list view columns 1 to 4
    uint32_t state = 0; // list view LVIS bits
    int32_t image = 0;
};

// The record beside one emulated window; what a real control keeps inside
// Windows. Fields of kinds that do not use them stay at their first values.
struct dlg_window {
    uint32_t handle = 0;
    int32_t kind = 0;
    int32_t order = 0; // creation number: the drawing order
    std::optional<std::string> text;
    uint32_t font = 0; // 0: the default GUI font
    int32_t check = 0, pressed = 0;
    int32_t tracking = 0; // buttons: the left button is held; track bars: 0 idle, 1 thumb, 2 paging
    int32_t hot = -1; // combo boxes: the highlighted row of the open list
    std::vector<list_item> items;
    int32_t selection = -1, top = 0, dropped = 0;
    int32_t minimum = 0, maximum = 100, position = 0;
    int32_t line_size = 1, page_size = 20, tick_freq = 1;
    int32_t caret = 0, limit = 0, anchor = 0;
    uint32_t lv_background = 0xFFFFFFFF, lv_text_color = 0xFFFFFFFF;
    int32_t background_set = 0, text_color_set = 0;
    gdi_canvas picture{};
    uint32_t signature = 0;
    int32_t dirty = 1;
    // Dialogs.
    uint32_t dialog_proc = 0;
    uint32_t focus_before = 0;
    uint32_t own_font = 0; // the template's font, deleted with the dialog
    int32_t modal = 0, ended = 0, default_id = 0, result = 0, idle_sent = 0;

    int32_t count() const { return int32_t(items.size()); }
};

// The records in creation order; removing one closes the gap.
extern dlg_window* dlg_wins[DLG_RECORDS];
extern int dlg_nwins;
// The dialog procedure handed to the next dialog record that is made.
extern uint32_t dlg_pending_proc;
// The window that gets every mouse event, 0 for none.
extern uint32_t dlg_capture_hwnd;

// The record of a window, or null. Painting and notifications call the game,
// which may destroy windows: records are looked up again after such calls.
dlg_window* dlg_find(uint32_t hwnd);
// 0 off, 1 creation and result lines, 2 every message (KX5_DLG_LOG, read once).
int dlg_log();
// A copy of the guest text at address; empty for 0.
std::string dlg_guest_str(uint32_t address);
// The messages every kind shares.
uint32_t dlg_common(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam);
// Frees a record's items; the selection goes and the record is repainted.
void ctl_free(dlg_window* r);
// Drops every record and forgets the import slots and class names of the
// image bound before; the binding table runs it.
void dlg_records_reset();
