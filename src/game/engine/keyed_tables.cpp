// Tables keep their entries' storage in place and move contents on removal;
// lists are followed through each record's next word.
#include "game/engine/keyed_tables.h"

#include "host/runtime/bind.h"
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

namespace {

uint32_t address(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i) & GUEST_MASK;
}

int32_t index(const uint32_t* w, int n)
{
    return int32_t(rt_arg(w, n, 1));
}

void guest_free(void*, uint32_t record)
{
    game_call(gf::object_delete, record);
}

uint64_t b_tab_block(const uint32_t* w, int n) { return en_tab_entry_block(address(w, n, 0), index(w, n)); }
uint64_t b_tab_key(const uint32_t* w, int n) { return en_tab_entry_key(address(w, n, 0), index(w, n)); }
uint64_t b_tab_find(const uint32_t* w, int n) { return en_tab_find_114(address(w, n, 0), rt_arg(w, n, 1)); }

template <uint32_t FIELD>
uint64_t b_tab_get(const uint32_t* w, int n)
{
    return en_tab_get(address(w, n, 0), index(w, n), FIELD);
}

template <uint32_t FIELD>
uint64_t b_tab_set(const uint32_t* w, int n)
{
    return en_tab_set(address(w, n, 0), index(w, n), FIELD, rt_arg(w, n, 2));
}

uint64_t b_tab_remove(const uint32_t* w, int n)
{
    en_tab_remove(address(w, n, 0), rt_arg(w, n, 1));
    return 0;
}

uint64_t b_list_find(const uint32_t* w, int n) { return en_list_find(address(w, n, 0), rt_arg(w, n, 1)); }
uint64_t b_free_all(const uint32_t* w, int n) { return en_list_free_all(address(w, n, 0), guest_free, nullptr); }
uint64_t b_word_at(const uint32_t* w, int n) { return en_word_at(address(w, n, 0)); }

template <uint32_t OFFSET>
uint64_t b_word_in(const uint32_t* w, int n)
{
    return en_word_at(address(w, n, 0) + OFFSET);
}

uint64_t b_pitch(const uint32_t*, int) { return en_word_at(KT_SURFACE_PITCH); }

} // namespace

RT_BIND_TABLE(engine_misc)
{
    rt_bind(0x4958f0, b_pitch, "get_surface_pitch", 0);
    rt_bind(0x497a28, b_free_all, "list_free_all", 1);
    rt_bind(0x497c50, b_list_find, "list_find", 2);
    rt_bind(0x497c78, b_word_at, "word_at", 1);
    rt_bind(0x498634, b_tab_block, "table_entry_block", 2);
    rt_bind(0x49864c, b_tab_key, "table_entry_key", 2);
    rt_bind(0x498660, b_tab_find, "table_find_114", 2);
    rt_bind(0x4986ac, b_tab_get<KE_WORD_118>, "table_get_118", 2);
    rt_bind(0x4986c8, b_tab_set<KE_WORD_118>, "table_set_118", 3);
    rt_bind(0x4986dc, b_tab_get<KE_WORD_11C>, "table_get_11c", 2);
    rt_bind(0x4986f8, b_tab_set<KE_WORD_11C>, "table_set_11c", 3);
    rt_bind(0x498820, b_tab_remove, "table_remove", 2);
    rt_bind(0x4988e4, b_word_in<0x30>, "obj_word_30", 1);
    rt_bind(0x498968, b_word_in<KT_COUNT>, "obj_word_24", 1);
}
