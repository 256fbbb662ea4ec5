// The game's network players and slots: the session's tests and counts, the
// player list's slots, ids, names and cars, the car claims, the per-player
// flags, the screens' state words and the player enumeration.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// Node i of the player list while i is below the count (and a slot of the
// list), else 0.
uint32_t gn_node(int32_t i);
int32_t gn_count();
// The index of the first node whose id, or whose slot, is the value; -1 for none.
int32_t gn_index_of_id(uint32_t id);
int32_t gn_index_of_slot(int32_t slot);

uint32_t net_is_multiplayer(const rt_callbacks* cb);
uint32_t session_player_count(const rt_callbacks* cb);
uint32_t net_hosting(const rt_callbacks* cb);
uint32_t session_player_name(const rt_callbacks* cb, uint32_t i);
uint32_t net_reset(const rt_callbacks* cb);
uint32_t session_bind_ids(const rt_callbacks* cb);
uint32_t session_player_bytes(const rt_callbacks* cb);
uint32_t session_slot_value(const rt_callbacks* cb, uint32_t car);
uint32_t session_slots_reset(const rt_callbacks* cb);
uint32_t player_slot(const rt_callbacks* cb, uint32_t i);
uint32_t player_name_slot(const rt_callbacks* cb, uint32_t i);
uint32_t session_renumber(const rt_callbacks* cb);
uint32_t player_id_by_slot(const rt_callbacks* cb, uint32_t slot);
uint32_t session_copy_names(const rt_callbacks* cb);
uint32_t net_flags_reset(const rt_callbacks* cb);
uint32_t net_flags_clear(const rt_callbacks* cb);
uint32_t const_2(const rt_callbacks* cb);
uint32_t obj_call_c8(const rt_callbacks* cb, uint32_t object);
uint32_t input_screen_cancel(const rt_callbacks* cb);
uint32_t key_dialog_ok(const rt_callbacks* cb);
uint32_t key_dialog_cancel(const rt_callbacks* cb);
uint32_t connection_screen_cancel(const rt_callbacks* cb);
uint32_t lobby_removed(const rt_callbacks* cb);
uint32_t lobby_start(const rt_callbacks* cb, uint32_t value);
uint32_t host_screen_cancel(const rt_callbacks* cb);
uint32_t host_screen_ok(const rt_callbacks* cb);
uint32_t join_screen_ok(const rt_callbacks* cb);
uint32_t join_screen_cancel(const rt_callbacks* cb);

uint32_t unlisted_enum_players(const rt_callbacks* cb, uint32_t list, uint32_t dplay3);
uint32_t unlisted_enum_players_cb(const rt_callbacks* cb, uint32_t id, uint32_t type, uint32_t name, uint32_t flags,
                                  uint32_t list);
// Bound by the network screens' table.
uint32_t unlisted_session_copy_players(const rt_callbacks* cb, uint32_t session);
