// The platform library's texture pages of the Direct3D road.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The buffers of the pages loaded as Direct3D textures: a count, then that
// many guest pointers, each 0x2000 bytes into its heap block.
constexpr uint32_t PF_TEX_BUFFERS = 0xbe0350;
constexpr uint32_t PF_TEX_BUFFER_COUNT = 0x4e85d8;
constexpr uint32_t PF_TEX_BUFFER_OFFSET = 0x2000;

// Frees every page buffer through the game's free and empties the list; with
// no Direct3D texture (the count 0) it frees nothing. Returns 0.
uint32_t pf4_tex_pages_free(const rt_callbacks* cb);
