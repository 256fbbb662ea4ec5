// The Scene frame's table.
#include "bind/adapter.h"
#include "game/match/scene_frame.h"
#include "game/shell/scenes.h"
#include "host/runtime/bind.h"

namespace {

// Connects the scene functions to the game. The hand-written adapters pass their words and the
// shared services record to an mt_scene function, which can then call back into the game through
// service. That function turns a service number into a guest address and calls it; the hit test
// takes no services and is bound directly.
uint32_t service(void*, int k, const uint32_t* words, int count)
{
    uint32_t w[8] = {};
    for (int i = 0; i < count && i < 8; i++)
        w[i] = words[i];
    // A number outside 0 to SS_COUNT - 1 gives address 0 instead of a read past the table.
    uint32_t address = k >= 0 && k < SS_COUNT ? SCENE_SERVICE_ADDRESSES[k] : 0;
    // The run and draw of an entry are the first and second words of its class.
    if (k == SS_RUN_COMMAND) {
        address = scene_class{scene_command{w[0]}.head().scene_class()}.run();
        // Four words go out whatever count came in; those not supplied stay zero from the
        // initialiser of w.
        count = 4;
    } else if (k == SS_DRAW_ENTRY) {
        address = scene_class{scene_item{w[0]}.class_word()}.draw();
        count = 4;
    }
    return uint32_t(rt_call(address, w, count));
}

const scene_services services = {service, nullptr};

uint64_t b_scene_init(const uint32_t* w, int n)
{
    mt_scene_init(rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3), rt_arg(w, n, 4), &services);
    return 0;
}

uint64_t b_scene_run(const uint32_t* w, int n)
{
    return mt_scene_run(rt_arg(w, n, 0), &services);
}

uint64_t b_scene_draw(const uint32_t* w, int n)
{
    mt_scene_draw(rt_arg(w, n, 0), rt_arg(w, n, 1), &services);
    return 0;
}

uint64_t b_scene_image_load(const uint32_t* w, int n)
{
    mt_scene_image_load(rt_arg(w, n, 0), &services);
    return 0;
}

uint64_t b_scene_load_resources(const uint32_t* w, int n)
{
    return mt_scene_load_resources(rt_arg(w, n, 0), rt_arg(w, n, 1), &services);
}

} // namespace

RT_BIND_TABLE(match_scene)
{
    rt_bind(0x469c78, b_scene_image_load, "scene_image_load");
    rt_bind(0x469e24, bind::call<mt_scene_hit>, "scene_obj_hit");
    rt_bind(0x469f08, b_scene_init, "sceneInit");
    rt_bind(0x46a324, b_scene_load_resources, "scene_load_resources");
    rt_bind(0x46a4f8, b_scene_draw, "scene_redraw");
    rt_bind(0x46a5fc, b_scene_run, "sceneRun");
}
