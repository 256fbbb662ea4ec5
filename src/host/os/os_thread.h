// Threads, a mutex, a condition variable with deadlines on the monotonic
// clock (os_clock_ns), and sleeping: what the emulated kernel's threads and
// guest lock are built on.
#pragma once
#include <cstddef>
#include <cstdint>

struct os_mutex;
struct os_cond;

// A plain (non-recursive) mutex; null when it cannot be made.
os_mutex* os_mutex_new();
void os_mutex_lock(os_mutex* m);
void os_mutex_unlock(os_mutex* m);

// A condition variable whose timed waits run on the monotonic clock.
os_cond* os_cond_new();
void os_cond_broadcast(os_cond* c);
// Waits with m held (released during the wait, held again after) until woken
// or until the monotonic time deadline_ns; 1 when the deadline passed, else 0.
int os_cond_wait_until(os_cond* c, os_mutex* m, uint64_t deadline_ns);

// Starts a detached thread with the given stack size running fn(arg); 0 or -1.
int os_thread_start(void (*fn)(void*), void* arg, size_t stack_size);
// Ends the calling thread.
[[noreturn]] void os_thread_exit();

void os_sleep_us(uint64_t us);
// Gives up the processor once.
void os_yield_cpu();
