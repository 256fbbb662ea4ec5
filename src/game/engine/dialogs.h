// The engine's dialogs: a widget whose class shows a dialog template of the
// game executable modally or modelessly and routes its messages to its own
// class slots and to the widgets of its controls; and the movie window's
// notification handler.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A dialog object: a widget with its result word and the modal flag.
struct dialog_object : guest::record<dialog_object, 88> {
    using record::record;
    auto hwnd() const { return field<uint32_t, 0>(); }
    // Cleared when the dialog is shown.
    auto result() const { return field<uint32_t, 4>(); }
    // The window object's procedure, used as the dialog procedure.
    auto proc() const { return field<uint32_t, 8>(); }
    auto class_table() const { return field<uint32_t, 52>(); }
    // 1 modal, 0 modeless.
    auto modal() const { return field<uint32_t, 84>(); }
};
constexpr uint32_t DLG_CLASS = 0x4e60e8;
uint32_t dialog_create(const rt_callbacks* cb, uint32_t d, uint32_t modal);
uint32_t dialog_show(const rt_callbacks* cb, uint32_t d, uint32_t parent, uint32_t name);
uint32_t dialog_proc(const rt_callbacks* cb, uint32_t d, uint32_t hwnd, uint32_t message, uint32_t wparam,
                         uint32_t lparam);
uint32_t dialog_end(const rt_callbacks* cb, uint32_t d, uint32_t result, uint32_t third);
uint32_t dialog_message(const rt_callbacks* cb, uint32_t d, uint32_t msg);
uint32_t movie_window_handler(const rt_callbacks* cb, uint32_t object, uint32_t code, uint32_t a, uint32_t b);
