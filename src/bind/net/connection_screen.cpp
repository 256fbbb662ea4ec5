// The network connection screen.
#include "bind/adapter.h"
#include "game/net/connection_screen.h"

namespace {

// Binds the connection screen's functions through row, which takes the function as a template
// argument so that its adapter and its argument count both come from the same F.
template <auto F> void row(uint32_t address, const char* name)
{
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

} // namespace

RT_BIND_TABLE(match_mt2_netui)
{
    row<netui_run>(0x465110, "netui_run");
    row<build_connection_screen>(0x4653d4, "netui_build");
    row<free_connection_screen>(0x4658f0, "netui_free");
    row<netui_connect_join>(0x465a3c, "netui_connect_a");
    row<netui_connect_host>(0x465b7c, "netui_connect_b");
    row<select_connection>(0x465cd4, "netui_select");
}
