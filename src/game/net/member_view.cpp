/*
 * Brings a list-view control into line with a linked list of player nodes. The sync ties an item
 * to its node by storing the node's address as the item's data. It first deletes items whose node
 * is gone, then walks the nodes, inserts the missing ones and rewrites only the columns that
 * changed. The session refresh enumerates the members before it asks for a list sync, and does
 * neither while no session is open.
 */
#include "game/net/member_view.h"

#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/net/guest_state.h"
#include "game/net/screen_calls.h"
#include "host/runtime/game_functions.h"

namespace {

using netui::call;

constexpr uint32_t LVIS_SELECTED = 2, ENUM_MODE_MEMBERS = 2;
// A member list never holds more nodes than this; a longer chain is not followed.
constexpr int MAX_NODES = 64;

// Compares addresses and never reads through data, because an item may still hold the address of a
// node that has left the list.
bool is_node(uint32_t list, uint32_t data)
{
    int k = 0;
    for (uint32_t n = keyed_list(list).first().get(); n && k < MAX_NODES; n = player_node{n}.next(), k++)
        if (n == data)
            return true;
    return false;
}

// Writes the column only when its text differs from what the item shows.
uint32_t set_column(uint32_t control, uint32_t buffer, uint32_t item, uint32_t column, uint32_t text, uint32_t r)
{
    g_fill(buffer, 0, MV_TEXT_SIZE);
    call(gf::listview_item_text, control, item, column, buffer, MV_TEXT_SIZE);
    // Ends the text at byte 255 whatever the control wrote, so the compare cannot run past the
    // buffer.
    guest::array<char, MV_TEXT_SIZE>{buffer}[MV_TEXT_SIZE - 1] = 0;
    if (call(gf::strcmp, buffer, text) == 0)
        return r;
    return call(gf::listview_get_text, control, text, item, column);
}

} // namespace

uint32_t unlisted_list_sync(const rt_callbacks* cb, uint32_t list, uint32_t control, uint32_t long_names, uint32_t)
{
    const uint32_t buffer = cb->frame;
    uint32_t r = 0;
    int32_t count = int32_t(call(gf::listview_item_count, control));
    // The index stays put after a deletion, since the next item moves into the gap: when B goes
    // from A, B, C, index 1 holds C and must be tested too.
    for (int32_t i = 0; i < count;) {
        if (is_node(list, call(gf::listview_item_data, control, uint32_t(i)))) {
            i++;
            continue;
        }
        r = call(gf::listview_item_delete, control, uint32_t(i));
        count = int32_t(call(gf::listview_item_count, control));
    }
    int k = 0;
    for (uint32_t n = keyed_list(list).first().get(); n && k < MAX_NODES; n = player_node{n}.next(), k++) {
        const int32_t items = int32_t(call(gf::listview_item_count, control));
        int32_t item = -1;
        // The first item put into an empty control is also selected.
        if (items <= 0) {
            call(gf::listview_insert, control, MV_EMPTY_TEXT, 0, n);
            r = call(gf::listview_item_state_set, control, 0, LVIS_SELECTED, LVIS_SELECTED);
            item = 0;
        } else {
            for (int32_t i = 0; i < items; i++)
                if (call(gf::listview_item_data, control, uint32_t(i)) == n)
                    item = i;
            if (item < 0) {
                r = call(gf::listview_insert, control, MV_EMPTY_TEXT, uint32_t(items), n);
                item = items;
            }
        }
        const uint32_t at = uint32_t(item);
        const player_node node{n};
        // Without long_names, column 0 is left alone and the long name takes the place of the
        // short one in column 1.
        if (long_names) {
            r = set_column(control, buffer, at, 0, node.long_name().address(), r);
            r = set_column(control, buffer, at, 1, node.short_name().address(), r);
        } else {
            r = set_column(control, buffer, at, 1, node.long_name().address(), r);
        }
        // A peer sets its own kind: only the game's kinds have a state name.
        const int32_t kind = node.kind();
        const uint32_t state = kind >= 0 && kind < GN_KINDS ? uint32_t(mv_state_names[uint32_t(kind)]) : MV_EMPTY_TEXT;
        r = set_column(control, buffer, at, 2, state, r);
    }
    return r;
}

uint32_t unlisted_session_refresh(const rt_callbacks*, uint32_t session, uint32_t control, uint32_t)
{
    const game_net_session ns{session};
    if (ns.session_open() == 0)
        return session;
    const uint32_t members = ns.joined();
    call(gf::session_enum, members, ns.dplay3().get(), 0, ENUM_MODE_MEMBERS);
    return call(gf::list_sync, members, control, 1, 2);
}
