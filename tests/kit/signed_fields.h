// Signed reads and truncating writes at a literal address, for fixtures that
// lay out a record by the numbers its table gives.
#pragma once
#include "host/runtime/guest_mem.h"

#include <cstdint>

inline int32_t g_s8(uint32_t a) { return int8_t(g_rd8(a)); }
inline int32_t g_s16(uint32_t a) { return int16_t(g_rd16(a)); }
inline int32_t g_s32(uint32_t a) { return int32_t(g_rd32(a)); }
inline void g_put8(uint32_t a, int64_t v) { g_wr8(a, uint8_t(v)); }
inline void g_put16(uint32_t a, int64_t v) { g_wr16(a, uint16_t(v)); }
inline void g_put32(uint32_t a, int64_t v) { g_wr32(a, uint32_t(v)); }
