// The network session object: its DirectPlay objects made for a service
// provider, leaving a session with or without them, and freeing the object.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// The game's network session object and its words: the one map of the record,
// for the engine's session routines, the network screens and the constructor.
constexpr uint32_t EN_NET_SESSION = 0x50f9a8;
constexpr uint32_t NS_GUID = 0,            // guest address of the game's application GUID
                   NS_HOSTING = 12,        // 1 after a host attempt, 0 after a join attempt
                   NS_OPEN = 16,           // 1 while this machine is in an opened session
                   NS_NETWORK = 24,        // 1 once the DirectPlay objects exist: a network game
                   NS_GAME_TYPE = 28,
                   NS_PROVIDER_COUNT = 32, // service providers found (signed)
                   NS_DPLAY3 = 36,         // the IDirectPlay3A object
                   NS_DPLAY = 40,          // the IDirectPlay object DirectPlayCreate made
                   NS_PROVIDERS = 44,      // the service-provider list, the connection screen's slots
                   NS_WORKER = 48,         // the session browser's record
                   NS_PLAYERS = 52,        // the player list; its word +48 is the game's own player id
                   NS_JOINED = 56;         // the joined session's members, a keyed list

// Method offsets of IDirectPlay3A; EnableNewPlayers is IDirectPlay's.
constexpr uint32_t DP_QUERY_INTERFACE = 0, DP_RELEASE = 8, DP_CLOSE = 16, DP_CREATE_PLAYER = 24,
                   DP_DESTROY_PLAYER = 36, DP_ENUM_SESSIONS = 52, DP_GET_CAPS = 56, DP_OPEN = 96,
                   DP_ENABLE_NEW_PLAYERS = 40;

// DPSESSIONDESC2.
constexpr uint32_t SESSION_DESC_SIZE = 0, SESSION_DESC_FLAGS = 4, SESSION_DESC_INSTANCE = 8, SESSION_DESC_APPLICATION = 24, SESSION_DESC_MAX_PLAYERS = 40,
                   SESSION_DESC_CURRENT_PLAYERS = 44, SESSION_DESC_NAME = 48, SESSION_DESC_PASSWORD = 52, SESSION_DESC_USER = 64;
constexpr uint32_t SESSION_DESC_BYTES = 80, GUID_BYTES = 16;

// The game's import of DirectPlayCreate and the identifier of IDirectPlay3A.
constexpr uint32_t EN_IID_DIRECTPLAY3A = 0x4e51f4;

uint32_t dsound_create(const rt_callbacks* cb, uint32_t session, uint32_t provider);
uint32_t free_session_sound(const rt_callbacks* cb, uint32_t session);
uint32_t dsound_buffer_release(const rt_callbacks* cb, uint32_t session);
uint32_t sound_object_free(const rt_callbacks* cb, uint32_t session);
