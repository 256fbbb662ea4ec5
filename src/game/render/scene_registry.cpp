// The scene registry. Every operation copies the whole record in from guest
// memory, changes it and copies all of it back.
#include "host/runtime/game_functions.h"
#include "game/render/scene_registry.h"

#include "host/runtime/guest_mem.h"

// Fills every field but report and user, which have no guest words; a caller sets those two itself
// before it can use en_reg_add_anim.
void reg_in(scene_reg* r)
{
    for (uint32_t i = 0; i < PS_ANIM_MAX; i++)
        r->anims[i] = registry_anims[i];
    r->anim_count = registry_anim_count;
    r->anim_flag = registry_anim_flag;
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        r->models[i] = registry_models[i];
    r->list_first = registry_list_first;
    r->list_second = registry_list_second;
    for (int i = 0; i < 4; i++)
        r->shifts[i] = guest::ref<uint32_t>{PS_SHIFTS[i]};
    r->flag_a = registry_flag_a;
    r->flag_b = registry_flag_b;
    r->ticks = registry_ticks;
}

// Writes back all the guest words that reg_in reads, changed or not, so the record must have been
// filled by reg_in first.
void reg_out(const scene_reg* r)
{
    for (uint32_t i = 0; i < PS_ANIM_MAX; i++)
        registry_anims[i] = r->anims[i];
    registry_anim_count = r->anim_count;
    registry_anim_flag = r->anim_flag;
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        registry_models[i] = r->models[i];
    registry_list_first = r->list_first;
    registry_list_second = r->list_second;
    for (int i = 0; i < 4; i++)
        guest::ref<uint32_t>{PS_SHIFTS[i]} = r->shifts[i];
    registry_flag_a = r->flag_a;
    registry_flag_b = r->flag_b;
    registry_ticks = r->ticks;
}

// The lists, shifts, parity flags and ticks keep their values.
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
    // The limit is tested before the duplicate search, so with 100 entries even a node already
    // listed is reported. At 99 the last slot, anims[99], is still filled.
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
    // flag_a must take the old parity before flag_b is overwritten: going from frame 6 to frame 7
    // leaves flag_a 0 and flag_b 1.
    r->flag_a = r->flag_b;
    r->flag_b = frame_counter & 1;
    // The 16-bit tick count is sign-extended, so 0xffff is stored as 0xffffffff.
    r->ticks = uint32_t(int32_t(game_ticks.get()));
}

// Gives the slot taken, or PS_MODEL_MAX when all are in use. A root added twice takes two slots.
uint32_t en_reg_add_model(scene_reg* r, uint32_t root)
{
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        if (r->models[i] == 0) {
            r->models[i] = root;
            return i;
        }
    return PS_MODEL_MAX;
}

// Frees only the first match and moves nothing, so the hole is reused by the next
// en_reg_add_model.
uint32_t en_reg_remove_model(scene_reg* r, uint32_t root)
{
    for (uint32_t i = 0; i < PS_MODEL_MAX; i++)
        if (r->models[i] == root) {
            r->models[i] = 0;
            return i;
        }
    return PS_MODEL_MAX;
}
