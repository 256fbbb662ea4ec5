// The small platform layer: what Windows gave the game's host, over POSIX.
// Everything platform-specific that the runtime needs lives behind these calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reserves and commits size bytes of zeroed, readable and writable memory.
void* os_reserve(size_t size);
// Gives a reserved block back whole.
int os_release(void* p, size_t size);
// The block is committed at reservation: committing a range always succeeds.
int os_commit(void* p, size_t size);
// Sets size bytes of a reserved block to zero. Whole pages are handed back to
// the system instead of written, so zeroing a large range the program has not
// touched costs no page faults.
void os_zero(void* p, size_t size);
// The upper limit of the calling thread's stack.
void* os_stack_top();
// 0 when the folder was made or already exists, else -1.
int os_mkdir(const char* path);
// Sets a variable of the process environment: 0 or -1.
int os_setenv(const char* name, const char* value);
// A monotonic clock in nanoseconds, microseconds and milliseconds.
uint64_t os_clock_ns();
uint64_t os_clock_us();
uint64_t os_clock_ms();
// Compares ignoring the case of ASCII letters, as strcmp orders.
int os_strcasecmp(const char* a, const char* b);
int os_strncasecmp(const char* a, const char* b, size_t n);
// Holds a stream for one thread while it writes a line in several calls.
void os_stream_lock(FILE* stream);
void os_stream_unlock(FILE* stream);
