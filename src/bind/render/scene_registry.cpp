// The binding table of game/render/scene_registry.cpp: its adapters read the game's words
// and the guest state it works on, and call it.
#include "bind/adapter.h"
#include "game/render/scene_registry.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

namespace {

// The game prints its own text, not the registry's.
void reg_print(void*, const char*, const uint32_t*, int, uint32_t)
{
    game_call(gf::debug_printf, PS_LIMIT_TEXT);
}

// The registry copied in before an operation and back when it returns.
struct reg_scope {
    scene_reg r{};
    reg_scope()
    {
        reg_in(&r);
        r.report = reg_print;
    }
    reg_scope(const reg_scope&) = delete;
    reg_scope& operator=(const reg_scope&) = delete;
    scene_reg* context() { return &r; }
    void after() const { reg_out(&r); }
};

// One operation on the registry, for the entries that hand it more than the game's words.
template <class F>
void with_reg(F f)
{
    reg_scope s;
    f(s.context());
    s.after();
}

uint64_t b_reg_add_anim(const uint32_t* w, int n)
{
    with_reg([&](scene_reg* r) { en_reg_add_anim(r, rt_arg(w, n, 0), w, n); });
    return 0;
}

uint64_t b_reg_queue_off(const uint32_t*, int)
{
    with_reg([](scene_reg* r) { en_reg_queue(r, 0); });
    return 0;
}

uint64_t b_reg_queue_on(const uint32_t*, int)
{
    with_reg([](scene_reg* r) { en_reg_queue(r, 1); });
    return 0;
}

constexpr uint32_t SCENE_LISTS = 0xa5eb68;
constexpr uint32_t SCENE_BANKS = 0xa6d5c8;

uint64_t b_scene_init(const uint32_t*, int)
{
    game_call(gf::special_object_lists_set, SCENE_LISTS);
    game_call(gf::collision_lists_set, SCENE_LISTS);
    game_call(gf::entity_lists_set, SCENE_LISTS, SCENE_LISTS);
    game_call(gf::scene_set_lists, SCENE_BANKS, SCENE_LISTS);
    with_reg([](scene_reg* r) { en_reg_reset(r); });
    registry_force = 0;
    registry_in_list = 0;
    registry_capture = 0;
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_scene)
{
    rt_bind(0x4a0dd4, bind::call<en_reg_frame, reg_scope>, "renderFlipFrame");
    rt_bind(0x4a1224, b_scene_init, "subsys_entities_init");
    rt_bind(0x4a129c, bind::call<en_reg_reset, reg_scope>, "scene_reg_reset");
    rt_bind(0x4a1314, bind::call<en_reg_set_shift, reg_scope>, "scene_set_shift");
    rt_bind(0x4a1430, b_reg_add_anim, "animRegister");
    rt_bind(0x4a1488, b_reg_queue_off, "scene_anim_queue_off");
    rt_bind(0x4a1494, b_reg_queue_on, "scene_anim_queue_on");
    rt_bind(0x4a14f0, bind::call<en_reg_set_lists, reg_scope>, "scene_set_lists");
}
