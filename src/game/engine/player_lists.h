// Keyed lists: the engine's singly linked lists of player nodes found by
// their DirectPlay player id, the player enumeration that fills them, the
// game's eight-slot player record and the list box kept in step with a list.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The list header.
constexpr uint32_t KL_FIRST = 0, KL_LAST = 4, KL_CURSOR = 8, KL_COUNT = 12, KL_ENUMERATED = 16, KL_ENUM_MODE = 20;
constexpr uint32_t KL_HEADER_SIZE = 24, KL_MAX_NODES = 20;
// A node.
constexpr uint32_t KN_KEY = 0, KN_STALE = 4, KN_VALUE = 8, KN_MODE = 12, KN_WORD = 16, KN_SHORT_NAME = 20,
                   KN_LONG_NAME = 148, KN_SLOT = 276, KN_KIND = 280, KN_WORDS = 284, KN_FLAG = 304, KN_NEXT = 308;
constexpr uint32_t KN_SIZE = 312, KN_NAME_SIZE = 128, KN_WORD_COUNT = 5;
// The game's eight-slot player record: the slots' nodes, the player count and
// two words the reset sets.
constexpr uint32_t NPL_SLOTS = 4, NPL_COUNT = 36, NPL_WORD_40 = 40, NPL_WORD_44 = 44, NPL_LOCAL = 48;
constexpr uint32_t NPL_SLOT_COUNT = 8;
// The DPNAME record: its ANSI short and long name pointers.
constexpr uint32_t DPNAME_SHORT = 8, DPNAME_LONG = 12;

constexpr uint32_t EN_ENUM_PLAYERS_CB = 0x4982d4;

uint32_t keyed_list_add(const rt_callbacks* cb, uint32_t list);
uint32_t keyed_list_set(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t value);
uint32_t keyed_list_set_kind(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t kind);
uint32_t keyed_list_set_mode(const rt_callbacks* cb, uint32_t list, uint32_t key, uint32_t mode);
uint32_t session_enum(const rt_callbacks* cb, uint32_t list, uint32_t dplay, uint32_t guid, uint32_t mode);
uint32_t enum_players_cb(const rt_callbacks* cb, uint32_t id, uint32_t type, uint32_t name, uint32_t flags,
                             uint32_t list);
uint32_t records_reset(const rt_callbacks* cb, uint32_t record, uint32_t first);
uint32_t obj_free_slots(const rt_callbacks* cb, uint32_t record);
uint32_t session_listbox_sync(const rt_callbacks* cb, uint32_t list, uint32_t box);

// Copies a name that came from another machine into a fixed field: cut to
// the field and always terminated. A null name leaves the field as it was.
void en_copy_name(uint32_t field, uint32_t name, uint32_t size);
