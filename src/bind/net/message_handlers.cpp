// The handlers of the game's control and system messages, the car claim and
// the results exchange. The pump hands the handlers the received length as
// one word more than the game's own calls carry.
#include "bind/adapter.h"
#include "game/net/message_handlers.h"

namespace {

template <auto F> void row(uint32_t address, const char* name)
{
    rt_bind(address, bind::gen<F>, name, int(bind::engine_arity(F)));
}

} // namespace

RT_BIND_TABLE(match_mt2_net)
{
    row<net_join>(0x4637c4, "net_join");
    row<net_system_msg>(0x464088, "net_system_msg");
    row<net_game_msg>(0x46441c, "net_game_msg");
    row<net_ask_stats>(0x464dec, "net_ask_stats");
}
