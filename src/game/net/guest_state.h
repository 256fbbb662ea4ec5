// The game's network state in guest memory: the session object's words, the
// player list and its nodes, the car claims, names, results and the
// synchronisation points, and the game functions the network layer calls.
#pragma once
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstdint>

constexpr uint32_t GN_SESSION = EN_NET_SESSION;
constexpr uint32_t GN_PLAYER_LIST_AT = GN_SESSION + NS_PLAYERS, GN_MEMBER_LIST_AT = GN_SESSION + NS_JOINED;

constexpr int32_t GN_CARS = 15, GN_SLOTS = 8, GN_POINTS = 20, GN_KINDS = 6;
constexpr uint32_t GN_CAR_TAKEN = 0x50f580, GN_CAR_OWNER = 0x50f5bc, GN_CAR_NAMES = 0x50f8f4, GN_CAR_NAME_SIZE = 12;
constexpr uint32_t GN_STATS_ARRIVED = 0x50f8e0, GN_SPAWN_KNOWN = 0x50f8e8;
constexpr uint32_t GN_RESULTS = 0x624db8, GN_RESULT_SIZE = 12;
constexpr uint32_t GN_SETUP_CARS = 0x624ead;
constexpr uint32_t GN_HUMAN_CARS = 0x5030a8, GN_HUMAN_CAR_SIZE = 2200, GN_CAR_PLAYER_ID = 2196, GN_CAR_START = 520,
                   GN_CAR_LEFT = 472;

// Messaging and synchronisation.
constexpr uint32_t GN_MSG_BUFFER = 0x50f150, GN_MSG_SIZE = 1024, GN_HEADER = 12;
constexpr uint32_t GN_SEQ_17 = 0x4e7ad8, GN_EPOCH_17 = 0x50f560, GN_SEQ_34 = 0x4e7ad0, GN_EPOCH_34 = 0x50f550;
constexpr uint32_t GN_SYNC_READY = 0x50f5fc, GN_SYNC_HELLO = 0x50f64c, GN_HELLO_SIZE = 32;
constexpr uint32_t GN_CUR_POINT = 0x50f8cc, GN_PREV_POINT = 0x50f8d0, GN_LAST_HELLO = 0x50f8d4,
                   GN_HELLO_CLOCK = 0x50f8d8;
constexpr uint32_t GN_HOST_ID = 0x4e7ae0;
// GN_MESSAGE_FLAG: the word that control messages 9 and 10 set and clear, for
// the screens that read it.
constexpr uint32_t GN_MESSAGE_FLAG = 0x50f8dc, GN_ANSWER_STARTS = 0x50f8f0;
constexpr uint8_t GN_CLASS_CONTROL = 17, GN_CLASS_CAR_STATE = 34;
constexpr uint32_t GN_CONTROL_SIZE = 32, GN_W16 = 16, GN_W20 = 20, GN_W24 = 24, GN_TEXT = 32;

// DirectPlay as the layer uses it: method offsets of IDirectPlay3A and codes.
constexpr uint32_t GN_DP_ENUM_PLAYERS = 0x30, GN_DP_RECEIVE = 0x64, GN_DP_SEND = 0x68, GN_DP_SET_PLAYER_DATA = 0x74;
constexpr uint32_t GN_DPSEND_GUARANTEED = 1, GN_DPRECEIVE_ALL = 1, GN_DPSET_GUARANTEED = 2;
constexpr uint32_t GN_DPERR_BUSY = 0x8877010e, GN_DPERR_NOMESSAGES = 0x887700be;
constexpr uint32_t GN_SYS_CREATE = 0x3, GN_SYS_DESTROY = 0x5, GN_SYS_HOST = 0x101, GN_SYS_SET_DATA = 0x102;

// Game functions.
constexpr uint32_t GF_ENUM_PLAYERS_CB = 0x4989d0;
constexpr uint32_t GN_CONTROL_CANCEL = 20;

inline uint32_t gn_player_list() { return g_rd32(GN_PLAYER_LIST_AT); }
inline uint32_t gn_member_list() { return g_rd32(GN_MEMBER_LIST_AT); }
