// The one way the USER32 files bind an import by name.
#pragma once
#include "host/runtime/bind.h"

// Binds fn to "USER32.dll!" + name and to "USER32.DLL!" + name, whichever the
// game imports; says so once when it imports neither.
void w32_bind_user_import(const char* name, rt_host_fn fn);
