/*
 * Builds a tree of key codes from a byte list and walks it one key at a time, running a handler
 * when a path ends on a numbered node. key_sequences_build takes nodes from a fixed pool and sets
 * the root, handler and cursor; key_sequence_feed moves that cursor and times the keys, and does
 * nothing while the cursor is 0. Both share the words in sequence_words, so there is one tree and
 * one typing position.
 */
#include "game/engine/key_sequences.h"

#include "game/engine/calls.h"

namespace {

namespace w = sequence_words;

// A fresh node, or none when the pool is used up: a node past it would lie
// over the tree's own words.
sequence_node new_node()
{
    const uint32_t n = w::used;
    if (n >= KS_MAX_NODES)
        return {};
    w::used = n + 1;
    const sequence_node node = w::nodes.next(int32_t(n));
    node.number() = -1;
    g_fill(node.links().address(), 0, 4 * node.links().size());
    return node;
}

// An unset link and a key from 128 up both give an empty node, which tests false.
sequence_node child(sequence_node node, uint32_t key)
{
    return sequence_node{key < node.links().size() ? node.links()[key].get() : 0};
}

int32_t average(uint32_t took, uint32_t keys)
{
    if (keys == 0)
        return int32_t(took);
    return int32_t(int64_t(int32_t(took)) / int64_t(int32_t(keys)));
}

} // namespace

uint32_t key_sequences_build(const rt_callbacks*, uint32_t list, uint32_t length, uint32_t handler)
{
    w::handler = handler;
    const sequence_node root = new_node();
    if (!root)
        return 0;
    w::root = root.address();
    sequence_node node = root;
    uint32_t p = list, count = 0;
    uint64_t i = 0;
    // A code from 128 up has no link: its sequence could never be typed, so
    // the rest of it and its number are passed over.
    bool unusable = false;
    for (;;) {
        // Each sequence is its codes, a 0, then one byte for its number: 1e 30 00 05 in an empty
        // tree makes two nodes and puts 5 on the second.
        const uint32_t c = guest::ref<uint8_t>{p};
        if (c != 0) {
            i++;
            if (c >= KS_CODES) {
                unusable = true;
            } else if (!unusable) {
                if (const sequence_node next = child(node, c)) {
                    node = next;
                } else {
                    const sequence_node made = new_node();
                    if (!made)
                        break;
                    node.links()[c] = made.address();
                    node = made;
                    if (i >= length || w::used >= KS_MAX_NODES)
                        break;
                }
            }
        } else {
            p++;
            if (!unusable) {
                node.number() = guest::ref<uint8_t>{p}.get();
                count++;
            }
            unusable = false;
            i += 2;
            node = root;
        }
        if (i >= length)
            break;
        p++;
    }
    w::cursor = root.address();
    return count;
}

uint32_t key_sequence_feed(const rt_callbacks* cb, uint32_t key)
{
    const uint32_t k = key & 0xff;
    const sequence_node cursor{w::cursor};
    if (!cursor)
        return 0;
    const sequence_node root{w::root};
    const uint32_t now = en_win(cb, "timeGetTime");
    if (cursor.address() == root.address()) {
        w::start = now;
        w::keys = 0;
    }
    const uint32_t handler = w::handler;
    if (const sequence_node d = child(cursor, k)) {
        w::cursor = d.address();
        const uint32_t keys = w::keys + 1;
        w::keys = keys;
        const int32_t number = d.number();
        if (number < 0)
            return 0;
        const uint32_t took = now - w::start;
        // The first key starts the clock yet counts as a key: two keys 800 ms apart average 400
        // and run the handler, three over 1500 ms average 500 and do not.
        const int32_t per_key = average(took, keys);
        w::last = now;
        w::took = took;
        w::average = uint32_t(per_key);
        if (handler && per_key <= KS_SLOWEST)
            en_call_at(cb, handler, {uint32_t(number)});
        // Too slow or not, a finished sequence returns to the root, so a longer one with the same
        // beginning is not reached.
        w::cursor = root.address();
        return 0;
    }
    // The key breaks the sequence; it may begin another.
    w::cursor = root.address();
    // Only the breaking key is tried again: with A A B in the tree, typing A A A B makes the third
    // A a first key, and B then breaks it.
    const sequence_node f = child(root, k);
    if (!f)
        return 0;
    w::start = now;
    w::cursor = f.address();
    w::keys = 1;
    const int32_t number = f.number();
    if (number < 0)
        return 0;
    if (handler)
        en_call_at(cb, handler, {uint32_t(number)});
    w::cursor = root.address();
    return 0;
}
