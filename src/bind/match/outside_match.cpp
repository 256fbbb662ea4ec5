// The match functions that run outside a match: the default key bindings, the
// static shell objects, and a human car leaving a network game.
#include "bind/match_adapter.h"
#include "game/match/car_slots.h"

namespace {

using namespace bind::match;

const shell_misc_env* env()
{
    static shell_misc_env e{};
    uint8_t* cars = bind::car::record(mts::HUMAN_CARS, 8 * mts::HUMAN_CAR_SIZE);
    if (e.human_cars != cars)
        e = {cars,
             at<int32_t>(mts::HUMAN_COUNT),
             array<uint32_t>(mts::HUMAN_OBJECTS, 8),
             array<uint8_t>(mts::PRESENT, 8),
             bind::car::record(mts::KEY_DEFAULT_TABLE, 5 * mts::KEY_DEFAULT_ENTRIES),
             at<int32_t>(mts::CONSTRUCTED),
             resolve,
             call,
             nullptr};
    return &e;
}

uint64_t b_human_car_leave(const uint32_t* w, int n)
{
    mt_human_car_leave(env(), int32_t(rt_arg(w, n, 0)));
    return 0;
}
uint64_t b_key_defaults(const uint32_t*, int)
{
    mt_key_defaults(env());
    return 0;
}
uint64_t b_shell_lists_init(const uint32_t*, int)
{
    mt_shell_lists_init(env());
    return 0;
}

} // namespace

RT_BIND_TABLE(match_misc)
{
    rt_bind(0x45edd0, b_human_car_leave, "human_car_leave", 1);
    rt_bind(0x45ee20, b_key_defaults, "key_defaults", 0);
    rt_bind(0x45ee90, b_shell_lists_init, "shell_lists_init", 0);
}
