#include "game/match/event_queue.h"

int mt_rt_schedule_event(const rt_env* e, uint8_t code, int32_t delay)
{
    const int32_t count = *e->event_count;
    if (count >= MT_EVENTS_MAX || count < 0)
        return count;
    mt_event& slot = e->events_base[count + 1];
    slot.code = code;
    slot.delay = delay;
    *e->event_count = count + 1;
    return count + 1;
}

void mt_rt_events_reset(const rt_env* e)
{
    *e->round_result = 0;
    *e->event_count = 0;
}

void mt_rt_buffers_init(const rt_env* e)
{
    e->buffer_a[0] = MT_BUFFER_A;
    e->buffer_a[2] = MT_BUFFER_B - 80;
    e->buffer_a[3] = MT_TABLE_ENTRIES + 4096 * 4;
    e->buffer_b[0] = MT_BUFFER_B;
    e->buffer_b[2] = MT_TABLE_ENTRIES - 80;
    e->main_table[0] = MT_TABLE_ENTRIES;
    *e->cur_table = MT_MAIN_TABLE;
}

int32_t round_runs_get(const rt_env* e) { return *e->in_loop; }
int32_t pause_open_get(const rt_env* e) { return *e->pause_open; }
int32_t camera_variant_get(const rt_env* e) { return *e->camera_variant; }
uint32_t mt_rt_cur_buffer(const rt_env* e) { return *e->cur_table; }
uint32_t mt_rt_screen_buffer() { return MT_MAIN_TABLE; }
uint32_t packet_buffer() { return MT_BUFFER_A; }
uint32_t ordering_table_entries() { return MT_TABLE_ENTRIES; }
