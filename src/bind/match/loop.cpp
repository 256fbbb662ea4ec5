// The match loop's table.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "bind/match_adapter.h"
#include "game/match/loop.h"

namespace {

template <class T> T* at(uint32_t a) { return bind::car::view<T>(a); }

void* r_resolve(void*, uint32_t address)
{
    return g_span(address, 4).data();
}

// Filled on first use, and again when the guest block is a new one.
const main_loop_env* env()
{
    static main_loop_env e{};
    if (e.in_loop != at<int32_t>(MT_IN_LOOP))
        e = {at<int32_t>(MT_IN_LOOP),      at<uint32_t>(MT_CUR_TABLE),      at<int32_t>(MT_FRAME_CAP),
             at<int32_t>(MT_EVENT_COUNT),  at<mt_event>(MT_EVENTS),         at<uint8_t>(MT_ROUND_RESULT),
             at<int32_t>(MT_ROUND_TICKS),  at<uint32_t>(MT_BUFFER_A_RECORD), at<int32_t>(MT_NO_2D_DURING_3D),
             r_resolve,                    {bind_guest_call, nullptr}};
    return &e;
}

} // namespace

RT_BIND_TABLE(match_mt2_rt)
{
    rt_bind(0x46c6fc, bind::call<rt_main_loop, bind::match::filled<env>>, "rtMainLoop", 0);
}
