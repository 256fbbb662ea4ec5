// The game's WinMain and the game runtime's exit path: the registry key, the
// runtime start, the quit point, the main window and the call of the game flow.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t EN_INSTANCE = 0xbdfb24;
constexpr uint32_t EN_LIBRARY = 0xbdfb28;
constexpr uint32_t EN_EXIT_CHAIN = 0x4e91e8;

// A record of the static object list: the next record, the array's type
// descriptor, the object and a word.
struct static_object_record : guest::record<static_object_record, 16> {
    using record::record;
    auto next() const { return field<uint32_t, 0>(); }
    auto descriptor() const { return field<uint32_t, 4>(); }
    auto object() const { return field<uint32_t, 8>(); }
    auto extra() const { return field<uint32_t, 12>(); }
};

namespace engine_words {
// The instance handle given to WinMain, the library it loads, and the head
// of the static object list.
constexpr guest::ref<uint32_t> instance{EN_INSTANCE};
constexpr guest::ref<uint32_t> library{EN_LIBRARY};
constexpr guest::ref<uint32_t> exit_chain{EN_EXIT_CHAIN};
} // namespace engine_words

// WinMain's frame.
constexpr uint32_t WM_F_APP = 0, WM_F_CLIENT = 480, WM_F_RECT = 496, WM_F_KEY = 512, WM_F_X = 516, WM_F_Y = 520;
constexpr int32_t EN_WINDOW_DEFAULT_POS = 48;

// Guest functions of the game flow that WinMain calls.

uint32_t run_win_main(const rt_callbacks* cb, uint32_t unused, uint32_t instance, uint32_t prev, uint32_t cmdline,
                       uint32_t show);
uint32_t game_longjmp_quit(const rt_callbacks* cb);
uint32_t debug_printf(const rt_callbacks* cb, uint32_t format, uint32_t args);
uint32_t exit_handlers_run(const rt_callbacks* cb);
uint32_t shutdown_dispatch(const rt_callbacks* cb, uint32_t status);
uint32_t shutdown_final(const rt_callbacks* cb, uint32_t status);
