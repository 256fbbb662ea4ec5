/*
 * Builds the network session record with its worker, player list and list of DirectPlay providers,
 * all in guest memory. The session constructor allocates the three parts and then has
 * provider_list_free refill the provider list: DirectPlay is enumerated, provider_enum_callback
 * appends a node for each provider it is given, and provider_list_probe tries each one and marks
 * those that can be created. The list has to be initialised before it is refilled, because the
 * refill first walks the old nodes.
 */
#include "game/platform/network_session.h"

#include "game/engine/calls.h"
#include "game/engine/dplay.h"
#include "game/engine/player_lists.h"
#include "game/engine/session_browser.h"
#include "host/runtime/game_functions.h"

#include <string>

namespace {

// The names of the three kinds of provider the game looks for, in this order.
constexpr uint32_t T_KIND_1 = 0x4e35d0, T_KIND_2 = 0x4e35d6, T_KIND_4 = 0x4e35da;
constexpr uint32_t T_MUTEX[3] = {0x4e3550, 0x4e355d, 0x4e356e};
constexpr uint32_t T_WORKER_TEXT[3] = {0x4e357e, 0x4e357f, 0x4e3580};
// The probe's scratch: an error record, then the DirectPlay interface word.
constexpr uint32_t PROBE_DPLAY = 0x84;

// Gives 0 without running the constructor when the allocation fails, so that part of the session
// is left as a null address. The guid matters only to the worker; the two list adapters ignore it.
uint32_t make(const rt_callbacks* cb, uint32_t size, uint32_t (*ctor)(const rt_callbacks*, uint32_t, uint32_t),
              uint32_t guid)
{
    const uint32_t block = en_call(cb, gf::mem_alloc, size);
    return block ? ctor(cb, block, guid) : 0;
}

uint32_t list_ctor(const rt_callbacks* cb, uint32_t l, uint32_t) { return provider_list_init(cb, l); }
uint32_t players_ctor(const rt_callbacks* cb, uint32_t p, uint32_t) { return player_list_ctor(cb, p); }

} // namespace

uint32_t net_session_ctor(const rt_callbacks* cb, uint32_t at, uint32_t guid)
{
    const game_net_session s{at};
    s.dplay3() = 0;
    s.word_4() = 0;
    s.application_guid() = guid;
    s.player_slots() = make(cb, player_slots::size, list_ctor, 0);
    s.worker() = make(cb, game_net_worker::size, net_worker_ctor, s.application_guid());
    s.players() = make(cb, net_player_list::size, players_ctor, 0);
    s.joined() = 0;
    // Despite the name, this empties the list and fills it again, returning the number of
    // providers. It takes the address 0 of a failed allocation and then returns 0.
    const uint32_t n = provider_list_free(cb, s.player_slots());
    s.hosting() = 0;
    s.word_20() = 0;
    s.network() = 0;
    s.game_type() = 0;
    s.session_open() = 0;
    s.provider_count() = int32_t(n);
    return at;
}

uint32_t net_worker_ctor(const rt_callbacks* cb, uint32_t at, uint32_t guid)
{
    const game_net_worker w{at};
    w.dplay() = 0;
    w.list2() = 0;
    w.list2_word() = 0;
    w.list2_cursor() = 0;
    w.list2_word2() = 0;
    w.first() = 0;
    w.last() = 0;
    w.free_cursor() = 0;
    w.count() = 0;
    w.thread() = 0;
    w.application_guid() = guid;
    // The second argument of 0 means the mutex is created unowned, so the constructor must still
    // wait for it before touching what it guards.
    w.list_mutex() = en_win(cb, "CreateMutexA", {0, 0, T_MUTEX[0]});
    w.command_mutex() = en_win(cb, "CreateMutexA", {0, 0, T_MUTEX[1]});
    const uint32_t third = en_win(cb, "CreateMutexA", {0, 0, T_MUTEX[2]});
    w.thread_id() = 0;
    w.running() = 1;
    w.user1() = 0;
    w.third_mutex() = third;
    w.user2() = 0;
    w.enum_flags() = 1;
    const uint32_t texts[3] = {w.session_name().address(), w.password().address(), w.third_text().address()};
    for (uint32_t i = 0; i < 3; i++)
        en_win(cb, "lstrcpyA", {texts[i], T_WORKER_TEXT[i]});
    w.on_failure() = 0;
    w.on_success() = 0;
    // The command word is written only while its mutex is held. The wait has no time limit, so
    // construction stands still if another holder keeps the mutex.
    en_win(cb, "WaitForSingleObject", {w.command_mutex(), 0xffffffff});
    w.command() = 0;
    en_win(cb, "ReleaseMutex", {w.command_mutex()});
    return at;
}

uint32_t player_list_ctor(const rt_callbacks* cb, uint32_t at)
{
    const net_player_list p{at};
    p.added() = 0;
    p.next_slot() = 1;
    p.word_0() = 0;
    p.count() = 0;
    // The first node lies inside the list; the seven others are allocated.
    p.nodes()[0] = p.local().address();
    // Node 0 is part of the list's own block, so it must never be released on its own, and the
    // list cannot be copied elsewhere without setting that address again.
    for (size_t i = 1; i < p.nodes().size(); i++)
        p.nodes()[i] = en_call(cb, gf::mem_alloc, player_node::size);
    return at;
}

uint32_t provider_list_init(const rt_callbacks*, uint32_t at)
{
    const player_slots l{at};
    l.cleared() = 0;
    l.kinds() = 0;
    // -1 means no provider of that kind was found; 0 cannot serve, being the index of the first
    // provider.
    l.index_kind_2() = -1;
    l.index_kind_4() = -1;
    l.index_kind_1() = -1;
    l.first() = 0;
    l.cursor() = 0;
    l.word() = 0;
    l.count() = 0;
    return at;
}

uint32_t provider_list_free(const rt_callbacks* cb, uint32_t at)
{
    // A list whose allocation failed stays empty rather than being built at address 0.
    if (!at)
        return 0;
    const player_slots l{at};
    for (uint32_t node = l.first(); node;) {
        // Read before the delete, as the node's memory is gone afterwards.
        const uint32_t next = player_slot{node}.next();
        en_call(cb, gf::object_delete, node);
        node = next;
    }
    l.first() = 0;
    l.word() = 0;
    // The list address travels as the enumeration's context and comes back to the callback as its
    // last argument.
    en_call(cb, gf::thunk_dp_enumerate, PF_NET_ENUM_CALLBACK, at);
    provider_list_probe(cb, at);
    return uint32_t(l.count().get());
}

uint32_t provider_list_add(const rt_callbacks* cb, uint32_t at)
{
    const player_slots l{at};
    // A full list and a failed allocation both give 0. The callback passes that on, and DirectPlay
    // ends an enumeration when its callback returns 0.
    if (l.count() >= PROVIDERS_MAX)
        return 0;
    const player_slot n{en_call(cb, gf::mem_alloc, player_slot::size)};
    if (!n)
        return 0;
    // The list's second word is its last node.
    if (l.first() == 0) {
        // An empty first word marks a new list, so the count starts again from 0 here, before the
        // common increment below makes it 1.
        l.first() = n.address();
        n.next() = 0;
        l.word() = n.address();
        l.cursor() = n.address();
        l.count() = 0;
    } else {
        player_slot{l.word()}.next() = n.address();
        l.word() = n.address();
        n.next() = 0;
    }
    l.count() += 1;
    return n.address();
}

uint32_t provider_enum_callback(const rt_callbacks* cb, uint32_t guid, uint32_t name, uint32_t major, uint32_t minor,
                      uint32_t at)
{
    const player_slot n{provider_list_add(cb, at)};
    if (!n)
        return 0;
    const player_slots l{at};
    // The name comes from DirectPlay: cut to the node's room.
    g_strput(n.name().address(), g_str(name, PROVIDER_NAME_ROOM - 1).c_str(), PROVIDER_NAME_ROOM);
    n.active() = 0;
    // Stored as it comes; provider_list_probe later passes this word to the create call.
    n.guid() = guid;
    n.major_version() = major;
    n.minor_version() = minor;
    const int32_t count = l.count();
    // Slots count from 1 and the kind indices from 0: the third provider gets slot 3 and, if its
    // name matches, index 2.
    n.slot() = uint32_t(count);
    const struct {
        uint32_t text, bit;
        guest::ref<int32_t> index;
    } kinds[] = {{T_KIND_1, 1, l.index_kind_1()}, {T_KIND_2, 2, l.index_kind_2()}, {T_KIND_4, 4, l.index_kind_4()}};
    // The first matching text wins, so a name containing two of them counts only as the earlier
    // kind. A later provider of the same kind replaces the index, while the bits add up: kinds 1
    // and 4 give 5.
    for (const auto& k : kinds)
        if (en_call(cb, gf::strstr, n.name().address(), k.text)) {
            k.index = count - 1;
            l.kinds() |= k.bit;
            break;
        }
    return 1;
}

uint32_t provider_list_probe(const rt_callbacks* cb, uint32_t at)
{
    const player_slots l{at};
    const uint32_t f = cb->frame;
    const guest::ref<uint32_t> dplay{f + PROBE_DPLAY};
    dplay = 0;
    en_call(cb, gf::error_record_init, f);
    const int32_t count = l.count();
    // Unless at least one provider matched a known kind, none is tried and the nodes keep active
    // at 0.
    if (l.kinds() != 0 && count > 0) {
        uint32_t node = l.first();
        for (int32_t i = 0; i < count; i++) {
            if (!node)
                continue;
            const player_slot n{node};
            const uint32_t r = en_call(cb, gf::thunk_dp_create, n.guid(), dplay.address(), 0);
            if (r != 0)
                en_call(cb, gf::dperr_name, f, r);
            n.active() = r == 0 ? 1 : 0;
            // Probing needs only the result, so the interface is released at once. The word is
            // then cleared, or a failed create in the next turn could release the same interface
            // again.
            if (const uint32_t dp = dplay) {
                en_call(cb, gf::IUnknown_slot_0x10__by_object_, dp);
                en_call(cb, gf::IUnknown__Release, dp);
                dplay = 0;
            }
            node = n.next();
        }
    }
    // Pairs with error_record_init and runs on each path, also when nothing was probed.
    en_call(cb, gf::error_done, f);
    return 0;
}
