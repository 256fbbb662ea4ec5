/*
 * Hosts and joins DirectPlay sessions and keeps the lists of player slots. Hosting and joining
 * follow one path: fill a session description in the call's frame, open the session, create the
 * local player, then either attach a fresh player list or close and release the interface. The
 * session object holds the interface and state flags, while its worker holds the name, password
 * and user words that are published or taken over. Both need the session's network word to be
 * nonzero. DirectPlay failures are turned into text by dperr_name.
 */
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

// Pairs a result code with the guest address of its text.
struct error_text {
    uint32_t code, text;
};
// Each code occurs once and dperr_name scans the whole table, so the order of entries does not
// matter.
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
dp_session_desc session_desc(const rt_callbacks* cb, game_net_session s)
{
    const dp_session_desc desc{cb->frame + FRAME_DESC};
    // The frame may hold old data, so everything is cleared first and fields the caller leaves
    // alone reach DirectPlay as 0. The size word must follow the clearing, since DirectPlay checks
    // it.
    g_fill(desc.address(), 0, dp_session_desc::size);
    desc.struct_size() = dp_session_desc::size;
    g_move(desc.guid_application().address(), s.application_guid(), GUID_BYTES);
    return desc;
}

// A joined or hosted session: an empty player list of its own.
uint32_t opened(const rt_callbacks* cb, game_net_session s)
{
    // If the allocation fails, the reset is skipped and the joined word becomes 0.
    uint32_t list = en_call(cb, gf::mem_alloc, EN_JOINED_LIST_SIZE);
    if (list)
        list = en_call(cb, gf::rect6_reset, list);
    s.joined() = list;
    s.session_open() = 1;
    return 0;
}

// A failed session: the session interface is closed and given up.
uint32_t abandoned(const rt_callbacks* cb, game_net_session s, uint32_t dp, uint32_t r)
{
    // Close needs a live interface, so Release comes after it. The interface word is then zeroed
    // so that later calls do not use the released object; the caller's error code passes through.
    en_method(cb, dp, DP_CLOSE);
    en_method(cb, dp, DP_RELEASE);
    s.dplay3() = 0;
    s.session_open() = 0;
    return r;
}

} // namespace

uint32_t dplay_host_session(const rt_callbacks* cb, uint32_t session)
{
    const game_net_session s{session};
    if (!s.network())
        return DP_E_FAIL;
    s.hosting() = 1;
    const game_net_worker w{s.worker()};
    const uint32_t players = s.players(), dp = s.dplay3();
    const dp_session_desc desc = session_desc(cb, s);
    // With these flags another player's machine takes over when the host leaves, and DirectPlay
    // notices players whose connection has dropped.
    desc.flags() = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE;
    desc.max_players() = EN_HOST_MAX_PLAYERS;
    desc.session_name() = w.session_name().address();
    desc.password() = w.password().address();
    // The first two user words carry the worker's settings to other machines; dplay_join_session
    // copies them back into the joiner's worker.
    desc.user()[0] = w.user1();
    desc.user()[1] = w.user2();
    desc.user()[2] = EN_HOST_USER3;
    // The start time tells apart sessions hosted with the same name.
    desc.user()[3] = en_win(cb, "timeGetTime");
    uint32_t r = en_method(cb, dp, DP_OPEN, {desc.address(), DPOPEN_CREATE});
    if (r) {
        // No session was opened, so there is nothing to close and only Release is called. Clearing
        // the network word makes the next host or join attempt return DP_E_FAIL at once.
        en_method(cb, dp, DP_RELEASE);
        s.dplay3() = 0;
        s.session_open() = 0;
        s.network() = 0;
        return r;
    }
    // The capabilities go into the worker for later readers; the answer of this call is not
    // checked.
    en_method(cb, dp, DP_GET_CAPS, {w.caps().address(), 0});
    r = en_call(cb, gf::dplay_create_player, players, dp);
    return r ? abandoned(cb, s, dp, r) : opened(cb, s);
}

uint32_t dplay_join_session(const rt_callbacks* cb, uint32_t session, uint32_t node)
{
    const game_net_session s{session};
    if (!s.network())
        return DP_E_FAIL;
    s.hosting() = 0;
    const game_net_worker w{s.worker()};
    const uint32_t players = s.players(), dp = s.dplay3();
    const session_node n{node};
    const dp_session_desc desc = session_desc(cb, s);
    // The instance GUID selects which of the found sessions to open. The hosting side leaves it 0,
    // because DirectPlay assigns it when the session is created.
    g_move(desc.guid_instance().address(), n.instance().address(), GUID_BYTES);
    desc.password() = w.password().address();
    // The name came from another machine: it is cut to the worker's field
    // before it is copied there.
    const uint32_t name = cb->frame + FRAME_NAME;
    g_fill(name, 0, w.session_name().size());
    en_copy_name(name, n.name().address(), w.session_name().size());
    en_call(cb, gf::worker_session_name_set, w.address(), name);
    // These words come from the host's description and are stored before the session is opened, so
    // they stay in the worker even if joining fails.
    set_58(cb, w.address(), n.user()[0]);
    en_call(cb, gf::worker_arena_set, w.address(), n.user()[1].get());
    // The player is created only in an opened session. Whichever step fails first supplies the
    // code that is returned.
    uint32_t r = en_method(cb, dp, DP_OPEN, {desc.address(), DPOPEN_JOIN});
    if (r == 0)
        r = en_call(cb, gf::dplay_create_player, players, dp);
    return r ? abandoned(cb, s, dp, r) : opened(cb, s);
}

// Registers the local player with DirectPlay under its short and long names and returns
// DirectPlay's code, 0 on success. The error record is initialised first and finished on both
// outcomes.
uint32_t create_local_player(const rt_callbacks* cb, uint32_t player_list, uint32_t dp)
{
    const net_player_list players{player_list};
    const uint32_t record = cb->frame + FRAME_RECORD;
    const dp_name dpname{cb->frame + FRAME_DPNAME};
    en_call(cb, gf::error_record_init, record);
    dpname.struct_size() = dp_name::size;
    dpname.flags() = 0;
    dpname.short_name() = players.local().short_name().address();
    dpname.long_name() = players.local().long_name().address();
    const uint32_t local = players.local().address();
    // The local block is passed twice: DirectPlay writes the new player id at its start and also
    // takes the whole block as the player's data. The zeros mean no event handle and no flags.
    const uint32_t r =
        en_method(cb, dp, DP_CREATE_PLAYER, {local, dpname.address(), 0, local, player_node::size, 0});
    if (r)
        dperr_name(cb, record, r);
    en_call(cb, gf::error_done, record, 0);
    return r;
}

uint32_t dplay_report(const rt_callbacks* cb, uint32_t session, uint32_t allow)
{
    const uint32_t record = cb->frame + FRAME_RECORD;
    en_call(cb, gf::error_record_init, record);
    const game_net_session s{session};
    if (s.dplay3())
        if (const uint32_t r = en_method(cb, s.dplay(), DP_ENABLE_NEW_PLAYERS, {allow}))
            dperr_name(cb, record, r);
    // The record is finished even when there was no interface to call. A failure is noted only
    // there, as the function returns 0 in every case.
    en_call(cb, gf::error_done, record, 0);
    return 0;
}

uint32_t dperr_name(const rt_callbacks*, uint32_t record, uint32_t code)
{
    const dplay_error_record e{record};
    // The code is stored even when it is 0, but the text is then left as it was.
    e.code() = code;
    if (code == 0)
        return 0;
    uint32_t text = UNKNOWN_ERROR_TEXT;
    for (const error_text& t : ERROR_TEXTS)
        if (t.code == code)
            text = t.text;
    // Reading at most one byte less than the field leaves room for the ending zero.
    g_strput(e.text().address(), g_str(text, e.text().size() - 1).c_str(), e.text().size());
    return 0;
}

uint32_t find_session_player(const rt_callbacks* cb, uint32_t slot_list, uint32_t slot)
{
    const player_slots list{slot_list};
    const int32_t k = int32_t(slot);
    // Slots count from 1. The test is signed, so 0xffffffff counts as -1 and is refused. A refused
    // number leaves the cursor untouched.
    if (k < 1 || k > list.count()) {
        en_call(cb, gf::error_box, EN_MSG_SLOT_RANGE, 2);
        return 0;
    }
    for (player_slot n{list.first()}; n; n = player_slot{n.next()}) {
        // The cursor follows the search and stays on the node that is found.
        list.cursor() = n.address();
        if (n.slot() == slot)
            return n.address();
    }
    // The number was within the count but no node carries it, so the cursor is cleared before the
    // message.
    list.cursor() = 0;
    en_call(cb, gf::error_box, EN_MSG_SLOT_MISSING, 2);
    return 0;
}

uint32_t slots_each_active(const rt_callbacks* cb, uint32_t list, uint32_t box)
{
    // Slots are looked up by number, so items are added in slot order however the nodes are
    // linked. The return value counts inactive slots too: four slots with two active add two items
    // and return 4.
    const int32_t count = player_slots{list}.count();
    for (int32_t k = 1; k <= count; k++) {
        const player_slot n{en_call(cb, gf::session_find_player, list, uint32_t(k))};
        if (n && n.active() == 1)
            en_call(cb, gf::list_add_item, box, n.name().address(), n.address());
    }
    return uint32_t(count);
}

uint32_t node_list_free(const rt_callbacks* cb, uint32_t slot_list)
{
    const player_slots list{slot_list};
    for (uint32_t n = list.first(); n;) {
        list.cursor() = n;
        // The link must be read before the node is deleted, since its memory is gone afterwards.
        const uint32_t next = player_slot{n}.next();
        en_call(cb, gf::object_delete, n);
        n = next;
    }
    // With its words zeroed the list is empty and can be filled again. The list block itself is
    // not freed, and its address is returned.
    list.cursor() = 0;
    list.word() = 0;
    list.first() = 0;
    return slot_list;
}

uint32_t session_dplay_interface(const rt_callbacks*, uint32_t s) { return game_net_session{s}.dplay3(); }
uint32_t session_flag(const rt_callbacks*, uint32_t s) { return game_net_session{s}.network(); }
uint32_t session_hosting(const rt_callbacks*, uint32_t s) { return game_net_session{s}.hosting(); }
uint32_t session_set_hosting(const rt_callbacks*, uint32_t s)
{
    game_net_session{s}.hosting() = 1;
    return s;
}
uint32_t session_game_type_get(const rt_callbacks*, uint32_t s) { return game_net_session{s}.game_type(); }
uint32_t session_game_type_set(const rt_callbacks* cb, uint32_t s, uint32_t value)
{
    // The value is kept twice: in the worker, from where dplay_host_session publishes it, and in
    // the session for session_game_type_get. The worker's address is returned, not the value.
    const uint32_t w = game_net_session{s}.worker();
    set_58(cb, w, value);
    game_net_session{s}.game_type() = value;
    return w;
}
// The slot list's count, read by the network layer.
uint32_t get_10(const rt_callbacks*, uint32_t record) { return uint32_t(player_slots{record}.count().get()); }
uint32_t set_on_failure(const rt_callbacks*, uint32_t w, uint32_t address)
{
    game_net_worker{w}.on_failure() = address;
    return w;
}
uint32_t set_on_success(const rt_callbacks*, uint32_t w, uint32_t address)
{
    game_net_worker{w}.on_success() = address;
    return w;
}
// This is an address inside the worker, not a copy: writing there changes the name that
// dplay_host_session offers.
uint32_t addr_5c(const rt_callbacks*, uint32_t w) { return game_net_worker{w}.session_name().address(); }
uint32_t addr_dc(const rt_callbacks*, uint32_t w) { return game_net_worker{w}.password().address(); }
uint32_t worker_password_set(const rt_callbacks*, uint32_t w, uint32_t text)
{
    g_move(game_net_worker{w}.password().address(), text, g_strnlen(text, g_room(text)) + 1);
    return w;
}
// Sets the word that worker_type reads and that hosting publishes as the first user word.
uint32_t set_58(const rt_callbacks*, uint32_t w, uint32_t value)
{
    game_net_worker{w}.user1() = value;
    return w;
}
uint32_t worker_type(const rt_callbacks*, uint32_t w) { return game_net_worker{w}.user1(); }
uint32_t worker_arena_get(const rt_callbacks*, uint32_t w) { return game_net_worker{w}.user2(); }
// The long name serves as the player's name and the short one as the callsign; create_local_player
// hands both to DirectPlay at the moment the player is made.
uint32_t player_name_block(const rt_callbacks*, uint32_t players)
{
    return net_player_list{players}.local().long_name().address();
}
uint32_t callsign_block(const rt_callbacks*, uint32_t players)
{
    return net_player_list{players}.local().short_name().address();
}
uint32_t copy_player_name(const rt_callbacks* cb, uint32_t players, uint32_t text)
{
    return en_win(cb, "lstrcpyA", {net_player_list{players}.local().long_name().address(), text});
}
uint32_t copy_callsign(const rt_callbacks* cb, uint32_t players, uint32_t text)
{
    return en_win(cb, "lstrcpyA", {net_player_list{players}.local().short_name().address(), text});
}
