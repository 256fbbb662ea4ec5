// The binding table of game/render/submit.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/submit.h"
#include "game/raster/packets.h"
#include "game/render/lighting.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t G_FLAT = 0x9f7d54, G_DEPTH = 0x9f7d58, G_FIXED = 0x9f7d48, G_BIAS = 0x9f7d50,
                   G_FLAGS = 0xc846d8, G_TEX = 0x9f7e30, G_FOG_ON = 0x9f7d28, G_FOG_DIST = 0x9f7d20,
                   G_ZMIN = 0x9f7d2c, G_ZMAX = 0x9f7d1c, G_TERMS[3] = {0x9f7d6c, 0x9f7d74, 0x9f7d68},
                   G_PIXEL = 0xa2dba5, G_LIGHT = 0x9f7ccc, G_PACKET = 0x9f7d78, G_PACKET_END = 0x9f7cc8;

struct guest_submit {
    submit_ctx s;
    poly_list poly;
    uint8_t lights[PL_LIGHT_COUNT * PL_LIGHT_SIZE];
    uint32_t entries;
};

void sub_ot(void* user, int32_t bucket, uint32_t packet)
{
    game_call(gf::ot_insert, static_cast<guest_submit*>(user)->entries + 4 * uint32_t(bucket), packet);
}

void sub_normalize(void*, poly_vertex* v)
{
    game_call(gf::vertex_project, pl_vertex_guest(v));
}

// False when the current list names a vertex outside guest memory.
bool submit_in(guest_submit* g, uint32_t R)
{
    if (!pl_current_list(&g->poly))
        return false;
    g_read(PL_LIGHT_TABLE, g->lights, sizeof g->lights);
    g->entries = R ? g_rd32(R) : 0;
    submit_ctx& s = g->s;
    s.poly = &g->poly;
    s.pool = pl_guest_vertex(PC_POOL);
    s.flat_colour = g_rd32(G_FLAT);
    s.depth = int32_t(g_rd32(G_DEPTH));
    s.fixed_depth = g_rd32(G_FIXED);
    s.bias = int32_t(g_rd32(G_BIAS));
    s.flags = g_rd32(G_FLAGS) & 0xffff;
    s.tex_word = g_rd32(G_TEX);
    s.fog_on = g_rd32(G_FOG_ON);
    s.fog_distance = g_rdf(G_FOG_DIST);
    s.z_min = g_rdf(G_ZMIN);
    s.z_max = g_rdf(G_ZMAX);
    s.fog_term = g_rdf(G_TERMS[0]);
    s.new_vertex = g_rd32(PC_NEW_VERTEX);
    s.pixel_format = g_rd8(G_PIXEL);
    for (int i = 0; i < 3; i++)
        s.term[i] = g_rdf(G_TERMS[i]);
    s.light = g_rd32(G_LIGHT);
    s.lights = g->lights;
    s.packet = g_rd32(G_PACKET);
    s.packet_limit = pl_packet_limit(s.packet);
    s.packet_end = g_rd32(G_PACKET_END);
    s.ot = sub_ot;
    s.reproject = sub_normalize;
    s.user = g;
    return true;
}

// The submit record read from the guest, with no ordering table, for a
// service that only reads it.
struct submit_scope {
    guest_submit g{};
    submit_scope() { submit_in(&g, 0); }
    submit_scope(const submit_scope&) = delete;
    submit_scope& operator=(const submit_scope&) = delete;
    const submit_ctx* context() const { return &g.s; }
};

uint64_t b_submit_prim(const uint32_t* w, int n)
{
    guest_submit g{};
    if (!submit_in(&g, rt_arg(w, n, 0)) || g.poly.count == 0)
        return 0;
    if (!en_submit_prim(&g.s))
        return 0;
    g_wr32(G_PACKET, g.s.packet);
    g_wr32(G_PACKET_END, g.s.packet_end);
    const uint8_t kind = g_rd8(g.s.written + 7);
    const uint32_t last = kind == PK_POLY3D ? PS_LAST_A0 : kind == PK_LINE ? PS_LAST_40
                          : kind == PK_TEX_POLY ? PS_LAST_90 : PS_LAST_B0;
    g_wr32(last, g.s.written);
    return 0;
}

uint64_t b_submit_gradients(const uint32_t*, int)
{
    guest_submit g{};
    if (!submit_in(&g, 0) || g.poly.count == 0)
        return 0;
    g.s.written = g_rd32(PS_LAST_A0);
    en_submit_gradients(&g.s);
    g_wr32(PS_LAST_A0, g.s.written);
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_submit)
{
    rt_bind(0x48f798, bind::call<en_depth_bucket, submit_scope>, "depth_bucket");
    rt_bind(0x48f838, b_submit_gradients, "render_submit_effect");
    rt_bind(0x48fd54, b_submit_prim, "render_submit_nonplit");
}
