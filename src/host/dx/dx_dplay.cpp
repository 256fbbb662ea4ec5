// DirectPlay for the game over the session engine: DirectPlayCreate and
// DirectPlayEnumerateA with one service provider (TCP/IP), and the
// IDirectPlay and IDirectPlay3A objects that share one state.
#include "host/dx/dx_dplay.h"

#include "host/dx/dx_com.h"
#include "host/net/net_disc.h"
#include "host/net/net_log.h"
#include "host/net/net_session.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/kernel32/win32_handles.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Answers the guest's DirectPlay calls by checking and copying their arguments and passing the
// work to the session engine. Each method receives the call's words as w with their count n; w[0]
// is the guest object, which state_of turns into the state shared by both interfaces.
// DirectPlayCreate makes that state with one IDirectPlay object, QueryInterface adds the
// IDirectPlay3A object on request, and the last object to go closes an open session and frees the
// state. Host pointers never reach the guest: records are laid out in a guest buffer or a pushed
// guest frame, with inner pointers given as guest addresses. The bind step fills both method
// tables and must run before an object is made.
constexpr uint32_t DPERR_BUFFERTOOSMALL = 0x8877001E;
constexpr uint32_t DPERR_INVALIDFLAGS = 0x88770078;
constexpr uint32_t CLASS_E_NOAGGREGATION = 0x80040110;

// DirectPlayEnumerateA hands these bytes to the guest and DirectPlayCreate compares all sixteen,
// so the id a game picks from the enumeration is the one accepted here.
const uint8_t SP_GUID[16] = {0xe0, 0x5e, 0xe9, 0x36, 0x77, 0x85, 0xcf, 0x11,
                             0x96, 0x0c, 0x00, 0x80, 0xc7, 0x53, 0x4e, 0x82};
const char SP_NAME[] = "Internet TCP/IP Connection For DirectPlay";
// Guest addresses of the copies of SP_GUID and SP_NAME; 0 until the first enumeration makes them.
uint32_t sp_guid_addr, sp_name_addr;

// live counts objects, not references, so it is at most 2. dp1 and dp3 are plain pointers that
// hold no reference and go null when their object dies. open is 1 only after Open succeeded, which
// keeps Close and the final release from closing a session this state never opened.
struct dplay_state {
    int32_t live;
    dx_object* dp1;
    dx_object* dp3;
    int32_t open;
};

// The first words of these ids are the ones qi compares, so a change here needs the same change
// there.
dx_iface I_DP1 = {"IDirectPlay", 0, {0x5454E9A0}};
dx_iface I_DP3 = {"IDirectPlay3A", 0, {0x133EFE41, 0x9D460580}};

// True if n bytes from p lie in guest addresses 1 to 0x3FFFFFF. Testing p first keeps the
// subtraction from wrapping, and no sum p + n is formed that could overflow: p = 0x3FFFFFC passes
// with n = 4 and fails with n = 5. Null fails, even with n = 0.
bool valid(uint32_t p, uint32_t n)
{
    return p >= 1 && p <= 0x3FFFFFF && 0x4000000u - p >= n;
}

// Several methods read their words through this before they test n, so it has to cope with an
// index at or beyond n.
uint32_t arg(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

// The state behind w[0], or null, which the methods answer with DPERR_INVALIDOBJECT. The interface
// check has to come before the cast, because an object of another interface keeps a different type
// in priv.
dplay_state* state_of(const uint32_t* w, int n)
{
    if (n < 1)
        return nullptr;
    dx_object* obj = dx_obj_get(w[0], nullptr);
    if (!obj || (obj->iface != &I_DP1 && obj->iface != &I_DP3))
        return nullptr;
    return static_cast<dplay_state*>(obj->priv);
}

// Given to dx_obj_new as the callback for an object's end. Clearing the slot makes a later
// QueryInterface create a fresh object instead of reviving a dead one. With both interfaces alive,
// the first to go takes live from 2 to 1 and the state stays; the second takes it to 0 and frees
// it.
void object_gone(dx_object* obj)
{
    dplay_state* s = static_cast<dplay_state*>(obj->priv);
    if (!s)
        return;
    if (s->dp1 == obj)
        s->dp1 = nullptr;
    if (s->dp3 == obj)
        s->dp3 = nullptr;
    if (--s->live <= 0) {
        if (s->open)
            ns_close();
        free(s);
    }
}

// The description as a guest DPSESSIONDESC2 with its name behind it.
void write_desc(uint32_t at, const nw_desc& d)
{
    // Only the first 8 bytes, size and flags, are written from this array; the other fields follow
    // one by one.
    const uint32_t words[20] = {80, d.flags};
    g_write(at, words, 8);
    g_write(at + 8, d.instance.b, 16);
    g_write(at + 24, d.app.b, 16);
    g_wr32(at + 40, d.max_players);
    g_wr32(at + 44, d.cur_players);
    // The name pointer is the guest address just behind the 80-byte record. It holds only for this
    // value of at, so the bytes can't be built in one place and moved to another.
    g_wr32(at + 48, at + 80);
    // Offset 52 is where open_session looks for the password; zero there means a description never
    // gives one out.
    for (uint32_t o = 52; o < 64; o += 4)
        g_wr32(at + o, 0);
    for (int i = 0; i < 4; i++)
        g_wr32(at + 64 + 4 * uint32_t(i), d.user[i]);
    g_write(at + 80, d.name, strnlen(d.name, NW_NAME - 1) + 1);
}

// Bytes write_desc fills: 80 for the record, the name and its terminator. A name of four letters
// needs 85. The two functions must change together, since callers check their buffers against this
// figure.
uint32_t desc_size(const nw_desc& d)
{
    return 81 + uint32_t(strnlen(d.name, NW_NAME - 1));
}

// Reads a guest string into out, which must hold NW_NAME bytes. A null or out-of-range address
// gives an empty string, so callers needn't test optional names and passwords first.
void guest_text(uint32_t at, char* out)
{
    out[0] = 0;
    if (valid(at, 1))
        g_strget(at, out, NW_NAME);
}

// Hands out the sibling interface on the same shared state, creating it on first request. Each
// success adds a reference that the guest must release.
uint64_t qi(const uint32_t* w, int n)
{
    if (n < 3 || !valid(w[2], 4))
        return DX_E_POINTER;
    dx_object* obj = dx_obj_get(w[0], nullptr);
    if (!obj)
        return DX_E_POINTER;
    dplay_state* s = static_cast<dplay_state*>(obj->priv);
    // Without a readable id the caller gets the same object back, with one more reference.
    if (!valid(w[1], 4)) {
        dx_obj_addref(obj);
        g_wr32(w[2], obj->guest);
        return DX_OK;
    }
    const uint32_t iid = g_rd32(w[1]);
    dx_object* chosen = nullptr;
    // slot refers to the field in the shared state, so a new object is remembered there and the
    // next query only adds a reference. live rises only for a newly made object, matching the
    // single object_gone call it will cause. If creation fails, the slot stays null and the query
    // ends in DX_E_NOINTERFACE.
    auto take = [&](dx_object*& slot, dx_iface* iface) {
        if (slot) {
            dx_obj_addref(slot);
        } else if ((slot = dx_obj_new(iface, s, object_gone)) != nullptr) {
            s->live++;
        }
        return slot;
    };
    // Only the first 32 bits of the id decide. Two ids lead to the one IDirectPlay3A object, and a
    // first word of 0, as in IUnknown, returns the object that was asked.
    if (s && (iid == 0x133EFE41 || iid == 0x9D460580))
        chosen = take(s->dp3, &I_DP3);
    else if (s && iid == 0x5454E9A0)
        chosen = take(s->dp1, &I_DP1);
    else if (iid == 0)
        chosen = dx_obj_addref(obj) > 0 ? obj : nullptr;
    if (!chosen) {
        dx_log_once("%s::QueryInterface: no interface %08x", obj->iface->name, iid);
        g_wr32(w[2], 0);
        return DX_E_NOINTERFACE;
    }
    g_wr32(w[2], chosen->guest);
    return DX_OK;
}

// Objects leave DirectPlayCreate ready for use, so there is nothing left to set up.
uint64_t initialize(const uint32_t*, int)
{
    return uint32_t(DPERR_ALREADYINITIALIZED);
}

// A repeated Close is harmless: once open is 0 the engine isn't called again and the answer is
// still DX_OK.
uint64_t close_session(const uint32_t* w, int n)
{
    dplay_state* s = state_of(w, n);
    if (!s)
        return uint32_t(DPERR_INVALIDOBJECT);
    if (s->open) {
        ns_close();
        s->open = 0;
    }
    return DX_OK;
}

uint64_t enable_new_players(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    ns_enable_new_players(arg(w, n, 1) != 0);
    return DX_OK;
}

// The caller must put the record's size, 40, in its first word beforehand. The answer is the same
// fixed set of figures with or without a session.
uint64_t get_caps(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t caps = arg(w, n, 1);
    if (n < 3 || !valid(caps, 40) || g_rd32(caps) != 40)
        return uint32_t(DPERR_INVALIDPARAM);
    const uint32_t words[10] = {40, 4, 1024, 0, 16, 0, 50, 1, 24, 10000};
    g_write(caps, words, sizeof words);
    return DX_OK;
}

// Meant to be called twice: with a null buffer it stores the size needed and answers
// DPERR_BUFFERTOOSMALL, then with a buffer of that size it fills the description. With a
// four-letter name, an offer of 80 bytes is refused and 85 is stored.
uint64_t get_session_desc(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t data = arg(w, n, 1), size = arg(w, n, 2);
    if (n < 3 || !valid(size, 4))
        return uint32_t(DPERR_INVALIDPARAM);
    nw_desc d;
    if (ns_session_desc(&d) != 0)
        return uint32_t(DPERR_NOCONNECTION);
    const uint32_t need = desc_size(d);
    if (data == 0 || g_rd32(size) < need) {
        g_wr32(size, need);
        return DPERR_BUFFERTOOSMALL;
    }
    // Tested against the full need, not the size the caller claimed, since that is how much
    // write_desc will write.
    if (!valid(data, need))
        return uint32_t(DPERR_INVALIDPARAM);
    write_desc(data, d);
    g_wr32(size, need);
    return DX_OK;
}

// Hosts or joins a session, and passes the engine's result on as the guest's return value.
uint64_t open_session(const uint32_t* w, int n)
{
    dplay_state* s = state_of(w, n);
    if (!s)
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t sd = arg(w, n, 1), flags = arg(w, n, 2);
    if (n < 2 || !valid(sd, 80) || g_rd32(sd) != 80)
        return uint32_t(DPERR_INVALIDPARAM);
    char password[NW_NAME];
    guest_text(g_rd32(sd + 52), password);
    nw_desc d{};
    int32_t r;
    // This bit is tested first, so a call with both bits set hosts. The instance id is not taken
    // from the guest when hosting; it goes to the engine zeroed.
    if (flags & 2) {
        d.flags = g_rd32(sd + 4);
        g_read(sd + 24, d.app.b, 16);
        d.max_players = g_rd32(sd + 40);
        guest_text(g_rd32(sd + 48), d.name);
        for (int i = 0; i < 4; i++)
            d.user[i] = g_rd32(sd + 64 + 4 * uint32_t(i));
        r = ns_host(&d, password);
    } else if (flags & 1) {
        g_read(sd + 8, d.instance.b, 16);
        // The join is bracketed as a blocking call. The two calls must stay paired, so no return
        // may come between them.
        w32_block_begin();
        r = ns_join(&d, password, nullptr);
        w32_block_end();
    } else {
        return DPERR_INVALIDFLAGS;
    }
    // A failed attempt leaves open as it was, so a session opened earlier is still closed later.
    if (r == 0)
        s->open = 1;
    return uint32_t(r);
}

// Calls the guest back once per known session and then once more to say the list is over. The
// guest's timeout isn't used for waiting here; it is only passed to the callback by address.
uint64_t enum_sessions(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t sd = arg(w, n, 1), timeout = arg(w, n, 2), cb = arg(w, n, 3), context = arg(w, n, 4),
                   flags = arg(w, n, 5);
    if (n < 4 || cb == 0)
        return uint32_t(DPERR_INVALIDPARAM);
    nw_guid filter{};
    bool filtered = false;
    // An unreadable description or an application id of all zeros means no filter, so sessions of
    // every application are listed.
    if (valid(sd, 80)) {
        g_read(sd + 24, filter.b, 16);
        for (uint8_t b : filter.b)
            filtered = filtered || b != 0;
    }
    // If this allocation or the engine's start fails, count stays 0 and the guest still gets the
    // closing callback.
    nd_entry* list = static_cast<nd_entry*>(calloc(ND_MAX_ENTRIES, sizeof(nd_entry)));
    int count = 0;
    if (list && ns_start() == 0) {
        uint32_t now = net_now_ms();
        nd_want(now);
        count = nd_list(list, ND_MAX_ENTRIES, filtered ? &filter : nullptr, now);
    }
    // The frame holds the 80-byte record with up to 128 bytes of name, then the timeout word at
    // 208. It is rewritten for each session, so the callback has to copy what it wants to keep.
    // The pop must give the same size.
    const uint32_t frame = rt_frame_push(212);
    g_wr32(frame + 208, timeout);
    bool stopped = false;
    for (int i = 0; i < count && !stopped; i++) {
        const nw_desc& d = list[i].info.desc;
        // Unless the caller sets this bit, sessions that refuse new players or are full, such as 4
        // of 4, are left out.
        if (!(flags & 2) && ((d.flags & DPSESSION_NEWPLAYERSDISABLED) || d.cur_players >= d.max_players))
            continue;
        write_desc(frame, d);
        const uint32_t words[4] = {frame, frame + 208, 0, context};
        stopped = uint32_t(dx_call_cb(cb, words, 4)) == 0;
    }
    // The closing call has a null description and 1 in its third word. It is skipped when the
    // callback already returned 0 to stop, and its own result is not used.
    if (!stopped) {
        const uint32_t words[4] = {0, frame + 208, 1, context};
        dx_call_cb(cb, words, 4);
    }
    rt_frame_pop(212);
    free(list);
    return DX_OK;
}

// --- players and messages ---

constexpr uint32_t DPERR_NOMESSAGES = 0x887700BE;

// Creates a player and stores its id at w[1], which is written only if the engine succeeds.
uint64_t create_player(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t id_at = arg(w, n, 1), name = arg(w, n, 2), data = arg(w, n, 4), size = arg(w, n, 5),
                   flags = arg(w, n, 6);
    // The limit on size must hold before the read below, because copy has exactly NS_MAX_DATA
    // bytes.
    if (n < 3 || !valid(id_at, 4) || size > NS_MAX_DATA || (size > 0 && !valid(data, size)))
        return uint32_t(DPERR_INVALIDPARAM);
    char short_name[NW_NAME] = "", long_name[NW_NAME] = "";
    // The name record is optional; its text pointers sit at offsets 8 and 12, and either may be
    // null for an empty name.
    if (valid(name, 16)) {
        guest_text(g_rd32(name + 8), short_name);
        guest_text(g_rd32(name + 12), long_name);
    }
    uint8_t copy[NS_MAX_DATA];
    g_read(data, copy, size);
    uint32_t id = 0;
    int32_t r = ns_create_player(short_name, long_name, copy, int(size), flags, &id);
    if (r == 0)
        g_wr32(id_at, id);
    return uint32_t(r);
}

uint64_t destroy_player(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    return uint32_t(ns_destroy_player(arg(w, n, 1)));
}

// Lists the players of the current session or, with bit 0x80, of a discovered session named by its
// instance id. The candidates are gathered first and the callbacks made afterwards.
uint64_t enum_players(const uint32_t* w, int n)
{
    // Remembered only for the log, so a game that polls this call adds a line only when the count
    // or the flags change.
    static int last_count = -1;
    static uint32_t last_flags = 0;
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t instance = arg(w, n, 1), cb = arg(w, n, 2), context = arg(w, n, 3), flags = arg(w, n, 4);
    if (n < 3 || cb == 0)
        return uint32_t(DPERR_INVALIDPARAM);
    // The name pointers are borrowed from the static records below, so those must stay in place
    // until the last callback.
    struct candidate {
        uint32_t id;
        uint32_t cb_flags;
        const char* short_name;
        const char* long_name;
    };
    static ns_player_info players[NS_MAX_PLAYERS];
    static nd_entry entry;
    candidate list[NS_MAX_PLAYERS];
    int count = 0;
    if (flags & 0x80) {
        nw_guid g;
        if (!valid(instance, 16))
            return uint32_t(DPERR_INVALIDPARAM);
        g_read(instance, g.b, 16);
        if (nd_find(&g, &entry, net_now_ms()) != 0)
            return uint32_t(DPERR_NOSESSIONS);
        for (int i = 0; i < entry.info.count && i < NS_MAX_PLAYERS; i++) {
            const nw_player_info& p = entry.info.players[i];
            list[count++] = {p.id, 0, p.short_name, p.long_name};
        }
    } else {
        if (!ns_in_session())
            return uint32_t(DPERR_NOSESSIONS);
        const int all = ns_players(players, NS_MAX_PLAYERS);
        const bool local = flags & 8, remote = flags & 16;
        for (int i = 0; i < all; i++) {
            const ns_player_info& p = players[i];
            // No bit keeps everyone, 8 keeps local players, 16 remote ones. Both together (24)
            // keep nobody, since no player is both.
            const bool keep = local && remote ? false : local ? p.local != 0 : remote ? p.local == 0 : true;
            if (keep)
                list[count++] = {p.id, p.local ? 8u : 16u, p.short_name, p.long_name};
        }
    }
    if (count != last_count || flags != last_flags) {
        net_log("EnumPlayers(flags %x): %d players", flags, count);
        last_count = count;
        last_flags = flags;
    }
    // 16 bytes of name record, then 128 for each text. The record's pointers stay the same for all
    // players; only the texts are replaced before each callback.
    const uint32_t frame = rt_frame_push(288);
    const uint32_t dpname[4] = {16, 0, frame + 16, frame + 144};
    g_write(frame, dpname, 16);
    for (int i = 0; i < count; i++) {
        g_strput(frame + 16, list[i].short_name, NW_NAME - 1);
        g_strput(frame + 144, list[i].long_name, NW_NAME - 1);
        const uint32_t words[5] = {list[i].id, 1, frame, list[i].cb_flags, context};
        if (uint32_t(dx_call_cb(cb, words, 5)) == 0)
            break;
    }
    rt_frame_pop(288);
    return DX_OK;
}

// The player whose data or name a call asks for, with the call's size word
// checked: 0 with p filled, else the error the call answers.
uint32_t player_asked(const uint32_t* w, int n, ns_player_info* p)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    if (n < 4 || !valid(arg(w, n, 3), 4))
        return uint32_t(DPERR_INVALIDPARAM);
    // An engine error goes back unchanged, and both callers return it before touching the size
    // word.
    return uint32_t(ns_get_player(arg(w, n, 1), p));
}

uint64_t get_player_data(const uint32_t* w, int n)
{
    const uint32_t data = arg(w, n, 2), size = arg(w, n, 3);
    static ns_player_info p;
    if (const uint32_t r = player_asked(w, n, &p))
        return r;
    // A null buffer gets this answer even when the player has no data, so the size query works the
    // same for every player.
    if (data == 0 || g_rd32(size) < p.data_len) {
        g_wr32(size, p.data_len);
        return DPERR_BUFFERTOOSMALL;
    }
    if (p.data_len > 0 && !valid(data, p.data_len))
        return uint32_t(DPERR_INVALIDPARAM);
    g_write(data, p.data, p.data_len);
    g_wr32(size, p.data_len);
    return DX_OK;
}

// Writes a 16-byte record followed by both names with their terminators. For names of 3 and 5
// letters, need is 16 + 4 + 6 = 26, the short name starts at data + 16 and the long one at data +
// 20.
uint64_t get_player_name(const uint32_t* w, int n)
{
    const uint32_t data = arg(w, n, 2), size = arg(w, n, 3);
    static ns_player_info p;
    if (const uint32_t r = player_asked(w, n, &p))
        return r;
    const uint32_t s = uint32_t(strnlen(p.short_name, NW_NAME - 1)), l = uint32_t(strnlen(p.long_name, NW_NAME - 1));
    const uint32_t need = 16 + s + 1 + l + 1;
    if (data == 0 || g_rd32(size) < need) {
        g_wr32(size, need);
        return DPERR_BUFFERTOOSMALL;
    }
    if (!valid(data, need))
        return uint32_t(DPERR_INVALIDPARAM);
    const uint32_t dpname[4] = {16, 0, data + 16, data + 17 + s};
    g_write(data, dpname, 16);
    g_write(data + 16, p.short_name, s + 1);
    g_write(data + 17 + s, p.long_name, l + 1);
    g_wr32(size, need);
    return DX_OK;
}

uint64_t set_player_data(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    // With fewer than four words both count as 0, so the call sets empty data instead of reading
    // missing arguments.
    const uint32_t data = n < 4 ? 0 : arg(w, n, 2), size = n < 4 ? 0 : arg(w, n, 3), flags = arg(w, n, 4);
    if (size > NS_MAX_DATA || (size > 0 && !valid(data, size)))
        return uint32_t(DPERR_INVALIDPARAM);
    uint8_t copy[NS_MAX_DATA];
    g_read(data, copy, size);
    net_log("SetPlayerData %08x, %u bytes, flags %x", arg(w, n, 1), size, flags);
    return uint32_t(ns_set_player_data(arg(w, n, 1), copy, int(size), flags));
}

// Copies the message out of guest memory and gives it to the engine. The size limit is tested
// before the address, so an oversized message gets DPERR_SENDTOOBIG even if its pointer is bad
// too.
uint64_t send(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t from = arg(w, n, 1), to = arg(w, n, 2), flags = arg(w, n, 3), data = arg(w, n, 4),
                   size = arg(w, n, 5);
    if (n < 6)
        return uint32_t(DPERR_INVALIDPARAM);
    if (size > NS_MAX_MESSAGE)
        return uint32_t(DPERR_SENDTOOBIG);
    if (size == 0 || !valid(data, size))
        return uint32_t(DPERR_INVALIDPARAM);
    static uint8_t copy[NS_MAX_MESSAGE];
    g_read(data, copy, size);
    // Only messages with this bit are logged. A one-byte message has no second byte, so the log
    // shows 0 for it.
    if ((flags & 1) && net_log_on())
        net_log("Send: %08x to %08x, %u bytes, type %02x kind %02x", from, to, size, copy[0],
                size > 1 ? copy[1] : 0u);
    // The engine queues every guaranteed message or breaks the link: never busy.
    return uint32_t(ns_send(from, to, flags, copy, int(size)));
}

// The guest form of an event in out; its size.
uint32_t build_message(const ns_event& e, uint32_t buffer, uint8_t* out)
{
    // Fields go into host memory at out, while every pointer stored is reckoned from buffer, the
    // guest address the bytes will end up at. memcpy avoids any demand on the alignment of out.
    auto put = [&](uint32_t at, uint32_t v) { memcpy(out + at, &v, 4); };
    // Both lengths include the terminator, unlike those in get_player_name.
    const uint32_t s = uint32_t(strnlen(e.short_name, NW_NAME - 1)) + 1;
    const uint32_t l = uint32_t(strnlen(e.long_name, NW_NAME - 1)) + 1;
    const uint32_t len = e.data_len;
    switch (e.kind) {
    case NS_EV_CREATED:
    case NS_EV_DESTROYED: {
        const uint32_t head = e.kind == NS_EV_CREATED ? 48 : 52;
        const uint32_t total = head + len + s + l;
        // The staging buffer has 1280 bytes, so a larger event is only measured. The caller sees
        // the total and must not use out.
        if (total > 1280)
            return total;
        memset(out, 0, head);
        put(0, e.kind == NS_EV_CREATED ? 0x0003 : 0x0005);
        put(4, 1);
        put(8, e.player);
        // The two records differ in layout: a creation has a 48-byte head with its name record at
        // 24, a destruction 52 bytes with it at 28. Data, short name and long name follow the
        // head. A creation with 8 data bytes and names of 3 and 5 letters takes 48 + 8 + 4 + 6 =
        // 66 bytes, with the short name at 56 and the long one at 60.
        const uint32_t name_at = e.kind == NS_EV_CREATED ? 24 : 28;
        if (e.kind == NS_EV_CREATED) {
            put(12, uint32_t(e.players));
            put(16, len ? buffer + head : 0);
            put(20, len);
        } else {
            put(20, len ? buffer + head : 0);
            put(24, len);
        }
        put(name_at, 16);
        put(name_at + 8, buffer + head + len);
        put(name_at + 12, buffer + head + len + s);
        memcpy(out + head, e.data, len);
        memcpy(out + head + len, e.short_name, s - 1);
        out[head + len + s - 1] = 0;
        memcpy(out + head + len + s, e.long_name, l - 1);
        out[head + len + s + l - 1] = 0;
        return total;
    }
    case NS_EV_HOST:
        put(0, 0x0101);
        return 4;
    case NS_EV_DATA:
        put(0, 0x0102);
        put(4, 1);
        put(8, e.player);
        put(12, buffer + 20);
        put(16, len);
        memcpy(out + 20, e.data, len);
        return 20 + len;
    default:
        // A player's message is passed on as its raw bytes, with no head added.
        memcpy(out, e.data, len);
        return len;
    }
}

// Delivers the oldest queued event. It is first looked at without being removed, because it may
// leave the queue only once the guest's buffer is known to hold it.
uint64_t receive(const uint32_t* w, int n)
{
    static ns_event ev;
    static uint8_t staging[1280];
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t from_at = arg(w, n, 1), to_at = arg(w, n, 2), flags = arg(w, n, 3), data = arg(w, n, 4),
                   size_at = arg(w, n, 5);
    if (n < 3 || !valid(from_at, 4) || !valid(to_at, 4) || !valid(size_at, 4))
        return uint32_t(DPERR_INVALIDPARAM);
    // Other flags are logged and otherwise ignored; the addresses at from_at and to_at are filled
    // on return but not used to select messages.
    if (flags & 0xf6)
        dx_log_once("IDirectPlay3A::Receive: flags %x taken as DPRECEIVE_ALL", flags);
    if (ns_recv(&ev, 0) != 0)
        return DPERR_NOMESSAGES;
    const uint32_t total = build_message(ev, data, staging);
    // An event above this limit is taken off the queue undelivered, so it can't hold up the ones
    // behind it.
    if (total > 1024) {
        ns_recv(&ev, 1);
        return DPERR_NOMESSAGES;
    }
    // The event stays queued here, so the guest can retry with the size just stored. An unreadable
    // buffer gets the same answer as a small one.
    if (data == 0 || g_rd32(size_at) < total || !valid(data, total)) {
        g_wr32(size_at, total);
        return DPERR_BUFFERTOOSMALL;
    }
    // This bit asks for a peek, so the next call returns the same event again.
    if (!(flags & 8))
        ns_recv(&ev, 1);
    // The pointers inside were made for this buffer.
    build_message(ev, data, staging);
    g_write(data, staging, total);
    // Indexed by ev.kind, so the order has to follow the NS_EV_ values.
    static const char* const KINDS[] = {"", "", "CREATEPLAYERORGROUP", "DESTROYPLAYERORGROUP", "HOST",
                                        "SETPLAYERORGROUPDATA"};
    if (ev.kind == NS_EV_MESSAGE) {
        if (ev.guaranteed && net_log_on())
            net_log("Receive: from %08x to %08x, %u bytes, type %02x kind %02x", ev.from, ev.to, total,
                    staging[0], total > 1 ? staging[1] : 0u);
    } else if (ev.kind >= NS_EV_CREATED && ev.kind <= NS_EV_DATA) {
        net_log("Receive: system message %s about %08x", KINDS[ev.kind], ev.player);
    }
    // System messages have no sending player and report 0.
    g_wr32(from_at, ev.kind == NS_EV_MESSAGE ? ev.from : 0);
    g_wr32(to_at, ev.to);
    g_wr32(size_at, total);
    return DX_OK;
}

// The count covers the whole queue; the player named in w[1] makes no difference.
uint64_t get_message_count(const uint32_t* w, int n)
{
    if (!state_of(w, n))
        return uint32_t(DPERR_INVALIDOBJECT);
    const uint32_t count = arg(w, n, 2);
    if (n < 3 || !valid(count, 4))
        return uint32_t(DPERR_INVALIDPARAM);
    g_wr32(count, uint32_t(ns_queued()));
    return DX_OK;
}

// Position is the method's place in the interface: entry i lies at byte offset 4 * i. The two
// lists are ordered differently, with CreatePlayer at 20 here and at 24 in IDirectPlay3A, so
// entries must not be sorted or dropped.
const char* const DP1_SLOTS[25] = {
    "QueryInterface", "AddRef", "Release", "AddPlayerToGroup", "Close", "CreatePlayer", "CreateGroup",
    "DeletePlayerFromGroup", "DestroyPlayer", "DestroyGroup", "EnableNewPlayers", "EnumGroupPlayers", "EnumGroups",
    "EnumPlayers", "EnumSessions", "GetCaps", "GetMessageCount", "GetPlayerCaps", "GetPlayerName", "Initialize",
    "Open", "Receive", "SaveSession", "Send", "SetPlayerName"};
const char* const DP3_SLOTS[47] = {
    "QueryInterface", "AddRef", "Release", "AddPlayerToGroup", "Close", "CreateGroup", "CreatePlayer",
    "DeletePlayerFromGroup", "DestroyGroup", "DestroyPlayer", "EnumGroupPlayers", "EnumGroups", "EnumPlayers",
    "EnumSessions", "GetCaps", "GetGroupData", "GetGroupName", "GetMessageCount", "GetPlayerAddress",
    "GetPlayerCaps", "GetPlayerData", "GetPlayerName", "GetSessionDesc", "Initialize", "Open", "Receive", "Send",
    "SetGroupData", "SetGroupName", "SetPlayerData", "SetPlayerName", "SetSessionDesc", "AddGroupToGroup",
    "CreateGroupInGroup", "DeleteGroupFromGroup", "EnumConnections", "EnumGroupsInGroup",
    "GetGroupConnectionSettings", "InitializeConnection", "SecureOpen", "SendChatMessage",
    "SetGroupConnectionSettings", "StartSession", "GetGroupFlags", "GetGroupParent", "GetPlayerAccount",
    "GetPlayerFlags"};

// The method tables keep c_str() pointers into these strings, so they must not change after the
// tables are built.
std::string names1[25], names3[47];

// A handler isn't told which slot was called, so each slot gets its own instance, with interface
// and index fixed at compile time to find its name for the log.
template <int T, int I>
uint64_t stub(const uint32_t*, int)
{
    dx_log_once("%s: not supported (DPERR_UNSUPPORTED)", (T == 1 ? names1 : names3)[I].c_str());
    return DX_E_NOTIMPL;
}

// Finds a slot's handler by name, or null when the slot should get a stub.
rt_host_fn implemented(const char* name, bool dp1)
{
    const struct {
        const char* name;
        rt_host_fn fn;
    } rows[] = {
        {"QueryInterface", qi},         {"AddRef", dx_unk_addref},         {"Release", dx_unk_release},
        {"Close", close_session},       {"Initialize", initialize},        {"EnumSessions", enum_sessions},
        {"GetCaps", get_caps},          {"GetSessionDesc", get_session_desc}, {"Open", open_session},
        {"EnableNewPlayers", enable_new_players}, {"CreatePlayer", create_player},
        {"DestroyPlayer", destroy_player},     {"EnumPlayers", enum_players},
        {"GetPlayerData", get_player_data},    {"GetPlayerName", get_player_name},
        {"SetPlayerData", set_player_data},    {"Send", send},
        {"Receive", receive},                  {"GetMessageCount", get_message_count},
    };
    for (const auto& r : rows)
        if (strcmp(r.name, name) == 0) {
            // IDirectPlay offers only the identity, Close, EnableNewPlayers and Initialize.
            const bool in_dp1 = strcmp(name, "QueryInterface") == 0 || strcmp(name, "AddRef") == 0 ||
                                strcmp(name, "Release") == 0 || strcmp(name, "Close") == 0 ||
                                strcmp(name, "Initialize") == 0 || strcmp(name, "EnableNewPlayers") == 0;
            // Slots such as Open and Send exist in IDirectPlay too, but there they get stubs even
            // though a handler of that name is in the table.
            if (dp1 && !in_dp1)
                return nullptr;
            if (!dp1 && strcmp(name, "EnableNewPlayers") == 0)
                return nullptr;
            return r.fn;
        }
    return nullptr;
}

// I... runs over the slot numbers, so its length must equal that of slots, names and rows. The
// pack is needed because a stub's index must be a constant, which a loop variable isn't.
template <int T, size_t... I>
void build_rows(dx_method* rows, const char* const* slots, std::string* names, const char* iface,
                std::index_sequence<I...>)
{
    const rt_host_fn stubs[] = {stub<T, int(I)>...};
    for (size_t i = 0; i < sizeof...(I); i++) {
        names[i] = std::string(iface) + "::" + slots[i];
        rt_host_fn fn = implemented(slots[i], T == 1);
        rows[i] = dx_method{int32_t(4 * i), fn ? fn : stubs[i], names[i].c_str()};
    }
}

dx_method M_DP1[25], M_DP3[47];

} // namespace

// Makes the shared state and its first object, whose reference belongs to the guest.
uint64_t dp_direct_play_create(const uint32_t* w, int n)
{
    if (n < 2 || !valid(w[1], 4))
        return uint32_t(DPERR_INVALIDPARAM);
    // Cleared before the remaining checks, so a refused call leaves null rather than an old value.
    g_wr32(w[1], 0);
    if (arg(w, n, 2) != 0)
        return CLASS_E_NOAGGREGATION;
    uint8_t guid[16] = {};
    // The comma expression reads the id only after its address proved valid, then compares it. A
    // null id is refused like a foreign one.
    if (!valid(w[0], 16) || (g_read(w[0], guid, 16), memcmp(guid, SP_GUID, 16) != 0) || !ns_available()) {
        dx_log_once("DirectPlayCreate: not our service provider");
        return uint32_t(DPERR_UNAVAILABLE);
    }
    dplay_state* s = static_cast<dplay_state*>(calloc(1, sizeof(dplay_state)));
    dx_object* obj = s ? dx_obj_new(&I_DP1, s, object_gone) : nullptr;
    if (!obj) {
        // No object exists yet, so object_gone won't run and the state has to be freed here; s may
        // be null, which free accepts.
        free(s);
        return uint32_t(DPERR_GENERIC);
    }
    s->live = 1;
    s->dp1 = obj;
    g_wr32(w[1], obj->guest);
    return DX_OK;
}

// Reports the single service provider through one callback, whose result is ignored because
// nothing would follow. Without sockets the call succeeds with no callback, which tells the game
// the list is empty.
uint64_t dp_direct_play_enumerate(const uint32_t* w, int n)
{
    const uint32_t cb = arg(w, n, 0);
    if (n < 1 || cb == 0)
        return uint32_t(DPERR_INVALIDPARAM);
    if (!ns_available()) {
        dx_log_once("DirectPlayEnumerateA: no sockets on this platform: no service providers");
        return DX_OK;
    }
    uint8_t held[16] = {};
    if (sp_guid_addr)
        g_read(sp_guid_addr, held, 16);
    // Made once; made again only when a new guest block took the old copies.
    if (!sp_guid_addr || memcmp(held, SP_GUID, 16) != 0) {
        sp_guid_addr = rt_fake_alloc(16);
        g_write(sp_guid_addr, SP_GUID, 16);
        sp_name_addr = rt_fake_alloc(sizeof SP_NAME);
        g_write(sp_name_addr, SP_NAME, sizeof SP_NAME);
    }
    net_log("DirectPlayEnumerateA: \"%s\"", SP_NAME);
    // The last word is the caller's own context, passed through unchanged.
    const uint32_t words[5] = {sp_guid_addr, sp_name_addr, 5, 0, arg(w, n, 1)};
    dx_call_cb(cb, words, 5);
    return DX_OK;
}

// Without reserved guest memory nothing is built or bound. Otherwise the rows come first, since
// dx_iface_build takes them as input, and the imports last. Both imports are bound by ordinal.
RT_BIND_TABLE(host_net_dplay)
{
    if (!rt_mem_reserved())
        return;
    build_rows<1>(M_DP1, DP1_SLOTS, names1, "IDirectPlay", std::make_index_sequence<25>{});
    build_rows<3>(M_DP3, DP3_SLOTS, names3, "IDirectPlay3A", std::make_index_sequence<47>{});
    dx_iface_build(&I_DP1, M_DP1, 25, 25, 0);
    dx_iface_build(&I_DP3, M_DP3, 47, 47, 0);
    rt_bind_import("DPLAYX.dll!#2", dp_direct_play_enumerate);
    rt_bind_import("DPLAYX.dll!#1", dp_direct_play_create);
}
