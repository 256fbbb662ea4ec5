// The scan of a relocated model tree that places a level's objects: the
// position, shift and rotation at every placing node, the quadrant of every
// mesh polygon, and the animated switches marked for the registry.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// Guest words the engine provides.
constexpr uint32_t HS_STACK = 0xa81e34;   // the node stack (0: the scan does nothing)
constexpr uint32_t HS_COUNT = 0xa81e38;   // entries on it
constexpr uint32_t HS_SLOTS = 0xa81e3c;   // the matrix stack, 48-byte slots
constexpr uint32_t HS_START = 0xa81e40;   // start position x, y, z
constexpr uint32_t HS_SLOT_ZERO = 0x4e8450; // 12 words copied into slot 0
constexpr uint32_t HS_SLOT_SIZE = 48;
constexpr uint32_t HS_LAST = 1100; // pushes beyond it overwrite this entry

// A node-stack entry: node, matrix slot, position, coordinate shift.
constexpr uint32_t HE_NODE = 0, HE_SLOT = 4, HE_POSITION = 8, HE_SHIFT = 20, HE_SIZE = 24;

// Scratch vectors in the call's guest frame.
constexpr uint32_t HF_TRANSPOSED = 0x30, HF_ROTATED = 0x68, HF_TRANSLATED = 0x78, HF_WORLD = 0x84,
                   HF_RESCALED = 0x9c;

// Reports every node with an object id to the guest function per_object with
// (id, node, the group visited last, guest address of the world position).
uint32_t dbscan_hierarchy(const rt_callbacks* cb, uint32_t root, uint32_t shift, uint32_t per_object);
