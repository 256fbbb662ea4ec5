// Each cell of the grid holds two triangles split along one diagonal, or the
// other when the cell is mirrored; the point's place in the cell picks one.
#include "game/terrain/triangle_grid.h"

#include "host/runtime/guest_record.h"

namespace {

struct cell_pick {
    uint32_t v, w, mask_a, mask_b;
};

// One layer's triangle into out; false when the chosen one is not present.
bool layer(grid_cell cell, const cell_pick& c, uint32_t out)
{
    const bool mirrored = cell.first().flags() & 2;
    const uint32_t across = (mirrored ? ~c.v : c.v) & c.mask_a;
    const bool first = (c.w & c.mask_b) < across;
    const grid_triangle tri = first ? cell.first() : cell.second();
    if (!(tri.flags() & 1))
        return false;
    const guest::array<int16_t, 4> plane{out};
    for (uint32_t i = 0; i < 3; i++)
        plane[i] = tri.plane()[i];
    plane[3] = cell.fourth_values()[first ? 0 : 1];
    return true;
}

} // namespace

uint32_t grid_cell_triangle(const rt_callbacks*, uint32_t holder, uint32_t point, uint32_t extra_shift,
                                uint32_t first_out, uint32_t second_out)
{
    // The holder keeps the grid's address at +4.
    const triangle_grid_header grid{guest::ref<uint32_t>(holder + 4)};
    const guest::array<int32_t, 2> p{point};
    const int64_t x = p[0], y = p[1];
    const int64_t ox = grid.origin_x(), oy = grid.origin_y();
    const uint32_t width = grid.width(), depth = grid.depth();
    if (x < ox || x > ox + width || y < oy || y > oy + depth)
        return 0;
    const uint32_t dx = uint32_t(x - ox), dy = uint32_t(y - oy);
    const uint32_t m = (extra_shift + grid.cell_shift()) & 31, k = (extra_shift + grid.extra_y_cell_shift()) & 31;
    const uint32_t xs = grid.x_sub_shift() & 31, ys = grid.y_sub_shift() & 31;
    const bool two = grid.flags() & 1;
    const uint32_t layers = two ? 2 : 1;
    const uint32_t n = (dy >> k) * (width >> m) + (dx >> m);
    const grid_cell cell = guest::element<grid_cell>(grid.next().address(), int32_t(n * layers));
    const cell_pick c = {dx >> xs, dy >> ys, (1u << ((m - xs) & 31)) - 1, (1u << ((k - ys) & 31)) - 1};
    if (!layer(cell, c, first_out))
        return 0;
    return !two || layer(cell.next(), c, second_out);
}
