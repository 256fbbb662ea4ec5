#include "game/shell/object_registries.h"

namespace {

void step(const ShellContext* c, uint32_t slot, uint32_t value)
{
    if (c->cb_anim_step)
        c->cb_anim_step(c->user, sh_rd32(c, slot), value);
}

// Slot i of a table of n, or 0 for an index outside it.
uint32_t slot_of(uint32_t table, uint32_t n, int32_t i)
{
    return i >= 0 && uint32_t(i) < n ? table + 4 * uint32_t(i) : 0;
}

// The frame sequence under a group: its first child, or that child's first child.
uint32_t anim_node(const ShellContext* c, uint32_t node)
{
    if (sh_rd8(c, node + NODE_TYPE) != NODE_GROUP)
        return 0;
    const uint32_t x = sh_rd32(c, node + GROUP_FIRST);
    const uint8_t type = sh_rd8(c, x + NODE_TYPE);
    if (type == NODE_SEQUENCE)
        return x;
    if (type == NODE_GROUP) {
        const uint32_t y = sh_rd32(c, x + GROUP_FIRST);
        return sh_rd8(c, y + NODE_TYPE) == NODE_SEQUENCE ? y : 0;
    }
    return 0;
}

// A copy holds at most 21 children; one of a longer sequence says so in its counts.
void copy_anim(const ShellContext* c, uint32_t record, uint32_t d, uint32_t s, uint8_t flag, uint32_t link)
{
    for (uint32_t i = 0; i < 9; i++)
        sh_wr32(c, d + 4 * i, sh_rd32(c, s + 4 * i));
    sh_wr8(c, d + 19, flag);
    uint32_t n = sh_rd8(c, s + SEQ_COUNT);
    if (n > CC_SEQ_MAX) {
        n = CC_SEQ_MAX;
        sh_wr8(c, d + SEQ_COUNT, uint8_t(n));
    }
    sh_wr32(c, d + 28, record);
    sh_wr8(c, d + 5, uint8_t(n - 1));
    for (uint32_t i = 0; i < n; i++)
        sh_wr32(c, d + SEQ_CHILDREN + 4 * i, sh_rd32(c, s + SEQ_CHILDREN + 4 * i));
    sh_wr32(c, record + link, d);
}

} // namespace

void sh_registry_set_step(const ShellContext* c, uint32_t kind_word, uint32_t index_word, uint32_t value)
{
    const int32_t kind = int32_t(kind_word), index = int32_t(index_word);
    if (kind < 0)
        return;
    if (kind < 400) {
        if ((kind & 15) == 6)
            if (const uint32_t s = slot_of(REG_KIND6, REG_KIND_SLOTS, kind >> 4))
                step(c, s, value);
        if ((kind & 15) == 7)
            if (const uint32_t s = slot_of(REG_KIND7, REG_KIND_SLOTS, kind >> 4))
                step(c, s, value);
        if (kind == 12)
            step(c, REG_12, value);
        return;
    }
    uint32_t s = 0;
    switch (kind) {
    case 500: case 501: case 502: case 503: case 504: case 505: case 506: case 507: case 508: case 509: case 510:
    case 519: case 520: s = slot_of(REG_TARGETS, REG_LIST, index); break;
    case 514: case 516: case 517: s = slot_of(REG_ACTORS, REG_ACTOR_SLOTS, index); break;
    case 684: s = slot_of(REG_684, REG_FIVE, index); break;
    case 686: s = slot_of(REG_686, REG_FIVE, index); break;
    case 691: s = slot_of(REG_691, REG_FIVE, index); break;
    case 3003: s = slot_of(REG_3003, REG_FIVE, index); break;
    case 4000: s = slot_of(REG_4000, REG_FIVE, index); break;
    case 4005: s = slot_of(REG_4005, REG_FIVE, index); break;
    case 669: s = REG_669; break;
    case 689: s = REG_689; break;
    case 2324: s = REG_2324; break;
    case 2325: s = REG_2325; break;
    case 3004: s = REG_3004; break;
    case 3005: s = REG_3005; break;
    case 3101: s = REG_3101; break;
    case 3103: s = REG_3103; break;
    case 3200: s = REG_3200; break;
    default: break;
    }
    if (s)
        step(c, s, value);
}

void sh_registry_choice_register(const ShellContext* c, uint32_t object, uint32_t id)
{
    const uint32_t m = sh_rd32(c, object + 348);
    if (!m || sh_rd8(c, m + NODE_TYPE) != NODE_GROUP)
        return;
    const uint32_t x = sh_rd32(c, m + GROUP_FIRST);
    if (!x || sh_rd8(c, x + NODE_TYPE) != NODE_ANIM || int32_t(id) > 255 || int32_t(id) < 0)
        return;
    sh_wr32(c, REG_CHOICE + 4 * (id >> 4), x);
    sh_wr8(c, x + ANIM_STEP, 0);
}

void sh_registry_choice_state(const ShellContext* c, uint32_t id, uint32_t state)
{
    if (state == 2)
        state = 1;
    else if (state == 3)
        state = 2;
    if (int32_t(id) > 255 || int32_t(id) < 0)
        return;
    const uint32_t x = sh_rd32(c, REG_CHOICE + 4 * (id >> 4));
    if (x && state < sh_rd8(c, x + ANIM_STEPS))
        sh_wr8(c, x + ANIM_STEP, uint8_t(state));
}

void sh_registry_scene_choice_add(const ShellContext* c, uint32_t object)
{
    if (!object || sh_rd8(c, object + NODE_TYPE) != NODE_ANIM)
        return;
    const uint32_t id = sh_rd16(c, object + NODE_ID), column = sh_rd16(c, object + NODE_WORD);
    if (id > 255 || column < 1 || column > 3)
        return;
    sh_wr32(c, REG_SCENE_CHOICE + 4 * (3 * (id >> 4) + column - 1), object);
}

void sh_registry_pickup_add(const ShellContext* c, uint32_t object, uint32_t kind)
{
    if (int32_t(kind) < 401 || int32_t(kind) > 430)
        return;
    uint32_t index;
    switch (sh_rd8(c, object + NODE_TYPE)) {
    case NODE_GROUP: index = sh_rd16(c, object + 22); break;
    case NODE_OFFSET: index = sh_rd16(c, object + 16); break;
    default: return;
    }
    if (index < REG_LIST)
        sh_wr32(c, REG_PICKUPS + 4 * index, object);
}

void sh_registries_reset(const ShellContext* c)
{
    const struct {
        uint32_t at, slots;
    } cleared[] = {
        {REG_KIND6, REG_KIND_SLOTS}, {REG_KIND7, REG_KIND_SLOTS}, {REG_CHOICE, REG_KIND_SLOTS},
        {REG_SCENE_CHOICE, 3 * REG_SCENE_ROWS}, {REG_CAR_TEMPLATE, 1}, {REG_PICKUPS, REG_LIST},
        {REG_SPARE, REG_LIST}, {REG_TARGETS, REG_LIST}, {REG_4005, REG_FIVE}, {REG_3003, REG_FIVE},
        {REG_684, REG_FIVE}, {REG_691, REG_FIVE}, {REG_686, REG_FIVE}, {REG_4000, REG_FIVE}, {REG_3103, 1},
        {REG_ACTORS, REG_ACTOR_SLOTS}, {REG_3005, 1}, {REG_689, 1}, {REG_3101, 1}, {REG_3200, 1},
        {REG_SPARE_A, 1}, {REG_SPARE_B, 1}, {REG_12, 1}, {REG_TARGET_COUNT, 1}, {REG_SPARE_C, 1}, {REG_3004, 1},
    };
    for (const auto& t : cleared)
        for (uint32_t i = 0; i < t.slots; i++)
            sh_wr32(c, t.at + 4 * i, 0);
}

void sh_registry_set_car_template(const ShellContext* c, uint32_t object)
{
    sh_wr32(c, REG_CAR_TEMPLATE, object);
}

void sh_car_choice_build(const ShellContext* c, uint32_t kind, uint32_t model)
{
    const int32_t row = int32_t(kind) >> 4;
    if (!model || row > 15 || row < 0)
        return;
    const uint32_t t = sh_rd32(c, REG_CAR_TEMPLATE);
    if (!t)
        return;
    const uint32_t r = REG_CAR_CHOICE + CC_SIZE * uint32_t(row);
    for (uint32_t i = 0; i < CC_HEAD; i += 4)
        sh_wr32(c, r + i, sh_rd32(c, t + i));
    sh_wr32(c, model + CC_MODEL_LINK, r);
    if (const uint32_t a = anim_node(c, sh_rd32(c, t + 20)))
        copy_anim(c, r, r + CC_SEQ_A, a, 1, CC_LINK_A);
    sh_wr32(c, r + 24, sh_rd32(c, t + 24));
    if (const uint32_t b = anim_node(c, sh_rd32(c, t + 28)))
        copy_anim(c, r, r + CC_SEQ_B, b, 0, CC_LINK_B);
}
