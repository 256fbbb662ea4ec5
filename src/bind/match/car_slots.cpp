// The human cars' object slots, bound when a session is set up.
#include "bind/adapter.h"
#include "bind/match_adapter.h"
#include "game/match/car_slots.h"

namespace {

using namespace bind::match;

// Filled on first use, and again when the guest block is a new one.
const human_slot_env* env()
{
    static human_slot_env e{};
    uint8_t* cars = bind::car::record(mts::HUMAN_CARS, 8 * mts::HUMAN_CAR_SIZE);
    if (e.human_cars != cars)
        e = {cars,
             at<int32_t>(mts::SLOT_COUNT),
             array<int16_t>(mts::SLOT_TYPES, 15),
             array<uint32_t>(mts::SLOT_OBJECTS, 15),
             array<int32_t>(mts::SLOT_CARS, 15),
             array<uint8_t>(mts::SLOT_KINDS, 15),
             array<uint32_t>(mts::HUMAN_OBJECTS, 8),
             array<int32_t>(mts::HUMAN_SLOTS, 8),
             array<int16_t>(mts::HUMAN_TYPES, 8),
             array<uint8_t>(mts::FRESH_START, 8),
             at<uint8_t>(mts::NET_START),
             at<uint8_t>(mts::DEMO),
             resolve,
             call,
             nullptr};
    return &e;
}

} // namespace

RT_BIND_TABLE(match_bind)
{
    rt_bind(0x45803c, bind::call<mt_bind_human_slot, filled<env>>, "carBindHumanSlot", 2);
}
