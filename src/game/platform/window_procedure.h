// The window procedure of every window object of the game: it finds the
// object attached to the window and hands the message to its message method.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

constexpr uint32_t PF_WINDOW_PROC = 0x4a6a60;

uint32_t window_proc(const rt_callbacks* cb, uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam);
