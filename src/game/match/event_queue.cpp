/*
 * Appends match events to a fixed guest array, sets up the frame's buffer records and answers
 * small getters from guest globals and fixed addresses.
 */
#include "game/match/event_queue.h"
#include "game/render/camera_variant.h"

#include "game/match/pause_menu.h"

int mt_rt_schedule_event(uint8_t code, int32_t delay)
{
    const int32_t count = mt::event_count;
    // A full queue is left as it is: with three queued the event goes into slot 3 and 4 comes
    // back, with four nothing is written and 4 comes back too.
    if (count >= MT_EVENTS_MAX || count < 0)
        return count;
    const match_event slot = mt::event(count);
    slot.code() = code;
    slot.delay() = delay;
    mt::event_count = count + 1;
    return count + 1;
}

void mt_rt_events_reset()
{
    mt::round_result = 0;
    mt::event_count = 0;
}

void mt_rt_buffers_init()
{
    // Each limit lies 80 bytes below the next region, so buffer A's is 0x551bdc - 80 = 0x551b8c.
    mt::buffer_a.start() = MT_BUFFER_A;
    mt::buffer_a.limit() = MT_BUFFER_B - 80;
    mt::buffer_a.table_end() = MT_TABLE_ENTRIES + 4096 * 4;
    mt::buffer_b.start() = MT_BUFFER_B;
    mt::buffer_b.limit() = MT_TABLE_ENTRIES - 80;
    mt::main_table_entries = MT_TABLE_ENTRIES;
    mt::cur_table = MT_MAIN_TABLE;
}

int32_t round_runs_get() { return mt::in_loop; }
// The pause menu keeps the flag.
int32_t pause_open_get() { return mtp::open; }
int32_t camera_variant_get() { return camera_variant_word; }
uint32_t mt_rt_cur_buffer() { return mt::cur_table; }
uint32_t mt_rt_screen_buffer() { return MT_MAIN_TABLE; }
uint32_t packet_buffer() { return MT_BUFFER_A; }
uint32_t ordering_table_entries() { return MT_TABLE_ENTRIES; }
