// The platform library's runtime routines: strings and numbers, the game's
// sprintf and its character sink, the fatal error box, and the runtime's
// process start-up and exit.
#pragma once
#include "game/platform/services.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr guest::array<uint8_t, 36> pf_digits{0x4b2749}; // the game's digit characters
// Indexed by (character + 1) mod 256; the bit of value 2 marks a blank.
constexpr guest::array<uint8_t, 256> pf_char_class{0x4e633c};

// An entry of the game's error text table: the message box's type flags,
// its caption and its format (guest addresses).
struct error_text : guest::record<error_text, 12> {
    using record::record;
    auto box_type() const { return field<uint32_t, 0>(); }
    auto caption() const { return field<uint32_t, 4>(); }
    auto format() const { return field<uint32_t, 8>(); }
};
constexpr uint32_t PF_ERROR_TEXTS = 0x4e8840; // indexed by a signed byte

// The output record of the character sink: where the next character goes,
// and how many went.
struct output_record : guest::record<output_record, 20> {
    using record::record;
    auto out() const { return field<uint32_t, 0>(); }
    auto count() const { return field<uint32_t, 16>(); }
};
constexpr uint32_t PF_CHAR_SINK = 0x4b27d3;

// Runtime words the start-up sets.
constexpr guest::ref<uint32_t> crt_is_dll{0xc85bbc};
constexpr guest::ref<uint32_t> crt_thread_data{0xc85bc0};
constexpr guest::ref<uint32_t> crt_environment{0x4e8e79}; // unaligned
constexpr guest::ref<uint32_t> crt_module_name{0x4e8e4c};
constexpr guest::ref<uint32_t> crt_arguments{0x4e8e48};
constexpr guest::ref<uint32_t> crt_dll_name{0x4e8e50};
constexpr guest::ref<uint16_t> crt_version_low{0x4e8e81};
constexpr guest::ref<uint8_t> crt_version_build{0x4e8e7f}, crt_version_high{0x4e8e80};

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
