// Game threads, events, mutexes, waits, sleeping, thread-local storage and
// the process functions of the emulated KERNEL32, all under the guest lock.
#pragma once
#include <atomic>
#include <cstdint>

// One record for mutexes and events.
struct w32_sync {
    int32_t manual_reset; // events
    int32_t signalled;    // events
    int32_t owner;        // mutexes: owner thread id, 0 when free
    int32_t count;        // mutexes: recursion count
};

// One record per CreateThread; it lives until the thread has finished and its
// handle has been closed, whichever comes last, or until it is one of more
// than W32_FINISHED_KEPT finished threads whose handles nobody closed.
struct w32_thread {
    int32_t id;
    uint32_t start;
    uint32_t parameter;
    int32_t exit_code;
    uint32_t handle;
    int32_t finished;
    std::atomic<int32_t> terminate_requested; // set under the guest lock, read by a sleeper without it
    int32_t closed;
    uint32_t finish_order; // counts the finished threads whose handles were still open
    std::atomic<int32_t> parked; // it has given up the guest lock once (slept, waited or ended)
};

// How many finished threads whose handles were never closed keep their entry
// and record. The game ends its CD monitor with TerminateThread and forgets
// the handle each time its music stops, as Windows lets a program do; with
// the table's 1024 entries the oldest of them must make room.
constexpr int W32_FINISHED_KEPT = 16;

constexpr uint32_t W32_WAIT_OBJECT_0 = 0;
constexpr uint32_t W32_WAIT_TIMEOUT = 258;
constexpr uint32_t W32_INFINITE = 0xffffffff;
constexpr uint32_t W32_CURRENT_THREAD = 0xfffffffe;
constexpr uint32_t W32_PROCESS_ID = 256;

// Back to the state before start-up: the calling thread gives the guest lock
// back if it holds it, thread ids count from 2 again and no TLS index is
// taken. Called while no game thread runs; the thread records go with the
// handle table's reset.
void w32_threads_reset();

// The emulated imports; argument words in Win32 order.
uint64_t w32_create_thread(const uint32_t* w, int n);
uint64_t w32_exit_thread(const uint32_t* w, int n);
uint64_t w32_terminate_thread(const uint32_t* w, int n);
uint64_t w32_get_current_thread_id(const uint32_t* w, int n);
uint64_t w32_get_current_thread(const uint32_t* w, int n);
uint64_t w32_get_current_process_id(const uint32_t* w, int n);
uint64_t w32_get_exit_code_process(const uint32_t* w, int n);
uint64_t w32_create_process(const uint32_t* w, int n);
uint64_t w32_exit_process(const uint32_t* w, int n);
uint64_t w32_create_event(const uint32_t* w, int n);
uint64_t w32_set_event(const uint32_t* w, int n);
uint64_t w32_create_mutex(const uint32_t* w, int n);
uint64_t w32_release_mutex(const uint32_t* w, int n);
uint64_t w32_wait_for_single_object(const uint32_t* w, int n);
uint64_t w32_sleep(const uint32_t* w, int n);
uint64_t w32_close_handle(const uint32_t* w, int n);
uint64_t w32_tls_alloc(const uint32_t* w, int n);
uint64_t w32_tls_free(const uint32_t* w, int n);
uint64_t w32_tls_set_value(const uint32_t* w, int n);
uint64_t w32_tls_get_value(const uint32_t* w, int n);
uint64_t w32_get_last_error(const uint32_t* w, int n);

// The table of these imports, registered as area win32_threads.
void rt_bind_win32_threads();
