// The match loop's table.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "bind/match_adapter.h"
#include "game/match/loop.h"

namespace {

// Filled on first use.
const main_loop_env* env()
{
    static const main_loop_env e{{bind_guest_call, nullptr}};
    return &e;
}

} // namespace

RT_BIND_TABLE(match_mt2_rt)
{
    rt_bind(0x46c6fc, bind::call<rt_main_loop, bind::match::filled<env>>, "rtMainLoop", 0);
}
