// The arena's object registries: world objects filed by kind code so that
// their animation steps and choices can be set later, and the car choice
// records copied from the car template.
#pragma once
#include "game/render/models.h"
#include "game/shell/context.h"
#include "game/shell/world_node.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The block of fixed tables in guest memory; each slot holds an object's guest address.
constexpr uint32_t REG_CHOICE = 0x62119c, REG_SCENE_CHOICE = 0x6211dc, REG_KIND6 = 0x62129c, REG_KIND7 = 0x6212dc,
                   REG_2324 = 0x62131c, REG_2325 = 0x621320, REG_ACTORS = 0x621324, REG_689 = 0x621340,
                   REG_3103 = 0x621344, REG_684 = 0x621348, REG_691 = 0x62135c, REG_686 = 0x621370,
                   REG_669 = 0x621384, REG_PICKUPS = 0x621388, REG_TARGETS = 0x621450, REG_SPARE = 0x621518,
                   REG_4000 = 0x6215e0, REG_4005 = 0x6215f4, REG_3003 = 0x621608, REG_3004 = 0x62161c,
                   REG_3005 = 0x621620, REG_3101 = 0x621624, REG_3200 = 0x621628, REG_SPARE_A = 0x62162c,
                   REG_SPARE_B = 0x621630, REG_12 = 0x621634, REG_TARGET_COUNT = 0x621638, REG_SPARE_C = 0x62163c,
                   REG_CAR_CHOICE = 0x621640, REG_CAR_TEMPLATE = 0x6226c0;
constexpr uint32_t REG_SCENE_ROWS = 16, REG_LIST = 50;

// The block's tables that the match registry's view does not hold.
constexpr guest::array<uint32_t, 16> choice_slots{REG_CHOICE};
constexpr guest::array<uint32_t, 48> scene_choice_rows{REG_SCENE_CHOICE};
constexpr guest::array<uint32_t, 50> pickup_slots{REG_PICKUPS}, spare_slots{REG_SPARE};
constexpr guest::ref<uint32_t> spare_a{REG_SPARE_A}, spare_b{REG_SPARE_B}, spare_c{REG_SPARE_C};
constexpr guest::ref<uint32_t> car_template{REG_CAR_TEMPLATE};

// Model nodes: the node types the registries look for, and an animation
// node's step count and current step (render's dpc_step).
constexpr uint32_t ANIM_STEPS = 6, ANIM_STEP = 7;
constexpr uint8_t NODE_GROUP = 1, NODE_SEQUENCE = 3, NODE_OFFSET = 4, NODE_ANIM = 9;

// A sequence copy holds its 32-byte head and at most this many children.
constexpr uint32_t CC_SEQ_MAX = 21;

// A car choice record: the template's 20 head bytes, the links to its two
// sequence copies with the template's word between them, then the copies.
struct car_choice_record : guest::record<car_choice_record, 264> {
    using record::record;
    auto head() const { return fields<uint32_t, 0, 5>(); }
    auto link_a() const { return field<uint32_t, 20>(); }
    auto word_24() const { return field<uint32_t, 24>(); }
    auto link_b() const { return field<uint32_t, 28>(); }
    // Each a frame sequence's 32-byte head and its child pointers.
    auto copy_a() const { return block<dpc_anim, 32>(); }
    auto copy_b() const { return block<dpc_anim, 148>(); }
};
constexpr car_choice_record car_choice_at(int32_t row) { return guest::element<car_choice_record>(REG_CAR_CHOICE, row); }

// A car's model object keeps its car choice record.
struct car_model_object : guest::record<car_model_object, 36> {
    using record::record;
    auto choice_record() const { return field<uint32_t, 32>(); }
};

// The car template object's three words after its 20 head bytes: the groups
// over its two frame sequences and a word copied as it is.
struct car_template_object : guest::record<car_template_object, 32> {
    using record::record;
    auto head() const { return fields<uint32_t, 0, 5>(); }
    auto group_a() const { return field<uint32_t, 20>(); }
    auto word_24() const { return field<uint32_t, 24>(); }
    auto group_b() const { return field<uint32_t, 28>(); }
};

void sh_registry_set_step(const ShellContext* c, uint32_t kind, uint32_t index, uint32_t step);
void sh_registry_choice_register(const ShellContext* c, uint32_t object, uint32_t id);
void sh_registry_choice_state(const ShellContext* c, uint32_t id, uint32_t state);
void sh_registry_scene_choice_add(const ShellContext* c, uint32_t object);
void sh_registry_pickup_add(const ShellContext* c, uint32_t object, uint32_t kind);
void sh_registries_reset(const ShellContext* c);
void sh_registry_set_car_template(const ShellContext* c, uint32_t object);
void sh_car_choice_build(const ShellContext* c, uint32_t kind, uint32_t model);

constexpr uint32_t MT_REGISTRY = 0x62129c; // the kind-6 slots come first

constexpr uint32_t MT_REGISTRY_SIZE = 928;

// The registry's slots, each the guest address of a world object. Kinds 16
// to 399 whose low nibble is 6 or 7 are filed by kind >> 4; the list holds
// kinds 500..510, 519 and 520 in the order they load.
struct object_registry : guest::record<object_registry, MT_REGISTRY_SIZE> {
    using record::record;
    auto nibble_6() const { return fields<uint32_t, 0, 16>(); }
    auto nibble_7() const { return fields<uint32_t, 64, 16>(); }
    auto kind_2324() const { return field<uint32_t, 128>(); }
    auto kind_2325() const { return field<uint32_t, 132>(); }
    // Kinds 514, 516 and 517 share it.
    auto actors() const { return fields<uint32_t, 136, 7>(); }
    auto kind_689() const { return field<uint32_t, 164>(); }
    auto kind_3103() const { return field<uint32_t, 168>(); }
    auto kind_684() const { return fields<uint32_t, 172, 5>(); }
    auto kind_691() const { return fields<uint32_t, 192, 5>(); }
    auto kind_686() const { return fields<uint32_t, 212, 5>(); }
    auto kind_669() const { return field<uint32_t, 232>(); }
    auto list() const { return fields<uint32_t, 436, 50>(); }
    auto kind_4000() const { return fields<uint32_t, 836, 5>(); }
    auto kind_4005() const { return fields<uint32_t, 856, 5>(); }
    auto kind_3003() const { return fields<uint32_t, 876, 5>(); }
    auto kind_3004() const { return field<uint32_t, 896>(); }
    auto kind_3005() const { return field<uint32_t, 900>(); }
    auto kind_3101() const { return field<uint32_t, 904>(); }
    auto kind_3200() const { return field<uint32_t, 908>(); }
    auto kind_12() const { return field<uint32_t, 920>(); }
    auto list_count() const { return field<uint32_t, 924>(); }
};

constexpr object_registry mt_registry{MT_REGISTRY};

