/*
 * Gives dialogs their keyboard behaviour and carries host code's calls to the guest's USER32
 * imports. dlg_call finds an import slot by name and runs it; dlg_info, dlg_send and the focus
 * helpers are built on that. A key message enters through w32dlg_IsDialogMessageA or is made by
 * controller_keys from a gamepad press. Both hand it to dialog_message, which asks the target
 * window for its dialog code and then dispatches the message, moves the focus or sends a command.
 * The import cache and the pad states last until dlg_imports_reset.
 */
#include "host/win32/user32/dlg_manager.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_window.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int CACHE = 32;
constexpr int MAX_ANCESTORS = 16;
constexpr int PADS = 4;
constexpr uint32_t EM_SETSEL = 0xB1, BM_CLICK = 0xF5;
constexpr uint32_t DLGC_WANTARROWS = 1, DLGC_WANTTAB = 2, DLGC_WANTALLKEYS = 4;
constexpr int SC_LSHIFT = 225, SC_RSHIFT = 229;

struct import_entry {
    char name[48];
    uint32_t slot;
};

// Slots by import name, with the first ncache entries in use. An entry whose slot is 0 records a
// failed lookup, which dlg_import_slot tries again on the next call.
import_entry cache[CACHE];
int ncache;
// Names already reported as missing: said once each.
char told[CACHE][48];
int ntold;

// SDL game-controller buttons and the keys they stand for.
const struct {
    int button;
    uint32_t vk;
} PAD_KEYS[6] = {{11, VK_UP}, {12, VK_DOWN}, {13, VK_LEFT}, {14, VK_RIGHT}, {0, VK_RETURN}, {1, VK_ESCAPE}};
// Last state seen of the mapped buttons, per pad, so that controller_keys reacts to the change
// from 0 to 1 and not to a button being held.
uint8_t prev[PADS][6];

uint32_t find_slot(const char* name)
{
    for (const char* dll : {"USER32.dll!", "USER32.DLL!"}) {
        char text[80];
        snprintf(text, sizeof text, "%s%s", dll, name);
        if (uint32_t slot = rt_import_slot(text))
            return slot;
    }
    return 0;
}

void tell_missing(const char* name)
{
    for (int i = 0; i < ntold; i++)
        if (strcmp(told[i], name) == 0)
            return;
    if (ntold < CACHE)
        snprintf(told[ntold++], sizeof told[0], "%s", name);
    fprintf(stderr, "kx5 host: dialogs: %s is not imported\n", name);
}

bool usable(const win_info& i) { return (i.style & WS_VISIBLE) && !(i.style & WS_DISABLED); }

// The low four style bits hold the button type: 0 push, 1 default push, 4 radio, 7 group box, 9
// auto radio, 0xB owner-drawn.
uint32_t button_type(const win_info& i) { return i.style & 0xF; }

// The group around position at of the list: [*first, *end).
void group_of(const uint32_t* kids, int n, int at, int* first, int* end)
{
    win_info wi;
    int s = at;
    // Walks back to the nearest WS_GROUP control, at itself included, or to index 0. With WS_GROUP
    // on 2 and 5 of seven children, at = 3 gives first 2 and end 5.
    while (s > 0 && !(dlg_info(kids[s], &wi) && (wi.style & WS_GROUP)))
        s--;
    // Starts one past s, since the control that opens the group carries WS_GROUP itself and would
    // stop the loop at once.
    int e = s + 1;
    while (e < n && dlg_info(kids[e], &wi) && !(wi.style & WS_GROUP))
        e++;
    *first = s;
    *end = e;
}

int index_of(const uint32_t* kids, int n, uint32_t hwnd)
{
    for (int i = 0; i < n; i++)
        if (kids[i] == hwnd)
            return i;
    return -1;
}

void translate_dispatch(uint32_t msg)
{
    dlg_call("TranslateMessage", {msg});
    dlg_call("DispatchMessageA", {msg});
}

void tab_navigation(uint32_t dialog, uint32_t focus)
{
    const uint8_t* keys = host_keyboard_state(nullptr);
    // Shift comes from the host keyboard, as a key message does not carry it.
    int backward = keys[SC_LSHIFT] || keys[SC_RSHIFT];
    uint32_t n = next_tab(dialog, focus, backward);
    if (!n)
        return;
    dlg_set_focus(n);
    dlg_window* r = dlg_find(n);
    // Tabbing into an edit selects its whole text (0 to -1), so that typing replaces it.
    if (r && r->kind == KIND_EDIT)
        dlg_send(n, EM_SETSEL, 0, 0xFFFFFFFF);
}

void group_navigation(uint32_t dialog, uint32_t focus, uint32_t key)
{
    uint32_t n = next_group(dialog, focus, key == VK_LEFT || key == VK_UP);
    if (!n)
        return;
    dlg_set_focus(n);
    dlg_window* r = dlg_find(n);
    win_info wi;
    // An arrow key both moves to an auto radio button and selects it, hence the click; other kinds
    // just get the focus.
    if (r && r->kind == KIND_BUTTON && dlg_info(n, &wi) && button_type(wi) == 9)
        dlg_send(n, BM_CLICK, 0, 0);
}

void enter_or_escape(uint32_t dialog, uint32_t msg, uint32_t focus, uint32_t key)
{
    if (key == VK_RETURN) {
        dlg_window* f = dlg_find(focus);
        win_info wi;
        if (f && f->kind == KIND_BUTTON && dlg_info(focus, &wi)) {
            uint32_t t = button_type(wi);
            // A focused push, default push or owner-drawn button answers Enter with its own id,
            // ahead of the dialog's default.
            if (t == 0 || t == 1 || t == 0xB) {
                dlg_command(dialog, wi.id & 0xFFFF);
                return;
            }
        }
        uint32_t id = IDOK;
        if (dialog) {
            uint32_t r = dlg_send(dialog, DM_GETDEFID, 0, 0);
            // DM_GETDEFID packs its answer: DC_HASDEFID in the high word marks the low word as a
            // valid id. Without that mark Enter falls back to IDOK.
            if (r >> 16 == DC_HASDEFID)
                id = r & 0xFFFF;
        }
        dlg_command(dialog, id);
        return;
    }
    if (key == VK_ESCAPE) {
        dlg_command(dialog, IDCANCEL);
        return;
    }
    translate_dispatch(msg);
}

} // namespace

uint32_t dlg_import_slot(const char* name)
{
    import_entry* e = nullptr;
    for (int i = 0; i < ncache && !e; i++)
        if (strcmp(cache[i].name, name) == 0)
            e = &cache[i];
    // A hit needs a nonzero slot; an entry left by a failed lookup falls through and is filled in
    // below if the slot now exists.
    if (e && e->slot)
        return e->slot;
    uint32_t slot = find_slot(name);
    // With the cache full the slot is still found and returned, just looked up afresh on each
    // call.
    if (!e && ncache < CACHE) {
        e = &cache[ncache++];
        snprintf(e->name, sizeof e->name, "%s", name);
    }
    if (e)
        e->slot = slot;
    return slot;
}

uint64_t dlg_import(const char* name, const uint32_t* words, int count)
{
    uint32_t slot = dlg_import_slot(name);
    if (!slot) {
        tell_missing(name);
        return 0;
    }
    return rt_call(slot, words, count);
}

// Also clears the pad states, so a button held across the reset counts as a new press, and lets
// missing names be reported again.
void dlg_imports_reset()
{
    memset(cache, 0, sizeof cache);
    ncache = 0;
    ntold = 0;
    memset(prev, 0, sizeof prev);
}

uint32_t dlg_call(const char* name, std::initializer_list<uint32_t> words)
{
    return uint32_t(dlg_import(name, words.begin(), int(words.size())));
}

uint32_t dlg_send(uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    return hwnd ? dlg_call("SendMessageA", {hwnd, message, wparam, lparam}) : 0;
}

int dlg_info(uint32_t hwnd, win_info* out)
{
    *out = win_info{};
    if (!hwnd)
        return 0;
    // The RECT has to lie in guest memory for GetWindowRect to fill it. It is read before the pop,
    // which gives the space up.
    uint32_t rect = rt_frame_push(16);
    uint32_t ok = dlg_call("GetWindowRect", {hwnd, rect});
    int32_t l = int32_t(g_rd32(rect)), t = int32_t(g_rd32(rect + 4));
    int32_t r = int32_t(g_rd32(rect + 8)), b = int32_t(g_rd32(rect + 12));
    rt_frame_pop(16);
    if (!ok)
        return 0;
    out->hwnd = hwnd;
    out->x = l;
    out->y = t;
    // Subtracts in 64 bits because the difference of two 32-bit coordinates can overflow a signed
    // int.
    out->width = int32_t(int64_t(r) - l);
    out->height = int32_t(int64_t(b) - t);
    out->style = dlg_call("GetWindowLongA", {hwnd, uint32_t(GWL_STYLE)});
    out->ex_style = dlg_call("GetWindowLongA", {hwnd, uint32_t(GWL_EXSTYLE)});
    out->id = dlg_call("GetWindowLongA", {hwnd, uint32_t(GWL_ID)});
    out->parent = dlg_call("GetParent", {hwnd});
    return 1;
}

uint32_t dlg_focus() { return dlg_call("GetFocus", {}); }

void dlg_set_focus(uint32_t hwnd) { dlg_call("SetFocus", {hwnd}); }

void dlg_capture(uint32_t hwnd) { dlg_capture_hwnd = hwnd; }

void dlg_notify(uint32_t hwnd, uint32_t code)
{
    win_info wi;
    if (!dlg_info(hwnd, &wi) || !wi.parent)
        return;
    // The notification code goes in the high word and the control's id in the low one: code 5 from
    // id 100 gives 0x50064. lparam names the control.
    dlg_send(wi.parent, WM_COMMAND, code << 16 | (wi.id & 0xFFFF), hwnd);
}

void dlg_command(uint32_t dialog, uint32_t id)
{
    uint32_t item = dlg_call("GetDlgItem", {dialog, id});
    win_info wi;
    if (item && dlg_info(item, &wi) && (wi.style & WS_DISABLED))
        return;
    // With a plain id the high word is 0, the same as a button click's code. item is 0 when the
    // dialog has no control of that id, and the command is still sent.
    if (dialog)
        dlg_send(dialog, WM_COMMAND, id, item);
}

uint32_t dlg_ctlcolor(uint32_t hwnd, uint32_t message, uint32_t dc, uint32_t fallback, uint32_t* colour)
{
    // The defaults go in before the parent is asked, so whatever colours it sets on the device
    // context stay in force for the caller's painting.
    gdi_dc_reset_colors(dc, 0, fallback, GDI_OPAQUE);
    *colour = fallback;
    win_info wi;
    if (!dlg_info(hwnd, &wi) || !wi.parent)
        return 0;
    uint32_t brush = dlg_send(wi.parent, message, dc, hwnd);
    int ok = 0;
    uint32_t c = gdi_brush_color(brush, &ok);
    if (ok)
        *colour = c;
    return brush;
}

void w32dlg_invalidate(uint32_t hwnd)
{
    if (dlg_window* r = dlg_find(hwnd))
        r->dirty = 1;
}

int dlg_is_default_button(uint32_t button)
{
    win_info b;
    if (!dlg_info(button, &b))
        return 0;
    uint32_t focus = dlg_focus();
    dlg_window* f = dlg_find(focus);
    win_info fi;
    // Style & 0xE is 0 for types 0 and 1 alone. While a sibling push button has the focus, it is
    // the default and takes that role from the others.
    if (f && f->kind == KIND_BUTTON && dlg_info(focus, &fi) && fi.parent == b.parent && (fi.style & 0xE) == 0)
        return focus == button;
    dlg_window* parent = dlg_find(b.parent);
    // Next comes the id recorded for the dialog; only when there is none does the button's own
    // type decide.
    if (parent && parent->kind == KIND_DIALOG && parent->default_id != 0)
        return int32_t(b.id & 0xFFFF) == parent->default_id;
    return button_type(b) == 1;
}

// Unchecks the other auto radio buttons in the button's group. The button's own check is left as
// it is, and only records that really change are marked dirty.
void dlg_radio_group(uint32_t button)
{
    win_info b;
    if (!dlg_info(button, &b))
        return;
    uint32_t kids[DLG_RECORDS];
    int n = dlg_children(b.parent, kids);
    int at = index_of(kids, n, button);
    if (at < 0)
        return;
    int first = 0, end = 0;
    group_of(kids, n, at, &first, &end);
    for (int i = first; i < end; i++) {
        dlg_window* r = dlg_find(kids[i]);
        win_info wi;
        if (kids[i] == button || !r || r->kind != KIND_BUTTON || !dlg_info(kids[i], &wi))
            continue;
        if (button_type(wi) == 9 && r->check != 0) {
            r->check = 0;
            r->dirty = 1;
        }
    }
}

int dlg_children(uint32_t parent, uint32_t* out)
{
    // Copies the handles first, so the list being walked stays fixed while dlg_info makes its
    // calls.
    uint32_t all[DLG_RECORDS];
    int n = 0, count = 0;
    for (int i = 0; i < dlg_nwins; i++)
        if (dlg_wins[i]->kind != KIND_DIALOG)
            all[n++] = dlg_wins[i]->handle;
    for (int i = 0; i < n; i++) {
        win_info wi;
        if (dlg_info(all[i], &wi) && (wi.style & WS_CHILD) && wi.parent == parent)
            out[count++] = all[i];
    }
    return count;
}

uint32_t next_tab(uint32_t dialog, uint32_t from, int backward)
{
    uint32_t kids[DLG_RECORDS];
    int n = dlg_children(dialog, kids);
    auto qualifies = [&](int i) {
        win_info wi;
        return dlg_info(kids[i], &wi) && usable(wi) && (wi.style & WS_TABSTOP);
    };
    int at = index_of(kids, n, from);
    // The focus may be 0 or outside the dialog's direct children; then the search begins at the
    // first tab stop, or at the last one going backward.
    if (at < 0) {
        for (int k = 0; k < n; k++) {
            int i = backward ? n - 1 - k : k;
            if (qualifies(i))
                return kids[i];
        }
        return 0;
    }
    // k runs up to n, which comes back to from itself, so a lone tab stop is its own successor.
    // Adding n keeps the backward index positive: at 0, k 1, n 5 gives 4.
    for (int k = 1; k <= n; k++) {
        int i = backward ? ((at - k) % n + n) % n : (at + k) % n;
        if (qualifies(i))
            return kids[i];
    }
    return 0;
}

uint32_t next_group(uint32_t dialog, uint32_t from, int backward)
{
    uint32_t kids[DLG_RECORDS];
    int n = dlg_children(dialog, kids);
    int at = index_of(kids, n, from);
    if (at < 0)
        return 0;
    int first = 0, end = 0;
    group_of(kids, n, at, &first, &end);
    int size = end - first;
    if (size <= 1)
        return 0;
    // Wraps within the group and stops short of from. In a group spanning 2 to 4, going forward
    // from 4 gives (2 + 1) % 3 = 0, so index 2.
    for (int k = 1; k < size; k++) {
        int i = first + (backward ? ((at - first - k) % size + size) % size : (at - first + k) % size);
        win_info wi;
        dlg_window* r = dlg_find(kids[i]);
        if (r && r->kind != KIND_STATIC && dlg_info(kids[i], &wi) && usable(wi))
            return kids[i];
    }
    return 0;
}

// Answers WM_GETDLGCODE with Win32 DLGC bits, which dialog_message reads back to decide whether a
// key belongs to the control or to navigation.
uint32_t ctl_dlgcode(const dlg_window* r)
{
    win_info wi;
    switch (r->kind) {
    case KIND_BUTTON: {
        if (!dlg_info(r->handle, &wi))
            return dlg_is_default_button(r->handle) ? 0x2010 : 0x2020;
        uint32_t t = button_type(wi);
        if (t == 7)
            return 0x100;
        if (t == 4 || t == 9)
            return 0x2040;
        if (t == 0 || t == 1 || t == 8 || t == 0xB)
            return dlg_is_default_button(r->handle) ? 0x2010 : 0x2020;
        return 0x2000;
    }
    case KIND_STATIC:
        return 0x100;
    case KIND_EDIT:
        dlg_info(r->handle, &wi);
        // Style bit 4 is ES_MULTILINE. 0x8D contains DLGC_WANTALLKEYS, so Enter and Tab reach a
        // multi-line edit; 0x89 claims just the arrows and characters.
        return wi.style & 4 ? 0x8D : 0x89;
    case KIND_LISTBOX:
    case KIND_LISTVIEW:
        return 0x81;
    case KIND_COMBO:
        // An open list also claims all keys, so that Enter and Escape go to the combo rather than
        // to the dialog.
        return r->dropped ? 0x85 : 0x81;
    case KIND_TRACKBAR:
    case KIND_SCROLLBAR:
        return 1;
    default:
        return 0;
    }
}

int dlg_inside(uint32_t hwnd, uint32_t ancestor)
{
    uint32_t w = hwnd;
    for (int i = 0; i < MAX_ANCESTORS && w; i++) {
        if (w == ancestor)
            return 1;
        win_info wi;
        // A window without WS_CHILD ends the climb: a popup owned by the dialog does not count as
        // inside it.
        if (!dlg_info(w, &wi) || !(wi.style & WS_CHILD))
            return 0;
        w = wi.parent;
    }
    return 0;
}

uint32_t dialog_message(uint32_t dialog, uint32_t msg, uint32_t hwnd, uint32_t message, uint32_t wparam)
{
    if (message != WM_KEYDOWN) {
        translate_dispatch(msg);
        return 1;
    }
    uint32_t key = wparam;
    // The four arrow codes are consecutive (left, up, right, down), so a range test covers them.
    bool tab = key == VK_TAB, arrow = key >= VK_LEFT && key <= VK_DOWN;
    uint32_t code = hwnd ? dlg_send(hwnd, WM_GETDLGCODE, key, msg) : 0;
    uint32_t focus = dlg_focus();
    // The control's claim is tested before navigation; otherwise an edit could not move its caret
    // with the arrow keys.
    if ((code & DLGC_WANTALLKEYS) || (tab && (code & DLGC_WANTTAB)) || (arrow && (code & DLGC_WANTARROWS))) {
        translate_dispatch(msg);
        return 1;
    }
    if (tab)
        tab_navigation(dialog, focus);
    else if (arrow)
        group_navigation(dialog, focus, key);
    else
        enter_or_escape(dialog, msg, focus, key);
    return 1;
}

uint64_t w32dlg_IsDialogMessageA(const uint32_t* w, int n)
{
    uint32_t dialog = rt_arg(w, n, 0), msg = rt_arg(w, n, 1);
    // 0 tells the caller that the message was not handled here and is still its own to dispatch.
    if (!dlg_find(dialog) || !msg)
        return 0;
    uint32_t hwnd = g_rd32(msg + MSG_HWND), message = g_rd32(msg + MSG_MESSAGE), wparam = g_rd32(msg + MSG_WPARAM);
    if (!dlg_inside(hwnd, dialog))
        return 0;
    return dialog_message(dialog, msg, hwnd, message, wparam);
}

void controller_keys(uint32_t dialog)
{
    int pads = w32_sdl_pad_count();
    for (int p = 0; p < pads && p < PADS; p++) {
        for (int b = 0; b < 6; b++) {
            int state = w32_sdl_pad_button(p, PAD_KEYS[b].button);
            if (state < 0)
                break; // not a game controller
            // The stored state is updated before any message goes out, so one press yields one key
            // however long the button is held.
            bool press = state == 1 && prev[p][b] == 0;
            prev[p][b] = uint8_t(state);
            if (!press)
                continue;
            uint32_t key = PAD_KEYS[b].vk;
            uint32_t target = dlg_focus();
            if (!target)
                target = dialog;
            // Builds a MSG in guest memory, because dialog_message may pass its address on to
            // TranslateMessage and DispatchMessageA. The frame must last until that returns.
            uint32_t msg = rt_frame_push(32);
            g_wr32(msg + MSG_HWND, target);
            g_wr32(msg + MSG_MESSAGE, WM_KEYDOWN);
            g_wr32(msg + MSG_WPARAM, key);
            g_wr32(msg + MSG_LPARAM, 1);
            if (dlg_inside(target, dialog))
                dialog_message(dialog, msg, target, WM_KEYDOWN, key);
            rt_frame_pop(32);
            // The key may have closed the dialog, in which case no key-up follows. Otherwise it
            // goes to whatever has the focus now, which the key may have moved.
            if (!dlg_find(dialog))
                continue;
            if (uint32_t focus = dlg_focus())
                dlg_send(focus, WM_KEYUP, key, 0xC0000001);
        }
    }
}
