// The session browser: a game thread that asks DirectPlay over and over for
// the sessions that can be joined and for their players, keeping them in a
// list of session nodes and in the join screen's list box.
#pragma once
#include "host/runtime/bind.h"
#include "game/engine/session.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The browser's record: what it browses with, the description it enumerates
// with, the session data that hosting and joining use, its thread, mutexes,
// command word and session list.
struct game_net_worker : guest::record<game_net_worker, 604> {
    using record::record;
    // The IDirectPlay3A object to browse with (0: the thread does nothing).
    auto dplay() const { return field<uint32_t, 0>(); }
    // The guest address of the game's application GUID.
    auto application_guid() const { return field<uint32_t, 4>(); }
    // The description handed to EnumSessions.
    auto desc() const { return block<dp_session_desc, 8>(); }
    auto user1() const { return field<uint32_t, 88>(); }
    auto session_name() const { return fields<char, 92, 128>(); }
    auto password() const { return fields<char, 220, 128>(); }
    auto third_text() const { return fields<char, 348, 128>(); }
    auto user2() const { return field<uint32_t, 476>(); }
    // A second list of session nodes: its head, a word, its cursor, a word.
    auto list2() const { return field<uint32_t, 480>(); }
    auto list2_word() const { return field<uint32_t, 484>(); }
    auto list2_cursor() const { return field<uint32_t, 488>(); }
    auto list2_word2() const { return field<uint32_t, 492>(); }
    auto thread() const { return field<uint32_t, 496>(); }
    // The mutexes of the session list, of the command word and a third.
    auto list_mutex() const { return field<uint32_t, 500>(); }
    auto command_mutex() const { return field<uint32_t, 504>(); }
    auto third_mutex() const { return field<uint32_t, 508>(); }
    auto thread_id() const { return field<uint32_t, 512>(); }
    auto command() const { return field<uint32_t, 520>(); }
    auto running() const { return field<uint32_t, 524>(); }
    auto enum_flags() const { return field<uint32_t, 528>(); }
    // The session list: first and last node, the cursor of its freeing.
    auto first() const { return field<uint32_t, 532>(); }
    auto last() const { return field<uint32_t, 536>(); }
    auto free_cursor() const { return field<uint32_t, 540>(); }
    auto count() const { return field<uint32_t, 544>(); }
    auto list_box() const { return field<uint32_t, 548>(); }
    auto word() const { return field<uint32_t, 552>(); }
    // A DPCAPS, filled after hosting.
    auto caps() const { return fields<uint8_t, 556, 40>(); }
    auto on_failure() const { return field<uint32_t, 596>(); }
    auto on_success() const { return field<uint32_t, 600>(); }
};

// A session node.
struct session_node : guest::record<session_node, 464> {
    using record::record;
    // 1: not reported by the latest enumeration.
    auto stale() const { return field<uint32_t, 0>(); }
    auto instance() const { return fields<uint8_t, 4, 16>(); }
    auto max_players() const { return field<uint32_t, 20>(); }
    auto current_players() const { return field<uint32_t, 24>(); }
    auto name() const { return fields<char, 32, 384>(); }
    // dwUser1..dwUser4 of the session.
    auto user() const { return fields<uint32_t, 416, 4>(); }
    // The session's player list: a keyed-list header.
    auto players() const { return fields<uint8_t, 432, 24>(); }
    auto next() const { return field<uint32_t, 460>(); }
};

// The bytes the enumeration clears from the description on: the description,
// the first user word and the start of the session name.
constexpr uint32_t NW_DESC_CLEARED = 124;

// The command word's cycle: enumerate, enumerating, then refresh the players.
constexpr uint32_t NW_ENUMERATE = 0, NW_REFRESH = 1, NW_ENUMERATING = 2;

constexpr uint32_t EN_THREAD_ENTRY = 0x4ac494, EN_ENUM_SESSIONS_CB = 0x4ac2f0;
constexpr uint32_t NW_STOP_WAIT_MS = 1000, NW_STEP_MS = 50, NW_START_SLEEP_MS = 500, NW_ENUM_TIMEOUT_MS = 1000;

uint32_t net_session_start(const rt_callbacks* cb, uint32_t worker, uint32_t dplay, uint32_t list_box,
                               uint32_t word);
uint32_t thread_stop(const rt_callbacks* cb, uint32_t worker);
uint32_t net_session_destroy(const rt_callbacks* cb, uint32_t worker);
uint32_t thread_entry(const rt_callbacks* cb, uint32_t worker);
uint32_t run_net_thread(const rt_callbacks* cb, uint32_t worker);
uint32_t enumerate_sessions(const rt_callbacks* cb, uint32_t worker);
uint32_t enum_sessions_cb(const rt_callbacks* cb, uint32_t desc, uint32_t timeout, uint32_t flags,
                              uint32_t worker);
uint32_t purge_player_list(const rt_callbacks* cb, uint32_t worker);
