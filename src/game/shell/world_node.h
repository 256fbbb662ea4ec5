// A world object node of a level's loaded model, as the object registries,
// the world loader and the events read it beside the model tree's own view.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// The node's kind byte (9 for a choice object, the only kind the registries'
// fixed slots and list take) and its index word at +4: the registries read it
// unsigned, as the entry of a kind's array, and write it for the list; a
// target's registration rewrites it with the target's number and hands it on
// whole; the actors and burn points take it signed.
struct world_node : guest::record<world_node, 8> {
    using record::record;
    auto kind() const { return field<uint8_t, 0>(); }
    auto index() const { return field<uint16_t, 4>(); }
    auto number() const { return field<int16_t, 4>(); }
    auto number_word() const { return field<uint32_t, 4>(); }
};
