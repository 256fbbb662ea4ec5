// The match functions that run outside a match: the default key bindings, the
// static shell objects, and a human car leaving a network game.
#include "bind/adapter.h"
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

} // namespace

RT_BIND_TABLE(match_misc)
{
    rt_bind(0x45edd0, bind::call<mt_human_car_leave, filled<env>>, "human_car_leave", 1);
    rt_bind(0x45ee20, bind::call<mt_key_defaults, filled<env>>, "key_defaults", 0);
    rt_bind(0x45ee90, bind::call<mt_shell_lists_init, filled<env>>, "shell_lists_init", 0);
}
