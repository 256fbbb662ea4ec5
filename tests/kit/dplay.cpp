#include "kit/dplay.h"

#include "game/engine/keyed_tables.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/render/primitives.h"
#include "host/dx/dx_com.h"
#include "host/dx/dx_dplay.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/win32/kernel32/win32_handles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace kit {

namespace {

constexpr uint32_t CREATE_SLOT = 0xc907d8, ENUMERATE_SLOT = 0xc907d4;
constexpr uint32_t LIST_FREE_ALL = 0x497a28, NAMED_SET_STR5C = 0x4ac01c, NAMED_SET_1DC = 0x4ac0a4,
                   OPERATOR_DELETE = 0x4aa39c, OPERATOR_NEW = 0x4a8f48;
constexpr uint32_t TCPIP_PROVIDER = 0x36e95ee0, IID_DIRECTPLAY3A = 0x133efe41;
const uint8_t DPSPGUID_TCPIP[16] = {0xe0, 0x5e, 0xe9, 0x36, 0x77, 0x85, 0xcf, 0x11,
                                    0x96, 0x0c, 0x00, 0x80, 0xc7, 0x53, 0x4e, 0x82};
constexpr uint32_t MAX_DATA = 512, DESC_SIZE = 80, DPERR_INVALIDPARAMS = 0x80070057, DPERR_BUSY = 0x8877010e,
                   DPERR_NOMESSAGES = 0x887700be, DPERR_BUFFERTOOSMALL = 0x8877001e;

dplay_standin* on;

std::string hex(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", v);
    return s;
}

uint32_t arg(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

std::vector<uint8_t> bytes_at(uint32_t a, size_t n)
{
    std::vector<uint8_t> b(n);
    // The result is shortened to the count g_read returns, so it can hold fewer than n bytes.
    b.resize(g_read(a, b.data(), n));
    return b;
}

void note(const std::string& line)
{
    on->calls.push_back(line);
}

const dplay_session* session_of(uint32_t guid)
{
    if (!guid)
        return nullptr;
    // A session is known by the first 32 bits of its GUID alone. enum_sessions writes just those
    // and leaves the rest 0, so two sessions of a test need different instance values.
    for (const dplay_session& s : on->sessions)
        if (s.instance == g_rd32(guid))
            return &s;
    return nullptr;
}

void remember_desc(uint32_t desc)
{
    // The descriptor, name and password are copied during the call, so a test can look at them
    // after the caller has reused its memory.
    on->desc = bytes_at(desc, DESC_SIZE);
    on->desc_name = g_str(g_rd32(desc + 48), 4096);
    on->desc_password = g_str(g_rd32(desc + 52), 4096);
}

dx_iface dplay3_iface = {"stand-in IDirectPlay3A", 0, {DPLAY_IID3A}};
dx_iface dplay_iface = {"stand-in IDirectPlay", 0, {0x5454e9a0}};

uint64_t release(const uint32_t* w, int n)
{
    // The kind of object is looked up before the release, since the last release ends the object
    // and the lookup would no longer find it.
    note(dx_obj_get(arg(w, n, 0), &dplay3_iface) ? "Release(3A)" : "Release(dp)");
    return dx_unk_release(w, n);
}

uint64_t close_session(const uint32_t*, int)
{
    note("Close");
    return 0;
}

uint64_t create_player(const uint32_t* w, int n)
{
    // Word 0 of a method call is the object itself, so the method's own arguments start at 1.
    const uint32_t id_at = arg(w, n, 1), name = arg(w, n, 2), data = arg(w, n, 4), size = arg(w, n, 5);
    // A scripted failure is noted with id 0 and uses up no id, so the next player that succeeds
    // gets the number this one would have had.
    const uint32_t id = on->create_player_result ? 0 : on->next_player_id++;
    note("CreatePlayer(" + hex(id) + "," + std::to_string(size) + ")");
    if (size > MAX_DATA)
        return DPERR_INVALIDPARAMS;
    // DPNAME has the short name at +8 and the long name at +12. Names and data are recorded even
    // when the scripted result is a failure; the id is written to the guest only on success.
    on->player_short = name ? g_str(g_rd32(name + 8), 4096) : "";
    on->player_long = name ? g_str(g_rd32(name + 12), 4096) : "";
    on->player_data = bytes_at(data, size);
    if (on->create_player_result)
        return on->create_player_result;
    g_wr32(id_at, id);
    return 0;
}

uint64_t destroy_player(const uint32_t* w, int n)
{
    note("DestroyPlayer(" + hex(arg(w, n, 1)) + ")");
    return 0;
}

// The players of the session asked for, each with a DPNAME in the calling
// thread's frame, while the callback goes on.
uint64_t enum_players(const uint32_t* w, int n)
{
    // A null GUID asks for the players of the session that is open, a known one for that
    // session's, and an unknown one gives no players. The list is a copy, so a callback may lead
    // to changes of the original while the loop runs.
    const dplay_session* s = session_of(arg(w, n, 1));
    const std::vector<dplay_player> players =
        s ? s->players : arg(w, n, 1) == 0 ? on->session_players : std::vector<dplay_player>{};
    // The frame holds the 16-byte DPNAME, the short name at +16 and the long name at +520. With
    // 500 bytes at most for each name they end at 516 and 1020, inside the 1024.
    const uint32_t frame = rt_frame_push(1024);
    for (const dplay_player& p : players) {
        const uint32_t dpname = frame, short_name = frame + 16, long_name = frame + 520;
        g_strput(short_name, p.short_name.c_str(), 500);
        g_strput(long_name, p.long_name.c_str(), 500);
        g_wr32(dpname, 16);
        g_wr32(dpname + 8, short_name);
        g_wr32(dpname + 12, long_name);
        // The callback gets the id, player type 0, the name, flags 0 and the caller's context; a
        // result of 0 ends the enumeration.
        const uint32_t words[5] = {p.id, 0, dpname, 0, arg(w, n, 3)};
        if (rt_call(arg(w, n, 2), words, 5) == 0)
            break;
    }
    rt_frame_pop(1024);
    return 0;
}

// Each known session as DirectPlay reports one, then the time-out call.
uint64_t enum_sessions(const uint32_t* w, int n)
{
    const uint32_t callback = arg(w, n, 3), context = arg(w, n, 4);
    remember_desc(arg(w, n, 1));
    on->enum_timeout = arg(w, n, 2);
    on->enum_flags = arg(w, n, 5);
    on->enumerations++;
    note("EnumSessions");
    // Keeps the call open until the test clears hold_enum, looking every millisecond. After 10
    // seconds it goes on regardless, so a flag that is never cleared delays a test but does not
    // hang it.
    if (on->hold_enum) {
        w32_block_begin();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (on->hold_enum && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        w32_block_end();
    }
    // A scripted result comes back with no callback at all, not even the time-out call.
    if (on->enum_sessions_result)
        return on->enum_sessions_result;
    const std::vector<dplay_session> sessions = on->sessions;
    const uint32_t frame = rt_frame_push(1024);
    // The 80-byte descriptor is followed by the time-out word at +80; the name starts at +128 and
    // has the remaining 896 bytes.
    const uint32_t desc = frame, timeout = frame + DESC_SIZE, name = frame + 128;
    for (const dplay_session& s : sessions) {
        g_fill(desc, 0, DESC_SIZE);
        g_wr32(desc, DESC_SIZE);
        g_wr32(desc + 8, s.instance);
        g_wr32(desc + 40, s.max_players);
        g_wr32(desc + 44, s.current_players);
        g_strput(name, s.name.c_str(), 1024 - 128);
        g_wr32(desc + 48, name);
        for (int i = 0; i < 4; i++)
            g_wr32(desc + 64 + 4 * uint32_t(i), s.user[i]);
        // Written anew for each session, because the callback gets the address of this word and
        // may change it.
        g_wr32(timeout, on->enum_timeout);
        const uint32_t words[4] = {desc, timeout, 0, context};
        if (rt_call(callback, words, 4) == 0)
            break;
    }
    // No descriptor and flag 1, which is DPESC_TIMEDOUT, tell the callback that the time is up.
    // The call is made even when the callback stopped the loop, and its result is ignored, so the
    // enumeration does not start over.
    const uint32_t last[4] = {0, timeout, 1, context};
    rt_call(callback, last, 4);
    rt_frame_pop(1024);
    return 0;
}

uint64_t get_caps(const uint32_t*, int)
{
    note("GetCaps");
    return 0;
}

uint64_t open_session(const uint32_t* w, int n)
{
    remember_desc(arg(w, n, 1));
    note("Open(" + hex(arg(w, n, 2)) + ")");
    // The hook runs with the descriptor already recorded and before open_result is read, so it can
    // look at the one and still change the other.
    if (on->during_open)
        on->during_open();
    return on->open_result;
}

uint64_t enable_new_players(const uint32_t* w, int n)
{
    note("EnableNewPlayers(" + hex(arg(w, n, 1)) + ")");
    return on->enable_result;
}

// The oldest message of the inbox, as DirectPlay's Receive hands one out.
uint64_t receive(const uint32_t* w, int n)
{
    const uint32_t from = arg(w, n, 1), to = arg(w, n, 2), data = arg(w, n, 4), size = arg(w, n, 5);
    if (on->inbox.empty())
        return DPERR_NOMESSAGES;
    const dplay_message m = on->inbox.front();
    // The size word is both input and output. When it is too small it gets the needed size and the
    // message stays in the inbox: a 20-byte message offered 16 bytes sets it to 20, and a second
    // call with 20 receives the message.
    if (g_rd32(size) < m.bytes.size()) {
        g_wr32(size, uint32_t(m.bytes.size()));
        return DPERR_BUFFERTOOSMALL;
    }
    on->inbox.erase(on->inbox.begin());
    g_wr32(from, m.from);
    g_wr32(to, m.to);
    g_write(data, m.bytes.data(), m.bytes.size());
    g_wr32(size, uint32_t(m.bytes.size()));
    return 0;
}

uint64_t send(const uint32_t* w, int n)
{
    // Recorded before the busy check, so refused sends are in the list too: with busy_sends at 2,
    // a message sent again until it is accepted appears three times.
    on->sent.push_back({arg(w, n, 1), arg(w, n, 2), arg(w, n, 3), bytes_at(arg(w, n, 4), arg(w, n, 5))});
    if (on->busy_sends > 0) {
        on->busy_sends--;
        return DPERR_BUSY;
    }
    return 0;
}

uint64_t set_player_data(const uint32_t* w, int n)
{
    // Uses the record of a sent message: the player's id stands in the sender's place, the
    // receiver is 0, and then come the flags and the data.
    on->data_set.push_back({arg(w, n, 1), 0, arg(w, n, 4), bytes_at(arg(w, n, 2), arg(w, n, 3))});
    return 0;
}

// The first number is the method's byte offset in the guest's method table, 4 for each method:
// CreatePlayer at 0x18 is the seventh.
const dx_method DPLAY3_METHODS[] = {
    {0x00, dx_unk_qi, "stand-in IDirectPlay3A::QueryInterface"},
    {0x04, dx_unk_addref, "stand-in IDirectPlay3A::AddRef"},
    {0x08, release, "stand-in IDirectPlay3A::Release"},
    {0x10, close_session, "stand-in IDirectPlay3A::Close"},
    {0x18, create_player, "stand-in IDirectPlay3A::CreatePlayer"},
    {0x24, destroy_player, "stand-in IDirectPlay3A::DestroyPlayer"},
    {0x30, enum_players, "stand-in IDirectPlay3A::EnumPlayers"},
    {0x34, enum_sessions, "stand-in IDirectPlay3A::EnumSessions"},
    {0x38, get_caps, "stand-in IDirectPlay3A::GetCaps"},
    {0x60, open_session, "stand-in IDirectPlay3A::Open"},
    {0x64, receive, "stand-in IDirectPlay3A::Receive"},
    {0x68, send, "stand-in IDirectPlay3A::Send"},
    {0x74, set_player_data, "stand-in IDirectPlay3A::SetPlayerData"},
};
uint64_t query_interface(const uint32_t* w, int n)
{
    const uint32_t iid = arg(w, n, 1), out = arg(w, n, 2);
    note("QueryInterface");
    // Only the first 32 bits of the identifier are compared, with the value dplay_image puts at
    // DPLAY_IID_AT. Any other interface gets a null pointer and DX_E_NOINTERFACE; each success
    // makes a new object.
    if (!iid || g_rd32(iid) != DPLAY_IID3A) {
        g_wr32(out, 0);
        return DX_E_NOINTERFACE;
    }
    g_wr32(out, on->make_dplay3());
    return 0;
}

const dx_method DPLAY_METHODS[] = {
    {0x00, query_interface, "stand-in IDirectPlay::QueryInterface"},
    {0x04, dx_unk_addref, "stand-in IDirectPlay::AddRef"},
    {0x08, release, "stand-in IDirectPlay::Release"},
    {0x28, enable_new_players, "stand-in IDirectPlay::EnableNewPlayers"},
};
uint64_t directplay_create(const uint32_t* w, int n)
{
    const uint32_t out = arg(w, n, 1);
    note("DirectPlayCreate(" + hex(arg(w, n, 0) ? g_rd32(arg(w, n, 0)) : 0) + ")");
    // Cleared first, so a scripted failure leaves the caller a null pointer.
    g_wr32(out, 0);
    if (on->create_result)
        return on->create_result;
    on->dplay = dx_obj_new(&dplay_iface, nullptr, nullptr)->guest;
    g_wr32(out, on->dplay);
    return 0;
}

// The session code frees its lists with the 3D pipeline's list helper; the
// real one runs here, freeing through the game's operator delete.
uint64_t list_free_all(const uint32_t* w, int n)
{
    return en_list_free_all(arg(w, n, 0), [](void*, uint32_t node) { rt_call(OPERATOR_DELETE, &node, 1); }, nullptr);
}

// The record setters the session code calls, as the 3D pipeline has them.
uint64_t worker_session_name_set(const uint32_t* w, int n)
{
    en_named_set_str(arg(w, n, 0), arg(w, n, 1));
    return arg(w, n, 0);
}

uint64_t worker_arena_set(const uint32_t* w, int n)
{
    en_named_set32(arg(w, n, 0), arg(w, n, 1));
    return arg(w, n, 0);
}

} // namespace

void dplay_standin::install()
{
    on = this;
    // The interface records are static and outlive the guest memory of a test, so a table address
    // from an earlier image is dropped before the tables are built again.
    dplay3_iface.table = 0;
    dplay_iface.table = 0;
    dx_iface_build(&dplay3_iface, DPLAY3_METHODS, int(std::size(DPLAY3_METHODS)), 48, 0);
    dx_iface_build(&dplay_iface, DPLAY_METHODS, int(std::size(DPLAY_METHODS)), 32, 0);
    rt_bind(CREATE_SLOT, directplay_create, "stand-in DirectPlayCreate");
    install_list_doubles();
}

// None of these three functions uses `on`, so dplay_process can bind them for the program's own
// DirectPlay as well, without install().
void dplay_standin::install_list_doubles()
{
    rt_bind_weak(LIST_FREE_ALL, list_free_all, "test list_free_all");
    rt_bind_weak(NAMED_SET_STR5C, worker_session_name_set, "test named_set_str5c");
    rt_bind_weak(NAMED_SET_1DC, worker_arena_set, "test named_set_1dc");
}

uint32_t dplay_standin::make_dplay()
{
    dplay = dx_obj_new(&dplay_iface, nullptr, nullptr)->guest;
    return dplay;
}

uint32_t dplay_standin::make_dplay3()
{
    dplay3 = dx_obj_new(&dplay3_iface, nullptr, nullptr)->guest;
    return dplay3;
}

bool dplay_standin::alive(uint32_t object)
{
    // With no interface named, an object of either kind counts, so this works for the results of
    // make_dplay and make_dplay3 alike.
    return dx_obj_get(object, nullptr) != nullptr;
}

std::vector<std::string> dplay_standin::calls_starting(const std::string& prefix) const
{
    std::vector<std::string> out;
    for (const std::string& l : calls)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

pe_builder dplay_image()
{
    pe_builder pe = pf_test::platform_image();
    // Two imports by ordinal, 2 and then 1, in neighbouring slots: the second falls 4 bytes
    // further on, at CREATE_SLOT, where DirectPlayCreate is bound.
    pe.imports("DPLAYX.dll", ENUMERATE_SLOT, {{"", 2}, {"", 1}});
    pe.imports("KERNEL32.dll", 0xc91100,
               {{"WaitForSingleObject"}, {"ReleaseMutex"}, {"TerminateThread"}, {"CreateMutexA"}});
    pe.imports("USER32.dll", 0xc91140, {{"PostThreadMessageA"}, {"SendMessageA"}});
    pe.imports("WINMM.dll", 0xc91180, {{"timeGetTime"}});
    pe.imports("KERNEL32.dll", 0xc911c0, {{"lstrcmpA"}});
    pe.imports("USER32.dll", 0xc911e0, {{"InvalidateRect"}});
    pe.imports("USER32.dll", 0xc91200, {{"IsIconic"}, {"ShowWindow"}, {"LoadBitmapA"}});
    pe.imports("COMCTL32.dll", 0xc91220, {{"ImageList_Create"}, {"ImageList_Add"}, {"ImageList_Destroy"}});
    pe.poke32(DPLAY_IID_AT, DPLAY_IID3A);
    pe.poke32(DPLAY_APP_GUID_AT, DPLAY_APP_GUID);
    return pe;
}

void dplay_process::SetUp()
{
    // Comes before everything else: alloc() and win() call into the loaded image, and a failed
    // start ends SetUp here.
    ASSERT_NO_FATAL_FAILURE(start(dplay_image()));
    if (emulated) {
        // The engine calls the image's second slot of DirectPlayCreate, and
        // the program's DirectPlay knows the real identifiers.
        rt_bind(CREATE_SLOT, dp_direct_play_create, "DirectPlayCreate");
        g_wr32(DPLAY_IID_AT, IID_DIRECTPLAY3A);
        dplay_put_app_guid(DPLAY_APP_GUID_AT);
        dplay_standin::install_list_doubles();
    } else {
        dp.install();
    }
    worker = alloc(game_net_worker::size);
    const game_net_worker w{worker};
    w.application_guid() = DPLAY_APP_GUID_AT;
    // The references stand for words in the worker record, so each assignment stores a new mutex
    // handle in guest memory.
    for (const guest::ref<uint32_t>& mutex : {w.list_mutex(), w.command_mutex(), w.third_mutex()})
        mutex = win("CreateMutexA", {0, 0, 0});
    // Slot 0 is the record's own node of the local player.
    players = alloc(net_player_list::size);
    const net_player_list list{players};
    list.nodes()[0] = list.local().address();
    // The other slots get zeroed nodes of their own, so no slot of the list is null.
    for (uint32_t i = 1; i < NPL_SLOT_COUNT; i++)
        list.nodes()[i] = alloc(player_node::size);
    session = alloc(64);
    const game_net_session s{session};
    s.application_guid() = DPLAY_APP_GUID_AT;
    s.provider_count() = 1;
    s.worker() = worker;
    s.players() = players;
    provider = scratch.word(emulated ? scratch.bytes(DPSPGUID_TCPIP, 16) : scratch.word(TCPIP_PROVIDER));
}

uint32_t dplay_process::alloc(uint32_t n)
{
    // Memory comes from the game's own operator new, so the game's operator delete can free it, as
    // the list helper above does. It is zeroed, which leaves the fields SetUp does not set at 0.
    const uint32_t a = pf_test::call(OPERATOR_NEW, {n});
    EXPECT_NE(a, 0u);
    g_fill(a, 0, n);
    return a;
}

uint32_t dplay_process::win(const char* name, std::initializer_list<uint32_t> words)
{
    const uint32_t slot = rt_import_slot(name);
    EXPECT_NE(slot, 0u) << name;
    return pf_test::call(slot, words);
}

bool dplay_process::run_until(const std::function<bool()>& condition, int bound_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    // The condition is tested before the clock, so it is tried at least once even with a bound of
    // 0. The bound can be passed by the length of one sleep and one test.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        win("Sleep", {5});
    }
    return true;
}

} // namespace kit
