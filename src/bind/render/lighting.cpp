// The binding table of game/render/lighting.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/lighting.h"
#include "game/render/poly_state.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {


uint64_t b_light_terms(const uint32_t*, int)
{
    uint8_t lights[PL_LIGHT_COUNT * PL_LIGHT_SIZE];
    g_read(PL_LIGHT_TABLE, lights, sizeof lights);
    poly_list l{};
    if (!pl_current_list(&l))
        return 0;
    light_terms_ctx c{lights, &l, poly_state::record, poly_state::vertices, poly_state::phase1, poly_state::phase2,
                      poly_state::flags, poly_state::light, {}};
    en_light_terms(&c);
    poly_state::flags = c.flags;
    poly_state::light = c.light;
    for (int i = 0; i < 3; i++)
        poly_state::terms[i] = c.term[i];
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_light)
{
    rt_bind(0x49024c, b_light_terms, "polygon_light_terms");
}
