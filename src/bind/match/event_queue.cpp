// The match event queue and the loop's accessors.
#include "bind/adapter.h"
#include "bind/match_adapter.h"
#include "game/match/event_queue.h"

namespace {

template <class T> T* at(uint32_t a) { return bind::car::view<T>(a); }

// Filled on first use, and again when the guest block is a new one.
const rt_env* env()
{
    static rt_env e{};
    if (e.event_count != at<int32_t>(MT_EVENT_COUNT))
        e = {at<int32_t>(MT_EVENT_COUNT),  at<mt_event>(MT_EVENTS - 8),  at<uint8_t>(MT_ROUND_RESULT),
             at<int32_t>(MT_IN_LOOP),      at<int32_t>(MT_CAMERA_VARIANT),  at<uint32_t>(MT_CUR_TABLE),
             at<int32_t>(MT_PAUSE_OPEN),   at<uint32_t>(MT_MAIN_TABLE),  at<uint32_t>(MT_BUFFER_A_RECORD),
             at<uint32_t>(MT_BUFFER_B_RECORD)};
    return &e;
}

// The loop's record, handed first.
using loop_record = bind::match::filled<env>;

// The queue answers 0, whatever the scheduling gave.
uint64_t b_schedule_event(const uint32_t* w, int n)
{
    bind::call<mt_rt_schedule_event, loop_record>(w, n);
    return 0;
}

} // namespace

RT_BIND_TABLE(match_rt)
{
    rt_bind(0x46be2c, bind::call<pause_open_get, loop_record>, "rt_get_510dc4", 0);
    rt_bind(0x46ca60, bind::call<round_runs_get, loop_record>, "rt_get_520e94", 0);
    rt_bind(0x46ca68, b_schedule_event, "rtScheduleEvent", 2);
    rt_bind(0x46cb44, bind::call<mt_rt_events_reset, loop_record>, "rt_events_reset", 0);
    rt_bind(0x46cb9c, bind::call<mt_rt_screen_buffer>, "rt_screen_buffer", 0);
    rt_bind(0x46cba4, bind::call<mt_rt_cur_buffer, loop_record>, "rt_cur_buffer", 0);
    rt_bind(0x46cbec, bind::call<packet_buffer>, "rt_buffer_520e9c", 0);
    rt_bind(0x46cbf4, bind::call<ordering_table_entries>, "rt_buffer_58291c", 0);
    rt_bind(0x46cbfc, bind::call<mt_rt_buffers_init, loop_record>, "rt_buffers_init", 0);
    rt_bind(0x46cc54, bind::call<camera_variant_get, loop_record>, "get_flag_520e90", 0);
}
