// The binding table of game/render/d3d_packets.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/d3d_packets.h"
#include "game/render/poly_state.h"
#include "game/engine/texture_pages.h"
#include "game/raster/packets.h"
#include "game/render/ordering_table.h"
#include "game/render/submit.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cmath>
#include <cstring>

namespace {


// Turns the polygon in the game's state block into drawing packets by way of en_split_prim. The
// adapter gathers vertices, shading, texture and depth settings into one split_rec, runs the
// split, and stores the changed fields back in poly_state. During the split, finished packets come
// to split_ot, which adds the slot offset to the ordering table base behind the user pointer and
// has the game insert them there.
void split_ot(void* user, uint32_t slot_offset, uint32_t packet)
{
    game_call(gf::depth_sort_insert, *static_cast<const uint32_t*>(user) + slot_offset, packet);
}

// The game's own primitives: the polygon in the current list of the state block.
uint64_t b_display_cmd_build(const uint32_t* w, int n)
{
    const uint32_t R = rt_arg(w, n, 0) & GUEST_MASK;
    // The list is a count word followed by PL_LIST_MAX vertex addresses. Every address is
    // resolved, whatever the count says.
    const guest::array<uint32_t, 1 + PL_LIST_MAX> L{poly_state::current_list & GUEST_MASK};
    poly_list poly{};
    poly.count = int32_t(L[0].get());
    for (uint32_t i = 0; i < PL_LIST_MAX; i++)
        poly.v[i] = pl_guest_vertex(L[1 + i]);
    uint32_t base = ordering_table{R}.entry0();
    split_rec r{};
    r.poly = &poly;
    r.shading = poly_state::shading;
    r.flat_colour = poly_state::flat;
    r.semi = poly_state::semi;
    r.blend = poly_state::blend;
    r.flags = poly_state::flags_low16;
    r.tex_word = poly_state::tex;
    r.depth = poly_state::depth;
    r.fixed_depth = poly_state::fixed;
    r.bias = poly_state::bias;
    r.pages = EN_TEXTURE_PAGES;
    r.page_count = EN_TEXTURE_COUNT;
    r.packet = poly_state::packet;
    r.packet_limit = pl_packet_limit(r.packet);
    r.packet_end = poly_state::d3d_packet_end;
    r.ot = split_ot;
    // Points at a local, which is enough because split_ot needs it only while en_split_prim runs.
    r.user = &base;
    const int wrote = en_split_prim(&r);
    // These four go in and come back, and are stored even when nothing was written, so that the
    // next primitive starts from the state this one left.
    poly_state::packet = r.packet;
    poly_state::d3d_packet_end = r.packet_end;
    poly_state::flat = r.flat_colour;
    poly_state::flags_low16 = uint16_t(r.flags);
    if (!wrote)
        return 0;
    // Clearing bit 1 lets two variants of a command share a case: 0x82 is compared as 0x80. The
    // kind decides which last-packet word is updated.
    switch (prim_packet{r.written}.command() & ~2u) {
    case D3P_SHADED_LINE:
        poly_state::last_50 = r.written;
        break;
    case D3P_POLYGON:
        poly_state::last_80 = r.written;
        break;
    case D3P_FLAT_LINE:
        poly_state::last_40 = r.written;
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_d3d)
{
    rt_bind(D3P_CMD_BUILD, b_display_cmd_build, "display_cmd_build", 1);
}
