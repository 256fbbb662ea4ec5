// The match event queue and the loop's accessors.
#include "bind/car_adapter.h"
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

uint64_t b_schedule_event(const uint32_t* w, int n)
{
    mt_rt_schedule_event(env(), uint8_t(rt_arg(w, n, 0)), int32_t(rt_arg(w, n, 1)));
    return 0;
}
uint64_t b_events_reset(const uint32_t*, int)
{
    mt_rt_events_reset(env());
    return 0;
}
uint64_t b_buffers_init(const uint32_t*, int)
{
    mt_rt_buffers_init(env());
    return 0;
}
uint64_t b_round_runs(const uint32_t*, int) { return uint32_t(round_runs_get(env())); }
uint64_t b_pause_open(const uint32_t*, int) { return uint32_t(pause_open_get(env())); }
uint64_t b_camera_variant(const uint32_t*, int) { return uint32_t(camera_variant_get(env())); }
uint64_t b_cur_buffer(const uint32_t*, int) { return mt_rt_cur_buffer(env()); }
uint64_t b_screen_buffer(const uint32_t*, int) { return mt_rt_screen_buffer(); }
uint64_t b_packet_buffer(const uint32_t*, int) { return packet_buffer(); }
uint64_t b_ordering_table_entries(const uint32_t*, int) { return ordering_table_entries(); }

} // namespace

RT_BIND_TABLE(match_rt)
{
    rt_bind(0x46be2c, b_pause_open, "rt_get_510dc4", 0);
    rt_bind(0x46ca60, b_round_runs, "rt_get_520e94", 0);
    rt_bind(0x46ca68, b_schedule_event, "rtScheduleEvent", 2);
    rt_bind(0x46cb44, b_events_reset, "rt_events_reset", 0);
    rt_bind(0x46cb9c, b_screen_buffer, "rt_screen_buffer", 0);
    rt_bind(0x46cba4, b_cur_buffer, "rt_cur_buffer", 0);
    rt_bind(0x46cbec, b_packet_buffer, "rt_buffer_520e9c", 0);
    rt_bind(0x46cbf4, b_ordering_table_entries, "rt_buffer_58291c", 0);
    rt_bind(0x46cbfc, b_buffers_init, "rt_buffers_init", 0);
    rt_bind(0x46cc54, b_camera_variant, "get_flag_520e90", 0);
}
