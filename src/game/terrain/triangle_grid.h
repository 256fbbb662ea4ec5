// The ground plane under a point in the game's layered triangle grid.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The grid's header; the cells follow it in rows, one 20-byte cell per layer.
struct triangle_grid_header : guest::record<triangle_grid_header, 20> {
    using record::record;
    auto width() const { return field<uint16_t, 4>(); }
    auto depth() const { return field<uint16_t, 6>(); }
    auto origin_x() const { return field<int16_t, 8>(); }
    auto origin_y() const { return field<int16_t, 10>(); }
    auto cell_shift() const { return field<uint8_t, 14>(); }
    auto x_sub_shift() const { return field<uint8_t, 15>(); }
    auto extra_y_cell_shift() const { return field<uint8_t, 16>(); }
    auto y_sub_shift() const { return field<uint8_t, 17>(); }
    // Bit 0: two layers.
    auto flags() const { return field<uint8_t, 18>(); }
};

// A triangle of a cell: three of its plane values and its flags (bit 0
// present; bit 1 of the first triangle's: the diagonal is mirrored).
struct grid_triangle : guest::record<grid_triangle, 8> {
    using record::record;
    auto plane() const { return fields<int16_t, 0, 3>(); }
    auto flags() const { return field<uint8_t, 6>(); }
};

// One layer of a cell: two triangles and the fourth plane value of each.
struct grid_cell : guest::record<grid_cell, 20> {
    using record::record;
    auto first() const { return block<grid_triangle, 0>(); }
    auto second() const { return block<grid_triangle, 8>(); }
    auto fourth_values() const { return fields<int16_t, 16, 2>(); }
};

// 1 when the point's cell holds a present triangle under it in every layer,
// each triangle's four plane values copied to its out address; else 0.
uint32_t grid_cell_triangle(const rt_callbacks* cb, uint32_t holder, uint32_t point, uint32_t extra_shift,
                                uint32_t first_out, uint32_t second_out);
