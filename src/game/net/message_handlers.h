// The handlers of the game's control messages and of DirectPlay's system
// messages, the car claim of the network car selection and the collection of
// the other players' results.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The message lies in the shared message buffer, length bytes of it received.
uint32_t net_game_msg(const rt_callbacks* cb, uint32_t sender, uint32_t receiver, uint32_t length);
uint32_t net_system_msg(const rt_callbacks* cb, uint32_t message, uint32_t length);
uint32_t net_join(const rt_callbacks* cb, uint32_t car);
uint32_t net_ask_stats(const rt_callbacks* cb);

// 1 when a message from this player may speak for the host: the session
// engine's host machine sent it, or the machine next in line, whose
// announcement as the new host must get through when the old host is lost.
bool gn_from_host_line(uint32_t sender);

// Once the round runs, the car of every player who left before it (taken off
// the player list while no round ran, then set up afresh by the round start)
// is gone and out of the match, so that a round that ends with one car left
// can end; cars already gone stay as they are.
void gn_left_cars_out(const rt_callbacks* cb);
