// The texture pages: the texture-page table with its header, the Direct3D
// texture record of each page and the scale table of the Direct3D loading.
#pragma once
#include <cstdint>

constexpr uint32_t EN_TEXTURE_COUNT = 512;

constexpr uint32_t EN_TEXTURE_PAGES = 0xa30c48;
constexpr uint32_t EN_TEXTURE_PAGES_BYTES = 0x6000;
// The table's header: pages registered, and the next free index.
constexpr uint32_t EN_TEXTURE_HEADER = 0xa36c48;
constexpr uint32_t TPH_COUNT = 0, TPH_NEXT_FREE = 12;

// One record per page, in use while its first word is not 0.
constexpr uint32_t EN_D3D_TEXTURES = 0xa2dc48;
constexpr uint32_t EN_D3D_TEXTURE_SIZE = 24;

// Fields of a scale-table entry: the page's size divided by its two
// divisors (floats), which shrink the page to fit the budget.
constexpr uint32_t TS_SCALED = 8, TS_U_DIVISOR = 12, TS_V_DIVISOR = 16;

// The tables lie end to end.
static_assert(EN_D3D_TEXTURES + EN_D3D_TEXTURE_SIZE * EN_TEXTURE_COUNT == EN_TEXTURE_PAGES);
static_assert(EN_TEXTURE_PAGES + EN_TEXTURE_PAGES_BYTES == EN_TEXTURE_HEADER);
