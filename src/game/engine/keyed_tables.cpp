// Tables keep their entries' storage in place and move contents on removal;
// lists are followed through each record's next word.
#include "game/engine/keyed_tables.h"

#include "game/engine/player_lists.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>

namespace {

// A list that runs longer than this is taken to go round in a circle.
constexpr uint32_t LIST_LIMIT = 1u << 20;

// A keyed table is the game's eight-slot player list; its entries are player
// nodes, keyed by their id.
int32_t count_of(uint32_t table)
{
    return net_player_list(table).count();
}

// An index names an entry below the count and inside the table's eight slots.
bool in_range(uint32_t table, int32_t i)
{
    return i >= 0 && i < count_of(table) && i < KT_SLOTS;
}

player_node entry(uint32_t table, int32_t i)
{
    return player_node(net_player_list(table).nodes()[uint32_t(i)]);
}

// A word of an entry at the byte offset the caller names.
guest::ref<uint32_t> entry_word(uint32_t table, int32_t i, uint32_t field)
{
    return guest::ref<uint32_t>(entry(table, i).address() + field);
}

} // namespace

uint32_t en_tab_entry_block(uint32_t table, int32_t i)
{
    return in_range(table, i) ? entry(table, i).long_name().address() : 0;
}

uint32_t en_tab_entry_key(uint32_t table, int32_t i)
{
    return in_range(table, i) ? entry(table, i).id().get() : 0;
}

uint32_t en_tab_find_114(uint32_t table, uint32_t key)
{
    for (int32_t i = std::min(count_of(table), KT_SLOTS) - 1; i >= 0; i--)
        if (entry(table, i).id() == key)
            return uint32_t(entry(table, i).slot().get());
    return 0xffffffff;
}

uint32_t en_tab_get(uint32_t table, int32_t i, uint32_t field)
{
    return in_range(table, i) ? entry_word(table, i, field).get() : 0xffffffff;
}

uint32_t en_tab_set(uint32_t table, int32_t i, uint32_t field, uint32_t value)
{
    if (!in_range(table, i))
        return table;
    entry_word(table, i, field) = value;
    return entry(table, i).address();
}

void en_tab_remove(uint32_t table, uint32_t key)
{
    // The slot is compared again after a removal, so that adjacent entries of
    // one key all go.
    for (int32_t i = 0; i < count_of(table) && i < KT_SLOTS;) {
        if (entry(table, i).id() != key) {
            i++;
            continue;
        }
        net_player_list(table).count() = count_of(table) - 1;
        for (int32_t k = i; k < KT_SLOTS - 1; k++)
            g_move(entry(table, k).address(), entry(table, k + 1).address(), player_node::size);
    }
}

uint32_t en_list_find(uint32_t head, uint32_t key)
{
    // The head's word, then each record's next word, holds the next record.
    uint32_t link = head;
    for (uint32_t n = 0; n < LIST_LIMIT; n++) {
        const player_node e{guest::ref<uint32_t>{link}.get()};
        if (!e)
            return 0;
        if (e.id() == key)
            return e.address();
        link = e.next().address();
    }
    return 0;
}

uint32_t en_list_free_all(uint32_t list, void (*free)(void* user, uint32_t record), void* user)
{
    const keyed_list l{list};
    uint32_t cursor = l.first();
    for (uint32_t n = 0; n < LIST_LIMIT; n++) {
        l.cursor() = cursor;
        if (cursor == 0)
            break;
        // The next address is read before the record goes.
        const uint32_t next = player_node(cursor).next();
        free(user, cursor);
        cursor = next;
    }
    l.last() = 0;
    l.cursor() = 0;
    l.count() = 0;
    l.first() = 0;
    return list;
}

uint32_t en_word_at(uint32_t address)
{
    return guest::ref<uint32_t>{address};
}
