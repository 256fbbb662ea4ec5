// The ground plane under a point in the game's layered triangle grid.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// 1 when the point's cell holds a present triangle under it in every layer,
// each triangle's four plane values copied to its out address; else 0.
uint32_t grid_cell_triangle(const rt_callbacks* cb, uint32_t holder, uint32_t point, uint32_t extra_shift,
                                uint32_t first_out, uint32_t second_out);
