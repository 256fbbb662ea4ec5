// The binding table of game/render/submit.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/submit.h"
#include "game/render/ordering_table.h"
#include "game/render/poly_state.h"
#include "game/raster/packets.h"
#include "game/render/lighting.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstdio>
#include <cstring>

namespace {


// Owns all that a submit needs on the host side. After submit_in, s points into this same object:
// poly, lights, and user, which is the object itself. It must therefore not be copied or moved,
// and it must outlive the call that uses s.
struct guest_submit {
    submit_ctx s;
    poly_list poly;
    uint8_t lights[PL_LIGHT_COUNT * PL_LIGHT_SIZE];
    // Guest address of the table's bucket 0, or 0 when no table was given.
    uint32_t entries;
};

// Buckets are 4 bytes apart, so bucket 3 is at entries + 12. The user pointer has to be the
// guest_submit that submit_in stored.
void sub_ot(void* user, int32_t bucket, uint32_t packet)
{
    game_call(gf::ot_insert, static_cast<guest_submit*>(user)->entries + 4 * uint32_t(bucket), packet);
}

// The game's function takes a guest address, so the host pointer is turned back into one. This
// relies on v pointing into guest memory.
void sub_normalize(void*, poly_vertex* v)
{
    game_call(gf::vertex_project, pl_vertex_guest(v));
}

// False when the current list names a vertex outside guest memory.
bool submit_in(guest_submit* g, uint32_t R)
{
    // The list is loaded first, so a failure returns before any field of s is set.
    if (!pl_current_list(&g->poly))
        return false;
    // The lights are a copy, and nothing in this adapter writes them back to the guest.
    g_read(PL_LIGHT_TABLE, g->lights, sizeof g->lights);
    g->entries = R ? ordering_table{R}.entry0().get() : 0;
    submit_ctx& s = g->s;
    s.poly = &g->poly;
    s.pool = pl_guest_vertex(PC_POOL);
    s.flat_colour = poly_state::flat;
    s.depth = poly_state::depth;
    s.fixed_depth = poly_state::fixed;
    s.bias = poly_state::bias;
    s.flags = poly_state::flags & 0xffff;
    s.tex_word = poly_state::tex;
    s.fog_on = poly_state::fog_on;
    s.fog_distance = poly_state::fog_dist;
    s.z_min = poly_state::zmin;
    s.z_max = poly_state::zmax;
    s.fog_term = poly_state::terms[0];
    s.new_vertex = poly_state::new_vertex;
    s.pixel_format = poly_state::pixel_format;
    for (int i = 0; i < 3; i++)
        s.term[i] = poly_state::terms[i];
    s.light = poly_state::light;
    s.lights = g->lights;
    s.packet = poly_state::packet;
    // The limit is worked out from the packet position, so it has to follow the line that sets
    // s.packet.
    s.packet_limit = pl_packet_limit(s.packet);
    s.packet_end = poly_state::packet_end;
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
    // A copy would keep pointers into the object it was copied from, so copying is disabled.
    submit_scope(const submit_scope&) = delete;
    submit_scope& operator=(const submit_scope&) = delete;
    const submit_ctx* context() const { return &g.s; }
};

uint64_t b_submit_prim(const uint32_t* w, int n)
{
    guest_submit g{};
    // A bad or empty list ends the call with no guest state changed. The same holds when
    // en_submit_prim returns 0 below.
    if (!submit_in(&g, rt_arg(w, n, 0)) || g.poly.count == 0)
        return 0;
    if (!en_submit_prim(&g.s))
        return 0;
    // The packet position goes back only after a successful submit, so that the next call
    // continues after the packet just written.
    poly_state::packet = g.s.packet;
    poly_state::packet_end = g.s.packet_end;
    // The command byte of the written packet selects which "last" word receives its address. A
    // kind that matches none of the three named goes to last_b0.
    const uint8_t kind = prim_packet{g.s.written}.command();
    const uint32_t last = kind == PK_POLY3D    ? poly_state::last_a0.address()
                          : kind == PK_LINE    ? poly_state::last_40.address()
                          : kind == PK_TEX_POLY ? poly_state::last_90.address()
                                               : poly_state::last_b0.address();
    guest::ref<uint32_t>{last} = g.s.written;
    return 0;
}

uint64_t b_submit_gradients(const uint32_t*, int)
{
    guest_submit g{};
    if (!submit_in(&g, 0) || g.poly.count == 0)
        return 0;
    // Works on the packet whose address is in last_a0, the word b_submit_prim sets for PK_POLY3D.
    // That submit has to come first. The address is stored again afterwards in case the call
    // changed it, but the packet position is not written back.
    g.s.written = poly_state::last_a0;
    en_submit_gradients(&g.s);
    poly_state::last_a0 = g.s.written;
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_submit)
{
    rt_bind(0x48f798, bind::call<en_depth_bucket, submit_scope>, "depth_bucket");
    rt_bind(0x48f838, b_submit_gradients, "render_submit_effect");
    rt_bind(0x48fd54, b_submit_prim, "render_submit_nonplit");
}
