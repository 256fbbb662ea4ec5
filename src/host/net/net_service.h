// What the game's network layer asks of the session engine behind the
// emulated DirectPlay: which machine a player belongs to and which hosts.
#pragma once
#include <cstdint>

// The machine of the session that a player id belongs to (its peer number).
uint32_t net_machine_of(uint32_t player_id);
// The machine that hosts the session now (0 before any session).
uint32_t net_host_machine();
