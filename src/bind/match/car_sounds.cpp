// Car sounds, the car-pair vector lookup and the computer cars' respawn.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "bind/match_adapter.h"
#include "bind/match_sound.h"
#include "game/match/car_sounds.h"

namespace {

using namespace bind::match;

const respawn_env respawn = {bind_guest_call, nullptr};

// The respawn's calls into the game, handed first.
struct respawn_calls {
    const respawn_env* context() const { return &respawn; }
};

uint64_t b_car_sound_update(const uint32_t* w, int n)
{
    car_sound_update(bind_match_sound_env(), rt_arg(w, n, 1), (rt_arg(w, n, 2) & 0xff) != 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(match_mt2_carsnd)
{
    rt_bind(0x45b5f0, b_car_sound_update, "carSoundUpdate", 3);
    rt_bind(0x45c1c4, bind::call<car_pair_vec>, "car_pair_vec", 2);
    rt_bind(0x45c56c, bind::call<ai_cars_respawn, respawn_calls>, "ai_cars_respawn", 0);
}
