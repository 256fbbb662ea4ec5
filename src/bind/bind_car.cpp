// The car table: its effect record, which handles the view-mode effect alone.
#include "bind/car_adapter.h"
#include "game/cars/car.h"
#include "game/cars/car_hit.h"

namespace bind::car {

namespace {

void cb_fx(void*, int id, void* target, int, int32_t value)
{
    if (id != 9)
        rt_stop("bind_car: unexpected car effect", uint32_t(id));
    const uint32_t words[2] = {guest_of(target), uint32_t(value)};
    rt_call(0x4225a0, words, 2); // car_set_view_mode
}

} // namespace

car_fx_env car_fx = {cb_fx, nullptr};

namespace {

// The body object's contact points, from the car's own measures.
uint64_t b_car_collision_box(const uint32_t* w, int n)
{
    const uint32_t car = rt_arg(w, n, 0);
    const bool human = rt_arg(w, n, 1) != 0;
    const uint32_t index = human ? uint32_t(int16_t(g_rd16(car))) : uint32_t(int16_t(g_rd16(car + car_field::AI_INDEX)));
    const uint32_t body = uint32_t(rt_call(human ? 0x45ae24 : 0x45ae2c, &index, 1)); // carsys_human_object, ai_car_object
    car_collision_points(car, human, body);
    return 0;
}

} // namespace

} // namespace bind::car

// Rows come with the car functions they bind.
RT_BIND_TABLE(car)
{
    rt_bind(0x438320, bind::car::b_car_collision_box, "car_collision_box");
}
