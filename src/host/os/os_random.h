// The system's random source.
#pragma once
#include <cstddef>

// Fills len bytes from the system's random source; 0, or -1 when it fails.
int os_random(void* buf, size_t len);
