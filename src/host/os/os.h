// The small platform layer: what Windows gave the game's host, over POSIX.
// Everything platform-specific that the runtime needs lives behind these calls.
#pragma once
#include <cstddef>
#include <cstdint>

// Reserves and commits size bytes of zeroed, readable and writable memory.
void* os_reserve(size_t size);
// Gives a reserved block back whole.
int os_release(void* p, size_t size);
// The block is committed at reservation: committing a range always succeeds.
int os_commit(void* p, size_t size);
// The upper limit of the calling thread's stack.
void* os_stack_top();
// 0 when the folder was made or already exists, else -1.
int os_mkdir(const char* path);
// Reads up to len bytes from a host descriptor, an interrupted read retried:
// the bytes read (0 at the end of the file), or -1.
int64_t os_read(int fd, void* buf, size_t len);
// Sets a variable of the process environment: 0 or -1.
int os_setenv(const char* name, const char* value);
// A monotonic clock in nanoseconds and microseconds.
uint64_t os_clock_ns();
uint64_t os_clock_us();
