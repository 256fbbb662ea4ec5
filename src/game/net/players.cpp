/*
 * Builds and reads the list of network players, kept as records in guest memory. A DirectPlay
 * enumeration fills the list through a callback, with the local player in slot 0 and the others in
 * the slots after it. Joined-player state can then be merged in by id, and slots renumbered to
 * match list order. Further functions copy ids, cars and names from the nodes into the per-car and
 * setup tables. A node's list index, its slot and its car are three separate numbers, and -1 or
 * 0xffffffff stands for none. The screen handlers at the end of the button code just store state
 * words.
 */
#include "game/net/players.h"

#include "game/cars/car_record.h"
#include "game/engine/calls.h"
#include "game/engine/windows.h"
#include "game/match/input_config.h"
#include "game/net/guest_state.h"
#include "game/shell/game_setup.h"

#include <algorithm>
#include <cstring>

namespace {

// Guest addresses of the screens' state words: A is written by the key dialog handlers, B by the
// connection screen, C by the lobby, D by the host screen and E by the join screen.
constexpr uint32_t SCREEN_A = 0x50e5bc, SCREEN_B = 0x50f9e4, SCREEN_C = 0x50fa0c, SCREEN_D = 0x50fa68,
                   SCREEN_E = 0x50faa0;
constexpr uint32_t NAME_WHOLE = 8; // longer names are cut to this and "..."

// A screen's state words, which its buttons set and the screen's loop reads.
struct net_screen_flags : guest::record<net_screen_flags, 16> {
    using record::record;
    auto words() const { return fields<uint32_t, 0, 4>(); }
};

// Writes the first two state words and leaves the other two as they were. The result is 0 so that
// a button handler can be this one call.
uint32_t two_words(uint32_t record, uint32_t a, uint32_t b)
{
    const auto w = net_screen_flags{record}.words();
    w[0] = a;
    w[1] = b;
    return 0;
}

// A car of -1 means none, so this test has to come before a car number is used as an index.
bool car_ok(int32_t car)
{
    return car >= 0 && car < GN_CARS;
}

} // namespace

// The stored count is clamped because the loops here index nodes and per-player tables with it: a
// count of -1 gives 0, and the loops do nothing.
int32_t gn_count()
{
    return std::clamp(int32_t(gn_players().count()), 0, GN_SLOTS);
}

uint32_t gn_node(int32_t i)
{
    return i >= 0 && i < gn_count() ? uint32_t(gn_players().nodes()[uint32_t(i)]) : 0;
}

int32_t gn_index_of_id(uint32_t id)
{
    for (int32_t i = 0; i < gn_count(); i++)
        if (player_node{gn_node(i)}.id() == id)
            return i;
    return -1;
}

int32_t gn_index_of_slot(int32_t slot)
{
    for (int32_t i = 0; i < gn_count(); i++)
        if (player_node{gn_node(i)}.slot() == slot)
            return i;
    return -1;
}

uint32_t net_is_multiplayer(const rt_callbacks*)
{
    return net_session.network();
}

uint32_t session_player_count(const rt_callbacks* cb)
{
    return en_call(cb, gf::player_count, gn_player_list());
}

uint32_t net_hosting(const rt_callbacks*)
{
    return net_session.hosting();
}

uint32_t session_player_name(const rt_callbacks* cb, uint32_t i)
{
    return en_call(cb, gf::table_entry_block, gn_player_list(), i);
}

// The worker is stopped before the session is closed, so that it does not go on working with a
// session being taken down.
uint32_t net_reset(const rt_callbacks* cb)
{
    en_call(cb, gf::thread_stop, net_session.worker().get());
    return en_call(cb, gf::session_close, net_session.address());
}

// Pairs by list index: human car i gets the id of node i. Cars from the count on keep the id they
// had.
uint32_t session_bind_ids(const rt_callbacks*)
{
    for (int32_t i = 0; i < gn_count(); i++)
        human_car_at(i).net_player() = int32_t(player_node{gn_node(i)}.id());
    return 0;
}

// The car is cut to a byte here, so a node without a car (-1) is stored as 255.
uint32_t session_player_bytes(const rt_callbacks*)
{
    for (int32_t i = 0; i < gn_count(); i++)
        the_game_setup.player_cars()[uint32_t(i)] = uint8_t(player_node{gn_node(i)}.car());
    return 0;
}

// The receive pump runs first so that the claim tables are read after it has handled what it
// receives. A car out of range or not taken gives 0xffffffff; the range test comes first because
// it guards the index.
uint32_t session_slot_value(const rt_callbacks* cb, uint32_t car)
{
    en_call(cb, gf::net_receive_pump);
    if (!car_ok(int32_t(car)) || gn::car_taken[car] != 1)
        return 0xffffffff;
    return uint32_t(gn::car_owner[car]);
}

// Frees each car and sets each listed node's claim to 0. Outside a network session the tables are
// left untouched.
uint32_t session_slots_reset(const rt_callbacks*)
{
    if (!net_session.network())
        return 0;
    for (uint32_t c = 0; c < uint32_t(GN_CARS); c++) {
        gn::car_taken[c] = 0;
        gn::car_owner[c] = -1;
    }
    for (int32_t i = 0; i < gn_count(); i++)
        player_node{gn_node(i)}.claim() = 0;
    return 0;
}

uint32_t player_slot(const rt_callbacks*, uint32_t i)
{
    const uint32_t n = gn_node(int32_t(i));
    return n ? uint32_t(player_node{n}.slot()) : 0xffffffff;
}

// Returns the node's car, the number session_copy_names files names under. 0xffffffff means either
// an index outside the list or a node whose car is -1.
uint32_t player_name_slot(const rt_callbacks*, uint32_t i)
{
    const uint32_t n = gn_node(int32_t(i));
    return n ? uint32_t(player_node{n}.car()) : 0xffffffff;
}

// Makes each node's slot equal to its list index and moves its result record along. With slots 0,
// 2, 3, node 1 takes result 2 into place 1, then node 2 takes result 3 into place 2. Going upwards
// matters: result 2 is already moved when it is overwritten. Node 0 is not touched.
uint32_t session_renumber(const rt_callbacks*)
{
    // Slots only shrink here, so a record is moved down before it could be overwritten.
    for (int32_t i = 1; i < gn_count(); i++) {
        const player_node n{gn_node(i)};
        const int32_t a = n.slot();
        if (a != i && a >= 0 && a < GN_SLOTS)
            g_move(gn::result_of(i).address(), gn::result_of(a).address(), player_result::size);
        n.slot() = i;
    }
    return 1;
}

// When two nodes hold the same slot, the first in list order answers.
uint32_t player_id_by_slot(const rt_callbacks*, uint32_t slot)
{
    const int32_t i = gn_index_of_slot(int32_t(slot));
    return i >= 0 ? uint32_t(player_node{gn_node(i)}.id()) : 0xffffffff;
}

uint32_t session_copy_names(const rt_callbacks*)
{
    for (int32_t i = 0; i < gn_count(); i++) {
        const player_node n{gn_node(i)};
        const int32_t car = n.car();
        if (!car_ok(car)) // a node without a car has no entry to name
            continue;
        char name[gn::car_name::size] = {};
        // One character more than the limit is read, which is enough to tell a name that fits from
        // one to be cut: "Christopher" becomes "Christop...".
        const std::string s = g_str(n.short_name().address(), NAME_WHOLE + 1);
        if (s.size() <= NAME_WHOLE)
            memcpy(name, s.data(), s.size());
        else
            memcpy(name, (s.substr(0, NAME_WHOLE) + "...").data(), NAME_WHOLE + 3);
        // A name that fits writes its characters and the ending zero, so six letters write seven
        // bytes and the rest of the entry stays. A cut name writes the whole entry.
        g_write(gn::car_name_of(car).address(), name, s.size() <= NAME_WHOLE ? s.size() + 1 : gn::car_name::size);
    }
    return 0;
}

uint32_t net_flags_reset(const rt_callbacks*)
{
    g_fill(gn::stats_arrived.address(), 0, GN_SLOTS);
    // Entry 0 counts as arrived from the start; set before the fill, it would be wiped again.
    gn::stats_arrived[0] = 1;
    return 0;
}

uint32_t net_flags_clear(const rt_callbacks*)
{
    g_fill(gn::spawn_known.address(), 0, GN_SLOTS);
    return 0;
}

uint32_t const_2(const rt_callbacks*)
{
    return 2;
}

uint32_t obj_call_c8(const rt_callbacks* cb, uint32_t object)
{
    en_call_at(cb, window_object(object).class_slot(200), {object, 0});
    return 0;
}

uint32_t input_screen_cancel(const rt_callbacks* cb)
{
    // The input configuration screen: while its key dialog is open the
    // dialog's key widget takes the focus, else the screen is done.
    if (!icfg::screen.dialog().open()) {
        icfg::screen.done() = 1;
        return 0;
    }
    if (const uint32_t widget = icfg::screen.dialog_key())
        en_call(cb, gf::widget_set_focus, widget);
    return 0;
}

uint32_t key_dialog_ok(const rt_callbacks*) { return two_words(SCREEN_A, 0, 1); }
uint32_t key_dialog_cancel(const rt_callbacks*) { return two_words(SCREEN_A, 0, 0); }
uint32_t connection_screen_cancel(const rt_callbacks*) { return two_words(SCREEN_B, 1, 0); }
uint32_t lobby_removed(const rt_callbacks*)
{
    const auto w = net_screen_flags{SCREEN_C}.words();
    w[1] = 1;
    w[2] = 0;
    w[3] = 1;
    return 0;
}
uint32_t lobby_start(const rt_callbacks*, uint32_t value)
{
    const auto w = net_screen_flags{SCREEN_C}.words();
    w[0] = value;
    w[1] = 1;
    w[2] = 5;
    return 0;
}
uint32_t host_screen_cancel(const rt_callbacks*) { return two_words(SCREEN_D, 1, 0); }
uint32_t host_screen_ok(const rt_callbacks*) { return two_words(SCREEN_D, 1, 1); }
uint32_t join_screen_ok(const rt_callbacks*) { return two_words(SCREEN_E, 1, 1); }
uint32_t join_screen_cancel(const rt_callbacks*) { return two_words(SCREEN_E, 1, 0); }

// The list is reset before DirectPlay walks its players, since the callback adds to the count. The
// list's address travels as the context word. Without a DirectPlay object the count after the
// reset is returned.
uint32_t unlisted_enum_players(const rt_callbacks* cb, uint32_t list, uint32_t dplay3)
{
    en_call(cb, gf::records_reset, list, 1);
    if (dplay3)
        en_method(cb, dplay3, GN_DP_ENUM_PLAYERS, {0, GF_ENUM_PLAYERS_CB, list, 0});
    return uint32_t(net_player_list{list}.count());
}

// Called by DirectPlay once per player; returning 0 ends the enumeration and 1 asks for the next
// player.
uint32_t unlisted_enum_players_cb(const rt_callbacks*, uint32_t id, uint32_t, uint32_t name, uint32_t, uint32_t list)
{
    const net_player_list l{list};
    const int32_t count = l.count();
    if (count > GN_SLOTS - 1)
        return 0;
    // The local player is known by its id, which must already be in its node. It takes slot 0 and
    // does not advance next_slot.
    if (id == l.local().id()) {
        const player_node n = l.local();
        n.slot() = 0;
        n.kind() = 5;
        n.car() = -1;
        n.claim() = -1;
        l.count() = count + 1;
        return 1;
    }
    // Other players are numbered from 1 in the order listed: the first goes to node 1 and moves
    // next_slot to 2, whether the local player came before or after it.
    const uint32_t g = l.next_slot();
    // Slots past the eighth have no node: the player is passed over, so that
    // the local player, wherever DirectPlay lists it, still gets its slot.
    if (g < 1 || g >= uint32_t(GN_SLOTS))
        return 1;
    const player_node n{l.nodes()[g]};
    n.slot() = int32_t(g);
    l.next_slot() = g + 1;
    l.added() += 1;
    l.count() = count + 1;
    n.stale() = 0;
    n.present() = 0;
    n.host_mode() = 0;
    n.kind() = 5;
    // The car, the member's four words and the claim: none yet.
    n.car() = -1;
    for (size_t k = 0; k < decltype(n.member_words())::size(); k++)
        n.member_words()[k] = 0xffffffff;
    n.claim() = -1;
    n.id() = id;
    // The names come from another machine: cut to their fields.
    if (name) {
        const dp_name given{name};
        en_copy_name(n.short_name().address(), given.short_name(), uint32_t(n.short_name().size()));
        en_copy_name(n.long_name().address(), given.long_name(), uint32_t(n.long_name().size()));
    }
    return 1;
}

// Carries state from the session's joined records into the player list, matching by id rather than
// by position. A node with no match is skipped whole, slot and car included; a matched one takes
// its list index as slot and starts again without a car.
uint32_t unlisted_session_copy_players(const rt_callbacks* cb, uint32_t session)
{
    const game_net_session ns{session};
    const net_player_list l{ns.players()};
    const int32_t count = std::clamp(int32_t(l.count()), 0, GN_SLOTS);
    for (int32_t i = 0; i < count; i++) {
        const player_node n{l.nodes()[uint32_t(i)]};
        const uint32_t found = en_call(cb, gf::list_find, ns.joined().get(), uint32_t(n.id()));
        if (!found)
            continue;
        const player_node m{found};
        n.stale() = m.stale();
        n.present() = m.present();
        n.host_mode() = m.host_mode();
        g_move(n.member_words().address(), m.member_words().address(), 4 * decltype(n.member_words())::size());
        n.slot() = i;
        n.car() = -1;
        n.claim() = 0;
    }
    return l.address();
}
