// The waiting scene commands' table.
#include "bind/guest_call.h"
#include "game/match/scene_commands.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {


uint64_t b_wait_input(const uint32_t* w, int n)
{
    // The mouse object's reads land in a frame of this call.
    const uint32_t mouse = rt_frame_push(scmd::MOUSE_FRAME);
    g_fill(mouse, 0, scmd::MOUSE_FRAME);
    ui_wait_input(rt_arg(w, n, 0), mouse, &bind::GUEST_CALLS);
    rt_frame_pop(scmd::MOUSE_FRAME);
    return 0;
}

uint64_t b_wait_timeout(const uint32_t* w, int n)
{
    ui_wait_timeout(rt_arg(w, n, 0), &bind::GUEST_CALLS);
    return 0;
}

} // namespace

RT_BIND_TABLE(match_mt2_ui_wait)
{
    rt_bind(0x46ace8, b_wait_input, "scene_cmd_wait_input");
    rt_bind(0x46b15c, b_wait_timeout, "scene_cmd_wait_timeout");
}
