// Hosting and joining a DirectPlay session, the game's own player, the
// DirectPlay error texts, the numbered player slots and the small accessors
// of the session records that the game's network layer uses.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The player-slot list and its nodes.
struct player_slots : guest::record<player_slots, 36> {
    using record::record;
    auto first() const { return field<uint32_t, 0>(); }
    auto word() const { return field<uint32_t, 4>(); }
    auto cursor() const { return field<uint32_t, 8>(); }
    auto cleared() const { return field<uint32_t, 12>(); }
    auto count() const { return field<int32_t, 16>(); }
    // The service-provider kinds found (1, 2, 4 ORed) and the index of the provider of each (-1: none).
    auto kinds() const { return field<uint32_t, 20>(); }
    auto index_kind_2() const { return field<int32_t, 24>(); }
    auto index_kind_4() const { return field<int32_t, 28>(); }
    auto index_kind_1() const { return field<int32_t, 32>(); }
};
struct player_slot : guest::record<player_slot, 152> {
    using record::record;
    // The guest address of the service provider's GUID.
    auto guid() const { return field<uint32_t, 0>(); }
    auto name() const { return fields<char, 4, 128>(); }
    auto major_version() const { return field<uint32_t, 132>(); }
    auto minor_version() const { return field<uint32_t, 136>(); }
    auto active() const { return field<uint32_t, 140>(); }
    auto slot() const { return field<uint32_t, 144>(); }
    auto next() const { return field<uint32_t, 148>(); }
};
// An error record: the result code and its text.
struct dplay_error_record : guest::record<dplay_error_record, 132> {
    using record::record;
    auto code() const { return field<uint32_t, 0>(); }
    auto text() const { return fields<char, 4, 128>(); }
};

constexpr uint32_t DP_E_FAIL = 0x80004005;
constexpr uint32_t DPOPEN_JOIN = 1, DPOPEN_CREATE = 2;
constexpr uint32_t DPSESSION_MIGRATEHOST = 0x4, DPSESSION_KEEPALIVE = 0x40;
constexpr uint32_t EN_HOST_MAX_PLAYERS = 8, EN_HOST_USER3 = 3;
constexpr uint32_t EN_JOINED_LIST_SIZE = 28;
// The game's message numbers for a slot number out of range and a missing slot.
constexpr uint32_t EN_MSG_SLOT_MISSING = 28, EN_MSG_SLOT_RANGE = 29;

uint32_t dplay_host_session(const rt_callbacks* cb, uint32_t session);
uint32_t dplay_join_session(const rt_callbacks* cb, uint32_t session, uint32_t node);
uint32_t create_local_player(const rt_callbacks* cb, uint32_t players, uint32_t dplay);
uint32_t dplay_report(const rt_callbacks* cb, uint32_t session, uint32_t allow);
uint32_t dperr_name(const rt_callbacks* cb, uint32_t record, uint32_t code);
uint32_t find_session_player(const rt_callbacks* cb, uint32_t list, uint32_t slot);
uint32_t slots_each_active(const rt_callbacks* cb, uint32_t list, uint32_t box);
uint32_t node_list_free(const rt_callbacks* cb, uint32_t list);

uint32_t session_dplay_interface(const rt_callbacks* cb, uint32_t session);
uint32_t session_flag(const rt_callbacks* cb, uint32_t session);
uint32_t session_hosting(const rt_callbacks* cb, uint32_t session);
uint32_t session_set_hosting(const rt_callbacks* cb, uint32_t session);
uint32_t session_game_type_get(const rt_callbacks* cb, uint32_t session);
uint32_t session_game_type_set(const rt_callbacks* cb, uint32_t session, uint32_t value);
uint32_t get_10(const rt_callbacks* cb, uint32_t record);
uint32_t set_on_failure(const rt_callbacks* cb, uint32_t worker, uint32_t address);
uint32_t set_on_success(const rt_callbacks* cb, uint32_t worker, uint32_t address);
uint32_t addr_5c(const rt_callbacks* cb, uint32_t worker);
uint32_t addr_dc(const rt_callbacks* cb, uint32_t worker);
uint32_t worker_password_set(const rt_callbacks* cb, uint32_t worker, uint32_t text);
uint32_t set_58(const rt_callbacks* cb, uint32_t worker, uint32_t value);
uint32_t worker_type(const rt_callbacks* cb, uint32_t worker);
uint32_t worker_arena_get(const rt_callbacks* cb, uint32_t worker);
uint32_t player_name_block(const rt_callbacks* cb, uint32_t players);
uint32_t callsign_block(const rt_callbacks* cb, uint32_t players);
uint32_t copy_player_name(const rt_callbacks* cb, uint32_t players, uint32_t text);
uint32_t copy_callsign(const rt_callbacks* cb, uint32_t players, uint32_t text);
