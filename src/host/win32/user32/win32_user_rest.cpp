/*
 * Answers guest calls for message boxes, string-table loads, resource handles, painting and
 * dialogs. A message box logs its text, takes a forced answer from the settings if there is one,
 * has its buttons laid out, and then either returns the layout's fallback or blocks on an SDL box.
 * Strings are read straight from the game image and narrowed to bytes. Painting and dialog calls
 * pass to the dialog emulation with their arguments unchanged, and the table at the end ties the
 * handlers to import names, some of them to several.
 */
#include "host/win32/user32/win32_user_rest.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_user.h"
#include "host/win32/user32/win32_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RT_STRING = 6;
constexpr size_t TEXT_MAX = 4096;

} // namespace

// The low four bits of type pick a row of KINDS; values above 5 become a plain OK box. Bits 8 to
// 11 number the button that answers Return, from 0, and a number past the last button marks none.
// Type 0x104 gives kind 4 and def 1: No answers both Return and Escape, while the fallback stays
// 6, Yes. out needs room for three buttons.
int w32_msgbox_layout(uint32_t type, w32_msgbox_button* out, int32_t* fallback)
{
    static const struct {
        int count;
        w32_msgbox_button buttons[3];
        int32_t fallback;
    } KINDS[] = {
        {1, {{1, "OK", 0, 0}}, 1},
        {2, {{1, "OK", 0, 0}, {2, "Cancel", 0, 1}}, 1},
        {3, {{3, "Abort", 0, 0}, {4, "Retry", 0, 0}, {5, "Ignore", 0, 0}}, 3},
        {3, {{6, "Yes", 0, 0}, {7, "No", 0, 0}, {2, "Cancel", 0, 1}}, 6},
        {2, {{6, "Yes", 0, 0}, {7, "No", 0, 1}}, 6},
        {2, {{4, "Retry", 0, 0}, {2, "Cancel", 0, 1}}, 2},
    };
    uint32_t kind = type & 0xf;
    if (kind > 5)
        kind = 0;
    const auto& k = KINDS[kind];
    for (int i = 0; i < k.count; i++)
        out[i] = k.buttons[i];
    uint32_t def = (type >> 8) & 0xf;
    if (def < uint32_t(k.count))
        out[def].on_return = 1;
    *fallback = k.fallback;
    return k.count;
}

uint64_t w32_message_box(const uint32_t* w, int n)
{
    std::string text = g_str(rt_arg(w, n, 1), TEXT_MAX - 1), caption = g_str(rt_arg(w, n, 2), TEXT_MAX - 1);
    fprintf(stderr, "kx5: MessageBox [%s] %s\n", caption.c_str(), text.c_str());
    // A set value is read as a decimal button id and returned at once; the log line above has
    // already been written by then.
    const char* forced = settings_str("debug.msgbox", "");
    if (forced && forced[0])
        return uint32_t(strtol(forced, nullptr, 10));
    uint32_t type = n >= 4 ? rt_arg(w, n, 3) : 0;
    w32_msgbox_button buttons[3];
    int32_t fallback = 0;
    int count = w32_msgbox_layout(type, buttons, &fallback);
    // w32_video_state only reports, so a message box does not start SDL by itself; until video
    // runs the fallback is the answer.
    if (getenv("KX5_KEYS") || w32_video_state() != 1)
        return uint32_t(fallback);

    int chosen = -1;
    // Game threads run while the player reads the box.
    w32_block_begin();
    int shown = w32_sdl_message_box(caption.c_str(), text.c_str(), type & 0xf0, buttons, count, &chosen);
    w32_block_end();
    if (shown != 0)
        return uint32_t(fallback);
    // A negative id means no button was picked. A lone OK then answers 1, and other boxes answer
    // with their last button: 5 for Abort, Retry, Ignore and 7 for Yes, No.
    if (chosen < 0)
        return count == 1 ? 1 : uint32_t(buttons[count - 1].id);
    return uint32_t(chosen);
}

// Strings lie in blocks of 16 numbered from 1, so id 35 is in block 3 at position 3. Returns the
// characters copied without the terminator, or 0.
uint64_t w32_load_string(const uint32_t* w, int n)
{
    uint32_t id = rt_arg(w, n, 1), buffer = rt_arg(w, n, 2);
    int32_t size = int32_t(rt_arg(w, n, 3));
    if (n < 4 || !buffer || size <= 0)
        return 0;
    // Written first, so every later return of 0 leaves the caller an empty string.
    g_wr8(buffer, 0);
    // A block number from 0x10000 up would read as the address of a name.
    uint32_t block = id / 16 + 1;
    uint32_t entry = block < 0x10000 ? w32_find_resource(RT_STRING, block) : 0;
    if (!entry)
        return 0;
    // The resource entry holds the data's offset from the image base, then its size in bytes.
    uint32_t data = W32_MODULE + g_rd32(entry);
    uint64_t end = g_rd32(entry + 4), at = 0;
    // Each string is a 16-bit length and that many 16-bit units, so earlier ones must be stepped
    // over one by one. The 64-bit offset cannot wrap past the end checks.
    for (uint32_t skip = id % 16; skip > 0; skip--) {
        if (at + 2 > end)
            return 0;
        at += 2 + 2 * uint64_t(g_rd16(uint32_t(data + at)));
    }
    if (at + 2 > end)
        return 0;
    uint64_t len = g_rd16(uint32_t(data + at));
    if (at + 2 + 2 * len > end)
        return 0;
    if (len == 0 || size == 1)
        return 0;
    // One byte is kept for the terminator: 20 characters into a size of 10 copies 9.
    uint64_t copy = len < uint64_t(size - 1) ? len : uint64_t(size - 1);
    std::vector<uint8_t> out(size_t(copy) + 1, 0);
    for (uint64_t i = 0; i < copy; i++) {
        uint16_t unit = g_rd16(uint32_t(data + at + 2 + 2 * i));
        out[size_t(i)] = unit < 256 ? uint8_t(unit) : '?';
    }
    g_write(buffer, out.data(), out.size());
    return uint32_t(copy);
}

uint64_t w32_load_resource_handle(const uint32_t*, int) { return w32_handle_new(W32_USER, nullptr); }

uint64_t w32_destroy_accelerator_table(const uint32_t* w, int n)
{
    uint32_t h = rt_arg(w, n, 0);
    // The type test keeps a handle of another kind from being freed here; the answer is 1 either
    // way.
    if (w32_handle_type(h) == W32_USER)
        w32_handle_free(h);
    return 1;
}

uint64_t w32_load_bitmap(const uint32_t* w, int n)
{
    uint64_t h = w32dlg_LoadBitmapA(w, n);
    // A bitmap the dialog emulation cannot supply still gets a handle, one with no object behind
    // it.
    return h ? h : w32_handle_new(W32_USER, nullptr);
}

uint64_t w32_get_dc(const uint32_t* w, int n) { return w32dlg_GetDC(w, n); }
uint64_t w32_release_dc(const uint32_t* w, int n) { return w32dlg_ReleaseDC(w, n); }
uint64_t w32_begin_paint(const uint32_t* w, int n) { return w32dlg_BeginPaint(w, n); }
uint64_t w32_end_paint(const uint32_t* w, int n) { return w32dlg_EndPaint(w, n); }
uint64_t w32_dialog_box_param(const uint32_t* w, int n) { return w32dlg_DialogBoxParamA(w, n); }
uint64_t w32_create_dialog_param(const uint32_t* w, int n) { return w32dlg_CreateDialogParamA(w, n); }
uint64_t w32_end_dialog(const uint32_t* w, int n) { return w32dlg_EndDialog(w, n); }
uint64_t w32_is_dialog_message(const uint32_t* w, int n) { return w32dlg_IsDialogMessageA(w, n); }

// For TranslateAcceleratorA, 0 tells the guest's message loop that the message was not consumed.
uint64_t w32_user_zero(const uint32_t*, int) { return 0; }
uint64_t w32_user_one(const uint32_t*, int) { return 1; }

RT_BIND_TABLE(win32_user_rest)
{
    static const struct {
        const char* name;
        rt_host_fn fn;
    } imports[] = {
        {"BeginPaint", w32_begin_paint},
        {"CreateAcceleratorTableA", w32_load_resource_handle},
        {"CreateDialogParamA", w32_create_dialog_param},
        {"DestroyAcceleratorTable", w32_destroy_accelerator_table},
        {"DialogBoxParamA", w32_dialog_box_param},
        {"DrawMenuBar", w32_user_one},
        {"EndDialog", w32_end_dialog},
        {"EndPaint", w32_end_paint},
        {"FlashWindow", w32_user_zero},
        {"GetDC", w32_get_dc},
        {"GetMenuItemInfoA", w32_user_zero},
        {"IsDialogMessageA", w32_is_dialog_message},
        {"LoadAcceleratorsA", w32_load_resource_handle},
        {"LoadBitmapA", w32_load_bitmap},
        {"LoadCursorA", w32_load_resource_handle},
        {"LoadIconA", w32_load_resource_handle},
        {"LoadImageA", w32_load_resource_handle},
        {"LoadMenuA", w32_load_resource_handle},
        {"LoadStringA", w32_load_string},
        {"MessageBeep", w32_user_one},
        {"MessageBoxA", w32_message_box},
        {"ReleaseDC", w32_release_dc},
        {"SetClassLongA", w32_user_zero},
        {"SetMenuItemInfoA", w32_user_one},
        {"TranslateAcceleratorA", w32_user_zero},
    };
    for (const auto& i : imports)
        w32_bind_user_import(i.name, i.fn);
}
