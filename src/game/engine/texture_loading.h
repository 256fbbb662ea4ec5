// The Direct3D road's texture loading at level start: every registered page
// becomes a Direct3D texture within a memory budget, pages shrunk by their
// divisors until the total fits, with a progress screen; when creation runs
// out of memory the budget is lowered and the whole set made again.
#pragma once
#include "game/engine/texture_pages.h"
#include "host/runtime/bind.h"

#include <cstdint>

// The scale table: one entry per page, sorted by the game's compare.
constexpr uint32_t EN_TEXTURE_SCALES = 0xa36c58;
inline texture_scale scale_entry(uint32_t i) { return guest::element<texture_scale>(EN_TEXTURE_SCALES, int32_t(i)); }
constexpr uint32_t EN_TEXLOAD_BUDGET = 0x8000000, EN_TEXLOAD_ATTEMPTS = 9;

uint32_t textures_load(const rt_callbacks* cb);
// The entry's size over its two divisors, truncated; -2^31 outside 32 bits.
uint32_t scaled(const rt_callbacks* cb, uint32_t entry);
