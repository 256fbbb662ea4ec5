// The game's network state in guest memory: the session object's words, the
// player list and its nodes, the car claims, names, results and the
// synchronisation points, and the game functions the network layer calls.
#pragma once
#include "game/engine/player_results.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/guest_record.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t GN_CARS = 15, GN_SLOTS = 8, GN_POINTS = 20, GN_KINDS = 6;
constexpr uint32_t GN_CAR_TAKEN = 0x50f580, GN_CAR_OWNER = 0x50f5bc, GN_CAR_NAMES = 0x50f8f4;
constexpr uint32_t GN_STATS_ARRIVED = 0x50f8e0, GN_SPAWN_KNOWN = 0x50f8e8;

// Messaging and synchronisation.
constexpr uint32_t GN_MSG_BUFFER = 0x50f150, GN_MSG_SIZE = 1024;
constexpr uint32_t GN_SEQ_17 = 0x4e7ad8, GN_EPOCH_17 = 0x50f560, GN_SEQ_34 = 0x4e7ad0, GN_EPOCH_34 = 0x50f550;
constexpr uint32_t GN_SYNC_READY = 0x50f5fc, GN_SYNC_HELLO = 0x50f64c;
constexpr uint32_t GN_CUR_POINT = 0x50f8cc, GN_PREV_POINT = 0x50f8d0, GN_LAST_HELLO = 0x50f8d4,
                   GN_HELLO_CLOCK = 0x50f8d8;
constexpr uint32_t GN_HOST_ID = 0x4e7ae0;
// GN_MESSAGE_FLAG: the word that control messages 9 and 10 set and clear, for
// the screens that read it.
constexpr uint32_t GN_MESSAGE_FLAG = 0x50f8dc, GN_ANSWER_STARTS = 0x50f8f0;
constexpr uint8_t GN_CLASS_CONTROL = 17, GN_CLASS_CAR_STATE = 34;
constexpr uint32_t GN_CONTROL_SIZE = 32;

// DirectPlay as the layer uses it: method offsets of IDirectPlay3A and codes.
constexpr uint32_t GN_DP_ENUM_PLAYERS = 0x30, GN_DP_RECEIVE = 0x64, GN_DP_SEND = 0x68, GN_DP_SET_PLAYER_DATA = 0x74;
constexpr uint32_t GN_DPSEND_GUARANTEED = 1, GN_DPRECEIVE_ALL = 1, GN_DPSET_GUARANTEED = 2;
constexpr uint32_t GN_DPERR_BUSY = 0x8877010e, GN_DPERR_NOMESSAGES = 0x887700be;
constexpr uint32_t GN_SYS_CREATE = 0x3, GN_SYS_DESTROY = 0x5, GN_SYS_HOST = 0x101, GN_SYS_SET_DATA = 0x102;

// Game functions.
constexpr uint32_t GF_ENUM_PLAYERS_CB = 0x4989d0;
constexpr uint32_t GN_CONTROL_CANCEL = 20;

// The first 12 bytes of every game message.
struct game_msg_header : guest::record<game_msg_header, 12> {
    using record::record;
    // 17: a control message, sent guaranteed; 34: a car-state packet.
    auto message_class() const { return field<uint8_t, 0>(); }
    auto sub_type() const { return field<uint8_t, 1>(); }
    // The class's sequence number and the count of its wraps.
    auto epoch() const { return field<uint16_t, 2>(); }
    auto sequence() const { return field<uint32_t, 8>(); }
};

// A game message as it lies in the one message buffer or is built in a frame:
// control messages are 32 bytes with their words at +16..+28, chat carries
// its text from +32, a car-state packet follows the header.
struct game_message : guest::record<game_message, 1024> {
    using record::record;
    // Where chat text starts: a chat message's length counts from here.
    static constexpr uint32_t text_at = 32;
    auto header() const { return block<game_msg_header, 0>(); }
    auto sub_type() const { return header().sub_type(); }
    auto w16() const { return field<uint32_t, 16>(); }
    auto w20() const { return field<uint32_t, 20>(); }
    auto w24() const { return field<uint32_t, 24>(); }
    auto w28() const { return field<uint32_t, 28>(); }
    auto text() const { return fields<char, text_at, size - text_at>(); }
    auto payload() const { return fields<uint8_t, 12, 1012>(); }
};

// A control message as the game builds it in its own memory before handing
// it to the send functions: the header's room (the caller sets only the
// sub-type), then the four words.
struct control_message {
    uint8_t message_class = 0, sub_type = 0;
    uint16_t epoch = 0;
    uint32_t word_4 = 0, sequence = 0, word_12 = 0;
    uint32_t w16 = 0, w20 = 0, w24 = 0, w28 = 0;
};
static_assert(sizeof(control_message) == GN_CONTROL_SIZE, "a control message is 32 bytes");
static_assert(offsetof(control_message, w16) == 16 && offsetof(control_message, sequence) == 8,
              "its words lie where the game's header and words lie");

// A synchronisation point's hellos: one word per player slot, 1 once that
// player reached the point.
struct sync_hello : guest::record<sync_hello, 32> {
    using record::record;
    auto reached() const { return fields<uint32_t, 0, 8>(); }
};

namespace gn {
constexpr game_message msg_buffer{GN_MSG_BUFFER};
constexpr guest::ref<uint32_t> control_sequence{GN_SEQ_17}, car_state_sequence{GN_SEQ_34};
constexpr guest::ref<uint16_t> control_epoch{GN_EPOCH_17}, car_state_epoch{GN_EPOCH_34};
// 1 once a point is released.
constexpr guest::array<uint32_t, GN_POINTS> sync_ready{GN_SYNC_READY};
inline sync_hello hello_of(uint32_t point) { return guest::element<sync_hello>(GN_SYNC_HELLO, int32_t(point)); }
constexpr guest::ref<uint32_t> current_point{GN_CUR_POINT}, previous_point{GN_PREV_POINT};
constexpr guest::ref<uint32_t> last_hello_ms{GN_LAST_HELLO}, hello_clock_ms{GN_HELLO_CLOCK};
// The host's DirectPlay id, -1 until the host is named.
constexpr guest::ref<uint32_t> host_id{GN_HOST_ID};
constexpr guest::ref<uint32_t> message_flag{GN_MESSAGE_FLAG};
constexpr guest::ref<uint8_t> answer_starts{GN_ANSWER_STARTS};
// The car claims: taken (1) and the slot of the owner (-1 for none).
constexpr guest::array<uint32_t, GN_CARS> car_taken{GN_CAR_TAKEN};
constexpr guest::array<int32_t, GN_CARS> car_owner{GN_CAR_OWNER};
constexpr guest::array<uint8_t, GN_SLOTS> stats_arrived{GN_STATS_ARRIVED}, spawn_known{GN_SPAWN_KNOWN};
// The name of the player who drives car c, one entry per car.
struct car_name : guest::record<car_name, 12> {
    using record::record;
    auto text() const { return fields<char, 0, 12>(); }
};
inline car_name car_name_of(int32_t car) { return guest::element<car_name>(GN_CAR_NAMES, car); }
} // namespace gn

inline uint32_t gn_player_list() { return net_session.players(); }
inline uint32_t gn_member_list() { return net_session.joined(); }
inline net_player_list gn_players() { return net_player_list{net_session.players()}; }
