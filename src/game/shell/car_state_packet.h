// The car-state packet that every machine of a network round sends once a
// frame: its own car's state, the messages queued during the frame and an
// end byte; and the applying of a packet received from another machine.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

// Eight packet records: 0 is this machine's outgoing packet, k (1..7) the
// last packet applied from the car of index k.
constexpr uint32_t CS_RECORDS = 0x622d24, CS_RECORD = 1036, CS_PLAYERS = 8;
constexpr uint32_t CS_MESSAGES = CS_RECORDS + 22, CS_OFFSET = 0x624d84, CS_OWN_SPAWN = 0x624d88,
                   CS_MARKS = 0x624d8c, CS_STAMPS = 0x624d94;
// The packet: header, messages, end byte; at most 1012 bytes, so that with
// the 12-byte message header it stays within what the sender accepts.
constexpr uint32_t CP_HEADING = 0, CP_HEALTH = 2, CP_SPEED = 4, CP_MOTION = 6, CP_POS = 8, CP_BITS = 20,
                   CP_HEADER = 22, CP_SMALLEST = 23, CP_LARGEST = 1012;
constexpr uint8_t CP_MARK = 42, CP_END = 127;
constexpr uint16_t CP_KEPT_BITS = 0xc000;
// The furthest message offset at which a 4- or 8-byte message still fits.
constexpr int32_t CP_LIMIT_4 = 985, CP_LIMIT_8 = 981, CP_LAST_MESSAGE = 989;
constexpr uint32_t CP_CLASS = 34;

// The car byte behind each of the first 14 control bits; bit 12 is the freeze word's.
constexpr uint32_t CP_CONTROL_BYTES[14] = {204, 205, 206, 207, 210, 217, 218, 219, 220, 221, 222, 223, 340, 180};
constexpr int CP_FREEZE_BIT = 12;

// Human car record fields the packet carries.
constexpr uint32_t CAR_TYPE = 144, CAR_LOCK = 167, CAR_HOLD = 338, CAR_FREEZE = 340, CAR_STAT_412 = 412,
                   CAR_HEALTH = 472, CAR_STAT_492 = 492, CAR_SPAWN = 520, CAR_FIRST_MOTION_WORD = 1732, CAR_SPEED = 1742,
                   CAR_POS = 1764, CAR_HEADING = 1784, CAR_TRAVEL = 1796, CAR_2172 = 2172, CAR_NET_ID = 2196;
constexpr uint32_t CAR_LIFT[4] = {1512, 1584, 1656, 1728};

// The network layer's data: the player list (its word +48 is this machine's
// own id) and the id of the session's host (-1 until it is known).
constexpr uint32_t NET_PLAYER_LIST = 0x50f9dc, NET_OWN_ID = 48, NET_HOST_ID = 0x4e7ae0;
constexpr uint32_t CS_APPLY_FRAME = 32;

void car_net_state(ShellContext52* c, uint32_t car, uint8_t is_human);
void sh_net_msg_ab(const ShellContext* c, uint8_t a, uint8_t b);
void sh_net_msg_abc(const ShellContext* c, uint8_t a, uint8_t b, uint8_t cc);
void sh_net_msg_a32(const ShellContext* c, uint8_t a, uint32_t value);
void sh_net_msg_a16_32(const ShellContext* c, uint8_t a, uint16_t b, uint32_t cc);
void sh_net_flush(const ShellContext* c, uint8_t reset);
void sh_players_reset_ex(const ShellContext* c, uint8_t all);
void sh_players_reset(const ShellContext* c);
// Applies a packet of length bytes at payload from the car of index sender.
void net_car_apply(const ShellContext* c, uint32_t frame, uint32_t payload, uint32_t length, uint32_t sender);
