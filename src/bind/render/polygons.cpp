// The binding table of game/render/polygons.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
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

// One context, as the renderer is not reentrant.
poly_ctx bound_ctx;

uint64_t b_polygon_renderer(const uint32_t* w, int n)
{
    const uint32_t R = rt_arg(w, n, 0);
    poly_in(&bound_ctx, R);
    en_poly_render(&bound_ctx, rt_arg(w, n, 1), int32_t(rt_arg(w, n, 2)), rt_arg(w, n, 3));
    poly_out(&bound_ctx, R);
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_poly)
{
    rt_bind(0x48e9b8, b_polygon_renderer, "polygon_renderer");
}
