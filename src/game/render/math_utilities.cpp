// Fixed-point matrix-vector products, a word copy, a name clear, the quadrant
// codes of a mesh's polygons, and the small engine functions of the
// generated table.
#include "game/render/math_utilities.h"

#include "game/engine/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/game_functions.h"

namespace {

int32_t rd(uint32_t a)
{
    return int32_t(g_rd32(a));
}

int32_t q(int32_t v) // a 32-bit sum divided by 4096 toward zero
{
    return v / 4096;
}

int32_t dot(int32_t a, int32_t b, int32_t c, int32_t x, int32_t y, int32_t z)
{
    return int32_t(uint32_t(a) * uint32_t(x) + uint32_t(b) * uint32_t(y) + uint32_t(c) * uint32_t(z));
}

// The guarded window: reads of bytes not wholly inside give nothing.
bool inside(uint32_t a, uint32_t n)
{
    return uint64_t(a) + n <= GUEST_SIZE;
}

} // namespace

void en_mat_vec_mul(uint32_t m, uint32_t v, uint32_t out)
{
    int32_t r[3];
    for (uint32_t i = 0; i < 3; i++)
        r[i] = q(dot(rd(m + 12 * i), rd(m + 12 * i + 4), rd(m + 12 * i + 8), rd(v), rd(v + 4), rd(v + 8)));
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(out + 4 * i, uint32_t(r[i]));
}

void en_mat_t_vec_mul_s16(uint32_t m, uint32_t v, uint32_t out)
{
    const int32_t x = int16_t(g_rd16(v)), y = int16_t(g_rd16(v + 2)), z = int16_t(g_rd16(v + 4));
    int32_t r[3];
    for (uint32_t i = 0; i < 3; i++)
        r[i] = q(dot(rd(m + 4 * i), rd(m + 12 + 4 * i), rd(m + 24 + 4 * i), x, y, z));
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(out + 4 * i, uint32_t(r[i]));
}

// One word at a time, so an overlapping destination repeats the source's pattern.
void en_copy_words(uint32_t dst, uint32_t src, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        g_wr32(dst + 4 * uint32_t(i), g_rd32(src + 4 * uint32_t(i)));
}

void en_mesh_set_quadrants(uint32_t mesh)
{
    if (!inside(mesh, DM_POLY_COUNT + 4))
        return;
    const uint32_t verts = g_rd32(mesh + DM_VERTS);
    uint32_t p = g_rd32(mesh + DM_POLYS);
    for (uint32_t i = 0; inside(mesh, DM_POLY_COUNT + 4) && i < g_rd32(mesh + DM_POLY_COUNT); i++) {
        uint32_t code = 0;
        if (inside(p, 6)) {
            const uint32_t v = verts + 8 * uint32_t(int32_t(int16_t(g_rd16(p + DP_CORNERS))));
            if (inside(v, 4)) {
                const uint32_t word = g_rd32(v);
                code = 2 * uint32_t(int16_t(word) < 0) + uint32_t(int16_t(word >> 16) < 0);
            }
        }
        if (i < 8 && ((0x54u >> i) & 1))
            code = 3 - code;
        if (!inside(p, 24))
            break;
        g_wr8(p + DP_FOG + 1, uint8_t((g_rd8(p + DP_FOG + 1) & 0x1f) | (code << 5)));
        // A record of no length would be coded again and again.
        if (g_rd8(p + DP_WORDS) == 0)
            break;
        p += 4 * uint32_t(g_rd8(p + DP_WORDS));
    }
}

uint32_t math_create_vector(const rt_callbacks* cb, uint32_t angle, uint32_t out)
{
    const uint32_t s = cb->frame;
    en_call(cb, gf::math_sincos, angle, s + 4, s); // the cosine at s+4, the sine at s
    const int32_t c = rd(s + 4), sn = rd(s);
    const int32_t m[9] = {4096, 0, 0, 0, c, sn, 0, int32_t(0u - uint32_t(sn)), c};
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(out + 4 * i, uint32_t(m[i]));
    return out;
}

uint32_t dpc_collide_entry(const rt_callbacks* cb, uint32_t point, uint32_t out)
{
    g_wr32(PM_RESULT, 0);
    g_wr32(PM_RESULT + 16, 0);
    g_wr32(PM_RESULT_EXTRA, 0);
    g_wr16(PM_RESULT + 8, 0xffff);
    g_wr16(PM_RESULT + 10, 0xffff);
    g_wr32(out, 0);
    const uint32_t object = en_call(cb, gf::cs_get_root);
    if (g_rd32(object + SO_MODEL) == 0)
        return PM_RESULT;
    const uint32_t shift = g_rd8(PM_SHIFT) & 31;
    if (en_call(cb, gf::collide_grid_reject, uint32_t(rd(point) >> shift), uint32_t(rd(point + 4) >> shift),
                uint32_t(rd(point + 8) >> shift)) != 0) {
        g_wr32(PM_RESULT, 2);
    } else {
        en_call(cb, gf::dpc_collide, object, point, PM_RESULT);
        if (g_rd32(PM_RESULT) == 1)
            g_wr32(out, g_rd32(object + SO_KIND));
    }
    return PM_RESULT;
}

namespace {

// d + ((n . p) >> 12) over a plane {nx, ny, nz, d} of 16-bit values.
int32_t plane_dist(uint32_t plane, uint32_t point)
{
    const int32_t n = dot(int16_t(g_rd16(plane)), int16_t(g_rd16(plane + 2)), int16_t(g_rd16(plane + 4)), rd(point),
                          rd(point + 4), rd(point + 8));
    return int32_t(uint32_t(int16_t(g_rd16(plane + 6))) + uint32_t(n >> 12));
}

} // namespace

uint32_t sphere_bands(const rt_callbacks* cb, uint32_t cell, uint32_t point, uint32_t result, uint32_t shift)
{
    const uint32_t s = cb->frame;
    g_wr32(s + 16, result);
    g_wr32(s + 20, shift);
    if (en_call(cb, gf::grid_cell_triangle, cell, point, shift, s + 8, s) == 0)
        return 0;
    int32_t r = plane_dist(s + 8, point);
    if (r >= 0) {
        const bool two_layers = g_rd8(g_rd32(cell + 4) + 18) & 1;
        if (!two_layers)
            return uint32_t(r);
        r = plane_dist(s, point);
        if (r >= 0)
            return uint32_t(r);
    }
    if (r > int32_t(0u - (50u << (shift & 31)))) {
        g_wr32(result, 1);
        g_wr32(result + 16, uint32_t(r));
    }
    return uint32_t(r);
}

uint32_t collision_lists_set(const rt_callbacks*, uint32_t value)
{
    g_wr32(PM_COLLIDE_WORD, value);
    g_wr8(PM_COLLIDE_BYTE, 0);
    return value & ~0xff00u;
}

uint32_t audio_focus_label(const rt_callbacks* cb, uint32_t screen, uint32_t item)
{
    constexpr uint32_t LABELS[6] = {156, 280, 364, 448, 532, 616};
    for (uint32_t k = 0; k < 6; k++) {
        if (item != screen + 1164 + 460 * k)
            continue;
        uint32_t label = screen + LABELS[k];
        if (k >= 4 && g_rd32(screen + 4384) == 0)
            label = screen + 364;
        en_call(cb, gf::widget_set_focus, label);
        break;
    }
    return 0;
}
