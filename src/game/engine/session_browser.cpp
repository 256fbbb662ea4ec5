#include "game/engine/session_browser.h"

#include "game/engine/calls.h"
#include "game/engine/dplay.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "host/runtime/game_functions.h"

#include <cstring>

namespace {

constexpr uint32_t INFINITE = 0xffffffff, WM_QUIT = 18, PM_REMOVE = 1, MSG_MESSAGE = 4, DPESC_TIMEDOUT = 1;

void lock(const rt_callbacks* cb, uint32_t w, uint32_t mutex)
{
    en_win(cb, "WaitForSingleObject", {g_rd32(w + mutex), INFINITE});
}

void unlock(const rt_callbacks* cb, uint32_t w, uint32_t mutex)
{
    en_win(cb, "ReleaseMutex", {g_rd32(w + mutex)});
}

void set_command(const rt_callbacks* cb, uint32_t w, uint32_t command)
{
    lock(cb, w, NW_COMMAND_MUTEX);
    g_wr32(w + NW_COMMAND, command);
    unlock(cb, w, NW_COMMAND_MUTEX);
}

// WM_QUIT through the thread's queue, then a bounded wait; a thread that does
// not end in time is terminated and its handle left open.
void stop_thread(const rt_callbacks* cb, uint32_t w)
{
    const uint32_t thread = g_rd32(w + NW_THREAD);
    if (!thread)
        return;
    en_win(cb, "PostThreadMessageA", {g_rd32(w + NW_THREAD_ID), WM_QUIT, 0, 0});
    g_wr32(w + NW_RUNNING, 0);
    if (en_win(cb, "WaitForSingleObject", {thread, NW_STOP_WAIT_MS}) != 0)
        en_win(cb, "TerminateThread", {thread, 0});
    else
        en_win(cb, "CloseHandle", {thread});
    g_wr32(w + NW_THREAD, 0);
}

// Frees a list of session nodes from its head word, the cursor word
// following the walk; each node's player list goes first.
void free_nodes(const rt_callbacks* cb, uint32_t head, uint32_t cursor)
{
    for (uint32_t n = g_rd32(head); n;) {
        g_wr32(cursor, n);
        const uint32_t next = g_rd32(n + SN_NEXT);
        en_call(cb, gf::object_delete, en_call(cb, gf::list_free_all, n + SN_PLAYERS, 0) - SN_PLAYERS);
        n = next;
    }
}

void free_sessions(const rt_callbacks* cb, uint32_t w)
{
    free_nodes(cb, w + NW_FIRST, w + NW_FREE_CURSOR);
    g_wr32(w + NW_LAST, 0);
    g_wr32(w + NW_COUNT, 0);
    g_wr32(w + NW_FIRST, 0);
}

void free_second_list(const rt_callbacks* cb, uint32_t w)
{
    free_nodes(cb, w + NW_LIST2, w + NW_LIST2_CURSOR);
    for (uint32_t at = NW_LIST2 + 4; at <= NW_LIST2 + 12; at += 4)
        g_wr32(w + at, 0);
    g_wr32(w + NW_LIST2, 0);
}

uint32_t find_session(uint32_t w, uint32_t guid)
{
    uint8_t want[GUID_BYTES], have[GUID_BYTES];
    g_read(guid, want, sizeof want);
    for (uint32_t n = g_rd32(w + NW_FIRST); n; n = g_rd32(n + SN_NEXT)) {
        g_read(n + SN_INSTANCE, have, sizeof have);
        if (memcmp(want, have, sizeof want) == 0)
            return n;
    }
    return 0;
}

} // namespace

uint32_t net_session_start(const rt_callbacks* cb, uint32_t w, uint32_t dplay, uint32_t list_box,
                               uint32_t word)
{
    g_wr32(w + NW_DPLAY, dplay);
    g_wr32(w + NW_LIST_BOX, list_box);
    g_wr32(w + NW_WORD, word);
    set_command(cb, w, NW_ENUMERATE);
    stop_thread(cb, w);
    free_sessions(cb, w);
    free_second_list(cb, w);
    set_command(cb, w, NW_ENUMERATE);
    g_wr32(w + NW_THREAD, en_win(cb, "CreateThread", {0, 0, EN_THREAD_ENTRY, w, 0, w + NW_THREAD_ID}));
    en_win(cb, "Sleep", {NW_START_SLEEP_MS});
    return 0;
}

uint32_t thread_stop(const rt_callbacks* cb, uint32_t w)
{
    stop_thread(cb, w);
    g_wr32(w + NW_DPLAY, 0);
    g_wr32(w + NW_LIST_BOX, 0);
    return 0;
}

uint32_t net_session_destroy(const rt_callbacks* cb, uint32_t w)
{
    stop_thread(cb, w);
    free_second_list(cb, w);
    free_sessions(cb, w);
    for (uint32_t mutex : {NW_LIST_MUTEX, NW_COMMAND_MUTEX, NW_THIRD_MUTEX}) {
        en_win(cb, "ReleaseMutex", {g_rd32(w + mutex)});
        en_win(cb, "CloseHandle", {g_rd32(w + mutex)});
    }
    return w;
}

uint32_t thread_entry(const rt_callbacks* cb, uint32_t w)
{
    return en_call(cb, gf::net_thread, w);
}

uint32_t run_net_thread(const rt_callbacks* cb, uint32_t w)
{
    const uint32_t msg = cb->frame;
    g_wr32(w + NW_RUNNING, 1);
    while (g_rd32(w + NW_RUNNING)) {
        if (en_win(cb, "PeekMessageA", {msg, 0, 0, 0, PM_REMOVE})) {
            if (g_rd32(msg + MSG_MESSAGE) == WM_QUIT)
                g_wr32(w + NW_RUNNING, 0);
        } else if (const uint32_t dp = g_rd32(w + NW_DPLAY)) {
            lock(cb, w, NW_COMMAND_MUTEX);
            const uint32_t command = g_rd32(w + NW_COMMAND);
            unlock(cb, w, NW_COMMAND_MUTEX);
            if (command == NW_ENUMERATE) {
                set_command(cb, w, NW_ENUMERATING);
                lock(cb, w, NW_LIST_MUTEX);
                for (uint32_t n = g_rd32(w + NW_FIRST); n; n = g_rd32(n + SN_NEXT))
                    g_wr32(n + SN_STALE, 1);
                unlock(cb, w, NW_LIST_MUTEX);
                en_call(cb, gf::dplay_enum_sessions, w);
                set_command(cb, w, NW_REFRESH);
            } else if (command == NW_REFRESH) {
                en_call(cb, gf::player_list_purge, w);
                lock(cb, w, NW_LIST_MUTEX);
                for (uint32_t n = g_rd32(w + NW_FIRST); n; n = g_rd32(n + SN_NEXT))
                    en_call(cb, gf::session_enum, n + SN_PLAYERS, dp, n + SN_INSTANCE, 1);
                unlock(cb, w, NW_LIST_MUTEX);
                set_command(cb, w, NW_ENUMERATE);
            }
        }
        en_win(cb, "Sleep", {NW_STEP_MS});
    }
    return 0;
}

uint32_t enumerate_sessions(const rt_callbacks* cb, uint32_t w)
{
    const uint32_t record = cb->frame;
    en_call(cb, gf::error_record_init, record);
    g_wr32(w + NW_COUNT, 0);
    const uint32_t desc = w + NW_DESC;
    g_fill(desc, 0, NW_DESC_CLEARED);
    g_wr32(desc + SESSION_DESC_SIZE, SESSION_DESC_BYTES);
    g_move(desc + SESSION_DESC_APPLICATION, g_rd32(w + NW_GUID), GUID_BYTES);
    g_wr32(desc + SESSION_DESC_PASSWORD, w + NW_PASSWORD);
    if (const uint32_t dp = g_rd32(w + NW_DPLAY)) {
        const uint32_t r = en_method(cb, dp, DP_ENUM_SESSIONS,
                                     {desc, NW_ENUM_TIMEOUT_MS, EN_ENUM_SESSIONS_CB, w, g_rd32(w + NW_ENUM_FLAGS)});
        if (r) {
            dperr_name(cb, record, r);
            if (const uint32_t on_failure = g_rd32(w + NW_ON_FAILURE))
                en_call_at(cb, on_failure, {r});
        } else if (const uint32_t on_success = g_rd32(w + NW_ON_SUCCESS)) {
            en_call_at(cb, on_success);
        }
    }
    en_call(cb, gf::error_done, record, 0);
    return 0;
}

uint32_t enum_sessions_cb(const rt_callbacks* cb, uint32_t desc, uint32_t, uint32_t flags, uint32_t w)
{
    if (flags & DPESC_TIMEDOUT)
        return 0;
    lock(cb, w, NW_LIST_MUTEX);
    uint32_t n = find_session(w, desc + SESSION_DESC_INSTANCE);
    if (!n) {
        n = en_call(cb, gf::mem_alloc, SN_SIZE);
        if (!n) {
            unlock(cb, w, NW_LIST_MUTEX);
            return 0;
        }
        en_call(cb, gf::rect6_reset, n + SN_PLAYERS);
        g_wr32(n + SN_NEXT, 0);
        // The name comes from another machine: cut to the node's field, which
        // the list box then shows.
        g_wr8(n + SN_NAME, 0);
        en_copy_name(n + SN_NAME, g_rd32(desc + SESSION_DESC_NAME), SN_NAME_SIZE);
        // Appended by the first word when the list is empty, so a last word
        // left from a swept list is never followed.
        const uint32_t last = g_rd32(w + NW_LAST);
        g_wr32(g_rd32(w + NW_FIRST) && last ? last + SN_NEXT : w + NW_FIRST, n);
        g_wr32(w + NW_LAST, n);
        g_wr32(w + NW_COUNT, g_rd32(w + NW_COUNT) + 1);
        if (const uint32_t box = g_rd32(w + NW_LIST_BOX))
            en_call(cb, gf::list_add_item, box, n + SN_NAME, n);
    }
    g_wr32(n + SN_STALE, 0);
    g_move(n + SN_INSTANCE, desc + SESSION_DESC_INSTANCE, GUID_BYTES);
    g_wr32(n + SN_MAX_PLAYERS, g_rd32(desc + SESSION_DESC_MAX_PLAYERS));
    g_wr32(n + SN_CURRENT_PLAYERS, g_rd32(desc + SESSION_DESC_CURRENT_PLAYERS));
    en_copy_name(n + SN_NAME, g_rd32(desc + SESSION_DESC_NAME), SN_NAME_SIZE);
    g_move(n + SN_USER, desc + SESSION_DESC_USER, SN_PLAYERS - SN_USER);
    unlock(cb, w, NW_LIST_MUTEX);
    return 1;
}

uint32_t purge_player_list(const rt_callbacks* cb, uint32_t w)
{
    lock(cb, w, NW_LIST_MUTEX);
    uint32_t kept = 0;
    for (uint32_t n = g_rd32(w + NW_FIRST); n;) {
        const uint32_t next = g_rd32(n + SN_NEXT);
        if (!g_rd32(n + SN_STALE)) {
            kept = n;
            n = next;
            continue;
        }
        if (const uint32_t box = g_rd32(w + NW_LIST_BOX)) {
            const uint32_t count = en_call(cb, gf::list_count, box);
            for (uint32_t i = 0; int32_t(i) < int32_t(count); i++)
                if (en_call(cb, gf::list_item_data, box, i) == n)
                    en_call(cb, gf::list_delete, box, i);
        }
        g_wr32(kept ? kept + SN_NEXT : w + NW_FIRST, next);
        // The last word follows the last kept node, also when the list empties.
        if (!next)
            g_wr32(w + NW_LAST, kept);
        en_call(cb, gf::list_free_all, n + SN_PLAYERS, 0);
        en_call(cb, gf::object_delete, n);
        g_wr32(w + NW_COUNT, g_rd32(w + NW_COUNT) - 1);
        n = next;
    }
    unlock(cb, w, NW_LIST_MUTEX);
    return 0;
}
