/*
 * Keeps a list of joinable DirectPlay sessions current from a thread of its own. Each round marks
 * the known nodes stale, lets enum_sessions_cb clear the mark or append a node as sessions are
 * reported, then purges the nodes still marked and asks for the players of the rest. The command
 * word carries the round from one step to the next, and the list and the command word each have a
 * mutex. net_session_start stops an earlier thread before it empties the lists and starts a new
 * one; thread_stop leaves the lists in place, and net_session_destroy frees them.
 */
#include "game/engine/session_browser.h"

#include "game/engine/calls.h"
#include "game/engine/dplay.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"

#include <cstring>

namespace {

constexpr uint32_t INFINITE = 0xffffffff, WM_QUIT = 18, PM_REMOVE = 1, DPESC_TIMEDOUT = 1;

void lock(const rt_callbacks* cb, const guest::ref<uint32_t>& mutex)
{
    en_win(cb, "WaitForSingleObject", {mutex, INFINITE});
}

void unlock(const rt_callbacks* cb, const guest::ref<uint32_t>& mutex)
{
    en_win(cb, "ReleaseMutex", {mutex});
}

void set_command(const rt_callbacks* cb, game_net_worker w, uint32_t command)
{
    lock(cb, w.command_mutex());
    w.command() = command;
    unlock(cb, w.command_mutex());
}

// WM_QUIT through the thread's queue, then a bounded wait; a thread that does
// not end in time is terminated and its handle left open.
void stop_thread(const rt_callbacks* cb, game_net_worker w)
{
    const uint32_t thread = w.thread();
    if (!thread)
        return;
    en_win(cb, "PostThreadMessageA", {w.thread_id(), WM_QUIT, 0, 0});
    w.running() = 0;
    if (en_win(cb, "WaitForSingleObject", {thread, NW_STOP_WAIT_MS}) != 0)
        en_win(cb, "TerminateThread", {thread, 0});
    else
        en_win(cb, "CloseHandle", {thread});
    w.thread() = 0;
}

// Frees a list of session nodes from its head word, the cursor word
// following the walk; each node's player list goes first.
void free_nodes(const rt_callbacks* cb, const guest::ref<uint32_t>& head, const guest::ref<uint32_t>& cursor)
{
    for (session_node n{head}; n;) {
        cursor = n.address();
        const uint32_t next = n.next();
        const uint32_t players = n.players().address();
        // The address returned for the emptied player list, less the list's offset in the node, is
        // the node to delete: for a node at 1000 the list is at 1432, and 1432 - 432 gives 1000
        // again.
        en_call(cb, gf::object_delete, en_call(cb, gf::list_free_all, players, 0) - (players - n.address()));
        n = session_node{next};
    }
}

// The caller has to stop the thread first, since the nodes are freed without taking the list
// mutex.
void free_sessions(const rt_callbacks* cb, game_net_worker w)
{
    free_nodes(cb, w.first(), w.free_cursor());
    w.last() = 0;
    w.count() = 0;
    w.first() = 0;
}

void free_second_list(const rt_callbacks* cb, game_net_worker w)
{
    free_nodes(cb, w.list2(), w.list2_cursor());
    w.list2_word() = 0;
    w.list2_cursor() = 0;
    w.list2_word2() = 0;
    w.list2() = 0;
}

// Looks a session up by its 16-byte instance GUID, copied from guest memory for the compare; an
// empty node means not found. The caller holds the list mutex.
session_node find_session(game_net_worker w, uint32_t guid)
{
    uint8_t want[GUID_BYTES], have[GUID_BYTES];
    g_read(guid, want, sizeof want);
    for (session_node n{w.first()}; n; n = session_node{n.next()}) {
        g_read(n.instance().address(), have, sizeof have);
        if (memcmp(want, have, sizeof want) == 0)
            return n;
    }
    return {};
}

} // namespace

uint32_t net_session_start(const rt_callbacks* cb, uint32_t worker, uint32_t dplay, uint32_t list_box,
                               uint32_t word)
{
    const game_net_worker w{worker};
    w.dplay() = dplay;
    w.list_box() = list_box;
    w.word() = word;
    set_command(cb, w, NW_ENUMERATE);
    // The old thread walks the session list and writes the command word, so it has to be gone
    // before the lists are freed.
    stop_thread(cb, w);
    free_sessions(cb, w);
    free_second_list(cb, w);
    // Set again because the old thread may have moved the command on to another step before it
    // ended.
    set_command(cb, w, NW_ENUMERATE);
    w.thread() = en_win(cb, "CreateThread", {0, 0, EN_THREAD_ENTRY, worker, 0, w.thread_id().address()});
    en_win(cb, "Sleep", {NW_START_SLEEP_MS});
    return 0;
}

uint32_t thread_stop(const rt_callbacks* cb, uint32_t worker)
{
    const game_net_worker w{worker};
    stop_thread(cb, w);
    w.dplay() = 0;
    w.list_box() = 0;
    return 0;
}

uint32_t net_session_destroy(const rt_callbacks* cb, uint32_t worker)
{
    const game_net_worker w{worker};
    stop_thread(cb, w);
    free_second_list(cb, w);
    free_sessions(cb, w);
    for (const auto& mutex : {w.list_mutex(), w.command_mutex(), w.third_mutex()}) {
        en_win(cb, "ReleaseMutex", {mutex});
        en_win(cb, "CloseHandle", {mutex});
    }
    return worker;
}

uint32_t thread_entry(const rt_callbacks* cb, uint32_t w)
{
    return en_call(cb, gf::net_thread, w);
}

uint32_t run_net_thread(const rt_callbacks* cb, uint32_t worker)
{
    const game_net_worker w{worker};
    const win32::msg msg{cb->frame};
    w.running() = 1;
    while (w.running()) {
        // One message or one command step is handled per pass, with a 50 ms sleep after each; a
        // waiting message goes first.
        if (en_win(cb, "PeekMessageA", {msg.address(), 0, 0, 0, PM_REMOVE})) {
            if (msg.message() == WM_QUIT)
                w.running() = 0;
        } else if (const uint32_t dp = w.dplay()) {
            lock(cb, w.command_mutex());
            // Copied under its mutex and acted on after the unlock, so a long enumeration does not
            // keep other threads from the command word.
            const uint32_t command = w.command();
            unlock(cb, w.command_mutex());
            if (command == NW_ENUMERATE) {
                set_command(cb, w, NW_ENUMERATING);
                // Every known node is presumed gone until the callback clears its mark. The list
                // mutex is given back before the enumeration, which can wait for answers, so other
                // threads can reach the list meanwhile.
                lock(cb, w.list_mutex());
                for (session_node n{w.first()}; n; n = session_node{n.next()})
                    n.stale() = 1;
                unlock(cb, w.list_mutex());
                en_call(cb, gf::dplay_enum_sessions, worker);
                set_command(cb, w, NW_REFRESH);
            } else if (command == NW_REFRESH) {
                // Purged first, so that players are asked for only from sessions the latest
                // enumeration reported. The purge takes the list mutex itself.
                en_call(cb, gf::player_list_purge, worker);
                lock(cb, w.list_mutex());
                for (session_node n{w.first()}; n; n = session_node{n.next()})
                    en_call(cb, gf::session_enum, n.players().address(), dp, n.instance().address(), 1);
                unlock(cb, w.list_mutex());
                set_command(cb, w, NW_ENUMERATE);
            }
        }
        en_win(cb, "Sleep", {NW_STEP_MS});
    }
    return 0;
}

uint32_t enumerate_sessions(const rt_callbacks* cb, uint32_t worker)
{
    const game_net_worker w{worker};
    const uint32_t record = cb->frame;
    en_call(cb, gf::error_record_init, record);
    w.count() = 0;
    const dp_session_desc desc = w.desc();
    // Cleared from the description on: it, the first user word and the start
    // of the session name.
    g_fill(desc.address(), 0, NW_DESC_CLEARED);
    // Filled in after the clearing, which covers 124 bytes: the 80 of the description, 4 of the
    // user word and 40 of the name. The password text lies beyond them and keeps its value.
    desc.struct_size() = dp_session_desc::size;
    g_move(desc.guid_application().address(), w.application_guid(), GUID_BYTES);
    desc.password() = w.password().address();
    if (const uint32_t dp = w.dplay()) {
        const uint32_t r = en_method(cb, dp, DP_ENUM_SESSIONS,
                                     {desc.address(), NW_ENUM_TIMEOUT_MS, EN_ENUM_SESSIONS_CB, worker, w.enum_flags()});
        if (r) {
            dperr_name(cb, record, r);
            if (const uint32_t on_failure = w.on_failure())
                en_call_at(cb, on_failure, {r});
        } else if (const uint32_t on_success = w.on_success()) {
            en_call_at(cb, on_success);
        }
    }
    en_call(cb, gf::error_done, record, 0);
    return 0;
}

uint32_t enum_sessions_cb(const rt_callbacks* cb, uint32_t description, uint32_t, uint32_t flags, uint32_t worker)
{
    // Returning 0 ends the enumeration: here when its time is up, further down when no node can be
    // allocated.
    if (flags & DPESC_TIMEDOUT)
        return 0;
    const game_net_worker w{worker};
    const dp_session_desc desc{description};
    lock(cb, w.list_mutex());
    session_node n = find_session(w, desc.guid_instance().address());
    if (!n) {
        n = session_node{en_call(cb, gf::mem_alloc, session_node::size)};
        if (!n) {
            unlock(cb, w.list_mutex());
            return 0;
        }
        en_call(cb, gf::rect6_reset, n.players().address());
        n.next() = 0;
        // The name comes from another machine: cut to the node's field, which
        // the list box then shows.
        n.name()[0] = 0;
        en_copy_name(n.name().address(), desc.session_name(), n.name().size());
        // Appended by the first word when the list is empty, so a last word
        // left from a swept list is never followed.
        const uint32_t last = w.last();
        (w.first() && last ? session_node{last}.next() : w.first()) = n.address();
        w.last() = n.address();
        w.count() += 1;
        if (const uint32_t box = w.list_box())
            en_call(cb, gf::list_add_item, box, n.name().address(), n.address());
    }
    // Done for new and known nodes alike: the cleared mark saves the node from the next purge, and
    // the counts, name and user words follow the session's latest report.
    n.stale() = 0;
    g_move(n.instance().address(), desc.guid_instance().address(), GUID_BYTES);
    n.max_players() = desc.max_players();
    n.current_players() = desc.current_players();
    en_copy_name(n.name().address(), desc.session_name(), n.name().size());
    g_move(n.user().address(), desc.user().address(), 4 * n.user().size());
    unlock(cb, w.list_mutex());
    return 1;
}

uint32_t purge_player_list(const rt_callbacks* cb, uint32_t worker)
{
    const game_net_worker w{worker};
    lock(cb, w.list_mutex());
    // This trails the walk as the last node that stays, and is empty until there is one. With A
    // fresh and B and C stale, removing B links A to C, then removing C sets A's next word to 0
    // and the list's last word to A.
    session_node kept{};
    for (session_node n{w.first()}; n;) {
        const uint32_t next = n.next();
        if (!n.stale()) {
            kept = n;
            n = session_node{next};
            continue;
        }
        if (const uint32_t box = w.list_box()) {
            const uint32_t count = en_call(cb, gf::list_count, box);
            for (uint32_t i = 0; int32_t(i) < int32_t(count); i++)
                if (en_call(cb, gf::list_item_data, box, i) == n.address())
                    en_call(cb, gf::list_delete, box, i);
        }
        (kept ? kept.next() : w.first()) = next;
        // The last word follows the last kept node, also when the list empties.
        if (!next)
            w.last() = kept.address();
        en_call(cb, gf::list_free_all, n.players().address(), 0);
        en_call(cb, gf::object_delete, n.address());
        w.count() -= 1;
        n = session_node{next};
    }
    unlock(cb, w.list_mutex());
    return 0;
}
