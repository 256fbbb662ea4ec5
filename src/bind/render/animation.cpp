// The binding table of game/render/animation.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "game/render/animation.h"
#include "game/render/models.h"
#include "game/render/scene_draw.h"
#include "game/render/scene_registry.h"
#include "host/runtime/bind.h"
#include "host/runtime/bytes.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

namespace {

// Runs the game's animation steps and its sphere visibility test as native functions. An adapter
// takes the call's argument words through rt_arg, resolves the guest addresses among them and
// passes host data on. The step adapters build a fresh context per call from the game's random and
// trigger routines and the current tick, and the step then works on the node's own bytes in guest
// memory, so nothing is copied back. The visibility test works on copies and returns its answer.
uint32_t guest_rand(void*)
{
    return game_call(gf::crt_rand);
}

void guest_trigger(void*, uint32_t target, uint32_t action)
{
    game_call(gf::dpc_trigger, target, action);
}

// The tick count is cut to its low 16 bits, so 0x12345 arrives as 0x2345. Build the context anew
// for each call, or the steps would see an old tick.
anim_ctx guest_ctx()
{
    return {guest_rand, guest_trigger, nullptr, uint16_t(registry_ticks.get())};
}

// The node's bytes, or null when they run past the end of guest memory.
uint8_t* node_at(uint32_t address, uint32_t size)
{
    return g_span(address & GUEST_MASK, size).data();
}

// STEP is a template argument so that each step function gets a plain adapter of its own for the
// table. A node without DA_LIST bytes of room is skipped.
template <void (*STEP)(const anim_ctx*, uint8_t*)>
uint64_t b_anim(const uint32_t* w, int n)
{
    const anim_ctx ctx = guest_ctx();
    if (uint8_t* node = node_at(rt_arg(w, n, 0), DA_LIST))
        STEP(&ctx, node);
    return 0;
}

uint64_t b_anim_delay(const uint32_t* w, int n)
{
    const anim_ctx ctx = guest_ctx();
    if (uint8_t* node = node_at(rt_arg(w, n, 0), DA_LIST))
        en_anim_delay(&ctx, node, rt_arg(w, n, 1) != 0);
    return 0;
}

uint64_t b_anim_set_step(const uint32_t* w, int n)
{
    const uint32_t address = rt_arg(w, n, 0);
    // Tested before node_at, which would take address 0 as the start of guest memory and not as a
    // missing node.
    if (address == 0)
        return 0;
    const anim_ctx ctx = guest_ctx();
    if (uint8_t* node = node_at(address, DS_LIST))
        en_anim_set_step(&ctx, node, rt_arg(w, n, 1));
    return 0;
}

uint64_t b_sphere_visible(const uint32_t* w, int n)
{
    const sphere_flags flags{registry_in_list, int32_t(far_margin.get())};
    kx5_vector centre{}, offset{};
    kx5_matrix a{}, b{};
    g_get(rt_arg(w, n, 0) & GUEST_MASK, centre);
    g_get(rt_arg(w, n, 2) & GUEST_MASK, offset);
    g_get(rt_arg(w, n, 3) & GUEST_MASK, a);
    g_get(rt_arg(w, n, 4) & GUEST_MASK, b);
    // Word 1 is a plain signed number among the addresses, and only the low byte of word 5 is
    // used.
    return uint32_t(en_sphere_visible(&flags, &centre, int32_t(rt_arg(w, n, 1)), &offset, &a, &b,
                                      uint8_t(rt_arg(w, n, 5))));
}

} // namespace

RT_BIND_TABLE(engine_anim)
{
    rt_bind(0x4a043c, b_sphere_visible, "csSphereVisible");
    rt_bind(0x4a09f8, b_anim<en_anim_loop>, "anim_step_loop");
    rt_bind(0x4a0a78, b_anim<en_anim_pingpong>, "anim_step_pingpong");
    rt_bind(0x4a0b08, b_anim<en_anim_random>, "anim_step_random");
    rt_bind(0x4a0b7c, b_anim<en_anim_weighted>, "anim_step_weighted");
    rt_bind(0x4a0c1c, b_anim_delay, "anim_pick_delay");
    rt_bind(0x4a0c94, b_anim_set_step, "animSetStep");
}
