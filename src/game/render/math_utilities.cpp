// Fixed-point matrix-vector products, a word copy, a name clear, the quadrant
// codes of a mesh's polygons, and the small engine functions of the
// generated table.
#include "game/render/math_utilities.h"

#include "game/engine/audio_record.h"
#include "game/engine/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/terrain/model_collide.h"
#include "game/terrain/triangle_grid.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/game_functions.h"

namespace {

// A fixed-point matrix (4096 = 1.0), a vector of words, a vector of halves.
using matrix = guest::array<int32_t, 9>;
using vector = guest::array<int32_t, 3>;
using short_vector = guest::array<int16_t, 3>;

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
    const matrix a{m};
    const vector x{v}, y{out};
    int32_t r[3];
    for (uint32_t i = 0; i < 3; i++)
        r[i] = q(dot(a[3 * i], a[3 * i + 1], a[3 * i + 2], x[0], x[1], x[2]));
    for (uint32_t i = 0; i < 3; i++)
        y[i] = r[i];
}

void en_mat_t_vec_mul_s16(uint32_t m, uint32_t v, uint32_t out)
{
    const matrix a{m};
    const short_vector s{v};
    const vector y{out};
    const int32_t x = s[0], yy = s[1], z = s[2];
    int32_t r[3];
    for (uint32_t i = 0; i < 3; i++)
        r[i] = q(dot(a[i], a[3 + i], a[6 + i], x, yy, z));
    for (uint32_t i = 0; i < 3; i++)
        y[i] = r[i];
}

// One word at a time, so an overlapping destination repeats the source's pattern.
void en_copy_words(uint32_t dst, uint32_t src, int32_t n)
{
    const guest::array<uint32_t, 1> to{dst}, from{src};
    for (int32_t i = 0; i < n; i++)
        to[size_t(i)] = from[size_t(i)].get();
}

void en_mesh_set_quadrants(uint32_t at)
{
    const dpc_mesh mesh{at};
    if (!inside(at, DM_POLY_COUNT + 4))
        return;
    const uint32_t verts = mesh.vertices();
    uint32_t p = mesh.polygons();
    for (uint32_t i = 0; inside(at, DM_POLY_COUNT + 4) && i < mesh.polygon_count(); i++) {
        const dpc_poly poly{p};
        uint32_t code = 0;
        if (inside(p, 6)) {
            const dpc_vertex v = guest::element<dpc_vertex>(verts, poly.corners()[0]);
            if (inside(v.address(), 4))
                code = 2 * uint32_t(v.x() < 0) + uint32_t(v.y() < 0);
        }
        if (i < 8 && ((0x54u >> i) & 1))
            code = 3 - code;
        if (!inside(p, 24))
            break;
        // The quadrant is bits 13..15 of the fog word.
        poly.fog() = (poly.fog() & ~0xe000u) | (code << 13);
        // A record of no length would be coded again and again.
        if (poly.words() == 0)
            break;
        p += 4 * uint32_t(poly.words());
    }
}

uint32_t math_create_vector(const rt_callbacks* cb, uint32_t angle, uint32_t out)
{
    const uint32_t s = cb->frame;
    en_call(cb, gf::math_sincos, angle, s + 4, s); // the cosine at s+4, the sine at s
    const guest::array<int32_t, 2> sine_cosine{s};
    const int32_t c = sine_cosine[1], sn = sine_cosine[0];
    const int32_t m[9] = {4096, 0, 0, 0, c, sn, 0, int32_t(0u - uint32_t(sn)), c};
    const matrix y{out};
    for (uint32_t i = 0; i < 9; i++)
        y[i] = m[i];
    return out;
}

uint32_t dpc_collide_entry(const rt_callbacks* cb, uint32_t point, uint32_t out)
{
    constexpr collide_result_record result{PM_RESULT};
    const guest::ref<int32_t> out_word{out};
    result.inside() = 0;
    result.code() = 0;
    collide_result_extra = 0;
    result.word8() = -1;
    result.attribute_a() = -1;
    out_word = 0;
    const scene_object object{en_call(cb, gf::cs_get_root)};
    if (object.model() == 0)
        return PM_RESULT;
    const uint32_t shift = collide_shift & 31u;
    const vector p{point};
    if (en_call(cb, gf::collide_grid_reject, uint32_t(p[0] >> shift), uint32_t(p[1] >> shift),
                uint32_t(p[2] >> shift)) != 0) {
        result.inside() = 2;
    } else {
        en_call(cb, gf::dpc_collide, object.address(), point, PM_RESULT);
        if (result.inside() == 1)
            out_word = object.kind();
    }
    return PM_RESULT;
}

namespace {

// d + ((n . p) >> 12) over a plane {nx, ny, nz, d} of 16-bit values.
int32_t plane_dist(guest::array<int16_t, 4> pl, uint32_t point)
{
    const vector p{point};
    const int32_t n = dot(pl[0], pl[1], pl[2], p[0], p[1], p[2]);
    return int32_t(uint32_t(int32_t(pl[3])) + uint32_t(n >> 12));
}

} // namespace

uint32_t sphere_bands(const rt_callbacks* cb, uint32_t cell, uint32_t point, uint32_t result, uint32_t shift)
{
    const bands_frame s{cb->frame};
    s.result() = result;
    s.shift() = shift;
    if (en_call(cb, gf::grid_cell_triangle, cell, point, shift, s.first_plane().address(),
                s.second_plane().address()) == 0)
        return 0;
    int32_t r = plane_dist(s.first_plane(), point);
    if (r >= 0) {
        // The cell's holder keeps the grid's address at +4.
        const bool two_layers = triangle_grid_header{guest::ref<uint32_t>(cell + 4)}.flags() & 1;
        if (!two_layers)
            return uint32_t(r);
        r = plane_dist(s.second_plane(), point);
        if (r >= 0)
            return uint32_t(r);
    }
    if (r > int32_t(0u - (50u << (shift & 31)))) {
        const collide_result_record block{result};
        block.inside() = 1;
        block.code() = r;
    }
    return uint32_t(r);
}

uint32_t collision_lists_set(const rt_callbacks*, uint32_t value)
{
    collide_word = value;
    collide_byte = 0;
    return value & ~0xff00u;
}

uint32_t audio_focus_label(const rt_callbacks* cb, uint32_t screen, uint32_t item)
{
    constexpr uint32_t LABELS[6] = {156, 280, 364, 448, 532, 616};
    for (uint32_t k = 0; k < 6; k++) {
        if (item != screen + 1164 + 460 * k)
            continue;
        uint32_t label = screen + LABELS[k];
        if (k >= 4 && audio_record{screen}.tone_controls() == 0)
            label = screen + 364;
        en_call(cb, gf::widget_set_focus, label);
        break;
    }
    return 0;
}
