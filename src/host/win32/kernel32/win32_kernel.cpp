#include "host/win32/kernel32/win32_kernel.h"

#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/os/os.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_threads.h"

#include <cstdio>

namespace {

constexpr uint32_t IMPORT_SLOTS_LO = 0xc90000;
constexpr uint32_t IMPORT_SLOTS_HI = 0xc91600;
constexpr size_t IMPORT_TEXT = 96;

const char* const PREFIXES[] = {"KERNEL32.dll!", "KERNEL32.DLL!", "USER32.dll!", "USER32.DLL!", "ole32.dll!"};

// Each slot holds its own address, so a call through the slot's content
// reaches the slot's binding.
void fill_import_slots()
{
    for (uint32_t slot = IMPORT_SLOTS_LO; slot < IMPORT_SLOTS_HI; slot += 4)
        if (rt_import_name(slot))
            g_wr32(slot, slot);
}

const int startup_registered = rt_register_startup(w32_kernel_startup);

} // namespace

void w32_kernel_startup()
{
    w32_t0 = os_clock_ns();
    w32_frame_clock_own_thread();
    w32_lock();
    fill_import_slots();
}

void w32_bind_kernel_import(const char* name, rt_host_fn fn)
{
    bool found = false;
    for (const char* prefix : PREFIXES) {
        char text[IMPORT_TEXT];
        snprintf(text, sizeof text, "%s%s", prefix, name);
        uint32_t slot = rt_import_slot(text);
        if (!slot)
            continue;
        // The import list's own copy of the text lives as long as the process.
        rt_bind_import(rt_import_name(slot), fn);
        found = true;
    }
    if (!found)
        fprintf(stderr, "kx5: host: %s is not imported\n", name);
}
