// The scene registry. Every operation copies the whole record in from guest
// memory, changes it and copies all of it back.
#include "host/runtime/game_functions.h"
#include "game/render/scene_registry.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

void reg_in(scene_reg* r)
{
    for (uint32_t i = 0; i < PS_ANIM_MAX; i++)
        r->anims[i] = g_rd32(PS_ANIMS + 4 * i);
    r->anim_count = g_rd32(PS_ANIM_COUNT);
    r->anim_flag = g_rd32(PS_ANIM_FLAG);
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        r->models[i] = g_rd32(PS_MODELS + 4 * i);
    r->list_first = g_rd32(PS_LIST_FIRST);
    r->list_second = g_rd32(PS_LIST_SECOND);
    for (int i = 0; i < 4; i++)
        r->shifts[i] = g_rd32(PS_SHIFTS[i]);
    r->flag_a = g_rd32(PS_FLAG_A);
    r->flag_b = g_rd32(PS_FLAG_B);
    r->ticks = g_rd32(PS_TICKS);
}

void reg_out(const scene_reg* r)
{
    for (uint32_t i = 0; i < PS_ANIM_MAX; i++)
        g_wr32(PS_ANIMS + 4 * i, r->anims[i]);
    g_wr32(PS_ANIM_COUNT, r->anim_count);
    g_wr32(PS_ANIM_FLAG, r->anim_flag);
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        g_wr32(PS_MODELS + 4 * i, r->models[i]);
    g_wr32(PS_LIST_FIRST, r->list_first);
    g_wr32(PS_LIST_SECOND, r->list_second);
    for (int i = 0; i < 4; i++)
        g_wr32(PS_SHIFTS[i], r->shifts[i]);
    g_wr32(PS_FLAG_A, r->flag_a);
    g_wr32(PS_FLAG_B, r->flag_b);
    g_wr32(PS_TICKS, r->ticks);
}

void en_reg_reset(scene_reg* r)
{
    for (uint32_t& a : r->anims)
        a = 0;
    r->anim_count = 0;
    r->anim_flag = 0;
    for (uint32_t& m : r->models)
        m = 0;
}

void en_reg_add_anim(scene_reg* r, uint32_t node, const uint32_t* words, int count)
{
    if (node == 0)
        return;
    if (r->anim_count > 99) {
        r->report(r->user, "Can't add: Limit of constant animations is execeeded \n", words, count, r->anim_count);
        return;
    }
    for (uint32_t i = 0; i < r->anim_count; i++)
        if (r->anims[i] == node)
            return;
    r->anims[r->anim_count++] = node;
}

void en_reg_queue(scene_reg* r, uint32_t flag)
{
    r->anim_flag = flag != 0;
}

void en_reg_set_lists(scene_reg* r, uint32_t first, uint32_t second)
{
    r->list_first = first;
    r->list_second = second;
}

void en_reg_set_shift(scene_reg* r, uint32_t v)
{
    for (uint32_t& s : r->shifts)
        s = v;
}

// Clearing the previous parity's byte and setting the current one lets every
// animated switch step at most once a frame.
void en_reg_frame(scene_reg* r)
{
    r->flag_a = r->flag_b;
    r->flag_b = g_rd32(PS_FRAME_COUNTER) & 1;
    r->ticks = uint32_t(int32_t(int16_t(g_rd16(PS_GAME_TICKS))));
}

uint32_t en_reg_add_model(scene_reg* r, uint32_t root)
{
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        if (r->models[i] == 0) {
            r->models[i] = root;
            return i;
        }
    return PS_MODEL_MAX;
}

uint32_t en_reg_remove_model(scene_reg* r, uint32_t root)
{
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        if (r->models[i] == root) {
            r->models[i] = 0;
            return i;
        }
    return PS_MODEL_MAX;
}

namespace {

// The game prints its own text, not the registry's.
void reg_print(void*, const char*, const uint32_t*, int, uint32_t)
{
    game_call(PS_DEBUG_PRINTF, PS_LIMIT_TEXT);
}

// Copies the registry in, runs one operation on it and copies it back.
template <class F>
uint64_t with_reg(F f)
{
    scene_reg r{};
    reg_in(&r);
    r.report = reg_print;
    f(&r);
    reg_out(&r);
    return 0;
}

uint64_t b_reg_reset(const uint32_t*, int)
{
    return with_reg([](scene_reg* r) { en_reg_reset(r); });
}

uint64_t b_reg_add_anim(const uint32_t* w, int n)
{
    return with_reg([&](scene_reg* r) { en_reg_add_anim(r, rt_arg(w, n, 0), w, n); });
}

uint64_t b_reg_off(const uint32_t*, int)
{
    return with_reg([](scene_reg* r) { en_reg_queue(r, 0); });
}

uint64_t b_reg_on(const uint32_t*, int)
{
    return with_reg([](scene_reg* r) { en_reg_queue(r, 1); });
}

uint64_t b_reg_lists(const uint32_t* w, int n)
{
    return with_reg([&](scene_reg* r) { en_reg_set_lists(r, rt_arg(w, n, 0), rt_arg(w, n, 1)); });
}

uint64_t b_reg_shift(const uint32_t* w, int n)
{
    return with_reg([&](scene_reg* r) { en_reg_set_shift(r, rt_arg(w, n, 0)); });
}

uint64_t b_reg_frame(const uint32_t*, int)
{
    return with_reg([](scene_reg* r) { en_reg_frame(r); });
}

constexpr uint32_t SCENE_LISTS = 0xa5eb68;
constexpr uint32_t SCENE_BANKS = 0xa6d5c8;

// The scene lists reach the special object outside the pool, the collision
// block and the entity library through a setter each.
constexpr auto SPECIAL_OBJECT_LISTS_SET = gf::en4_cs_reset_a3c890;
constexpr auto COLLISION_LISTS_SET = gf::en3_collide_set_9f7880;
constexpr auto ENTITY_LISTS_SET = gf::lib_set_c8b370;
constexpr auto SCENE_SET_LISTS = gf::scene_set_lists;

uint64_t b_scene_init(const uint32_t*, int)
{
    game_call(SPECIAL_OBJECT_LISTS_SET, SCENE_LISTS);
    game_call(COLLISION_LISTS_SET, SCENE_LISTS);
    game_call(ENTITY_LISTS_SET, SCENE_LISTS, SCENE_LISTS);
    game_call(SCENE_SET_LISTS, SCENE_BANKS, SCENE_LISTS);
    with_reg([](scene_reg* r) { en_reg_reset(r); });
    g_wr32(PS_FORCE, 0);
    g_wr32(PS_IN_LIST, 0);
    g_wr32(PS_CAPTURE, 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(engine_scene)
{
    rt_bind(0x4a0dd4, b_reg_frame, "renderFlipFrame");
    rt_bind(0x4a1224, b_scene_init, "subsys_entities_init");
    rt_bind(0x4a129c, b_reg_reset, "scene_reg_reset");
    rt_bind(0x4a1314, b_reg_shift, "scene_set_shift");
    rt_bind(0x4a1430, b_reg_add_anim, "animRegister");
    rt_bind(0x4a1488, b_reg_off, "scene_anim_queue_off");
    rt_bind(0x4a1494, b_reg_on, "scene_anim_queue_on");
    rt_bind(0x4a14f0, b_reg_lists, "scene_set_lists");
}
