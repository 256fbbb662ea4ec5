// The round set-up table of the human cars, and the terrain step of every car.
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "game/cars/setup_and_ground.h"
#include "game/cars/track_vehicle_record.h"
#include "game/cars/wheels.h"
#include "game/engine/clock.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

namespace {

using namespace bind::car;

uint64_t b_player_car_setup(const uint32_t* w, int n)
{
    const uint32_t car = rt_arg(w, n, 0) & GUEST_MASK;
    record(car, CAR_HUMAN_SIZE);
    // The callbacks are built over this guest frame, so it is pushed before them and popped once
    // the set-up has returned. The answer waits in r because the pop has to come before the
    // return.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = player_car_setup(&cb, car, int32_t(rt_arg(w, n, 1)), rt_arg(w, n, 2));
    rt_frame_pop(bind::FRAME);
    return r;
}

uint32_t cb_platform_target(void*, int32_t k)
{
    // Goes from track record k to its object number, then to the scene object, and answers the
    // guest address of the position rather than its coordinates.
    const uint32_t object = guest::element<track_vehicle_record>(track_records, k).object();
    return scene_object(object).position().address();
}

void cb_left_ground(void*, uint32_t car, int is_human)
{
    // The three fixed words fill the shake's second to fourth arguments; the human flag goes last.
    game_call(gf::car_shake_start, car, 3, 2, 1, uint32_t(is_human));
}

uint64_t b_car_terrain_step(const uint32_t* w, int n)
{
    // The low 16 bits are sign-extended, so 0xFFFF goes in as 0xFFFFFFFF. Both clock values are
    // set before the ground contact and the surface step run.
    kx5_set_frame_ticks60(uint32_t(int16_t(clock_words::ticks60.get())));
    kx5_set_frame_fps(int32_t(clock_words::fps.get()));
    bool human;
    const uint32_t car = car_word(w, n, &human);
    const car_ground_ctx ground = {terrain_ctx_loaded(), track_records, cb_platform_target, cb_left_ground,
                                   nullptr};
    car_ground_contact(car, human, &ground);
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    car_terrain_surface(&cb, car, human);
    rt_frame_pop(bind::FRAME);
    return 0;
}

} // namespace

RT_BIND_TABLE(gp7)
{
    rt_bind(0x429fd0, bind::gen<clear_controls>, "car_clear_controls", 1);
    rt_bind(0x42a020, b_car_terrain_step, "car_terrain_step", 2);
    rt_bind(0x437850, b_player_car_setup, "player_car_setup", 3);
}
