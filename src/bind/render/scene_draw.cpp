// The binding table of game/render/scene_draw.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/scene_draw.h"
#include "game/render/models.h"
#include "game/render/views.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

// One context: its banks are the frame's, and the entries are not reentrant.
scene_ctx bound_scene;

// The scene brought in from the guest before an entry, and its banks and
// tables written back when the entry returns.
struct scene_scope {
    scene_scope()
    {
        kx5_math_ensure_loaded();
        sc_in(&bound_scene);
    }
    scene_ctx* context() const { return &bound_scene; }
    void after() const
    {
        sc_out(&bound_scene);
        sc_tables_out(&bound_scene.walk);
    }
};

uint64_t b_entity_setup(const uint32_t* w, int n)
{
    kx5_math_ensure_loaded();
    const uint32_t E = rt_arg(w, n, 0), L = rt_arg(w, n, 1);
    pw_slot light{};
    en_entity_setup(E, &light, rt_arg(w, n, 2));
    if (scene_object{E}.visible())
        pw_put(L, light.m);
    return 0;
}

uint64_t b_list_head(const uint32_t*, int)
{
    return draw_list_head;
}

} // namespace

RT_BIND_TABLE(engine_draw)
{
    rt_bind(0x492a40, b_entity_setup, "entity_setup_render");
    rt_bind(0x492c3c, b_list_head, "entity_list_head");
    rt_bind(0x4a0e20, bind::call<en_scene_draw, scene_scope>, "render_overlays");
    rt_bind(0x4a10fc, bind::call<en_scene_draw_one, scene_scope>, "renderDrawModel");
    rt_bind(0x4a1194, bind::call<en_scene_light_one, scene_scope>, "renderDrawObjectUnculled");
}
