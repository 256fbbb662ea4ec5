// The match event queue and the loop's accessors.
#include "bind/adapter.h"
#include "game/match/event_queue.h"

namespace {

// The queue answers 0, whatever the scheduling gave.
uint64_t b_schedule_event(const uint32_t* w, int n)
{
    // Called here as a plain function, the template still unpacks the two words for the scheduler
    // as it does for a directly bound row; only the result is dropped.
    bind::call<mt_rt_schedule_event>(w, n);
    return 0;
}

} // namespace

// The scheduling row is the only one with a wrapper, because its answer is fixed; the others bind
// their function straight through bind::call.
RT_BIND_TABLE(match_rt)
{
    rt_bind(0x46be2c, bind::call<pause_open_get>, "rt_get_510dc4", 0);
    rt_bind(0x46ca60, bind::call<round_runs_get>, "rt_get_520e94", 0);
    rt_bind(0x46ca68, b_schedule_event, "rtScheduleEvent", 2);
    rt_bind(0x46cb44, bind::call<mt_rt_events_reset>, "rt_events_reset", 0);
    rt_bind(0x46cb9c, bind::call<mt_rt_screen_buffer>, "rt_screen_buffer", 0);
    rt_bind(0x46cba4, bind::call<mt_rt_cur_buffer>, "rt_cur_buffer", 0);
    rt_bind(0x46cbec, bind::call<packet_buffer>, "rt_buffer_520e9c", 0);
    rt_bind(0x46cbf4, bind::call<ordering_table_entries>, "rt_buffer_58291c", 0);
    rt_bind(0x46cbfc, bind::call<mt_rt_buffers_init>, "rt_buffers_init", 0);
    rt_bind(0x46cc54, bind::call<camera_variant_get>, "get_flag_520e90", 0);
}
