#include "game/render/debris_draw.h"

#include "game/engine/texture_pages.h"
#include "game/render/debris.h"
#include "game/render/models.h"
#include "game/render/submit.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

namespace {

kx5_matrix matrix_at(uint32_t a)
{
    kx5_matrix m;
    for (uint32_t k = 0; k < 9; k++)
        m.m[k] = int32_t(g_rd32(a + 4 * k));
    return m;
}

kx5_vector vector_at(uint32_t a)
{
    kx5_vector v;
    for (uint32_t k = 0; k < 3; k++)
        v.v[k] = int32_t(g_rd32(a + 4 * k));
    return v;
}

// The vertex array ends where the next part of the mesh begins.
uint32_t vertex_limit(uint32_t node, uint32_t verts)
{
    uint64_t limit = GUEST_SIZE;
    for (uint32_t a : {g_rd32(node + DM_SECOND), g_rd32(node + DM_POLYS), node})
        if (a > verts && a < limit)
            limit = a;
    return uint32_t(limit);
}

int32_t truncated(float z)
{
    const double d = z;
    return d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
}

struct mesh_ref {
    uint32_t node, verts, limit;
    int32_t z;
    uint32_t shift;
    kx5_vector at[DBR_PARTICLES];
};

void draw_polygon(poly_ctx* c, uint32_t D, const mesh_ref& m, uint32_t p)
{
    const uint32_t W = g_rd32(p + DP_FLAGS), F = g_rd32(p + DP_FOG);
    const uint32_t s = F >> 13 & 7;
    // The scan writes quadrants 0..3; a record naming no particle is not drawn.
    if (s >= DBR_PARTICLES)
        return;
    if (int32_t(g_rd32(D + DBR_RELATIVE + 12 * s + 8) + uint32_t(m.z)) < 0)
        return;
    const uint32_t corners = W >> 16 & 7;
    if (corners < 3)
        return;
    c->in_a = 0;
    c->flags = PF_3D;
    c->new_vertex = 0;
    c->flat_colour = g_rd32(p + DP_COLOURS);
    const uint32_t pairs = p + DP_COLOURS + 4 * (W >> 28 & 7);
    const uint32_t entries = g_rd8(p + DP_ENTRIES) & 0x7f;
    const kx5_vector& at = m.at[s];
    float z_max = 0;
    for (uint32_t k = 0; k < corners; k++) {
        const int32_t i = int16_t(g_rd16(p + DP_CORNERS + 2 * k));
        if (i < 0 || uint64_t(m.verts) + 8 * uint64_t(i) + 6 > m.limit)
            return;
        const uint32_t a = m.verts + 8 * uint32_t(i);
        poly_vertex& v = c->pool[k];
        en_xform_short(&c->xform, int16_t(g_rd16(a) + uint16_t(at.v[0])), int16_t(g_rd16(a + 2) + uint16_t(at.v[1])),
                       int16_t(g_rd16(a + 4) + uint16_t(at.v[2])), &v);
        v.f[PV_NEAR] = PL_NEAR;
        v.f[PV_FAR] = c->far_depth;
        if (entries) {
            v.f[PV_U] = float(int32_t(g_rd16(pairs + 4 * k)) * 4096 + 2048);
            v.f[PV_V] = float(int32_t(int16_t(g_rd16(pairs + 4 * k + 2))) * 4096 + 2048);
        }
        c->a.v[k] = &v;
        if (v.f[PV_Z] > z_max)
            z_max = v.f[PV_Z];
    }
    c->a.count = int32_t(corners);
    c->depth = truncated(z_max) >> m.shift;
    if (c->depth <= 0)
        return;
    const uint32_t word = g_rd32(m.node + DM_WORD);
    c->fixed_depth = (word >> 19 & 0xfff) != 0;
    if (c->fixed_depth)
        c->depth = int32_t(word >> 19 & 0xfff);
    c->blend = 3;
    if (entries) {
        const uint32_t texture = g_rd16(pairs + 4 * corners), page = texture & 0x1ff;
        c->tex_word = (c->tex_word & 0xffff) | page << 16;
        if (page < EN_TEXTURE_COUNT && g_rd32(EN_TEXTURE_PAGES + 48 * page + 16) != 0)
            c->flags |= PF_KEYED;
        c->flags |= PF_TEXTURED;
        c->blend = texture >> 12 & 3;
    }
    // Whatever earlier drawing left in the block: debris is neither fogged,
    // biased nor lit, and its depth bounds are its own.
    c->bias = 0;
    c->fog_on = 0;
    c->fog_distance = 1000000.0f;
    c->term[0] = c->term[1] = c->term[2] = 0;
    clip_ctx cc{c->pool + corners, c->mask, c->new_vertex, c->far_depth, c->pool + PC_POOL_SIZE};
    poly_list* l = pl_clip_polygon(&cc, &c->a, &c->b, false);
    c->new_vertex = cc.new_vertex;
    if (!l)
        return;
    c->in_a = l == &c->a;
    c->z_max = 0;
    c->z_min = 32768.0f;
    for (int i = 0; i < l->count; i++) {
        const float z = l->v[i]->f[PV_Z];
        if (z > c->z_max)
            c->z_max = z;
        if (z < c->z_min)
            c->z_min = z;
        en_project(&c->proj, l->v[i]);
    }
    if (en_winding_check(l, c->d3d) != 1)
        return;
    const uint32_t d3d = c->d3d;
    c->d3d = 0;
    poly_submit(c, l);
    c->d3d = d3d;
}

void draw_burst(poly_ctx* c, uint32_t D, uint32_t root)
{
    const kx5_matrix M = matrix_at(D + DBR_MATRIX);
    const kx5_matrix R = kx5_matrix_product(matrix_at(root + DB_VIEWER_ROT), kx5_matrix_transposed(M));
    for (uint32_t k = 0; k < 9; k++)
        c->xform.m[k] = float(R.m[k] * (1.0 / 4096));
    c->xform.t[0] = c->xform.t[1] = c->xform.t[2] = 0;
    const kx5_vector viewer = vector_at(root + DB_VIEWER_POS);
    int32_t count = int32_t(g_rd32(D + DBR_MESHES));
    if (count > int32_t(DBR_CAPTURE_MAX))
        count = DBR_CAPTURE_MAX; // the record holds no more
    for (int32_t i = 0; i < count; i++) {
        const uint32_t E = D + DBR_CAPTURED + DCM_SIZE * uint32_t(i);
        mesh_ref m{};
        m.node = g_rd32(E + DCM_NODE);
        m.verts = g_rd32(m.node + DM_VERTS);
        m.limit = vertex_limit(m.node, m.verts);
        m.shift = g_rd8(E + DCM_VALUE) & 31;
        kx5_vector v = vector_at(E + DCM_POSITION);
        m.z = v.v[2];
        for (uint32_t k = 0; k < 3; k++)
            v.v[k] = int32_t(uint32_t(v.v[k]) + uint32_t(viewer.v[k]));
        for (uint32_t j = 0; j < DBR_PARTICLES; j++) {
            const kx5_vector d = vector_at(D + DBR_RELATIVE + 12 * j);
            for (uint32_t k = 0; k < 3; k++)
                v.v[k] = int32_t(uint32_t(v.v[k]) + uint32_t(d.v[k]));
            kx5_mat_vec_mul_col(&M, &v, &m.at[j]);
        }
        const uint32_t n = g_rd32(m.node + DM_POLY_COUNT);
        uint32_t p = g_rd32(m.node + DM_POLYS);
        for (uint32_t k = 0; k < n; k++) {
            const uint32_t step = 4 * uint32_t(g_rd8(p + DP_WORDS));
            if (step == 0 || uint64_t(p) + step > GUEST_SIZE)
                break;
            c->record = p;
            draw_polygon(c, D, m, p);
            p += step;
        }
    }
}

} // namespace

void en_poly_debris(poly_ctx* c, uint32_t bursts, uint32_t root)
{
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++) {
        const uint32_t D = bursts + DB_BURST_SIZE * i;
        if (g_rd32(D + DBR_ACTIVE))
            draw_burst(c, D, root);
    }
}
