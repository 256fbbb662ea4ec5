// The emulated KERNEL32 binding table (win32_kernel, in win32_kernel.cpp),
// which binds every emulated KERNEL32 import by name, and the kernel's part
// of start-up.
#pragma once
#include "host/runtime/bind.h"

// One import of the kernel table: its bare name and host function.
struct w32_import {
    const char* name;
    rt_host_fn fn;
};

// Binds one bare import name under each DLL prefix the game may spell it
// with ("KERNEL32.dll!", "KERNEL32.DLL!", "USER32.dll!", "USER32.DLL!",
// "ole32.dll!"); prints "kx5: host: <name> is not imported" when none matched.
void w32_bind_kernel_import(const char* name, rt_host_fn fn);

// The file, console, memory, module, resource, string and clock imports of
// the kernel table live beside their services; each binds its own rows with
// w32_bind_kernel_import. The table calls them while it binds.
void w32_bind_files();
void w32_bind_memory();

// Run by rt_startup once the image is loaded: sets the clock origin, fills
// the import slots (each holds its own address) and takes the guest lock for
// the main thread.
void w32_kernel_startup();

// The table's function, registered as area win32_kernel.
void rt_bind_win32_kernel();
