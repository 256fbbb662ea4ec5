#include "game/render/polygons.h"

#include "game/engine/texture_pages.h"
#include "game/raster/packets.h"
#include "game/render/d3d_packets.h"
#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "game/render/quads.h"
#include "game/render/submit.h"
#include "game/render/views.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr float FAR_AWAY = 1000000.0f;
constexpr uint32_t NO_NORMAL = 0x2000;

int16_t rd16s(uint32_t a)
{
    return int16_t(g_rd16(a));
}

bool beyond_one(float z)
{
    return int32_t(pl_float_bits(z)) > int32_t(pl_float_bits(1.0f));
}

// The texture-page table entry's word k.
uint32_t page_word(uint32_t page, uint32_t k)
{
    return g_rd32(EN_TEXTURE_PAGES + 48 * page + 4 * k);
}

struct mesh_state {
    uint32_t node, verts, word, owner;
    int32_t t[3];
    bool backface, on_request;
};

// The model vertex of a corner: 8-byte records from the array's start, by a
// signed 16-bit index. One that reaches outside guest memory is refused.
bool corner_vertex(const mesh_state& m, uint32_t record, uint32_t k, int16_t (&v)[3])
{
    const int64_t a = int64_t(m.verts) + 8 * int64_t(rd16s(record + 4 + 2 * k));
    if (a < 0 || a + 6 > int64_t(GUEST_SIZE)) {
        if (qol_fix_crashes())
            qol_fixed("polygon_renderer 0x0048e9b8: vertex outside guest memory");
        return false;
    }
    v[0] = rd16s(uint32_t(a));
    v[1] = rd16s(uint32_t(a) + 2);
    v[2] = rd16s(uint32_t(a) + 4);
    return true;
}

void load_corner(poly_ctx* c, uint32_t k, uint32_t pairs, bool with_pairs)
{
    poly_vertex& v = c->pool[k];
    v.f[PV_NEAR] = PL_NEAR;
    v.f[PV_FAR] = c->far_depth;
    if (with_pairs) {
        v.f[PV_U] = float(int32_t(g_rd16(pairs + 4 * k)) * 4096 + 2048);
        v.f[PV_V] = float(int32_t(rd16s(pairs + 4 * k + 2)) * 4096 + 2048);
    }
    c->a.v[k] = &v;
}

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
    c->flags = (c->flags & ~0xffu) | q.flags;
}

void reproject(void* user, poly_vertex* v)
{
    en_project(&static_cast<poly_ctx*>(user)->proj, v);
}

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
    if (en_split_prim(&r)) {
        c->last_packet = r.written;
        c->last_end = r.packet_end;
    }
    c->flat_colour = r.flat_colour;
    c->flags = r.flags;
    c->packet = r.packet;
}

} // namespace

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
bool draw_polygon(poly_ctx* c, const mesh_state& m, uint32_t p)
{
    const uint32_t W = g_rd32(p + DP_FLAGS), F = g_rd32(p + DP_FOG);
    const uint32_t length = 4 * uint32_t(g_rd8(p + DP_WORDS));
    const uint32_t corners = W >> 16 & 7, colours = W >> 28 & 7;
    const uint32_t entries = g_rd8(p + DP_ENTRIES) & 0x7f;
    const int16_t normal_z = int16_t(W);
    c->flags = PF_3D | (c->fog_on ? 0 : PF_NO_FOG);
    // A record whose colour words, pairs or texture word run past its length is not drawn.
    const uint32_t pairs = p + DP_COLOURS + 4 * colours;
    const uint32_t pair_count = corners <= 1 ? 4 : corners;
    if (corners == 2 || DP_COLOURS + 4 * colours > length)
        return false;
    const bool pairs_inside = DP_COLOURS + 4 * colours + 4 * pair_count + 2 <= length;
    if (entries && (!pairs_inside || DP_COLOURS + 4 * colours + 4 * entries + 2 > length))
        return false;

    int16_t v0[3];
    if (!corner_vertex(m, p, 0, v0))
        return false;
    if (corners >= 3 && m.backface && uint16_t(normal_z) != NO_NORMAL) {
        const int64_t n[3] = {rd16s(p + DP_NX), rd16s(p + DP_NY), normal_z};
        int64_t dot = 0;
        for (int k = 0; k < 3; k++)
            dot += n[k] * int32_t(uint32_t(v0[k]) + uint32_t(m.t[k]));
        if (dot >= 0)
            return false;
    }
    c->in_a = 0;
    const uint32_t colour0 = g_rd32(p + DP_COLOURS);
    c->flat_colour = colour0 & 0xffffff;
    c->new_vertex = 0;
    c->fixed_depth = 0;
    c->colour_table = p + DP_COLOURS + 4 * (W >> 24 & 15);
    c->flag_bits = W >> 19 & 7;
    c->semi = (colour0 >> 25 & 1) * 2;
    c->bias = int32_t(F << 19) >> 26;
    if (c->d3d) {
        c->shading = g_rd8(p + DP_SHADING);
        c->mask = c->shading >= 2 ? 0x39f : 0x1f; // u, v and the colours follow the clipping too
    }

    uint32_t tex_word_at;
    if (corners <= 1) {
        for (uint32_t k = 0; k < 4; k++)
            load_corner(c, k, pairs, pairs_inside);
        c->a.count = 4;
        quad_ctx q;
        int built;
        if (corners == 0) {
            en_xform_short(&c->xform, v0[0], v0[1], v0[2], &c->pool[0]);
            c->quad_w = float(double(rd16s(p + 6)) * c->scale_x * c->shift_scale);
            c->quad_h = float(double(rd16s(p + 8)) * c->scale_y * c->shift_scale);
            q = quad_of(c);
            built = en_billboard_quad(&q);
        } else {
            const int16_t d = rd16s(p + 8);
            en_xform_short(&c->xform, v0[0], v0[1], int16_t(v0[2] + d), &c->pool[4]);
            en_xform_short(&c->xform, v0[0], v0[1], int16_t(v0[2] - d), &c->pool[5]);
            c->quad_w = float(rd16s(p + 6));
            q = quad_of(c);
            built = en_line_segment_quad(&q);
        }
        quad_back(c, q);
        if (!built)
            return false;
        tex_word_at = pairs + 16;
    } else {
        c->z_max = 0;
        c->z_min = 32767.0f;
        for (uint32_t k = 0; k < corners; k++) {
            int16_t v[3];
            if (!corner_vertex(m, p, k, v))
                return false;
            load_corner(c, k, pairs, pairs_inside);
            poly_vertex& o = c->pool[k];
            if (c->d3d && c->shading >= 2) {
                const uint32_t rgb = g_rd32(p + DP_COLOURS + 4 * k);
                o.f[PV_R] = float(rgb >> 16 & 0xff);
                o.f[PV_G] = float(rgb >> 8 & 0xff);
                o.f[PV_B] = float(rgb & 0xff);
            }
            en_xform_short(&c->xform, v[0], v[1], v[2], &o);
            o.f[PV_X] *= c->shift_scale;
            o.f[PV_Y] *= c->shift_scale;
            o.f[PV_Z] *= c->shift_scale;
            if (o.f[PV_Z] > c->z_max)
                c->z_max = o.f[PV_Z];
            if (o.f[PV_Z] < c->z_min)
                c->z_min = o.f[PV_Z];
        }
        c->a.count = int32_t(corners);
        if (!beyond_one(c->z_max))
            return false;
        if (c->object_id == PL_WATER_ID) {
            quad_ctx q = quad_of(c);
            en_water_uv_animate(&q);
        }
        tex_word_at = pairs + 4 * corners;
    }

    clip_ctx cc{c->pool + c->a.count, c->mask, c->new_vertex, c->far_depth, c->pool + PC_POOL_SIZE};
    poly_list* l = pl_clip_polygon(&cc, &c->a, &c->b, c->far_clip != 0);
    c->new_vertex = cc.new_vertex;
    if (!l)
        return false;
    c->in_a = l == &c->a;

    if (m.word >> 19 & 0xfff) {
        c->depth = int32_t(m.word >> 19 & 0xfff);
        c->fixed_depth = 1;
    } else if (g_rd32(m.owner) != 0) {
        c->depth = int32_t(g_rd32(m.owner));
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
        c->flags &= ~(PF_TEXTURED | PF_3D);
        c->blend = 3;
    } else {
        page = g_rd16(tex_word_at) & 0x1ff;
        c->tex_word = (c->tex_word & 0xffff) | page << 16;
        if (!c->tex_limit_on || c->z_min < c->tex_limit)
            c->flags |= PF_TEXTURED;
        if (page_word(page, 4) != 0)
            c->flags |= PF_KEYED;
        c->blend = g_rd16(pairs + 4 * entries) >> 12 & 3;
    }

    for (int i = 0; i < l->count; i++)
        en_project(&c->proj, l->v[i]);
    if (uint16_t(normal_z) == NO_NORMAL && !en_winding_check(l, c->d3d))
        return false;

    if (!c->fog_on) {
        c->fog_distance = FAR_AWAY;
    } else {
        const int16_t s = rd16s(m.owner + 0x164);
        if (s == 0) {
            const uint32_t k = F >> 1 & 0x3f;
            if (k == 0x3f) {
                c->fog_distance = FAR_AWAY;
                c->flags |= PF_NO_FOG;
            } else {
                c->fog_distance = float(double(k) * c->fog_unit * c->fog_factor);
                if (!(c->flags & PF_TEXTURED)) {
                    c->flat_colour = c->z_min < c->fog_distance
                                         ? en_color_interpolate(c->z_min, 0, c->fog_distance, c->flat_colour,
                                                                c->depth_cue_colour)
                                         : c->depth_cue_colour;
                } else if (c->z_min > c->fog_distance) {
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

    c->term[0] = c->term[1] = c->term[2] = 0;
    if (c->light_terms_on && (c->flags & PF_TEXTURED) && page_word(page, 5) != 0) {
        light_terms_ctx t{c->lights, l, p, m.verts, c->phase1, c->phase2, c->flags, c->light, {}};
        en_light_terms(&t);
        c->flags = t.flags;
        c->light = t.light;
        memcpy(c->term, t.term, sizeof c->term);
    }
    poly_submit(c, l);
    return true;
}

} // namespace

void en_poly_render(poly_ctx* c, uint32_t instances, int32_t count, uint32_t matrices)
{
    const double sx = double(c->view_sx) * c->proj_factor, sy = double(c->view_sy) * c->proj_factor;
    c->scale_x = float(sx);
    c->scale_y = float(sy);
    c->inv_scale_x = float(1.0 / sx);
    c->inv_scale_y = float(1.0 / sy);
    const uint32_t t = c->clock / 2441 * 100;
    c->phase1 = t / 20 % 4095;
    c->phase2 = t / 29 % 4095;
    c->fog_copy = c->fog_colour;
    c->tex_word = (c->tex_word & 0xffff0000u) | gpu_rgb24_to_16(c->pixel_format, c->fog_colour);
    if (!c->d3d)
        c->mask = 7;
    int64_t rotation = -1;
    for (int32_t i = 0; i < count; i++) {
        const uint32_t e = instances + PI_SIZE * uint32_t(i);
        c->instance = e;
        mesh_state m{};
        for (uint32_t k = 0; k < 3; k++) {
            m.t[k] = int32_t(g_rd32(e + PI_POS + 4 * k));
            c->xform.t[k] = float(m.t[k]);
        }
        const uint32_t r = g_rd32(e + PI_ROTATION);
        if (r != rotation) {
            rotation = r;
            for (uint32_t k = 0; k < 9; k++)
                c->xform.m[k] = float(int32_t(g_rd32(matrices + 48 * r + 4 * k)) * (1.0 / 4096));
        }
        m.node = g_rd32(e + PI_MESH);
        m.verts = g_rd32(m.node + DM_VERTS);
        c->vertices = m.verts;
        c->second = g_rd32(m.node + DM_SECOND);
        const uint32_t polys = g_rd32(m.node + DM_POLYS);
        c->object_id = g_rd16(m.node + DN_ID);
        c->shift = g_rd32(e + PI_SHIFT);
        c->shift_scale = float(1.0 / double(1u << (c->shift & 31)));
        m.on_request = c->object_id == PL_ID_ON_REQUEST;
        if (m.on_request && !c->draw_on_request)
            continue;
        m.backface = !m.on_request;
        m.owner = g_rd32(e + PI_OWNER);
        if (m.owner == c->viewer) {
            if (!c->draw_viewer)
                continue;
            c->fog_on = 0;
            c->far_clip = 0;
        } else {
            c->far_clip = 1;
            c->fog_on = c->fog_all;
        }
        m.word = g_rd32(m.node + DM_WORD);
        const uint32_t n = g_rd32(m.node + DM_POLY_COUNT);
        uint32_t p = polys;
        for (uint32_t k = 0; k < n; k++) {
            const uint32_t step = 4 * uint32_t(g_rd8(p + DP_WORDS));
            // A record of length 0, or one past the end of guest memory, ends the mesh.
            if (step == 0 || uint64_t(p) + step > GUEST_SIZE)
                break;
            c->record = p;
            draw_polygon(c, m, p);
            p += step;
        }
    }
}

namespace {

// The state block's addresses.
constexpr uint32_t G_SHIFT = 0x9f7cc0, G_VERTICES = 0x9f7cc4, G_LIGHT = 0x9f7ccc, G_SCALE_X = 0x9f7ce0,
                   G_SCALE_Y = 0x9f7ce8, G_INV_SY = 0x9f7cec, G_INV_SX = 0x9f7cf8, G_RECORD = 0x9f7cf4,
                   G_FAR_CLIP = 0x9f7cfc, G_QUAD_W = 0x9f7d00, G_QUAD_H = 0x9f7d30, G_PHASE1 = 0x9f7d04,
                   G_PHASE2 = 0x9f7d08, G_FOG_COPY = 0x9f7d10, G_SHIFT_SCALE = 0x9f7d14, G_OBJECT_ID = 0x9f7d18,
                   G_ZMAX = 0x9f7d1c, G_ZMIN = 0x9f7d2c, G_FOG_DIST = 0x9f7d20, G_FOG_ON = 0x9f7d28,
                   G_SHADING = 0x9f7d34, G_SEMI = 0x9f7d38, G_SECOND = 0x9f7d3c, G_FIXED = 0x9f7d48,
                   G_INSTANCE = 0x9f7d4c, G_BIAS = 0x9f7d50, G_FLAT = 0x9f7d54, G_DEPTH = 0x9f7d58,
                   G_COLOUR_TABLE = 0x9f7d64, G_TERMS[3] = {0x9f7d6c, 0x9f7d74, 0x9f7d68}, G_FLAG_BITS = 0x9f7d70,
                   G_BLEND = 0x9f7d7c, G_TEX = 0x9f7e30, G_FLAGS = 0xc846d8, G_PACKET = 0x9f7d78;
constexpr uint32_t G_VIEWER = 0xa03acc, G_PIXEL = 0xa2dba5, G_PROJ_FACTOR = 0x4e2d6c,
                   G_FOG_FACTOR = 0x4e2d74, G_DRAW_VIEWER = 0x4e82b0, G_TEX_LIMIT_ON = 0x4e82b8,
                   G_TEX_LIMIT = 0x4e82bc, G_DRAW_700 = 0x4e82cc, G_FOG_ALL = 0x4e85f8, G_FOG_UNIT = 0x4e85fc,
                   G_DEPTH_CUE = 0x4e8608, G_LIGHT_TERMS = 0x4e8e10;
constexpr uint32_t POOL_END = PC_POOL + PC_POOL_SIZE * sizeof(poly_vertex);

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

uint32_t pool_addr(const poly_ctx* c, const poly_vertex* v)
{
    if (v >= c->pool && v < c->pool + PC_POOL_SIZE)
        return PC_POOL + uint32_t(v - c->pool) * uint32_t(sizeof(poly_vertex));
    return 0;
}

void list_in(poly_ctx* c, poly_list* l, uint32_t at)
{
    l->count = int32_t(g_rd32(at));
    for (uint32_t i = 0; i < PL_LIST_MAX; i++)
        l->v[i] = pool_ptr(c, g_rd32(at + 4 + 4 * i));
}

void list_out(const poly_ctx* c, const poly_list* l, uint32_t at)
{
    g_wr32(at, uint32_t(l->count));
    for (uint32_t i = 0; i < PL_LIST_MAX; i++)
        if (l->v[i] || in_pool(g_rd32(at + 4 + 4 * i)))
            g_wr32(at + 4 + 4 * i, pool_addr(c, l->v[i]));
}

ot_window insert_window;

void host_insert(poly_ctx*, uint32_t entry, uint32_t packet)
{
    en_ot_insert(insert_window, entry, packet);
}

// Guest code may read the state block: it sees it as it stands.
void guest_insert(poly_ctx* c, uint32_t entry, uint32_t packet)
{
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
    const uint32_t view = PV_RECORDS + PV_RECORD_SIZE * g_rd32(PV_CURRENT);
    c->view_sx = int32_t(g_rd32(view + VW_SCALE_X));
    c->view_sy = int32_t(g_rd32(view + VW_SCALE_Y));
    c->clock = game_call(gf::clock_us);
    c->fog_colour = (g_rd32(PV_FOG) & 0xff) << 16 | (g_rd32(PV_FOG + 4) & 0xff) << 8 | (g_rd32(PV_FOG + 8) & 0xff);
    c->viewer = g_rd32(G_VIEWER);
    c->d3d = g_rd32(D3D_FLAG);
    c->pixel_format = g_rd8(G_PIXEL);
    c->proj_factor = g_rdd(G_PROJ_FACTOR);
    c->fog_factor = g_rdd(G_FOG_FACTOR);
    c->draw_viewer = g_rd32(G_DRAW_VIEWER);
    c->far_depth = g_rdf(PC_FAR);
    c->tex_limit_on = g_rd32(G_TEX_LIMIT_ON);
    c->tex_limit = g_rdf(G_TEX_LIMIT);
    c->draw_on_request = g_rd32(G_DRAW_700);
    c->fog_all = g_rd32(G_FOG_ALL);
    c->fog_unit = g_rdf(G_FOG_UNIT);
    c->depth_cue_colour = g_rd32(G_DEPTH_CUE);
    c->light_terms_on = g_rd32(G_LIGHT_TERMS);
    g_read(PL_LIGHT_TABLE, c->lights, sizeof c->lights);
    g_get(PC_PROJ, c->proj);
    g_get(PC_XFORM, c->xform);
    c->shift = g_rd32(G_SHIFT);
    c->vertices = g_rd32(G_VERTICES);
    c->light = g_rd32(G_LIGHT);
    c->scale_x = g_rdf(G_SCALE_X);
    c->scale_y = g_rdf(G_SCALE_Y);
    c->inv_scale_y = g_rdf(G_INV_SY);
    c->inv_scale_x = g_rdf(G_INV_SX);
    c->record = g_rd32(G_RECORD);
    c->far_clip = g_rd32(G_FAR_CLIP);
    c->quad_w = g_rdf(G_QUAD_W);
    c->quad_h = g_rdf(G_QUAD_H);
    c->phase1 = g_rd32(G_PHASE1);
    c->phase2 = g_rd32(G_PHASE2);
    c->fog_copy = g_rd32(G_FOG_COPY);
    c->shift_scale = g_rdf(G_SHIFT_SCALE);
    c->object_id = g_rd32(G_OBJECT_ID);
    c->z_max = g_rdf(G_ZMAX);
    c->z_min = g_rdf(G_ZMIN);
    c->fog_distance = g_rdf(G_FOG_DIST);
    c->fog_on = g_rd32(G_FOG_ON);
    c->shading = g_rd32(G_SHADING);
    c->semi = g_rd32(G_SEMI);
    c->second = g_rd32(G_SECOND);
    c->mask = g_rd32(PC_MASK);
    c->fixed_depth = g_rd32(G_FIXED);
    c->instance = g_rd32(G_INSTANCE);
    c->bias = int32_t(g_rd32(G_BIAS));
    c->flat_colour = g_rd32(G_FLAT);
    c->depth = int32_t(g_rd32(G_DEPTH));
    c->colour_table = g_rd32(G_COLOUR_TABLE);
    for (int i = 0; i < 3; i++)
        c->term[i] = g_rdf(G_TERMS[i]);
    c->flag_bits = g_rd32(G_FLAG_BITS);
    c->blend = g_rd32(G_BLEND);
    c->new_vertex = g_rd32(PC_NEW_VERTEX);
    c->tex_word = g_rd32(G_TEX);
    c->flags = g_rd32(G_FLAGS);
    g_read(PC_POOL, c->pool, sizeof c->pool);
    list_in(c, &c->a, PC_LIST_A);
    list_in(c, &c->b, PC_LIST_B);
    c->in_a = g_rd32(PC_CURRENT_LIST) == PC_LIST_A;
    c->entries = g_rd32(R + OT_ENTRY0);
    c->packet = g_rd32(R + OT_PACKET_PTR);
    c->packet_limit = pl_packet_limit(c->packet);
    c->ot_insert = guest_insert;
    c->ot_link = guest_link;
    if (ot_insert_is_host()) {
        insert_window = ot_guest_window(nullptr);
        c->ot_insert = host_insert;
    }
}

// R of 0: the block alone, before a guest call in the middle of a frame.
void poly_out(const poly_ctx* c, uint32_t R)
{
    g_put(PC_XFORM, c->xform);
    g_write(PC_POOL, c->pool, sizeof c->pool);
    g_wr32(G_SHIFT, c->shift);
    g_wr32(G_VERTICES, c->vertices);
    g_wr32(G_LIGHT, c->light);
    g_wrf(G_SCALE_X, c->scale_x);
    g_wrf(G_SCALE_Y, c->scale_y);
    g_wrf(G_INV_SY, c->inv_scale_y);
    g_wrf(G_INV_SX, c->inv_scale_x);
    g_wr32(G_RECORD, c->record);
    g_wr32(G_FAR_CLIP, c->far_clip);
    g_wrf(G_QUAD_W, c->quad_w);
    g_wrf(G_QUAD_H, c->quad_h);
    g_wr32(G_PHASE1, c->phase1);
    g_wr32(G_PHASE2, c->phase2);
    g_wr32(G_FOG_COPY, c->fog_copy);
    g_wrf(G_SHIFT_SCALE, c->shift_scale);
    g_wr32(G_OBJECT_ID, c->object_id);
    g_wrf(G_ZMAX, c->z_max);
    g_wrf(G_ZMIN, c->z_min);
    g_wrf(G_FOG_DIST, c->fog_distance);
    g_wr32(G_FOG_ON, c->fog_on);
    g_wr32(G_SHADING, c->shading);
    g_wr32(G_SEMI, c->semi);
    g_wr32(G_SECOND, c->second);
    g_wr32(PC_MASK, c->mask);
    g_wr32(G_FIXED, c->fixed_depth);
    g_wr32(G_INSTANCE, c->instance);
    g_wr32(G_BIAS, uint32_t(c->bias));
    g_wr32(G_FLAT, c->flat_colour);
    g_wr32(G_DEPTH, uint32_t(c->depth));
    g_wr32(G_COLOUR_TABLE, c->colour_table);
    for (int i = 0; i < 3; i++)
        g_wrf(G_TERMS[i], c->term[i]);
    g_wr32(G_FLAG_BITS, c->flag_bits);
    g_wr32(G_BLEND, c->blend);
    g_wr32(PC_NEW_VERTEX, c->new_vertex);
    g_wr32(G_TEX, c->tex_word);
    g_wr32(G_FLAGS, c->flags);
    list_out(c, &c->a, PC_LIST_A);
    list_out(c, &c->b, PC_LIST_B);
    g_wr32(PC_CURRENT_LIST, c->in_a ? PC_LIST_A : PC_LIST_B);
    g_wr32(G_PACKET, c->packet);
    if (R)
        g_wr32(R + OT_PACKET_PTR, c->packet);
}
