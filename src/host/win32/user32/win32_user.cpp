// The one way the USER32 files bind an import by name: windows and classes,
// the message queue and pump, and the rest of USER32 each bind their own.
#include "host/win32/user32/win32_user.h"

#include "host/runtime/loader.h"

#include <cstdio>
#include <initializer_list>

void w32_bind_user_import(const char* name, rt_host_fn fn)
{
    bool found = false;
    for (const char* dll : {"USER32.dll!", "USER32.DLL!"}) {
        char text[80];
        snprintf(text, sizeof text, "%s%s", dll, name);
        if (uint32_t slot = rt_import_slot(text)) {
            // The import list's copy of the text lives as long as the process.
            rt_bind_import(rt_import_name(slot), fn);
            found = true;
        }
    }
    if (!found)
        fprintf(stderr, "kx5: host: USER32 %s is not imported\n", name);
}
