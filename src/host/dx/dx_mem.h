// Guest memory for the larger DirectX data (surface pixels, sound buffers):
// zeroed blocks, first fit, grown from the guest heap and never given back.
#pragma once
#include <cstdint>

// The guest address of a zeroed block of at least size bytes, or 0.
uint32_t dx_mem_alloc(uint32_t size);
// Gives a block back; 0 or an address that starts no block in use is ignored.
void dx_mem_free(uint32_t address);
// Forgets every block, as for a fresh guest heap.
void dx_mem_reset();
