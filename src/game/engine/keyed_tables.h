// Keyed tables of up to eight entries, singly linked lists of records, and
// the plain word reads bound beside them; the network layer reads its
// session's player table through them.
#pragma once
#include "host/runtime/game_functions.h"

#include <cstdint>

// A keyed table is the game's eight-slot player list (net_player_list), its
// entries player nodes found by their id, and its lists keyed lists of them
// (engine/player_lists.h).
constexpr int32_t KT_SLOTS = 8;
// The entry words that the bound getters and setters name by their offset:
// the node's kind and its car; and the table's count.
constexpr uint32_t KE_WORD_118 = 0x118, KE_WORD_11C = 0x11c, KT_COUNT = 0x24;

constexpr uint32_t KT_SURFACE_PITCH = 0xa04670; // the display target's pitch

// Results are guest addresses or words; out-of-range indexes and absent keys
// give the value each names.
uint32_t en_tab_entry_block(uint32_t table, int32_t i);   // 0
uint32_t en_tab_entry_key(uint32_t table, int32_t i);     // 0
uint32_t en_tab_find_114(uint32_t table, uint32_t key);   // -1
uint32_t en_tab_get(uint32_t table, int32_t i, uint32_t field); // -1
uint32_t en_tab_set(uint32_t table, int32_t i, uint32_t field, uint32_t value); // the table
void en_tab_remove(uint32_t table, uint32_t key);
uint32_t en_list_find(uint32_t head, uint32_t key);
// free: releases one record.
uint32_t en_list_free_all(uint32_t list, void (*free)(void* user, uint32_t record), void* user);
uint32_t en_word_at(uint32_t address);
