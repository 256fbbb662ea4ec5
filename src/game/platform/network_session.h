// The game's network session object as start-up builds it: the list of
// DirectPlay service providers, the session thread's worker block and the
// player list, and the refresh that enumerates and probes the providers.
#pragma once
#include "game/engine/session.h"
#include "host/runtime/bind.h"

#include <cstdint>

// The sizes of the session's three members; its fields are the engine's map.
constexpr uint32_t NS_SIZE_PROVIDERS = 36, NS_SIZE_WORKER = 604, NS_SIZE_PLAYERS = 360;

// The provider list and its nodes.
constexpr uint32_t SPL_FIRST = 0x00, SPL_LAST = 0x04, SPL_CURSOR = 0x08, SPL_COUNT = 0x10, SPL_KINDS = 0x14,
                   SPL_INDEX_2 = 0x18, SPL_INDEX_4 = 0x1c, SPL_INDEX_1 = 0x20;
constexpr uint32_t SPN_GUID = 0x00, SPN_NAME = 0x04, SPN_MAJOR = 0x84, SPN_MINOR = 0x88, SPN_USABLE = 0x8c,
                   SPN_ORDINAL = 0x90, SPN_NEXT = 0x94, SPN_SIZE = 152;
constexpr uint32_t SPN_NAME_ROOM = SPN_MAJOR - SPN_NAME;
constexpr uint32_t SPL_MAX = 20;

// The player list: its first node lies inside it, seven more are allocated.
constexpr uint32_t NPL_FIRST_NODE = 0x30, NPL_NODE_SIZE = 312, NPL_NODES = 8;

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
