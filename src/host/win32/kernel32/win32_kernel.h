// The emulated KERNEL32 binding table (win32_kernel, in win32_kernel.cpp):
// fills the import slots and takes the guest lock for the main thread. The
// files of KERNEL32 each bind their own imports by name (tables win32_file,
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

// The table's function, registered as area win32_kernel.
void rt_bind_win32_kernel();
