// Each cell of the grid holds two triangles split along one diagonal, or the
// other when the cell is mirrored; the point's place in the cell picks one.
#include "game/terrain/triangle_grid.h"

#include "host/runtime/guest_mem.h"

namespace {

struct cell_pick {
    uint32_t v, w, mask_a, mask_b;
};

// One layer's triangle into out; false when the chosen one is not present.
bool layer(uint32_t cell, const cell_pick& c, uint32_t out)
{
    const bool mirrored = g_rd8(cell + 6) & 2;
    const uint32_t across = (mirrored ? ~c.v : c.v) & c.mask_a;
    const uint32_t tri = (c.w & c.mask_b) < across ? cell : cell + 8;
    if (!(g_rd8(tri + 6) & 1))
        return false;
    for (uint32_t i = 0; i < 3; i++)
        g_wr16(out + 2 * i, g_rd16(tri + 2 * i));
    g_wr16(out + 6, g_rd16(tri == cell ? cell + 16 : cell + 18));
    return true;
}

} // namespace

uint32_t grid_cell_triangle(const rt_callbacks*, uint32_t holder, uint32_t point, uint32_t extra_shift,
                                uint32_t first_out, uint32_t second_out)
{
    const uint32_t grid = g_rd32(holder + 4);
    const int64_t x = int32_t(g_rd32(point)), y = int32_t(g_rd32(point + 4));
    const int64_t ox = int16_t(g_rd16(grid + 8)), oy = int16_t(g_rd16(grid + 10));
    const uint32_t width = g_rd16(grid + 4), depth = g_rd16(grid + 6);
    if (x < ox || x > ox + width || y < oy || y > oy + depth)
        return 0;
    const uint32_t dx = uint32_t(x - ox), dy = uint32_t(y - oy);
    const uint32_t m = (extra_shift + g_rd8(grid + 14)) & 31, k = (extra_shift + g_rd8(grid + 16)) & 31;
    const uint32_t xs = g_rd8(grid + 15) & 31, ys = g_rd8(grid + 17) & 31;
    const bool two = g_rd8(grid + 18) & 1;
    const uint32_t stride = two ? 40 : 20;
    const uint32_t cell = grid + 20 + ((dy >> k) * (width >> m) + (dx >> m)) * stride;
    const cell_pick c = {dx >> xs, dy >> ys, (1u << ((m - xs) & 31)) - 1, (1u << ((k - ys) & 31)) - 1};
    if (!layer(cell, c, first_out))
        return 0;
    return !two || layer(cell + 20, c, second_out);
}
