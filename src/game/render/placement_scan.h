// The scan of a relocated model tree that places a level's objects: the
// position, shift and rotation at every placing node, the quadrant of every
// mesh polygon, and the animated switches marked for the registry.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Guest words the engine provides.
constexpr guest::ref<uint32_t> scan_stack{0xa81e34}; // the node stack (0: the scan does nothing)
constexpr guest::ref<uint32_t> scan_count{0xa81e38}; // entries on it
constexpr guest::ref<uint32_t> scan_slots{0xa81e3c}; // the matrix stack, 48-byte slots
constexpr guest::array<int32_t, 3> scan_start{0xa81e40}; // start position x, y, z
constexpr guest::array<int32_t, 12> scan_slot_zero{0x4e8450}; // copied into slot 0
constexpr uint32_t HS_SLOT_SIZE = 48;
constexpr uint32_t HS_LAST = 1100; // pushes beyond it overwrite this entry

// A node-stack entry.
struct scan_entry : guest::record<scan_entry, 24> {
    using record::record;
    auto node() const { return field<uint32_t, 0>(); }
    // The matrix slot's index.
    auto slot() const { return field<uint32_t, 4>(); }
    auto position() const { return fields<int32_t, 8, 3>(); }
    // The coordinate shift.
    auto shift() const { return field<uint32_t, 20>(); }
};

// The scratch vectors in the call's guest frame.
struct scan_frame : guest::record<scan_frame, 0xa8> {
    using record::record;
    // The node matrix transposed.
    auto transposed() const { return fields<int32_t, 0x30, 9>(); }
    auto rotated() const { return fields<int32_t, 0x68, 3>(); }
    auto translated() const { return fields<int32_t, 0x78, 3>(); }
    // The world position reported.
    auto world() const { return fields<int32_t, 0x84, 3>(); }
    auto rescaled() const { return fields<int32_t, 0x9c, 3>(); }
};

// Reports every node with an object id to the guest function per_object with
// (id, node, the group visited last, guest address of the world position).
uint32_t dbscan_hierarchy(const rt_callbacks* cb, uint32_t root, uint32_t shift, uint32_t per_object);
