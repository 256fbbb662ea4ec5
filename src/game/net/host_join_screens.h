// The network host and join screens: the session's name, password, game type
// and arena, and the start of the hosted session; the sessions found, their
// players and settings, and the join.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The screen's words in the game's session object.
constexpr uint32_t ND_GAME_TYPE = 0x1c, ND_WORKER = 0x30, ND_DONE = 0xc0, ND_RESULT = 0xc4, ND_SHOWN_ARENA = 0xc8,
                   ND_NAME = 0xcc, ND_PASSWORD = 0xd0, ND_TYPE_BUTTONS = 0xd4, ND_ARENA_NEXT = 0xe0,
                   ND_ARENA_PREV = 0xe4, ND_PICTURE = 0xe8, ND_START = 0xec, ND_TITLE = 0xf0, ND_BACK = 0xf4;
constexpr uint32_t ND_SETUP_TYPE = 0x624ea8, ND_SETUP_ARENA = 0x624ec7;
constexpr uint32_t ND_BACK_RESULT = 0, ND_TITLE_RESULT = 1, ND_HOSTED_RESULT = 4;
constexpr int32_t ND_ARENAS = 12, ND_PLAIN_ARENAS = 9;
// The join screen's words in the session object, its picture table and its result on joining.
constexpr uint32_t JN_DONE = 0xf8, JN_RESULT = 0xfc, JN_SELECTED = 0x100, JN_CONFIRMED = 0x104,
                   JN_SHOWN_ARENA = 0x108, JN_PASSWORD = 0x10c, JN_SESSIONS = 0x110, JN_PLAYERS = 0x114,
                   JN_PICTURE = 0x118, JN_INFO = 0x11c, JN_JOIN = 0x120, JN_TITLE = 0x124, JN_BACK = 0x128;
constexpr uint32_t JN_PICTURES = 0x4e7b64, JN_JOINED_RESULT = 4;

uint32_t ui_net_host_run(const rt_callbacks* cb);
uint32_t ui_net_host_build(const rt_callbacks* cb);
uint32_t ui_net_host_destroy(const rt_callbacks* cb);
uint32_t ui_net_host_start(const rt_callbacks* cb);

uint32_t ui_net_join_restore_cancel(const rt_callbacks* cb);
uint32_t ui_net_join_restore(const rt_callbacks* cb);
uint32_t ui_net_join_run(const rt_callbacks* cb);
uint32_t ui_net_join_build(const rt_callbacks* cb);
uint32_t ui_net_join_destroy(const rt_callbacks* cb);
uint32_t ui_net_join_info(const rt_callbacks* cb);
uint32_t ui_net_join_go(const rt_callbacks* cb);
uint32_t ui_net_join_select(const rt_callbacks* cb, uint32_t list);
