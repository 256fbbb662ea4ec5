/*
 * Keeps a host record for each window of the built-in dialog classes and runs the class procedures
 * behind them. Binding gives each class a fake guest address. A message sent there enters through
 * a small p_ wrapper, and proc_kind finds or makes the record and hands the message to the
 * control's code, the guest's dialog procedure or the dialog defaults. What those leave goes to
 * dlg_common and at last to DefWindowProcA. A record begins with the first creation message and
 * ends with WM_NCDESTROY, and since handlers may destroy windows, proc_kind looks it up again by
 * handle after such calls.
 */
#include "host/win32/user32/win_records.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/os/os.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/ctl.h"
#include "host/win32/user32/dlg_manager.h"
#include "host/win32/user32/dlg_overlay.h"
#include "host/win32/user32/dlg_template.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

dlg_window* dlg_wins[DLG_RECORDS];
int dlg_nwins;
uint32_t dlg_pending_proc;
uint32_t dlg_capture_hwnd;

namespace {

// CREATESTRUCTA's window name.
constexpr uint32_t CS_NAME = 36;

struct dlg_class {
    const char* name;
    rt_host_fn proc;
    uint32_t address;
};

// Not lowered when a record goes, so order values stay unique and rising along the table until a
// reset.
int32_t order_next;
int log_level = -1;

uint32_t proc_kind(int32_t kind, const uint32_t* w, int n);

// A window procedure is called by address alone and gets no kind, so each class needs its own host
// function to supply it.
uint64_t p_button(const uint32_t* w, int n) { return proc_kind(KIND_BUTTON, w, n); }
uint64_t p_static(const uint32_t* w, int n) { return proc_kind(KIND_STATIC, w, n); }
uint64_t p_edit(const uint32_t* w, int n) { return proc_kind(KIND_EDIT, w, n); }
uint64_t p_listbox(const uint32_t* w, int n) { return proc_kind(KIND_LISTBOX, w, n); }
uint64_t p_combo(const uint32_t* w, int n) { return proc_kind(KIND_COMBO, w, n); }
uint64_t p_trackbar(const uint32_t* w, int n) { return proc_kind(KIND_TRACKBAR, w, n); }
uint64_t p_listview(const uint32_t* w, int n) { return proc_kind(KIND_LISTVIEW, w, n); }
uint64_t p_scrollbar(const uint32_t* w, int n) { return proc_kind(KIND_SCROLLBAR, w, n); }
uint64_t p_dialog(const uint32_t* w, int n) { return proc_kind(KIND_DIALOG, w, n); }

// In kind order: the kind of classes[i] is i + 1.
dlg_class classes[9] = {
    {"Button", p_button, 0},       {"Static", p_static, 0},
    {"Edit", p_edit, 0},           {"ListBox", p_listbox, 0},
    {"ComboBox", p_combo, 0},      {"msctls_trackbar32", p_trackbar, 0},
    {"SysListView32", p_listview, 0}, {"ScrollBar", p_scrollbar, 0},
    {"#32770", p_dialog, 0},
};

uint32_t def_proc(uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    return dlg_call("DefWindowProcA", {hwnd, message, wparam, lparam});
}

void free_record(dlg_window* r)
{
    dlg_picture_free(r);
    delete r;
}

// Answers a creation message. With the table full it refuses in the way each message expects, 0
// for WM_NCCREATE and -1 for WM_CREATE; success is 1 and 0.
uint32_t make_record(int32_t kind, uint32_t hwnd, uint32_t message, uint32_t cs)
{
    if (dlg_nwins == DLG_RECORDS)
        return message == WM_NCCREATE ? 0 : 0xFFFFFFFF;
    auto* r = new dlg_window;
    r->handle = hwnd;
    r->kind = kind;
    r->order = order_next++;
    uint32_t name = cs ? g_rd32(cs + CS_NAME) : 0;
    // A value below 0x10000 is an ordinal and not a pointer, and a text starting with byte 0xFF
    // stands for a resource ordinal. Neither is copied, so the record has no text.
    if (name >= 0x10000 && g_rd8(name) != 0xFF)
        r->text = dlg_guest_str(name);
    // Taken while the record is made, so the message after this one already reaches the guest's
    // dialog procedure.
    if (kind == KIND_DIALOG)
        r->dialog_proc = dlg_pending_proc;
    dlg_wins[dlg_nwins++] = r;
    if (dlg_log() >= 1) {
        win_info wi;
        dlg_info(hwnd, &wi);
        fprintf(stderr, "kx5 host: control %x kind %d id %x style %x '%s'\n", hwnd, kind, wi.id, wi.style,
                r->text ? r->text->c_str() : "");
    }
    dlg_overlay_changed = 1;
    return message == WM_NCCREATE ? 1 : 0;
}

// For these messages the dialog procedure's return value is itself the answer. For others a
// nonzero return only means "handled", and the answer lies in DWL_MSGRESULT.
bool keeps_nonzero_result(uint32_t message)
{
    return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == WM_VKEYTOITEM || message == WM_CHARTOITEM || message == WM_QUERYDRAGICON ||
           message == WM_COMPAREITEM || message == WM_NOTIFY;
}

uint32_t default_dialog(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    uint32_t hwnd = r->handle;
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_CLOSE:
        dlg_command(hwnd, IDCANCEL);
        return 0;
    case WM_GETDLGCODE:
        return 0;
    case WM_SETFOCUS:
        // The dialog passes the focus on to its first tab control; when there is none, nothing
        // moves.
        if (uint32_t first = next_tab(hwnd, 0, 0))
            dlg_set_focus(first);
        return 0;
    case DM_GETDEFID:
        // The id goes in the low word and the marker in the high one: default id 1 gives
        // 0x534B0001. An id of 0 means no default.
        return r->default_id ? uint32_t(r->default_id & 0xFFFF) | DC_HASDEFID << 16 : 0;
    case DM_SETDEFID:
        r->default_id = int32_t(wparam);
        for (int i = 0; i < dlg_nwins; i++)
            dlg_wins[i]->dirty = 1;
        return 1;
    case WM_COMMAND:
        return 0;
    default:
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return 0;
        return dlg_common(r, message, wparam, lparam);
    }
}

// The kind argument matters only while the record is made; afterwards the record's own kind
// decides.
uint32_t proc_kind(int32_t kind, const uint32_t* w, int n)
{
    uint32_t hwnd = rt_arg(w, n, 0), message = rt_arg(w, n, 1), wparam = rt_arg(w, n, 2), lparam = rt_arg(w, n, 3);
    dlg_window* r = dlg_find(hwnd);
    if (!r) {
        // Messages before creation or after WM_NCDESTROY must not make a record, so they get the
        // plain default.
        if (message != WM_NCCREATE && message != WM_CREATE)
            return def_proc(hwnd, message, wparam, lparam);
        return make_record(kind, hwnd, message, lparam);
    }
    if (dlg_log() >= 2 && message != WM_GETDLGCODE && message != WM_MOUSEMOVE)
        fprintf(stderr, "kx5 host: msg %x to %x (kind %d) %x %x\n", message, hwnd, r->kind, wparam, lparam);
    if (r->kind != KIND_DIALOG) {
        uint32_t result = 0;
        if (ctl_proc(r, message, wparam, lparam, &result))
            return result;
        // The control's code may have destroyed its window even when it left the message
        // unhandled, so the old pointer can't be used.
        r = dlg_find(hwnd);
        return r ? dlg_common(r, message, wparam, lparam) : 0;
    }
    if (r->dialog_proc) {
        // Cleared first, so that a result left by an earlier message is not taken for the answer
        // to this one.
        dlg_call("SetWindowLongA", {hwnd, uint32_t(DWL_MSGRESULT), 0});
        uint32_t result = w32_call_wndproc(r->dialog_proc, hwnd, message, wparam, lparam);
        // The procedure destroyed its own window: there is no record left to read, and its return
        // value is passed on as it is.
        if (!(r = dlg_find(hwnd)))
            return result;
        // A procedure's 0 for WM_INITDIALOG keeps the focus where it put it.
        if (result != 0 || message == WM_INITDIALOG)
            return keeps_nonzero_result(message) ? result : dlg_call("GetWindowLongA", {hwnd, uint32_t(DWL_MSGRESULT)});
    }
    return default_dialog(r, message, wparam, lparam);
}

void remove_record(dlg_window* r)
{
    int i = 0;
    while (i < dlg_nwins && dlg_wins[i] != r)
        i++;
    if (i == dlg_nwins)
        return;
    // Closes the gap and keeps the creation order. With 5 records, removing index 1 moves 3
    // pointers down and clears slot 4.
    memmove(&dlg_wins[i], &dlg_wins[i + 1], sizeof(dlg_wins[0]) * size_t(dlg_nwins - i - 1));
    dlg_wins[--dlg_nwins] = nullptr;
    // Without this, mouse capture would stay with a handle that has no record.
    if (dlg_capture_hwnd == r->handle)
        dlg_capture_hwnd = 0;
    if (r->own_font) {
        const uint32_t font[1] = {r->own_font};
        gdi_delete_object(font, 1);
    }
    free_record(r);
    dlg_overlay_changed = 1;
}

} // namespace

dlg_window* dlg_find(uint32_t hwnd)
{
    if (!hwnd)
        return nullptr;
    for (int i = 0; i < dlg_nwins; i++)
        if (dlg_wins[i]->handle == hwnd)
            return dlg_wins[i];
    return nullptr;
}

int dlg_log()
{
    // Any value that is set turns logging on: text that is no number parses as 0 and gives level
    // 1, while 2 or more gives level 2.
    if (log_level < 0) {
        const char* v = getenv("KX5_DLG_LOG");
        if (!v)
            log_level = 0;
        else
            log_level = strtol(v, nullptr, 10) < 2 ? 1 : 2;
    }
    return log_level;
}

std::string dlg_guest_str(uint32_t address)
{
    if (!address)
        return std::string();
    // The search for the terminator stops at g_room(address), so text without one is cut there.
    std::string s(g_strnlen(address, g_room(address)), '\0');
    g_read(address, s.data(), s.size());
    return s;
}

uint32_t dlg_common(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    switch (message) {
    case WM_SETTEXT:
        // A null pointer leaves the record with no text at all, which is kept apart from an empty
        // text.
        if (lparam)
            r->text = dlg_guest_str(lparam);
        else
            r->text.reset();
        r->dirty = 1;
        return 1;
    case WM_GETTEXT: {
        // A zero buffer size must be turned away here, or wparam - 1 below would wrap around.
        if (!wparam || !lparam)
            return 0;
        const std::string empty;
        const std::string& t = r->text ? *r->text : empty;
        w32_put_str(lparam, t.c_str(), wparam);
        if (!r->text)
            return 0;
        // The count leaves out the terminator: "Hello" gives 5 in a buffer of 10 and 3 in a buffer
        // of 4.
        return t.size() < wparam - 1 ? uint32_t(t.size()) : wparam - 1;
    }
    case WM_GETTEXTLENGTH:
        return r->text ? uint32_t(r->text->size()) : 0;
    case WM_CLOSE:
    case WM_DESTROY:
    case WM_SETCURSOR:
        return 0;
    case WM_ERASEBKGND:
    case WM_MOUSEACTIVATE:
    case WM_NCHITTEST:
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_PAINT:
        // Nothing is drawn here; the flag only asks for a repaint later.
        r->dirty = 1;
        return 0;
    case WM_SETFONT:
        r->font = wparam;
        r->dirty = 1;
        return 0;
    case WM_GETFONT:
        return r->font;
    case WM_GETDLGCODE:
        return ctl_dlgcode(r);
    case WM_NCDESTROY:
        // This frees r, so neither this function nor its callers may touch the record afterwards.
        remove_record(r);
        return 0;
    default:
        return def_proc(r->handle, message, wparam, lparam);
    }
}

// Empties the list but keeps the record itself, as well as its top and dropped values.
void ctl_free(dlg_window* r)
{
    r->items.clear();
    r->selection = -1;
    r->dirty = 1;
}

// Nonzero means the message was handled and *result is the answer. Static and scroll bar windows
// have no procedure of their own, so the caller goes on to dlg_common.
int ctl_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result)
{
    switch (r->kind) {
    case KIND_BUTTON: return button_proc(r, message, wparam, lparam, result);
    case KIND_EDIT: return edit_proc(r, message, wparam, lparam, result);
    case KIND_LISTBOX: return listbox_proc(r, message, wparam, lparam, result);
    case KIND_COMBO: return combo_proc(r, message, wparam, lparam, result);
    case KIND_TRACKBAR: return trackbar_proc(r, message, wparam, lparam, result);
    case KIND_LISTVIEW: return listview_proc(r, message, wparam, lparam, result);
    default: return 0;
    }
}

void ctl_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h)
{
    switch (r->kind) {
    case KIND_BUTTON: button_paint(r, dc, w, h); break;
    case KIND_STATIC: static_paint(r, dc, w, h); break;
    case KIND_EDIT: edit_paint(r, dc, w, h); break;
    case KIND_LISTBOX: listbox_paint(r, dc, w, h); break;
    case KIND_COMBO: combo_paint(r, dc, w, h); break;
    case KIND_TRACKBAR: trackbar_paint(r, dc, w, h); break;
    case KIND_LISTVIEW: listview_paint(r, dc, w, h); break;
    case KIND_SCROLLBAR: scrollbar_paint(r, dc, w, h); break;
    default: break;
    }
}

void dlg_records_reset()
{
    // Records are freed directly, without sending their windows any message.
    for (int i = 0; i < dlg_nwins; i++) {
        free_record(dlg_wins[i]);
        dlg_wins[i] = nullptr;
    }
    dlg_nwins = 0;
    dlg_pending_proc = 0;
    dlg_capture_hwnd = 0;
    order_next = 0;
    log_level = -1;
    dlg_imports_reset();
    dlg_overlay_reset();
    dlg_templates_reset();
    ctl_listview_reset();
}

uint32_t w32dlg_class_proc(const char* name)
{
    if (!name)
        return 0;
    // The match ignores case, so "BUTTON" finds Button. An unknown name gives 0, as does a known
    // one before binding.
    for (const dlg_class& c : classes)
        if (os_strcasecmp(c.name, name) == 0)
            return c.address;
    return 0;
}

RT_BIND_TABLE(host_dialogs)
{
    // Static, so the name pointers handed to rt_bind stay valid after this function returns.
    static char names[9][64];
    dlg_records_reset();
    for (int i = 0; i < 9; i++) {
        dlg_class& c = classes[i];
        c.address = rt_fake_alloc(16);
        snprintf(names[i], sizeof names[i], "%s window procedure", c.name);
        rt_bind(c.address, c.proc, names[i]);
    }
}
