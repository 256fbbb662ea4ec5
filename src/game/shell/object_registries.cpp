/*
 * Files scene objects and animation nodes in fixed tables in guest memory, so that their steps can
 * be changed later by number. sh_registry_set_step finds a slot by kind and index and leaves the
 * change to a host callback, while sh_registry_choice_state itself writes the step of a node that
 * sh_registry_choice_register filed. The car functions keep one template and copy it into a record
 * per row. sh_registries_reset drops the template and what the add and register functions filed,
 * so filling has to come after it.
 */
#include "game/shell/object_registries.h"

#include "game/render/scene_objects.h"

namespace {

void step(const ShellContext* c, guest::ref<uint32_t> slot, uint32_t value)
{
    // Without a host callback the step is dropped. An empty slot is not tested here, so the
    // callback is reached for one too.
    if (c->cb_anim_step)
        c->cb_anim_step(c->user, slot, value);
}

// Steps slot i of a table, or nothing for an index outside it.
template <size_t N> void step_slot(const ShellContext* c, guest::array<uint32_t, N> table, int32_t i, uint32_t value)
{
    // N comes from the table's type, so each table is checked against its own length: index 5 is
    // good for the seven actors but dropped for the five slots of kind_684.
    if (i >= 0 && uint32_t(i) < N)
        step(c, table[size_t(i)], value);
}

// The frame sequence under a group: its first child, or that child's first child.
uint32_t anim_node(uint32_t node)
{
    if (dpc_node{node}.kind() != NODE_GROUP)
        return 0;
    const uint32_t x = dpc_group{node}.children()[0];
    const uint8_t type = dpc_node{x}.kind();
    if (type == NODE_SEQUENCE)
        return x;
    // The search goes one level deeper and no further; 0 tells sh_car_choice_build that there is
    // nothing to copy.
    if (type == NODE_GROUP) {
        const uint32_t y = dpc_group{x}.children()[0];
        return dpc_node{y}.kind() == NODE_SEQUENCE ? y : 0;
    }
    return 0;
}

// A copy holds at most 21 children; one of a longer sequence says so in its counts.
void copy_anim(car_choice_record record, dpc_anim d, dpc_anim s, uint8_t flag, guest::ref<uint32_t> link)
{
    // Nine words are 36 bytes: the 32-byte head and the first child pointer, which the loop below
    // writes again.
    const guest::array<uint32_t, 9> to{d.address()}, from{s.address()};
    for (uint32_t i = 0; i < 9; i++)
        to[i] = from[i];
    d.action() = flag;
    uint32_t n = s.count();
    // The room is 32 + 21 * 4 = 116 bytes, so copy_a at 32 ends where copy_b begins at 148, and a
    // longer copy would run into it. A sequence of 30 gets count 21 and trigger step 20.
    if (n > CC_SEQ_MAX) {
        n = CC_SEQ_MAX;
        d.count() = uint8_t(n);
    }
    d.target() = record.address();
    d.trigger_step() = uint8_t(n - 1);
    // Only the pointers are copied; the copy shares its child nodes with the template's sequence.
    for (uint32_t i = 0; i < n; i++)
        d.children()[i] = s.children()[i];
    link = d.address();
}

} // namespace

void sh_registry_set_step(const ShellContext* c, uint32_t kind_word, uint32_t index_word, uint32_t value)
{
    const int32_t kind = int32_t(kind_word), index = int32_t(index_word);
    const object_registry r = mt_registry;
    if (kind < 0)
        return;
    if (kind < 400) {
        // The low four bits choose the table and the rest the slot: kind 38 is 2 * 16 + 6, slot 2
        // of nibble_6. From kind 262 on the slot is 16 or more and step_slot drops it.
        if ((kind & 15) == 6)
            step_slot(c, r.nibble_6(), kind >> 4, value);
        if ((kind & 15) == 7)
            step_slot(c, r.nibble_7(), kind >> 4, value);
        if (kind == 12)
            step(c, r.kind_12(), value);
        return;
    }
    // Kinds on one case share a table, where index alone picks the slot. The kinds with a single
    // slot ignore index.
    switch (kind) {
    case 500: case 501: case 502: case 503: case 504: case 505: case 506: case 507: case 508: case 509: case 510:
    case 519: case 520: step_slot(c, r.list(), index, value); break;
    case 514: case 516: case 517: step_slot(c, r.actors(), index, value); break;
    case 684: step_slot(c, r.kind_684(), index, value); break;
    case 686: step_slot(c, r.kind_686(), index, value); break;
    case 691: step_slot(c, r.kind_691(), index, value); break;
    case 3003: step_slot(c, r.kind_3003(), index, value); break;
    case 4000: step_slot(c, r.kind_4000(), index, value); break;
    case 4005: step_slot(c, r.kind_4005(), index, value); break;
    case 669: step(c, r.kind_669(), value); break;
    case 689: step(c, r.kind_689(), value); break;
    case 2324: step(c, r.kind_2324(), value); break;
    case 2325: step(c, r.kind_2325(), value); break;
    case 3004: step(c, r.kind_3004(), value); break;
    case 3005: step(c, r.kind_3005(), value); break;
    case 3101: step(c, r.kind_3101(), value); break;
    case 3103: step(c, r.kind_3103(), value); break;
    case 3200: step(c, r.kind_3200(), value); break;
    default: break;
    }
}

void sh_registry_choice_register(const ShellContext*, uint32_t object, uint32_t id)
{
    const uint32_t m = scene_object{object}.model();
    if (!m || dpc_node{m}.kind() != NODE_GROUP)
        return;
    const uint32_t x = dpc_group{m}.children()[0];
    if (!x || dpc_node{x}.kind() != NODE_ANIM || int32_t(id) > 255 || int32_t(id) < 0)
        return;
    // Sixteen neighbouring ids share a slot, such as 32 to 47 in slot 2, and the last one
    // registered stays.
    choice_slots[id >> 4] = x;
    dpc_step{x}.step() = 0;
}

void sh_registry_choice_state(const ShellContext*, uint32_t id, uint32_t state)
{
    // States 2 and 3 become steps 1 and 2 while 0 and 1 stay as they are, so states 1 and 2 give
    // the same step.
    if (state == 2)
        state = 1;
    else if (state == 3)
        state = 2;
    if (int32_t(id) > 255 || int32_t(id) < 0)
        return;
    const dpc_step x{choice_slots[id >> 4]};
    // A slot with no node, or a state beyond the node's step count, changes nothing.
    if (x && state < x.count())
        x.step() = uint8_t(state);
}

void sh_registry_scene_choice_add(const ShellContext*, uint32_t object)
{
    if (!object || dpc_node{object}.kind() != NODE_ANIM)
        return;
    const uint32_t id = dpc_node{object}.id(), column = world_node{object}.index();
    if (id > 255 || column < 1 || column > 3)
        return;
    // Three columns to a row: id 37 in column 3 goes to 3 * 2 + 3 - 1 = 8. The highest, 3 * 15 + 2
    // = 47, is the last of the 48 slots.
    scene_choice_rows[3 * (id >> 4) + column - 1] = object;
}

void sh_registry_pickup_add(const ShellContext*, uint32_t object, uint32_t kind)
{
    // The kind only admits the object; its slot comes from the collision code in its node.
    if (int32_t(kind) < 401 || int32_t(kind) > 430)
        return;
    uint32_t index;
    switch (dpc_node{object}.kind()) {
    case NODE_GROUP: index = dpc_group{object}.collision_code(); break;
    case NODE_OFFSET: index = dpc_offset{object}.collision_code(); break;
    default: return;
    }
    if (index < REG_LIST)
        pickup_slots[index] = object;
}

void sh_registries_reset(const ShellContext*)
{
    const auto clear = [](auto slots) {
        for (size_t i = 0; i < slots.size(); i++)
            slots[i] = 0;
    };
    const object_registry r = mt_registry;
    clear(r.nibble_6());
    clear(r.nibble_7());
    clear(choice_slots);
    clear(scene_choice_rows);
    // From here on sh_car_choice_build returns early until a new template is set.
    car_template = 0;
    clear(pickup_slots);
    clear(spare_slots);
    clear(r.list());
    clear(r.kind_4005());
    clear(r.kind_3003());
    clear(r.kind_684());
    clear(r.kind_691());
    clear(r.kind_686());
    clear(r.kind_4000());
    r.kind_3103() = 0;
    clear(r.actors());
    r.kind_3005() = 0;
    r.kind_689() = 0;
    r.kind_3101() = 0;
    r.kind_3200() = 0;
    spare_a = 0;
    spare_b = 0;
    r.kind_12() = 0;
    r.list_count() = 0;
    spare_c = 0;
    r.kind_3004() = 0;
}

void sh_registry_set_car_template(const ShellContext*, uint32_t object)
{
    car_template = object;
}

void sh_car_choice_build(const ShellContext*, uint32_t kind, uint32_t model)
{
    const int32_t row = int32_t(kind) >> 4;
    if (!model || row > 15 || row < 0)
        return;
    const car_template_object t{car_template};
    if (!t)
        return;
    const car_choice_record r = car_choice_at(row);
    for (uint32_t i = 0; i < 5; i++)
        r.head()[i] = t.head()[i];
    // The model points into the fixed table, so models built for the same row share one record,
    // and a later build rewrites it for them all.
    car_model_object{model}.choice_record() = r.address();
    // A group without a sequence leaves its copy and its link untouched.
    if (const uint32_t a = anim_node(t.group_a()))
        copy_anim(r, r.copy_a(), dpc_anim{a}, 1, r.link_a());
    r.word_24() = t.word_24();
    if (const uint32_t b = anim_node(t.group_b()))
        copy_anim(r, r.copy_b(), dpc_anim{b}, 0, r.link_b());
}
