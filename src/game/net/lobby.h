// The network lobby: the session's players with their state, the chat, the
// members' ready button and the host's start, remove and lock buttons.
#pragma once
#include "game/engine/lobby_words.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Results and the lobby's message sub-types.
constexpr uint32_t LB_BACK_RESULT = 0, LB_TITLE_RESULT = 1, LB_START_RESULT = 5;
constexpr uint8_t LB_CHAT_ALL = 2, LB_CHAT_ONE = 3, LB_REMOVED_MSG = 13, LB_LOCK_MSG = 14, LB_NOT_READY = 20,
                  LB_START_MSG = 21;
// A player node's state numbers.
constexpr uint32_t LB_WAITING = 1, LB_IS_READY = 2, LB_IS_HOST = 4;

uint32_t lobby_run(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
uint32_t build_lobby(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
uint32_t lobby_hide(const rt_callbacks* cb);
uint32_t lobby_chat_send(const rt_callbacks* cb, uint32_t edit);
uint32_t lobby_chat_to(const rt_callbacks* cb, uint32_t edit, uint32_t player);
uint32_t lobby_chat_list_add(const rt_callbacks* cb, uint32_t name, uint32_t text);
uint32_t lobby_chat_list_add_private(const rt_callbacks* cb, uint32_t name, uint32_t text);
uint32_t lobby_start_enable(const rt_callbacks* cb);
uint32_t lobby_start_button(const rt_callbacks* cb);
uint32_t net_msg_to_all(const rt_callbacks* cb, uint32_t sub_type, uint32_t v16, uint32_t v20, uint32_t v24,
                      uint32_t v28);
uint32_t net_msg_to_player(const rt_callbacks* cb, uint32_t player, uint32_t sub_type, uint32_t v16, uint32_t v20,
                      uint32_t v24, uint32_t v28);
uint32_t lobby_chat_private(const rt_callbacks* cb);
uint32_t lobby_ready_toggle(const rt_callbacks* cb);
uint32_t lobby_kick(const rt_callbacks* cb);
