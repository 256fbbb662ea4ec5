// The network lobby dialog, its messages and its chat rows.
#include "bind/adapter.h"
#include "game/net/lobby.h"

namespace {

// Binds the lobby's functions to their game addresses, from the message sends and the dialog's
// run, build and hide to chat, start, ready and kick. The rows differ only in function, address
// and name, so row does the rest.
template <auto F> void row(uint32_t address, const char* name)
{
    // The argument count is taken from F, so a change to the function's parameters needs no edit
    // in the table.
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

} // namespace

RT_BIND_TABLE(unlisted10)
{
    row<net_msg_to_all>(0x463d1c, "unlisted_net_msg_all");
    row<net_msg_to_player>(0x463d58, "unlisted_net_msg_to");
    row<lobby_run>(0x465f60, "unlisted_net_dialog_run");
    row<build_lobby>(0x4662b8, "unlisted_net_dialog_build");
    row<lobby_hide>(0x466e94, "unlisted_net_dialog_hide");
    row<lobby_chat_send>(0x466f44, "unlisted_net_chat_send");
    row<lobby_chat_to>(0x467018, "unlisted_net_chat_to");
    row<lobby_chat_list_add>(0x4670fc, "netdlg_list_add");
    row<lobby_chat_list_add_private>(0x467160, "netdlg_list_add_player");
    row<lobby_start_enable>(0x467244, "unlisted_net_start_enable");
    row<lobby_start_button>(0x4672fc, "unlisted_net_start");
    row<lobby_chat_private>(0x4675c0, "unlisted_net_chat_private");
    row<lobby_ready_toggle>(0x467638, "unlisted_net_ready_toggle");
    row<lobby_kick>(0x4676d0, "unlisted_net_kick");
}
