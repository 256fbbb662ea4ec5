// The match event queue and the loop's guest globals: the queue that ends a
// round, the buffers of the frame and the accessors the game reads them by.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t MT_IN_LOOP = 0x520e94;
constexpr uint32_t MT_FRAME_CAP = 0x520e98;
constexpr uint32_t MT_CUR_TABLE = 0x4e7c68;
constexpr uint32_t MT_MAIN_TABLE = 0x510e70;
constexpr uint32_t MT_BUFFER_A_RECORD = 0x518e74;
constexpr uint32_t MT_BUFFER_B_RECORD = 0x520e84;
constexpr uint32_t MT_BUFFER_A = 0x520e9c;
constexpr uint32_t MT_BUFFER_B = 0x551bdc;
constexpr uint32_t MT_TABLE_ENTRIES = 0x58291c;
constexpr uint32_t MT_EVENTS = 0x58a91c;
constexpr uint32_t MT_EVENT_COUNT = 0x58a93c;
constexpr uint32_t MT_ROUND_RESULT = 0x58a940;
constexpr uint32_t MT_ROUND_TICKS = 0x58a944;
constexpr uint32_t MT_PAUSE_OPEN = 0x510dc4;
constexpr uint32_t MT_NO_2D_DURING_3D = 0xc84da8;
constexpr int MT_EVENTS_MAX = 4;

// One entry of the queue; bytes +5..+7 are never written.
struct match_event : guest::record<match_event, 8> {
    using record::record;
    // 60 Hz ticks until the event falls due.
    auto delay() const { return field<int32_t, 0>(); }
    // What the loop returns when the event ends the round.
    auto code() const { return field<uint8_t, 4>(); }
};

// A buffer's record: its start, the cursor the loop resets to it every frame,
// its limit and, for buffer A, the end of the ordering-table entries.
struct buffer_record : guest::record<buffer_record, 16> {
    using record::record;
    auto start() const { return field<uint32_t, 0>(); }
    auto cursor() const { return field<uint32_t, 4>(); }
    auto limit() const { return field<uint32_t, 8>(); }
    auto table_end() const { return field<uint32_t, 12>(); }
};

// The loop's guest globals.
namespace mt {
constexpr guest::ref<int32_t> in_loop{MT_IN_LOOP}, frame_cap{MT_FRAME_CAP}, event_count{MT_EVENT_COUNT},
    round_ticks{MT_ROUND_TICKS}, no_2d_during_3d{MT_NO_2D_DURING_3D};
// The ordering-table record the frame fills.
constexpr guest::ref<uint32_t> cur_table{MT_CUR_TABLE};
// The code of the event that ended the last round.
constexpr guest::ref<uint8_t> round_result{MT_ROUND_RESULT};
// The main ordering-table record's first word: its entry array.
constexpr guest::ref<uint32_t> main_table_entries{MT_MAIN_TABLE};
constexpr buffer_record buffer_a{MT_BUFFER_A_RECORD}, buffer_b{MT_BUFFER_B_RECORD};
inline match_event event(int32_t i) { return guest::element<match_event>(MT_EVENTS, i); }
} // namespace mt

// Queues an event unless four are queued; the count after it.
int mt_rt_schedule_event(uint8_t code, int32_t delay);
void mt_rt_events_reset();
void mt_rt_buffers_init();
int32_t round_runs_get();
int32_t pause_open_get();
int32_t camera_variant_get();
uint32_t mt_rt_cur_buffer();
uint32_t mt_rt_screen_buffer();
uint32_t packet_buffer();
uint32_t ordering_table_entries();
