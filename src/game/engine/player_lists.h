// Keyed lists: the engine's singly linked lists of player nodes found by
// their DirectPlay player id, the player enumeration that fills them, the
// game's eight-slot player record and the list box kept in step with a list.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The list header.
struct keyed_list : guest::record<keyed_list, 24> {
    using record::record;
    auto first() const { return field<uint32_t, 0>(); }
    // The last node and the walk cursor, as the latest append found them.
    auto last() const { return field<uint32_t, 4>(); }
    auto cursor() const { return field<uint32_t, 8>(); }
    auto count() const { return field<uint32_t, 12>(); }
    // Players counted by the latest enumeration, and its mode.
    auto enumerated() const { return field<uint32_t, 16>(); }
    auto enum_mode() const { return field<uint32_t, 20>(); }
};
// A node of the player list and of the member list (the same layout).
struct player_node : guest::record<player_node, 312> {
    using record::record;
    // The DirectPlay player id, the lists' key; -1 in a reset node.
    auto id() const { return field<uint32_t, 0>(); }
    auto stale() const { return field<uint32_t, 4>(); }
    // The member's ready flag in the lobby.
    auto present() const { return field<uint32_t, 8>(); }
    // 1 on the host's node.
    auto host_mode() const { return field<uint32_t, 12>(); }
    auto word() const { return field<uint32_t, 16>(); }
    auto short_name() const { return fields<char, 20, 128>(); }
    auto long_name() const { return fields<char, 148, 128>(); }
    // 0 for the local player, 1.. for the others; -1 in a reset node.
    auto slot() const { return field<int32_t, 276>(); }
    // The state number the lobby shows.
    auto kind() const { return field<int32_t, 280>(); }
    // The chosen car 0..14, -1 for none.
    auto car() const { return field<int32_t, 284>(); }
    auto member_words() const { return fields<uint32_t, 288, 4>(); }
    // 0 none asked, 1 refused, 2 granted, -1 after an enumeration.
    auto claim() const { return field<int32_t, 304>(); }
    auto next() const { return field<uint32_t, 308>(); }
};
// The game's eight-slot player list: the slots' nodes, the count, and the
// local player's node embedded in it.
struct net_player_list : guest::record<net_player_list, 360> {
    using record::record;
    auto word_0() const { return field<uint32_t, 0>(); }
    auto nodes() const { return fields<uint32_t, 4, 8>(); }
    auto count() const { return field<int32_t, 36>(); }
    // Remote players the last enumeration added, and the next slot to give.
    auto added() const { return field<uint32_t, 40>(); }
    auto next_slot() const { return field<uint32_t, 44>(); }
    auto local() const { return block<player_node, 48>(); }
};
// DPNAME: its size, flags and ANSI short and long name pointers.
struct dp_name : guest::record<dp_name, 16> {
    using record::record;
    auto struct_size() const { return field<uint32_t, 0>(); }
    auto flags() const { return field<uint32_t, 4>(); }
    auto short_name() const { return field<uint32_t, 8>(); }
    auto long_name() const { return field<uint32_t, 12>(); }
};

// The most nodes a keyed list takes, and the slots of the eight-slot record.
constexpr uint32_t KL_MAX_NODES = 20;
constexpr uint32_t NPL_SLOT_COUNT = 8;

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
