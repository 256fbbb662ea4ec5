// The binding table of game/render/d3d_packets.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/d3d_packets.h"
#include "game/engine/texture_pages.h"
#include "game/render/ordering_table.h"
#include "game/render/submit.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t G_SHADING = 0x9f7d34, G_FLAT = 0x9f7d54, G_SEMI = 0x9f7d38, G_BLEND = 0x9f7d7c,
                   G_FLAGS = 0xc846d8, G_TEX = 0x9f7e30, G_DEPTH = 0x9f7d58, G_FIXED = 0x9f7d48,
                   G_BIAS = 0x9f7d50, G_PACKET = 0x9f7d78;

void split_ot(void* user, uint32_t slot_offset, uint32_t packet)
{
    game_call(gf::depth_sort_insert, *static_cast<const uint32_t*>(user) + slot_offset, packet);
}

// The game's own primitives: the polygon in the current list of the state block.
uint64_t b_display_cmd_build(const uint32_t* w, int n)
{
    const uint32_t R = rt_arg(w, n, 0) & GUEST_MASK;
    const uint32_t L = g_rd32(PC_CURRENT_LIST) & GUEST_MASK;
    poly_list poly{};
    poly.count = int32_t(g_rd32(L));
    for (uint32_t i = 0; i < PL_LIST_MAX; i++)
        poly.v[i] = pl_guest_vertex(g_rd32(L + 4 + 4 * i));
    uint32_t base = g_rd32(R + OT_ENTRY0);
    split_rec r{};
    r.poly = &poly;
    r.shading = g_rd32(G_SHADING);
    r.flat_colour = g_rd32(G_FLAT);
    r.semi = g_rd32(G_SEMI);
    r.blend = g_rd32(G_BLEND);
    r.flags = g_rd16(G_FLAGS);
    r.tex_word = g_rd32(G_TEX);
    r.depth = int32_t(g_rd32(G_DEPTH));
    r.fixed_depth = g_rd32(G_FIXED);
    r.bias = int32_t(g_rd32(G_BIAS));
    r.pages = EN_TEXTURE_PAGES;
    r.page_count = EN_TEXTURE_COUNT;
    r.packet = g_rd32(G_PACKET);
    r.packet_limit = pl_packet_limit(r.packet);
    r.packet_end = g_rd32(D3P_PACKET_END);
    r.ot = split_ot;
    r.user = &base;
    const int wrote = en_split_prim(&r);
    g_wr32(G_PACKET, r.packet);
    g_wr32(D3P_PACKET_END, r.packet_end);
    g_wr32(G_FLAT, r.flat_colour);
    g_wr16(G_FLAGS, uint16_t(r.flags));
    if (!wrote)
        return 0;
    switch (g_rd8(r.written + D3P_COMMAND) & ~2u) {
    case D3P_SHADED_LINE:
        g_wr32(D3P_LAST_50, r.written);
        break;
    case D3P_POLYGON:
        g_wr32(D3P_LAST_80, r.written);
        break;
    case D3P_FLAT_LINE:
        g_wr32(D3P_LAST_40, r.written);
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
