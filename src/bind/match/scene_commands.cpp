// The scene script commands' table.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "game/match/scene_commands.h"
#include "host/runtime/bind.h"

namespace {


// Binds the scene commands to their game addresses. Five rows go straight through bind::call; the
// choice command has an adapter of its own, which adds the guest call table to its one word and
// answers 0.
uint64_t b_choice(const uint32_t* w, int n)
{
    mt_scmd_choice(rt_arg(w, n, 0), &bind::GUEST_CALLS);
    return 0;
}

} // namespace

RT_BIND_TABLE(match_scmd)
{
    rt_bind(0x46a728, bind::call<mt_scmd_place>, "scene_cmd_place");
    rt_bind(0x46a744, bind::call<mt_scmd_orient>, "scene_cmd_orient");
    rt_bind(0x46a760, bind::call<mt_scmd_move>, "scene_cmd_move");
    rt_bind(0x46a878, bind::call<mt_scmd_turn>, "scene_cmd_turn");
    rt_bind(0x46a9c0, bind::call<mt_scmd_move_turn>, "scene_cmd_move_turn");
    rt_bind(0x46ab34, b_choice, "scene_cmd_choice");
}
