// The binding table of game/render/lighting.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/lighting.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

constexpr uint32_t G_RECORD = 0x9f7cf4, G_VERTICES = 0x9f7cc4, G_PHASE1 = 0x9f7d04, G_PHASE2 = 0x9f7d08,
                   G_FLAGS = 0xc846d8, G_LIGHT = 0x9f7ccc, G_TERMS[3] = {0x9f7d6c, 0x9f7d74, 0x9f7d68};

uint64_t b_light_terms(const uint32_t*, int)
{
    uint8_t lights[PL_LIGHT_COUNT * PL_LIGHT_SIZE];
    g_read(PL_LIGHT_TABLE, lights, sizeof lights);
    poly_list l{};
    if (!pl_current_list(&l))
        return 0;
    light_terms_ctx c{lights, &l, g_rd32(G_RECORD), g_rd32(G_VERTICES), g_rd32(G_PHASE1), g_rd32(G_PHASE2),
                      g_rd32(G_FLAGS), g_rd32(G_LIGHT), {}};
    en_light_terms(&c);
    g_wr32(G_FLAGS, c.flags);
    g_wr32(G_LIGHT, c.light);
    for (int i = 0; i < 3; i++)
        g_wr32(G_TERMS[i], pl_float_bits(c.term[i]));
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_light)
{
    rt_bind(0x49024c, b_light_terms, "polygon_light_terms");
}
