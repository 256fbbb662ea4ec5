/*
 * Keeps linked lists of player nodes in step with a DirectPlay session and a list box in step with
 * such a list. Nodes are found by id, and the setters append one when the id is absent. An
 * enumeration marks the nodes stale, lets the callback clear the mark on those reported and add
 * new ones, then deletes what is still marked. The list box stores node addresses as item data, so
 * syncing compares addresses. The slot record is reset and released separately, sharing only the
 * node layout and the reset of names and fields.
 */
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

void reset_node(const rt_callbacks* cb, player_node node, uint32_t short_name, uint32_t long_name)
{
    en_win(cb, "lstrcpyA", {node.short_name().address(), short_name});
    en_win(cb, "lstrcpyA", {node.long_name().address(), long_name});
    node.slot() = -1;
    node.kind() = 0;
    node.car() = -1;
    for (size_t i = 0; i < node.member_words().size(); i++)
        node.member_words()[i] = uint32_t(-1);
}

player_node find(keyed_list list, uint32_t key)
{
    // Walks from the head, so the first match wins; unkeyed nodes hold -1, and a key of 0xffffffff
    // would find one of those.
    for (player_node n{list.first()}; n; n = player_node{n.next()})
        if (uint32_t(n.id()) == key)
            return n;
    return {};
}

// The node with the key, or a new one given the key; 0 when none was free.
player_node find_or_add(const rt_callbacks* cb, uint32_t list, uint32_t key)
{
    if (const player_node n = find(keyed_list{list}, key))
        return n;
    const player_node n{keyed_list_add(cb, list)};
    // The key has to be stored here, as an appended node comes back with id -1 and later searches
    // would miss it.
    if (n)
        n.id() = int32_t(key);
    return n;
}

bool holds(keyed_list list, uint32_t node)
{
    // Only addresses are compared; the candidate itself is not read, so it may belong to a node
    // already deleted.
    for (player_node n{list.first()}; n; n = player_node{n.next()})
        if (n.address() == node)
            return true;
    return false;
}

} // namespace

void en_copy_name(uint32_t field, uint32_t name, uint32_t size)
{
    if (!name || !size)
        return;
    // One byte is held back for the terminator: a 128-byte field takes at most 127 characters.
    std::string s = g_str(name, size - 1);
    g_strput(field, s.c_str(), size);
}

uint32_t keyed_list_add(const rt_callbacks* cb, uint32_t address)
{
    const keyed_list list{address};
    if (list.count() >= KL_MAX_NODES)
        return 0;
    const player_node node{en_call(cb, gf::mem_alloc, player_node::size)};
    if (!node)
        return 0;
    list.count() += 1;
    player_node last{};
    // The tail is found by walking, because session_enum unlinks nodes without updating the last
    // and cursor words. On an empty list last stays null and the new node becomes the first.
    for (player_node n{list.first()}; n; n = player_node{n.next()}) {
        list.cursor() = n.address();
        last = n;
    }
    (last ? last.next() : list.first()) = node.address();
    list.last() = node.address();
    list.cursor() = node.address();
    node.next() = 0;
    node.id() = -1;
    node.stale() = 0;
    node.present() = 0;
    node.host_mode() = 0;
    node.word() = 0;
    reset_node(cb, node, NEW_SHORT_NAME, NEW_LONG_NAME);
    return node.address();
}

uint32_t keyed_list_set(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t value)
{
    const player_node n = find_or_add(cb, list, key);
    if (n)
        n.present() = value;
    return n.address();
}

uint32_t keyed_list_set_kind(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t kind)
{
    const player_node n = find_or_add(cb, list, key);
    if (!n)
        return 0;
    n.kind() = kind;
    // Kinds 2 and 5 upwards also raise the present flag; 0, 1, 3 and 4 leave it as it was.
    if (kind == 2 || kind > 4)
        n.present() = 1;
    return n.address();
}

uint32_t keyed_list_set_mode(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t mode)
{
    const player_node n = find_or_add(cb, list, key);
    if (!n)
        return 0;
    n.host_mode() = mode;
    // Mode 1 gives kind 4 with present set; any other mode gives kind 1 with present cleared.
    n.kind() = mode == 1 ? 4 : 1;
    n.present() = mode == 1 ? 1 : 0;
    return n.address();
}

uint32_t session_enum(const rt_callbacks* cb, uint32_t address, uint32_t dplay, uint32_t guid, uint32_t mode)
{
    const keyed_list list{address};
    // Every node is suspect until the callback reports its id again.
    for (player_node n{list.first()}; n; n = player_node{n.next()})
        n.stale() = 1;
    list.enumerated() = 0;
    list.enum_mode() = mode;
    if (!dplay || (mode != 1 && mode != 2))
        return 0;
    // The list's address is passed as the context and returns as the callback's last argument. The
    // callbacks run before this call returns, so the marks are settled by the sweep below.
    const uint32_t r = en_method(cb, dplay, M_ENUM_PLAYERS,
                                 {mode == 1 ? guid : 0, EN_ENUM_PLAYERS_CB, address,
                                  mode == 1 ? DPENUMPLAYERS_SESSION : DPENUMPLAYERS_GROUP});
    // After a failed enumeration nothing is deleted, since an unreported player may still be
    // there.
    if (r == 0) {
        player_node kept{};
        for (player_node n{list.first()}; n;) {
            // The link is read before the node is deleted. With A and C stale in A, B, C, first
            // becomes B, B is kept, and then B's next becomes 0.
            const uint32_t next = n.next();
            if (n.stale() == 1) {
                (kept ? kept.next() : list.first()) = next;
                en_call(cb, gf::object_delete, n.address());
                list.count() -= 1;
            } else {
                kept = n;
            }
            n = player_node{next};
        }
    }
    return list.enumerated();
}

uint32_t enum_players_cb(const rt_callbacks* cb, uint32_t id, uint32_t, uint32_t name, uint32_t, uint32_t address)
{
    const keyed_list list{address};
    player_node n = find(list, id);
    const bool added = !n;
    // Returning 0 stops the enumeration, here when the list already has 20 nodes or the allocation
    // fails.
    if (added && !(n = player_node{keyed_list_add(cb, address)}))
        return 0;
    list.enumerated() += 1;
    // Names from another machine: a long one must not run into the next field.
    if (name) {
        const dp_name dpname{name};
        en_copy_name(n.short_name().address(), dpname.short_name(), n.short_name().size());
        en_copy_name(n.long_name().address(), dpname.long_name(), n.long_name().size());
    }
    // Clearing the mark is what saves a known node from session_enum's sweep.
    n.stale() = 0;
    if (added)
        n.id() = int32_t(id);
    return 1;
}

uint32_t records_reset(const rt_callbacks* cb, uint32_t address, uint32_t first)
{
    const net_player_list record{address};
    // Slots below first keep their contents, but the record's counters are reset whatever first
    // is.
    for (uint32_t i = first; i < record.nodes().size(); i++) {
        const player_node n{record.nodes()[i]};
        if (!n)
            continue;
        n.id() = -1;
        n.stale() = 0;
        n.present() = 0;
        reset_node(cb, n, RESET_SHORT_NAME, RESET_LONG_NAME);
    }
    record.added() = 0;
    record.next_slot() = 1;
    record.count() = 0;
    return address;
}

uint32_t obj_free_slots(const rt_callbacks* cb, uint32_t address)
{
    const net_player_list record{address};
    // The reset writes through the slot pointers, so it has to come before the nodes are released.
    records_reset(cb, address, 0);
    // Slot 0 is the record's own and is not freed.
    for (uint32_t i = 1; i < record.nodes().size(); i++)
        en_call(cb, gf::object_delete, record.nodes()[i].get());
    return address;
}

uint32_t session_listbox_sync(const rt_callbacks* cb, uint32_t address, uint32_t box)
{
    const keyed_list list{address};
    int32_t count = int32_t(en_call(cb, gf::list_count, box));
    // After a successful delete the index stays put, because the following entry moves into its
    // place.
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
    // The calling frame serves as scratch space for the formatted entry text.
    const uint32_t text = cb->frame;
    for (player_node n{list.first()}; n; n = player_node{n.next()}) {
        const int32_t items = int32_t(en_call(cb, gf::list_count, box));
        bool shown = false;
        // The entry is matched by its node address, not its text, so two players with the same
        // name each get a line.
        for (int32_t i = 0; i < items && !shown; i++)
            shown = en_call(cb, gf::list_item_data, box, uint32_t(i)) == n.address();
        if (shown)
            continue;
        en_call(cb, gf::crt_sprintf, text, ENTRY_FORMAT, n.long_name().address());
        en_call(cb, gf::list_add_item, box, text, n.address());
    }
    return 0;
}
