// The game's network layer on a synthetic image: the platform image with the
// stand-in DirectPlay, the game's session object at its place with a player
// list, a member list and the stand-in's IDirectPlay3A, and this machine a
// member (or the host) of a session of the engine whose host is peer 1, so
// that players' ids say which machine they are on (peer number in byte 1).
#pragma once
#include "kit/calls.h"
#include "kit/dplay.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

// Players of the tests: the local player on peer 2, the host's on peer 1
// and a third machine's on peer 3.
constexpr uint32_t NET_LOCAL_ID = 0x0201, NET_HOST_ID = 0x0101, NET_THIRD_ID = 0x0301, NET_STRANGER_ID = 0x0901;

// A class-17 control message of 32 bytes (or more, for text).
std::vector<uint8_t> net_control(uint8_t sub_type, uint32_t w16 = 0, uint32_t w20 = 0, uint32_t w24 = 0,
                                 const std::string& text = "");
// A DirectPlay system message as Receive builds it: the head words, then the bytes.
std::vector<uint8_t> net_system(std::initializer_list<uint32_t> head, const std::vector<uint8_t>& data = {});

// The stand-in of the game's human car of a player: the first of the eight
// human cars whose player word (+2196) is word, else the first car.
uint32_t human_car_by_player_word(uint32_t word);

struct game_net_process : dplay_process {
    uint32_t members = 0; // the member list's header
    // The game functions of other subsystems that the layer calls land in
    // this log under their hexadecimal addresses: stand-ins answered by the
    // log where nothing is bound, the bound ones watched.
    call_log log;
    // The input poll counts here; the cancel control reads as pressed while set.
    int polls = 0;
    bool cancel = false;
    std::function<void()> on_poll; // run at every poll, after the count
    // Set before SetUp: received chat goes to the lobby's own chat rows
    // instead of the stand-ins that record what they were given.
    bool lobby_chat = false;

    void SetUp() override;
    void TearDown() override;
    // This machine hosts (the engine's peer 1, the session's hosting flag) or
    // is the member on peer 2.
    void set_hosting(bool host);
    // Node i of the player list with the id, slot and short name; the count
    // becomes at least i + 1.
    uint32_t put_player(int i, uint32_t id, uint32_t slot, const std::string& name = "");
    // The local player, the host's and the third machine's, at slots 0, 1, 2.
    void three_players();
    uint32_t node(int i) const;
    // Queues the message for the pump, from the player (0 for a system message).
    void deliver(uint32_t from, const std::vector<uint8_t>& bytes);
    // Runs the receive pump at its guest address.
    void pump();
    // The words at +16, +20 of the sent messages of a sub-type, "to:w16,w20".
    std::vector<std::string> sent(uint8_t sub_type) const;
};

} // namespace kit
