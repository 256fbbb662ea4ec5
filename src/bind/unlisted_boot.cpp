// The constructors the start-up routines run before WinMain. The network
// session's constructors and the widget constructors join with their modules.
#include "bind/adapter.h"
#include "game/platform/pf_startup.h"

RT_BIND_TABLE(unlisted_boot)
{
    rt_bind(0x496b60, bind::gen<pf8_00496b60>, "unlisted_00496b60");
    rt_bind(0x4a7b4c, bind::gen<pf8_004a7b4c>, "unlisted_004a7b4c");
    rt_bind(0x4ac6a4, bind::gen<pf8_004ac6a4>, "unlisted_004ac6a4");
    rt_bind(0x4b2f80, bind::gen<pf8_004b2f80>, "unlisted_004b2f80");
    rt_bind(0x4b3cc0, bind::gen<pf8_004b3cc0>, "unlisted_004b3cc0");
    rt_bind(0x4b3ccc, bind::gen<pf8_004b3ccc>, "unlisted_004b3ccc");
    rt_bind(0x4ba410, bind::gen<pf8_004ba410>, "unlisted_004ba410");
}
