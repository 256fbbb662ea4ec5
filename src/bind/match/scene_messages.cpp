// The shell Scene's message dispatch and model items.
#include "bind/guest_call.h"
#include "game/match/scene_messages.h"
#include "host/runtime/bind.h"

namespace {


// Gives the scene's dispatch and model item functions their words together with the guest call
// table. The dispatch answers 0, while the model item passes its function's result on.
uint64_t b_dispatch(const uint32_t* w, int n)
{
    ui_scene_dispatch(rt_arg(w, n, 0), &bind::GUEST_CALLS);
    return 0;
}

uint64_t b_model_item(const uint32_t* w, int n)
{
    return ui_scene_model_item(rt_arg(w, n, 0), rt_arg(w, n, 1), &bind::GUEST_CALLS);
}

} // namespace

RT_BIND_TABLE(match_mt2_ui_scene)
{
    rt_bind(0x469b60, b_dispatch, "scene_event_dispatch");
    rt_bind(0x469d14, b_model_item, "scene_model_item");
}
