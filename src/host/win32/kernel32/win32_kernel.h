// The kernel's part of start-up and the binding of KERNEL32 imports by name:
// the files of KERNEL32 each bind their own imports (tables win32_file,
// win32_memory, win32_threads).
#pragma once
#include "host/runtime/bind.h"

// One import row of a table: its bare name and host function.
struct w32_import {
    const char* name;
    rt_host_fn fn;
};

// Binds one bare import name under each DLL prefix the game may spell it
// with ("KERNEL32.dll!", "KERNEL32.DLL!", "USER32.dll!", "USER32.DLL!",
// "ole32.dll!"); prints "kx5: host: <name> is not imported" when none matched.
void w32_bind_kernel_import(const char* name, rt_host_fn fn);

// Run by rt_startup once the image is loaded: sets the clock origin, fills
// the import slots (each holds its own address) and takes the guest lock for
// the main thread.
void w32_kernel_startup();

