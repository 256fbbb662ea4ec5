// Tables keep their entries' storage in place and move contents on removal;
// lists are followed through each record's next word.
#include "game/engine/keyed_tables.h"

#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace {

// A list that runs longer than this is taken to go round in a circle.
constexpr uint32_t LIST_LIMIT = 1u << 20;

int32_t count_of(uint32_t table)
{
    return int32_t(g_rd32(table + KT_COUNT));
}

// An index names an entry below the count and inside the table's eight slots.
bool in_range(uint32_t table, int32_t i)
{
    return i >= 0 && i < count_of(table) && i < KT_SLOTS;
}

uint32_t entry(uint32_t table, int32_t i)
{
    return g_rd32(table + KT_ENTRIES + 4 * uint32_t(i));
}

} // namespace

uint32_t en_tab_entry_block(uint32_t table, int32_t i)
{
    return in_range(table, i) ? entry(table, i) + KE_BLOCK : 0;
}

uint32_t en_tab_entry_key(uint32_t table, int32_t i)
{
    return in_range(table, i) ? g_rd32(entry(table, i) + KE_KEY) : 0;
}

uint32_t en_tab_find_114(uint32_t table, uint32_t key)
{
    for (int32_t i = std::min(count_of(table), KT_SLOTS) - 1; i >= 0; i--)
        if (g_rd32(entry(table, i) + KE_KEY) == key)
            return g_rd32(entry(table, i) + KE_WORD_114);
    return 0xffffffff;
}

uint32_t en_tab_get(uint32_t table, int32_t i, uint32_t field)
{
    return in_range(table, i) ? g_rd32(entry(table, i) + field) : 0xffffffff;
}

uint32_t en_tab_set(uint32_t table, int32_t i, uint32_t field, uint32_t value)
{
    if (!in_range(table, i))
        return table;
    g_wr32(entry(table, i) + field, value);
    return entry(table, i);
}

void en_tab_remove(uint32_t table, uint32_t key)
{
    // The slot is compared again after a removal, so that adjacent entries of
    // one key all go.
    for (int32_t i = 0; i < count_of(table) && i < KT_SLOTS;) {
        if (g_rd32(entry(table, i) + KE_KEY) != key) {
            i++;
            continue;
        }
        g_wr32(table + KT_COUNT, uint32_t(count_of(table) - 1));
        for (int32_t k = i; k < KT_SLOTS - 1; k++)
            g_move(entry(table, k), entry(table, k + 1), KE_SIZE);
    }
}

uint32_t en_list_find(uint32_t head, uint32_t key)
{
    uint32_t p = head;
    for (uint32_t n = 0; n < LIST_LIMIT; n++) {
        const uint32_t e = g_rd32(p);
        if (e == 0)
            return 0;
        if (g_rd32(e + LR_KEY) == key)
            return e;
        p = e + LR_NEXT;
    }
    return 0;
}

uint32_t en_list_free_all(uint32_t list, void (*free)(void* user, uint32_t record), void* user)
{
    uint32_t cursor = g_rd32(list + LL_FIRST);
    for (uint32_t n = 0; n < LIST_LIMIT; n++) {
        g_wr32(list + LL_CURSOR, cursor);
        if (cursor == 0)
            break;
        // The next address is read before the record goes.
        const uint32_t next = g_rd32(cursor + LR_NEXT);
        free(user, cursor);
        cursor = next;
    }
    g_wr32(list + LL_WORD_4, 0);
    g_wr32(list + LL_CURSOR, 0);
    g_wr32(list + LL_WORD_C, 0);
    g_wr32(list + LL_FIRST, 0);
    return list;
}

uint32_t en_word_at(uint32_t address)
{
    return g_rd32(address);
}
