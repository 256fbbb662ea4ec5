#include "game/render/free_polygons.h"
#include "game/render/poly_state.h"

#include "game/engine/calls.h"
#include "game/engine/texture_pages.h"
#include "game/render/clip.h"
#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "game/render/submit.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

constexpr uint32_t VERTEX = sizeof(poly_vertex);
constexpr uint32_t PAGE_SIZE = 48;

struct plane {
    uint32_t swap, column;
    int32_t sign;
};
constexpr plane PLANES[5] = {{0, 10, 1}, {1, 0, 1}, {0, 0, -1}, {1, 1, 1}, {0, 1, -1}};

int32_t truncated(float z)
{
    const double d = z;
    return d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
}

uint32_t pool(uint32_t k)
{
    return PC_POOL + VERTEX * k;
}

// Pool vertex k as list A's entry k, with the near and far values.
void prepare(uint32_t k)
{
    const uint32_t v = pool(k);
    g_wrf(v + 4 * PV_NEAR, PL_NEAR);
    g_wr32(v + 4 * PV_FAR, g_rd32(PC_FAR));
    g_wr32(PC_LIST_A + 4 + 4 * k, v);
}

// A corner converted into pool vertex k, its position scaled; its z.
float corner(const rt_callbacks* cb, uint32_t record, uint32_t k, float scale)
{
    const uint32_t v = pool(k);
    prepare(k);
    en_call(cb, gf::math_int_to_float_vec, record + PR_CORNERS + 12 * k, v);
    for (uint32_t i = 0; i < 3; i++)
        g_wrf(v + 4 * i, g_rdf(v + 4 * i) * scale);
    return g_rdf(v + 4 * PV_Z);
}

void corner_colour(uint32_t record, uint32_t k)
{
    const uint32_t rgb = g_rd32(record + PR_COLOUR0 + 4 * k), v = pool(k);
    g_wrf(v + 4 * PV_R, float(rgb >> 16 & 0xff));
    g_wrf(v + 4 * PV_G, float(rgb >> 8 & 0xff));
    g_wrf(v + 4 * PV_B, float(rgb & 0xff));
}

// The quad kinds: list A's four corners built around corner 0; false when the builder refuses.
bool build_quad(const rt_callbacks* cb, uint32_t record, uint32_t kind, uint32_t E, float scale, int32_t& depth)
{
    for (uint32_t k = 0; k < 4; k++) {
        prepare(k);
        uv_pair(cb, pool(k), E + 4 * k);
    }
    const uint32_t draw = g_rd32(record + PR_F);
    if (kind == FP_LINE_QUAD) {
        uint32_t ends[2], width;
        if (draw & FP_TWO_ENDS) {
            ends[0] = record + PR_CORNERS;
            ends[1] = record + PR_CORNERS + 12;
            width = FP_SIZE_C;
        } else {
            // The ends lie half the length above and below corner 0, in the call's frame.
            const int32_t h = int32_t(g_rd32(record + FP_SIZE_B));
            const uint32_t x = g_rd32(record + PR_CORNERS), y = g_rd32(record + PR_CORNERS + 4),
                           z = g_rd32(record + PR_CORNERS + 8);
            ends[0] = cb->frame;
            ends[1] = cb->frame + 16;
            const uint32_t words[6] = {x, y, z + uint32_t(h), x, y, z - uint32_t(h)};
            for (uint32_t i = 0; i < 3; i++) {
                g_wr32(ends[0] + 4 * i, words[i]);
                g_wr32(ends[1] + 4 * i, words[3 + i]);
            }
            width = FP_SIZE_A;
        }
        poly_state::quad_w = float(int32_t(g_rd32(record + width)));
        en_call(cb, gf::math_int_to_float_vec, ends[0], pool(4));
        en_call(cb, gf::math_int_to_float_vec, ends[1], pool(5));
        if (!en_call(cb, gf::line_segment_quad))
            return false;
        depth = truncated(poly_state::zmax);
        poly_state::zmax = float(double(poly_state::zmax) * poly_state::line_zmax_scale);
        poly_state::zmin = float(double(poly_state::zmin) * poly_state::line_zmin_scale);
        return true;
    }
    en_call(cb, gf::math_int_to_float_vec, record + PR_CORNERS, g_rd32(PC_LIST_A + 4));
    poly_state::quad_w = float(double(poly_state::scale_x) * int32_t(g_rd32(record + FP_SIZE_A)) * scale);
    poly_state::quad_h = float(double(int32_t(g_rd32(record + FP_SIZE_B))) * poly_state::scale_y * scale);
    if (!en_call(cb, gf::billboard_quad))
        return false;
    depth = truncated(poly_state::zmax);
    return true;
}

} // namespace

void uv_pair(const rt_callbacks*, uint32_t vertex, uint32_t entry)
{
    g_wrf(vertex + 4 * PV_U, float(int32_t(g_rd16(entry)) * 4096 + 2048));
    g_wrf(vertex + 4 * PV_V, float(int32_t(int16_t(g_rd16(entry + 2))) * 4096 + 2048));
}

uint32_t poly_setup(const rt_callbacks* cb, uint32_t R, uint32_t record)
{
    R &= GUEST_MASK;
    record &= GUEST_MASK;
    poly_state::packet = g_rd32(R + OT_PACKET_PTR);
    g_wr32(FP_SOURCE_LIST, PC_LIST_A);
    g_wr32(PC_CURRENT_LIST, PC_LIST_B);
    const uint32_t kind_word = g_rd32(record + PR_W), draw = g_rd32(record + PR_F);
    const uint32_t n = kind_word >> 16 & 7;
    const uint32_t shading = g_rd8(record + PR_COLOURS);
    const uint32_t entries = g_rd8(record + PR_ENTRIES) & 0x7f;
    const int32_t bias = int32_t(draw << 19) >> 26;
    poly_state::bias = bias;
    poly_state::flat = g_rd32(record + PR_COLOUR0) & 0xffffff;
    poly_state::flags = PF_3D;
    poly_state::new_vertex = 0;
    poly_state::fixed = 0;
    poly_state::semi = g_rd8(record + PR_COLOUR0 + 3) & 2;
    poly_state::shading = shading;
    g_wr32(PC_LIST_A, n);
    const float scale = float(1.0 / double(1u << (g_rd32(RC_BASE + RC_TEX_SHIFT) & 31)));
    poly_state::shift_scale = scale;
    const uint32_t E = record + PR_COLOUR0 + 4 * (kind_word >> 28 & 7);

    int32_t depth = 0;
    bool drawn = n <= FP_QUAD; // the record holds no more than four corners
    uint32_t tex_word_at = E + 4 * entries;
    if (drawn && n <= FP_LINE_QUAD) {
        drawn = build_quad(cb, record, n, E, scale, depth);
        tex_word_at = E + 16;
    } else if (drawn) {
        float z_max = 0, z_min = 32767.0f;
        for (uint32_t k = 0; k < n; k++) {
            const float z = corner(cb, record, k, scale);
            if (z > z_max)
                z_max = z;
            if (z < z_min)
                z_min = z;
            if (shading > 1)
                corner_colour(record, k);
            if (n != FP_LINE && entries)
                uv_pair(cb, pool(k), E + 4 * k);
            depth = truncated(z_max);
        }
        poly_state::zmax = z_max;
        if (n != FP_LINE)
            poly_state::zmin = z_min;
    }
    if (drawn && (draw & FP_FIXED_DEPTH)) {
        poly_state::fixed = 1;
        depth = bias;
    }
    if (drawn)
        poly_state::depth = depth;
    if (drawn && depth > 0) {
        uint32_t flags = PF_NO_FOG;
        const uint32_t d3d = en_call(cb, gf::hw3d_flag);
        g_wr32(PC_MASK, !d3d ? 7 : shading < 2 ? 31 : 927);
        if (!entries) {
            poly_state::blend = 3;
        } else {
            const uint32_t page = g_rd16(tex_word_at) & 0x1ff;
            poly_state::page = uint16_t(page);
            if (g_rd32(EN_TEXTURE_PAGES + PAGE_SIZE * page + 16) != 0)
                flags |= PF_KEYED;
            flags |= PF_TEXTURED;
            poly_state::blend = g_rd16(E + 4 * entries) >> 12 & 3;
        }
        poly_state::flags = poly_state::flags | flags;
        // Vertices that clipping adds go after the loaded ones: the quad kinds load four.
        g_wr32(PC_NEXT_FREE, pool(n <= FP_LINE_QUAD ? 4 : n));
        bool kept = true;
        for (const plane& p : PLANES) {
            const uint32_t from = g_rd32(p.swap ? PC_CURRENT_LIST : FP_SOURCE_LIST);
            const uint32_t to = g_rd32(p.swap ? FP_SOURCE_LIST : PC_CURRENT_LIST);
            en_call(cb, gf::frustum_clip_plane, from, to, PV_Z, p.column, uint32_t(p.sign));
            if (int32_t(g_rd32(to)) < 1) {
                kept = false;
                break;
            }
        }
        if (kept) {
            const uint32_t L = g_rd32(PC_CURRENT_LIST);
            if (n == FP_LINE)
                g_wr32(L, 2);
            const uint32_t count = g_rd32(L) > uint32_t(PL_LIST_MAX) ? PL_LIST_MAX : g_rd32(L);
            for (uint32_t i = 0; i < count; i++)
                en_call(cb, gf::vertex_project, g_rd32(L + 4 + 4 * i));
            if (d3d) {
                en_call(cb, gf::display_cmd_build, R);
            } else {
                if ((poly_state::flags & PF_3D) && g_rd32(L) != 2)
                    en_call(cb, gf::render_submit_effect);
                en_call(cb, gf::render_submit_nonplit, R);
            }
        }
    }
    g_wr32(R + OT_PACKET_PTR, poly_state::packet);
    return 0;
}
