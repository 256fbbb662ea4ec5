// The game heap's front: malloc and free over the runtime's chain of heap
// regions, and the construction of object arrays.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Words of the game heap (the first region: CRT_HEAP_CHAIN).
constexpr guest::ref<uint32_t> heap_rover{0x4e8e38}; // the region where the last search stood
constexpr guest::ref<uint32_t> heap_hint{0x4e8e3c};  // largest free size seen before the rover
constexpr guest::ref<uint32_t> heap_last_free{0xc8b34c};
constexpr guest::ref<uint8_t> heap_busy{0xc8bfac}; // cleared after each call

// size n, a 16-bit word the region allocator ignores -> block or 0.
uint32_t game_malloc(const rt_callbacks* cb, uint32_t n, uint32_t w);
uint32_t game_free(const rt_callbacks* cb, uint32_t block, uint32_t w);
// Constructs count elements from array a with the descriptor's element
// constructor (word at +1) and size (word at +13); the array, or 0.
uint32_t array_construct(const rt_callbacks* cb, uint32_t a, uint32_t count, uint32_t descriptor);
