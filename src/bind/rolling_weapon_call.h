// The rolling weapon's generic guest call: a host buffer is handed only to the
// callees known to take one, at their own slot and size; any other stops.
#pragma once
#include <cstdint>

uint32_t ro_call(void* user, uint32_t function, int count, const uint32_t* words, void* buffer, uint32_t size,
                 int index);
