/*
 * Hands out numbered handles for host objects and finds the objects again by value and expected
 * kind. A handle's value encodes its table index, so each lookup turns the value back into an
 * index before it reads the entry. The table takes no lock of its own and relies on callers
 * holding the guest lock.
 */
#include "host/win32/kernel32/win32_handles.h"

#include "host/runtime/bind.h"
#include "host/win32/kernel32/win32_threads.h"

#include <cstdio>
#include <string>

namespace {

struct handle_entry {
    int32_t kind;
    void* object;
};

handle_entry handles[W32_HANDLES];

// Index 0 can stand for "not a handle" because that entry is never issued; 0x1008 gives (0x1008 -
// 0x1000) / 4 = 2.
int index_of(uint32_t value)
{
    return w32_is_handle(value) ? int((value - W32_HANDLE_BASE) / 4) : 0;
}

} // namespace

uint32_t w32_last_error;
uint64_t w32_t0;

int w32_is_handle(uint32_t value)
{
    return value > W32_HANDLE_BASE && value < W32_HANDLE_BASE + 4 * W32_HANDLES && value % 4 == 0;
}

uint32_t w32_handle_new(int kind, void* object)
{
    for (int i = 1; i < W32_HANDLES; i++) {
        if (handles[i].kind == W32_FREE) {
            handles[i] = {kind, object};
            return W32_HANDLE_BASE + 4 * uint32_t(i);
        }
    }
    // Which kind filled it says which close the game or the host misses.
    int count[W32_REGKEY + 1] = {};
    // A kind outside the known range is counted under 0, so it cannot index past the array.
    for (int i = 1; i < W32_HANDLES; i++)
        count[handles[i].kind >= 0 && handles[i].kind <= W32_REGKEY ? handles[i].kind : 0]++;
    fprintf(stderr,
            "kx5: handles held: files %d, mutexes %d, events %d, threads %d, libraries %d, GDI objects %d, "
            "window resources %d, registry keys %d\n",
            count[W32_FILE], count[W32_MUTEX], count[W32_EVENT], count[W32_THREAD], count[W32_LIBRARY], count[W32_GDI],
            count[W32_USER], count[W32_REGKEY]);
    rt_stop("host handle table full", 0);
}

void* w32_handle_get(uint32_t handle, int kind)
{
    int i = index_of(handle);
    // The kind check keeps callers from casting the object to the wrong type.
    return i && handles[i].kind == kind ? handles[i].object : nullptr;
}

int w32_handle_type(uint32_t handle)
{
    int i = index_of(handle);
    return i ? handles[i].kind : 0;
}

void w32_handle_free(uint32_t handle)
{
    int i = index_of(handle);
    if (i)
        handles[i] = {W32_FREE, nullptr};
}

void w32_handles_reset()
{
    for (int i = 1; i < W32_HANDLES; i++) {
        handle_entry& e = handles[i];
        if (e.kind == W32_THREAD && e.object && !static_cast<w32_thread*>(e.object)->finished)
            continue; // a thread that still runs keeps its record and its entry
        if (e.kind == W32_LIBRARY || e.kind == W32_REGKEY) {
            delete static_cast<std::string*>(e.object);
        } else if (e.kind != W32_FREE) {
            // Files, mutexes, events and finished threads go as CloseHandle takes them.
            const uint32_t w[1] = {W32_HANDLE_BASE + 4 * uint32_t(i)};
            // The close call gets only the handle value, so the entry must still be filled here.
            w32_close_handle(w, 1);
        }
        e = {W32_FREE, nullptr};
    }
    w32_last_error = 0;
    w32_t0 = 0;
}
