#include "game/engine/key_sequences.h"

#include "game/engine/calls.h"

namespace {

// A fresh node, or 0 when the pool is used up: a node past it would lie over
// the tree's own words.
uint32_t new_node()
{
    const uint32_t n = g_rd32(KS_USED);
    if (n >= KS_MAX_NODES)
        return 0;
    g_wr32(KS_USED, n + 1);
    const uint32_t node = KS_NODES + KS_NODE_SIZE * n;
    g_wr32(node + KN_NUMBER, 0xffffffff);
    g_fill(node + KN_LINKS, 0, 4 * KS_CODES);
    return node;
}

uint32_t child(uint32_t node, uint32_t key)
{
    return key < KS_CODES ? g_rd32(node + KN_LINKS + 4 * key) : 0;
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
    g_wr32(KS_HANDLER, handler);
    const uint32_t root = new_node();
    if (!root)
        return 0;
    g_wr32(KS_ROOT, root);
    uint32_t node = root, p = list, count = 0;
    uint64_t i = 0;
    // A code from 128 up has no link: its sequence could never be typed, so
    // the rest of it and its number are passed over.
    bool unusable = false;
    for (;;) {
        const uint32_t c = g_rd8(p);
        if (c != 0) {
            i++;
            if (c >= KS_CODES) {
                unusable = true;
            } else if (!unusable) {
                if (const uint32_t next = child(node, c)) {
                    node = next;
                } else {
                    const uint32_t made = new_node();
                    if (!made)
                        break;
                    g_wr32(node + KN_LINKS + 4 * c, made);
                    node = made;
                    if (i >= length || g_rd32(KS_USED) >= KS_MAX_NODES)
                        break;
                }
            }
        } else {
            p++;
            if (!unusable) {
                g_wr32(node + KN_NUMBER, g_rd8(p));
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
    g_wr32(KS_CURSOR, root);
    return count;
}

uint32_t key_sequence_feed(const rt_callbacks* cb, uint32_t key)
{
    const uint32_t k = key & 0xff;
    const uint32_t cursor = g_rd32(KS_CURSOR);
    if (cursor == 0)
        return 0;
    const uint32_t root = g_rd32(KS_ROOT);
    const uint32_t now = en_win(cb, "timeGetTime");
    if (cursor == root) {
        g_wr32(KS_START, now);
        g_wr32(KS_KEYS, 0);
    }
    const uint32_t handler = g_rd32(KS_HANDLER);
    if (const uint32_t d = child(cursor, k)) {
        g_wr32(KS_CURSOR, d);
        const uint32_t keys = g_rd32(KS_KEYS) + 1;
        g_wr32(KS_KEYS, keys);
        const int32_t number = int32_t(g_rd32(d + KN_NUMBER));
        if (number < 0)
            return 0;
        const uint32_t took = now - g_rd32(KS_START);
        const int32_t per_key = average(took, keys);
        g_wr32(KS_LAST, now);
        g_wr32(KS_TOOK, took);
        g_wr32(KS_AVERAGE, uint32_t(per_key));
        if (handler && per_key <= KS_SLOWEST)
            en_call_at(cb, handler, {uint32_t(number)});
        g_wr32(KS_CURSOR, root);
        return 0;
    }
    // The key breaks the sequence; it may begin another.
    g_wr32(KS_CURSOR, root);
    const uint32_t f = child(root, k);
    if (f == 0)
        return 0;
    g_wr32(KS_START, now);
    g_wr32(KS_CURSOR, f);
    g_wr32(KS_KEYS, 1);
    const int32_t number = int32_t(g_rd32(f + KN_NUMBER));
    if (number < 0)
        return 0;
    if (handler)
        en_call_at(cb, handler, {uint32_t(number)});
    g_wr32(KS_CURSOR, root);
    return 0;
}
