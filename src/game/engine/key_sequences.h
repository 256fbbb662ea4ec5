// Typed key sequences: a tree of key codes in guest memory, built once from
// the game's list and fed every key the keyboard reads; a sequence typed
// quickly enough runs the game's handler with its number.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The node pool ends where the tree's words begin, so 255 nodes at most.
constexpr uint32_t KS_NODES = 0xa3d150, KS_NODE_SIZE = 516, KS_MAX_NODES = 255;
constexpr uint32_t KS_USED = 0xa5d34c, KS_HANDLER = 0xa5d350, KS_START = 0xa5d354, KS_LAST = 0xa5d358,
                   KS_TOOK = 0xa5d35c, KS_AVERAGE = 0xa5d360, KS_KEYS = 0xa5d364, KS_CURSOR = 0xa5d368,
                   KS_ROOT = 0xa5d36c;
// A node: the number of the sequence that ends there (-1 none), then the
// child for each key code below 128.
constexpr uint32_t KS_CODES = 128;
struct sequence_node : guest::record<sequence_node, 516> {
    using record::record;
    auto number() const { return field<int32_t, 0>(); }
    auto links() const { return fields<uint32_t, 4, 128>(); }
};

// The tree's words: nodes used, the handler, when the sequence began, when
// the last one completed, its time and time per key, the keys typed, the
// cursor and the root.
namespace sequence_words {
constexpr sequence_node nodes{KS_NODES};
constexpr guest::ref<uint32_t> used{KS_USED}, handler{KS_HANDLER}, start{KS_START}, last{KS_LAST}, took{KS_TOOK},
    average{KS_AVERAGE}, keys{KS_KEYS}, cursor{KS_CURSOR}, root{KS_ROOT};
} // namespace sequence_words

// Milliseconds per key above which a completed sequence does not count.
constexpr int32_t KS_SLOWEST = 499;

uint32_t key_sequences_build(const rt_callbacks* cb, uint32_t list, uint32_t length, uint32_t handler);
uint32_t key_sequence_feed(const rt_callbacks* cb, uint32_t key);
