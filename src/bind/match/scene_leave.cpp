// The Scene's leave command.
#include "game/match/scene_operations.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint32_t FRAME = 2048;

uint64_t b_scene_select(const uint32_t* w, int n)
{
    const uint32_t frame = rt_frame_push(FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    scene_select(&cb, rt_arg(w, n, 0));
    rt_frame_pop(FRAME);
    return 0;
}

} // namespace

RT_BIND_TABLE(unlisted8)
{
    rt_bind(0x46ac4c, b_scene_select, "unlisted_scene_select");
}
