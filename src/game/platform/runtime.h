// The platform library's runtime routines: strings and numbers, the game's
// sprintf and its character sink, the fatal error box, and the runtime's
// process start-up and exit.
#pragma once
#include "game/platform/services.h"

#include <cstdint>

constexpr uint32_t PF_DIGITS = 0x4b2749;      // the game's digit characters
constexpr uint32_t PF_ERROR_TEXTS = 0x4e8840; // {box type, caption, format} per error number
constexpr uint32_t ERR_TYPE = 0, ERR_CAPTION = 4, ERR_FORMAT = 8, ERR_ENTRY = 12;
constexpr uint32_t PF_CHAR_SINK = 0x4b27d3;

// Runtime words the start-up sets.
constexpr uint32_t PF_CRT_IS_DLL = 0xc85bbc;
constexpr uint32_t PF_CRT_THREAD_DATA = 0xc85bc0;
constexpr uint32_t PF_CRT_ENVIRONMENT = 0x4e8e79; // unaligned
constexpr uint32_t PF_CRT_MODULE_NAME = 0x4e8e4c;
constexpr uint32_t PF_CRT_ARGUMENTS = 0x4e8e48;
constexpr uint32_t PF_CRT_DLL_NAME = 0x4e8e50;
constexpr uint32_t PF_CRT_VERSION_LOW = 0x4e8e81; // 16-bit
constexpr uint32_t PF_CRT_VERSION_BUILD = 0x4e8e7f, PF_CRT_VERSION_HIGH = 0x4e8e80; // bytes
constexpr uint32_t PF_CHAR_CLASS = 0x4e633c; // indexed by (character + 1) mod 256; 2: blank

uint32_t game_strstr(const rt_callbacks* cb, uint32_t text, uint32_t pattern);
// Digits of value in radix 2..36 with the terminator; another radix writes
// the empty text. itoa writes radix-10 negatives with a '-'.
uint32_t crt_itoa(const rt_callbacks* cb, uint32_t value, uint32_t buffer, uint32_t radix);
uint32_t crt_utoa(const rt_callbacks* cb, uint32_t value, uint32_t buffer, uint32_t radix);
uint32_t crt_memset(const rt_callbacks* cb, uint32_t dest, uint32_t value, uint32_t count);
// Shows error text number index (a signed byte) formatted with a1 and a2 in
// the game's message box; the box's result.
uint32_t error_box(const rt_callbacks* cb, uint32_t index, uint32_t a1, uint32_t a2);
// Stores ch through the output record's pointer (+0) and counts it (+16).
uint32_t output_put_char(const rt_callbacks* cb, uint32_t record, uint32_t ch);

uint32_t run_crt_initialisers(const rt_callbacks* cb, uint32_t is_dll, uint32_t thread, uint32_t module);
uint32_t crt_startup(const rt_callbacks* cb, uint32_t w0, uint32_t w1);
uint32_t crt_exit(const rt_callbacks* cb, uint32_t code);
uint32_t thread_data(const rt_callbacks* cb);
uint32_t hook_nop(const rt_callbacks* cb, uint32_t word);
uint32_t fd_add_thunk(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
uint32_t fd_clear_thunk(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
