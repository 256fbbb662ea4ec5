// The car table: its effect record, which handles the view-mode effect alone.
#include "bind/car_adapter.h"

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

} // namespace bind::car

// Rows come with the car functions they bind.
RT_BIND_TABLE(car) {}
