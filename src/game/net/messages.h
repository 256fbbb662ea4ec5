// The game's messages over its DirectPlay session: the two sends with their
// class headers and sequence numbers, the receive pump that hands every
// message to its handler, the synchronisation points and the restart of the
// human cars after a round start.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

uint32_t net_send(const rt_callbacks* cb, uint32_t cls, uint32_t message, uint32_t length);
uint32_t net_send_to(const rt_callbacks* cb, uint32_t to, uint32_t sub_type, uint32_t message, uint32_t length);
uint32_t net_receive_pump(const rt_callbacks* cb);
uint32_t net_wait_ready(const rt_callbacks* cb, uint32_t point);
uint32_t humanCarsRestart(const rt_callbacks* cb);
uint32_t session_set_current(const rt_callbacks* cb, uint32_t point);

// Every synchronisation point set afresh, 0 to 19; 19 ends current.
void gn_reset_points(const rt_callbacks* cb);
// The game's millisecond clock.
uint32_t gn_now_ms(const rt_callbacks* cb);
// How long the layer waits for an answer that may never come: the session
// engine's link time-out, after which a peer counts as lost.
uint32_t gn_link_timeout_ms();
// One second of pumping and input polling on the engine's microsecond clock.
void gn_wait_second(const rt_callbacks* cb);
// Open pump records, for tests.
int gn_pump_depth();
