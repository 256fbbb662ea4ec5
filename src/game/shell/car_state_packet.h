// The car-state packet that every machine of a network round sends once a
// frame: its own car's state, the messages queued during the frame and an
// end byte; and the applying of a packet received from another machine.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The packet: a header with the own car's state, the messages queued during
// the frame, an end byte; at most 1012 bytes, so that with the 12-byte
// message header it stays within what the sender accepts. A record holds one.
struct car_state_packet : guest::record<car_state_packet, 1036> {
    using record::record;
    auto heading() const { return field<int16_t, 0>(); }
    auto health() const { return field<int16_t, 2>(); }
    // The speed and the motion block's first word as ratios of the car's statistics.
    auto speed_ratio() const { return field<int16_t, 4>(); }
    auto motion_ratio() const { return field<int16_t, 6>(); }
    auto position() const { return fields<int32_t, 8, 3>(); }
    auto control_bits() const { return field<uint16_t, 20>(); }
    // The messages, then the end byte.
    auto messages() const { return fields<uint8_t, 22, 990>(); }
};
constexpr uint32_t CP_HEADER = 22, CP_SMALLEST = 23, CP_LARGEST = 1012;

// A message: the mark, its tag and the values its tag gives it.
struct packet_message : guest::record<packet_message, 8> {
    using record::record;
    auto mark() const { return field<uint8_t, 0>(); }
    auto tag() const { return field<uint8_t, 1>(); }
    auto byte_2() const { return field<uint8_t, 2>(); }
    auto byte_3() const { return field<uint8_t, 3>(); }
    auto value_16() const { return field<uint16_t, 2>(); }
    auto value_32() const { return field<uint32_t, 4>(); }
};
constexpr uint8_t CP_MARK = 42, CP_END = 127;
constexpr uint16_t CP_KEPT_BITS = 0xc000;
// The furthest message offset at which a 4- or 8-byte message still fits.
constexpr int32_t CP_LIMIT_4 = 985, CP_LIMIT_8 = 981, CP_LAST_MESSAGE = 989;
constexpr uint32_t CP_CLASS = 34;

// Eight packet records: 0 is this machine's outgoing packet, k (1..7) the
// last packet applied from the car of index k.
constexpr uint32_t CS_RECORDS = 0x622d24, CS_PLAYERS = 8;
constexpr car_state_packet packet_record(uint32_t k) { return guest::element<car_state_packet>(CS_RECORDS, int32_t(k)); }
// The number of message bytes in record 0.
constexpr guest::ref<int32_t> packet_message_offset{0x624d84};
// Set when a spawn message names this machine's player.
constexpr guest::ref<uint8_t> packet_own_spawn{0x624d88};
// Per car index: a mark message arrived; the frame counter when its packet was applied.
constexpr guest::array<uint8_t, 8> packet_marks{0x624d8c};
constexpr guest::array<uint32_t, 8> packet_stamps{0x624d94};

// The car byte behind each of the first 14 control bits; bit 12 is the freeze word's.
constexpr uint32_t CP_CONTROL_BYTES[14] = {204, 205, 206, 207, 210, 217, 218, 219, 220, 221, 222, 223, 340, 180};
constexpr int CP_FREEZE_BIT = 12;
// The four wheel probes' heights of a human car.
constexpr uint32_t CAR_LIFT[4] = {1512, 1584, 1656, 1728};

// The network layer's data: the player list (its word +48 is this machine's
// own id) and the id of the session's host (-1 until it is known).
constexpr guest::ref<uint32_t> net_host_id{0x4e7ae0};
constexpr uint32_t NET_OWN_ID = 48;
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
