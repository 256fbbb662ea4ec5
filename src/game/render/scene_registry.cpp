// The scene registry. Every operation copies the whole record in from guest
// memory, changes it and copies all of it back.
#include "host/runtime/game_functions.h"
#include "game/render/scene_registry.h"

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
