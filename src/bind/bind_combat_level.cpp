// The level's entity and registry services.
#include "game/combat/cb_pickup.h"
#include "game/shell/shell_hooks.h"
#include "host/runtime/bind.h"

namespace {

uint64_t b_counter_take(const uint32_t* w, int n)
{
    const uint32_t flag = rt_arg(w, n, 0);
    const uint32_t v = cb_pickup_counter_take(int32_t(flag));
    return qola_counter ? qola_counter(flag, v) : v;
}

} // namespace

RT_BIND_TABLE(combat_level)
{
    rt_bind(0x44eee4, b_counter_take, "pickupCounterTake", 1);
}
