// The rest of USER32: message boxes over SDL, LoadStringA over the game
// image's string table, resource handles that hold nothing, the painting and
// dialog functions passed on to the dialog and GDI emulation, and the
// functions that do nothing.
#pragma once
#include <cstdint>

constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;

// One button of a message box, in the box's left-to-right order.
struct w32_msgbox_button {
    int32_t id;
    const char* text;
    int32_t on_return; // answers the Return key
    int32_t on_escape; // answers the Escape key
};

// The buttons of a message box of that type (at most 3) and their count; the
// kind's answer when no box is shown goes to *fallback.
int w32_msgbox_layout(uint32_t type, w32_msgbox_button* out, int32_t* fallback);

uint64_t w32_message_box(const uint32_t* w, int n);
uint64_t w32_load_string(const uint32_t* w, int n);
uint64_t w32_load_resource_handle(const uint32_t* w, int n);
uint64_t w32_destroy_accelerator_table(const uint32_t* w, int n);
uint64_t w32_load_bitmap(const uint32_t* w, int n);
uint64_t w32_get_dc(const uint32_t* w, int n);
uint64_t w32_release_dc(const uint32_t* w, int n);
uint64_t w32_begin_paint(const uint32_t* w, int n);
uint64_t w32_end_paint(const uint32_t* w, int n);
uint64_t w32_dialog_box_param(const uint32_t* w, int n);
uint64_t w32_create_dialog_param(const uint32_t* w, int n);
uint64_t w32_end_dialog(const uint32_t* w, int n);
uint64_t w32_is_dialog_message(const uint32_t* w, int n);
uint64_t w32_user_zero(const uint32_t* w, int n);
uint64_t w32_user_one(const uint32_t* w, int n);

// The table of these imports, registered as area win32_user_rest.
void rt_bind_win32_user_rest();
