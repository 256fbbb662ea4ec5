// The game platform library's operations that the host runtime calls: their
// guest addresses, and the host functions it calls directly.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

constexpr uint32_t PF_MALLOC = 0x4bf680;             // (size) -> block or 0
constexpr uint32_t PF_FREE = 0x4bf76f;               // (block)
constexpr uint32_t PF_ARRAY_CONSTRUCT = 0x4bf848;    // (first, count, descriptor) -> first
constexpr uint32_t PF_CRT_EXIT = 0x4bc957;           // (status), does not return

// The game's sprintf: formats through the runtime's vformat into buffer from
// the argument words at guest address args, terminates the text and returns
// its length. Weak until the platform library is built.
__attribute__((weak)) uint32_t pf4_crt_sprintf(const rt_callbacks* cb, uint32_t buffer, uint32_t format,
                                               uint32_t args);
