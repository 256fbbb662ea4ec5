// The network session object: its DirectPlay objects made for a service
// provider, leaving a session with or without them, and freeing the object.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "game/engine/win32_records.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The game's network session object: its DirectPlay objects, its lists and
// the session browser's record.
struct game_net_session : guest::record<game_net_session, 60> {
    using record::record;
    // The guest address of the game's application GUID.
    auto application_guid() const { return field<uint32_t, 0>(); }
    auto word_4() const { return field<uint32_t, 4>(); }
    // 1 after a host attempt, 0 after a join attempt.
    auto hosting() const { return field<uint32_t, 12>(); }
    // 1 while this machine is in an opened session.
    auto session_open() const { return field<uint32_t, 16>(); }
    auto word_20() const { return field<uint32_t, 20>(); }
    // 1 once the DirectPlay objects exist: a network game.
    auto network() const { return field<uint32_t, 24>(); }
    auto game_type() const { return field<uint32_t, 28>(); }
    auto provider_count() const { return field<int32_t, 32>(); }
    // The IDirectPlay3A object, and the IDirectPlay object DirectPlayCreate made.
    auto dplay3() const { return field<uint32_t, 36>(); }
    auto dplay() const { return field<uint32_t, 40>(); }
    // The player-slot list, the connection screen's slots.
    auto player_slots() const { return field<uint32_t, 44>(); }
    // The session browser's record.
    auto worker() const { return field<uint32_t, 48>(); }
    // The eight-slot player record; the local player's id is its word +48.
    auto players() const { return field<uint32_t, 52>(); }
    // The joined session's members, a keyed list (0 when none).
    auto joined() const { return field<uint32_t, 56>(); }
};
constexpr game_net_session net_session{0x50f9a8};


// Method offsets of IDirectPlay3A; EnableNewPlayers is IDirectPlay's.
constexpr uint32_t DP_QUERY_INTERFACE = 0, DP_RELEASE = 8, DP_CLOSE = 16, DP_CREATE_PLAYER = 24,
                   DP_DESTROY_PLAYER = 36, DP_ENUM_SESSIONS = 52, DP_GET_CAPS = 56, DP_OPEN = 96,
                   DP_ENABLE_NEW_PLAYERS = 40;

// DPSESSIONDESC2.
struct dp_session_desc : guest::record<dp_session_desc, 80> {
    using record::record;
    auto struct_size() const { return field<uint32_t, 0>(); }
    auto flags() const { return field<uint32_t, 4>(); }
    auto guid_instance() const { return fields<uint8_t, 8, 16>(); }
    auto guid_application() const { return fields<uint8_t, 24, 16>(); }
    auto max_players() const { return field<uint32_t, 40>(); }
    auto current_players() const { return field<uint32_t, 44>(); }
    auto session_name() const { return field<uint32_t, 48>(); }
    auto password() const { return field<uint32_t, 52>(); }
    auto user() const { return fields<uint32_t, 64, 4>(); }
};

// The game's import of DirectPlayCreate and the identifier of IDirectPlay3A.
constexpr uint32_t EN_IID_DIRECTPLAY3A = 0x4e51f4;

uint32_t dsound_create(const rt_callbacks* cb, uint32_t session, uint32_t provider);
uint32_t free_session_sound(const rt_callbacks* cb, uint32_t session);
uint32_t dsound_buffer_release(const rt_callbacks* cb, uint32_t session);
uint32_t sound_object_free(const rt_callbacks* cb, uint32_t session);
