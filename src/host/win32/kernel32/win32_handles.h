// The emulated kernel's one table of typed handles, the process-wide last
// error, and the guest lock under which all game code and emulated calls run.
#pragma once
#include <cstdint>

// Handle of entry i is 0x1000 + 4 x i; entry 0 is never handed out.
constexpr int W32_HANDLES = 1024;
constexpr uint32_t W32_HANDLE_BASE = 0x1000;

// Kinds of handle entries; 0 marks a free entry.
enum w32_kind : int32_t {
    W32_FREE = 0,
    W32_FILE = 1,    // w32_file record, closed and deleted by CloseHandle
    W32_MUTEX = 2,   // w32_sync
    W32_EVENT = 3,   // w32_sync
    W32_THREAD = 4,  // w32_thread
    W32_LIBRARY = 5, // a copy of the library name
    W32_GDI = 6,     // a GDI object
    W32_USER = 7,    // nothing (icons, cursors, menus, accelerator tables)
    W32_REGKEY = 8,  // a copy of the registry key path
};

// The object of a file handle: made with new by CreateFileA; CloseHandle
// closes the descriptor and deletes the record.
struct w32_file {
    int32_t fd;
};

// Takes the lowest free entry; a full table stops the program.
uint32_t w32_handle_new(int kind, void* object);
// The object, or null when the value is not a handle or holds another kind.
void* w32_handle_get(uint32_t handle, int kind);
// The kind, or 0 when the value is not a handle (a free entry is also 0).
int w32_handle_type(uint32_t handle);
// Frees the entry; the object itself is not freed. Non-handles are ignored.
void w32_handle_free(uint32_t handle);
// 1 when the value is one the table could have issued (0x1004..0x1ffc, step 4).
int w32_is_handle(uint32_t value);
// Closes every entry and frees the objects of the kinds above, except GDI
// objects, which gdi_reset frees first; a thread that still runs keeps its
// entry. Also clears the last error and the clock origin.
void w32_handles_reset();

// What GetLastError returns: one value for the whole process.
extern uint32_t w32_last_error;

// The monotonic clock (os_clock_ns) read at the kernel's start-up: the time
// base of the kernel's clocks.
extern uint64_t w32_t0;

// Takes the guest lock as a counted waiter / releases it.
void w32_lock();
void w32_unlock();
// Lets a thread waiting for the lock run; returns at once when none waits.
void w32_yield();
// Bracket host work that may block while the lock is held: begin releases
// the lock, end takes it back and ends the calling game thread there when
// TerminateThread marked it.
void w32_block_begin();
void w32_block_end();
// The calling thread's id: 2, 3, ... for game threads, 1 for all others.
uint32_t w32_thread_id();
