// Keyed tables of up to eight entries, singly linked lists of records, and
// the plain word reads bound beside them; the network layer reads its
// session's player table through them.
#pragma once
#include "host/runtime/game_functions.h"

#include <cstdint>

// A keyed table: the addresses of its eight entries, then the entry count.
constexpr uint32_t KT_ENTRIES = 0x04, KT_COUNT = 0x24;
constexpr int32_t KT_SLOTS = 8;
// An entry: its key, a block handed out whole, and three words.
constexpr uint32_t KE_KEY = 0x000, KE_BLOCK = 0x094, KE_WORD_114 = 0x114, KE_WORD_118 = 0x118,
                   KE_WORD_11C = 0x11c, KE_SIZE = 0x138;
// A linked record: its key and the next record (0 ends the list).
constexpr uint32_t LR_KEY = 0x000, LR_NEXT = 0x134;
// The list record that freeing clears: first record, two words and the cursor.
constexpr uint32_t LL_FIRST = 0x0, LL_WORD_4 = 0x4, LL_CURSOR = 0x8, LL_WORD_C = 0xc;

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
