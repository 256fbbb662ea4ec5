// The target pool's entries and the target actors' records: the shell
// registers, moves and destroys them; the shots and the blasts search them.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// A registered target in the target pool.
struct target_entry : guest::record<target_entry, 20> {
    using record::record;
    // The world object's kind code (500..510, 519, 520).
    auto kind() const { return field<int16_t, 0>(); }
    // The world object's place in the target object list.
    auto object_index() const { return field<int16_t, 2>(); }
    auto hit_points() const { return field<int16_t, 4>(); }
    auto registered() const { return field<uint8_t, 6>(); }
    auto position() const { return fields<int32_t, 8, 3>(); }
};

// A moving arena actor that shots and fires can hit.
struct target_actor : guest::record<target_actor, 76> {
    using record::record;
    auto route() const { return field<uint8_t, 0>(); }
    auto route_end() const { return field<uint8_t, 1>(); }
    // 0 standing, 1 flung, 2 down (not hittable).
    auto state() const { return field<uint8_t, 2>(); }
    // 514, 516 or 517; -1: a free record.
    auto kind() const { return field<int16_t, 4>(); }
    auto slot() const { return field<int16_t, 6>(); }
    auto timer() const { return field<int16_t, 8>(); }
    auto fling_speed() const { return field<int16_t, 10>(); }
    auto target() const { return fields<int32_t, 12, 3>(); }
    auto fling_matrix() const { return fields<int32_t, 24, 12>(); }
    // Guest address of its scene object.
    auto object() const { return field<uint32_t, 72>(); }
};
