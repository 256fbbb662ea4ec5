// The game's network messaging: the sends, the receive pump, the
// synchronisation points' wait and the restart of the human cars.
#include "bind/adapter.h"
#include "game/net/messages.h"

namespace {

template <auto F> void row(uint32_t address, const char* name)
{
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

} // namespace

RT_BIND_TABLE(match_net)
{
    row<net_wait_ready>(0x4632f4, "net_wait_ready");
    row<net_send_to>(0x463d9c, "net_send_to");
    row<net_send>(0x463e38, "net_send");
    row<net_receive_pump>(0x463f78, "net_receive_pump");
    row<humanCarsRestart>(0x46500c, "humanCarsRestart");
}
