// The car table: its effect record, which handles the view-mode effect alone,
// and the physics steps the computer drivers and the game's modules call.
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/hits.h"
#include "game/cars/motion.h"
#include "game/cars/spawn.h"
#include "game/cars/stats.h"
#include "game/cars/steering.h"
#include "game/cars/suspension.h"
#include "game/cars/wheels.h"
#include "game/shell/hooks.h"
#include "game/terrain/ground_probes.h"
#include "host/runtime/game_functions.h"

namespace bind::car {

namespace {

// The target arrives as a host pointer and is turned back into a guest address, because the game
// function takes a guest word. Effects other than 9 go to rt_stop.
void cb_fx(void*, int id, void* target, int, int32_t value)
{
    if (id != 9)
        rt_stop("bind_car: unexpected car effect", uint32_t(id));
    game_call(gf::car_set_view_mode, guest_of(target), uint32_t(value));
}

// The step is a template parameter, so every instance is a separate function with the plain
// signature the table needs. F must take exactly a car and a human flag.
template <void (*F)(uint32_t, bool)> uint64_t b_car_step(const uint32_t* w, int n)
{
    sync(sync_file::car);
    // Left unset on purpose: car_word fills it while working out the car from the argument words.
    bool human;
    const uint32_t car = car_word(w, n, &human);
    F(car, human);
    return 0;
}

// Brings car_wheels_place down to the two-parameter shape b_car_step accepts by supplying the
// ground and the effect sink. The sync has already been done by b_car_step.
void wheels_place(uint32_t car, bool human)
{
    const car_fx_sink fx = fx_sink(&car_fx);
    car_wheels_place(car, human, TERRAIN_GRP, &fx);
}

uint64_t b_car_zone_cross(const uint32_t* w, int n)
{
    sync(sync_file::car);
    car_zone_cross(rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)), int32_t(rt_arg(w, n, 2)), rt_arg(w, n, 3) != 0,
                   TERRAIN_GRP);
    return 0;
}

// Any nonzero selector picks the second rotation.
void cb_rotate(void*, int which, int32_t value)
{
    if (which)
        game_call(gf::scene_rotate_b, uint32_t(value));
    else
        game_call(gf::scene_rotate_a, uint32_t(value));
}

uint64_t b_car_stats_init(const uint32_t* w, int n)
{
    sync(sync_file::car);
    // Comes before car_stats_init, which needs the stats data in place; the text is for a failure
    // to find it.
    car_stats_once("car stats (set KX5_DATA to the game's files)");
    // With one word it is the slot, and the block lies at guest address 0.
    const uint32_t slot = rt_arg(w, n, 0);
    // Missing words become 0 without being read: with two words the block is known and the type is
    // 0.
    const uint32_t stats = n >= 2 ? rt_arg(w, n, 1) : 0;
    const uint32_t type = n >= 3 ? rt_arg(w, n, 2) : 0;
    const bool network = game_call(gf::net_is_multiplayer) != 0;
    car_stats_init(stats, int32_t(slot), int32_t(type), network, cb_rotate, nullptr);
    // The hook is optional, hence the null test. It runs after the block has been filled, so it
    // sees finished stats; a one-word call gives it 0 for both values.
    if (qolc_stats_done)
        qolc_stats_done(n >= 2 ? stats : 0, n >= 2 ? type : 0);
    return 0;
}

} // namespace

// Defined outside the unnamed namespaces so that it has external linkage and other files can share
// it.
car_fx_env car_fx = {cb_fx, nullptr};

namespace {

// The body object's contact points, from the car's own measures.
uint64_t b_car_collision_box(const uint32_t* w, int n)
{
    const uint32_t car = rt_arg(w, n, 0);
    const bool human = rt_arg(w, n, 1) != 0;
    const uint32_t index = uint32_t(int32_t(car_record{car, human}.number()));
    // The same choice as body_of in the hit table: the flag decides which of the two numberings
    // the index belongs to.
    const uint32_t body = human ? game_call(gf::carsys_human_object, index) : game_call(gf::ai_car_object, index);
    car_collision_points(car, human, body);
    return 0;
}

} // namespace

} // namespace bind::car

using namespace bind::car;

RT_BIND_TABLE(car)
{
    // Four entries share the b_car_step template and differ in the step alone.
    rt_bind(0x41858c, b_car_step<car_move>, "car_move", 2);
    rt_bind(0x418d38, b_car_step<car_slide_check>, "car_slide_check", 2);
    rt_bind(0x4220b8, b_car_step<car_probe_latch>, "car_probe_latch", 2);
    rt_bind(0x42c4d4, b_car_step<wheels_place>, "car_wheels_place", 2);
    rt_bind(0x42ca04, b_car_zone_cross, "car_zone_cross", 4);
    rt_bind(0x42f06c, bind::call<car_wheel_bounce, synced<sync_file::car>>, "car_wheel_bounce", 2);
    rt_bind(0x4300e8, bind::call<car_probes_clear>, "car_probes_clear", 1);
    rt_bind(0x438320, bind::car::b_car_collision_box, "car_collision_box");
    rt_bind(0x43846c, b_car_stats_init, "car_stats_init", 3);
    rt_bind(0x43a944, bind::call<car_stats_derive, synced<sync_file::car>>, "car_stats_derive", 1);
}
