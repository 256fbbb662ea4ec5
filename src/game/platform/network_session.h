// The game's network session object as start-up builds it: the list of
// DirectPlay service providers, the session thread's worker block and the
// player list, and the refresh that enumerates and probes the providers.
#pragma once
#include "game/engine/session.h"
#include "host/runtime/bind.h"

#include <cstdint>

// The session's three members are the engine's records: the provider list
// (player_slots in engine/dplay.h, its nodes player_slot), the worker
// (game_net_worker) and the player list (net_player_list).

// The room of a provider's name in its node, and the most providers kept.
constexpr uint32_t PROVIDER_NAME_ROOM = 128;
constexpr int32_t PROVIDERS_MAX = 20;

// Guest addresses of the routines the game reaches.
constexpr uint32_t PF_NET_SESSION_CTOR = 0x4aa3c0, PF_NET_ENUM_CALLBACK = 0x4acf14;

uint32_t net_session_ctor(const rt_callbacks* cb, uint32_t session, uint32_t guid);
uint32_t net_worker_ctor(const rt_callbacks* cb, uint32_t worker, uint32_t guid);
uint32_t player_list_ctor(const rt_callbacks* cb, uint32_t players);
uint32_t provider_list_init(const rt_callbacks* cb, uint32_t list);
uint32_t provider_list_free(const rt_callbacks* cb, uint32_t list);
uint32_t provider_list_add(const rt_callbacks* cb, uint32_t list);
uint32_t provider_enum_callback(const rt_callbacks* cb, uint32_t guid, uint32_t name, uint32_t major, uint32_t minor,
                      uint32_t list);
uint32_t provider_list_probe(const rt_callbacks* cb, uint32_t list);
