// The network host and join screens.
#include "bind/adapter.h"
#include "game/net/host_join_screens.h"
#include "game/shell/hooks.h"

namespace {

// Binds the host and join screens' functions. All but one go through row, which derives adapter
// and argument count from the function itself; the host build has a wrapper that brackets it with
// an optional hook.
template <auto F> void row(uint32_t address, const char* name)
{
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

// The arena check of the build may keep a hidden arena only while the hook knows.
uint64_t host_build(const uint32_t* w, int n)
{
    // The hook pointer may be null, so it is tested before each use. The build's result waits in r
    // while the hook is told 0 again.
    if (qola_host_build)
        qola_host_build(1);
    const uint64_t r = bind::gen<ui_net_host_build>(w, n);
    if (qola_host_build)
        qola_host_build(0);
    return r;
}

} // namespace

RT_BIND_TABLE(match_mt2_ui_net)
{
    row<ui_net_host_run>(0x467740, "netdlg_host_run");
    rt_bind(0x467904, host_build, "netdlg_host_build", 0);
    row<ui_net_host_destroy>(0x4682c8, "netdlg_host_destroy");
    row<ui_net_host_start>(0x4684ec, "netdlg_host_start");
    row<ui_net_join_restore_cancel>(0x468850, "netdlg_join_restore_cancel");
    row<ui_net_join_restore>(0x468988, "netdlg_join_restore");
    row<ui_net_join_run>(0x468aa4, "netdlg_join_run");
    row<ui_net_join_build>(0x468db8, "netdlg_join_build");
    row<ui_net_join_destroy>(0x4692bc, "netdlg_join_destroy");
    row<ui_net_join_info>(0x4693cc, "netdlg_join_info");
    row<ui_net_join_go>(0x4699c4, "netdlg_join_go");
    row<ui_net_join_select>(0x469a8c, "netdlg_join_select");
}
