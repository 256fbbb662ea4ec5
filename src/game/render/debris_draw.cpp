/*
 * Goes through the table of bursts and sends the polygons of each active one on as software
 * packets. One rotation serves a whole burst, while each captured mesh gets a displacement per
 * particle, worked out before its polygon records are read. A polygon takes its particle from its
 * fog word and is then transformed, clipped, projected, checked for winding and submitted. All of
 * this passes through the one poly_ctx, so a polygon sets its own fields there before the clipper
 * and the submit read them.
 */
#include "game/render/debris_draw.h"

#include "game/engine/texture_pages.h"
#include "game/render/debris.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/engine/texture_page.h"
#include "game/render/submit.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

namespace {

kx5_matrix matrix_at(guest::array<int32_t, 9> a)
{
    kx5_matrix m;
    for (uint32_t k = 0; k < 9; k++)
        m.m[k] = a[k];
    return m;
}

kx5_vector vector_at(guest::array<int32_t, 3> a)
{
    kx5_vector v;
    for (uint32_t k = 0; k < 3; k++)
        v.v[k] = a[k];
    return v;
}

// The vertex array ends where the next part of the mesh begins.
uint32_t vertex_limit(dpc_mesh mesh, uint32_t verts)
{
    uint64_t limit = GUEST_SIZE;
    for (uint32_t a : {mesh.second().get(), mesh.polygons().get(), mesh.address()})
        if (a > verts && a < limit)
            limit = a;
    return uint32_t(limit);
}

int32_t truncated(float z)
{
    const double d = z;
    // NaN fails both comparisons, so it gives INT32_MIN like the values outside the range; shifted
    // right that stays negative, and the depth test in draw_polygon drops the polygon.
    return d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
}

// What draw_polygon needs of one captured mesh. `z` is the mesh's position before the viewer's
// translation is added; `at` holds the particles' displacements, already turned into mesh
// coordinates.
struct mesh_ref {
    uint32_t node, verts, limit;
    int32_t z;
    uint32_t shift;
    kx5_vector at[DBR_PARTICLES];
};

void draw_polygon(poly_ctx* c, debris_burst D, const mesh_ref& m, dpc_poly poly)
{
    const uint32_t W = poly.flags(), F = poly.fog();
    const uint32_t s = F >> 13 & 7;
    // The scan writes quadrants 0..3; a record naming no particle is not drawn.
    if (s >= DBR_PARTICLES)
        return;
    // Drops the polygon when the mesh's z plus this particle's own offset is below zero; the sum
    // is unsigned so that it wraps instead of overflowing.
    if (int32_t(uint32_t(D.relative()[3 * s + 2].get()) + uint32_t(m.z)) < 0)
        return;
    const uint32_t corners = W >> 16 & 7;
    if (corners < 3)
        return;
    c->in_a = 0;
    c->flags = PF_3D;
    c->new_vertex = 0;
    c->flat_colour = poly.colours()[0];
    // The texture pairs start right after the colours, whose number is in bits 28..30: W =
    // 0x20030000 means three corners, with the pairs at colour slot 2.
    const dpc_pair first_pair{poly.colours()[W >> 28 & 7].address()};
    const uint32_t entries = poly.entries() & 0x7f;
    const kx5_vector& at = m.at[s];
    float z_max = 0;
    for (uint32_t k = 0; k < corners; k++) {
        const int32_t i = poly.corners()[k];
        // A vertex uses 6 bytes of its 8-byte stride. The 64-bit sum keeps a large index from
        // wrapping back under the limit, and one bad index drops the whole polygon.
        if (i < 0 || uint64_t(m.verts) + 8 * uint64_t(i) + 6 > m.limit)
            return;
        const dpc_vertex a = guest::element<dpc_vertex>(m.verts, i);
        poly_vertex& v = c->pool[k];
        en_xform_short(&c->xform, int16_t(uint16_t(a.x()) + uint16_t(at.v[0])),
                       int16_t(uint16_t(a.y()) + uint16_t(at.v[1])), int16_t(uint16_t(a.z()) + uint16_t(at.v[2])), &v);
        v.f[PV_NEAR] = PL_NEAR;
        v.f[PV_FAR] = c->far_depth;
        if (entries) {
            const dpc_pair pair = first_pair.next(int32_t(k));
            v.f[PV_U] = float(int32_t(pair.u()) * 4096 + 2048);
            v.f[PV_V] = float(int32_t(int16_t(pair.v())) * 4096 + 2048);
        }
        c->a.v[k] = &v;
        if (v.f[PV_Z] > z_max)
            z_max = v.f[PV_Z];
    }
    c->a.count = int32_t(corners);
    // The farthest corner decides the depth, brought down by the mesh's shift: z 1000 with shift 2
    // gives 250.
    c->depth = truncated(z_max) >> m.shift;
    if (c->depth <= 0)
        return;
    const uint32_t word = dpc_mesh{m.node}.word();
    c->fixed_depth = (word >> 19 & 0xfff) != 0;
    // The override comes after the depth test, so a mesh with a fixed depth is still dropped where
    // no corner reaches a positive depth.
    if (c->fixed_depth)
        c->depth = int32_t(word >> 19 & 0xfff);
    c->blend = 3;
    if (entries) {
        // The texture word follows a pair per corner.
        const uint32_t texture = first_pair.next(int32_t(corners)).u(), page = texture & 0x1ff;
        c->tex_word = (c->tex_word & 0xffff) | page << 16;
        if (page < EN_TEXTURE_COUNT && texture_page_at(page).transparent() != 0)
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
    // The corners fill the first pool entries, so vertices made by clipping start at `pool +
    // corners`.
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
    // The submit must see d3d as 0 to take the software road; the old value goes back for the next
    // polygon's winding check.
    const uint32_t d3d = c->d3d;
    c->d3d = 0;
    poly_submit(c, l);
    c->d3d = d3d;
}

void draw_burst(poly_ctx* c, debris_burst D, scene_object root)
{
    const kx5_matrix M = matrix_at(D.matrix());
    const kx5_matrix R = kx5_matrix_product(matrix_at(root.transform()), kx5_matrix_transposed(M));
    for (uint32_t k = 0; k < 9; k++)
        c->xform.m[k] = float(R.m[k] * (1.0 / 4096));
    // The translation stays zero because the viewer's is already part of every displacement in
    // `at`.
    c->xform.t[0] = c->xform.t[1] = c->xform.t[2] = 0;
    const kx5_vector viewer = vector_at(root.translation());
    int32_t count = D.meshes();
    if (count > int32_t(DBR_CAPTURE_MAX))
        count = DBR_CAPTURE_MAX; // the record holds no more
    for (int32_t i = 0; i < count; i++) {
        const captured_mesh E = D.captured(i);
        mesh_ref m{};
        m.node = E.node();
        const dpc_mesh mesh{m.node};
        m.verts = mesh.vertices();
        m.limit = vertex_limit(mesh, m.verts);
        // The value word's low byte is the coordinate shift.
        m.shift = E.value() & 31;
        kx5_vector v = vector_at(E.position());
        m.z = v.v[2];
        for (uint32_t k = 0; k < 3; k++)
            v.v[k] = int32_t(uint32_t(v.v[k]) + uint32_t(viewer.v[k]));
        // v is not reset between particles, so the offsets add up: x offsets of 5, -2 and 4 put
        // the first three particles at 5, 3 and 7.
        for (uint32_t j = 0; j < DBR_PARTICLES; j++) {
            const kx5_vector d = vector_at(guest::array<int32_t, 3>{D.relative()[3 * j].address()});
            for (uint32_t k = 0; k < 3; k++)
                v.v[k] = int32_t(uint32_t(v.v[k]) + uint32_t(d.v[k]));
            kx5_mat_vec_mul_col(&M, &v, &m.at[j]);
        }
        const uint32_t n = mesh.polygon_count();
        uint32_t p = mesh.polygons();
        for (uint32_t k = 0; k < n; k++) {
            const dpc_poly poly{p};
            const uint32_t step = 4 * uint32_t(poly.words());
            // A record of no length would never advance p, and one that runs past guest memory
            // cannot be read, so either ends the mesh.
            if (step == 0 || uint64_t(p) + step > GUEST_SIZE)
                break;
            c->record = p;
            draw_polygon(c, D, m, poly);
            p += step;
        }
    }
}

} // namespace

void en_poly_debris(poly_ctx* c, uint32_t bursts, uint32_t root)
{
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++) {
        const debris_burst D = guest::element<debris_burst>(bursts, int32_t(i));
        if (D.active())
            draw_burst(c, D, scene_object{root});
    }
}
