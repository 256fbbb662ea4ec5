// The match object registry: loaded world objects filed under their kind code
// for the world effects that look them up later.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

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

// What the registry reads of a world object: its kind byte (9 for a choice
// object, the only kind the fixed slots and the list take) and its index
// word, which picks the entry of a kind's array and which the list writes.
struct registered_object : guest::record<registered_object, 6> {
    using record::record;
    auto kind() const { return field<uint8_t, 0>(); }
    auto index() const { return field<uint16_t, 4>(); }
};

void mt_obj_registry_add(uint32_t object, int32_t kind);
