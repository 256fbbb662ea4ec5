// The network car wait: the chosen car turns while the players list shows
// who is in the session, until every machine has reached the wait point.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

constexpr uint32_t SH_NET_WAIT_FRAME = 808;

uint32_t net_wait(const ShellContext* c, uint32_t frame);
// Draws the players' names and cars beside the list item; w holds the
// ordering table in use. The text buffer is the context's frame.
void net_player_names(ShellContext52* c, uint32_t item, uint32_t w);
