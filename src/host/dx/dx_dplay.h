// DirectPlay for the game: its two imports, over the session engine.
#pragma once
#include <cstdint>

uint64_t dp_direct_play_create(const uint32_t* w, int n);
uint64_t dp_direct_play_enumerate(const uint32_t* w, int n);
