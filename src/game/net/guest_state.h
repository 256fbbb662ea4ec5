// The game's network state in guest memory: the session object's words, the
// player list and its nodes, the car claims, names, results and the
// synchronisation points, and the game functions the network layer calls.
#pragma once
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "host/runtime/game_fn.h"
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
constexpr uint32_t GF_NET_IS_MULTIPLAYER = 0x4632b0;
constexpr uint32_t GF_NET_SEND = 0x463e38;
constexpr uint32_t GF_NET_SEND_TO = 0x463d9c;
constexpr game_fn<0x463f78, 0> GF_NET_PUMP{};
constexpr game_fn<0x46441c, 3> GF_NET_GAME_MSG{};
constexpr game_fn<0x464088, 2> GF_NET_SYSTEM_MSG{};
constexpr game_fn<0x4671c8, 0> GF_LOBBY_REMOVED{};
constexpr game_fn<0x467224, 1> GF_LOBBY_START{};
constexpr game_fn<0x4aaa58, 1> GF_SESSION_FLAG{};
constexpr game_fn<0x4aaa5c, 1> GF_SESSION_HOSTING{};
constexpr game_fn<0x4aa68c, 1> GF_SESSION_DPLAY3{};
constexpr game_fn<0x4aaa60, 1> GF_SET_HOSTING{};
constexpr game_fn<0x4aa5b8, 1> GF_SESSION_CLOSE{};
constexpr game_fn<0x4abd38, 1> GF_THREAD_STOP{};
constexpr game_fn<0x4aab90, 1> GF_ERROR_INIT{};
constexpr game_fn<0x4aabc4, 1> GF_ERROR_DONE{};
constexpr game_fn<0x4aac00, 2> GF_ERROR_NAME{};
constexpr game_fn<0x498968, 1> GF_WORD_24{};
constexpr game_fn<0x498660, 2> GF_TABLE_FIND_SLOT{};
constexpr game_fn<0x498634, 2> GF_TABLE_BLOCK{};
constexpr game_fn<0x4986f8, 3> GF_TABLE_SET_CAR{};
constexpr game_fn<0x498820, 2> GF_TABLE_REMOVE{};
constexpr game_fn<0x498380, 2> GF_RECORDS_RESET{};
constexpr game_fn<0x497c50, 2> GF_LIST_FIND{};
constexpr game_fn<0x498194, 3> GF_MEMBER_PRESENT{};
constexpr game_fn<0x4981e0, 3> GF_MEMBER_KIND{};
constexpr game_fn<0x498250, 3> GF_MEMBER_MODE{};
constexpr uint32_t GF_ENUM_PLAYERS_CB = 0x4989d0;
constexpr game_fn<0x493748, 0> GF_INPUT_POLL{};
constexpr game_fn<0x4936ac, 2> GF_INPUT_CHECK{};
constexpr game_fn<0x493038, 0> GF_CLOCK_US{};
constexpr game_fn<0x473714, 3> GF_CAR_STATE_APPLY{};
constexpr game_fn<0x45ba64, 1> GF_PLAYER_CAR_RESET{};
constexpr game_fn<0x45b988, 1> GF_HUMAN_CAR_BY_ID{};
constexpr game_fn<0x46ca60, 0> GF_ROUND_RUNS{};
constexpr game_fn<0x45afbc, 2> GF_HUMAN_CAR_OF_SLOT{};
constexpr game_fn<0x436040, 2> GF_HUD_POST{};
constexpr game_fn<0x45edd0, 1> GF_CAR_LEAVE{};
constexpr uint32_t GF_CHAT_ADD = 0x4670fc;
constexpr uint32_t GF_CHAT_PRIVATE = 0x467160;
constexpr game_fn<0x4671e8, 1> GF_NET_SET_FLAG{};
constexpr game_fn<0x4a6f80, 1> GF_WIDGET_FOCUS{};
constexpr uint32_t GN_CONTROL_CANCEL = 20;

inline uint32_t gn_player_list() { return g_rd32(GN_PLAYER_LIST_AT); }
inline uint32_t gn_member_list() { return g_rd32(GN_MEMBER_LIST_AT); }
