// The emulated USER32 binding table: windows and classes, then the message
// queue and pump; each binds its imports beside its own code.
#include "host/bind.h"
#include "host/win32_message.h"
#include "host/win32_window.h"

RT_BIND_TABLE(win32_user)
{
    w32_bind_windows();
    w32_bind_messages();
}
