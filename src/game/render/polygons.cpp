/*
 * Turns a draw list into packets in three stages: poly_in loads a context from guest memory,
 * en_poly_render walks the instances and their polygon records, and poly_out writes the context
 * back. For a record, draw_polygon checks its length, culls it, transforms its corners into the
 * vertex pool, clips, picks a depth, projects, works out fog and light, and passes the resulting
 * list to poly_submit. The order matters, since clipping adds vertices that projection must still
 * reach, and the winding test reads projected ones. The two polygon lists point into the context's
 * own pool, so a plain copy of the context would still refer to the old pool.
 */
#include "game/render/polygons.h"

#include "game/engine/texture_pages.h"
#include "game/raster/packets.h"
#include "game/render/d3d_packets.h"
#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "game/render/poly_state.h"
#include "game/render/quads.h"
#include "game/render/scene_objects.h"
#include "game/render/submit.h"
#include "game/engine/texture_page.h"
#include "game/render/views.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <cstdio>
#include <cstring>

namespace {

// A fog distance meaning that no fog applies: it is set when fog is off and when the record's fog
// step is 0x3f.
constexpr float FAR_AWAY = 1000000.0f;
// Stands in the normal's z half-word of a record without a usable normal. Such a polygon skips the
// dot-product cull and is tested by its winding after projection instead.
constexpr uint32_t NO_NORMAL = 0x2000;

bool beyond_one(float z)
{
    return int32_t(pl_float_bits(z)) > int32_t(pl_float_bits(1.0f));
}

// What draw_polygon needs to know of the current instance. The translation is kept here in
// integers for the cull test, while the transform holds the same values as floats.
struct mesh_state {
    uint32_t node, verts, word, owner;
    int32_t t[3];
    bool backface, on_request;
};

// The model vertex of a corner: 8-byte records from the array's start, by a
// signed 16-bit index. One that reaches outside guest memory is refused.
bool corner_vertex(const mesh_state& m, dpc_poly record, uint32_t k, int16_t (&v)[3])
{
    // The sum is made in 64 bits so that a negative index cannot wrap round: with verts at 0x1000,
    // index -1 gives 0xff8, and a result below zero is refused. Six of the record's eight bytes
    // are read, hence the 6 in the bound.
    const int64_t a = int64_t(m.verts) + 8 * int64_t(record.corners()[k].get());
    if (a < 0 || a + 6 > int64_t(GUEST_SIZE)) {
        // The setting governs the report alone; the vertex is refused either way.
        if (qol_fix_crashes())
            qol_fixed("polygon_renderer 0x0048e9b8: vertex outside guest memory");
        return false;
    }
    const guest::array<int16_t, 3> vertex{uint32_t(a)};
    for (uint32_t i = 0; i < 3; i++)
        v[i] = vertex[i];
    return true;
}

// A texture-coordinate pair: u and v, 16 bits each; the high bits of the
// pair after the last carry the blend.
struct tex_pair : guest::record<tex_pair, 4> {
    using record::record;
    // u is read unsigned because its top bits can carry the blend, which draw_polygon takes from
    // bits 12 and 13.
    auto u() const { return field<uint16_t, 0>(); }
    auto v() const { return field<int16_t, 2>(); }
};

// Prepares pool vertex k and makes it entry k of list A; the position is filled in elsewhere.
// Without pairs, u and v keep what the pool slot held before.
void load_corner(poly_ctx* c, uint32_t k, uint32_t pairs, bool with_pairs)
{
    poly_vertex& v = c->pool[k];
    v.f[PV_NEAR] = PL_NEAR;
    v.f[PV_FAR] = c->far_depth;
    if (with_pairs) {
        const tex_pair pair = guest::element<tex_pair>(pairs, int32_t(k));
        // Fixed point with 4096 to the texel, plus half a texel: u = 10 becomes 43008, which is
        // 10.5 * 4096.
        v.f[PV_U] = float(int32_t(pair.u()) * 4096 + 2048);
        v.f[PV_V] = float(int32_t(pair.v()) * 4096 + 2048);
    }
    c->a.v[k] = &v;
}

// The quad builders work on a copy of part of the context, but the pool is shared by pointer, so
// vertices they write land in the context directly. The rest returns through quad_back.
quad_ctx quad_of(poly_ctx* c)
{
    quad_ctx q{};
    q.pool = c->pool;
    q.count = c->a.count;
    memcpy(q.v, c->a.v, sizeof q.v);
    q.shift_scale = c->shift_scale;
    q.scale_x = c->scale_x;
    q.width = c->quad_w;
    q.height = c->quad_h;
    q.z_max = c->z_max;
    q.z_min = c->z_min;
    q.flags = uint8_t(c->flags);
    q.record = c->record;
    q.vertices = c->vertices;
    q.phase1 = c->phase1;
    q.phase2 = c->phase2;
    return q;
}

void quad_back(poly_ctx* c, const quad_ctx& q)
{
    c->a.count = q.count;
    memcpy(c->a.v, q.v, sizeof q.v);
    c->quad_w = q.width;
    c->quad_h = q.height;
    c->z_max = q.z_max;
    c->z_min = q.z_min;
    // The quads keep just the low byte of the flags, so the upper bits are preserved here: 0x1234
    // with a quad byte of 0x56 becomes 0x1256.
    c->flags = (c->flags & ~0xffu) | q.flags;
}

// Callback for the submission code, whose user pointer is the poly_ctx that poly_submit stored
// there.
void reproject(void* user, poly_vertex* v)
{
    en_project(&static_cast<poly_ctx*>(user)->proj, v);
}

// Takes a bucket number and scales it to a word address, so bucket 10 is entries + 40. ot_split
// below receives a byte offset instead and must not scale it.
void ot_full(void* user, int32_t bucket, uint32_t packet)
{
    poly_ctx* c = static_cast<poly_ctx*>(user);
    c->ot_insert(c, c->entries + 4 * uint32_t(bucket), packet);
}

void ot_split(void* user, uint32_t slot_offset, uint32_t packet)
{
    poly_ctx* c = static_cast<poly_ctx*>(user);
    c->ot_link(c, c->entries + slot_offset, packet);
}

void submit_d3d(poly_ctx* c, poly_list* l)
{
    split_rec r{};
    r.poly = l;
    r.shading = c->shading;
    r.flat_colour = c->flat_colour;
    r.semi = c->semi;
    r.blend = c->blend;
    r.flags = c->flags & 0xffff;
    r.tex_word = c->tex_word;
    r.depth = c->depth;
    r.fixed_depth = c->fixed_depth;
    r.bias = c->bias;
    r.pages = EN_TEXTURE_PAGES;
    r.page_count = EN_TEXTURE_COUNT;
    r.packet = c->packet;
    r.packet_limit = c->packet_limit;
    r.ot = ot_split;
    r.user = c;
    // The last packet and its end are recorded when the call reports success, but the colour,
    // flags and packet pointer are taken back regardless. The flags went in as 16 bits, so the
    // context's upper half is not carried through.
    if (en_split_prim(&r)) {
        c->last_packet = r.written;
        c->last_end = r.packet_end;
    }
    c->flat_colour = r.flat_colour;
    c->flags = r.flags;
    c->packet = r.packet;
}

} // namespace

// Expects a list that is already clipped and projected. Both branches advance c->packet, which is
// where the next polygon's packets begin.
void poly_submit(poly_ctx* c, poly_list* l)
{
    if (c->d3d) {
        submit_d3d(c, l);
        return;
    }
    submit_ctx s{};
    s.poly = l;
    s.pool = c->pool;
    s.flat_colour = c->flat_colour;
    s.depth = c->depth;
    s.fixed_depth = c->fixed_depth;
    s.bias = c->bias;
    s.flags = c->flags & 0xffff;
    s.tex_word = c->tex_word;
    s.fog_on = c->fog_on;
    s.fog_distance = c->fog_distance;
    s.z_min = c->z_min;
    s.z_max = c->z_max;
    s.fog_term = c->term[0];
    s.new_vertex = c->new_vertex;
    s.pixel_format = c->pixel_format;
    memcpy(s.term, c->term, sizeof s.term);
    s.light = c->light;
    s.lights = c->lights;
    s.packet = c->packet;
    s.packet_limit = c->packet_limit;
    s.ot = ot_full;
    s.reproject = reproject;
    s.user = c;
    // The gradients share the submission record with the packet writer and so must be run first.
    // PF_3D may have been cleared by then, for an untextured polygon or one lost in fog.
    if (s.flags & PF_3D)
        en_submit_gradients(&s);
    if (en_submit_prim(&s)) {
        c->last_packet = s.written;
        c->last_end = s.packet_end;
    }
    c->packet = s.packet;
}

namespace {

// One polygon record; false when it is dropped.
bool draw_polygon(poly_ctx* c, const mesh_state& m, dpc_poly p)
{
    const uint32_t W = p.flags(), F = p.fog();
    const uint32_t length = 4 * uint32_t(p.words());
    // The flags word packs the normal's z in bits 0-15, the corner count in 16-18 and the colour
    // count in 28-30. A word of 0x40040000 therefore means four corners, four colours and a normal
    // z of 0.
    const uint32_t corners = W >> 16 & 7, colours = W >> 28 & 7;
    const uint32_t entries = p.entries() & 0x7f;
    const int16_t normal_z = int16_t(W);
    c->flags = PF_3D | (c->fog_on ? 0 : PF_NO_FOG);
    // A record whose colour words, pairs or texture word run past its length is not drawn.
    const uint32_t pairs = p.colours().address() + 4 * colours;
    // Zero or one corner stands for a billboard or a line, which expand to a quad and so carry
    // four pairs. Two corners is no valid shape and is dropped below.
    const uint32_t pair_count = corners <= 1 ? 4 : corners;
    if (corners == 2 || dpc_poly::colours_offset + 4 * colours > length)
        return false;
    // The extra 2 covers the half-word after the pairs that holds the texture page. Four colours
    // and four pairs need 16 + 16 + 2 = 34 bytes past colours_offset. An untextured record may
    // lack the pairs and is still drawn.
    const bool pairs_inside = dpc_poly::colours_offset + 4 * colours + 4 * pair_count + 2 <= length;
    if (entries && (!pairs_inside || dpc_poly::colours_offset + 4 * colours + 4 * entries + 2 > length))
        return false;

    int16_t v0[3];
    if (!corner_vertex(m, p, 0, v0))
        return false;
    if (corners >= 3 && m.backface && uint16_t(normal_z) != NO_NORMAL) {
        // The normal is dotted with the first corner moved by the translation, and zero or more
        // means facing away. With normal (0, 0, -4096), corner z 100 and translation z 900 the
        // result is -4096000, so the polygon stays. The corner sum is made unsigned so that
        // overflow wraps, and the products need 64 bits.
        const int64_t n[3] = {p.normal_x(), p.normal_y(), normal_z};
        int64_t dot = 0;
        for (int k = 0; k < 3; k++)
            dot += n[k] * int32_t(uint32_t(v0[k]) + uint32_t(m.t[k]));
        if (dot >= 0)
            return false;
    }
    c->in_a = 0;
    const uint32_t colour0 = p.colours()[0];
    c->flat_colour = colour0 & 0xffffff;
    c->new_vertex = 0;
    c->fixed_depth = 0;
    // The low 24 bits of the first colour word are the flat colour, and bit 25 of it becomes semi
    // as 0 or 2. Bits 24-27 of the flags word give the colour table's start, counted in words from
    // the first colour.
    c->colour_table = p.colours().address() + 4 * (W >> 24 & 15);
    c->flag_bits = W >> 19 & 7;
    c->semi = (colour0 >> 25 & 1) * 2;
    // Bits 7-12 of the fog word as a signed number from -32 to 31: the left shift puts bit 12 in
    // the sign position and the right shift extends it. 0x1f80 gives -1.
    c->bias = int32_t(F << 19) >> 26;
    if (c->d3d) {
        c->shading = p.shading();
        c->mask = c->shading >= 2 ? 0x39f : 0x1f; // u, v and the colours follow the clipping too
    }

    uint32_t tex_word_at;
    // For these shapes corner 0 is a vertex index, while the other corner half-words are sizes,
    // not indices.
    if (corners <= 1) {
        for (uint32_t k = 0; k < 4; k++)
            load_corner(c, k, pairs, pairs_inside);
        c->a.count = 4;
        quad_ctx q;
        int built;
        if (corners == 0) {
            en_xform_short(&c->xform, v0[0], v0[1], v0[2], &c->pool[0]);
            c->quad_w = float(double(p.corners()[1]) * c->scale_x * c->shift_scale);
            c->quad_h = float(double(p.corners()[2]) * c->scale_y * c->shift_scale);
            q = quad_of(c);
            built = en_billboard_quad(&q);
        } else {
            // The line runs from z + d to z - d about its one vertex. Its ends go into pool slots
            // 4 and 5 because slots 0 to 3 are already list A's quad corners.
            const int16_t d = p.corners()[2];
            en_xform_short(&c->xform, v0[0], v0[1], int16_t(v0[2] + d), &c->pool[4]);
            en_xform_short(&c->xform, v0[0], v0[1], int16_t(v0[2] - d), &c->pool[5]);
            c->quad_w = float(p.corners()[1]);
            q = quad_of(c);
            built = en_line_segment_quad(&q);
        }
        // Copied back before the result is checked, so a dropped quad still leaves its sizes and
        // depths in the context.
        quad_back(c, q);
        if (!built)
            return false;
        tex_word_at = pairs + 16;
    } else {
        // Start values that the first corner normally replaces. Because the maximum starts at 0, a
        // polygon wholly behind the viewpoint keeps 0 and fails the test after the loop.
        c->z_max = 0;
        c->z_min = 32767.0f;
        for (uint32_t k = 0; k < corners; k++) {
            int16_t v[3];
            if (!corner_vertex(m, p, k, v))
                return false;
            load_corner(c, k, pairs, pairs_inside);
            poly_vertex& o = c->pool[k];
            if (c->d3d && c->shading >= 2) {
                const uint32_t rgb = p.colours()[k];
                o.f[PV_R] = float(rgb >> 16 & 0xff);
                o.f[PV_G] = float(rgb >> 8 & 0xff);
                o.f[PV_B] = float(rgb & 0xff);
            }
            en_xform_short(&c->xform, v[0], v[1], v[2], &o);
            // The instance's shift is undone before any depth is compared: with a shift of 2 the
            // scale is 0.25, and a z of 400 counts as 100.
            o.f[PV_X] *= c->shift_scale;
            o.f[PV_Y] *= c->shift_scale;
            o.f[PV_Z] *= c->shift_scale;
            if (o.f[PV_Z] > c->z_max)
                c->z_max = o.f[PV_Z];
            if (o.f[PV_Z] < c->z_min)
                c->z_min = o.f[PV_Z];
        }
        c->a.count = int32_t(corners);
        // Drops the polygon when even its farthest corner lies at a depth of 1 or less, which
        // saves the clipping.
        if (!beyond_one(c->z_max))
            return false;
        if (c->object_id == PL_WATER_ID) {
            // The quad copy is thrown away afterwards, so what reaches the context is what the
            // call changes through the pool and vertex pointers. It comes before the clip so that
            // cut edges start from the animated coordinates.
            quad_ctx q = quad_of(c);
            en_water_uv_animate(&q);
        }
        tex_word_at = pairs + 4 * corners;
    }

    // New vertices are taken from the pool just past the polygon's own, up to the pool's end. For
    // a count of 4 that starts at slot 4, overwriting a line's two ends, which the built quad no
    // longer needs.
    clip_ctx cc{c->pool + c->a.count, c->mask, c->new_vertex, c->far_depth, c->pool + PC_POOL_SIZE};
    poly_list* l = pl_clip_polygon(&cc, &c->a, &c->b, c->far_clip != 0);
    c->new_vertex = cc.new_vertex;
    if (!l)
        return false;
    // The clipper may finish in either list. The choice is recorded because poly_out reports it to
    // guest code as the current list.
    c->in_a = l == &c->a;

    // A depth in bits 19-30 of the mesh word wins over the owner's depth, and both win over the
    // polygon's own: a mesh word of 0x280000 gives 5. With a fixed depth z_min and z_max are not
    // recomputed, so the texture limit and fog below use their values from before the clip.
    if (m.word >> 19 & 0xfff) {
        c->depth = int32_t(m.word >> 19 & 0xfff);
        c->fixed_depth = 1;
    } else if (scene_object{m.owner}.depth() != 0) {
        c->depth = scene_object{m.owner}.depth();
        c->fixed_depth = 1;
    } else {
        c->z_max = 0;
        c->z_min = 32768.0f;
        for (int i = 0; i < l->count; i++) {
            const float z = l->v[i]->f[PV_Z];
            if (z > c->z_max)
                c->z_max = z;
            if (z < c->z_min)
                c->z_min = z;
        }
        c->depth = pl_round_i32(c->z_max);
    }

    uint32_t page = 0;
    if (entries == 0) {
        // With no texture entries, shading in perspective has no use either, so both flags go and
        // page stays 0.
        c->flags &= ~(PF_TEXTURED | PF_3D);
        c->blend = 3;
    } else {
        page = guest::ref<uint16_t>{tex_word_at} & 0x1ff;
        // The page goes into the high half and the low half keeps the 16-bit fog colour that
        // en_poly_render put there.
        c->tex_word = (c->tex_word & 0xffff) | page << 16;
        // When the limit is on, a polygon whose nearest point is at or past it is drawn without
        // its texture.
        if (!c->tex_limit_on || c->z_min < c->tex_limit)
            c->flags |= PF_TEXTURED;
        if (texture_page_at(page).transparent() != 0)
            c->flags |= PF_KEYED;
        // The blend sits in the pair numbered by the entry count, the reason that the length check
        // above covers one half-word beyond the entries.
        c->blend = guest::element<tex_pair>(pairs, int32_t(entries)).u() >> 12 & 3;
    }

    // Runs over the clipped list, so vertices made by the clipper are projected along with the
    // original corners.
    for (int i = 0; i < l->count; i++)
        en_project(&c->proj, l->v[i]);
    if (uint16_t(normal_z) == NO_NORMAL && !en_winding_check(l, c->d3d))
        return false;

    if (!c->fog_on) {
        c->fog_distance = FAR_AWAY;
    } else {
        // A non-zero divisor on the owning object overrides the record's fog step: a fog_unit of
        // 8000 and a divisor of 4 give a distance of 2000. The colour changes below then do not
        // apply.
        const int16_t s = scene_object{m.owner}.fog_divisor();
        if (s == 0) {
            // The fog step is bits 1-6 of the fog word, from 0 to 62 as a multiple of the unit
            // distance; 63 turns fog off for this polygon.
            const uint32_t k = F >> 1 & 0x3f;
            if (k == 0x3f) {
                c->fog_distance = FAR_AWAY;
                c->flags |= PF_NO_FOG;
            } else {
                c->fog_distance = float(double(k) * c->fog_unit * c->fog_factor);
                // An untextured polygon is fogged here as a whole, by its nearest depth: blended
                // towards the cue colour inside the fog distance, and given that colour outright
                // from there on.
                if (!(c->flags & PF_TEXTURED)) {
                    c->flat_colour = c->z_min < c->fog_distance
                                         ? en_color_interpolate(c->z_min, 0, c->fog_distance, c->flat_colour,
                                                                c->depth_cue_colour)
                                         : c->depth_cue_colour;
                } else if (c->z_min > c->fog_distance) {
                    // A textured polygon wholly past the fog distance would show nothing but fog,
                    // so it becomes a flat polygon in the cue colour and needs no texture. At
                    // exactly the fog distance it keeps its texture.
                    c->flags &= ~(PF_TEXTURED | PF_3D);
                    c->flat_colour = c->depth_cue_colour;
                }
            }
        } else {
            c->fog_distance = c->fog_unit / s;
        }
    }
    if (m.on_request)
        c->flags |= PF_OVERLAY;

    // Cleared for each polygon, since the submission reads the terms even when the light step is
    // skipped and would otherwise reuse the previous polygon's.
    c->term[0] = c->term[1] = c->term[2] = 0;
    // The texture flag is tested after the fog step, which may have removed it; without it, page
    // may be 0 merely by default.
    if (c->light_terms_on && (c->flags & PF_TEXTURED) && texture_page_at(page).borrowed_clut() != 0) {
        light_terms_ctx t{c->lights, l, p.address(), m.verts, c->phase1, c->phase2, c->flags, c->light, {}};
        en_light_terms(&t);
        c->flags = t.flags;
        c->light = t.light;
        memcpy(c->term, t.term, sizeof c->term);
    }
    poly_submit(c, l);
    return true;
}

} // namespace

// Walks count instances in list order. The caller must have run poly_in first, as the settings,
// projection and packet pointer come from the context.
void en_poly_render(poly_ctx* c, uint32_t instances, int32_t count, uint32_t matrices)
{
    const double sx = double(c->view_sx) * c->proj_factor, sy = double(c->view_sy) * c->proj_factor;
    c->scale_x = float(sx);
    c->scale_y = float(sy);
    c->inv_scale_x = float(1.0 / sx);
    c->inv_scale_y = float(1.0 / sy);
    // Dividing before multiplying keeps the product within 32 bits for the whole range of the
    // clock. A clock of 2441000 gives 100000, hence phase1 = 5000 % 4095 = 905 and phase2 = 3448.
    const uint32_t t = c->clock / 2441 * 100;
    c->phase1 = t / 20 % 4095;
    c->phase2 = t / 29 % 4095;
    c->fog_copy = c->fog_colour;
    c->tex_word = (c->tex_word & 0xffff0000u) | gpu_rgb24_to_16(c->pixel_format, c->fog_colour);
    // This mask holds for the whole call; with d3d set, draw_polygon picks one per polygon from
    // its shading.
    if (!c->d3d)
        c->mask = 7;
    // Wider than a slot number so that -1 matches none of them, and the first instance loads its
    // matrix. After that, neighbouring instances with the same slot share the converted one.
    int64_t rotation = -1;
    for (int32_t i = 0; i < count; i++) {
        const draw_item e = guest::element<draw_item>(instances, i);
        c->instance = e.address();
        mesh_state m{};
        for (uint32_t k = 0; k < 3; k++) {
            m.t[k] = e.translation()[k];
            c->xform.t[k] = float(m.t[k]);
        }
        const uint32_t r = e.slot();
        if (r != rotation) {
            rotation = r;
            const auto slot = guest::element<matrix_slot>(matrices, int32_t(r)).matrix();
            // Matrix entries are fixed point with 4096 as 1.0, so 2048 becomes 0.5.
            for (uint32_t k = 0; k < 9; k++)
                c->xform.m[k] = float(slot[k] * (1.0 / 4096));
        }
        m.node = e.mesh();
        const dpc_mesh mesh{m.node};
        m.verts = mesh.vertices();
        c->vertices = m.verts;
        c->second = mesh.second();
        const uint32_t polys = mesh.polygons();
        c->object_id = mesh.head().id();
        c->shift = e.shift();
        // The mask keeps the shift below 32, where it is defined: 3 gives 0.125, and 33 acts as 1.
        // The unmasked value stays in c->shift for guest code.
        c->shift_scale = float(1.0 / double(1u << (c->shift & 31)));
        m.on_request = c->object_id == PL_ID_ON_REQUEST;
        if (m.on_request && !c->draw_on_request)
            continue;
        // Meshes with the on-request id are seen from both sides, apart from those records that
        // ask for the winding test, and are flagged as overlay.
        m.backface = !m.on_request;
        m.owner = e.owner();
        // The viewer's own object is drawn only by setting, and then without fog or far clipping.
        if (m.owner == c->viewer) {
            if (!c->draw_viewer)
                continue;
            c->fog_on = 0;
            c->far_clip = 0;
        } else {
            c->far_clip = 1;
            c->fog_on = c->fog_all;
        }
        m.word = mesh.word();
        const uint32_t n = mesh.polygon_count();
        uint32_t p = polys;
        for (uint32_t k = 0; k < n; k++) {
            // A record whose length byte lies past the end of guest memory ends the mesh as a
            // record running past the end does (a damaged mesh's list pointer can say anything).
            if (uint64_t(p) + 3 > GUEST_SIZE)
                break;
            const uint32_t step = 4 * uint32_t(dpc_poly{p}.words());
            // A record of length 0, or one past the end of guest memory, ends the mesh.
            if (step == 0 || uint64_t(p) + step > GUEST_SIZE)
                break;
            // Set before drawing because the quad builders and any guest code called on the way
            // read the current record. Whether the polygon was dropped makes no difference to the
            // walk.
            c->record = p;
            draw_polygon(c, m, dpc_poly{p});
            p += step;
        }
    }
}

namespace {

constexpr uint32_t POOL_END = PC_POOL + PC_POOL_SIZE * sizeof(poly_vertex);

// The address must be the exact start of a pool vertex; one pointing into the middle of a vertex
// is refused, as the conversion to an index would round it down.
bool in_pool(uint32_t a)
{
    return a >= PC_POOL && a < POOL_END && (a - PC_POOL) % sizeof(poly_vertex) == 0;
}

// Pool addresses become pointers into the context's pool; an entry elsewhere
// is left out (every list the renderer reads it loads itself) and kept in
// guest memory as it was.
poly_vertex* pool_ptr(poly_ctx* c, uint32_t a)
{
    return in_pool(a) ? &c->pool[(a - PC_POOL) / sizeof(poly_vertex)] : nullptr;
}

// The reverse of pool_ptr. A null pointer, or one outside the pool, becomes 0.
uint32_t pool_addr(const poly_ctx* c, const poly_vertex* v)
{
    if (v >= c->pool && v < c->pool + PC_POOL_SIZE)
        return PC_POOL + uint32_t(v - c->pool) * uint32_t(sizeof(poly_vertex));
    return 0;
}

// Word 0 the count, then the vertex addresses.
using guest_list = guest::array<uint32_t, 1 + PL_LIST_MAX>;

void list_in(poly_ctx* c, poly_list* l, guest_list at)
{
    l->count = int32_t(at[0].get());
    for (uint32_t i = 0; i < PL_LIST_MAX; i++)
        l->v[i] = pool_ptr(c, at[1 + i]);
}

void list_out(const poly_ctx* c, const poly_list* l, guest_list at)
{
    at[0] = uint32_t(l->count);
    // A slot is written when the context has a vertex for it or when guest memory still names a
    // pool vertex. The second case clears a stale address to 0, while an address from outside the
    // pool, which list_in turned into null, is left untouched.
    for (uint32_t i = 0; i < PL_LIST_MAX; i++)
        if (l->v[i] || in_pool(at[1 + i]))
            at[1 + i] = pool_addr(c, l->v[i]);
}

// Shared by all contexts and refreshed in poly_in when the host insert is chosen; host_insert must
// not run before that.
ot_window insert_window;

void host_insert(poly_ctx*, uint32_t entry, uint32_t packet)
{
    en_ot_insert(insert_window, entry, packet);
}

// Guest code may read the state block: it sees it as it stands.
void guest_insert(poly_ctx* c, uint32_t entry, uint32_t packet)
{
    // Passing 0 leaves the ordering table's packet pointer alone. The block is not read back after
    // the call, so the context's values win at the next poly_out.
    poly_out(c, 0);
    game_call(gf::ot_insert, entry, packet);
}

void guest_link(poly_ctx* c, uint32_t slot, uint32_t packet)
{
    poly_out(c, 0);
    game_call(gf::depth_sort_insert, slot, packet);
}

} // namespace

void poly_in(poly_ctx* c, uint32_t R)
{
    *c = poly_ctx{};
    // The context was just cleared, so fields that are not loaded below, such as last_packet and
    // last_end, start at zero.
    const view_record view = view_at(current_view);
    c->view_sx = view.scale_x();
    c->view_sy = view.scale_y();
    c->clock = game_call(gf::clock_us);
    // Packs three words into one colour, first word highest: 0x12, 0x34 and 0x56 give 0x123456.
    c->fog_colour = (fog_colour_words[0] & 0xff) << 16 | (fog_colour_words[1] & 0xff) << 8 | (fog_colour_words[2] & 0xff);
    c->viewer = view_entities[0];
    c->d3d = d3d_flag;
    c->pixel_format = poly_state::pixel_format;
    c->proj_factor = poly_state::proj_factor;
    c->fog_factor = poly_state::fog_factor;
    c->draw_viewer = poly_state::draw_viewer;
    c->far_depth = poly_state::far_depth;
    c->tex_limit_on = poly_state::tex_limit_on;
    c->tex_limit = poly_state::tex_limit;
    c->draw_on_request = poly_state::draw_700;
    c->fog_all = poly_state::fog_all;
    c->fog_unit = poly_state::fog_unit;
    c->depth_cue_colour = poly_state::depth_cue;
    c->light_terms_on = poly_state::light_terms;
    g_read(PL_LIGHT_TABLE, c->lights, sizeof c->lights);
    g_get(PC_PROJ, c->proj);
    c->xform = poly_xform_read();
    c->shift = poly_state::shift;
    c->vertices = poly_state::vertices;
    c->light = poly_state::light;
    c->scale_x = poly_state::scale_x;
    c->scale_y = poly_state::scale_y;
    c->inv_scale_y = poly_state::inv_sy;
    c->inv_scale_x = poly_state::inv_sx;
    c->record = poly_state::record;
    c->far_clip = poly_state::far_clip;
    c->quad_w = poly_state::quad_w;
    c->quad_h = poly_state::quad_h;
    c->phase1 = poly_state::phase1;
    c->phase2 = poly_state::phase2;
    c->fog_copy = poly_state::fog_copy;
    c->shift_scale = poly_state::shift_scale;
    c->object_id = poly_state::object_id;
    c->z_max = poly_state::zmax;
    c->z_min = poly_state::zmin;
    c->fog_distance = poly_state::fog_dist;
    c->fog_on = poly_state::fog_on;
    c->shading = poly_state::shading;
    c->semi = poly_state::semi;
    c->second = poly_state::second;
    c->mask = poly_state::mask;
    c->fixed_depth = poly_state::fixed;
    c->instance = poly_state::instance;
    c->bias = poly_state::bias;
    c->flat_colour = poly_state::flat;
    c->depth = poly_state::depth;
    c->colour_table = poly_state::colour_table;
    for (int i = 0; i < 3; i++)
        c->term[i] = poly_state::terms[i];
    c->flag_bits = poly_state::flag_bits;
    c->blend = poly_state::blend;
    c->new_vertex = poly_state::new_vertex;
    c->tex_word = poly_state::tex;
    c->flags = poly_state::flags;
    g_read(PC_POOL, c->pool, sizeof c->pool);
    list_in(c, &c->a, poly_state::list_a);
    list_in(c, &c->b, poly_state::list_b);
    c->in_a = poly_state::current_list == PC_LIST_A;
    const ordering_table table{R};
    c->entries = table.entry0();
    // The packet pointer comes from the table record and not from the state block, which poly_out
    // merely keeps in step. The limit is derived from it and so must follow.
    c->packet = table.packet_ptr();
    c->packet_limit = pl_packet_limit(c->packet);
    c->ot_insert = guest_insert;
    c->ot_link = guest_link;
    // Replaces the insert alone. Linking at the head of a chain still goes through guest code, so
    // the d3d branch writes the state block out before such a link.
    if (ot_insert_is_host()) {
        insert_window = ot_guest_window(nullptr);
        c->ot_insert = host_insert;
    }
}

// R of 0: the block alone, before a guest call in the middle of a frame.
void poly_out(const poly_ctx* c, uint32_t R)
{
    poly_xform_write(c->xform);
    g_write(PC_POOL, c->pool, sizeof c->pool);
    poly_state::shift = c->shift;
    poly_state::vertices = c->vertices;
    poly_state::light = c->light;
    poly_state::scale_x = c->scale_x;
    poly_state::scale_y = c->scale_y;
    poly_state::inv_sy = c->inv_scale_y;
    poly_state::inv_sx = c->inv_scale_x;
    poly_state::record = c->record;
    poly_state::far_clip = c->far_clip;
    poly_state::quad_w = c->quad_w;
    poly_state::quad_h = c->quad_h;
    poly_state::phase1 = c->phase1;
    poly_state::phase2 = c->phase2;
    poly_state::fog_copy = c->fog_copy;
    poly_state::shift_scale = c->shift_scale;
    poly_state::object_id = c->object_id;
    poly_state::zmax = c->z_max;
    poly_state::zmin = c->z_min;
    poly_state::fog_dist = c->fog_distance;
    poly_state::fog_on = c->fog_on;
    poly_state::shading = c->shading;
    poly_state::semi = c->semi;
    poly_state::second = c->second;
    poly_state::mask = c->mask;
    poly_state::fixed = c->fixed_depth;
    poly_state::instance = c->instance;
    poly_state::bias = c->bias;
    poly_state::flat = c->flat_colour;
    poly_state::depth = c->depth;
    poly_state::colour_table = c->colour_table;
    for (int i = 0; i < 3; i++)
        poly_state::terms[i] = c->term[i];
    poly_state::flag_bits = c->flag_bits;
    poly_state::blend = c->blend;
    poly_state::new_vertex = c->new_vertex;
    poly_state::tex = c->tex_word;
    poly_state::flags = c->flags;
    list_out(c, &c->a, poly_state::list_a);
    list_out(c, &c->b, poly_state::list_b);
    poly_state::current_list = c->in_a ? PC_LIST_A : PC_LIST_B;
    poly_state::packet = c->packet;
    // Moves the table's packet pointer past what was written, so the next user of this table
    // continues from there.
    if (R)
        ordering_table{R}.packet_ptr() = c->packet;
}
