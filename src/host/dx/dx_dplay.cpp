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

constexpr uint32_t DPERR_BUFFERTOOSMALL = 0x8877001E;
constexpr uint32_t DPERR_INVALIDFLAGS = 0x88770078;
constexpr uint32_t CLASS_E_NOAGGREGATION = 0x80040110;

const uint8_t SP_GUID[16] = {0xe0, 0x5e, 0xe9, 0x36, 0x77, 0x85, 0xcf, 0x11,
                             0x96, 0x0c, 0x00, 0x80, 0xc7, 0x53, 0x4e, 0x82};
const char SP_NAME[] = "Internet TCP/IP Connection For DirectPlay";
uint32_t sp_guid_addr, sp_name_addr;

struct dplay_state {
    int32_t live;
    dx_object* dp1;
    dx_object* dp3;
    int32_t open;
};

dx_iface I_DP1 = {"IDirectPlay", 0, {0x5454E9A0}};
dx_iface I_DP3 = {"IDirectPlay3A", 0, {0x133EFE41, 0x9D460580}};

bool valid(uint32_t p, uint32_t n)
{
    return p >= 1 && p <= 0x3FFFFFF && 0x4000000u - p >= n;
}

uint32_t arg(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

dplay_state* state_of(const uint32_t* w, int n)
{
    if (n < 1)
        return nullptr;
    dx_object* obj = dx_obj_get(w[0], nullptr);
    if (!obj || (obj->iface != &I_DP1 && obj->iface != &I_DP3))
        return nullptr;
    return static_cast<dplay_state*>(obj->priv);
}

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
    const uint32_t words[20] = {80, d.flags};
    g_write(at, words, 8);
    g_write(at + 8, d.instance.b, 16);
    g_write(at + 24, d.app.b, 16);
    g_wr32(at + 40, d.max_players);
    g_wr32(at + 44, d.cur_players);
    g_wr32(at + 48, at + 80);
    for (uint32_t o = 52; o < 64; o += 4)
        g_wr32(at + o, 0);
    for (int i = 0; i < 4; i++)
        g_wr32(at + 64 + 4 * uint32_t(i), d.user[i]);
    g_write(at + 80, d.name, strnlen(d.name, NW_NAME - 1) + 1);
}

uint32_t desc_size(const nw_desc& d)
{
    return 81 + uint32_t(strnlen(d.name, NW_NAME - 1));
}

void guest_text(uint32_t at, char* out)
{
    out[0] = 0;
    if (valid(at, 1))
        g_strget(at, out, NW_NAME);
}

uint64_t qi(const uint32_t* w, int n)
{
    if (n < 3 || !valid(w[2], 4))
        return DX_E_POINTER;
    dx_object* obj = dx_obj_get(w[0], nullptr);
    if (!obj)
        return DX_E_POINTER;
    dplay_state* s = static_cast<dplay_state*>(obj->priv);
    if (!valid(w[1], 4)) {
        dx_obj_addref(obj);
        g_wr32(w[2], obj->guest);
        return DX_OK;
    }
    const uint32_t iid = g_rd32(w[1]);
    dx_object* chosen = nullptr;
    auto take = [&](dx_object*& slot, dx_iface* iface) {
        if (slot) {
            dx_obj_addref(slot);
        } else if ((slot = dx_obj_new(iface, s, object_gone)) != nullptr) {
            s->live++;
        }
        return slot;
    };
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

uint64_t initialize(const uint32_t*, int)
{
    return uint32_t(DPERR_ALREADYINITIALIZED);
}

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
    if (!valid(data, need))
        return uint32_t(DPERR_INVALIDPARAM);
    write_desc(data, d);
    g_wr32(size, need);
    return DX_OK;
}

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
        w32_block_begin();
        r = ns_join(&d, password, nullptr);
        w32_block_end();
    } else {
        return DPERR_INVALIDFLAGS;
    }
    if (r == 0)
        s->open = 1;
    return uint32_t(r);
}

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
    if (valid(sd, 80)) {
        g_read(sd + 24, filter.b, 16);
        for (uint8_t b : filter.b)
            filtered = filtered || b != 0;
    }
    nd_entry* list = static_cast<nd_entry*>(calloc(ND_MAX_ENTRIES, sizeof(nd_entry)));
    int count = 0;
    if (list && ns_start() == 0) {
        uint32_t now = net_now_ms();
        nd_want(now);
        count = nd_list(list, ND_MAX_ENTRIES, filtered ? &filter : nullptr, now);
    }
    const uint32_t frame = rt_frame_push(212);
    g_wr32(frame + 208, timeout);
    bool stopped = false;
    for (int i = 0; i < count && !stopped; i++) {
        const nw_desc& d = list[i].info.desc;
        if (!(flags & 2) && ((d.flags & DPSESSION_NEWPLAYERSDISABLED) || d.cur_players >= d.max_players))
            continue;
        write_desc(frame, d);
        const uint32_t words[4] = {frame, frame + 208, 0, context};
        stopped = uint32_t(dx_call_cb(cb, words, 4)) == 0;
    }
    if (!stopped) {
        const uint32_t words[4] = {0, frame + 208, 1, context};
        dx_call_cb(cb, words, 4);
    }
    rt_frame_pop(212);
    free(list);
    return DX_OK;
}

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

std::string names1[25], names3[47];

template <int T, int I>
uint64_t stub(const uint32_t*, int)
{
    dx_log_once("%s: not supported (DPERR_UNSUPPORTED)", (T == 1 ? names1 : names3)[I].c_str());
    return DX_E_NOTIMPL;
}

rt_host_fn implemented(const char* name, bool dp1)
{
    const struct {
        const char* name;
        rt_host_fn fn;
    } rows[] = {
        {"QueryInterface", qi},         {"AddRef", dx_unk_addref},         {"Release", dx_unk_release},
        {"Close", close_session},       {"Initialize", initialize},        {"EnumSessions", enum_sessions},
        {"GetCaps", get_caps},          {"GetSessionDesc", get_session_desc}, {"Open", open_session},
        {"EnableNewPlayers", enable_new_players},
    };
    for (const auto& r : rows)
        if (strcmp(r.name, name) == 0) {
            // IDirectPlay offers only the identity, Close, EnableNewPlayers and Initialize.
            const bool in_dp1 = strcmp(name, "QueryInterface") == 0 || strcmp(name, "AddRef") == 0 ||
                                strcmp(name, "Release") == 0 || strcmp(name, "Close") == 0 ||
                                strcmp(name, "Initialize") == 0 || strcmp(name, "EnableNewPlayers") == 0;
            if (dp1 && !in_dp1)
                return nullptr;
            if (!dp1 && strcmp(name, "EnableNewPlayers") == 0)
                return nullptr;
            return r.fn;
        }
    return nullptr;
}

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

uint64_t dp_direct_play_create(const uint32_t* w, int n)
{
    if (n < 2 || !valid(w[1], 4))
        return uint32_t(DPERR_INVALIDPARAM);
    g_wr32(w[1], 0);
    if (arg(w, n, 2) != 0)
        return CLASS_E_NOAGGREGATION;
    uint8_t guid[16] = {};
    if (!valid(w[0], 16) || (g_read(w[0], guid, 16), memcmp(guid, SP_GUID, 16) != 0) || !ns_available()) {
        dx_log_once("DirectPlayCreate: not our service provider");
        return uint32_t(DPERR_UNAVAILABLE);
    }
    dplay_state* s = static_cast<dplay_state*>(calloc(1, sizeof(dplay_state)));
    dx_object* obj = s ? dx_obj_new(&I_DP1, s, object_gone) : nullptr;
    if (!obj) {
        free(s);
        return uint32_t(DPERR_GENERIC);
    }
    s->live = 1;
    s->dp1 = obj;
    g_wr32(w[1], obj->guest);
    return DX_OK;
}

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
    const uint32_t words[5] = {sp_guid_addr, sp_name_addr, 5, 0, arg(w, n, 1)};
    dx_call_cb(cb, words, 5);
    return DX_OK;
}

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
