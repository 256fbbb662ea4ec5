#include "game/net/players.h"

#include "game/engine/calls.h"
#include "game/net/guest_state.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t SCREEN_FOCUS_ON = 0x50e5b8, SCREEN_FOCUS_WIDGET = 0x50e440, SCREEN_FOCUS_LATER = 0x50e100;
constexpr uint32_t SCREEN_A = 0x50e5bc, SCREEN_B = 0x50f9e4, SCREEN_C = 0x50fa0c, SCREEN_D = 0x50fa68,
                   SCREEN_E = 0x50faa0;
constexpr uint32_t NAME_WHOLE = 8; // longer names are cut to this and "..."
constexpr uint32_t NODE_ENUM_WORDS = 284, NODE_ENUM_WORDS_END = 308;
constexpr uint32_t MEMBER_WORDS = 288, MEMBER_WORDS_END = 304;

uint32_t two_words(uint32_t record, uint32_t a, uint32_t b)
{
    g_wr32(record, a);
    g_wr32(record + 4, b);
    return 0;
}

bool car_ok(int32_t car)
{
    return car >= 0 && car < GN_CARS;
}

} // namespace

int32_t gn_count()
{
    return std::clamp(int32_t(g_rd32(gn_player_list() + NPL_COUNT)), 0, GN_SLOTS);
}

uint32_t gn_node(int32_t i)
{
    return i >= 0 && i < gn_count() ? g_rd32(gn_player_list() + NPL_SLOTS + 4 * uint32_t(i)) : 0;
}

int32_t gn_index_of_id(uint32_t id)
{
    for (int32_t i = 0; i < gn_count(); i++)
        if (g_rd32(gn_node(i) + KN_KEY) == id)
            return i;
    return -1;
}

int32_t gn_index_of_slot(int32_t slot)
{
    for (int32_t i = 0; i < gn_count(); i++)
        if (int32_t(g_rd32(gn_node(i) + KN_SLOT)) == slot)
            return i;
    return -1;
}

uint32_t net_is_multiplayer(const rt_callbacks*)
{
    return g_rd32(GN_SESSION + NS_NETWORK);
}

uint32_t session_player_count(const rt_callbacks* cb)
{
    return en_call(cb, gf::player_count, gn_player_list());
}

uint32_t net_hosting(const rt_callbacks*)
{
    return g_rd32(GN_SESSION + NS_HOSTING);
}

uint32_t session_player_name(const rt_callbacks* cb, uint32_t i)
{
    return en_call(cb, gf::table_entry_block, gn_player_list(), i);
}

uint32_t net_reset(const rt_callbacks* cb)
{
    en_call(cb, gf::thread_stop, g_rd32(GN_SESSION + NS_WORKER));
    return en_call(cb, gf::session_close, GN_SESSION);
}

uint32_t session_bind_ids(const rt_callbacks*)
{
    for (int32_t i = 0; i < gn_count(); i++)
        g_wr32(GN_HUMAN_CARS + GN_HUMAN_CAR_SIZE * uint32_t(i) + GN_CAR_PLAYER_ID, g_rd32(gn_node(i) + KN_KEY));
    return 0;
}

uint32_t session_player_bytes(const rt_callbacks*)
{
    for (int32_t i = 0; i < gn_count(); i++)
        g_wr8(GN_SETUP_CARS + uint32_t(i), uint8_t(g_rd32(gn_node(i) + KN_WORDS)));
    return 0;
}

uint32_t session_slot_value(const rt_callbacks* cb, uint32_t car)
{
    en_call(cb, gf::net_receive_pump);
    if (!car_ok(int32_t(car)) || g_rd32(GN_CAR_TAKEN + 4 * car) != 1)
        return 0xffffffff;
    return g_rd32(GN_CAR_OWNER + 4 * car);
}

uint32_t session_slots_reset(const rt_callbacks*)
{
    if (!g_rd32(GN_SESSION + NS_NETWORK))
        return 0;
    for (uint32_t c = 0; c < uint32_t(GN_CARS); c++) {
        g_wr32(GN_CAR_TAKEN + 4 * c, 0);
        g_wr32(GN_CAR_OWNER + 4 * c, 0xffffffff);
    }
    for (int32_t i = 0; i < gn_count(); i++)
        g_wr32(gn_node(i) + KN_FLAG, 0);
    return 0;
}

uint32_t player_slot(const rt_callbacks*, uint32_t i)
{
    const uint32_t n = gn_node(int32_t(i));
    return n ? g_rd32(n + KN_SLOT) : 0xffffffff;
}

uint32_t player_name_slot(const rt_callbacks*, uint32_t i)
{
    const uint32_t n = gn_node(int32_t(i));
    return n ? g_rd32(n + KN_WORDS) : 0xffffffff;
}

uint32_t session_renumber(const rt_callbacks*)
{
    // Slots only shrink here, so a record is moved down before it could be overwritten.
    for (int32_t i = 1; i < gn_count(); i++) {
        const uint32_t n = gn_node(i);
        const int32_t a = int32_t(g_rd32(n + KN_SLOT));
        if (a != i && a >= 0 && a < GN_SLOTS)
            g_move(GN_RESULTS + GN_RESULT_SIZE * uint32_t(i), GN_RESULTS + GN_RESULT_SIZE * uint32_t(a),
                   GN_RESULT_SIZE);
        g_wr32(n + KN_SLOT, uint32_t(i));
    }
    return 1;
}

uint32_t player_id_by_slot(const rt_callbacks*, uint32_t slot)
{
    const int32_t i = gn_index_of_slot(int32_t(slot));
    return i >= 0 ? g_rd32(gn_node(i) + KN_KEY) : 0xffffffff;
}

uint32_t session_copy_names(const rt_callbacks*)
{
    for (int32_t i = 0; i < gn_count(); i++) {
        const uint32_t n = gn_node(i);
        const int32_t car = int32_t(g_rd32(n + KN_WORDS));
        if (!car_ok(car)) // a node without a car has no entry to name
            continue;
        char name[GN_CAR_NAME_SIZE] = {};
        const std::string s = g_str(n + KN_SHORT_NAME, NAME_WHOLE + 1);
        if (s.size() <= NAME_WHOLE)
            memcpy(name, s.data(), s.size());
        else
            memcpy(name, (s.substr(0, NAME_WHOLE) + "...").data(), NAME_WHOLE + 3);
        g_write(GN_CAR_NAMES + GN_CAR_NAME_SIZE * uint32_t(car), name, s.size() <= NAME_WHOLE ? s.size() + 1 : 12);
    }
    return 0;
}

uint32_t net_flags_reset(const rt_callbacks*)
{
    g_fill(GN_STATS_ARRIVED, 0, GN_SLOTS);
    g_wr8(GN_STATS_ARRIVED, 1);
    return 0;
}

uint32_t net_flags_clear(const rt_callbacks*)
{
    g_fill(GN_SPAWN_KNOWN, 0, GN_SLOTS);
    return 0;
}

uint32_t const_2(const rt_callbacks*)
{
    return 2;
}

uint32_t obj_call_c8(const rt_callbacks* cb, uint32_t object)
{
    en_call_at(cb, g_rd32(g_rd32(object + 52) + 200), {object, 0});
    return 0;
}

uint32_t input_screen_cancel(const rt_callbacks* cb)
{
    if (!g_rd32(SCREEN_FOCUS_ON)) {
        g_wr32(SCREEN_FOCUS_LATER, 1);
        return 0;
    }
    if (const uint32_t widget = g_rd32(SCREEN_FOCUS_WIDGET))
        en_call(cb, gf::widget_set_focus, widget);
    return 0;
}

uint32_t key_dialog_ok(const rt_callbacks*) { return two_words(SCREEN_A, 0, 1); }
uint32_t key_dialog_cancel(const rt_callbacks*) { return two_words(SCREEN_A, 0, 0); }
uint32_t connection_screen_cancel(const rt_callbacks*) { return two_words(SCREEN_B, 1, 0); }
uint32_t lobby_removed(const rt_callbacks*)
{
    g_wr32(SCREEN_C + 4, 1);
    g_wr32(SCREEN_C + 8, 0);
    g_wr32(SCREEN_C + 12, 1);
    return 0;
}
uint32_t lobby_start(const rt_callbacks*, uint32_t value)
{
    g_wr32(SCREEN_C, value);
    g_wr32(SCREEN_C + 4, 1);
    g_wr32(SCREEN_C + 8, 5);
    return 0;
}
uint32_t host_screen_cancel(const rt_callbacks*) { return two_words(SCREEN_D, 1, 0); }
uint32_t host_screen_ok(const rt_callbacks*) { return two_words(SCREEN_D, 1, 1); }
uint32_t join_screen_ok(const rt_callbacks*) { return two_words(SCREEN_E, 1, 1); }
uint32_t join_screen_cancel(const rt_callbacks*) { return two_words(SCREEN_E, 1, 0); }

uint32_t unlisted_enum_players(const rt_callbacks* cb, uint32_t list, uint32_t dplay3)
{
    en_call(cb, gf::records_reset, list, 1);
    if (dplay3)
        en_method(cb, dplay3, GN_DP_ENUM_PLAYERS, {0, GF_ENUM_PLAYERS_CB, list, 0});
    return g_rd32(list + NPL_COUNT);
}

uint32_t unlisted_enum_players_cb(const rt_callbacks*, uint32_t id, uint32_t, uint32_t name, uint32_t, uint32_t list)
{
    const uint32_t count = g_rd32(list + NPL_COUNT);
    if (int32_t(count) > GN_SLOTS - 1)
        return 0;
    if (id == g_rd32(list + NPL_LOCAL + KN_KEY)) {
        const uint32_t n = list + NPL_LOCAL;
        g_wr32(n + KN_SLOT, 0);
        g_wr32(n + KN_KIND, 5);
        g_wr32(n + KN_WORDS, 0xffffffff);
        g_wr32(n + KN_FLAG, 0xffffffff);
        g_wr32(list + NPL_COUNT, count + 1);
        return 1;
    }
    const uint32_t g = g_rd32(list + NPL_WORD_44);
    // Slots past the eighth have no node: the player is passed over, so that
    // the local player, wherever DirectPlay lists it, still gets its slot.
    if (g < 1 || g >= uint32_t(GN_SLOTS))
        return 1;
    const uint32_t n = g_rd32(list + NPL_SLOTS + 4 * g);
    g_wr32(n + KN_SLOT, g);
    g_wr32(list + NPL_WORD_44, g + 1);
    g_wr32(list + NPL_WORD_40, g_rd32(list + NPL_WORD_40) + 1);
    g_wr32(list + NPL_COUNT, count + 1);
    g_wr32(n + KN_STALE, 0);
    g_wr32(n + KN_VALUE, 0);
    g_wr32(n + KN_MODE, 0);
    g_wr32(n + KN_KIND, 5);
    for (uint32_t at = NODE_ENUM_WORDS; at < NODE_ENUM_WORDS_END; at += 4)
        g_wr32(n + at, 0xffffffff);
    g_wr32(n + KN_KEY, id);
    // The names come from another machine: cut to their fields.
    if (name) {
        en_copy_name(n + KN_SHORT_NAME, g_rd32(name + DPNAME_SHORT), KN_NAME_SIZE);
        en_copy_name(n + KN_LONG_NAME, g_rd32(name + DPNAME_LONG), KN_NAME_SIZE);
    }
    return 1;
}

uint32_t unlisted_session_copy_players(const rt_callbacks* cb, uint32_t session)
{
    const uint32_t list = g_rd32(session + NS_PLAYERS);
    const int32_t count = std::clamp(int32_t(g_rd32(list + NPL_COUNT)), 0, GN_SLOTS);
    for (int32_t i = 0; i < count; i++) {
        const uint32_t n = g_rd32(list + NPL_SLOTS + 4 * uint32_t(i));
        const uint32_t m = en_call(cb, gf::list_find, g_rd32(session + NS_JOINED), g_rd32(n + KN_KEY));
        if (!m)
            continue;
        for (uint32_t at : {KN_STALE, KN_VALUE, KN_MODE})
            g_wr32(n + at, g_rd32(m + at));
        g_move(n + MEMBER_WORDS, m + MEMBER_WORDS, MEMBER_WORDS_END - MEMBER_WORDS);
        g_wr32(n + KN_SLOT, uint32_t(i));
        g_wr32(n + KN_WORDS, 0xffffffff);
        g_wr32(n + KN_FLAG, 0);
    }
    return list;
}
