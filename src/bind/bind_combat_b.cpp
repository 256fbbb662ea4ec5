// The round life cycle's table.
#include "game/combat/cb_round.h"
#include "host/runtime/bind.h"

namespace {

uint32_t cb_call(void*, uint32_t address, const uint32_t* words, int count)
{
    return uint32_t(rt_call(address, words, count));
}

const cb_env env = {cb_call, nullptr};

template <void (*F)(const cb_env*)> uint64_t b_entry(const uint32_t*, int)
{
    F(&env);
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_b)
{
    rt_bind(0x447b70, b_entry<cb_weapons_round_reset>, "weaponsRoundReset");
    rt_bind(0x457464, b_entry<cb_ua_init>, "uaInit");
    rt_bind(0x4575c0, b_entry<cb_car_tables_clear>, "carTablesClear");
    rt_bind(0x457c80, b_entry<cb_round_start>, "roundStart");
}
