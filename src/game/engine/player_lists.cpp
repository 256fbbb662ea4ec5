#include "game/engine/player_lists.h"

#include "game/engine/calls.h"
#include "host/runtime/game_functions.h"

#include <string>

namespace {

// The game's texts a new node's and a reset node's names start as, and the
// format of a list-box entry.
constexpr uint32_t NEW_SHORT_NAME = 0x4e2f58, NEW_LONG_NAME = 0x4e2f59, RESET_SHORT_NAME = 0x4e2f6c,
                   RESET_LONG_NAME = 0x4e2f6d, ENTRY_FORMAT = 0x4e2f5a;
constexpr uint32_t M_ENUM_PLAYERS = 48;
constexpr uint32_t DPENUMPLAYERS_GROUP = 32, DPENUMPLAYERS_SESSION = 128;

void reset_node(const rt_callbacks* cb, uint32_t node, uint32_t short_name, uint32_t long_name)
{
    en_win(cb, "lstrcpyA", {node + KN_SHORT_NAME, short_name});
    en_win(cb, "lstrcpyA", {node + KN_LONG_NAME, long_name});
    g_wr32(node + KN_SLOT, 0xffffffff);
    g_wr32(node + KN_KIND, 0);
    for (uint32_t i = 0; i < KN_WORD_COUNT; i++)
        g_wr32(node + KN_WORDS + 4 * i, 0xffffffff);
}

uint32_t find(uint32_t list, uint32_t key)
{
    for (uint32_t n = g_rd32(list + KL_FIRST); n; n = g_rd32(n + KN_NEXT))
        if (g_rd32(n + KN_KEY) == key)
            return n;
    return 0;
}

// The node with the key, or a new one given the key; 0 when none was free.
uint32_t find_or_add(const rt_callbacks* cb, uint32_t list, uint32_t key)
{
    if (uint32_t n = find(list, key))
        return n;
    const uint32_t n = keyed_list_add(cb, list);
    if (n)
        g_wr32(n + KN_KEY, key);
    return n;
}

bool holds(uint32_t list, uint32_t node)
{
    for (uint32_t n = g_rd32(list + KL_FIRST); n; n = g_rd32(n + KN_NEXT))
        if (n == node)
            return true;
    return false;
}

} // namespace

void en_copy_name(uint32_t field, uint32_t name, uint32_t size)
{
    if (!name || !size)
        return;
    std::string s = g_str(name, size - 1);
    g_strput(field, s.c_str(), size);
}

uint32_t keyed_list_add(const rt_callbacks* cb, uint32_t list)
{
    if (g_rd32(list + KL_COUNT) >= KL_MAX_NODES)
        return 0;
    const uint32_t node = en_call(cb, gf::mem_alloc, KN_SIZE);
    if (!node)
        return 0;
    g_wr32(list + KL_COUNT, g_rd32(list + KL_COUNT) + 1);
    uint32_t last = 0;
    for (uint32_t n = g_rd32(list + KL_FIRST); n; n = g_rd32(n + KN_NEXT)) {
        g_wr32(list + KL_CURSOR, n);
        last = n;
    }
    g_wr32(last ? last + KN_NEXT : list + KL_FIRST, node);
    g_wr32(list + KL_LAST, node);
    g_wr32(list + KL_CURSOR, node);
    g_wr32(node + KN_NEXT, 0);
    g_wr32(node + KN_KEY, 0xffffffff);
    for (uint32_t at = KN_STALE; at <= KN_WORD; at += 4)
        g_wr32(node + at, 0);
    reset_node(cb, node, NEW_SHORT_NAME, NEW_LONG_NAME);
    return node;
}

uint32_t keyed_list_set(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t value)
{
    const uint32_t n = find_or_add(cb, list, key);
    if (n)
        g_wr32(n + KN_VALUE, value);
    return n;
}

uint32_t keyed_list_set_kind(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t kind)
{
    const uint32_t n = find_or_add(cb, list, key);
    if (!n)
        return 0;
    g_wr32(n + KN_KIND, kind);
    if (kind == 2 || kind > 4)
        g_wr32(n + KN_VALUE, 1);
    return n;
}

uint32_t keyed_list_set_mode(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t mode)
{
    const uint32_t n = find_or_add(cb, list, key);
    if (!n)
        return 0;
    g_wr32(n + KN_MODE, mode);
    g_wr32(n + KN_KIND, mode == 1 ? 4 : 1);
    g_wr32(n + KN_VALUE, mode == 1 ? 1 : 0);
    return n;
}

uint32_t session_enum(const rt_callbacks* cb, uint32_t list, uint32_t dplay, uint32_t guid, uint32_t mode)
{
    for (uint32_t n = g_rd32(list + KL_FIRST); n; n = g_rd32(n + KN_NEXT))
        g_wr32(n + KN_STALE, 1);
    g_wr32(list + KL_ENUMERATED, 0);
    g_wr32(list + KL_ENUM_MODE, mode);
    if (!dplay || (mode != 1 && mode != 2))
        return 0;
    const uint32_t r = en_method(cb, dplay, M_ENUM_PLAYERS,
                                 {mode == 1 ? guid : 0, EN_ENUM_PLAYERS_CB, list,
                                  mode == 1 ? DPENUMPLAYERS_SESSION : DPENUMPLAYERS_GROUP});
    if (r == 0) {
        uint32_t kept = 0;
        for (uint32_t n = g_rd32(list + KL_FIRST); n;) {
            const uint32_t next = g_rd32(n + KN_NEXT);
            if (g_rd32(n + KN_STALE) == 1) {
                g_wr32(kept ? kept + KN_NEXT : list + KL_FIRST, next);
                en_call(cb, gf::object_delete, n);
                g_wr32(list + KL_COUNT, g_rd32(list + KL_COUNT) - 1);
            } else {
                kept = n;
            }
            n = next;
        }
    }
    return g_rd32(list + KL_ENUMERATED);
}

uint32_t enum_players_cb(const rt_callbacks* cb, uint32_t id, uint32_t, uint32_t name, uint32_t, uint32_t list)
{
    uint32_t n = find(list, id);
    const bool added = n == 0;
    if (added && !(n = keyed_list_add(cb, list)))
        return 0;
    g_wr32(list + KL_ENUMERATED, g_rd32(list + KL_ENUMERATED) + 1);
    // Names from another machine: a long one must not run into the next field.
    if (name) {
        en_copy_name(n + KN_SHORT_NAME, g_rd32(name + DPNAME_SHORT), KN_NAME_SIZE);
        en_copy_name(n + KN_LONG_NAME, g_rd32(name + DPNAME_LONG), KN_NAME_SIZE);
    }
    g_wr32(n + KN_STALE, 0);
    if (added)
        g_wr32(n + KN_KEY, id);
    return 1;
}

uint32_t records_reset(const rt_callbacks* cb, uint32_t record, uint32_t first)
{
    for (uint32_t i = first; i < NPL_SLOT_COUNT; i++) {
        const uint32_t n = g_rd32(record + NPL_SLOTS + 4 * i);
        if (!n)
            continue;
        g_wr32(n + KN_KEY, 0xffffffff);
        g_wr32(n + KN_STALE, 0);
        g_wr32(n + KN_VALUE, 0);
        reset_node(cb, n, RESET_SHORT_NAME, RESET_LONG_NAME);
    }
    g_wr32(record + NPL_WORD_40, 0);
    g_wr32(record + NPL_WORD_44, 1);
    g_wr32(record + NPL_COUNT, 0);
    return record;
}

uint32_t obj_free_slots(const rt_callbacks* cb, uint32_t record)
{
    records_reset(cb, record, 0);
    // Slot 0 is the record's own and is not freed.
    for (uint32_t i = 1; i < NPL_SLOT_COUNT; i++)
        en_call(cb, gf::object_delete, g_rd32(record + NPL_SLOTS + 4 * i));
    return record;
}

uint32_t session_listbox_sync(const rt_callbacks* cb, uint32_t list, uint32_t box)
{
    int32_t count = int32_t(en_call(cb, gf::list_count, box));
    for (int32_t i = 0; i < count;) {
        if (holds(list, en_call(cb, gf::list_item_data, box, uint32_t(i)))) {
            i++;
            continue;
        }
        en_call(cb, gf::list_delete, box, uint32_t(i));
        const int32_t now = int32_t(en_call(cb, gf::list_count, box));
        // A box that keeps an entry it was told to delete is passed over there.
        i += now < count ? 0 : 1;
        count = now;
    }
    const uint32_t text = cb->frame;
    for (uint32_t n = g_rd32(list + KL_FIRST); n; n = g_rd32(n + KN_NEXT)) {
        const int32_t items = int32_t(en_call(cb, gf::list_count, box));
        bool shown = false;
        for (int32_t i = 0; i < items && !shown; i++)
            shown = en_call(cb, gf::list_item_data, box, uint32_t(i)) == n;
        if (shown)
            continue;
        en_call(cb, gf::crt_sprintf, text, ENTRY_FORMAT, n + KN_LONG_NAME);
        en_call(cb, gf::list_add_item, box, text, n);
    }
    return 0;
}
