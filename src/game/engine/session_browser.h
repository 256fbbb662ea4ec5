// The session browser: a game thread that asks DirectPlay over and over for
// the sessions that can be joined and for their players, keeping them in a
// list of session nodes and in the join screen's list box.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The browser's record: what it browses with, the description it enumerates
// with, the session data that hosting and joining use, its thread, mutexes,
// command word and session list.
constexpr uint32_t NW_DPLAY = 0, NW_GUID = 4, NW_DESC = 8, NW_USER1 = 88, NW_SESSION_NAME = 92, NW_PASSWORD = 220,
                   NW_USER2 = 476, NW_LIST2 = 480, NW_LIST2_CURSOR = 488, NW_THREAD = 496, NW_LIST_MUTEX = 500,
                   NW_COMMAND_MUTEX = 504, NW_THIRD_MUTEX = 508, NW_THREAD_ID = 512, NW_COMMAND = 520,
                   NW_RUNNING = 524, NW_ENUM_FLAGS = 528, NW_FIRST = 532, NW_LAST = 536, NW_FREE_CURSOR = 540,
                   NW_COUNT = 544, NW_LIST_BOX = 548, NW_WORD = 552, NW_CAPS = 556, NW_ON_FAILURE = 596,
                   NW_ON_SUCCESS = 600;
constexpr uint32_t NW_SIZE = 604, NW_NAME_SIZE = 128, NW_PASSWORD_SIZE = 128, NW_CAPS_SIZE = 40;
// The bytes the enumeration clears from the description on: the description,
// the first user word and the start of the session name.
constexpr uint32_t NW_DESC_CLEARED = 124;

// The command word's cycle: enumerate, enumerating, then refresh the players.
constexpr uint32_t NW_ENUMERATE = 0, NW_REFRESH = 1, NW_ENUMERATING = 2;

// A session node.
constexpr uint32_t SN_STALE = 0, SN_INSTANCE = 4, SN_MAX_PLAYERS = 20, SN_CURRENT_PLAYERS = 24, SN_NAME = 32,
                   SN_USER = 416, SN_PLAYERS = 432, SN_NEXT = 460;
constexpr uint32_t SN_SIZE = 464, SN_NAME_SIZE = SN_USER - SN_NAME;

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
