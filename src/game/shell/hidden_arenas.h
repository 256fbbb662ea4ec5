// The hidden-arena setting: the pickup counters that open the hidden arenas
// read as taken while it is on.
#pragma once
#include <cstdint>

// Counters that open a hidden arena, and the one that opens it only in the
// network host dialog's lists.
constexpr uint32_t QA_ARENA_COUNTERS[] = {35, 36, 37}, QA_HOST_COUNTER = 31;

// Forgets the host dialog's build flag.
void qol_arenas_reset();
