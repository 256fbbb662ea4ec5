// The network lobby dialog, its messages and its chat rows.
#include "bind/adapter.h"
#include "game/net/lobby.h"

namespace {

template <auto F> void row(uint32_t address, const char* name)
{
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

} // namespace

RT_BIND_TABLE(unlisted10)
{
    row<pf8_00463d1c>(0x463d1c, "unlisted_net_msg_all");
    row<pf8_00463d58>(0x463d58, "unlisted_net_msg_to");
    row<pf8_00465f60>(0x465f60, "unlisted_net_dialog_run");
    row<pf8_net_dialog_build>(0x4662b8, "unlisted_net_dialog_build");
    row<pf8_00466e94>(0x466e94, "unlisted_net_dialog_hide");
    row<pf8_00466f44>(0x466f44, "unlisted_net_chat_send");
    row<pf8_00467018>(0x467018, "unlisted_net_chat_to");
    row<pf8_004670fc>(0x4670fc, "netdlg_list_add");
    row<pf8_00467160>(0x467160, "netdlg_list_add_player");
    row<pf8_00467244>(0x467244, "unlisted_net_start_enable");
    row<pf8_004672fc>(0x4672fc, "unlisted_net_start");
    row<pf8_004675c0>(0x4675c0, "unlisted_net_chat_private");
    row<pf8_00467638>(0x467638, "unlisted_net_ready_toggle");
    row<pf8_004676d0>(0x4676d0, "unlisted_net_kick");
}
