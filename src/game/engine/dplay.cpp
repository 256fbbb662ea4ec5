#include "game/engine/dplay.h"

#include "game/engine/calls.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "host/runtime/game_functions.h"

namespace {

// The game's text for a result code the table lacks.
constexpr uint32_t UNKNOWN_ERROR_TEXT = 0x4e3541;

// Frame layouts: the description and the bounded copy of a session's name;
// the error record and the DPNAME.
constexpr uint32_t FRAME_DESC = 0, FRAME_NAME = 128, FRAME_RECORD = 0, FRAME_DPNAME = 256;
constexpr uint32_t DPNAME_SIZE = 16;

struct error_text {
    uint32_t code, text;
};
constexpr error_text ERROR_TEXTS[] = {
    {0x80004001, 0x4e3382}, {0x80004005, 0x4e347e}, {0x8007000e, 0x4e33b4}, {0x80070057, 0x4e3444},
    {0x88770005, 0x4e3501}, {0x8877000a, 0x4e352e}, {0x88770014, 0x4e351a}, {0x8877001e, 0x4e34ec},
    {0x88770028, 0x4e34cd}, {0x8877003c, 0x4e34b6}, {0x88770050, 0x4e349c}, {0x8877005a, 0x4e348c},
    {0x88770078, 0x4e346b}, {0x88770082, 0x4e3458}, {0x88770096, 0x4e3430}, {0x887700a0, 0x4e3423},
    {0x887700aa, 0x4e3410}, {0x887700be, 0x4e33ff}, {0x887700c8, 0x4e33e7}, {0x887700d2, 0x4e33d7},
    {0x887700dc, 0x4e33c6}, {0x887700f0, 0x4e33a6}, {0x887700fa, 0x4e3394}, {0x8877010e, 0x4e34e1},
    {0x88770118, 0x4e3371},
};

// A cleared description for the game's application.
uint32_t session_desc(const rt_callbacks* cb, uint32_t s)
{
    const uint32_t desc = cb->frame + FRAME_DESC;
    g_fill(desc, 0, SESSION_DESC_BYTES);
    g_wr32(desc + SESSION_DESC_SIZE, SESSION_DESC_BYTES);
    g_move(desc + SESSION_DESC_APPLICATION, g_rd32(s + NS_GUID), GUID_BYTES);
    return desc;
}

// A joined or hosted session: an empty player list of its own.
uint32_t opened(const rt_callbacks* cb, uint32_t s)
{
    uint32_t list = en_call(cb, gf::mem_alloc, EN_JOINED_LIST_SIZE);
    if (list)
        list = en_call(cb, gf::rect6_reset, list);
    g_wr32(s + NS_JOINED, list);
    g_wr32(s + NS_OPEN, 1);
    return 0;
}

// A failed session: the session interface is closed and given up.
uint32_t abandoned(const rt_callbacks* cb, uint32_t s, uint32_t dp, uint32_t r)
{
    en_method(cb, dp, DP_CLOSE);
    en_method(cb, dp, DP_RELEASE);
    g_wr32(s + NS_DPLAY3, 0);
    g_wr32(s + NS_OPEN, 0);
    return r;
}

} // namespace

uint32_t dplay_host_session(const rt_callbacks* cb, uint32_t s)
{
    if (!g_rd32(s + NS_NETWORK))
        return DP_E_FAIL;
    g_wr32(s + NS_HOSTING, 1);
    const uint32_t w = g_rd32(s + NS_WORKER), players = g_rd32(s + NS_PLAYERS), dp = g_rd32(s + NS_DPLAY3);
    const uint32_t desc = session_desc(cb, s);
    g_wr32(desc + SESSION_DESC_FLAGS, DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE);
    g_wr32(desc + SESSION_DESC_MAX_PLAYERS, EN_HOST_MAX_PLAYERS);
    g_wr32(desc + SESSION_DESC_NAME, w + NW_SESSION_NAME);
    g_wr32(desc + SESSION_DESC_PASSWORD, w + NW_PASSWORD);
    g_wr32(desc + SESSION_DESC_USER, g_rd32(w + NW_USER1));
    g_wr32(desc + SESSION_DESC_USER + 4, g_rd32(w + NW_USER2));
    g_wr32(desc + SESSION_DESC_USER + 8, EN_HOST_USER3);
    // The start time tells apart sessions hosted with the same name.
    g_wr32(desc + SESSION_DESC_USER + 12, en_win(cb, "timeGetTime"));
    uint32_t r = en_method(cb, dp, DP_OPEN, {desc, DPOPEN_CREATE});
    if (r) {
        en_method(cb, dp, DP_RELEASE);
        g_wr32(s + NS_DPLAY3, 0);
        g_wr32(s + NS_OPEN, 0);
        g_wr32(s + NS_NETWORK, 0);
        return r;
    }
    en_method(cb, dp, DP_GET_CAPS, {w + NW_CAPS, 0});
    r = en_call(cb, gf::dplay_create_player, players, dp);
    return r ? abandoned(cb, s, dp, r) : opened(cb, s);
}

uint32_t dplay_join_session(const rt_callbacks* cb, uint32_t s, uint32_t node)
{
    if (!g_rd32(s + NS_NETWORK))
        return DP_E_FAIL;
    g_wr32(s + NS_HOSTING, 0);
    const uint32_t w = g_rd32(s + NS_WORKER), players = g_rd32(s + NS_PLAYERS), dp = g_rd32(s + NS_DPLAY3);
    const uint32_t desc = session_desc(cb, s);
    g_move(desc + SESSION_DESC_INSTANCE, node + SN_INSTANCE, GUID_BYTES);
    g_wr32(desc + SESSION_DESC_PASSWORD, w + NW_PASSWORD);
    // The name came from another machine: it is cut to the worker's field
    // before it is copied there.
    const uint32_t name = cb->frame + FRAME_NAME;
    g_fill(name, 0, NW_NAME_SIZE);
    en_copy_name(name, node + SN_NAME, NW_NAME_SIZE);
    en_call(cb, gf::worker_session_name_set, w, name);
    set_58(cb, w, g_rd32(node + SN_USER));
    en_call(cb, gf::worker_arena_set, w, g_rd32(node + SN_USER + 4));
    uint32_t r = en_method(cb, dp, DP_OPEN, {desc, DPOPEN_JOIN});
    if (r == 0)
        r = en_call(cb, gf::dplay_create_player, players, dp);
    return r ? abandoned(cb, s, dp, r) : opened(cb, s);
}

uint32_t create_local_player(const rt_callbacks* cb, uint32_t players, uint32_t dp)
{
    const uint32_t record = cb->frame + FRAME_RECORD, dpname = cb->frame + FRAME_DPNAME;
    en_call(cb, gf::error_record_init, record);
    g_wr32(dpname, DPNAME_SIZE);
    g_wr32(dpname + 4, 0);
    g_wr32(dpname + DPNAME_SHORT, players + NPL_SHORT_NAME);
    g_wr32(dpname + DPNAME_LONG, players + NPL_LONG_NAME);
    const uint32_t local = players + NPL_LOCAL;
    const uint32_t r = en_method(cb, dp, DP_CREATE_PLAYER, {local, dpname, 0, local, NPL_DATA_SIZE, 0});
    if (r)
        dperr_name(cb, record, r);
    en_call(cb, gf::error_done, record, 0);
    return r;
}

uint32_t dplay_report(const rt_callbacks* cb, uint32_t s, uint32_t allow)
{
    const uint32_t record = cb->frame + FRAME_RECORD;
    en_call(cb, gf::error_record_init, record);
    if (g_rd32(s + NS_DPLAY3))
        if (const uint32_t r = en_method(cb, g_rd32(s + NS_DPLAY), DP_ENABLE_NEW_PLAYERS, {allow}))
            dperr_name(cb, record, r);
    en_call(cb, gf::error_done, record, 0);
    return 0;
}

uint32_t dperr_name(const rt_callbacks*, uint32_t record, uint32_t code)
{
    g_wr32(record + ER_CODE, code);
    if (code == 0)
        return 0;
    uint32_t text = UNKNOWN_ERROR_TEXT;
    for (const error_text& e : ERROR_TEXTS)
        if (e.code == code)
            text = e.text;
    g_strput(record + ER_TEXT, g_str(text, ER_TEXT_SIZE - 1).c_str(), ER_TEXT_SIZE);
    return 0;
}

uint32_t find_session_player(const rt_callbacks* cb, uint32_t list, uint32_t slot)
{
    const int32_t k = int32_t(slot);
    if (k < 1 || k > int32_t(g_rd32(list + PS_COUNT))) {
        en_call(cb, gf::error_box, EN_MSG_SLOT_RANGE, 2);
        return 0;
    }
    for (uint32_t n = g_rd32(list + PS_FIRST); n; n = g_rd32(n + PSN_NEXT)) {
        g_wr32(list + PS_CURSOR, n);
        if (g_rd32(n + PSN_SLOT) == slot)
            return n;
    }
    g_wr32(list + PS_CURSOR, 0);
    en_call(cb, gf::error_box, EN_MSG_SLOT_MISSING, 2);
    return 0;
}

uint32_t slots_each_active(const rt_callbacks* cb, uint32_t list, uint32_t box)
{
    const int32_t count = int32_t(g_rd32(list + PS_COUNT));
    for (int32_t k = 1; k <= count; k++) {
        const uint32_t n = en_call(cb, gf::session_find_player, list, uint32_t(k));
        if (n && g_rd32(n + PSN_ACTIVE) == 1)
            en_call(cb, gf::list_add_item, box, n + PSN_NAME, n);
    }
    return uint32_t(count);
}

uint32_t node_list_free(const rt_callbacks* cb, uint32_t list)
{
    for (uint32_t n = g_rd32(list + PS_FIRST); n;) {
        g_wr32(list + PS_CURSOR, n);
        const uint32_t next = g_rd32(n + PSN_NEXT);
        en_call(cb, gf::object_delete, n);
        n = next;
    }
    g_wr32(list + PS_CURSOR, 0);
    g_wr32(list + PS_WORD, 0);
    g_wr32(list + PS_FIRST, 0);
    return list;
}

uint32_t session_dplay_interface(const rt_callbacks*, uint32_t s) { return g_rd32(s + NS_DPLAY3); }
uint32_t session_flag(const rt_callbacks*, uint32_t s) { return g_rd32(s + NS_NETWORK); }
uint32_t session_hosting(const rt_callbacks*, uint32_t s) { return g_rd32(s + NS_HOSTING); }
uint32_t session_set_hosting(const rt_callbacks*, uint32_t s)
{
    g_wr32(s + NS_HOSTING, 1);
    return s;
}
uint32_t session_game_type_get(const rt_callbacks*, uint32_t s) { return g_rd32(s + NS_GAME_TYPE); }
uint32_t session_game_type_set(const rt_callbacks* cb, uint32_t s, uint32_t value)
{
    const uint32_t w = g_rd32(s + NS_WORKER);
    set_58(cb, w, value);
    g_wr32(s + NS_GAME_TYPE, value);
    return w;
}
uint32_t get_10(const rt_callbacks*, uint32_t record) { return g_rd32(record + 16); }
uint32_t set_on_failure(const rt_callbacks*, uint32_t w, uint32_t address)
{
    g_wr32(w + NW_ON_FAILURE, address);
    return w;
}
uint32_t set_on_success(const rt_callbacks*, uint32_t w, uint32_t address)
{
    g_wr32(w + NW_ON_SUCCESS, address);
    return w;
}
uint32_t addr_5c(const rt_callbacks*, uint32_t w) { return w + NW_SESSION_NAME; }
uint32_t addr_dc(const rt_callbacks*, uint32_t w) { return w + NW_PASSWORD; }
uint32_t worker_password_set(const rt_callbacks*, uint32_t w, uint32_t text)
{
    g_move(w + NW_PASSWORD, text, g_strnlen(text, g_room(text)) + 1);
    return w;
}
uint32_t set_58(const rt_callbacks*, uint32_t w, uint32_t value)
{
    g_wr32(w + NW_USER1, value);
    return w;
}
uint32_t worker_type(const rt_callbacks*, uint32_t w) { return g_rd32(w + NW_USER1); }
uint32_t worker_arena_get(const rt_callbacks*, uint32_t w) { return g_rd32(w + NW_USER2); }
uint32_t player_name_block(const rt_callbacks*, uint32_t players) { return players + NPL_LONG_NAME; }
uint32_t callsign_block(const rt_callbacks*, uint32_t players) { return players + NPL_SHORT_NAME; }
uint32_t copy_player_name(const rt_callbacks* cb, uint32_t players, uint32_t text)
{
    return en_win(cb, "lstrcpyA", {players + NPL_LONG_NAME, text});
}
uint32_t copy_callsign(const rt_callbacks* cb, uint32_t players, uint32_t text)
{
    return en_win(cb, "lstrcpyA", {players + NPL_SHORT_NAME, text});
}
